// The decoder component: MPEG audio frames from a host stream, decoded by
// libmpg123 into 16-bit PCM.
#include "decoder_component.h"

#include <mpg123.h>

#include <cstring>
#include <vector>

#include "kel/decoder.h"
#include "kel/ref.h"
#include "kel/ids.h"
#include "codec_hooks.h"
#include "faults.h"
#include "host_object.h"
#include "mpg123_output.h"
#include "shared_library.h"
#include "streams.h"

namespace hostkit {

namespace {

constexpr std::uint32_t kFeedBytes = 4096;

class MpegDecoder : public HostObject<DecoderComponent> {
public:
    MpegDecoder() : HostObject("DecoderComponent") {
        int error = MPG123_OK;
        handle_ = mpg123_new(nullptr, &error);
        if (handle_ == nullptr) return;
        // Every frame decodes to its full length: no gapless trimming, and
        // an info frame counts as a frame of silence, as the frame walk counts it.
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0.0);
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
        AcceptSigned16Output(handle_);
    }
    ~MpegDecoder() override {
        if (handle_ != nullptr) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
        stream_.reset();
    }
    bool made() const { return handle_ != nullptr; }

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
        auto* dst = static_cast<unsigned char*>(out->data);
        std::size_t got = 0;
        KelResult result = kResOk;
        while (got < out->capacity) {
            std::size_t done = 0;
            const int e = mpg123_read(handle_, dst + got, out->capacity - got, &done);
            got += done;
            if (e == MPG123_OK || e == MPG123_NEW_FORMAT) continue;
            if (e == MPG123_NEED_MORE) {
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
            result = e == MPG123_DONE ? kResEndOfData : kResHostBadFormat;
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
        auto keep = KelRef<HostStream>::Share(stream_.get());
        return start(keep.get());
    }

private:
    KelResult start(HostStream* stream) {
        stop();
        if (mpg123_open_feed(handle_) != MPG123_OK) return kResHostIo;
        stream_.share(stream);
        inputEnded_ = false;
        return kResOk;
    }
    void stop() {
        if (stream_ == nullptr) return;
        mpg123_close(handle_);
        stream_.reset();
    }
    // One block from the stream into the decoder. The stream's end (a read
    // that delivers less than asked, or nothing) ends the input; another
    // failure is passed on.
    KelResult feed() {
        std::uint32_t n = 0;
        const KelResult r = stream_->Read(input_, kFeedBytes, &n);
        if (n > kFeedBytes) n = kFeedBytes;
        if (n > 0 && mpg123_feed(handle_, input_, n) != MPG123_OK) return kResOutOfMemory;
        if (r == kResEndOfData || (r == kResOk && n == 0)) inputEnded_ = true;
        else if (r != kResOk) return r;
        return kResOk;
    }

    mpg123_handle* handle_ = nullptr;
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
    auto* decoder = new MpegDecoder();
    if (!decoder->made()) {
        decoder->Release();
        return kResOutOfMemory;
    }
    *out = static_cast<DecoderComponent*>(decoder);
    return kResOk;
}

std::string DecoderComponentFile() {
    // The file the decoding library was loaded from.
    const std::string file = LibraryFileHolding(reinterpret_cast<const void*>(&mpg123_new));
    return file.empty() ? std::string("libmpg123") : file;
}

}  // namespace hostkit
