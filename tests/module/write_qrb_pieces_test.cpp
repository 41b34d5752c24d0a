// The data copy of WriteQrb when the conversion hands its bytes over in
// pieces of any size: 16-bit samples are stored big-endian across piece
// boundaries, a piece of nothing before the end ends plain data (filled with
// silence to its length), and a failing file Write during any of it is the
// result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hostkit/core/host_object.h"
#include "tests/support/export_support.h"

namespace {

constexpr std::size_t kHeaderBytes = 324;
constexpr std::uint32_t kNoFailure = 0xFFFFFFFFu;

// Delivers its bytes in the pieces given, each read answered with kResOk
// (a piece of 0 included); past the last piece it reports kResEndOfData.
class PieceStream : public hostkit::MemoryStream {
public:
    PieceStream(std::vector<std::uint8_t> bytes, std::vector<std::uint32_t> pieces)
        : MemoryStream(std::move(bytes)), pieces_(std::move(pieces)) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        *actual = 0;
        if (next_ == pieces_.size()) return kResEndOfData;
        const std::uint32_t piece = std::min(count, pieces_[next_++]);
        if (piece == 0) return kResOk;
        return MemoryStream::Read(buffer, piece, actual);
    }

private:
    std::vector<std::uint32_t> pieces_;
    std::size_t next_ = 0;
};

// A conversion into plain 16-bit samples (or compressed data) of dataSize
// bytes that hands out a PieceStream.
class PieceConversion : public hostkit::CodecHooks {
public:
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> pieces;
    std::uint32_t dataSize = 0;
    bool compressed = false;

    KelResult openDecodingStream(hostkit::Host&, const KelGuid*, const SoundFormatRecord*, HostStream*,
                                 SoundFormatRecord*, HostStream**) override {
        return kResNotImplemented;
    }
    KelResult openConversionStream(hostkit::Host&, const SoundFormatRecord* input, HostStream*, const KelGuid*,
                                   HostDict*, SoundFormatRecord* output, HostStream** stream) override {
        *output = *input;
        output->compressionType = compressed ? kDecompressorClassId : kNullGuid;
        output->bitsPerSample = 16;
        output->dataSize = dataSize;
        *stream = new PieceStream(bytes, pieces);
        return kResOk;
    }
    KelResult createDecoder(hostkit::Host&, const KelGuid*, void**) override { return kResNoClass; }
};

// A file in memory whose Writes fail from the given byte position on.
class FailingFile : public hostkit::MemoryStream {
public:
    explicit FailingFile(std::uint32_t failFrom) : failFrom_(failFrom) {}
    KelResult KEL_CALL Write(const void* data, std::uint32_t count, std::uint32_t* actual) override {
        if (position() >= failFrom_) return hostkit::kResInjected;
        return MemoryStream::Write(data, count, actual);
    }

private:
    std::uint32_t failFrom_;
};

struct PieceCase {
    const char* name;
    std::size_t delivered;             // bytes the conversion has
    std::uint32_t dataSize;            // bytes its description promises
    std::vector<std::uint32_t> pieces;
    bool compressed;
    std::uint32_t failFrom;            // data byte from which file Writes fail
    KelResult expected;
};

const PieceCase kCases[] = {
    {"odd pieces, one larger than the staging buffer", 6000, 6000, {1, 2, 3, 4097, 1, 1896}, false, kNoFailure, kResOk},
    {"a piece of nothing before the end, then silence", 13, 40, {5, 8, 0}, false, kNoFailure, kResOk},
    {"a piece of nothing in compressed data", 13, 40, {5, 8, 0}, true, kNoFailure, kResEndOfData},
    {"the file fails on a full staging buffer", 6000, 6000, {4097, 1903}, false, 0, hostkit::kResInjected},
    {"the file fails while silence is written", 13, 40, {13, 0}, false, 12, hostkit::kResInjected},
};

class WriteQrbPieces : public qrbtest::SessionTest, public ::testing::WithParamInterface<PieceCase> {
protected:
    std::unique_ptr<hostkit::CodecHooks> makeCodecs() override {
        auto codecs = std::make_unique<PieceConversion>();
        conversion_ = codecs.get();
        return codecs;
    }
    PieceConversion* conversion_ = nullptr;
};

// What the file's data must be: the bytes delivered, silence to the promised
// length, each pair of bytes swapped, a last odd byte left out.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& delivered, std::uint32_t dataSize) {
    std::vector<std::uint8_t> plain = delivered;
    plain.resize(dataSize, 0);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
        out.push_back(plain[i + 1]);
        out.push_back(plain[i]);
    }
    return out;
}

TEST_P(WriteQrbPieces, TheDataIsStoredAsTheConversionDeliveredIt) {
    const PieceCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.delivered);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    conversion_->bytes = bytes;
    conversion_->pieces = c.pieces;
    conversion_->dataSize = c.dataSize;
    conversion_->compressed = c.compressed;

    IKelWriter* writer = make<IKelWriter>(kAgentClassId, IKelWriter::kIid);
    ASSERT_NE(writer, nullptr);
    auto* source = new hostkit::MemoryStream();
    HostFormat* format = new hostkit::FormatObject(qrbtest::PcmDescription(8000, 1, 4));
    const std::uint32_t failFrom = c.failFrom == kNoFailure ? kNoFailure : static_cast<std::uint32_t>(kHeaderBytes) + c.failFrom;
    auto* file = new FailingFile(failFrom);
    EXPECT_EQ(writer->WriteQrb(source, format, nullptr, file), c.expected);
    ASSERT_GE(file->bytes().size(), kHeaderBytes);
    const std::vector<std::uint8_t> data(file->bytes().begin() + kHeaderBytes, file->bytes().end());
    if (c.expected == kResOk) {
        EXPECT_EQ(data, Expected(bytes, c.dataSize));
    } else {
        // What reached the file before the failure is what belongs there.
        const std::vector<std::uint8_t> whole = c.compressed ? bytes : Expected(bytes, c.dataSize);
        ASSERT_LE(data.size(), whole.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.begin()));
        // A failing file never holds the whole data, and holds nothing past where it failed.
        if (c.failFrom != kNoFailure) {
            EXPECT_LT(data.size(), whole.size());
            EXPECT_LE(data.size(), c.failFrom);
        }
    }
    file->Release();
    format->Release();
    source->Release();
    writer->Release();
    expectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteQrbPieces, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PieceCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
