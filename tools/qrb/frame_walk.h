// The walk over the MPEG frames of a QRB file's data with the module's bit
// reader and frame locator, in one pass (frame_walk_parts.h walks it in
// parts side by side, with the same result).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostkit/mpeg/info_frame_record.h"
#include "kel/host_services.h"

namespace qrbtool {

// The spacing of the walk's frame marks, in frames.
inline constexpr std::uint64_t kFrameMarkSpacing = 256;

struct FrameInfo {
    std::uint32_t offset = 0;  // in the data
    std::uint32_t size = 0;
};

// A frame by its place among the walk's whole frames and in the data.
struct FrameMark {
    std::uint64_t index = 0;
    std::uint32_t offset = 0;
};

struct FrameWalk {
    std::uint64_t dataSize = 0;
    // Bytes the walk looked at: the data, or the bit reader's reach.
    std::uint64_t examinedBytes = 0;
    bool beyondReach = false;

    std::uint64_t frames = 0;
    // The runs of adjoining whole frames, in order: bytes that are not
    // frames lie between two runs.
    std::vector<FrameInfo> runs;
    // Frames to start from when stepping through the frames: the first of
    // each run and every kFrameMarkSpacing-th one.
    std::vector<FrameMark> marks;
    // The Layer III frames, by index, whose side information breaks a rule
    // every valid stream keeps (hostkit/mpeg/layer3_side_info.h).
    std::vector<std::uint64_t> sideInfoBroken;
    std::uint32_t firstOffset = 0;
    std::uint64_t frameBytes = 0;      // bytes inside whole frames
    std::uint64_t gaps = 0;            // runs of bytes between frames
    std::uint64_t leadingBytes = 0;    // before the first frame
    std::uint64_t trailingBytes = 0;   // after the last whole frame
    bool lastFrameCut = false;
    std::uint32_t cutFrameOffset = 0;
    std::uint32_t cutFrameSize = 0;    // its size as its header states it
    std::uint32_t cutFrameHeld = 0;    // what the data holds of it

    // Of the whole frames.
    std::string version;               // "MPEG-1", "MPEG-2", "MPEG-2.5" or "mixed"
    std::int32_t layer = 0;            // 1 to 3, 0 when mixed
    std::int32_t sampleRate = 0;       // Hz, 0 when mixed
    std::int32_t channels = 0;         // 1 or 2, 0 when mixed
    std::int32_t minBitRateKbps = 0;
    std::int32_t maxBitRateKbps = 0;
    std::uint32_t firstFrameBytes = 0;
    // Of the frames after the first (0 when there is only one).
    std::int32_t laterMinBitRateKbps = 0;
    std::int32_t laterMaxBitRateKbps = 0;

    // An info frame first (an "Info" or "Xing" tag that a gapless decoder
    // reads): the bit rates above are then those of the frames after it.
    hostkit::InfoFrameRecord info;
    std::uint64_t samplesPerChannel = 0;
    double durationSeconds = 0.0;
    double averageBitRateKbps = 0.0;

    // Bytes of the examined data that are in no whole frame.
    std::uint64_t junkBytes() const { return examinedBytes - frameBytes; }
};

using FrameCallback = std::function<void(const FrameInfo&)>;

// Walks the frames of dataStream (the data alone, dataSize bytes, from
// position 0); each whole frame goes to `each` when given. The module's
// locator confirms a frame by the next one; a whole frame after the walk's
// frames and before bytes that are not frames (a valid header there whose
// frame ends before the next frame or the data's end) counts too, as it
// does in data where those bytes are left out, so that info, verify and
// repair count the same frames.
FrameWalk WalkFrames(HostStream* dataStream, std::uint64_t dataSize, const FrameCallback& each = {});

}  // namespace qrbtool
