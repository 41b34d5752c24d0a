// The search for frames that junk was spliced into, over the walk verify and
// repair share. Candidates come cheaply: Layer III frames whose side
// information breaks a rule every valid stream keeps, and the whole frames
// right before and after a stretch of junk. Only those are decoded, by
// libmpg123, primed as a start inside the sound is, with their neighbours
// on each side, in the data as repair would keep it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qrb/frame_walk.h"
#include "qrb/suspect_frame.h"

namespace qrbtool {

// The suspect frames, in order, of the data of the file at path that begins
// at byte dataOffset and whose frames `walk` found. Throws a ToolError when
// the file cannot be read.
std::vector<SuspectFrame> FindSuspectFrames(const std::string& path, std::uint64_t dataOffset, const FrameWalk& walk);

}  // namespace qrbtool
