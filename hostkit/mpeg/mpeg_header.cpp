/*
 * Decodes the four bytes of an MPEG audio frame header and works out frame sizes. Parsing rejects
 * reserved values first, then fills the fields in order of need, since the side information and
 * frame size are computed from version, layer and rate. The size formula and the bit-rate tables
 * also serve callers directly.
 */
#include "mpeg_header.h"

#include "hostkit/mpeg/layer3_side_info.h"

namespace hostkit {

namespace {

constexpr int kBitRateCount = 14;
// [MPEG-1 L1, L2, L3, MPEG-2/2.5 L1, L2 and L3]
static const int kBitRates[4][kBitRateCount] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
static const int kLowSetLayer1[kBitRateCount] = {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
static const int kSampleRates[3] = {44100, 48000, 32000};
// Rate divisors: MPEG-1, MPEG-2, MPEG-2.5.
constexpr int kRateDivisor[3] = {1, 2, 4};
constexpr std::uint32_t kLayer1SlotBytes = 4;

const int* TableFor(int version, int layer) {
    // The layer must be 1 to 3, as it indexes the table unchecked.
    if (version == 1) return kBitRates[layer - 1];
    return layer == 1 ? kLowSetLayer1 : kBitRates[3];
}

}  // namespace

const int* MpegBitRates(int version, int layer, int& count) {
    count = kBitRateCount;
    return TableFor(version, layer);
}

std::uint32_t MpegFrameBytesAt(const MpegHeader& h, int kbps) {
    if (h.sampleRate <= 0) return 0;
    const std::uint64_t bits = static_cast<std::uint64_t>(kbps) * 1000u;
    const auto rate = static_cast<std::uint64_t>(h.sampleRate);
    if (h.layer == 1) return static_cast<std::uint32_t>(12u * bits / rate) * kLayer1SlotBytes;
    // An eighth of the samples per frame: 576 / 8 or 1152 / 8. Layer III of MPEG-1 at 128 kbit/s
    // and 44100 Hz gives 417 bytes, 418 with padding.
    const std::uint64_t perFrame = h.layer == 3 && h.version != 1 ? 72u : 144u;
    return static_cast<std::uint32_t>(perFrame * bits / rate);
}

bool ParseMpegHeader(const std::uint8_t* b, MpegHeader& out) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    // These values are reserved or forbidden; refusing them here also keeps the table lookups
    // below in range.
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3) return false;
    MpegHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    h.crc = (b[1] & 1) == 0;
    h.padding = ((b[2] >> 1) & 1) != 0;
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    const int divisorIndex = h.version == 1 ? 0 : h.version == 2 ? 1 : 2;
    h.sampleRate = kSampleRates[rateIndex] / kRateDivisor[divisorIndex];
    h.bitRateIndex = bitRateIndex;
    // Index 0 is free format and has no table entry, hence the shift by one: index 9 in MPEG-1
    // Layer III reads entry 8, 128 kbit/s.
    h.bitRateKbps = bitRateIndex == 0 ? 0 : TableFor(h.version, h.layer)[bitRateIndex - 1];
    h.samplesPerFrame = h.layer == 1 ? 384u : (h.layer == 3 && h.version != 1 ? 576u : 1152u);
    if (h.layer == 3) h.sideInfoBytes = Layer3SideInfoBytes(h.version, h.channels);
    if (h.bitRateKbps > 0) {
        h.frameBytes = MpegFrameBytesAt(h, h.bitRateKbps);
        if (h.padding) h.frameBytes += h.layer == 1 ? kLayer1SlotBytes : 1u;
    }
    // Written only on success, so a rejected header leaves the caller's value untouched.
    out = h;
    return true;
}

}  // namespace hostkit
