/*
 * Maps an import spec onto the general builder's fields and lets BuildQrbFile lay out the bytes;
 * two helpers read and write whole files. The builder knows no gap, so the filler travels as the
 * front of the data and the header length is raised to cover it.
 */
#include "qrb_builder_import.h"

#include <fstream>
#include <iterator>

#include "kel/ids.h"
#include "qrb_builder.h"

namespace qrbtest {

namespace {

constexpr std::uint8_t kGapFill = 0xA5;
constexpr char kNotice[] = "import test file";

}  // namespace

// The import tests' spec in terms of the general builder: the decoder
// class as codec, and filler bytes between the table and the data.
std::vector<std::uint8_t> BuildImportQrb(const ImportQrbSpec& spec) {
    QrbFileFields fields;
    fields.version = spec.version;
    // The casts keep the bit pattern, so a negative value reaches the file as two's complement: -1
    // becomes 0xFFFFFFFF.
    fields.sampleRate = static_cast<std::uint32_t>(spec.sampleRate);
    fields.bitRate = static_cast<std::uint32_t>(spec.bitRate);
    fields.carriedWord = static_cast<std::uint32_t>(spec.carriedWord);
    fields.frameCount = static_cast<std::uint32_t>(spec.frameCount);
    fields.loopStartMs = spec.loopStartMs;
    fields.loopEndMs = spec.loopEndMs;
    fields.bytesPerSample = static_cast<std::uint16_t>(spec.bytesPerSample);
    fields.channels = static_cast<std::uint16_t>(spec.channels);
    fields.codecClassId = kDecoderClassId;
    fields.notice = kNotice;
    fields.anchorCount = spec.anchorCount;
    for (const ImportAnchor& anchor : spec.anchors) fields.anchors.push_back({anchor.timeMs, anchor.label});
    const bool old = spec.version <= 2;
    // The filler must go in before the data is appended. The old generation ignores gapBytes.
    if (!old) fields.data.assign(spec.gapBytes, kGapFill);
    fields.data.insert(fields.data.end(), spec.data.begin(), spec.data.end());
    if (spec.headerLength) {
        fields.headerLength = spec.headerLength;
    } else if (!old) {
        // Two anchors and a gap of 10 give 320 + 72 + 10 = 402, so the data starts at 406. An old
        // header without an override stays unset here, and the builder writes 36.
        fields.headerLength = static_cast<std::uint32_t>(kBuiltHeaderBytes - 4 + kBuiltAnchorBytes * spec.anchors.size() +
                                                         spec.gapBytes);
    }
    return BuildQrbFile(fields);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qrbtest
