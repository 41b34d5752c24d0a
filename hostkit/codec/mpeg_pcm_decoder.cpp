#include "mpeg_pcm_decoder.h"

#include <mpg123.h>
#include <sys/types.h>

#include <cstring>

#include "mpg123_output.h"
#include "streams.h"

namespace hostkit {

namespace {

constexpr int kMaxIdleReads = 64;

// Once per process: a static's initialisation runs once even when threads
// race to it (and needs no std::call_once, which MinGW's win32 threads lack).
void InitLibrary() {
    static const int initialized = mpg123_init();
    (void)initialized;
}

}  // namespace

// The reader callbacks libmpg123 calls for the source's bytes.
struct MpegSourceAccess {
    static mpg123_ssize_t Read(void* self, void* buffer, std::size_t count) {
        MpegPcmDecoder* decoder = static_cast<MpegPcmDecoder*>(self);
        std::uint32_t ask = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
        std::uint32_t got = 0;
        const KelResult r = decoder->source_->Read(buffer, ask, &got);
        if (got > ask) got = ask;
        // A short read at the end of the data is the end, not an error.
        if (r != kResOk && r != kResEndOfData) {
            decoder->sourceError_ = r;
            return -1;
        }
        return static_cast<mpg123_ssize_t>(got);
    }

    static off_t Seek(void* self, off_t offset, int whence) {
        MpegPcmDecoder* decoder = static_cast<MpegPcmDecoder*>(self);
        HostStream* source = decoder->source_;
        std::uint32_t base = 0;
        KelResult r = kResOk;
        if (whence == SEEK_CUR) r = source->GetPosition(&base);
        else if (whence == SEEK_END) r = source->GetEnd(&base);
        else if (whence != SEEK_SET) return -1;
        if (r != kResOk) {
            decoder->sourceError_ = r;
            return -1;
        }
        const long long target = static_cast<long long>(base) + static_cast<long long>(offset);
        if (target < 0 || target > 0xFFFFFFFFll) return -1;
        r = source->SetPosition(static_cast<std::uint32_t>(target));
        if (r != kResOk) {
            // A refused position is the source's failure, not the end of the sound.
            decoder->sourceError_ = r;
            return -1;
        }
        return static_cast<off_t>(target);
    }
};

MpegPcmDecoder::~MpegPcmDecoder() { close(); }

void MpegPcmDecoder::close() {
    if (handle_ != nullptr) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    source_ = nullptr;
}

KelResult MpegPcmDecoder::open(HostStream* source) {
    close();
    InitLibrary();
    source_ = source;
    sourceError_ = kResOk;
    ended_ = false;
    rate_ = 0;
    channels_ = 0;
    KelResult r = source->SetPosition(0);
    if (r != kResOk) return r;
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) return kResOutOfMemory;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    AcceptSigned16Output(handle_);
    if (mpg123_replace_reader_handle(handle_, MpegSourceAccess::Read, MpegSourceAccess::Seek, nullptr) !=
            MPG123_OK ||
        mpg123_open_handle(handle_, this) != MPG123_OK) {
        close();
        return sourceError_ != kResOk ? sourceError_ : kResHostIo;
    }
    return kResOk;
}

KelResult MpegPcmDecoder::noteFormat() {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || encoding != kMpg123OutputEncoding)
        return kResHostBadFormat;
    if (rate_ == 0) {
        rate_ = rate;
        channels_ = channels;
        return kResOk;
    }
    // One stream describes one format; a change part-way cannot be described.
    return rate == rate_ && channels == channels_ ? kResOk : kResHostBadFormat;
}

KelResult MpegPcmDecoder::read(std::uint8_t* out, std::size_t size, std::size_t& done, bool& ended) {
    done = 0;
    ended = ended_;
    if (handle_ == nullptr) return kResHostNotOpen;
    int idleReads = 0;
    while (done < size && !ended_) {
        std::size_t got = 0;
        const int result = mpg123_read(handle_, out + done, size - done, &got);
        done += got;
        if (result == MPG123_NEW_FORMAT) {
            const KelResult r = noteFormat();
            if (r != kResOk) return r;
        } else if (result == MPG123_DONE) {
            ended_ = true;
        } else if (result != MPG123_OK) {
            if (sourceError_ != kResOk) return sourceError_;
            // Data the decoder cannot get past ends the sound there.
            ended_ = true;
        } else if (got == 0 && ++idleReads > kMaxIdleReads) {
            // A decoder that keeps making no progress has nothing more.
            ended_ = true;
        }
    }
    ended = ended_;
    return kResOk;
}

}  // namespace hostkit
