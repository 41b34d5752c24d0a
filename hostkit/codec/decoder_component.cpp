// The decoder component: MPEG audio frames from a host stream, decoded by
// libmpg123 into 16-bit PCM.
#include "decoder_component.h"

#include <mpg123.h>
#include <sys/types.h>

#include "codec_hooks.h"
#include "hostkit/core/decode_notes.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_object.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/shared_library.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "mpg123_core.h"

namespace hostkit {

namespace {

class MpegDecoder : public HostObject<DecoderComponent> {
public:
    // Every frame decodes to its full length, an info frame as a frame of
    // silence, as the module's frame walk counts them; the host's player
    // places the sound in it. Junk between the frames is passed over as
    // mpg123 passes over it, and noted in the host's decode notes.
    explicit MpegDecoder(DecodeNotes& notes) : HostObject("DecoderComponent"), notes_(notes) {}
    ~MpegDecoder() override { stop(); }

    KelResult KEL_CALL DecoderOpen(HostStream* stream, const KelGuid* argumentId, void*) override {
        if (FaultHit("Decoder::Open")) return FaultCode();
        if (stream == nullptr || argumentId == nullptr || !GuidEqual(*argumentId, kDecoderArgumentId))
            return kResBadParameter;
        return start(stream);
    }

    KelResult KEL_CALL DecoderDecode(void* arg1, void* arg2) override {
        auto* out = static_cast<DecoderOutputBuffer*>(arg1);
        auto* produced = static_cast<std::uint32_t*>(arg2);
        if (produced != nullptr) *produced = 0;
        if (FaultHit("Decoder::Decode")) return FaultCode();
        if (out == nullptr || produced == nullptr || (out->data == nullptr && out->capacity != 0)) return kResBadParameter;
        if (stream_ == nullptr) return kResHostNotOpen;
        std::size_t got = 0;
        const Mpg123Core::Step step = core_.read(static_cast<std::uint8_t*>(out->data), out->capacity, got);
        *produced = static_cast<std::uint32_t>(got);
        passOnNotes();
        // libmpg123 takes a failing read for the end of the data: the
        // stream's failure comes first, whatever step it ended in.
        if (sourceError_ != kResOk) return sourceError_;
        switch (step) {
            case Mpg123Core::Step::Decoded: return kResOk;
            case Mpg123Core::Step::Ended: return kResEndOfData;
            case Mpg123Core::Step::Changed: {
                FormatChange change = core_.formatChange();
                change.offset += base_;
                notes_.noteFormatChange(change);
                return kResHostBadFormat;
            }
            case Mpg123Core::Step::Broken: break;
        }
        return kResHostBadFormat;
    }

    KelResult KEL_CALL DecoderClose(HostStream*, void*) override {
        if (FaultHit("Decoder::Close")) return FaultCode();
        stop();
        return kResOk;
    }

    KelResult KEL_CALL DecoderOp4() override {
        if (FaultHit("Decoder::Restart")) return FaultCode();
        if (stream_ == nullptr) return kResHostNotOpen;
        auto keep = KelRef<HostStream>::Share(stream_.get());
        return start(keep.get());
    }

private:
    friend struct MpegDecoderReader;

    // Decoding starts at the stream's current position, which stands for
    // offset 0 of the decoder's input.
    KelResult start(HostStream* stream);
    void stop() {
        if (stream_ == nullptr) return;
        core_.close();
        stream_.reset();
    }
    void passOnNotes() {
        for (SkippedStretch s : core_.takeSkipped()) {
            s.offset += base_;
            notes_.noteSkipped(s);
        }
    }

    Mpg123Core core_;
    KelRef<HostStream> stream_;
    std::uint64_t base_ = 0;
    KelResult sourceError_ = kResOk;
    DecodeNotes& notes_;
};

// The reader callback libmpg123 calls for the stream's bytes, read once
// from where decoding started.
struct MpegDecoderReader {
    static ssize_t Read(void* self, void* buffer, std::size_t count) {
        MpegDecoder* decoder = static_cast<MpegDecoder*>(self);
        return ReadForDecoder(decoder->stream_.get(), buffer, count, decoder->sourceError_);
    }
};

KelResult MpegDecoder::start(HostStream* stream) {
    stop();
    std::uint32_t base = 0;
    std::uint32_t end = 0;
    KelResult r = stream->GetPosition(&base);
    if (r == kResOk) r = stream->GetEnd(&end);
    if (r != kResOk) return r;
    stream_.share(stream);
    base_ = base;
    sourceError_ = kResOk;
    r = core_.openReader(this, MpegDecoderReader::Read, nullptr, end > base ? end - base : 0);
    if (r != kResOk) {
        stream_.reset();
        return sourceError_ != kResOk ? sourceError_ : r;
    }
    return kResOk;
}

}  // namespace

KelResult CreateMpegDecoder(Host& host, const KelGuid* iid, void** out) {
    if (out == nullptr) return kResBadParameter;
    *out = nullptr;
    if (FaultHit("Decoder::Create")) return FaultCode();
    if (iid == nullptr || !GuidEqual(*iid, DecoderComponent::kIid)) return kResNoInterface;
    auto* decoder = new MpegDecoder(host.decodeNotes());
    *out = static_cast<DecoderComponent*>(decoder);
    return kResOk;
}

std::string DecoderComponentFile() {
    // The file the decoding library was loaded from.
    const std::string file = LibraryFileHolding(reinterpret_cast<const void*>(&mpg123_new));
    return file.empty() ? std::string("libmpg123") : file;
}

}  // namespace hostkit
