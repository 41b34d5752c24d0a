// The writer's WriteQrb: the sound the receptor collected, converted by the
// host into QRB data, written as header, anchor table and data.
#include "component/host_access.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "qrb_writer.h"
#include "writer.h"

namespace {

// Constant arguments of CheckCompression.
constexpr std::uint32_t kCheckArg3 = 0;
constexpr std::uint32_t kCheckArg4 = 0;

}  // namespace

KelResult QRBAgent_IKelWriter::WriteQrb(HostStream* source, HostFormat* format, HostDict* anchors,
                                        HostStream* file) {
    if (file == nullptr) return kResBadParameter;
    auto fileRef = KelRef<HostStream>::Share(file);
    // Released in the reverse order: services, options, conversion stream, file.
    KelRef<HostStream> converted;
    KelRef<HostDict> options;
    KelRef<SoundServices> services;
    KelResult r = NewSoundServices(classObject(), services);
    if (r != kResOk) return r;
    SoundFormatRecord description{};
    r = services->GetFormat(format, &description);
    if (r != kResOk) return r;
    r = GetOptions(options.put());
    if (r != kResOk) return r;

    // Anchor positions count the source's sample frames, so their times
    // follow the source's rate, whatever rate the conversion chooses.
    const std::int32_t sourceRate = description.sampleRate;
    const KelGuid sampleType = kAgentClassId;
    r = services->OpenConversionStream(&description, source, &sampleType, options.get(), &description,
                                       converted.put());
    if (r != kResOk) return r;
    if (!GuidIsNull(description.compressionType)) {
        std::uint32_t scratch = 0;
        r = services->CheckCompression(&description.compressionType, &sampleType, kCheckArg3, kCheckArg4, &scratch);
        if (r != kResOk) return r;
    }
    std::uint32_t anchorCount = 0;
    if (anchors != nullptr) {
        r = anchors->Count(&anchorCount);
        if (r != kResOk) return r;
    }
    // Anchor times divide by the rate: refuse before anything is written.
    if (anchorCount > 0 && sourceRate <= 0) return kResBadParameter;

    r = qrb_export::WriteQrbHeader(file, description, anchorCount);
    if (r != kResOk) return r;
    r = qrb_export::WriteQrbAnchors(file, anchors, anchorCount, sourceRate);
    if (r != kResOk) return r;
    return qrb_export::CopyQrbData(callback(), converted.get(), description, file);
}
