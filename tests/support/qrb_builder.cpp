/*
 * Turns header fields, anchors and data into the bytes of a QRB file. BuildQrbFile starts from
 * BuildQrbHeader's output, adds the old generation's gap or the anchor entries, then the data.
 * Values are written unchecked, so an overridden length or count goes into the file even when it
 * contradicts the rest.
 */
#include "qrb_builder.h"

#include <algorithm>

namespace qrbtest {

namespace {
constexpr std::size_t kNoticeBytes = 256;
constexpr std::size_t kOldGapBytes = 4;
constexpr std::uint32_t kLastOldVersion = 2;
// The 324 header bytes less the four of the length field itself. Two anchors give 320 + 72 = 392,
// and the data then starts at 392 + 4 = 396.
constexpr std::uint32_t kLengthBase = 320;
}  // namespace

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutBeGuid(std::vector<std::uint8_t>& out, const KelGuid& guid) {
    PutBe32(out, guid.data1);
    PutBe16(out, guid.data2);
    PutBe16(out, guid.data3);
    out.insert(out.end(), std::begin(guid.data4), std::end(guid.data4));
}

// Fills exactly width bytes, so the fields behind a text keep their offsets whatever its length.
static void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), width - n, 0);
}

std::vector<std::uint8_t> BuildQrbHeader(const QrbFileFields& fields) {
    const bool old = fields.version <= kLastOldVersion;
    // An explicit headerLength wins, even a wrong one.
    const std::uint32_t length = fields.headerLength.value_or(
        old ? static_cast<std::uint32_t>(kBuiltOldHeaderBytes)
            : kLengthBase + static_cast<std::uint32_t>(kBuiltAnchorBytes * fields.anchors.size()));
    std::vector<std::uint8_t> out;
    PutBe32(out, length);
    PutBe32(out, fields.version);
    PutBe32(out, fields.sampleRate);
    PutBe32(out, fields.bitRate);
    PutBe32(out, fields.carriedWord);
    PutBe32(out, fields.frameCount);
    PutBe32(out, fields.loopStartMs);
    PutBe32(out, fields.loopEndMs);
    PutBe16(out, fields.bytesPerSample);
    PutBe16(out, fields.channels);
    // Eight 32-bit and two 16-bit fields make the 36 bytes of the old header; tag, codec, notice
    // and anchor count exist only in the newer one.
    if (old) return out;
    out.insert(out.end(), fields.tag.begin(), fields.tag.end());
    PutBeGuid(out, fields.codecClassId);
    out.insert(out.end(), fields.reserved.begin(), fields.reserved.end());
    PutText(out, fields.notice, kNoticeBytes);
    PutBe32(out, fields.anchorCount.value_or(static_cast<std::uint32_t>(fields.anchors.size())));
    return out;
}

std::vector<std::uint8_t> BuildQrbAnchor(const QrbAnchorFields& anchor) {
    std::vector<std::uint8_t> out;
    PutBe32(out, anchor.timeMs);
    PutText(out, anchor.label, kBuiltLabelBytes);
    return out;
}

std::vector<std::uint8_t> BuildQrbFile(const QrbFileFields& fields) {
    std::vector<std::uint8_t> out = BuildQrbHeader(fields);
    if (fields.version <= kLastOldVersion) {
        out.insert(out.end(), kOldGapBytes, 0);
    } else {
        for (const QrbAnchorFields& anchor : fields.anchors) {
            const std::vector<std::uint8_t> entry = BuildQrbAnchor(anchor);
            out.insert(out.end(), entry.begin(), entry.end());
        }
    }
    out.insert(out.end(), fields.data.begin(), fields.data.end());
    return out;
}

std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    // 7 x 256 is a multiple of 256, so without the i >> 8 term the bytes would repeat every 256.
    // With seed 0, byte 0 is 0 but byte 256 is 1, which exposes data shifted by a whole block.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7u + (i >> 8));
    return out;
}

}  // namespace qrbtest
