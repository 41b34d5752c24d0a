#include "player.h"

#include <vector>

#include "kel/ref.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "decoder_component.h"
#include "host.h"
#include "sound_format_dict.h"

namespace hostkit {

namespace {

// Empty successful decodes in a row after which the decoder counts as stuck.
constexpr int kMaxIdleDecodes = 64;

// The decompressed view of a description, worked out on a copy.
KelResult DescribeDecompressed(LoadedModule& module, FormatObject* original, SoundFormatRecord& out) {
    KelRef<IKelCompressionInfo> info;
    KelResult r = module.get(kDecompressorClassId, IKelCompressionInfo::kIid, info.put());
    if (r != kResOk) return r;
    auto copy = KelRef<FormatObject>::Adopt(new FormatObject(original->record()));
    r = info->DescribeDecompressed(copy.get());
    if (r != kResOk) return r;
    out = copy->record();
    return kResOk;
}

KelResult Decode(IKelSoundDecompress* decompressor, HostStream* stream, const PlayOptions& options,
                 const PcmSink& sink, PlayReport& report) {
    std::uint32_t skip = 0;
    if (options.startByte > 0) {
        const KelResult r = decompressor->SeekDecompress(options.startByte, stream, nullptr, &skip);
        if (r != kResOk) return r;
    }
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
        // The bytes of the first frame before the requested offset are dropped.
        const std::uint32_t dropped = skip < count ? skip : count;
        skip -= dropped;
        if (count > dropped) {
            const KelResult s = sink(block.data() + dropped, count - dropped);
            if (s != kResOk) return s;
            report.bytesDelivered += count - dropped;
        }
        if (r == kResEndOfData) return kResOk;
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
    r = module.get(kDecompressorClassId, IKelSoundDecompress::kIid, decompressor.put());
    if (r != kResOk) return r;
    KelRef<HostDict> format;
    r = NewSoundFormatDict(original->record(), format.put());
    if (r != kResOk) return r;
    r = decompressor->CheckFormat(format.get());
    if (r != kResOk) return r;

    r = dataStream->SetPosition(0);
    if (r != kResOk) return r;
    r = decompressor->BeginDecompress(nullptr, dataStream, nullptr, nullptr);
    if (r == kResOk) r = Decode(decompressor.get(), dataStream, options, sink, out);
    // Ends decoding on every path once a decoder was made.
    const KelResult ended = decompressor->EndDecompress(dataStream, nullptr);
    if (r == kResOk && ended != kResOk) r = ended;
    return r;
}

}  // namespace hostkit
