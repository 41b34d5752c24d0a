#include "player.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decoder_component.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "sound_format_dict.h"

namespace hostkit {

namespace {

// Empty successful decodes in a row after which the decoder counts as stuck.
constexpr int kMaxIdleDecodes = 64;
constexpr std::uint64_t kPcmSampleBytes = 2;

// The decompressed view of a description, worked out on a copy.
KelResult DescribeDecompressed(LoadedModule& module, FormatObject* original, SoundFormatRecord& out) {
    KelRef<IKelCompressionInfo> info;
    KelResult r = module.get(kDecompressorClassId, info);
    if (r != kResOk) return r;
    auto copy = KelRef<FormatObject>::Adopt(new FormatObject(original->record()));
    r = info->DescribeDecompressed(copy.get());
    if (r != kResOk) return r;
    out = copy->record();
    return kResOk;
}

// Where decoding starts for a start on the timeline: the frame that holds
// it less the priming frames, as a decompressed offset the module seeks to,
// and what of the decoded bytes from there lies before the start.
// The restart frame is a whole number of filter cycles after the frame the
// decoder starts with from the data's start, so that it rounds alike.
struct StartPlan {
    std::uint64_t seekOffset = 0;  // 0: decode from the data's start
    std::uint64_t before = 0;      // decoded bytes before the start, from where decoding starts
};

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

KelResult Decode(IKelSoundDecompress* decompressor, HostStream* stream, const PlaybackTimeline& timeline,
                 const PlayOptions& options, const PcmSink& sink, PlayReport& report) {
    const std::uint64_t frameBytes = kPcmSampleBytes * (timeline.channels > 0 ? timeline.channels : 1);
    // Decoded bytes from the decoder's first on: where the sound starts and stops.
    const std::uint64_t start = timeline.leadIn * frameBytes + options.startByte;
    const std::uint64_t stop = timeline.bounded ? timeline.end * frameBytes : UINT64_MAX;
    // A start past the sound's end is the end of the data; at its end, an empty rest.
    if (start > stop) return kResEndOfData;
    if (start == stop) return kResOk;
    const StartPlan plan = PlanStart(timeline, frameBytes, start);
    // The module seeks by 32-bit decompressed offsets.
    if (plan.seekOffset > UINT32_MAX) return kResHostTooLarge;
    std::uint64_t skip = plan.before;
    if (plan.seekOffset > 0) {
        std::uint32_t inFrame = 0;
        const KelResult r =
            decompressor->SeekDecompress(static_cast<std::uint32_t>(plan.seekOffset), stream, nullptr, &inFrame);
        if (r != kResOk) return r;
        skip += inFrame;
    }
    std::uint64_t left = stop - start;
    std::vector<std::uint8_t> block(options.blockBytes > 0 ? options.blockBytes : 1);
    int idle = 0;
    for (;;) {
        DecoderOutputBuffer out{block.data(), static_cast<std::uint32_t>(block.size())};
        std::uint32_t count = 0;
        const KelResult r = decompressor->Decompress(&out, &count);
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
            report.bytesDelivered += give;
            left -= give;
        }
        // Data that ends before the start holds nothing from there.
        if (r == kResEndOfData) return skip > 0 ? kResEndOfData : kResOk;
        if (left == 0) return kResOk;
    }
}

}  // namespace

KelResult PlayQrbSound(LoadedModule& module, HostStream* dataStream, IKelUnknown* description,
                       const PlayOptions& options, const PcmSink& sink, PlayReport* report) {
    if (dataStream == nullptr || description == nullptr || !sink) return kResBadParameter;
    PlayReport local;
    PlayReport& out = report != nullptr ? *report : local;
    out = PlayReport{};
    FormatObject* original = AsHostObject<FormatObject>(description);
    if (original == nullptr) return kResBadParameter;
    KelResult r = DescribeDecompressed(module, original, out.decompressed);
    if (r != kResOk) return r;

    KelRef<IKelSoundDecompress> decompressor;
    r = module.get(kDecompressorClassId, decompressor);
    if (r != kResOk) return r;
    KelRef<HostDict> format;
    r = NewSoundFormatDict(original->record(), format);
    if (r != kResOk) return r;
    r = decompressor->CheckFormat(format.get());
    if (r != kResOk) return r;

    r = ReadPlaybackTimeline(dataStream, out.timeline);
    if (r != kResOk) return r;
    r = dataStream->SetPosition(0);
    if (r != kResOk) return r;
    r = decompressor->BeginDecompress(nullptr, dataStream, nullptr, nullptr);
    if (r == kResOk) r = Decode(decompressor.get(), dataStream, out.timeline, options, sink, out);
    // Ends decoding on every path once a decoder was made.
    const KelResult ended = decompressor->EndDecompress(dataStream, nullptr);
    if (r == kResOk && ended != kResOk) r = ended;
    return r;
}

}  // namespace hostkit
