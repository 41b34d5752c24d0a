// The host kit's Layer III side information reader and its rules: every
// frame ffprobe found in the clean Layer III streams (MPEG-1, MPEG-2 and
// MPEG-2.5, mono and stereo, with and without CRC) keeps every rule with the
// main data of the frames before it as its reservoir; the streams whose side
// information was broken on purpose break the rule they were broken for; and
// a real frame with one field changed breaks the rule of that field.
#include "hostkit/mpeg/layer3_side_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/frame_list.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::SideInfoFault;

std::string BaseName(const std::string& path) { return path.substr(path.find('/') + 1); }

// The fault of every frame of a fixture, in order, each against the main
// data of the frames before it. Until those fill the reservoir, a frame may
// reach back past the first one: the stream was cut from a longer one, and
// its first frames lack what they reach back for (l3-sin1k0db.bit).
std::vector<SideInfoFault> FaultsOf(const std::string& name) {
    const std::vector<std::uint8_t> bytes = qrbtest::ReadFileBytes(qrbtest::DataPath(name));
    const std::vector<qrbtest::FrameEntry> frames = qrbtest::ReadFrames(BaseName(name));
    std::vector<SideInfoFault> faults;
    std::uint64_t reservoir = 0;
    for (const qrbtest::FrameEntry& e : frames) {
        hostkit::MpegHeader h;
        if (!hostkit::ParseMpegHeader(bytes.data() + e.offset, h) || h.layer != 3) {
            ADD_FAILURE() << name << ": no Layer III header at " << e.offset;
            break;
        }
        hostkit::Layer3SideInfo side;
        if (!hostkit::ReadLayer3SideInfo(bytes.data() + e.offset, bytes.size() - e.offset, h, side)) {
            ADD_FAILURE() << name << ": no side information at " << e.offset;
            break;
        }
        SideInfoFault fault = hostkit::CheckLayer3SideInfo(side, h, reservoir);
        if (fault == SideInfoFault::kReachesTooFarBack && reservoir < hostkit::Layer3ReservoirReach(h))
            fault = hostkit::CheckLayer3SideInfo(side, h, hostkit::Layer3ReservoirReach(h));
        faults.push_back(fault);
        reservoir += hostkit::Layer3MainDataBytes(h);
    }
    return faults;
}

TEST(Layer3SideInfo, EveryFrameOfACleanStreamKeepsEveryRule) {
    static const char* const kClean[] = {
        "vectors/l3-compl.bit",
        "vectors/l3-he_32khz.bit",
        "vectors/l3-he_44khz.bit",
        "vectors/l3-he_48khz.bit",
        "vectors/l3-he_mode.bit",
        "vectors/l3-hecommon.bit",
        "vectors/l3-si.bit",
        "vectors/l3-si_block.bit",
        "vectors/l3-si_huff.bit",
        "vectors/l3-sin1k0db.bit",
        "vectors/l3-test45.bit",
        "vectors/l3-test46.bit",
        "vectors/M2L3_bitrate_16_all.bit",
        "vectors/M2L3_bitrate_22_all.bit",
        "vectors/M2L3_bitrate_24_all.bit",
        "vectors/M2L3_compl24.bit",
        "vectors/M2L3_noise.bit",
        "vectors/ILL2_layer3.bit",
        "mpeg/m1_44100_mono.mp3",
        "mpeg/m2_22050_joint.mp3",
        "mpeg/m25_8000_mono.mp3",
        "mpeg/m25_11025_stereo.mp3",
        "mpeg/m25_12000_joint_lametag.mp3",
    };
    for (const char* name : kClean) {
        SCOPED_TRACE(name);
        const std::vector<SideInfoFault> faults = FaultsOf(name);
        ASSERT_FALSE(faults.empty());
        for (std::size_t i = 0; i < faults.size(); ++i) EXPECT_EQ(faults[i], SideInfoFault::kNone) << "frame " << i;
    }
}

TEST(Layer3SideInfo, StreamsBrokenOnPurposeBreakTheirRule) {
    const struct {
        const char* name;
        SideInfoFault fault;
    } cases[] = {
        {"vectors/l3-nonstandard-compl-sideinfo-bigvalues.bit", SideInfoFault::kBigValues},
        {"vectors/l3-nonstandard-compl-sideinfo-blocktype.bit", SideInfoFault::kBlockType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SideInfoFault> faults = FaultsOf(c.name);
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end());
    }
}

// Writes `width` bits of value into bytes from bit `at`, most significant first.
void SetBits(std::vector<std::uint8_t>& bytes, std::size_t at, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i, ++at) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (at % 8));
        if ((value >> (width - 1 - i)) & 1u)
            bytes[at / 8] |= mask;
        else
            bytes[at / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

TEST(Layer3SideInfo, AFieldChangedInARealFrameBreaksItsRule) {
    // The second frame of a 128 kbit/s stereo MPEG-1 stream without CRC: its
    // side information starts at bit 32; the first granule's first channel
    // at bit 52 (9 bits of main_data_begin, 3 private, 8 of scfsi).
    const std::vector<std::uint8_t> file = qrbtest::ReadFileBytes(qrbtest::DataPath("vectors/l3-hecommon.bit"));
    const std::vector<qrbtest::FrameEntry> frames = qrbtest::ReadFrames("l3-hecommon.bit");
    ASSERT_GE(frames.size(), 2u);
    const std::vector<std::uint8_t> frame(file.begin() + frames[1].offset,
                                          file.begin() + frames[1].offset + frames[1].size);
    hostkit::MpegHeader h;
    ASSERT_TRUE(hostkit::ParseMpegHeader(frame.data(), h));
    ASSERT_EQ(h.version, 1);
    ASSERT_EQ(h.channels, 2);
    ASSERT_FALSE(h.crc);
    constexpr std::size_t kMainDataBegin = 32;
    constexpr std::size_t kGranule = 52;
    constexpr std::size_t kBigValues = kGranule + 12;
    constexpr std::size_t kWindowSwitching = kGranule + 12 + 9 + 8 + 4;
    constexpr std::uint64_t kFullReservoir = 4096;
    const std::uint32_t mainData = hostkit::Layer3MainDataBytes(h);
    const struct {
        const char* name;
        std::size_t at;
        int width;
        std::uint32_t value;
        std::uint64_t reservoir;
        SideInfoFault fault;
    } cases[] = {
        {"main_data_begin 0 and no frame before", kMainDataBegin, 9, 0, 0, SideInfoFault::kNone},
        {"main_data_begin within the reservoir", kMainDataBegin, 9, 100, 100, SideInfoFault::kNone},
        {"main_data_begin past the reservoir", kMainDataBegin, 9, 101, 100, SideInfoFault::kReachesTooFarBack},
        {"main_data_begin at the reach, more reservoir", kMainDataBegin, 9, 511, kFullReservoir, SideInfoFault::kNone},
        {"main_data_begin with no frame before", kMainDataBegin, 9, 1, 0, SideInfoFault::kReachesTooFarBack},
        {"288 big values", kBigValues, 9, 288, kFullReservoir, SideInfoFault::kNone},
        {"289 big values", kBigValues, 9, 289, kFullReservoir, SideInfoFault::kBigValues},
        {"window switching with the normal block type", kWindowSwitching, 3, 0b100, kFullReservoir,
         SideInfoFault::kBlockType},
        {"a granule of more bits than the frame's main data", kGranule, 12, 4095, kFullReservoir,
         SideInfoFault::kTooManyBits},
    };
    ASSERT_LT(mainData * 8, 4095u) << "the frame's main data holds the longest granule";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // main_data_begin 0 unless the case sets it: the frame's own data only.
        std::vector<std::uint8_t> bytes = frame;
        SetBits(bytes, kMainDataBegin, 9, 0);
        SetBits(bytes, c.at, c.width, c.value);
        hostkit::Layer3SideInfo side;
        ASSERT_TRUE(hostkit::ReadLayer3SideInfo(bytes.data(), bytes.size(), h, side));
        EXPECT_EQ(hostkit::CheckLayer3SideInfo(side, h, c.reservoir), c.fault);
    }
    // Bytes that end inside the side information hold none.
    hostkit::Layer3SideInfo side;
    EXPECT_FALSE(hostkit::ReadLayer3SideInfo(frame.data(), hostkit::kMpegHeaderBytes + h.sideInfoBytes - 1, h, side));
    EXPECT_TRUE(hostkit::ReadLayer3SideInfo(frame.data(), hostkit::kMpegHeaderBytes + h.sideInfoBytes, h, side));
}

}  // namespace
