// The frame walk in parts walked on threads side by side, which gives
// exactly what the walk in one pass gives.
#pragma once

#include <cstdint>
#include <functional>

#include "frame_walk.h"
#include "kel/host_services.h"
#include "kel/ref.h"

namespace qrbtool {

// A new stream of the data alone (position 0 is its first byte), or an
// empty holder when none can be opened.
using DataStreamOpener = std::function<KelRef<HostStream>()>;

// WalkFrames in `parts` parts walked on threads of their own, each over a
// stream of its own from openData; the result is the one WalkFrames gives.
// Each part walks from its start until it reaches a frame at or past the next
// part's start; where that frame is the first one the next part found, the
// two join, and elsewhere the walk goes on from there in one pass. Streams are
// opened and released on the calling thread; no faults may be armed meanwhile.
FrameWalk WalkFramesInParts(const DataStreamOpener& openData, std::uint64_t dataSize, unsigned parts);

// The parts worth walking side by side for this many bytes of data here.
unsigned FrameWalkParts(std::uint64_t dataSize);

}  // namespace qrbtool
