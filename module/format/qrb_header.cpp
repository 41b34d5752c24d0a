/*
 * Describes the stored header as a table of fields and turns a filled byte image into header
 * values. The run functions hand out slices of that table, which the reader walks to place each
 * field at its own offset in the image; the decoders then pick values out by the same offsets. A
 * run has to be read before its decoder is called. The common run comes first because the version
 * in it decides whether the tag and later fields are read at all.
 */
#include "qrb_header.h"

#include <cstring>

#include "big_endian.h"

namespace {

// Every stored field of a generation-3 header in file order, as it is read.
static const QrbHeaderField kHeaderFields[] = {
    {"headerLength", kQrbHeaderLengthOffset, kQrbWord32Bytes},
    {"version", kQrbVersionOffset, kQrbWord32Bytes},
    {"sampleRate", kQrbSampleRateOffset, kQrbWord32Bytes},
    {"bitRate", kQrbBitRateOffset, kQrbWord32Bytes},
    {"carriedWord", kQrbCarriedWordOffset, kQrbWord32Bytes},
    {"frameCount", kQrbFrameCountOffset, kQrbWord32Bytes},
    {"loopStartMs", kQrbLoopStartMsOffset, kQrbWord32Bytes},
    {"loopEndMs", kQrbLoopEndMsOffset, kQrbWord32Bytes},
    {"bytesPerSample", kQrbBytesPerSampleOffset, kQrbWord16Bytes},
    {"channels", kQrbChannelsOffset, kQrbWord16Bytes},
    {"tag", kQrbTagOffset, kQrbTagBytes},
    // The codec class ID in its stored field order.
    {"codecClassId", kQrbCodecClassIdOffset, kQrbWord32Bytes},
    {"codecClassId", kQrbCodecData2Offset, kQrbWord16Bytes},
    {"codecClassId", kQrbCodecData3Offset, kQrbWord16Bytes},
    {"codecClassId", kQrbCodecTailOffset, kQrbGuidTailBytes},
    // The reserved bytes as byte, byte, 16-bit, 32-bit.
    {"reserved", kQrbReservedByte0Offset, kQrbByteBytes},
    {"reserved", kQrbReservedByte1Offset, kQrbByteBytes},
    {"reserved", kQrbReservedWord16Offset, kQrbWord16Bytes},
    {"reserved", kQrbReservedWord32Offset, kQrbWord32Bytes},
    {"notice", kQrbNoticeOffset, kQrbNoticeBytes},
    {"anchorCount", kQrbAnchorCountOffset, kQrbWord32Bytes},
};
// Rows from headerLength to channels. The slices are cut by position, so a row added or moved in
// the table must be matched here.
constexpr std::size_t kCommonFieldCount = 10;
constexpr std::size_t kTagFieldCount = 1;
constexpr std::size_t kHeaderFieldCount = sizeof kHeaderFields / sizeof kHeaderFields[0];

// Offsets here count from the start of an entry, not of the file, so one image buffer serves any
// entry.
static const QrbHeaderField kAnchorFields[] = {
    {"timeMs", kQrbAnchorTimeMsOffset, kQrbWord32Bytes},
    {"label", kQrbAnchorLabelOffset, kQrbAnchorLabelBytes},
};

}  // namespace

QrbFieldRun QrbCommonFields() { return {kHeaderFields, kCommonFieldCount}; }

QrbFieldRun QrbTagFields() { return {kHeaderFields + kCommonFieldCount, kTagFieldCount}; }

// Takes whatever follows the tag: 21 rows less 11 leaves 10, so rows appended to the table join
// this run by themselves.
QrbFieldRun QrbGeneration3Fields() {
    constexpr std::size_t kFirst = kCommonFieldCount + kTagFieldCount;
    return {kHeaderFields + kFirst, kHeaderFieldCount - kFirst};
}

QrbFieldRun QrbAnchorFields() { return {kAnchorFields, sizeof kAnchorFields / sizeof kAnchorFields[0]}; }

// Loop times stay as stored, including the -1 marker, which QrbLoopMs resolves later. Rates and
// counts become signed, so a stored FF FF FF FE reads as -2.
void DecodeQrbCommonFields(const std::uint8_t* image, QrbFileHeader& header) {
    header.headerLength = LoadBe32(image + kQrbHeaderLengthOffset);
    header.version = LoadBe32(image + kQrbVersionOffset);
    header.sampleRate = AsSigned32(LoadBe32(image + kQrbSampleRateOffset));
    header.bitRate = AsSigned32(LoadBe32(image + kQrbBitRateOffset));
    header.carriedWord = LoadBe32(image + kQrbCarriedWordOffset);
    header.frameCount = AsSigned32(LoadBe32(image + kQrbFrameCountOffset));
    header.loopStartMs = LoadBe32(image + kQrbLoopStartMsOffset);
    header.loopEndMs = LoadBe32(image + kQrbLoopEndMsOffset);
    header.bytesPerSample = AsSigned16(LoadBe16(image + kQrbBytesPerSampleOffset));
    header.channels = AsSigned16(LoadBe16(image + kQrbChannelsOffset));
}

// Compares raw bytes, so byte order plays no part.
bool QrbTagMatches(const std::uint8_t* image) {
    return std::memcmp(image + kQrbTagOffset, kQrbTag, kQrbTagBytes) == 0;
}

// Leaves the common fields in header untouched.
void DecodeQrbGeneration3Fields(const std::uint8_t* image, QrbFileHeader& header) {
    std::memcpy(header.tag, image + kQrbTagOffset, kQrbTagBytes);
    header.codecClassId = LoadBeGuid(image + kQrbCodecClassIdOffset);
    header.reserved0 = image[kQrbReservedByte0Offset];
    header.reserved1 = image[kQrbReservedByte1Offset];
    header.reserved2 = LoadBe16(image + kQrbReservedWord16Offset);
    header.reserved4 = LoadBe32(image + kQrbReservedWord32Offset);
    std::memcpy(header.notice, image + kQrbNoticeOffset, kQrbNoticeBytes);
    header.anchorCount = LoadBe32(image + kQrbAnchorCountOffset);
}

// Copies all 32 label bytes without adding a NUL, so code using the label must limit its length
// itself.
QrbAnchorEntry DecodeQrbAnchorEntry(const std::uint8_t* entry) {
    QrbAnchorEntry anchor{};
    anchor.timeMs = LoadBe32(entry + kQrbAnchorTimeMsOffset);
    std::memcpy(anchor.label, entry + kQrbAnchorLabelOffset, kQrbAnchorLabelBytes);
    return anchor;
}
