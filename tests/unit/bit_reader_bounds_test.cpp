// The bit reader's guards: widths it cannot read or search for change
// nothing, and a stream that claims to have delivered more than it was asked
// for is held to what fits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kel/ref.h"
#include "module/bitstream/bit_reader.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::MemoryStream;

// The most bits one read returns.
constexpr std::int32_t kWordBits = 32;

class BitReaderBoundsTest : public qrbtest::StreamTest {};

// Reports more delivered than it was asked for whenever it filled the whole
// request; a short last read is reported as it is.
class OverReportingStream : public hostkit::MemoryStream {
public:
    explicit OverReportingStream(std::vector<std::uint8_t> bytes) : MemoryStream(std::move(bytes)) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        const KelResult r = MemoryStream::Read(buffer, count, actual);
        if (actual != nullptr && *actual == count) *actual = count + kExtra;
        return r;
    }
    static constexpr std::uint32_t kExtra = 4096;
};

const std::vector<std::uint8_t> kBytes = {0xFF, 0xFB, 0x90, 0x64, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

TEST_F(BitReaderBoundsTest, ReadsOfNoBitsOrMoreThanAWordGiveZeroAndDoNotMove) {
    const std::int32_t widths[] = {0, -1, kWordBits + 1, INT32_MIN};
    for (const std::int32_t width : widths) {
        SCOPED_TRACE(width);
        auto stream = KelRef<MemoryStream>::Adopt(new MemoryStream(kBytes));
        CQrbBitReader reader(stream.get());
        EXPECT_EQ(reader.ReadBits(width), 0u);
        EXPECT_EQ(reader.bitPosition(), 0);
        // After a few bits (the reader mid-byte) as well.
        EXPECT_EQ(reader.ReadBits(3), 0x7u);
        EXPECT_EQ(reader.ReadBits(width), 0u);
        EXPECT_EQ(reader.bitPosition(), 3);
        EXPECT_EQ(reader.ReadBits(13), 0x1FFBu);
    }
}

TEST_F(BitReaderBoundsTest, SyncPatternsOfNoBitsOrAFullWordAreNeverFound) {
    const std::int32_t widths[] = {0, -3, kWordBits, kWordBits + 1};
    for (const std::int32_t width : widths) {
        SCOPED_TRACE(width);
        auto stream = KelRef<MemoryStream>::Adopt(new MemoryStream(kBytes));
        CQrbBitReader reader(stream.get());
        EXPECT_FALSE(reader.FindSync(0, width));
        EXPECT_FALSE(reader.CheckSync(0, width));
        EXPECT_EQ(reader.bitPosition(), 0);
        // The widest pattern that can be searched for still is.
        EXPECT_TRUE(reader.CheckSync(0x7FFDC832u, kWordBits - 1));
    }
}

TEST_F(BitReaderBoundsTest, ASyncAtTheVeryEndIsNotFoundOnceTheDataHasEnded) {
    // The pattern lies in the last two bytes; reading it reaches the end
    // without passing it, a longer read would.
    auto stream = KelRef<MemoryStream>::Adopt(new MemoryStream(std::vector<std::uint8_t>{0x00, 0xFF, 0xE0}));
    CQrbBitReader reader(stream.get());
    EXPECT_TRUE(reader.CheckSync(0x00, 8));
    EXPECT_TRUE(reader.CheckSync(0xFFE0, 16));
    EXPECT_FALSE(reader.CheckSync(0x0000, 16)) << "a pattern of bits past the end matched";
}

TEST_F(BitReaderBoundsTest, ADeliveryClaimedLargerThanTheRequestKeepsOnlyTheBytesThatFit) {
    std::vector<std::uint8_t> bytes(3 * CQrbBitReader::kBufferBytes + 7);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + 3);
    auto stream = KelRef<OverReportingStream>::Adopt(new OverReportingStream(bytes));
    CQrbBitReader reader(stream.get());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(reader.ReadBits(8), bytes[i]) << "byte " << i;
    }
    EXPECT_FALSE(reader.endOfData());
    EXPECT_EQ(reader.ReadBits(8), 0u);
    EXPECT_TRUE(reader.endOfData());
}

}  // namespace
