// The info frame put before Layer III data: it counts the frames that
// follow and holds the encoder's facts within their byte ranges, and data
// that is not whole Layer III frames is refused with the file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hostkit/core/host_results.h"
#include "hostkit/core/temporary_file.h"
#include "hostkit/mpeg/mpeg_info_frame.h"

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
    std::FILE* f = hostkit::OpenTemporaryFile();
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

// LAME's CRC-16 (polynomial 0x8005, bits reflected, starting from 0), bit by bit.
std::uint16_t LameCrc16(const std::uint8_t* bytes, std::size_t n) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// The first frame of five audio frames with the info frame put before them.
Bytes InfoFrameOfFiveFrames() {
    std::FILE* file = TempFileWith(Frames(kLayer3Header, 5, kLayer3FrameBytes));
    hostkit::InfoFrameFacts facts;
    facts.encoderDelay = 576;
    facts.encoderPadding = 1200;
    EXPECT_EQ(hostkit::PutInfoFrameFirst(file, facts), kResOk);
    Bytes joined = Contents(file);
    std::fclose(file);
    joined.resize(kLayer3FrameBytes);
    return joined;
}

// Recounting writes the frame and byte counts where the flags say they are,
// and in a whole LAME tag the padding, the music length and the tag's own
// checksum; it changes nothing else, and nothing at all in a frame that is
// no info frame.
TEST(InfoFrame, RecountingWritesOnlyTheFieldsTheFrameHolds) {
    constexpr std::size_t kFlagsAt = kTagAt + 4;
    constexpr std::size_t kDelayAt = kEncoderAt + 21;
    constexpr std::size_t kMusicLengthAt = kEncoderAt + 28;
    constexpr std::size_t kTagCrcAt = kEncoderAt + 34;
    const hostkit::InfoFrameCounts counts{3, 0x010203, 700};
    const Bytes whole = InfoFrameOfFiveFrames();
    const auto withFlags = [&whole](std::uint8_t flags) {
        Bytes b = whole;
        b[kFlagsAt + 3] = flags;
        return b;
    };
    Bytes layer2 = whole;
    std::copy(kLayer2Header, kLayer2Header + 4, layer2.begin());
    Bytes sideInfo = whole;
    sideInfo[kTagAt - 1] = 0x01;
    const struct {
        const char* name;
        Bytes frame;
        bool recounted;
        std::vector<std::pair<std::size_t, std::size_t>> written;  // [from, to) of each field that changes
    } cases[] = {
        {"a whole LAME tag", whole, true,
         {{kTagAt + 8, kTagAt + 16}, {kDelayAt + 1, kDelayAt + 3}, {kMusicLengthAt, kMusicLengthAt + 4},
          {kTagCrcAt, kTagCrcAt + 2}}},
        // Without the byte count the encoder area would begin at the zero top
        // byte of the old count: no encoder information.
        {"a frame count only", withFlags(0x01), true, {{kTagAt + 8, kTagAt + 12}}},
        {"nothing recorded", withFlags(0x00), true, {}},
        {"audio frames only", Frames(kLayer3Header, 1, kLayer3FrameBytes), false, {}},
        {"a Layer II frame", layer2, false, {}},
        {"side information that is not zero", sideInfo, false, {}},
        {"no frame", Bytes(kLayer3FrameBytes, 0), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes frame = c.frame;
        EXPECT_EQ(hostkit::RecountInfoFrame(frame.data(), counts), c.recounted);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            bool inField = false;
            for (const auto& [from, to] : c.written) inField = inField || (i >= from && i < to);
            if (!inField) {
                ASSERT_EQ(frame[i], c.frame[i]) << "byte " << i << " changed";
            }
        }
        if (c.written.empty()) continue;
        EXPECT_EQ(Be32(&frame[kTagAt + 8]), counts.frames);
        if (c.written.size() == 1) continue;
        EXPECT_EQ(Be32(&frame[kTagAt + 12]), counts.bytes);
        EXPECT_EQ(Be32(&frame[kMusicLengthAt]), counts.bytes);
        // Delay (12 bits) then padding (12 bits): the delay kept.
        EXPECT_EQ((std::uint32_t{frame[kDelayAt]} << 4) | (frame[kDelayAt + 1] >> 4), 576u);
        EXPECT_EQ(((std::uint32_t{frame[kDelayAt + 1]} & 0x0F) << 8) | frame[kDelayAt + 2], counts.padding);
        EXPECT_EQ((std::uint32_t{frame[kTagCrcAt]} << 8) | frame[kTagCrcAt + 1], LameCrc16(frame.data(), kTagCrcAt));
    }
}

}  // namespace
