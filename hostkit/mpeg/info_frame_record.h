// What an info frame records (an "Info" or "Xing" tag that a gapless decoder
// reads), as the info frame's reader, the playback timeline, the tool's frame
// walk and its repair all hold it.
#pragma once

#include <cstdint>

namespace hostkit {

struct InfoFrameRecord {
    bool present = false;  // the frame is an info frame
    int bitRateKbps = 0;   // its own bit rate
    // The frames after it, where its flags name the count and the frame holds it.
    bool recordsFrames = false;
    std::uint64_t recordedFrames = 0;
    // The encoder's delay and padding, where encoder information follows.
    bool recordsDelay = false;
    std::uint32_t encoderDelay = 0;
    std::uint32_t encoderPadding = 0;
};

}  // namespace hostkit
