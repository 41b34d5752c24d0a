#include "layer3_side_info.h"

#include <algorithm>
#include <cstring>

namespace hostkit {

namespace {

constexpr std::uint32_t kBitsPerByte = 8;
// The farthest the bit reservoir reaches back, in main-data bytes (the width
// of main_data_begin).
constexpr std::uint32_t kReservoirMpeg1 = 511;
constexpr std::uint32_t kReservoirLowRates = 255;

// Side information in bytes: [MPEG-1][single channel].
constexpr std::uint32_t kSideInfoBytes[2][2] = {{17, 9}, {kLayer3MaxSideInfoBytes, 17}};

// Field widths in bits: [MPEG-1, MPEG-2 and 2.5].
struct SideInfoWidths {
    int mainDataBegin;
    int privateMono;
    int privateStereo;
    int scaleFactorCompress;
    bool scfsi;
    bool preflag;
    int granules;
};
static const SideInfoWidths kWidths[2] = {
    {9, 5, 3, 4, true, true, 2},
    {8, 1, 2, 9, false, false, 1},
};
constexpr int kPart23Bits = 12;
constexpr int kBigValuesBits = 9;
constexpr int kGlobalGainBits = 8;
constexpr int kBlockTypeBits = 2;
constexpr int kTableSelectBits = 5;
constexpr int kSubblockGainBits = 3;
constexpr int kSwitchedTables = 2;
constexpr int kNormalTables = 3;
constexpr int kSubblocks = 3;
constexpr int kRegion0Bits = 4;
constexpr int kRegion1Bits = 3;
constexpr int kScfsiBands = 4;
constexpr std::uint32_t kNormalBlock = 0;
// Both kinds of granule take the same bits after window_switching_flag.
constexpr int kMixedBlockBits = 1;
constexpr int kSwitchedBits =
    kBlockTypeBits + kMixedBlockBits + kSwitchedTables * kTableSelectBits + kSubblocks * kSubblockGainBits;
static_assert(kSwitchedBits == kNormalTables * kTableSelectBits + kRegion0Bits + kRegion1Bits,
              "a granule's fields take the same bits whichever the block type");

// The side information's bytes, with room for a whole word read at its last byte.
constexpr std::size_t kFieldWordBytes = 4;
using SideInfoBytes = std::uint8_t[kLayer3MaxSideInfoBytes + kFieldWordBytes];

// The `width` bits (at most 25) at bit `at` of the side information, most
// significant first; the bytes hold a whole word at its last byte.
std::uint32_t Field(const std::uint8_t* bytes, std::size_t at, int width) {
    const std::uint8_t* p = bytes + at / kBitsPerByte;
    const std::uint32_t word = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                               (std::uint32_t{p[2]} << kBitsPerByte) | std::uint32_t{p[3]};
    return (word << (at % kBitsPerByte)) >> (kFieldWordBytes * kBitsPerByte - static_cast<std::uint32_t>(width));
}

}  // namespace

std::uint32_t Layer3SideInfoBytes(int version, int channels) {
    return kSideInfoBytes[version == 1 ? 1 : 0][channels == 1 ? 1 : 0];
}

std::uint32_t Layer3ReservoirReach(const MpegHeader& h) {
    return h.version == 1 ? kReservoirMpeg1 : kReservoirLowRates;
}

std::uint32_t Layer3MainDataBytes(const MpegHeader& h) {
    const std::uint32_t overhead = kMpegHeaderBytes + (h.crc ? kMpegCrcBytes : 0) + h.sideInfoBytes;
    return h.layer == 3 && h.frameBytes > overhead ? h.frameBytes - overhead : 0;
}

bool ReadLayer3SideInfo(const std::uint8_t* frame, std::size_t size, const MpegHeader& h, Layer3SideInfo& out) {
    if (h.layer != 3) return false;
    const SideInfoWidths& w = kWidths[h.version == 1 ? 0 : 1];
    const std::size_t start = kMpegHeaderBytes + (h.crc ? kMpegCrcBytes : 0);
    if (size < start + h.sideInfoBytes || h.sideInfoBytes > kLayer3MaxSideInfoBytes) return false;
    // Read in place where the frame goes on past its side information (its
    // main data follows), else from a copy with room after it.
    SideInfoBytes copy = {};
    const std::uint8_t* bytes = frame + start;
    if (size < start + h.sideInfoBytes + kFieldWordBytes) {
        std::memcpy(copy, bytes, h.sideInfoBytes);
        bytes = copy;
    }
    // Filled in place: a copy of what was just written waits on its stores.
    Layer3SideInfo& s = out;
    s.granules = w.granules;
    s.channels = h.channels;
    s.mainDataBegin = Field(bytes, 0, w.mainDataBegin);
    // Each granule's fields of a channel take the same bits whichever the
    // block type: after part2_3_length, big_values, global_gain,
    // scalefac_compress and window_switching_flag come 22 bits (the block
    // type, mixed_block_flag, two table selections and three subblock gains;
    // or three table selections and two region counts), then preflag,
    // scalefac_scale and count1table_select.
    const int switched = kPart23Bits + kBigValuesBits + kGlobalGainBits + w.scaleFactorCompress;
    const int granuleBits = switched + 1 + kSwitchedBits + (w.preflag ? 1 : 0) + 2;
    std::size_t at = static_cast<std::size_t>(w.mainDataBegin + (h.channels == 1 ? w.privateMono : w.privateStereo) +
                                              (w.scfsi ? kScfsiBands * h.channels : 0));
    for (int g = 0; g < s.granules; ++g) {
        for (int c = 0; c < s.channels; ++c, at += static_cast<std::size_t>(granuleBits)) {
            Layer3Granule& gr = s.granule[g][c];
            // part2_3_length and big_values in one read, window_switching_flag
            // and the block type in another.
            const std::uint32_t lengths = Field(bytes, at, kPart23Bits + kBigValuesBits);
            gr.part23Length = lengths >> kBigValuesBits;
            gr.bigValues = lengths & ((1u << kBigValuesBits) - 1u);
            const std::uint32_t switching = Field(bytes, at + static_cast<std::size_t>(switched), 1 + kBlockTypeBits);
            gr.windowSwitching = (switching >> kBlockTypeBits) != 0;
            gr.blockType = gr.windowSwitching ? switching & ((1u << kBlockTypeBits) - 1u) : kNormalBlock;
        }
    }
    return true;
}

SideInfoFault CheckLayer3SideInfo(const Layer3SideInfo& s, const MpegHeader& h, std::uint64_t reservoirBytes) {
    // A free-format frame's size is not in its header.
    if (h.frameBytes == 0) return SideInfoFault::kNone;
    const std::uint64_t held = std::min<std::uint64_t>(reservoirBytes, Layer3ReservoirReach(h));
    if (s.mainDataBegin > held) return SideInfoFault::kReachesTooFarBack;
    std::uint64_t claimed = 0;
    for (int g = 0; g < s.granules; ++g) {
        for (int c = 0; c < s.channels; ++c) {
            const Layer3Granule& gr = s.granule[g][c];
            if (gr.bigValues > kLayer3MaxBigValues) return SideInfoFault::kBigValues;
            if (gr.windowSwitching && gr.blockType == kNormalBlock) return SideInfoFault::kBlockType;
            claimed += gr.part23Length;
        }
    }
    // A frame's main data ends before the next frame's header: what its
    // granules claim lies between main_data_begin and there.
    const std::uint64_t room = (static_cast<std::uint64_t>(s.mainDataBegin) + Layer3MainDataBytes(h)) * kBitsPerByte;
    if (claimed > room) return SideInfoFault::kTooManyBits;
    return SideInfoFault::kNone;
}

}  // namespace hostkit
