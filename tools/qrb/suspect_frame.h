// A frame of the data that junk was spliced into although the next frame's
// sync still confirms it: the decoder refuses it, or it decodes far louder
// than its neighbours. verify names it and repair leaves it out; both count
// the frames without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qrb/frame_walk.h"

namespace qrbtool {

struct SuspectFrame {
    std::uint32_t offset = 0;  // in the data, as the walk's frames
    std::uint32_t size = 0;
    std::uint32_t samples = 0;  // sample frames it holds
    std::int32_t sampleRate = 0;
    bool refused = false;  // else it decodes louder
    double louder = 0.0;   // its level against its neighbours'
};

// Why the frame is suspect, for one line: "refused by the decoder" or
// "decodes N times louder than its neighbours".
std::string SuspectReason(const SuspectFrame& frame);

// The walk's summary without the suspect frames: its counts, samples,
// duration and runs are those of the frames kept. The runs of bytes between
// frames stay those of the junk.
void LeaveOutFrames(FrameWalk& walk, const std::vector<SuspectFrame>& suspects);

}  // namespace qrbtool
