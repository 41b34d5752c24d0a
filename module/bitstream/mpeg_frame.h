// MPEG audio frame headers (MPEG-1, MPEG-2 lower sampling frequencies and
// MPEG-2.5; Layers I to III) and the search for confirmed frames.
#pragma once

#include <cstdint>

#include "bit_reader.h"
#include "kel/result.h"

// The 11-bit frame sync word (eleven 1-bits).
inline constexpr std::uint32_t kMpegSyncPattern = 0x7FF;
inline constexpr std::int32_t kMpegSyncBits = 11;
inline constexpr std::int32_t kMpegHeaderBits = 32;

// Values of mpegVersion once adjusted.
inline constexpr std::int32_t kMpegVersion2 = 0;
inline constexpr std::int32_t kMpegVersion1 = 1;
inline constexpr std::int32_t kMpegVersion25 = 2;
inline constexpr std::int32_t kChannelModeSingle = 3;
// Versions and sampling-rate indexes a header can name.
inline constexpr std::int32_t kMpegVersions = 3;
inline constexpr std::int32_t kMpegSampleRateIndexes = 4;

// One parsed frame header: the fields in stream order after the sync word,
// then the values derived from them.
struct MpegFrameHeader {
    std::int32_t versionHighBit;
    std::int32_t mpegVersion;
    std::int32_t layer;
    std::int32_t hasCrc;
    std::uint32_t bitrateIndex;
    std::uint32_t sampleRateIndex;
    std::int32_t paddingBit;
    std::int32_t privateBit;
    std::uint32_t channelMode;
    std::uint32_t modeExtension;
    std::int32_t copyrightBit;
    std::int32_t originalBit;
    std::int32_t emphasis;
    double sampleRateKhz;
    std::int32_t bitrateKbps;
    std::uint32_t samplesPerFrame;
    std::uint32_t frameStartBit;
    std::int32_t nextFrameBit;
};

// Finds the next frame at or after the reader's position whose successor
// begins with a sync word. 0: the header describes it and the reader stands
// just past its header. kResEndOfData: no such frame; the reader is back
// where it was.
KelResult LocateFrame(CQrbBitReader& reader, MpegFrameHeader& header);

// The sampling rate of a located frame in Hz.
std::uint32_t MpegSampleRateHz(const MpegFrameHeader& header);
