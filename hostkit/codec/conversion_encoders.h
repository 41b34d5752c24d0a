// The two ways the host's conversion turns 16-bit PCM into export data, each
// spooling its output to a temporary file rather than holding the sound.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kel/host_services.h"

namespace hostkit {

struct PcmInput {
    HostStream* stream;  // interleaved native 16-bit samples
    std::int32_t rate;
    std::int32_t channels;
    std::uint32_t frames;
};

struct EncodedOutput {
    std::FILE* file = nullptr;  // owned by the caller once filled
    std::uint32_t size = 0;
    std::int32_t rate = 0;
    std::uint32_t frames = 0;        // sample frames after decoding
    std::uint32_t bitRate = 0;       // bits per second
};

// MPEG audio with LAME at outRate and kbps, beginning with an info frame that
// records encoder delay and padding.
KelResult EncodeMpeg(const PcmInput& input, std::int32_t outRate, std::int32_t kbps, EncodedOutput& out);

// Plain samples at outRate (libsoxr when the rate changes), 16-bit native or
// 8-bit unsigned.
KelResult EncodePlain(const PcmInput& input, std::int32_t outRate, std::int32_t bits, EncodedOutput& out);

}  // namespace hostkit
