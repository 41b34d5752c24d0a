// The rules a QRB file keeps beyond what the format itself checks, each
// written once: the analysis (analysis.h) reports where a file breaks one,
// verify prints that, and repair and the anchor edits hold to the same rules.
#pragma once

#include <cstdint>
#include <string>

#include "qrb/frame_walk.h"

namespace qrbtool {

// Frames of encoder delay and padding that frameCount may lack against the
// samples that the frames hold.
inline constexpr std::uint64_t kFrameCountSlackFrames = 4;
// Bytes per sample of the decoded sound, which repair writes where the
// header's own is no sample size.
inline constexpr std::int16_t kDecodedBytesPerSample = 2;
// The most channels an MPEG frame, and so a QRB file, holds.
inline constexpr std::int16_t kMaxMpegChannels = 2;

// The tag as the file holds it, for messages: at byte 36, "ZOTH".
std::string TagPlace();
std::string TagText();

// The headerLength that a generation-3 header with this many anchors
// states, without the 32-bit field's wrap.
std::uint64_t HeaderLengthFor(std::uint64_t anchors);

// The sensible ranges of the header's numbers.
bool IsSampleRate(std::int32_t sampleRate);
bool IsBitRate(std::int32_t bitRate);
bool IsLength(std::int32_t frameCount);
bool IsSampleSize(std::int16_t bytesPerSample);
bool IsChannelCount(std::int16_t channels);

// The length of the sound in milliseconds (frameCount at sampleRate), 0
// where either is not positive.
double SoundMs(std::int32_t frameCount, std::int32_t sampleRate);
// Whether a time (an anchor's, a loop point's) lies past the end of the sound.
bool PastTheEnd(std::uint32_t ms, double soundMs);
// Whether loop points as stored (0: none) have their start after their end.
bool LoopReversed(std::uint32_t startMs, std::uint32_t endMs);

// Whether frameCount fits the frames of the walk (one at least): no more
// than their samples, and short of them by no more than the slack.
bool FrameCountFits(std::uint64_t frameCount, const FrameWalk& walk);
// The frames' own length in sample frames.
std::int32_t TrueFrameCount(const FrameWalk& walk);
// Whether bitRate lies in the range the frames of the walk run at.
bool BitRateFits(std::int32_t bitRate, const FrameWalk& walk);
// The frames' own bit rate: their average, rounded to kbit/s, within their range.
std::int32_t TrueBitRate(const FrameWalk& walk);

}  // namespace qrbtool
