// Builds QRB files for import tests: either header generation, anchors, and
// fields that can lie (header length, anchor count) to test bad files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrbtest {

struct ImportAnchor {
    std::uint32_t timeMs = 0;
    std::string label;  // cut to 32 bytes
};

struct ImportQrbSpec {
    std::uint32_t version = 3;  // 0..2: the old 36-byte header
    std::int32_t sampleRate = 44100;
    std::int32_t bitRate = 128000;
    std::int32_t carriedWord = 0;
    std::int32_t frameCount = 0;
    std::uint32_t loopStartMs = 0xFFFFFFFFu;
    std::uint32_t loopEndMs = 0xFFFFFFFFu;
    std::int16_t bytesPerSample = 2;
    std::int16_t channels = 2;
    std::vector<ImportAnchor> anchors;
    // Filler bytes between the anchor table and the data (generation 3);
    // headerLength then covers them, so the data starts past the table.
    std::uint32_t gapBytes = 0;
    // Values written instead of the true ones, for lying files.
    std::optional<std::uint32_t> headerLength;
    std::optional<std::uint32_t> anchorCount;
    std::vector<std::uint8_t> data;
};

// The file's bytes.
std::vector<std::uint8_t> BuildImportQrb(const ImportQrbSpec& spec);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace qrbtest
