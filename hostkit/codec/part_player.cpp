#include "part_player.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "decode_span.h"
#include "frame_index.h"
#include "kel/ref.h"
#include "part_rounds.h"

namespace hostkit {

namespace {

// A part decoded through a decompressor of the module.
class ModulePartDecoder final : public PartDecoder {
public:
    explicit ModulePartDecoder(IKelSoundDecompress* decompressor) : decompressor_(decompressor) {}
    KelResult begin(HostStream* stream) override {
        return decompressor_->BeginDecompress(nullptr, stream, nullptr, nullptr);
    }
    KelResult decode(DecoderOutputBuffer* out, std::uint32_t* count) override {
        return decompressor_->Decompress(out, count);
    }
    KelResult end(HostStream* stream) override { return decompressor_->EndDecompress(stream, nullptr); }

private:
    IKelSoundDecompress* decompressor_;
};

// On this thread: the parts' bytes to the sink in order (which may throw); the first
// part that failed ends it with its failure, after what it decoded.
// Each part's buffer goes on to the part of the round after at its place.
KelResult HandOn(std::vector<Part>& parts, std::vector<Part>& after, const PcmSink& sink, PlayReport& report) {
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Part& part = parts[k];
        if (!part.used) continue;
        // The whole part in as few calls as 32-bit sizes allow.
        for (std::size_t at = 0; at < part.pcm.size();) {
            const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(UINT32_MAX, part.pcm.size() - at));
            const KelResult s = sink(part.pcm.data() + at, size);
            if (s != kResOk) return s;
            report.bytesDelivered += size;
            at += size;
        }
        if (part.result != kResOk) return part.result;
        part.used = false;
        part.stream.reset();
        part.pcm.clear();
        part.pcm.swap(after[k].pcm);
    }
    return kResOk;
}

}  // namespace

KelResult PlayInParts(LoadedModule& module, IKelSoundDecompress* decompressor, HostStream* dataStream,
                      const SoundFormatRecord& format, const PlaybackTimeline& timeline,
                      const PlayOptions& options, const PcmSink& sink, PlayReport& report, bool& inParts) {
    const SoundSpan span = SpanOf(timeline, options);
    FrameIndex index;
    KelResult r = PlanParts(dataStream, timeline, span, options.jobs, options.minPartedBytes, index, inParts);
    if (r != kResOk || !inParts) return r;
    const PartLayout layout(timeline, index, span, options.jobs);

    // The decompressors, made here; the given one is the first.
    const auto workers = static_cast<std::size_t>(std::min<std::uint64_t>(options.jobs, layout.count()));
    std::vector<KelRef<IKelSoundDecompress>> made(workers);
    std::vector<ModulePartDecoder> decoders(workers, ModulePartDecoder(decompressor));
    for (std::size_t k = 1; k < workers; ++k) {
        r = MakeDecompressor(module, format, made[k]);
        if (r != kResOk) return r;
        decoders[k] = ModulePartDecoder(made[k].get());
    }
    report.parts = layout.count();
    const std::uint32_t blockBytes = options.blockBytes > 0 ? options.blockBytes : 1;
    std::vector<std::vector<std::uint8_t>> blocks(workers, std::vector<std::uint8_t>(blockBytes));
    std::vector<Part> reading(workers), decoding(workers), handing(workers);
    std::uint64_t next = 0;
    const auto readRound = [&]() -> KelResult {
        for (Part& part : reading) {
            part.used = false;
            if (next == layout.count()) continue;
            layout.describe(next++, part);
            const KelResult read = ReadPart(dataStream, part);
            if (read != kResOk) return read;
        }
        return kResOk;
    };
    r = readRound();
    if (r != kResOk) return r;

    // Room for every task first: nothing may throw while threads run.
    KelResult handed = kResOk;
    KelResult read = kResOk;
    // What the sink throws goes on from here once every thread has ended.
    std::exception_ptr thrown;
    std::vector<std::function<void()>> tasks;
    tasks.reserve(workers + 1);
    tasks.emplace_back([&] {
        try {
            handed = HandOn(handing, reading, sink, report);
            if (handed == kResOk) read = readRound();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    for (std::size_t k = 0; k < workers; ++k)
        tasks.emplace_back([&, k] { DecodePart(decoders[k], blocks[k], decoding[k]); });
    for (;;) {
        std::swap(handing, decoding);
        std::swap(decoding, reading);
        const bool more = std::any_of(decoding.begin(), decoding.end(), [](const Part& p) { return p.used; }) ||
                          std::any_of(handing.begin(), handing.end(), [](const Part& p) { return p.used; });
        if (!more) return kResOk;
        RunRound(tasks);
        if (thrown) std::rethrow_exception(thrown);
        if (handed != kResOk) return handed;
        if (read != kResOk) return read;
    }
}

}  // namespace hostkit
