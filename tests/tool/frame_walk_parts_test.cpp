// The frame walk of info and verify in parts side by side must give exactly
// what the walk in one pass gives, wherever the parts begin: in the middle of
// frames, in junk, on bytes that look like a frame, past the last frame.
#include "tools/qrb/frame_walk_parts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "tests/support/qrb_builder_import.h"
#include "tools/qrb/frame_walk.h"

namespace {

using qrbtool::FrameWalk;

std::vector<std::uint8_t> Vector(const std::string& name) {
    return qrbtest::ReadFileBytes(std::string(QRB_VECTORS) + "/" + name);
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The offsets of the frames the one-pass walk finds.
std::vector<std::uint32_t> FrameOffsets(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint32_t> offsets;
    auto* stream = new hostkit::MemoryStream(data);
    qrbtool::WalkFrames(stream, data.size(), [&](const qrbtool::FrameInfo& f) { offsets.push_back(f.offset); });
    stream->Release();
    return offsets;
}

// A stream per call over one shared copy of the data.
qrbtool::DataStreamOpener MemoryOpener(const std::vector<std::uint8_t>& data) {
    auto shared = std::make_shared<std::vector<std::uint8_t>>(data);
    return [shared]() { return KelRef<HostStream>::Adopt(new hostkit::MemoryStream(shared)); };
}

void ExpectSameWalk(const FrameWalk& a, const FrameWalk& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.dataSize, b.dataSize);
    EXPECT_EQ(a.examinedBytes, b.examinedBytes);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.firstOffset, b.firstOffset);
    EXPECT_EQ(a.frameBytes, b.frameBytes);
    EXPECT_EQ(a.gaps, b.gaps);
    EXPECT_EQ(a.leadingBytes, b.leadingBytes);
    EXPECT_EQ(a.trailingBytes, b.trailingBytes);
    EXPECT_EQ(a.lastFrameCut, b.lastFrameCut);
    EXPECT_EQ(a.cutFrameOffset, b.cutFrameOffset);
    EXPECT_EQ(a.cutFrameSize, b.cutFrameSize);
    EXPECT_EQ(a.cutFrameHeld, b.cutFrameHeld);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.minBitRateKbps, b.minBitRateKbps);
    EXPECT_EQ(a.maxBitRateKbps, b.maxBitRateKbps);
    EXPECT_EQ(a.samplesPerChannel, b.samplesPerChannel);
    EXPECT_EQ(a.durationSeconds, b.durationSeconds);
    EXPECT_EQ(a.averageBitRateKbps, b.averageBitRateKbps);
}

// Every part count from 1 to maxParts against the one-pass walk.
void ExpectPartsAgree(const std::vector<std::uint8_t>& data, unsigned maxParts = 9) {
    auto* stream = new hostkit::MemoryStream(data);
    const FrameWalk whole = qrbtool::WalkFrames(stream, data.size());
    stream->Release();
    const qrbtool::DataStreamOpener open = MemoryOpener(data);
    for (unsigned parts = 1; parts <= maxParts; ++parts)
        ExpectSameWalk(qrbtool::WalkFramesInParts(open, data.size(), parts), whole,
                       std::to_string(parts) + " parts");
}

class FrameWalkPartsTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u);
    }
};

TEST_F(FrameWalkPartsTest, PartsGiveTheOnePassWalkOfRealAndDamagedStreams) {
    const std::vector<std::uint8_t> layer3 = Vector("l3-test45.bit");
    const std::vector<std::uint8_t> layer2 = Vector("ILL2_mono.bit");
    const std::vector<std::uint8_t> mpeg25 = qrbtest::ReadFileBytes(std::string(QRB_TEST_MPEG) + "/m25_8000_mono.mp3");

    std::vector<std::uint8_t> mixed = layer3;
    Append(mixed, std::vector<std::uint8_t>(777, 0x00));
    Append(mixed, layer2);
    Append(mixed, std::vector<std::uint8_t>(333, 0xFF));
    Append(mixed, mpeg25);

    std::vector<std::uint8_t> cut = layer3;
    cut.resize(cut.size() - 100);

    std::vector<std::uint8_t> junkFirst(5000, 0xFF);
    Append(junkFirst, layer2);

    const struct {
        const char* name;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"one Layer III stream", layer3},
        {"streams of three kinds with junk between", mixed},
        {"the last frame cut", cut},
        {"sync-like junk before the first frame", junkFirst},
        {"no frames at all", std::vector<std::uint8_t>(20000, 0xFF)},
        {"a few bytes", std::vector<std::uint8_t>(layer3.begin(), layer3.begin() + 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPartsAgree(c.data);
    }
}

// A part that begins inside a frame, just before bytes that look like a
// shorter frame confirmed by the real frame after them, finds that false
// frame first; the part before it hands over to the real frame. The two do
// not join, and the walk must go on in one pass from the real frame.
TEST_F(FrameWalkPartsTest, APartStartingOnAFalseFrameStillGivesTheOnePassWalk) {
    std::vector<std::uint8_t> data = Vector("l3-test45.bit");
    const std::vector<std::uint32_t> frames = FrameOffsets(data);
    ASSERT_GT(frames.size(), 20u);
    // The first frame past the middle of the data holds the false frame.
    std::size_t i = 0;
    while (frames[i] <= data.size() / 2) ++i;
    ASSERT_LT(i + 1, frames.size());
    // MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, no padding: 104 bytes, ending
    // where the next real frame begins.
    const std::uint8_t falseHeader[] = {0xFF, 0xFB, 0x10, 0xC4};
    constexpr std::uint32_t kFalseFrameBytes = 104;
    const std::uint32_t falseAt = frames[i + 1] - kFalseFrameBytes;
    ASSERT_GT(falseAt, frames[i] + 8);
    std::copy(std::begin(falseHeader), std::end(falseHeader), data.begin() + falseAt);
    // The one-pass walk never stands on the false frame.
    ASSERT_EQ(FrameOffsets(data), frames);

    // Two parts begin at half the data's length: zeros appended (trailing
    // junk to both walks) put that boundary between frame i and the false
    // frame, or on the false frame itself.
    for (const std::uint32_t boundary : {frames[i] + 1, falseAt - 1, falseAt}) {
        std::vector<std::uint8_t> padded = data;
        padded.resize(static_cast<std::size_t>(boundary) * 2, 0x00);
        ASSERT_GE(padded.size(), data.size());
        auto* one = new hostkit::MemoryStream(padded);
        const FrameWalk expected = qrbtool::WalkFrames(one, padded.size());
        one->Release();
        // All but the last frame, which the zeros after it do not confirm.
        EXPECT_EQ(expected.frames, frames.size() - 1);
        ExpectSameWalk(qrbtool::WalkFramesInParts(MemoryOpener(padded), padded.size(), 2), expected,
                       "boundary at " + std::to_string(boundary));
    }
}

// An opener that runs out of streams leaves fewer parts, not a lesser walk.
TEST_F(FrameWalkPartsTest, FewerStreamsThanPartsGiveFewerParts) {
    const std::vector<std::uint8_t> data = Vector("l3-test45.bit");
    auto* stream = new hostkit::MemoryStream(data);
    const FrameWalk whole = qrbtool::WalkFrames(stream, data.size());
    stream->Release();
    const qrbtool::DataStreamOpener open = MemoryOpener(data);
    for (const int streams : {0, 1, 2}) {
        int left = streams;
        const qrbtool::DataStreamOpener some = [&] { return left-- > 0 ? open() : KelRef<HostStream>(); };
        const FrameWalk walk = qrbtool::WalkFramesInParts(some, data.size(), 5);
        if (streams == 0) {
            EXPECT_EQ(walk.frames, 0u);
        } else {
            ExpectSameWalk(walk, whole, std::to_string(streams) + " streams");
        }
    }
}

TEST_F(FrameWalkPartsTest, ShortDataIsWalkedInOnePart) {
    EXPECT_EQ(qrbtool::FrameWalkParts(0), 1u);
    EXPECT_EQ(qrbtool::FrameWalkParts(1000), 1u);
    EXPECT_GE(qrbtool::FrameWalkParts(0xFFFFFFFFull), 1u);
    EXPECT_LE(qrbtool::FrameWalkParts(0xFFFFFFFFull), 8u);
}

}  // namespace
