// The frame walk as the decompressor's seek makes it: one reader on the
// stream, from byte 0, LocateFrame then a jump to the next frame.
#pragma once

#include <cstdint>

#include "kel/host_services.h"

namespace qrbbench {

struct WalkResult {
    std::uint32_t frames = 0;       // frames confirmed by a following sync word
    std::uint64_t decodedBytes = 0; // their decoded size in 16-bit samples
};

WalkResult WalkFrames(HostStream* stream);

}  // namespace qrbbench
