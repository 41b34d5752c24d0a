// CQRBdcmp_IKelSoundDecompress: tells the host whether a format is QRB,
// positions playback by walking the MPEG frames of the data, and passes
// decoding on to the host's decoder component.
#include <tuple>
#include <utility>

#include "bitstream/bit_reader.h"
#include "bitstream/mpeg_frame.h"
#include "bitstream/mpeg_frame_walk.h"
#include "component/interface_object.h"
#include "component/object_factories.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "kel/module_interfaces.h"
#include "kel/ref.h"

namespace {

constexpr char kSampleTypeKey[] = "SoundFormat_SampleType";
constexpr std::uint32_t kBitsPerByte = 8;

// Everything but CheckFormat works through decoder_: BeginDecompress makes it, EndDecompress drops
// it, and outside that span the calls in between return kResNoDecoder.
class CQRBdcmp_IKelSoundDecompress
    : public QrbInterfaceObject<CQRBdcmp_IKelSoundDecompress, IKelSoundDecompress> {
public:
    auto referenceFields() { return std::tie(decoder_); }

    // A failing Get, such as one for a format without the key, passes its own code on, so
    // kResWrongSampleType means that a sample type was read and differs.
    KelResult KEL_CALL CheckFormat(HostDict* format) override {
        if (format == nullptr) return kResBadParameter;
        KelGuid sampleType = kNullGuid;
        const KelResult r = format->Get(kDictTypeGuid, &sampleType, kDictGuidSize, kSampleTypeKey);
        if (r != kResOk) return r;
        return GuidEqual(sampleType, kAgentClassId) ? kResOk : kResWrongSampleType;
    }

    KelResult KEL_CALL BeginDecompress(void*, HostStream* stream, void*, void* context) override {
        // A decoder left from an earlier call is reused and only opened again; it also stays when
        // DecoderOpen fails.
        if (decoder_ == nullptr) {
            KelRef<DecoderComponent> made;
            const KelResult r = made.createFrom(callback(), kDecoderClassId);
            if (r != kResOk) return r;
            // Creation can report success and still leave the reference empty; testing it here
            // keeps an empty one out of decoder_.
            if (!made) return kResNoInterface;
            decoder_ = std::move(made);
        }
        return decoder_->DecoderOpen(stream, &kDecoderArgumentId, context);
    }

    // The offset counts decoded bytes from the start of the data. With frames of 4608 decoded
    // bytes, offset 10000 passes two frames (10000 - 9216 = 784), so decoding restarts at the
    // third and offsetInFrame gets 784. It is written only on success.
    KelResult KEL_CALL SeekDecompress(std::uint32_t offset, HostStream* stream, void* context,
                                      std::uint32_t* offsetInFrame) override {
        if (decoder_ == nullptr) return kResNoDecoder;
        if (stream == nullptr || offsetInFrame == nullptr) return kResBadParameter;
        CQrbBitReader reader(stream);
        MpegFrameHeader header{};
        KelResult r = stream->SetPosition(0);
        if (r != kResOk) return r;
        // Frame by frame, each frame's decoded bytes off the offset, up to the frame that holds what is left.
        std::uint32_t remaining = offset;
        r = WalkMpegFrames(reader, header, [&remaining](const MpegFrameHeader& frame) {
            const std::uint32_t size = DecodedFrameBytes(frame);
            // Strictly less: an offset equal to the frame's size belongs to the next frame, with 0
            // left over.
            if (remaining < size) return false;
            remaining -= size;
            return true;
        });
        if (r != kResOk) return r;
        // The frame just located holds the offset: restart decoding at its first byte.
        r = stream->SetPosition(header.frameStartBit / kBitsPerByte);
        if (r != kResOk) return r;
        // The open decoder is closed first, then opened on the stream at its new position.
        r = decoder_->DecoderClose(stream, context);
        if (r != kResOk) return r;
        r = decoder_->DecoderOpen(stream, &kDecoderArgumentId, context);
        if (r != kResOk) return r;
        *offsetInFrame = remaining;
        return kResOk;
    }

    KelResult KEL_CALL Decompress(void* arg1, void* arg2) override {
        if (decoder_ == nullptr) return kResNoDecoder;
        return decoder_->DecoderDecode(arg1, arg2);
    }

    KelResult KEL_CALL EndDecompress(HostStream* stream, void* context) override {
        if (decoder_ == nullptr) return kResNoDecoder;
        // When closing fails the decoder is kept, so EndDecompress can be called again.
        const KelResult r = decoder_->DecoderClose(stream, context);
        if (r != kResOk) return r;
        decoder_.reset();
        return kResOk;
    }

    KelResult KEL_CALL FilterOp8() override {
        if (decoder_ == nullptr) return kResNoDecoder;
        return decoder_->DecoderOp4();
    }

private:
    KelRef<DecoderComponent> decoder_;
};

}  // namespace

// The class is local to this file, so other code makes its objects through this function.
KelResult KEL_CALL CreateDcmpSoundDecompress(IKelUnknown* classObject, void** out) {
    return CQRBdcmp_IKelSoundDecompress::Create(classObject, out);
}
