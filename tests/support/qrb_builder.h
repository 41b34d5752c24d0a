// Builds QRB files byte by byte for tests, independently of the module's own
// layout code: big-endian header fields, the anchor table and the data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kel/guid.h"

namespace qrbtest {

struct QrbAnchorFields {
    std::uint32_t timeMs = 0;
    // Written NUL-padded to 32 bytes; 32 bytes or more are cut to 32, without terminator.
    std::string label;
};

// Every field of a header. The defaults make a valid generation-3 file:
// 22050 Hz mono 16-bit, no loop points, no anchors, no data.
struct QrbFileFields {
    std::uint32_t version = 3;
    // Default: 36 in the old generation, 320 + 36 x anchors.size() otherwise.
    std::optional<std::uint32_t> headerLength;
    std::uint32_t sampleRate = 22050;
    std::uint32_t bitRate = 64000;
    std::uint32_t carriedWord = 0;
    std::uint32_t frameCount = 441000;
    std::uint32_t loopStartMs = 0xFFFFFFFFu;
    std::uint32_t loopEndMs = 0xFFFFFFFFu;
    std::uint16_t bytesPerSample = 2;
    std::uint16_t channels = 1;
    std::array<std::uint8_t, 4> tag = {'Z', 'O', 'T', 'H'};
    KelGuid codecClassId = {0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};
    std::array<std::uint8_t, 8> reserved = {};
    std::string notice = "test notice";
    // Default: anchors.size(). Set it to claim more (or fewer) entries than are written.
    std::optional<std::uint32_t> anchorCount;
    std::vector<QrbAnchorFields> anchors;
    std::vector<std::uint8_t> data;
};

inline constexpr std::size_t kBuiltHeaderBytes = 324;
inline constexpr std::size_t kBuiltOldHeaderBytes = 36;
inline constexpr std::size_t kBuiltAnchorBytes = 36;
inline constexpr std::size_t kBuiltLabelBytes = 32;

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value);
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value);
// The GUID's 32-bit part, its two 16-bit parts big-endian, then its last 8 bytes.
void PutBeGuid(std::vector<std::uint8_t>& out, const KelGuid& guid);

// The header alone: 36 bytes in the old generation (version 0 to 2), else 324.
std::vector<std::uint8_t> BuildQrbHeader(const QrbFileFields& fields);
// One 36-byte anchor entry.
std::vector<std::uint8_t> BuildQrbAnchor(const QrbAnchorFields& anchor);
// Header, anchor table (generation 3 only), then the data. The old generation
// gets 4 zero bytes after its header, so its data starts at offset 40. The
// data follows the table whatever headerLength says.
std::vector<std::uint8_t> BuildQrbFile(const QrbFileFields& fields);

// A data block of n bytes with a recognisable pattern.
std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed = 0);

}  // namespace qrbtest
