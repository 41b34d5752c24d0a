#include "part_rounds.h"

#include <algorithm>
#include <new>
#include <utility>

#include "decode_span.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/side_by_side.h"

namespace hostkit {

namespace {

constexpr std::uint64_t kPcmSampleBytes = 2;
// Frames a part's data holds after its last, so that the decoder hands that
// one on whole as it does in the one pass, where more frames follow.
constexpr std::uint64_t kTailFrames = 2;
// Parts a span must hold to be decoded in parts.
constexpr std::uint64_t kMinParts = 2;
// The one MPEG version whose restarts give the one pass's samples. Data of
// MPEG-2 and MPEG-2.5 restarted after priming was seen to differ from the
// one pass by one unit in single samples far after the restart (in
// conformance streams and in LAME's own at low rates); the differences go
// with the frame restarted at, not with the priming, which more frames do
// not cure. So it is decoded in one pass.
constexpr int kRestartsExactly = 1;

}  // namespace

PartLayout::PartLayout(const PlaybackTimeline& t, const FrameIndex& index, SoundSpan span, unsigned jobs)
    : t_(t), index_(index), span_(span) {
    frameBytes_ = kPcmSampleBytes * t.channels;
    decodedFrameBytes_ = t.samplesPerFrame * frameBytes_;
    const std::uint64_t stop = std::min<std::uint64_t>(span.stop, index.frames * decodedFrameBytes_);
    firstFrame_ = span.start / decodedFrameBytes_;
    const std::uint64_t frames = stop > span.start ? (stop - span.start) / decodedFrameBytes_ + 1 : 1;
    framesPerPart_ = std::max<std::uint64_t>(
        1, std::min<std::uint64_t>(kPartBytes / decodedFrameBytes_, (frames + jobs - 1) / jobs));
    // Part k > 0 begins at a frame whose data, tail included, the data holds,
    // before the sound's stop.
    count_ = 1;
    while (true) {
        const std::uint64_t frame = firstFrame_ + count_ * framesPerPart_;
        if (frame + kTailFrames > index.frames || frame * decodedFrameBytes_ >= stop) break;
        ++count_;
    }
}

std::uint64_t PartLayout::begin(std::uint64_t k) const {
    return k == 0 ? span_.start : (firstFrame_ + k * framesPerPart_) * decodedFrameBytes_;
}

void PartLayout::describe(std::uint64_t k, Part& part) const {
    const std::uint64_t from = begin(k);
    part.used = true;
    part.last = k + 1 == count_;
    const std::uint64_t next = (firstFrame_ + (k + 1) * framesPerPart_) * decodedFrameBytes_;
    part.length = part.last ? (span_.stop == UINT64_MAX ? UINT64_MAX : span_.stop - from) : next - from;
    const StartPlan plan = PlanStart(t_, frameBytes_, from);
    part.skip = plan.before;
    const std::uint64_t restart = plan.seekOffset / decodedFrameBytes_;
    part.from = plan.seekOffset == 0 ? 0 : index_.restartOffsets[(restart - index_.firstDecoded) / index_.cycle];
    part.to = static_cast<std::uint32_t>(index_.dataBytes);
    if (!part.last) {
        const std::uint64_t end = next / decodedFrameBytes_ + kTailFrames;
        const std::uint64_t m = (end - index_.firstDecoded + index_.cycle - 1) / index_.cycle;
        if (m < index_.restartOffsets.size()) part.to = index_.restartOffsets[m];
    }
    part.stream.reset();
    part.pcm.clear();
    part.made = 0;
    part.result = kResOk;
}

KelResult PlanParts(HostStream* data, const PlaybackTimeline& t, SoundSpan span, unsigned jobs,
                    std::uint64_t minPartedBytes, FrameIndex& index, bool& parted) {
    parted = false;
    if (jobs < 2 || !t.hasFrames || t.version != kRestartsExactly || t.samplesPerFrame == 0 || t.channels == 0)
        return kResOk;
    if (span.start >= span.stop) return kResOk;
    // The one pass's own limit on where it may start.
    const std::uint64_t frameBytes = kPcmSampleBytes * t.channels;
    if (PlanStart(t, frameBytes, span.start).seekOffset > UINT32_MAX) return kResOk;
    if (span.stop - span.start < minPartedBytes) return kResOk;
    parted = true;
    const KelResult r = IndexFrames(data, t, index);
    if (r != kResOk) return r;
    parted = index.uniform && PartLayout(t, index, span, jobs).count() >= kMinParts;
    return kResOk;
}

KelResult ReadPart(HostStream* data, Part& part) {
    KelResult r = data->SetPosition(part.from);
    if (r != kResOk) return r;
    std::vector<std::uint8_t> bytes(part.to - part.from);
    std::uint32_t got = 0;
    while (got < bytes.size()) {
        std::uint32_t n = 0;
        const auto want = static_cast<std::uint32_t>(bytes.size() - got);
        r = data->Read(bytes.data() + got, want, &n);
        got += std::min(n, want);
        if (r != kResOk && r != kResEndOfData) return r;
        // The data the index walked ends early: it changed under the player.
        if (got < bytes.size() && (r == kResEndOfData || n == 0)) return kResEndOfData;
    }
    part.stream.adopt(new MemoryStream(std::move(bytes)));
    return kResOk;
}

void DecodePart(PartDecoder& decoder, std::vector<std::uint8_t>& block, Part& part) {
    if (!part.used) return;
    try {
        if (!part.last) part.pcm.reserve(static_cast<std::size_t>(part.length));
        const PcmSink keep = [&part](const std::uint8_t* data, std::uint32_t size) -> KelResult {
            part.pcm.insert(part.pcm.end(), data, data + size);
            return kResOk;
        };
        const DecodeStep step = [&decoder](DecoderOutputBuffer* out, std::uint32_t* count) {
            return decoder.decode(out, count);
        };
        KelResult r = decoder.begin(part.stream.get());
        if (r == kResOk) r = DecodeSpan(step, part.skip, part.length, block, keep, part.made);
        const KelResult ended = decoder.end(part.stream.get());
        if (r == kResOk && ended != kResOk) r = ended;
        // A part before the last holds its whole length, as more frames follow it.
        if (r == kResOk && !part.last && part.made != part.length) r = kResEndOfData;
        part.result = r;
    } catch (const std::bad_alloc&) {
        part.result = kResOutOfMemory;
    }
}

void RunRound(std::vector<std::function<void()>>& tasks) {
    if (Faults::instance().counting()) RunInTurn(tasks);
    else RunSideBySide(tasks);
}

}  // namespace hostkit
