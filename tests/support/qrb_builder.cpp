#include "qrb_builder.h"

#include <algorithm>

namespace qrbtest {

namespace {
constexpr std::size_t kNoticeBytes = 256;
constexpr std::size_t kOldGapBytes = 4;
constexpr std::uint32_t kLastOldVersion = 2;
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

static void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), width - n, 0);
}

std::vector<std::uint8_t> BuildQrbHeader(const QrbFileSpec& spec) {
    const bool old = spec.version <= kLastOldVersion;
    const std::uint32_t length = spec.headerLength.value_or(
        old ? static_cast<std::uint32_t>(kBuiltOldHeaderBytes)
            : kLengthBase + static_cast<std::uint32_t>(kBuiltAnchorBytes * spec.anchors.size()));
    std::vector<std::uint8_t> out;
    PutBe32(out, length);
    PutBe32(out, spec.version);
    PutBe32(out, spec.sampleRate);
    PutBe32(out, spec.bitRate);
    PutBe32(out, spec.carriedWord);
    PutBe32(out, spec.frameCount);
    PutBe32(out, spec.loopStartMs);
    PutBe32(out, spec.loopEndMs);
    PutBe16(out, spec.bytesPerSample);
    PutBe16(out, spec.channels);
    if (old) return out;
    out.insert(out.end(), spec.tag.begin(), spec.tag.end());
    PutBeGuid(out, spec.codecClassId);
    out.insert(out.end(), spec.reserved.begin(), spec.reserved.end());
    PutText(out, spec.notice, kNoticeBytes);
    PutBe32(out, spec.anchorCount.value_or(static_cast<std::uint32_t>(spec.anchors.size())));
    return out;
}

std::vector<std::uint8_t> BuildQrbAnchor(const QrbAnchorSpec& anchor) {
    std::vector<std::uint8_t> out;
    PutBe32(out, anchor.timeMs);
    PutText(out, anchor.label, kBuiltLabelBytes);
    return out;
}

std::vector<std::uint8_t> BuildQrbFile(const QrbFileSpec& spec) {
    std::vector<std::uint8_t> out = BuildQrbHeader(spec);
    if (spec.version <= kLastOldVersion) {
        out.insert(out.end(), kOldGapBytes, 0);
    } else {
        for (const QrbAnchorSpec& anchor : spec.anchors) {
            const std::vector<std::uint8_t> entry = BuildQrbAnchor(anchor);
            out.insert(out.end(), entry.begin(), entry.end());
        }
    }
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    return out;
}

std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7u + (i >> 8));
    return out;
}

}  // namespace qrbtest
