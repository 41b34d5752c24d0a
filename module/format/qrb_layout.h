// The layout of a QRB file: a big-endian header, an optional anchor table and
// the compressed data, which runs from headerLength + 4 to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/guid.h"

// Widths of the stored fields.
inline constexpr std::uint32_t kQrbWord32Bytes = 4;
inline constexpr std::uint32_t kQrbWord16Bytes = 2;
inline constexpr std::uint32_t kQrbByteBytes = 1;
inline constexpr std::uint32_t kQrbTagBytes = 4;
inline constexpr std::uint32_t kQrbGuidBytes = 16;
inline constexpr std::uint32_t kQrbGuidTailBytes = 8;  // the last 8 GUID bytes, stored as they stand
inline constexpr std::uint32_t kQrbReservedBytes = 8;
inline constexpr std::uint32_t kQrbNoticeBytes = 256;

// Header fields: byte offsets from the start of the header.
inline constexpr std::uint32_t kQrbHeaderLengthOffset = 0;
inline constexpr std::uint32_t kQrbVersionOffset = 4;
inline constexpr std::uint32_t kQrbSampleRateOffset = 8;
inline constexpr std::uint32_t kQrbBitRateOffset = 12;
inline constexpr std::uint32_t kQrbCarriedWordOffset = 16;
inline constexpr std::uint32_t kQrbFrameCountOffset = 20;
inline constexpr std::uint32_t kQrbLoopStartMsOffset = 24;
inline constexpr std::uint32_t kQrbLoopEndMsOffset = 28;
inline constexpr std::uint32_t kQrbBytesPerSampleOffset = 32;
inline constexpr std::uint32_t kQrbChannelsOffset = 34;
// Generation 3 only from here on.
inline constexpr std::uint32_t kQrbTagOffset = 36;
inline constexpr std::uint32_t kQrbCodecClassIdOffset = 40;  // 32-bit, 16-bit, 16-bit, 8 bytes
inline constexpr std::uint32_t kQrbCodecData2Offset = 44;
inline constexpr std::uint32_t kQrbCodecData3Offset = 46;
inline constexpr std::uint32_t kQrbCodecTailOffset = 48;
inline constexpr std::uint32_t kQrbReservedOffset = 56;  // read as byte, byte, 16-bit, 32-bit
inline constexpr std::uint32_t kQrbReservedByte0Offset = 56;
inline constexpr std::uint32_t kQrbReservedByte1Offset = 57;
inline constexpr std::uint32_t kQrbReservedWord16Offset = 58;
inline constexpr std::uint32_t kQrbReservedWord32Offset = 60;
inline constexpr std::uint32_t kQrbNoticeOffset = 64;
inline constexpr std::uint32_t kQrbAnchorCountOffset = 320;

// Header sizes. The old generation ends after `channels`.
inline constexpr std::uint32_t kQrbOldHeaderBytes = 36;
inline constexpr std::uint32_t kQrbHeaderBytes = 324;  // generation 3; the anchor table starts here
inline constexpr std::uint32_t kQrbAnchorTableOffset = kQrbHeaderBytes;

// headerLength counts the bytes after its own field, so the data starts 4
// bytes further on.
inline constexpr std::uint32_t kQrbHeaderLengthFieldBytes = kQrbWord32Bytes;
inline constexpr std::uint32_t kQrbOldHeaderLength = 36;  // required in the old generation
inline constexpr std::uint32_t kQrbHeaderLengthBase = kQrbHeaderBytes - kQrbHeaderLengthFieldBytes;  // 320

// Anchor entries: 36 bytes each, from offset 324.
inline constexpr std::uint32_t kQrbAnchorTimeMsOffset = 0;
inline constexpr std::uint32_t kQrbAnchorLabelOffset = 4;
inline constexpr std::uint32_t kQrbAnchorLabelBytes = 32;  // NUL-padded; a full label has no terminator
inline constexpr std::uint32_t kQrbAnchorEntryBytes = kQrbAnchorLabelOffset + kQrbAnchorLabelBytes;

// The tag at offset 36, in this order.
inline constexpr std::uint8_t kQrbTag[kQrbTagBytes] = {'Z', 'O', 'T', 'H'};

// Generations: 0, 1 and 2 are the old one; 3 and above read as 3.
inline constexpr std::uint32_t kQrbLastOldVersion = 2;
inline constexpr std::uint32_t kQrbVersionWritten = 3;

// The file's bitRate is the description's bytes per second times 8.
inline constexpr std::uint32_t kQrbBitRateShift = 3;

// A stored loop time of -1 means "no loop point".
inline constexpr std::uint32_t kQrbNoLoopMs = 0xFFFFFFFFu;

inline constexpr bool QrbIsOldGeneration(std::uint32_t version) { return version <= kQrbLastOldVersion; }

// headerLength of a generation-3 header with this many anchors (32-bit, wraps).
inline constexpr std::uint32_t QrbHeaderLengthFor(std::uint32_t anchorCount) {
    return kQrbHeaderLengthBase + kQrbAnchorEntryBytes * anchorCount;
}

// Position of the first data byte (32-bit, wraps; not validated).
inline constexpr std::uint32_t QrbDataOffset(std::uint32_t headerLength) {
    return headerLength + kQrbHeaderLengthFieldBytes;
}

static_assert(kQrbOldHeaderBytes == kQrbTagOffset, "the old generation ends where the tag begins");
static_assert(kQrbCodecData2Offset == kQrbCodecClassIdOffset + kQrbWord32Bytes, "layout");
static_assert(kQrbCodecData3Offset == kQrbCodecData2Offset + kQrbWord16Bytes, "layout");
static_assert(kQrbCodecTailOffset == kQrbCodecData3Offset + kQrbWord16Bytes, "layout");
static_assert(kQrbCodecTailOffset + kQrbGuidTailBytes == kQrbReservedOffset, "layout");
static_assert(kQrbCodecClassIdOffset + kQrbGuidBytes == kQrbReservedOffset, "layout");
static_assert(kQrbReservedOffset + kQrbReservedBytes == kQrbNoticeOffset, "layout");
static_assert(kQrbNoticeOffset + kQrbNoticeBytes == kQrbAnchorCountOffset, "layout");
static_assert(kQrbAnchorCountOffset + kQrbWord32Bytes == kQrbHeaderBytes, "layout");
static_assert(kQrbAnchorEntryBytes == 36, "anchor entries are 36 bytes");
static_assert(QrbHeaderLengthFor(0) == 320 && QrbHeaderLengthFor(2) == 392, "header length rule");

// A header's fields as values (generation-3 fields stay zero in the old generation).
struct QrbFileHeader {
    std::uint32_t headerLength;
    std::uint32_t version;
    std::int32_t sampleRate;
    std::int32_t bitRate;
    std::uint32_t carriedWord;
    std::int32_t frameCount;
    std::uint32_t loopStartMs;
    std::uint32_t loopEndMs;
    std::int16_t bytesPerSample;
    std::int16_t channels;
    std::uint8_t tag[kQrbTagBytes];
    KelGuid codecClassId;
    std::uint8_t reserved0;
    std::uint8_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t reserved4;
    char notice[kQrbNoticeBytes];
    std::uint32_t anchorCount;
};

struct QrbAnchorEntry {
    std::uint32_t timeMs;
    char label[kQrbAnchorLabelBytes];
};
