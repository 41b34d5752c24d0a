// The 16-bit sample writer: the bytes of every sample exchanged, whatever
// pieces the samples come in (none, one byte, a sample split across pieces),
// in runs of at most 1,024 samples, a last odd byte kept back and never
// written, and a failing Write ending the call with its code.
#include "module/export/sample_swapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "tests/support/export_support.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::Faults;
using hostkit::FaultKind;
using qrb_export::SampleSwapper;
using qrbtest::RecordingFile;

// Bytes 1, 2, 3, ... n (wrapping), so that any exchange or shift shows.
std::vector<std::uint8_t> Numbered(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// The bytes of every whole sample of data exchanged; an odd last byte left out.
std::vector<std::uint8_t> Exchanged(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        out.push_back(data[i + 1]);
        out.push_back(data[i]);
    }
    return out;
}

struct PieceCase {
    const char* name;
    std::size_t total;                 // bytes 1, 2, 3, ... handed over in pieces
    std::vector<std::uint32_t> pieces;  // their sizes, in order (summing to total)
    std::vector<std::uint32_t> writes;  // the Write sizes expected
};

class SampleSwapperTest : public qrbtest::StreamTest {};

TEST_F(SampleSwapperTest, ExchangesTheBytesOfEverySampleWhateverThePieces) {
    const PieceCase cases[] = {
        {"one piece of whole samples", 8, {8}, {8}},
        {"an odd byte at the end is kept back", 7, {7}, {6}},
        {"a sample split across two pieces", 6, {3, 3}, {2, 4}},
        {"single bytes", 4, {1, 1, 1, 1}, {2, 2}},
        {"a piece of no bytes first", 4, {0, 4}, {4}},
        {"a piece of no bytes keeps the byte held back", 6, {3, 0, 3}, {2, 4}},
        {"pieces of no bytes around single bytes", 2, {0, 1, 0, 0, 1, 0}, {2}},
        {"a piece of no bytes after the odd end", 5, {5, 0}, {4}},
        {"1,024 samples in one run", 2048, {2048}, {2048}},
        {"1,025 samples in two runs", 2050, {2050}, {2048, 2}},
        {"a held byte and 1,024 more samples", 2051, {1, 2050}, {2048, 2}},
        {"2,049 samples and an odd byte", 4099, {4099}, {2048, 2048, 2}},
    };
    for (const PieceCase& c : cases) {
        const std::vector<std::uint8_t> data = Numbered(c.total);
        auto* file = new RecordingFile();
        SampleSwapper swapper(file);
        std::size_t at = 0;
        for (const std::uint32_t piece : c.pieces) {
            ASSERT_LE(at + piece, data.size()) << c.name;
            // A piece of no bytes may point anywhere: it must not be read.
            const std::uint8_t* from = piece > 0 ? data.data() + at : nullptr;
            EXPECT_EQ(swapper.write(from, piece), kResOk) << c.name;
            at += piece;
        }
        EXPECT_EQ(at, c.total) << c.name;
        EXPECT_EQ(file->bytes(), Exchanged(data)) << c.name;
        EXPECT_EQ(file->writeSizes, c.writes) << c.name;
        file->Release();
    }
}

TEST_F(SampleSwapperTest, AFailingWriteEndsTheCallWithItsCode) {
    // Two full runs and a short one: the failure of each Write in turn.
    const std::vector<std::uint8_t> data = Numbered(4100);
    for (std::uint64_t failing = 1; failing <= 3; ++failing) {
        auto* file = new RecordingFile();
        SampleSwapper swapper(file);
        Faults::instance().failCall(failing, FaultKind::Fail, hostkit::kResInjected, "HostStream::Write");
        EXPECT_EQ(swapper.write(data.data(), static_cast<std::uint32_t>(data.size())), hostkit::kResInjected)
            << "Write " << failing;
        Faults::instance().reset();
        // Nothing is written after the failed Write.
        EXPECT_EQ(file->writeSizes.size(), failing) << "Write " << failing;
        EXPECT_EQ(file->bytes().size(), 2048u * (failing - 1)) << "Write " << failing;
        file->Release();
    }
}

}  // namespace
