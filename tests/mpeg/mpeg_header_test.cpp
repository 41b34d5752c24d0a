// The host kit's MPEG audio header reader against ffprobe: at every frame
// ffprobe found in the fixtures (all three versions, all three layers, with
// and without CRC and padding) the header gives the frame's size as ffprobe
// measured it, and the bit rates of its table. No fixture is MPEG-2 Layer
// I: its low set of rates is checked against the standard's sizes. Headers
// with a reserved field or no sync are none.
#include "hostkit/mpeg/mpeg_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frame_list.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

struct HeaderFile {
    const char* name;  // under tests/data; its frame list by its base name
    int version;
    int layer;
};

// Streams of every version and layer the fixtures hold.
static const HeaderFile kFiles[] = {
    {"vectors/l1-fl1.bit", 1, 1},       {"vectors/l1-fl8.bit", 1, 1},
    {"vectors/l2-fl13.bit", 1, 2},      {"vectors/l2-fl16.bit", 1, 2},
    {"vectors/l2-test32.bit", 2, 2},    {"vectors/l3-he_32khz.bit", 1, 3},
    {"vectors/l3-he_48khz.bit", 1, 3},  {"vectors/l3-si.bit", 1, 3},
    {"vectors/M2L3_bitrate_22_all.bit", 2, 3}, {"vectors/M2L3_compl24.bit", 2, 3},
    {"mpeg/m25_8000_mono.mp3", 25, 3},  {"mpeg/m25_11025_stereo.mp3", 25, 3},
};

std::string BaseName(const std::string& path) { return path.substr(path.find('/') + 1); }

TEST(MpegHeader, EveryFrameFfprobeFoundHasTheSizeFfprobeMeasured) {
    for (const HeaderFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath(f.name));
        const std::vector<qrbtest::FrameEntry> frames = qrbtest::ReadFrames(BaseName(f.name));
        ASSERT_FALSE(frames.empty());
        for (const qrbtest::FrameEntry& e : frames) {
            ASSERT_LE(static_cast<std::size_t>(e.offset) + hostkit::kMpegHeaderBytes, bytes.size());
            hostkit::MpegHeader h;
            ASSERT_TRUE(hostkit::ParseMpegHeader(bytes.data() + e.offset, h)) << "frame at " << e.offset;
            EXPECT_EQ(h.version, f.version) << e.offset;
            EXPECT_EQ(h.layer, f.layer) << e.offset;
            EXPECT_EQ(h.frameBytes, e.size) << "frame at " << e.offset;
            int count = 0;
            const int* rates = hostkit::MpegBitRates(h.version, h.layer, count);
            ASSERT_GE(h.bitRateIndex, 1);
            ASSERT_LE(h.bitRateIndex, count);
            EXPECT_EQ(h.bitRateKbps, rates[h.bitRateIndex - 1]);
        }
    }
}

TEST(MpegHeader, ReservedFieldsAndMissingSyncAreNoHeader) {
    const struct {
        const char* name;
        std::uint8_t bytes[4];
    } cases[] = {
        {"no sync in the first byte", {0xFE, 0xFB, 0x90, 0x00}},
        {"no sync in the second byte", {0xFF, 0xDB, 0x90, 0x00}},
        {"the reserved version", {0xFF, 0xEB, 0x90, 0x00}},
        {"the reserved layer", {0xFF, 0xF9, 0x90, 0x00}},
        {"the bad bit rate", {0xFF, 0xFB, 0xF0, 0x00}},
        {"the reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}},
    };
    for (const auto& c : cases) {
        hostkit::MpegHeader h;
        h.layer = 7;
        EXPECT_FALSE(hostkit::ParseMpegHeader(c.bytes, h)) << c.name;
        EXPECT_EQ(h.layer, 7) << c.name << ": a refused header changed its output";
    }
    // MPEG-2 Layer I at 22.05 kHz: 12 x rate / 22050 slots of four bytes, and one more with padding.
    const struct {
        std::uint8_t bytes[4];
        int kbps;
        std::uint32_t frameBytes;
    } lowRates[] = {
        {{0xFF, 0xF7, 0x10, 0x00}, 32, 68},
        {{0xFF, 0xF7, 0x12, 0x00}, 32, 72},
        {{0xFF, 0xF7, 0x90, 0x00}, 144, 312},
        {{0xFF, 0xF7, 0xE0, 0x00}, 256, 556},
    };
    for (const auto& c : lowRates) {
        hostkit::MpegHeader h;
        ASSERT_TRUE(hostkit::ParseMpegHeader(c.bytes, h));
        EXPECT_EQ(h.version, 2);
        EXPECT_EQ(h.layer, 1);
        EXPECT_EQ(h.sampleRate, 22050);
        EXPECT_EQ(h.samplesPerFrame, 384u);
        EXPECT_EQ(h.bitRateKbps, c.kbps);
        EXPECT_EQ(h.frameBytes, c.frameBytes) << c.kbps;
    }
    // Free format: a header with no bit rate and so no size of its own.
    const std::uint8_t free[4] = {0xFF, 0xFB, 0x00, 0x00};
    hostkit::MpegHeader h;
    ASSERT_TRUE(hostkit::ParseMpegHeader(free, h));
    EXPECT_EQ(h.bitRateKbps, 0);
    EXPECT_EQ(h.frameBytes, 0u);
    hostkit::MpegHeader none;
    EXPECT_EQ(hostkit::MpegFrameBytesAt(none, 128), 0u) << "no sample rate, no size";
}

}  // namespace
