// The side information of a Layer III frame, read from the frame's bytes,
// and the rules every valid stream keeps with it: what the granules' bits
// claim must fit the main data the frame and the bit reservoir hold. A frame
// that breaks one was damaged (or follows damage); one that keeps them all
// may still be damaged, which only decoding tells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostkit/mpeg/mpeg_header.h"

namespace hostkit {

// The most bytes of side information a frame has (MPEG-1, two channels).
inline constexpr std::uint32_t kLayer3MaxSideInfoBytes = 32;
// The most values a granule's big_values region holds (pairs of 576 lines).
inline constexpr std::uint32_t kLayer3MaxBigValues = 288;

struct Layer3Granule {
    std::uint32_t part23Length = 0;  // bits of scale factors and Huffman data
    std::uint32_t bigValues = 0;
    bool windowSwitching = false;
    std::uint32_t blockType = 0;
};

struct Layer3SideInfo {
    std::uint32_t mainDataBegin = 0;  // bytes back into the reservoir
    int granules = 0;                 // 2 for MPEG-1, else 1
    int channels = 0;
    Layer3Granule granule[2][2];  // [granule][channel]
};

// The bytes of side information of a Layer III frame of the version (1, 2
// or 25) with this many channels.
std::uint32_t Layer3SideInfoBytes(int version, int channels);
// The farthest back main_data_begin may reach, in bytes, for h's version.
std::uint32_t Layer3ReservoirReach(const MpegHeader& h);
// The bytes of main data in a frame of h's size after its header, CRC and
// side information (0 where the frame has none, or no size).
std::uint32_t Layer3MainDataBytes(const MpegHeader& h);

// Reads the side information of the Layer III frame whose first `size`
// bytes (from its header on) are `frame`; false when they do not hold it.
bool ReadLayer3SideInfo(const std::uint8_t* frame, std::size_t size, const MpegHeader& h, Layer3SideInfo& out);

enum class SideInfoFault {
    kNone,
    kReachesTooFarBack,  // main_data_begin beyond the main data before the frame
    kTooManyBits,        // the granules claim more bits than the main data holds
    kBigValues,          // big_values beyond the granule's lines
    kBlockType,          // window switching with the normal block type
};

// The first rule the side information breaks, for a frame of h's size after
// frames that hold `reservoirBytes` of main data (capped here at the reach).
SideInfoFault CheckLayer3SideInfo(const Layer3SideInfo& s, const MpegHeader& h, std::uint64_t reservoirBytes);

}  // namespace hostkit
