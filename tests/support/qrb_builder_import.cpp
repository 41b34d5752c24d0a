#include "qrb_builder_import.h"

#include <fstream>
#include <iterator>

#include "host/kel_ids.h"

namespace qrbtest {

namespace {

constexpr std::uint32_t kOldHeaderLength = 36;
constexpr std::uint32_t kOldGapBytes = 4;  // bytes 36..39, not read
constexpr std::uint32_t kHeaderLengthField = 4;
constexpr std::uint32_t kNewHeaderBytes = 324;
constexpr std::uint32_t kAnchorEntryBytes = 36;
constexpr std::size_t kLabelBytes = 32;
constexpr std::size_t kNoticeBytes = 256;
constexpr std::size_t kReservedBytes = 8;
constexpr char kTag[] = "ZOTH";
constexpr char kNotice[] = "import test file";

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

bool OldGeneration(const ImportQrbSpec& spec) { return spec.version <= 2; }

std::uint32_t TrueHeaderLength(const ImportQrbSpec& spec) {
    if (OldGeneration(spec)) return kOldHeaderLength;
    return kNewHeaderBytes - kHeaderLengthField + kAnchorEntryBytes * static_cast<std::uint32_t>(spec.anchors.size()) +
           spec.gapBytes;
}

}  // namespace

std::uint32_t ImportDataOffset(const ImportQrbSpec& spec) {
    return spec.headerLength.value_or(TrueHeaderLength(spec)) + kHeaderLengthField;
}

std::vector<std::uint8_t> BuildImportQrb(const ImportQrbSpec& spec) {
    std::vector<std::uint8_t> out;
    Put32(out, spec.headerLength.value_or(TrueHeaderLength(spec)));
    Put32(out, spec.version);
    Put32(out, static_cast<std::uint32_t>(spec.sampleRate));
    Put32(out, static_cast<std::uint32_t>(spec.bitRate));
    Put32(out, static_cast<std::uint32_t>(spec.carriedWord));
    Put32(out, static_cast<std::uint32_t>(spec.frameCount));
    Put32(out, spec.loopStartMs);
    Put32(out, spec.loopEndMs);
    Put16(out, static_cast<std::uint16_t>(spec.bytesPerSample));
    Put16(out, static_cast<std::uint16_t>(spec.channels));
    if (OldGeneration(spec)) {
        out.insert(out.end(), kOldGapBytes, 0);
    } else {
        PutText(out, kTag, 4);
        Put32(out, kDecoderClassId.data1);
        Put16(out, kDecoderClassId.data2);
        Put16(out, kDecoderClassId.data3);
        out.insert(out.end(), std::begin(kDecoderClassId.data4), std::end(kDecoderClassId.data4));
        out.insert(out.end(), kReservedBytes, 0);
        PutText(out, kNotice, kNoticeBytes);
        Put32(out, spec.anchorCount.value_or(static_cast<std::uint32_t>(spec.anchors.size())));
        for (const ImportAnchor& anchor : spec.anchors) {
            Put32(out, anchor.timeMs);
            PutText(out, anchor.label, kLabelBytes);
        }
        out.insert(out.end(), spec.gapBytes, 0xA5);
    }
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    return out;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qrbtest
