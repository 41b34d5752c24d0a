// The core of the host's sound services; decoding and conversion come from
// the codec adapters when the host has them.
#include <cstring>

#include "faults.h"
#include "host_services_impl.h"
#include "kel/ids.h"
#include "pass_through_stream.h"
#include "region_stream.h"

namespace hostkit {

// A null output is refused first, and the output is cleared before the fault check, so a call that
// fails there leaves null and not a stale pointer.
KelResult HostKitSoundServices::NewDictionary(HostDict** dict) {
    if (dict == nullptr) return kResBadParameter;
    *dict = nullptr;
    if (FaultHit("SoundServices::NewDictionary")) return FaultCode();
    *dict = new Dict();
    return kResOk;
}

// The null check on the description comes after the fault check: an injected fault wins over a bad
// description, but not over a null output.
KelResult HostKitSoundServices::NewFormat(const SoundFormatRecord* description, HostFormat** format) {
    if (format == nullptr) return kResBadParameter;
    *format = nullptr;
    if (FaultHit("SoundServices::NewFormat")) return FaultCode();
    if (description == nullptr) return kResBadParameter;
    *format = new FormatObject(*description);
    return kResOk;
}

// Overwrites the record inside the existing format object. The pointer behind formatRef is only
// read, so whoever else holds that object sees the new values too.
KelResult HostKitSoundServices::StoreFormat(const SoundFormatRecord* description, HostFormat** formatRef) {
    if (FaultHit("SoundServices::StoreFormat")) return FaultCode();
    if (description == nullptr || formatRef == nullptr) return kResBadParameter;
    FormatObject* format = AsHostObject<FormatObject>(*formatRef);
    if (format == nullptr) return kResBadParameter;
    format->record() = *description;
    return kResOk;
}

// Goes from the interface pointer back to the host's own object to reach its record; a pointer
// that yields no such object is a bad parameter.
KelResult HostKitSoundServices::GetFormat(HostFormat* format, SoundFormatRecord* description) {
    if (FaultHit("SoundServices::GetFormat")) return FaultCode();
    FormatObject* object = AsHostObject<FormatObject>(format);
    if (object == nullptr || description == nullptr) return kResBadParameter;
    *description = object->record();
    return kResOk;
}

// Accepts a pair only when the registry's entry for the sample type is the very compression asked
// about. No entry and a different entry give the same kResHostBadFormat.
KelResult HostKitSoundServices::CheckCompression(const KelGuid* compressionType, const KelGuid* sampleType,
                                                 std::uint32_t, std::uint32_t, std::uint32_t* scratch) {
    if (FaultHit("SoundServices::CheckCompression")) return FaultCode();
    if (compressionType == nullptr || sampleType == nullptr) return kResBadParameter;
    // Set before the lookup, so the caller reads 0 here even when the pair is then refused.
    if (scratch != nullptr) *scratch = 0;
    KelGuid decompressor{};
    if (!host_.registry().compressorFor(*sampleType, decompressor) || !GuidEqual(decompressor, *compressionType))
        return kResHostBadFormat;
    return kResOk;
}

KelResult HostKitSoundServices::PrepareDescription(std::uint32_t, std::uint32_t, SoundFormatRecord* description,
                                                   KelGuid* compressionType) {
    if (FaultHit("SoundServices::PrepareDescription")) return FaultCode();
    if (description == nullptr || compressionType == nullptr) return kResBadParameter;
    // The compression of data of this sample type is that of the
    // decompressor registered for it.
    KelGuid decompressor{};
    // With no entry for the sample type, the caller's compression type stays as it was and the
    // call still succeeds.
    if (host_.registry().compressorFor(description->sampleType, decompressor)) *compressionType = decompressor;
    return kResOk;
}

KelResult HostKitSoundServices::OpenDecodingStream(const KelGuid* compressionType, const SoundFormatRecord* input,
                                                   HostStream* dataStream, std::uint32_t, SoundFormatRecord* output,
                                                   HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("SoundServices::OpenDecodingStream")) return FaultCode();
    // A host without codec adapters answers kResNotImplemented, with the output stream already
    // null.
    if (host_.codecs() == nullptr) return kResNotImplemented;
    return host_.codecs()->openDecodingStream(host_, compressionType, input, dataStream, output, stream);
}

// Tries the cheap way first: input that already has the wanted form is wrapped, and only other
// input needs the codec adapters. A host without them can therefore still serve the unchanged
// case.
KelResult HostKitSoundServices::OpenConversionStream(const SoundFormatRecord* input, HostStream* sourceStream,
                                                     const KelGuid* sampleType, HostDict* options,
                                                     SoundFormatRecord* output, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("SoundServices::OpenConversionStream")) return FaultCode();
    if (input == nullptr || sourceStream == nullptr || sampleType == nullptr || output == nullptr)
        return kResBadParameter;
    // Data of the asked sample type, in the compression registered for it,
    // is already what the conversion would make: it passes unchanged.
    KelGuid compression{};
    // All three must hold: same sample type, a compression registered for it, and the input in
    // that compression. The same sample type in another compression still goes to the codecs.
    if (GuidEqual(*sampleType, input->sampleType) && host_.registry().compressorFor(*sampleType, compression) &&
        GuidEqual(compression, input->compressionType)) {
        *output = *input;
        *stream = new PassThroughStream(sourceStream);
        return kResOk;
    }
    if (host_.codecs() == nullptr) return kResNotImplemented;
    return host_.codecs()->openConversionStream(host_, input, sourceStream, sampleType, options, output, stream);
}

// Opens a stream over the part of the source that the description names. The source must be able
// to tell its end, or its error is returned and the output stays null.
KelResult HostKitSoundServices::OpenDataStream(const SoundFormatRecord* description, HostStream* sourceStream,
                                               std::uint32_t, std::uint32_t, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("SoundServices::OpenDataStream")) return FaultCode();
    if (description == nullptr || sourceStream == nullptr) return kResBadParameter;
    std::uint32_t end = 0;
    const KelResult r = sourceStream->GetEnd(&end);
    if (r != kResOk) return r;
    // Clamp the region to the source: never past its end.
    const std::uint32_t offset = description->dataOffset < end ? description->dataOffset : end;
    // Cannot wrap below zero, as offset was clamped to end first. With end 1000, offset 900 and a
    // dataSize of 300, room is 100 and so is size; a dataOffset of 1200 becomes 1000 and leaves an
    // empty region.
    const std::uint32_t room = end - offset;
    const std::uint32_t size = description->dataSize < room ? description->dataSize : room;
    KelRef<HostStream> region;
    const KelResult opened = RegionStream::Open(sourceStream, offset, size, region);
    region.handOut(stream);
    return opened;
}

}  // namespace hostkit
