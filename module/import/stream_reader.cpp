// The agent's stream reader: reads a QRB file's header, agrees with the sound
// receptor on the form of the data, and hands the data over as a stream or
// copies it into the receptor's buffers.
#include <cstdint>

#include "../format/header_reader.h"
#include "../host/host_access.h"
#include "../host/host_ref.h"
#include "../host/interface_object.h"
#include "../host/kel_ids.h"
#include "../host/module_interfaces.h"
#include "../host/object_factories.h"
#include "copy_to_receptor.h"

namespace {

// Open arguments of data and decoding streams.
constexpr std::uint32_t kDataOpenAccess = 0;
constexpr std::uint32_t kDataOpenVariant = 2;

// What the offer to the sound receptor holds: one rate, one sample size,
// two sample types and two compression types.
constexpr std::int32_t kOfferedRates = 1;
constexpr std::uint32_t kNegotiateArg3 = 0;
constexpr std::int32_t kOfferedSizes = 1;
constexpr std::int32_t kOfferedTypes = 2;

enum class DeliveryMode { WholeFile, Plain, Decode };

class QRBAgent_IKelStreamReader : public QrbInterfaceObject<QRBAgent_IKelStreamReader, IKelStreamReader> {
public:
    ~QRBAgent_IKelStreamReader() {
        ClearRef(dataStream_);
        ClearRef(soundReceptor_);
        ClearRef(anchorReceptor_);
    }

    KelResult KEL_CALL ConnectReceptor(IKelUnknown* receptor, const KelGuid* iid) override {
        if (iid == nullptr) return kResReceptorRejected;
        if (GuidEqual(*iid, kIidIKelReceptorAnchor)) {
            if (anchorReceptor_ != nullptr) return kResReceptorTaken;
            ReplaceRef(anchorReceptor_, static_cast<IKelReceptorAnchor*>(receptor));
        } else if (GuidEqual(*iid, kIidIKelReceptorSoundStream) || GuidEqual(*iid, kIidIKelReceptorSoundBuffer)) {
            if (soundReceptor_ != nullptr) return kResReceptorTaken;
            ReplaceRef(soundReceptor_, static_cast<IKelReceptorSound*>(receptor));
            receptorInterface_ = *iid;
        } else {
            return kResReceptorRejected;
        }
        ++receptorCount_;
        return kResOk;
    }

    KelResult KEL_CALL GetReceptorCount(std::uint32_t* count) override {
        *count = static_cast<std::uint32_t>(receptorCount_);
        return kResOk;
    }

    KelResult KEL_CALL GetReceptor(std::int32_t index, IKelUnknown**) override {
        return index < receptorCount_ ? kResNotImplemented : kResIndexOutOfRange;
    }

    KelResult KEL_CALL ReadStream(HostStream* stream) override {
        if (stream == nullptr) return kResBadParameter;
        HostRef<SoundServices> services;
        const KelResult r = ReadInto(stream, services);
        // The data stream lives only during this call, on every path.
        ClearRef(dataStream_);
        return r;
    }

    KelResult KEL_CALL ReadHeader(HostStream* stream, IKelReceptorAnchor* anchors,
                                  SoundFormatRecord* description) override {
        return ReadQrbHeader(classObject(), stream, anchors, description);
    }

    KelResult KEL_CALL StreamReaderOp8(void*, void*) override { return kResOk; }
    KelResult KEL_CALL StreamReaderOp9(void*, void*) override { return kResOk; }
    KelResult KEL_CALL StreamReaderOp10(void*, void*, void*) override { return kResOk; }
    KelResult KEL_CALL StreamReaderOp11(void*, void*) override { return kResOk; }

    KelResult KEL_CALL CopyToReceptor(HostStream* source, IKelReceptorSoundBuffer* receptor,
                                      std::uint32_t count) override {
        return CopyStreamToReceptor(source, receptor, count);
    }

    KelResult KEL_CALL InsertDecoder() override {
        SoundFormatRecord& description = AgentData(classObject())->description;
        HostRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        HostRef<HostStream> decoded;
        r = services->OpenDecodingStream(&description.compressionType, &description, dataStream_, 0, &description,
                                         decoded.put());
        if (r != kResOk) return r;
        ReplaceRef(dataStream_, decoded.get());
        return dataStream_->Open(kDataOpenAccess, kDataOpenVariant);
    }

private:
    // Steps of ReadStream up to the delivery; the caller drops the data stream.
    KelResult ReadInto(HostStream* stream, HostRef<SoundServices>& services) {
        SoundFormatRecord& description = AgentData(classObject())->description;
        std::uint32_t startPos = 0;
        KelResult r = stream->GetPosition(&startPos);
        if (r != kResOk) return r;
        r = this->ReadHeader(stream, anchorReceptor_, &description);
        if (r != kResOk) return r;
        if (soundReceptor_ == nullptr) return kResOk;

        DeliveryMode mode = DeliveryMode::Plain;
        r = Negotiate(description, mode);
        if (r != kResOk) return r;

        if (mode == DeliveryMode::WholeFile) {
            std::uint32_t end = 0;
            r = stream->GetEnd(&end);
            if (r != kResOk) return r;
            description.dataOffset = startPos;
            description.dataSize = end - startPos;
        } else {
            description.dataOffset += startPos;
        }

        r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        r = services->OpenDataStream(&description, stream, kDataStreamArg3, kDataStreamArg4, &dataStream_);
        if (r != kResOk) return r;
        r = dataStream_->Open(kDataOpenAccess, kDataOpenVariant);
        if (r != kResOk) return r;
        r = dataStream_->SetPosition(0);
        if (r != kResOk) return r;
        if (mode == DeliveryMode::Decode) {
            r = this->InsertDecoder();
            if (r != kResOk) return r;
        }
        description.dataOffset = startPos;
        r = soundReceptor_->SetFormat(&description);
        if (r != kResOk) return r;
        return Deliver();
    }

    // Offers the format; the receptor moves its choice to element 0.
    KelResult Negotiate(const SoundFormatRecord& description, DeliveryMode& mode) {
        std::int32_t rate = description.sampleRate;
        std::int32_t size = description.bitsPerSample;
        KelGuid sampleTypes[kOfferedTypes] = {kNullGuid, kAgentClassId};
        KelGuid compressionTypes[kOfferedTypes] = {kNullGuid, description.compressionType};
        const KelResult r = soundReceptor_->NegotiateFormat(kOfferedRates, &rate, kNegotiateArg3, kOfferedSizes, &size,
                                                           kOfferedTypes, sampleTypes, kOfferedTypes,
                                                           compressionTypes);
        if (r != kResOk) return r;
        if (!GuidIsNull(compressionTypes[0]))
            mode = DeliveryMode::Decode;
        else if (!GuidIsNull(sampleTypes[0]))
            mode = DeliveryMode::WholeFile;
        else
            mode = DeliveryMode::Plain;
        return kResOk;
    }

    KelResult Deliver() {
        if (GuidEqual(receptorInterface_, kIidIKelReceptorSoundBuffer)) {
            std::uint32_t count = 0;
            const KelResult r = dataStream_->GetEnd(&count);
            if (r != kResOk) return r;
            return this->CopyToReceptor(dataStream_, static_cast<IKelReceptorSoundBuffer*>(soundReceptor_), count);
        }
        return static_cast<IKelReceptorSoundStream*>(soundReceptor_)->SetStream(dataStream_);
    }

    HostStream* dataStream_ = nullptr;
    KelGuid receptorInterface_ = kNullGuid;
    IKelReceptorSound* soundReceptor_ = nullptr;
    IKelReceptorAnchor* anchorReceptor_ = nullptr;
    std::int32_t receptorCount_ = 0;
};

}  // namespace

KelResult KEL_CALL CreateAgentStreamReader(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelStreamReader::Create(classObject, out);
}
