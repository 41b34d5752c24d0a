// The conversion's PCM reader over streams that hand out odd pieces: every
// sample frame arrives whole and in place, however the reads split them. A
// stream that ends early ends the frames, a failing read is passed on and a
// read that claims more than it was asked for is refused.
#include "hostkit/codec/pcm_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/fake_streams.h"

namespace {

class PcmReaderTest : public qrbtest::StreamTest {};

TEST_F(PcmReaderTest, ReadsThatEndInsideAFrameKeepEveryLaterSampleInPlace) {
    constexpr std::int32_t kChannels = 2;
    constexpr std::uint32_t kFrames = 1000;
    std::vector<std::int16_t> source(kFrames * kChannels);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::int16_t>(i * 37 - 20000);
    std::vector<std::uint8_t> bytes(source.size() * sizeof(std::int16_t));
    std::memcpy(bytes.data(), source.data(), bytes.size());

    for (const std::uint32_t chunk : {1u, 3u, 5u, 4u, 4093u}) {
        SCOPED_TRACE(chunk);
        auto* stream = new qrbtest::ChunkedStream(bytes, chunk);
        hostkit::PcmReader reader(hostkit::PcmInput{stream, 44100, kChannels, kFrames});
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> samples;
        for (;;) {
            std::uint32_t frames = 0;
            ASSERT_EQ(reader.read(samples, 256, frames), kResOk);
            if (frames == 0) break;
            all.insert(all.end(), samples.begin(), samples.begin() + frames * kChannels);
        }
        EXPECT_EQ(reader.framesRead(), kFrames);
        EXPECT_EQ(all, source);
        stream->Release();
    }
    // A part frame at the very end of the stream is no frame.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
    auto* stream = new qrbtest::ChunkedStream(cut, 7);
    hostkit::PcmReader reader(hostkit::PcmInput{stream, 44100, kChannels, kFrames});
    std::vector<std::int16_t> samples;
    std::uint32_t frames = 1;
    while (frames > 0) ASSERT_EQ(reader.read(samples, 256, frames), kResOk);
    EXPECT_EQ(reader.framesRead(), kFrames - 1);
    stream->Release();
}

TEST_F(PcmReaderTest, AnEarlyEndEndsTheFramesAndAFailingOrOverclaimingReadIsReported) {
    constexpr std::int32_t kChannels = 1;
    constexpr std::uint32_t kClaimedFrames = 1000;
    constexpr std::uint32_t kHeldFrames = 10;
    const std::vector<std::uint8_t> bytes(kHeldFrames * 2, 0x21);
    const struct {
        const char* name;
        bool overclaiming;
        bool failing;
        KelResult expected;
        std::uint32_t frames;  // in the first read
    } cases[] = {
        {"a stream that ends early", false, false, kResOk, kHeldFrames},
        {"a failing read", false, true, hostkit::kResInjected, 0},
        {"a read that claims more than asked", true, false, kResBadParameter, 0},
    };
    for (const auto& c : cases) {
        HostStream* stream = c.overclaiming ? new qrbtest::OverclaimingStream(bytes) : new hostkit::MemoryStream(bytes);
        // Asks for fewer bytes than the stream holds, so the first read is whole.
        hostkit::PcmReader reader(hostkit::PcmInput{stream, 8000, kChannels, kClaimedFrames});
        if (c.failing) hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
        std::vector<std::int16_t> samples;
        std::uint32_t frames = 99;
        EXPECT_EQ(reader.read(samples, c.overclaiming ? kHeldFrames / 2 : kClaimedFrames, frames), c.expected) << c.name;
        EXPECT_EQ(frames, c.frames) << c.name;
        hostkit::Faults::instance().reset();
        if (c.expected == kResOk) {
            EXPECT_EQ(reader.read(samples, kClaimedFrames, frames), kResOk) << c.name;
            EXPECT_EQ(frames, 0u) << c.name << ": frames after the stream's end";
        }
        stream->Release();
    }
}

}  // namespace
