// An info frame for Layer III data that has none: an "Info" tag with the
// frame and byte counts and encoder information in LAME's layout (encoder
// delay and padding among it), so that a gapless decoder gives back exactly
// the encoded sample frames.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kel/host_services.h"

namespace hostkit {

struct InfoFrameFacts {
    int encoderDelay = 0;
    int encoderPadding = 0;
    int lowpassHz = 0;
    int bitRateKbps = 0;        // the audio frames' bit rate
    const char* version = "";   // the encoder's version, as "3.100"
};

// Puts an info frame before the MPEG frames of file (a temporary file, read
// and written) and replaces file with a new temporary file that holds both;
// the old one is closed. On failure file is left as it was.
KelResult PutInfoFrameFirst(std::FILE*& file, const InfoFrameFacts& facts);

}  // namespace hostkit
