/*
 * Plays a compressed sound through a module's decompressor into a sink. PlayQrbSound works out the
 * decompressed format and the timeline, then offers the play to PlayInParts when more than one job
 * is allowed; if that declines, it rewinds the stream and decodes in one pass. Decode turns
 * timeline and options into a span, seeks where the start plan asks for it, and leaves the
 * delivery to DecodeSpan.
 */
#include "player.h"

#include <cstdint>
#include <vector>

#include "decode_span.h"
#include "decoder_component.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/mpeg/playback_timeline.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"
#include "part_player.h"

namespace hostkit {

namespace {

constexpr std::uint64_t kPcmSampleBytes = 2;

// The decompressed view of a description, worked out on a copy.
KelResult DescribeDecompressed(LoadedModule& module, FormatObject* original, SoundFormatRecord& out) {
    KelRef<IKelCompressionInfo> info;
    KelResult r = module.get(kDecompressorClassId, info);
    if (r != kResOk) return r;
    // The module writes into this copy, so the caller's object still holds the compressed format
    // that MakeDecompressor is given later.
    auto copy = KelRef<FormatObject>::Adopt(new FormatObject(original->record()));
    r = info->DescribeDecompressed(copy.get());
    if (r != kResOk) return r;
    out = copy->record();
    return kResOk;
}

// Needs a decompressor already begun on this stream; ending it is left to the caller, whatever is
// returned here.
KelResult Decode(IKelSoundDecompress* decompressor, HostStream* stream, const PlaybackTimeline& timeline,
                 const PlayOptions& options, const PcmSink& sink, PlayReport& report) {
    const SoundSpan span = SpanOf(timeline, options);
    // A start past the sound's end is the end of the data; at its end, an empty rest.
    if (span.start > span.stop) return kResEndOfData;
    if (span.start == span.stop) return kResOk;
    const std::uint64_t frameBytes = kPcmSampleBytes * (timeline.channels > 0 ? timeline.channels : 1);
    const StartPlan plan = PlanStart(timeline, frameBytes, span.start);
    // The module seeks by 32-bit decompressed offsets.
    if (plan.seekOffset > UINT32_MAX) return kResHostTooLarge;
    std::uint64_t skip = plan.before;
    if (plan.seekOffset > 0) {
        std::uint32_t inFrame = 0;
        const KelResult r =
            decompressor->SeekDecompress(static_cast<std::uint32_t>(plan.seekOffset), stream, nullptr, &inFrame);
        if (r != kResOk) return r;
        // What the seek reports is dropped on top of the plan's own bytes: 4608 before and 100 in
        // the frame make a skip of 4708.
        skip += inFrame;
    }
    std::vector<std::uint8_t> block(options.blockBytes > 0 ? options.blockBytes : 1);
    const DecodeStep decode = [decompressor](DecoderOutputBuffer* out, std::uint32_t* count) {
        return decompressor->Decompress(out, count);
    };
    return DecodeSpan(decode, skip, span.stop - span.start, block, sink, report.bytesDelivered);
}

}  // namespace

// Both ends count from the start of the decoded data, so startByte 0 already lies behind the
// lead-in. In stereo a frame is 4 bytes: a leadIn of 2257 and a startByte of 1000 give a start of
// 10028. Without a known end, stop is UINT64_MAX.
SoundSpan SpanOf(const PlaybackTimeline& timeline, const PlayOptions& options) {
    const std::uint64_t frameBytes = kPcmSampleBytes * (timeline.channels > 0 ? timeline.channels : 1);
    SoundSpan span;
    span.start = timeline.leadIn * frameBytes + options.startByte;
    span.stop = timeline.bounded ? timeline.end * frameBytes : UINT64_MAX;
    return span;
}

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
    r = MakeDecompressor(module, original->record(), decompressor);
    if (r != kResOk) return r;

    r = ReadPlaybackTimeline(dataStream, out.timeline);
    if (r != kResOk) return r;
    // Where inParts comes back true, r is final even if it is a failure; otherwise r is
    // overwritten by the one pass below.
    if (options.jobs > 1) {
        bool inParts = false;
        r = PlayInParts(module, decompressor.get(), dataStream, original->record(), out.timeline, options, sink, out,
                        inParts);
        if (inParts) return r;
    }
    // Reading the timeline moved the stream, and the decoder has to begin at the first byte.
    r = dataStream->SetPosition(0);
    if (r != kResOk) return r;
    r = decompressor->BeginDecompress(nullptr, dataStream, nullptr, nullptr);
    if (r == kResOk) r = Decode(decompressor.get(), dataStream, out.timeline, options, sink, out);
    // Ends decoding on every path once a decoder was made.
    const KelResult ended = decompressor->EndDecompress(dataStream, nullptr);
    // A failure of the decode itself outranks one from ending it.
    if (r == kResOk && ended != kResOk) r = ended;
    return r;
}

}  // namespace hostkit
