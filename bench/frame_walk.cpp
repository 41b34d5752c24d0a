/*
 * Counts the frames LocateFrame can find from byte 0 and sums their decoded size, stopping at the
 * first call that fails; a stream that cannot rewind gives zeros.
 */
#include "frame_walk.h"

#include "bitstream/bit_reader.h"
#include "bitstream/mpeg_frame.h"

namespace qrbbench {

namespace {
constexpr std::uint64_t kMonoSampleBytes = 2;
constexpr std::uint64_t kStereoSampleBytes = 4;
}  // namespace

WalkResult WalkFrames(HostStream* stream) {
    WalkResult result;
    if (stream->SetPosition(0) != kResOk) return result;
    CQrbBitReader reader(stream);
    MpegFrameHeader header{};
    while (LocateFrame(reader, header) == kResOk) {
        ++result.frames;
        // 1152 samples add 2304 bytes in mono and 4608 in any other channel mode.
        result.decodedBytes += header.samplesPerFrame * (header.channelMode == static_cast<std::uint32_t>(
                                                                                   kChannelModeSingle)
                                                             ? kMonoSampleBytes
                                                             : kStereoSampleBytes);
        reader.SeekBit(header.nextFrameBit);
    }
    return result;
}

}  // namespace qrbbench
