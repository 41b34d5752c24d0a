// The frames of QRB data as a decode in parts needs them: whether the data is
// frames of one kind from its first byte to its last (where a part that
// starts after priming gives exactly the one-pass decode), how many, and
// where each frame lies at which a part's decoder may start.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/mpeg/playback_timeline.h"
#include "kel/host_services.h"

namespace hostkit {

struct FrameIndex {
    // Frames of the first frame's version, layer, rate and channels, none
    // in free format, back to back from byte 0 to the data's end.
    bool uniform = false;
    std::uint64_t frames = 0;
    std::uint64_t dataBytes = 0;
    // The byte offset of every frame a part's decoder may start at: the
    // first decoded frame and every filter cycle after it (restartFrame(m)).
    std::vector<std::uint32_t> restartOffsets;
    std::uint64_t firstDecoded = 0;
    std::uint32_t cycle = 1;

    std::uint64_t restartFrame(std::size_t m) const { return firstDecoded + m * cycle; }
};

// Reads the whole of data (from position 0) once. A failing read is returned;
// data that is not uniform gives an index with uniform false.
KelResult IndexFrames(HostStream* data, const PlaybackTimeline& timeline, FrameIndex& out);

}  // namespace hostkit
