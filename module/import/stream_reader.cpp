// The agent's stream reader: reads a QRB file's header, agrees with the sound
// receptor on the form of the data, and hands the data over as a stream or
// copies it into the receptor's buffers.
#include <cstdint>
#include <tuple>
#include <utility>

#include "component/agent_data.h"
#include "component/host_access.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "copy_to_receptor.h"
#include "header_import.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

// Open arguments of data and decoding streams.
constexpr std::uint32_t kDataOpenAccess = 0;
constexpr std::uint32_t kDataOpenVariant = 2;

// What the offer to the sound receptor holds: one rate, one sample size,
// two sample types and two compression types.
constexpr std::int32_t kOfferedRates = 1;
constexpr std::uint32_t kNegotiateArg3 = 0;
constexpr std::int32_t kOfferedSizes = 1;
// Both type arrays in Negotiate are sized by this and passed with it as their count, so a further
// sample type or compression type needs a change here and an entry in each array.
constexpr std::int32_t kOfferedTypes = 2;

// What the receptor's choice makes of the stream: WholeFile hands over everything from the
// starting position to the end, header included, Plain hands over the sound data as stored, and
// Decode puts a decoding stream over that data.
enum class DeliveryMode { WholeFile, Plain, Decode };

class QRBAgent_IKelStreamReader : public QrbInterfaceObject<QRBAgent_IKelStreamReader, IKelStreamReader> {
public:
    auto referenceFields() { return std::tie(dataStream_, soundReceptor_, anchorReceptor_); }

    // Fills one of two slots, chosen by the interface id alone. The receptor is cast, not queried,
    // so the caller has to pass a pointer that really is of the interface named by iid. A slot is
    // filled once: a second sound receptor is turned away even if the first came as a stream and
    // the second as a buffer.
    KelResult KEL_CALL ConnectReceptor(IKelUnknown* receptor, const KelGuid* iid) override {
        if (iid == nullptr) return kResReceptorRejected;
        if (GuidEqual(*iid, IKelReceptorAnchor::kIid)) {
            if (anchorReceptor_ != nullptr) return kResReceptorTaken;
            anchorReceptor_.share(static_cast<IKelReceptorAnchor*>(receptor));
        } else if (GuidEqual(*iid, IKelReceptorSoundStream::kIid) || GuidEqual(*iid, IKelReceptorSoundBuffer::kIid)) {
            if (soundReceptor_ != nullptr) return kResReceptorTaken;
            soundReceptor_.share(static_cast<IKelReceptorSound*>(receptor));
            // Both sound interfaces share one slot, so Deliver needs this id to know which of the
            // two to cast back to.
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

    // Hands out no receptor. With two connected, indexes 0 and 1 give kResNotImplemented and index
    // 2 gives kResIndexOutOfRange.
    KelResult KEL_CALL GetReceptor(std::int32_t index, IKelUnknown**) override {
        return index < receptorCount_ ? kResNotImplemented : kResIndexOutOfRange;
    }

    // Connect the receptors first: ReadInto takes them from the fields. The services reference is
    // held here rather than in ReadInto, so that it outlasts the data stream, which is dropped
    // before this method returns.
    KelResult KEL_CALL ReadStream(HostStream* stream) override {
        if (stream == nullptr) return kResBadParameter;
        KelRef<SoundServices> services;
        const KelResult r = ReadInto(stream, services);
        // The data stream lives only during this call, on every path.
        dataStream_.reset();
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

    // Replaces the raw data stream with one that decodes it, so dataStream_ must already be set.
    // The same description serves as input and output of the call, so what the host writes there
    // is what SetFormat later passes on. If opening the decoding stream fails, dataStream_ still
    // holds the raw stream.
    KelResult KEL_CALL InsertDecoder() override {
        SoundFormatRecord& description = AgentData(classObject())->description;
        KelRef<SoundServices> services;
        KelResult r = NewSoundServices(classObject(), services);
        if (r != kResOk) return r;
        KelRef<HostStream> decoded;
        r = services->OpenDecodingStream(&description.compressionType, &description, dataStream_.get(), 0, &description,
                                         decoded.put());
        if (r != kResOk) return r;
        dataStream_.share(decoded.get());
        return dataStream_->Open(kDataOpenAccess, kDataOpenVariant);
    }

private:
    // Steps of ReadStream up to the delivery; the caller drops the data stream.
    KelResult ReadInto(HostStream* stream, KelRef<SoundServices>& services) {
        // This record belongs to the agent's data, reached through the class object, and not to
        // this reader. The steps below change it in place, so their order decides what each later
        // call sees.
        SoundFormatRecord& description = AgentData(classObject())->description;
        std::uint32_t startPos = 0;
        // Taken before the header is read, because ReadHeader moves the stream on.
        KelResult r = stream->GetPosition(&startPos);
        if (r != kResOk) return r;
        r = this->ReadHeader(stream, anchorReceptor_.get(), &description);
        if (r != kResOk) return r;
        // With no sound receptor the work ends here, but ReadHeader has already delivered the
        // anchors to a connected anchor receptor.
        if (soundReceptor_ == nullptr) return kResOk;

        DeliveryMode mode = DeliveryMode::Plain;
        r = Negotiate(description, mode);
        if (r != kResOk) return r;

        // Offset and size must be settled before OpenDataStream, which gets them through the
        // description. For a file of 80324 bytes read from position 0, this mode gives offset 0
        // and size 80324, so the header travels with the data.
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
        r = services->OpenDataStream(&description, stream, kDataStreamArg3, kDataStreamArg4, dataStream_.put());
        if (r != kResOk) return r;
        r = dataStream_->Open(kDataOpenAccess, kDataOpenVariant);
        if (r != kResOk) return r;
        r = dataStream_->SetPosition(0);
        if (r != kResOk) return r;
        // Comes after the raw stream is open and set to 0, since the decoding stream is built on
        // top of it.
        if (mode == DeliveryMode::Decode) {
            r = this->InsertDecoder();
            if (r != kResOk) return r;
        }
        // The data stream exists by now and no longer needs the offset set above. The receptor
        // therefore sees the starting position in every mode.
        description.dataOffset = startPos;
        r = soundReceptor_->SetFormat(&description);
        if (r != kResOk) return r;
        return Deliver();
    }

    // Offers the format; the receptor moves its choice to element 0.
    KelResult Negotiate(const SoundFormatRecord& description, DeliveryMode& mode) {
        // The offer is made from local copies, so the receptor can reorder or overwrite it without
        // touching the description. Only the two type arrays are looked at afterwards; a changed
        // rate or size has no effect.
        std::int32_t rate = description.sampleRate;
        std::int32_t size = description.bitsPerSample;
        KelGuid sampleTypes[kOfferedTypes] = {kNullGuid, kAgentClassId};
        KelGuid compressionTypes[kOfferedTypes] = {kNullGuid, description.compressionType};
        const KelResult r = soundReceptor_->NegotiateFormat(kOfferedRates, &rate, kNegotiateArg3, kOfferedSizes, &size,
                                                           kOfferedTypes, sampleTypes, kOfferedTypes,
                                                           compressionTypes);
        if (r != kResOk) return r;
        // Compression is tested first, so it wins if both choices are non-null. Null first in both
        // arrays, the order in which they are offered, means Plain; a receptor that swaps only the
        // sample types gets WholeFile.
        if (!GuidIsNull(compressionTypes[0]))
            mode = DeliveryMode::Decode;
        else if (!GuidIsNull(sampleTypes[0]))
            mode = DeliveryMode::WholeFile;
        else
            mode = DeliveryMode::Plain;
        return kResOk;
    }

    KelResult Deliver() {
        if (GuidEqual(receptorInterface_, IKelReceptorSoundBuffer::kIid)) {
            std::uint32_t count = 0;
            // The end of whichever stream is current: after InsertDecoder this is the decoding
            // stream, so the count is of decoded data.
            const KelResult r = dataStream_->GetEnd(&count);
            if (r != kResOk) return r;
            return this->CopyToReceptor(dataStream_.get(), static_cast<IKelReceptorSoundBuffer*>(soundReceptor_.get()), count);
        }
        return static_cast<IKelReceptorSoundStream*>(soundReceptor_.get())->SetStream(dataStream_.get());
    }

    // Set by ReadInto, replaced by InsertDecoder and empty again once ReadStream returns.
    KelRef<HostStream> dataStream_;
    KelGuid receptorInterface_ = kNullGuid;
    KelRef<IKelReceptorSound> soundReceptor_;
    KelRef<IKelReceptorAnchor> anchorReceptor_;
    std::int32_t receptorCount_ = 0;
};

}  // namespace

KelResult KEL_CALL CreateAgentStreamReader(IKelUnknown* classObject, void** out) {
    return QRBAgent_IKelStreamReader::Create(classObject, out);
}
