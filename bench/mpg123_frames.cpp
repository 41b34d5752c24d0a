/*
 * Wraps a libmpg123 handle's lifetime and counts frames by feeding it the whole buffer at once,
 * then stepping without decoding.
 */
#include "mpg123_frames.h"

namespace qrbbench {

Mpg123Handle::Mpg123Handle(long extraFlags) {
    int err = MPG123_OK;
    handle = mpg123_new(nullptr, &err);
    if (handle != nullptr) mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | extraFlags, 0);
}

Mpg123Handle::~Mpg123Handle() {
    if (handle != nullptr) {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
}

std::int64_t Mpg123FrameCount(const std::vector<std::uint8_t>& bytes) {
    Mpg123Handle h(MPG123_IGNORE_INFOFRAME);
    if (h.handle == nullptr || mpg123_open_feed(h.handle) != MPG123_OK ||
        mpg123_feed(h.handle, bytes.data(), bytes.size()) != MPG123_OK)
        return -1;
    std::int64_t frames = 0;
    for (;;) {
        const int r = mpg123_framebyframe_next(h.handle);
        // MPG123_NEW_FORMAT also comes with a frame, so it counts; running out of fed data ends
        // the loop like any error.
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        ++frames;
    }
    return frames;
}

}  // namespace qrbbench
