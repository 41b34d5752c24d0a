// A walk over frames that go on past the bit reader's reach (2^31 bits)
// ends cleanly at the limit: every frame it reports lies wholly below it,
// in order, and the walk stops by itself.
#include <gtest/gtest.h>

#include <climits>

#include "kel/ref.h"
#include "module/bitstream/bit_reader.h"
#include "module/bitstream/mpeg_frame.h"
#include "tests/support/fake_streams.h"

namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, no padding, stereo: 417 bytes.
constexpr std::uint32_t kFrameBytes = 417;
constexpr std::uint8_t kHeader[] = {0xFF, 0xFB, 0x90, 0x00};
constexpr std::int32_t kFramesBeforeLimit = 40;
// Far more iterations than frames fit between the start and the limit.
constexpr int kGuard = 10 * kFramesBeforeLimit;

std::uint8_t FramesEverywhere(std::uint32_t i) {
    const std::uint32_t j = i % kFrameBytes;
    return j < sizeof(kHeader) ? kHeader[j] : 0;
}

TEST(FrameWalkLimit, FramesBeyondTheBitReadersReachEndTheWalk) {
    auto stream = KelRef<qrbtest::HugeStream>::Adopt(new qrbtest::HugeStream(FramesEverywhere));
    CQrbBitReader reader(stream.get());
    // Start on a frame boundary a few dozen frames below the limit.
    const std::uint32_t limitByte = static_cast<std::uint32_t>(INT32_MAX) / 8;
    const std::uint32_t startByte = (limitByte / kFrameBytes - kFramesBeforeLimit) * kFrameBytes;
    ASSERT_TRUE(reader.SeekBit(static_cast<std::int32_t>(startByte * 8)));
    MpegFrameHeader header{};
    std::int64_t last = -1;
    int frames = 0;
    int guard = 0;
    while (guard++ < kGuard && LocateFrame(reader, header) == kResOk) {
        ASSERT_GT(static_cast<std::int64_t>(header.frameStartBit), last);
        ASSERT_EQ(header.frameStartBit % (8 * kFrameBytes), 0u) << "a frame off the grid";
        ASSERT_GT(header.nextFrameBit, static_cast<std::int32_t>(header.frameStartBit));
        last = header.frameStartBit;
        ++frames;
        if (!reader.SeekBit(header.nextFrameBit)) break;
    }
    EXPECT_LT(guard, kGuard) << "the walk did not end";
    // Every frame but those whose successor lies past the limit is found.
    EXPECT_GE(frames, kFramesBeforeLimit - 2);
    EXPECT_LE(frames, kFramesBeforeLimit + 1);
    EXPECT_EQ(LocateFrame(reader, header), kResEndOfData);
}

}  // namespace
