// The fields of an MPEG audio frame header that the host kit's playback and
// encoding need: sizes, samples and where the side information ends.
#pragma once

#include <cstdint>

namespace hostkit {

struct MpegHeader {
    int version = 0;          // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
    int layer = 0;            // 1 to 3
    int bitRateKbps = 0;      // 0 for free format
    int bitRateIndex = 0;
    int sampleRate = 0;
    int channels = 0;         // 1 when single channel, else 2
    bool crc = false;
    bool padding = false;
    std::uint32_t frameBytes = 0;       // 0 for free format
    std::uint32_t samplesPerFrame = 0;
    std::uint32_t sideInfoBytes = 0;    // Layer III only, else 0
};

inline constexpr std::uint32_t kMpegHeaderBytes = 4;
inline constexpr std::uint32_t kMpegCrcBytes = 2;

// False when the four bytes are no valid frame header.
bool ParseMpegHeader(const std::uint8_t* bytes, MpegHeader& out);

// The size of a frame without padding at this bit rate, for the version,
// layer and rate of h.
std::uint32_t MpegFrameBytesAt(const MpegHeader& h, int bitRateKbps);

// The bit rates (kbit/s) of the MPEG table for version and layer, in order,
// free format left out.
const int* MpegBitRates(int version, int layer, int& count);

}  // namespace hostkit
