#include "mpeg_pcm_decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostkit/core/host_results.h"

namespace hostkit {

namespace {

constexpr int kMaxIdleReads = 64;
constexpr std::size_t kDropBytes = 16384;
constexpr std::size_t kSampleBytes = 2;

}  // namespace

// The reader callbacks libmpg123 calls for the source's bytes.
struct MpegSourceAccess {
    static ssize_t Read(void* self, void* buffer, std::size_t count) {
        MpegPcmDecoder* decoder = static_cast<MpegPcmDecoder*>(self);
        std::uint32_t ask = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
        std::uint32_t got = 0;
        const KelResult r = decoder->source_->Read(buffer, ask, &got);
        if (got > ask) got = ask;
        // A short read at the end of the data is the end, not an error.
        if (r != kResOk && r != kResEndOfData) {
            decoder->sourceError_ = r;
            return -1;
        }
        return static_cast<ssize_t>(got);
    }

    static off_t Seek(void* self, off_t offset, int whence) {
        MpegPcmDecoder* decoder = static_cast<MpegPcmDecoder*>(self);
        HostStream* source = decoder->source_;
        std::uint32_t base = 0;
        KelResult r = kResOk;
        if (whence == SEEK_CUR) r = source->GetPosition(&base);
        else if (whence == SEEK_END) r = source->GetEnd(&base);
        else if (whence != SEEK_SET) return -1;
        if (r != kResOk) {
            decoder->sourceError_ = r;
            return -1;
        }
        const long long target = static_cast<long long>(base) + static_cast<long long>(offset);
        if (target < 0 || target > 0xFFFFFFFFll) return -1;
        r = source->SetPosition(static_cast<std::uint32_t>(target));
        if (r != kResOk) {
            // A refused position is the source's failure, not the end of the sound.
            decoder->sourceError_ = r;
            return -1;
        }
        return static_cast<off_t>(target);
    }
};

MpegPcmDecoder::~MpegPcmDecoder() { close(); }

void MpegPcmDecoder::close() {
    core_.close();
    source_ = nullptr;
}

KelResult MpegPcmDecoder::open(HostStream* source) {
    close();
    sourceError_ = kResOk;
    ended_ = false;
    KelResult r = ReadPlaybackTimeline(source, timeline_);
    if (r != kResOk) return r;
    position_ = timeline_.decoderStart * kSampleBytes * timeline_.channels;
    r = source->SetPosition(0);
    if (r != kResOk) return r;
    source_ = source;
    r = core_.openReader(this, MpegSourceAccess::Read, MpegSourceAccess::Seek);
    if (r != kResOk) {
        source_ = nullptr;
        return sourceError_ != kResOk ? sourceError_ : r;
    }
    return kResOk;
}

// Up to size bytes as the decoder gives them, every frame to its full length.
KelResult MpegPcmDecoder::decode(std::uint8_t* out, std::size_t size, std::size_t& done) {
    done = 0;
    int idleReads = 0;
    while (done < size && !ended_) {
        std::size_t got = 0;
        const Mpg123Core::Step step = core_.read(out + done, size - done, got);
        done += got;
        // libmpg123 takes a failing read for the end of the data: the
        // source's failure comes first, whatever step it ended in.
        if (sourceError_ != kResOk) return sourceError_;
        if (step == Mpg123Core::Step::Changed) return kResHostBadFormat;
        if (step == Mpg123Core::Step::Ended) {
            ended_ = true;
        } else if (step != Mpg123Core::Step::Decoded) {
            // Data the decoder cannot get past ends the sound there.
            ended_ = true;
        } else if (got == 0 && ++idleReads > kMaxIdleReads) {
            // A decoder that keeps making no progress has nothing more.
            ended_ = true;
        }
    }
    return kResOk;
}

KelResult MpegPcmDecoder::read(std::uint8_t* out, std::size_t size, std::size_t& done, bool& ended) {
    done = 0;
    ended = ended_;
    if (!core_.isOpen()) return kResHostNotOpen;
    const std::uint64_t frameBytes = kSampleBytes * timeline_.channels;
    // The lead-in goes first and is dropped.
    const std::uint64_t leadIn = timeline_.leadIn * frameBytes;
    std::vector<std::uint8_t> scratch;
    while (!ended_ && position_ < leadIn) {
        if (scratch.empty()) scratch.resize(kDropBytes);
        std::size_t got = 0;
        const KelResult r = decode(scratch.data(), static_cast<std::size_t>(std::min<std::uint64_t>(leadIn - position_, kDropBytes)), got);
        if (r != kResOk) return r;
        position_ += got;
    }
    std::size_t want = size;
    if (timeline_.bounded) {
        const std::uint64_t end = timeline_.end * frameBytes;
        const std::uint64_t left = end > position_ ? end - position_ : 0;
        if (left < want) want = static_cast<std::size_t>(left);
        if (left == 0) ended_ = true;
    }
    const KelResult r = decode(out, want, done);
    if (r != kResOk) return r;
    position_ += done;
    if (timeline_.bounded && position_ >= timeline_.end * frameBytes) ended_ = true;
    ended = ended_;
    return kResOk;
}

}  // namespace hostkit
