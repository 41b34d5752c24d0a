// The info frame put before Layer III data: it counts the frames that
// follow and holds the encoder's facts within their byte ranges, and data
// that is not whole Layer III frames is refused with the file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mpeg_info_frame.h"
#include "streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo, no padding: 417 bytes a frame.
constexpr std::uint8_t kLayer3Header[] = {0xFF, 0xFB, 0x90, 0x00};
constexpr std::size_t kLayer3FrameBytes = 417;
// MPEG-1 Layer II, same rate.
constexpr std::uint8_t kLayer2Header[] = {0xFF, 0xFD, 0x90, 0x00};
// Where the info frame's "Info" tag and encoder bytes sit after the header and side information.
constexpr std::size_t kTagAt = 4 + 32;
constexpr std::size_t kEncoderAt = kTagAt + 120;
constexpr std::size_t kLowpassAt = kEncoderAt + 10;
constexpr std::size_t kBitRateAt = kEncoderAt + 20;

Bytes Frames(const std::uint8_t* header, std::size_t count, std::size_t frameBytes) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), header, header + 4);
        for (std::size_t j = 4; j < frameBytes; ++j) bytes.push_back(static_cast<std::uint8_t>(i * 31 + j));
    }
    return bytes;
}

std::FILE* TempFileWith(const Bytes& bytes) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    return f;
}

Bytes Contents(std::FILE* f) {
    Bytes bytes;
    std::fflush(f);
    std::fseek(f, 0, SEEK_SET);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

TEST(InfoFrame, DataThatIsNotWholeLayer3FramesIsRefusedAndKept) {
    Bytes cut = Frames(kLayer3Header, 3, kLayer3FrameBytes);
    cut[kLayer3FrameBytes] = 0x00;  // the second frame's header broken
    Bytes freeFormat = Frames(kLayer3Header, 3, kLayer3FrameBytes);
    freeFormat[kLayer3FrameBytes + 2] = 0x00;  // the second frame in free format: no size to step by
    const struct {
        const char* name;
        Bytes bytes;
        KelResult expected;
    } cases[] = {
        {"no data", {}, hostkit::kResHostIo},
        {"less than a header", {0xFF, 0xFB}, hostkit::kResHostIo},
        {"Layer II frames", Frames(kLayer2Header, 2, kLayer3FrameBytes), hostkit::kResHostBadFormat},
        {"no frame header", Bytes(kLayer3FrameBytes, 0x11), hostkit::kResHostBadFormat},
        {"a broken frame after the first", cut, hostkit::kResHostIo},
        {"a free-format frame after the first", freeFormat, hostkit::kResHostIo},
    };
    for (const auto& c : cases) {
        std::FILE* file = TempFileWith(c.bytes);
        std::FILE* const before = file;
        EXPECT_EQ(hostkit::PutInfoFrameFirst(file, hostkit::InfoFrameFacts{}), c.expected) << c.name;
        EXPECT_EQ(file, before) << c.name << ": the file was replaced";
        EXPECT_EQ(Contents(file), c.bytes) << c.name;
        std::fclose(file);
    }
}

TEST(InfoFrame, CountsTheFramesAndKeepsEachFactInItsByte) {
    const Bytes audio = Frames(kLayer3Header, 5, kLayer3FrameBytes);
    const struct {
        int lowpassHz;
        int bitRateKbps;
        std::uint8_t lowpassByte;
        std::uint8_t bitRateByte;
    } cases[] = {
        {16000, 128, 160, 128},
        {-500, 320, 0, 255},
        {40000, 255, 255, 255},
    };
    for (const auto& c : cases) {
        std::FILE* file = TempFileWith(audio);
        hostkit::InfoFrameFacts facts;
        facts.lowpassHz = c.lowpassHz;
        facts.bitRateKbps = c.bitRateKbps;
        facts.encoderDelay = 576;
        facts.encoderPadding = 1000;
        facts.version = "3.100";
        ASSERT_EQ(hostkit::PutInfoFrameFirst(file, facts), kResOk) << c.lowpassHz;
        const Bytes joined = Contents(file);
        std::fclose(file);
        ASSERT_GT(joined.size(), audio.size());
        const std::size_t infoBytes = joined.size() - audio.size();
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), joined.begin() + static_cast<long>(infoBytes)))
            << "the audio frames did not follow the info frame unchanged";
        EXPECT_EQ(joined[0], 0xFF);
        EXPECT_EQ(std::string(joined.begin() + kTagAt, joined.begin() + kTagAt + 4), "Info");
        EXPECT_EQ(Be32(&joined[kTagAt + 8]), 5u) << "frame count";
        EXPECT_EQ(Be32(&joined[kTagAt + 12]), joined.size()) << "byte count";
        EXPECT_EQ(std::string(joined.begin() + kEncoderAt, joined.begin() + kEncoderAt + 9), "LAME3.100");
        EXPECT_EQ(joined[kLowpassAt], c.lowpassByte) << c.lowpassHz;
        EXPECT_EQ(joined[kBitRateAt], c.bitRateByte) << c.bitRateKbps;
        // Delay 576 and padding 1000, twelve bits each.
        EXPECT_EQ(joined[kBitRateAt + 1], 0x24);
        EXPECT_EQ(joined[kBitRateAt + 2], 0x03);
        EXPECT_EQ(joined[kBitRateAt + 3], 0xE8);
    }
}

}  // namespace
