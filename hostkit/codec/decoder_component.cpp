// The decoder component: MPEG audio frames from a host stream, decoded by
// libmpg123 into 16-bit PCM.
#include "decoder_component.h"

#include <mpg123.h>

#include <cstring>
#include <vector>

#include "codec_hooks.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/host_object.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/shared_library.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "mpg123_core.h"

namespace hostkit {

namespace {

// Decodes on demand: a caller's buffer is filled from the mpg123 core, and a block is read from
// the host stream when the core asks for more. Opening and restarting both go through start(),
// which closes any earlier run first; closing goes through stop(). A held stream marks the decoder
// as open, and decoding or restarting without one is refused.
constexpr std::uint32_t kFeedBytes = 4096;

class MpegDecoder : public HostObject<DecoderComponent> {
public:
    // Every frame decodes to its full length, an info frame as a frame of
    // silence, as the module's frame walk counts them; the host's player
    // places the sound in it.
    MpegDecoder() : HostObject("DecoderComponent") {}
    ~MpegDecoder() override { stream_.reset(); }

    KelResult KEL_CALL DecoderOpen(HostStream* stream, const KelGuid* argumentId, void*) override {
        if (FaultHit("Decoder::Open")) return FaultCode();
        if (stream == nullptr || argumentId == nullptr || !GuidEqual(*argumentId, kDecoderArgumentId))
            return kResBadParameter;
        return start(stream);
    }

    KelResult KEL_CALL DecoderDecode(void* arg1, void* arg2) override {
        auto* out = static_cast<DecoderOutputBuffer*>(arg1);
        auto* produced = static_cast<std::uint32_t*>(arg2);
        // Cleared before the other checks, so that a refused call reports 0 bytes.
        if (produced != nullptr) *produced = 0;
        if (FaultHit("Decoder::Decode")) return FaultCode();
        if (out == nullptr || produced == nullptr || (out->data == nullptr && out->capacity != 0)) return kResBadParameter;
        if (stream_ == nullptr) return kResHostNotOpen;
        auto* dst = static_cast<unsigned char*>(out->data);
        std::size_t got = 0;
        KelResult result = kResOk;
        // A capacity of 0 skips the loop and succeeds with 0 bytes.
        while (got < out->capacity) {
            std::size_t done = 0;
            const Mpg123Core::Step step = core_.read(dst + got, out->capacity - got, done);
            // Counted whatever the step says, so bytes that come with an end or a failure are
            // still reported.
            got += done;
            if (step == Mpg123Core::Step::Decoded) continue;
            if (step == Mpg123Core::Step::NeedMore) {
                // The core wants more but the stream has none: all input is used up, which is the
                // normal end of the sound.
                if (inputEnded_) {
                    result = kResEndOfData;
                    break;
                }
                const KelResult fed = feed();
                if (fed != kResOk) {
                    result = fed;
                    break;
                }
                continue;
            }
            result = step == Mpg123Core::Step::Ended ? kResEndOfData : kResHostBadFormat;
            break;
        }
        *produced = static_cast<std::uint32_t>(got);
        return result;
    }

    KelResult KEL_CALL DecoderClose(HostStream*, void*) override {
        if (FaultHit("Decoder::Close")) return FaultCode();
        stop();
        return kResOk;
    }

    KelResult KEL_CALL DecoderOp4() override {
        if (FaultHit("Decoder::Restart")) return FaultCode();
        if (stream_ == nullptr) return kResHostNotOpen;
        // start() drops stream_ before sharing it again; this reference keeps the stream alive in
        // between.
        auto keep = KelRef<HostStream>::Share(stream_.get());
        return start(keep.get());
    }

private:
    KelResult start(HostStream* stream) {
        stop();
        // The stream is taken only once the core is open, so a failure here leaves the decoder
        // closed.
        const KelResult r = core_.openFeed();
        if (r != kResOk) return r;
        stream_.share(stream);
        // Without this, a restart after the end would report the end again at the core's first
        // request for input.
        inputEnded_ = false;
        return kResOk;
    }
    void stop() {
        if (stream_ == nullptr) return;
        core_.close();
        stream_.reset();
    }
    // One block from the stream into the decoder. The stream's end (a read
    // that delivers less than asked, or nothing) ends the input; another
    // failure is passed on.
    KelResult feed() {
        std::uint32_t n = 0;
        const KelResult r = stream_->Read(input_, kFeedBytes, &n);
        if (n > kFeedBytes) n = kFeedBytes;
        // Fed before the read's result is looked at, so a last partial block that arrives with
        // kResEndOfData is still decoded.
        const KelResult fed = core_.feed(input_, n);
        if (fed != kResOk) return fed;
        // A short read that returns kResOk, say 1000 of 4096 bytes, does not end the input; the
        // next call reads on.
        if (r == kResEndOfData || (r == kResOk && n == 0)) inputEnded_ = true;
        else if (r != kResOk) return r;
        return kResOk;
    }

    Mpg123Core core_;
    KelRef<HostStream> stream_;
    bool inputEnded_ = false;
    unsigned char input_[kFeedBytes];
};

}  // namespace

KelResult CreateMpegDecoder(Host&, const KelGuid* iid, void** out) {
    if (out == nullptr) return kResBadParameter;
    *out = nullptr;
    if (FaultHit("Decoder::Create")) return FaultCode();
    if (iid == nullptr || !GuidEqual(*iid, DecoderComponent::kIid)) return kResNoInterface;
    // The void pointer must hold the address of the DecoderComponent interface, hence the cast
    // before it is stored.
    auto* decoder = new MpegDecoder();
    *out = static_cast<DecoderComponent*>(decoder);
    return kResOk;
}

std::string DecoderComponentFile() {
    // The file the decoding library was loaded from.
    const std::string file = LibraryFileHolding(reinterpret_cast<const void*>(&mpg123_new));
    return file.empty() ? std::string("libmpg123") : file;
}

}  // namespace hostkit
