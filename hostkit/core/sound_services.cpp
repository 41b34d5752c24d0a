// The core of the host's sound services; decoding and conversion come from
// the codec adapters when the host has them.
#include <cstring>

#include "../../module/host/kel_ids.h"
#include "faults.h"
#include "host_services_impl.h"

namespace hostkit {

RegionStream::RegionStream(HostStream* source, std::uint32_t offset, std::uint32_t size)
    : StreamBase("RegionStream"), source_(source), offset_(offset), size_(size) {
    source_->AddRef();
}

RegionStream::~RegionStream() { source_->Release(); }

KelResult RegionStream::Read(void* buffer, std::uint32_t count, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    std::uint32_t deliver = count;
    bool shortened = false;
    const KelResult fault = readFault("HostStream::Read", deliver, shortened);
    if (fault != kResOk) return fault;
    const std::uint32_t available = size_ > position_ ? size_ - position_ : 0;
    if (deliver > available) {
        deliver = available;
        shortened = true;
    }
    std::uint32_t got = 0;
    if (deliver > 0) {
        KelResult r = source_->SetPosition(offset_ + position_);
        if (r != kResOk) return r;
        r = source_->Read(buffer, deliver, &got);
        if (got > deliver) got = deliver;
        position_ += got;
        if (actual != nullptr) *actual = got;
        if (r != kResOk) return r;
    }
    return shortened ? kResEndOfData : kResOk;
}

KelResult RegionStream::Write(const void*, std::uint32_t, std::uint32_t* actual) {
    if (actual != nullptr) *actual = 0;
    return kResNotImplemented;
}

KelResult RegionStream::GetPosition(std::uint32_t* position) {
    if (FaultHit("HostStream::GetPosition")) return FaultCode();
    *position = position_;
    return kResOk;
}

KelResult RegionStream::SetPosition(std::uint32_t position) {
    if (FaultHit("HostStream::SetPosition")) return FaultCode();
    if (position > size_) return kResEndOfData;
    position_ = position;
    return kResOk;
}

KelResult RegionStream::GetEnd(std::uint32_t* end) {
    if (FaultHit("HostStream::GetEnd")) return FaultCode();
    *end = size_;
    return kResOk;
}

KelResult HostKitSoundServices::NewDictionary(HostDict** dict) {
    if (dict == nullptr) return kResBadParameter;
    *dict = nullptr;
    if (FaultHit("SoundServices::NewDictionary")) return FaultCode();
    *dict = new Dict();
    return kResOk;
}

KelResult HostKitSoundServices::NewFormat(const SoundFormatRecord* description, HostFormat** format) {
    if (format == nullptr) return kResBadParameter;
    *format = nullptr;
    if (FaultHit("SoundServices::NewFormat")) return FaultCode();
    if (description == nullptr) return kResBadParameter;
    *format = new FormatObject(*description);
    return kResOk;
}

KelResult HostKitSoundServices::StoreFormat(const SoundFormatRecord* description, HostFormat** formatRef) {
    if (FaultHit("SoundServices::StoreFormat")) return FaultCode();
    if (description == nullptr || formatRef == nullptr) return kResBadParameter;
    FormatObject* format = AsHostObject<FormatObject>(*formatRef);
    if (format == nullptr) return kResBadParameter;
    format->record() = *description;
    return kResOk;
}

KelResult HostKitSoundServices::GetFormat(HostFormat* format, SoundFormatRecord* description) {
    if (FaultHit("SoundServices::GetFormat")) return FaultCode();
    FormatObject* object = AsHostObject<FormatObject>(format);
    if (object == nullptr || description == nullptr) return kResBadParameter;
    *description = object->record();
    return kResOk;
}

KelResult HostKitSoundServices::CheckCompression(const KelGuid* compressionType, const KelGuid* sampleType,
                                                 std::uint32_t, std::uint32_t, std::uint32_t* scratch) {
    if (FaultHit("SoundServices::CheckCompression")) return FaultCode();
    if (compressionType == nullptr || sampleType == nullptr) return kResBadParameter;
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
    if (host_.registry().compressorFor(description->sampleType, decompressor)) *compressionType = decompressor;
    return kResOk;
}

KelResult HostKitSoundServices::OpenDecodingStream(const KelGuid* compressionType, const SoundFormatRecord* input,
                                                   HostStream* dataStream, std::uint32_t, SoundFormatRecord* output,
                                                   HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("SoundServices::OpenDecodingStream")) return FaultCode();
    if (host_.codecs() == nullptr) return kResNotImplemented;
    return host_.codecs()->openDecodingStream(host_, compressionType, input, dataStream, output, stream);
}

KelResult HostKitSoundServices::OpenConversionStream(const SoundFormatRecord* input, HostStream* sourceStream,
                                                     const KelGuid* sampleType, HostDict* options,
                                                     SoundFormatRecord* output, HostStream** stream) {
    if (stream == nullptr) return kResBadParameter;
    *stream = nullptr;
    if (FaultHit("SoundServices::OpenConversionStream")) return FaultCode();
    if (host_.codecs() == nullptr) return kResNotImplemented;
    return host_.codecs()->openConversionStream(host_, input, sourceStream, sampleType, options, output, stream);
}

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
    const std::uint32_t room = end - offset;
    const std::uint32_t size = description->dataSize < room ? description->dataSize : room;
    *stream = new RegionStream(sourceStream, offset, size);
    return kResOk;
}

}  // namespace hostkit
