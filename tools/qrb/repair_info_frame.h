// The info frame that heads repaired data, made true to the frames kept:
// a frame left out at the end is no longer counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_runs_stream.h"
#include "frame_walk.h"

namespace qrbtool {

struct RepairedInfoFrame {
    std::vector<std::uint8_t> frame;  // empty when the first frame stays as it is
    std::string change;               // what changed, for one line
    // The sound's length in sample frames, where the info frame bounds it.
    bool bounded = false;
    std::uint64_t soundFrames = 0;
};

// Where frames were lost: the bytes at the data's end that are neither
// frames nor tags (a cut last frame among them), and whether damage inside
// the data lost frames too.
struct FrameLoss {
    std::uint64_t endBytes = 0;
    bool inside = false;
};

// The first of the runs of the file at path, when it is an info frame whose
// counts the kept frames (`kept`, one at least, dataBytes in all) do not fit, written true
// to them. The encoder padding shrinks only by the samples of frames lost at
// the end, so that the sound ends where it ended, or where the decoded
// samples of the kept frames end when that comes first; frames lost inside
// leave the padding and the sound's end as they were. Where frames were lost
// both inside and at the end, those at the end are as many as the bytes there
// would hold. The length of the sound that the info frame, as written, gives
// the kept frames comes too.
RepairedInfoFrame RepairInfoFrame(const std::string& path, const FrameRun& first, const FrameWalk& kept,
                                  std::uint32_t dataBytes, const FrameLoss& loss);

}  // namespace qrbtool
