#include "decode_span.h"

#include <algorithm>

#include "hostkit/core/dict.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "sound_format_dict.h"

namespace hostkit {

namespace {

// Empty successful decodes in a row after which the decoder counts as stuck.
constexpr int kMaxIdleDecodes = 64;

}  // namespace

KelResult MakeDecompressor(LoadedModule& module, const SoundFormatRecord& format,
                           KelRef<IKelSoundDecompress>& decompressor) {
    KelResult r = module.get(kDecompressorClassId, decompressor);
    if (r != kResOk) return r;
    KelRef<HostDict> dict;
    r = NewSoundFormatDict(format, dict);
    if (r != kResOk) return r;
    return decompressor->CheckFormat(dict.get());
}

StartPlan PlanStart(const PlaybackTimeline& t, std::uint64_t frameBytes, std::uint64_t start) {
    StartPlan plan;
    const std::uint64_t decoderStart = t.decoderStart * frameBytes;
    if (t.samplesPerFrame == 0) {
        // No frame to place the start by: the module's seek alone.
        plan.seekOffset = start;
        return plan;
    }
    const std::uint64_t decodedFrameBytes = t.samplesPerFrame * frameBytes;
    const std::uint64_t firstDecoded = t.decoderStart / t.samplesPerFrame;
    const std::uint64_t frame = start / decodedFrameBytes;
    const std::uint64_t cycle = t.filterCycleFrames;
    if (frame < firstDecoded + t.primingFrames + cycle) {
        plan.before = start - decoderStart;
        return plan;
    }
    const std::uint64_t first = firstDecoded + (frame - t.primingFrames - firstDecoded) / cycle * cycle;
    plan.seekOffset = first * decodedFrameBytes;
    plan.before = start - first * decodedFrameBytes;
    return plan;
}

KelResult DecodeSpan(const DecodeStep& decode, std::uint64_t skip, std::uint64_t length,
                     std::vector<std::uint8_t>& block, const PcmSink& sink, std::uint64_t& delivered) {
    if (block.empty()) block.resize(1);
    std::uint64_t left = length;
    if (left == 0) return kResOk;
    int idle = 0;
    for (;;) {
        DecoderOutputBuffer out{block.data(), static_cast<std::uint32_t>(block.size())};
        std::uint32_t count = 0;
        const KelResult r = decode(&out, &count);
        if (r != kResOk && r != kResEndOfData) return r;
        if (count > out.capacity) count = out.capacity;
        // A decoder that keeps succeeding with nothing has nothing more to give.
        if (r == kResOk && count == 0 && ++idle > kMaxIdleDecodes) return kResEndOfData;
        if (count > 0) idle = 0;
        // The priming frames and the bytes before the start are dropped.
        const std::uint32_t dropped = static_cast<std::uint32_t>(skip < count ? skip : count);
        skip -= dropped;
        const std::uint32_t give = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - dropped, left));
        if (give > 0) {
            const KelResult s = sink(block.data() + dropped, give);
            if (s != kResOk) return s;
            delivered += give;
            left -= give;
        }
        // Data that ends before the start holds nothing from there.
        if (r == kResEndOfData) return skip > 0 ? kResEndOfData : kResOk;
        if (left == 0) return kResOk;
    }
}

}  // namespace hostkit
