// The host's data streams over a region of a file, and the description the
// host prepares for QRB data.
#include <gtest/gtest.h>

#include <numeric>

#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "kel/ref.h"
#include "kel/sound_services.h"
#include "tests/support/session_fixture.h"

namespace {

using hostkit::MemoryStream;
using qrbtest::SessionTest;

// Opens region streams through the host's sound services over a 100-byte source in which byte i
// holds the value i, so a byte read back tells which source position it came from.
class DataStreamTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        ASSERT_EQ(services_.createFrom(host().callback(), kSoundServicesClassId), kResOk);
        std::vector<std::uint8_t> bytes(100);
        std::iota(bytes.begin(), bytes.end(), 0);
        source_.adopt(new MemoryStream(bytes));
    }
    void TearDown() override {
        // The members outlive TearDown, so the references are dropped here, before the session
        // they came from ends.
        services_.reset();
        source_.reset();
        SessionTest::TearDown();
    }
    // A region stream over [offset, offset + size) of the 100-byte source.
    HostStream* region(std::uint32_t offset, std::uint32_t size) {
        SoundFormatRecord description{};
        description.dataOffset = offset;
        description.dataSize = size;
        HostStream* stream = nullptr;
        // EXPECT is used because ASSERT cannot leave a function that returns a value. The caller
        // owns the stream and hands it to KelRef::Adopt.
        EXPECT_EQ(services_->OpenDataStream(&description, source_.get(), kDataStreamArg3, kDataStreamArg4, &stream),
                  kResOk);
        return stream;
    }
    KelRef<SoundServices> services_;
    KelRef<MemoryStream> source_;
};

std::vector<std::uint8_t> Span(std::uint8_t first, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::iota(out.begin(), out.end(), first);
    return out;
}

TEST_F(DataStreamTest, PositionsAreRelativeToTheRegion) {
    auto stream = KelRef<HostStream>::Adopt(region(30, 50));
    std::uint32_t end = 0;
    ASSERT_EQ(stream->GetEnd(&end), kResOk);
    EXPECT_EQ(end, 50u);
    std::vector<std::uint8_t> buffer(5);
    // Region position 10 is source byte 30 + 10 = 40, and reading 5 bytes from there leaves the
    // position at 15.
    ASSERT_EQ(stream->SetPosition(10), kResOk);
    std::uint32_t got = 0;
    ASSERT_EQ(stream->Read(buffer.data(), 5, &got), kResOk);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(buffer, Span(40, 5));
    std::uint32_t position = 0;
    ASSERT_EQ(stream->GetPosition(&position), kResOk);
    EXPECT_EQ(position, 15u);
}

TEST_F(DataStreamTest, ReadsStopAtTheRegionsEnd) {
    auto stream = KelRef<HostStream>::Adopt(region(30, 50));
    std::vector<std::uint8_t> buffer(60, 0xEE);
    std::uint32_t got = 0;
    // A short read reports the end of the data and still delivers the 50 bytes there are, so the
    // count matters as well as the result.
    EXPECT_EQ(stream->Read(buffer.data(), 60, &got), kResEndOfData);
    EXPECT_EQ(got, 50u);
    buffer.resize(got);
    EXPECT_EQ(buffer, Span(30, 50));
    EXPECT_EQ(stream->Read(buffer.data(), 1, &got), kResEndOfData);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(stream->SetPosition(51), kResOk);
}

// The member end is the length expected after clamping, counted from the region's start; it is not
// a source position.
struct Clamp {
    std::uint32_t offset, size, end;
};

TEST_F(DataStreamTest, RegionsNeverReachPastTheSourcesEnd) {
    // From offset 90 just 10 of the 50 bytes remain; offsets 100 and 200 leave none. In the last
    // case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so an end found by plain addition would
    // seem to lie inside the source.
    for (const Clamp& c : {Clamp{90, 50, 10}, Clamp{100, 5, 0}, Clamp{200, 5, 0}, Clamp{0, 0xFFFFFFFFu, 100},
                           Clamp{0xFFFFFFF0u, 0x20, 0}}) {
        SCOPED_TRACE(c.offset);
        auto stream = KelRef<HostStream>::Adopt(region(c.offset, c.size));
        std::uint32_t end = 99;
        ASSERT_EQ(stream->GetEnd(&end), kResOk);
        EXPECT_EQ(end, c.end);
        std::vector<std::uint8_t> buffer(200);
        std::uint32_t got = 0;
        stream->Read(buffer.data(), 200, &got);
        EXPECT_EQ(got, c.end);
    }
}

TEST_F(DataStreamTest, PreparedQrbDataCarriesTheRegisteredCompression) {
    SoundFormatRecord description{};
    description.sampleType = kAgentClassId;
    // The output points into the record that is also the input, so the answer lands in the
    // description itself.
    ASSERT_EQ(services_->PrepareDescription(kPrepareArg1, kPrepareArg2, &description, &description.compressionType),
              kResOk);
    EXPECT_EQ(description.compressionType, kDecompressorClassId);
    // Data of another sample type has no compression the host knows.
    SoundFormatRecord other{};
    other.sampleType = kCompressorId;
    ASSERT_EQ(services_->PrepareDescription(kPrepareArg1, kPrepareArg2, &other, &other.compressionType), kResOk);
    EXPECT_TRUE(GuidIsNull(other.compressionType));
}

}  // namespace
