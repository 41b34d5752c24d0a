#include "layer3_side_info.h"

#include <algorithm>

namespace hostkit {

namespace {

constexpr std::uint32_t kBitsPerByte = 8;
// The farthest the bit reservoir reaches back, in main-data bytes (the width
// of main_data_begin).
constexpr std::uint32_t kReservoirMpeg1 = 511;
constexpr std::uint32_t kReservoirLowRates = 255;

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

// Bits from a byte array, most significant first; reads past the end give 0
// and mark the reader short.
class Bits {
public:
    Bits(const std::uint8_t* bytes, std::size_t size, std::size_t at)
        : bytes_(bytes), size_(size), bit_(at * kBitsPerByte) {}
    std::uint32_t take(int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++bit_) {
            const std::size_t byte = bit_ / kBitsPerByte;
            if (byte >= size_) {
                short_ = true;
                v <<= 1;
                continue;
            }
            v = (v << 1) | ((bytes_[byte] >> (kBitsPerByte - 1 - bit_ % kBitsPerByte)) & 1u);
        }
        return v;
    }
    bool isShort() const { return short_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t bit_;
    bool short_ = false;
};

}  // namespace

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
    Bits bits(frame, size, kMpegHeaderBytes + (h.crc ? kMpegCrcBytes : 0));
    Layer3SideInfo s;
    s.granules = w.granules;
    s.channels = h.channels;
    s.mainDataBegin = bits.take(w.mainDataBegin);
    bits.take(h.channels == 1 ? w.privateMono : w.privateStereo);
    if (w.scfsi) bits.take(kScfsiBands * h.channels);
    for (int g = 0; g < s.granules; ++g) {
        for (int c = 0; c < s.channels; ++c) {
            Layer3Granule& gr = s.granule[g][c];
            gr.part23Length = bits.take(kPart23Bits);
            gr.bigValues = bits.take(kBigValuesBits);
            gr.globalGain = bits.take(kGlobalGainBits);
            bits.take(w.scaleFactorCompress);
            gr.windowSwitching = bits.take(1) != 0;
            if (gr.windowSwitching) {
                gr.blockType = bits.take(kBlockTypeBits);
                bits.take(1);  // mixed_block_flag
                bits.take(kSwitchedTables * kTableSelectBits);
                bits.take(kSubblocks * kSubblockGainBits);
            } else {
                bits.take(kNormalTables * kTableSelectBits);
                bits.take(kRegion0Bits + kRegion1Bits);
            }
            if (w.preflag) bits.take(1);
            bits.take(2);  // scalefac_scale, count1table_select
        }
    }
    if (bits.isShort()) return false;
    out = s;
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
