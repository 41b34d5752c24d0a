// What the writer needs of the QRB file layout: field widths, fixed values and
// big-endian encoding. Numbers in the file are big-endian whatever the
// machine's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../host/kel_guid.h"

namespace qrb_export {

// Header generation written by this system.
inline constexpr std::uint32_t kQrbVersion = 3;
// Header bytes after the headerLength field, without the anchor table.
inline constexpr std::uint32_t kQrbHeaderBytesAfterLength = 320;
inline constexpr std::uint32_t kQrbAnchorEntryBytes = 36;
inline constexpr std::uint32_t kQrbAnchorLabelBytes = 32;
inline constexpr std::uint32_t kQrbNoticeBytes = 256;
inline constexpr char kQrbTag[4] = {'Z', 'O', 'T', 'H'};
inline constexpr std::uint32_t kQrbReservedWords = 2;
// Loop words of 0 are written as this value, "no loop point".
inline constexpr std::uint32_t kQrbNoLoop = 0xFFFFFFFFu;
// Milliseconds per second, for anchor times.
inline constexpr std::uint64_t kQrbMsPerSecond = 1000;

inline void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

inline void PutBigEndian16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

}  // namespace qrb_export
