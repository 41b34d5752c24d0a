#include "mpg123_core.h"

#include <mpg123.h>

#include "hostkit/core/host_results.h"

namespace hostkit {

namespace {

constexpr int kOutputEncoding = MPG123_ENC_SIGNED_16;

// Once per process: a static's initialisation runs once even when threads
// race to it (and needs no std::call_once, which MinGW's win32 threads lack).
void InitLibrary() {
    static const int initialized = mpg123_init();
    (void)initialized;
}

}  // namespace

Mpg123Core::~Mpg123Core() {
    close();
    if (handle_ != nullptr) mpg123_delete(handle_);
}

KelResult Mpg123Core::make() {
    close();
    rate_ = 0;
    channels_ = 0;
    // A fresh handle for every stream: a reused one reports no new format
    // when the next stream starts in the format the last one ended in, and
    // that stream's format would go unnoted.
    if (handle_ != nullptr) mpg123_delete(handle_);
    handle_ = nullptr;
    InitLibrary();
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) return kResOutOfMemory;
    // Every frame to its full length; the playback timeline drops the lead-in.
    // An info frame at the stream's start is skipped, not decoded, so that the
    // synthesis filter stands where libmpg123's gapless decoding has it.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0.0);
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, kOutputEncoding);
    return kResOk;
}

KelResult Mpg123Core::openFeed() {
    const KelResult r = make();
    if (r != kResOk) return r;
    if (mpg123_open_feed(handle_) != MPG123_OK) return kResHostIo;
    open_ = true;
    return kResOk;
}

KelResult Mpg123Core::openReader(void* self, ReadFn read, SeekFn seek) {
    const KelResult r = make();
    if (r != kResOk) return r;
    if (mpg123_replace_reader_handle(handle_, read, seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, self) != MPG123_OK) {
        mpg123_close(handle_);
        return kResHostIo;
    }
    open_ = true;
    return kResOk;
}

void Mpg123Core::close() {
    if (handle_ != nullptr && open_) mpg123_close(handle_);
    open_ = false;
}

KelResult Mpg123Core::feed(const std::uint8_t* data, std::size_t size) {
    if (!isOpen()) return kResHostNotOpen;
    if (size > 0 && mpg123_feed(handle_, data, size) != MPG123_OK) return kResOutOfMemory;
    return kResOk;
}

bool Mpg123Core::noteFormat() {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || encoding != kOutputEncoding) return false;
    if (rate_ == 0) {
        rate_ = rate;
        channels_ = channels;
        return true;
    }
    // One stream describes one format; a change part-way cannot be described.
    return rate == rate_ && channels == channels_;
}

Mpg123Core::Step Mpg123Core::read(std::uint8_t* out, std::size_t size, std::size_t& done) {
    done = 0;
    if (!isOpen()) return Step::Broken;
    const int e = mpg123_read(handle_, out, size, &done);
    switch (e) {
        case MPG123_OK: return Step::Decoded;
        case MPG123_NEW_FORMAT: return noteFormat() ? Step::Decoded : Step::Changed;
        case MPG123_NEED_MORE: return Step::NeedMore;
        case MPG123_DONE: return Step::Ended;
        default: return Step::Broken;
    }
}

}  // namespace hostkit
