#include "mpeg_frame_walk.h"

namespace {

// Decoded bytes per sample: 16-bit samples, one channel or two.
constexpr std::uint32_t kMonoSampleBytes = 2;
constexpr std::uint32_t kStereoSampleBytes = 4;

}  // namespace

std::uint32_t DecodedFrameBytes(const MpegFrameHeader& header) {
    return header.samplesPerFrame *
           (header.channelMode == static_cast<std::uint32_t>(kChannelModeSingle) ? kMonoSampleBytes
                                                                                 : kStereoSampleBytes);
}
