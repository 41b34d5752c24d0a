// The output the host kit takes from libmpg123: 16-bit signed samples, mono
// or stereo, at every rate the decoder knows, and nothing else.
#pragma once

#include <mpg123.h>

#include <cstddef>

namespace hostkit {

inline constexpr int kMpg123OutputEncoding = MPG123_ENC_SIGNED_16;

inline void AcceptSigned16Output(mpg123_handle* handle) {
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, kMpg123OutputEncoding);
}

}  // namespace hostkit
