// The frame walk as the decompressor's seek makes it (the module's own
// walk loop and decoded frame size): one reader on the stream, from byte 0.
#pragma once

#include <cstdint>
#include <vector>

#include "kel/host_services.h"

namespace qrbbench {

struct WalkResult {
    std::uint32_t frames = 0;       // frames confirmed by a following sync word
    std::uint64_t decodedBytes = 0; // their decoded size in 16-bit samples
};

WalkResult WalkFrames(HostStream* stream);

// One frame the walk found: where it starts and what it decodes to.
struct FrameSpan {
    std::uint32_t startByte = 0;
    std::uint32_t decodedBytes = 0;
};
// Every frame the walk finds, in order.
std::vector<FrameSpan> ListFrames(HostStream* stream);

// The frame that holds a decoded offset and the offset's place in it.
struct FramePlace {
    bool found = false;
    std::uint32_t startByte = 0;
    std::uint32_t offsetInFrame = 0;
};
FramePlace PlaceOf(const std::vector<FrameSpan>& frames, std::uint64_t offset);

}  // namespace qrbbench
