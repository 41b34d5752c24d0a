// libmpg123 beside the frame walk: a handle for the rival benchmarks, and
// the frame count the walk's results are checked against.
#pragma once

#include <mpg123.h>

#include <cstdint>
#include <vector>

namespace qrbbench {

// A quiet libmpg123 handle, closed and deleted with the object.
struct Mpg123Handle {
    explicit Mpg123Handle(long extraFlags = 0);
    ~Mpg123Handle();
    Mpg123Handle(const Mpg123Handle&) = delete;
    Mpg123Handle& operator=(const Mpg123Handle&) = delete;
    mpg123_handle* handle = nullptr;
};

// Every frame libmpg123 finds in the bytes, the info frame included (as the
// decoder component counts it); -1 when libmpg123 refuses them.
std::int64_t Mpg123FrameCount(const std::vector<std::uint8_t>& bytes);

// The frames the walk should find in bytes that hold `frames` frames: all
// but the last, which no sync word follows.
inline std::int64_t WalkFramesOf(std::int64_t frames) { return frames > 0 ? frames - 1 : 0; }

}  // namespace qrbbench
