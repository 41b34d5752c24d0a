// Loop points carried across a change of form. Compressed QRB data keeps them
// in milliseconds (the compressor's private words), plain samples as sample
// frames (loopStartFrames/loopEndFrames, 0 meaning none). A time becomes the
// first frame whose time, cut toward zero, is that time again, so that
// milliseconds survive the round trip through frames at any rate above 1 kHz.
#pragma once

#include <cstdint>

#include "kel/sound_format.h"

namespace hostkit {

inline constexpr std::uint64_t kLoopMsPerSecond = 1000;

inline std::uint32_t LoopFrameForMs(std::uint32_t ms, std::int64_t rate) {
    if (ms == 0 || rate <= 0) return 0;
    const std::uint64_t x = std::uint64_t{ms} * static_cast<std::uint64_t>(rate);
    return static_cast<std::uint32_t>((x + kLoopMsPerSecond - 1) / kLoopMsPerSecond);
}

inline std::uint32_t LoopMsForFrame(std::uint32_t frame, std::int64_t rate) {
    if (frame == 0 || rate <= 0) return 0;
    return static_cast<std::uint32_t>(std::uint64_t{frame} * kLoopMsPerSecond / static_cast<std::uint64_t>(rate));
}

// Plain samples' loop words at `rate`, from loop points in milliseconds.
inline void SetPlainLoopFrames(SoundFormatRecord& d, std::uint32_t startMs, std::uint32_t endMs, std::int64_t rate) {
    const std::uint32_t frameBytes = d.bytesPerFrame > 0 ? static_cast<std::uint32_t>(d.bytesPerFrame) : 0;
    d.loopStartFrames = LoopFrameForMs(startMs, rate);
    d.loopEndFrames = LoopFrameForMs(endMs, rate);
    d.loopStartBytes = d.loopStartFrames * frameBytes;
    d.loopEndBytes = d.loopEndFrames * frameBytes;
}

}  // namespace hostkit
