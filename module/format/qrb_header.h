// A QRB header decoded from its bytes: the stored fields in file order and
// the decoding of a header image and of anchor entries, for the module's
// reader and for the tool alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrb_layout.h"

// One stored field, or one piece of it, as it is read: the codec class ID and
// the reserved bytes are read in pieces that carry the field's name.
struct QrbHeaderField {
    const char* name;
    std::uint32_t offset;
    std::uint32_t width;
};

// A run of the field table, walked with range-for.
struct QrbFieldRun {
    const QrbHeaderField* first;
    std::size_t count;

    const QrbHeaderField* begin() const { return first; }
    const QrbHeaderField* end() const { return first + count; }
};

// The fields both generations share, from headerLength to channels.
QrbFieldRun QrbCommonFields();
// The generation-3 tag at byte 36.
QrbFieldRun QrbTagFields();
// The generation-3 fields after the tag, from the codec class ID to anchorCount.
QrbFieldRun QrbGeneration3Fields();
// The fields of one anchor entry, by their offset within it.
QrbFieldRun QrbAnchorFields();

// The shared fields from the first 36 bytes of a header image.
void DecodeQrbCommonFields(const std::uint8_t* image, QrbFileHeader& header);
// Whether the image's tag reads "ZOTH".
bool QrbTagMatches(const std::uint8_t* image);
// The tag and the generation-3 fields after it, from bytes 36 to 324 of the image.
void DecodeQrbGeneration3Fields(const std::uint8_t* image, QrbFileHeader& header);
// One 36-byte anchor entry.
QrbAnchorEntry DecodeQrbAnchorEntry(const std::uint8_t* entry);

// A stored loop time after the -1 rule: none reads as 0, every other value stays.
inline constexpr std::uint32_t QrbLoopMs(std::uint32_t stored) { return stored == kQrbNoLoopMs ? 0 : stored; }
