/*
 * Serves the decoded bytes of a span in order out of rounds of parts. restart must come first, as
 * it makes the layout that measure and read work from. read copies from the part at current_ and
 * calls decodeRound only once the whole round is used up. The tasks of a round share nothing by
 * index: task k uses decoder, block and part k.
 */
#include "part_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace hostkit {

PartReader::PartReader(HostStream* data, const PlaybackTimeline& t, const FrameIndex& index, std::uint32_t blockBytes,
                       std::vector<PartDecoder*> decoders)
    : data_(data),
      timeline_(t),
      index_(index),
      decoders_(std::move(decoders)),
      blocks_(decoders_.size(), std::vector<std::uint8_t>(blockBytes > 0 ? blockBytes : 1)),
      round_(decoders_.size()) {}

void PartReader::restart(SoundSpan span) {
    layout_ = std::make_unique<PartLayout>(timeline_, index_, span, static_cast<unsigned>(decoders_.size()));
    for (Part& part : round_) {
        part.used = false;
        part.stream.reset();
        part.pcm.clear();
    }
    next_ = 0;
    // The round counts as used up, so the next read goes straight to decodeRound.
    current_ = round_.size();
    taken_ = 0;
    failed_ = kResOk;
}

KelResult PartReader::measure(std::uint64_t& bytes) {
    // Only the last part is decoded, since the layout gives where it begins: parts at 0, 1000 and
    // 2000 with 300 bytes made in the last give 2300. The part is a local one, so a round being
    // read keeps its place.
    const std::uint64_t last = layout_->count() - 1;
    Part part;
    layout_->describe(last, part);
    KelResult r = ReadPart(data_, part);
    if (r != kResOk) return r;
    std::vector<std::function<void()>> task{[&] { DecodePart(*decoders_[0], blocks_[0], part); }};
    RunRound(task);
    if (part.result != kResOk) return part.result;
    bytes = layout_->begin(last) - layout_->begin(0) + part.made;
    return kResOk;
}

KelResult PartReader::decodeRound() {
    for (Part& part : round_) {
        part.used = false;
        part.stream.reset();
        // A short last round leaves places unused; DecodePart returns at once for them and read
        // steps over them.
        if (next_ == layout_->count()) continue;
        layout_->describe(next_++, part);
        const KelResult r = ReadPart(data_, part);
        if (r != kResOk) return r;
    }
    std::vector<std::function<void()>> tasks;
    tasks.reserve(round_.size());
    for (std::size_t k = 0; k < round_.size(); ++k)
        tasks.emplace_back([this, k] { DecodePart(*decoders_[k], blocks_[k], round_[k]); });
    RunRound(tasks);
    current_ = 0;
    taken_ = 0;
    return kResOk;
}

KelResult PartReader::read(std::uint8_t* out, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (failed_ != kResOk) return failed_;
    while (got < count) {
        if (current_ < round_.size() && round_[current_].used) {
            Part& part = round_[current_];
            const std::size_t n = std::min<std::size_t>(part.pcm.size() - taken_, count - got);
            if (n > 0) std::memcpy(out + got, part.pcm.data() + taken_, n);
            taken_ += n;
            got += static_cast<std::uint32_t>(n);
            if (taken_ < part.pcm.size()) continue;
            // got still counts the bytes copied before the failure.
            if (part.result != kResOk) return failed_ = part.result;
            part.used = false;
            ++current_;
            taken_ = 0;
            continue;
        }
        if (current_ < round_.size()) {
            ++current_;
            continue;
        }
        if (next_ == layout_->count()) return kResOk;
        const KelResult r = decodeRound();
        if (r != kResOk) return failed_ = r;
    }
    return kResOk;
}

bool PartReader::skipHeld(std::uint64_t bytes) {
    // With no part in hand only a skip of 0 succeeds.
    if (current_ >= round_.size() || !round_[current_].used) return bytes == 0;
    if (bytes > round_[current_].pcm.size() - taken_) return false;
    taken_ += static_cast<std::size_t>(bytes);
    return true;
}

}  // namespace hostkit
