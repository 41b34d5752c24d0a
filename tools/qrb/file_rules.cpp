/*
 * Holds the range tests for a header's numbers and compares its length and bit rate with what a
 * walk over the frames found. The Fits functions judge a stored value, and the True functions give
 * the one that the frames themselves support. The functions keep no state.
 */
#include "qrb/file_rules.h"

#include <algorithm>
#include <cmath>

#include "hostkit/core/bytes_and_units.h"
#include "module/format/qrb_layout.h"

namespace qrbtool {

namespace {

constexpr std::int64_t kBitsPerKbit = 1000;
constexpr std::int32_t kMaxSampleRate = 384000;
constexpr std::int16_t kMaxBytesPerSample = 4;

}  // namespace

std::string TagPlace() { return "at byte " + std::to_string(kQrbTagOffset); }

std::string TagText() { return std::string(reinterpret_cast<const char*>(kQrbTag), kQrbTagBytes); }

std::uint64_t HeaderLengthFor(std::uint64_t anchors) {
    return kQrbHeaderLengthBase + std::uint64_t{kQrbAnchorEntryBytes} * anchors;
}

bool IsSampleRate(std::int32_t sampleRate) { return sampleRate > 0 && sampleRate <= kMaxSampleRate; }

bool IsBitRate(std::int32_t bitRate) { return bitRate > 0; }

bool IsLength(std::int32_t frameCount) { return frameCount > 0; }

bool IsSampleSize(std::int16_t bytesPerSample) { return bytesPerSample > 0 && bytesPerSample <= kMaxBytesPerSample; }

bool IsChannelCount(std::int16_t channels) { return channels > 0 && channels <= kMaxMpegChannels; }

double SoundMs(std::int32_t frameCount, std::int32_t sampleRate) {
    if (sampleRate <= 0 || frameCount <= 0) return 0;
    // Multiplied as double, so a long sound cannot overflow: 66150 frames at 44100 Hz give 1500
    // ms.
    return static_cast<double>(frameCount) * hostkit::kMsPerSecondReal / sampleRate;
}

// A time exactly at the end is not past it.
bool PastTheEnd(std::uint32_t ms, double soundMs) { return ms > soundMs; }

// An end of 0 means none is set, so no start can lie after it.
bool LoopReversed(std::uint32_t startMs, std::uint32_t endMs) { return endMs != 0 && startMs > endMs; }

// With 100 frames of 1152 samples, 115200 is the most that fits and 115200 - 4 * 1152 = 110592 the
// least. The walk needs at least one frame, as its count is the divisor.
bool FrameCountFits(std::uint64_t frameCount, const FrameWalk& walk) {
    const std::uint64_t samples = walk.samplesPerChannel;
    const std::uint64_t perFrame = samples / walk.frames;
    return frameCount <= samples && frameCount + kFrameCountSlackFrames * perFrame >= samples;
}

std::int32_t TrueFrameCount(const FrameWalk& walk) { return static_cast<std::int32_t>(walk.samplesPerChannel); }

bool BitRateFits(std::int32_t bitRate, const FrameWalk& walk) {
    return bitRate >= std::int64_t{walk.minBitRateKbps} * kBitsPerKbit &&
           bitRate <= std::int64_t{walk.maxBitRateKbps} * kBitsPerKbit;
}

std::int32_t TrueBitRate(const FrameWalk& walk) {
    const std::int64_t low = std::int64_t{walk.minBitRateKbps} * kBitsPerKbit;
    const std::int64_t high = std::int64_t{walk.maxBitRateKbps} * kBitsPerKbit;
    // Rounded to whole kbit/s before scaling: 127.6 becomes 128000.
    const std::int64_t average = std::llround(walk.averageBitRateKbps) * kBitsPerKbit;
    return static_cast<std::int32_t>(std::clamp(average, low, high));
}

}  // namespace qrbtool
