// The host kit's read-only streams over other streams (a data region and a
// pass-through): a write is refused and counts nothing, a read without a
// count place still reads, a source that claims more bytes than it was
// asked for is held to what was asked, and result codes have names for
// people whether the kit knows them or not.
#include <gtest/gtest.h>

#include <vector>

#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/pass_through_stream.h"
#include "hostkit/core/region_stream.h"
#include "hostkit/core/result_names.h"
#include "tests/support/fake_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills what it is asked for but claims twice as much.
class BoastfulStream : public qrbtest::ChunkedStream {
public:
    explicit BoastfulStream(Bytes bytes) : ChunkedStream(std::move(bytes), 1u << 20) {}
    KelResult KEL_CALL Read(void* buffer, std::uint32_t count, std::uint32_t* actual) override {
        const KelResult r = ChunkedStream::Read(buffer, count, actual);
        if (actual != nullptr) *actual *= 2;
        return r;
    }
};

class ReadOnlyStreamsTest : public qrbtest::StreamTest {};

TEST_F(ReadOnlyStreamsTest, WritesAreRefusedAndReadsHeldToWhatWasAsked) {
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto* source = new BoastfulStream(bytes);
    KelRef<HostStream> region;
    ASSERT_EQ(hostkit::RegionStream::Open(source, 2, 6, region), kResOk);
    auto* passing = new hostkit::PassThroughStream(source);
    for (HostStream* s : {region.get(), static_cast<HostStream*>(passing)}) {
        std::uint32_t actual = 99;
        EXPECT_EQ(s->Write(bytes.data(), 2, &actual), kResNotImplemented);
        EXPECT_EQ(actual, 0u);
        EXPECT_EQ(s->Write(bytes.data(), 2, nullptr), kResNotImplemented);
    }

    std::uint8_t got[4] = {};
    std::uint32_t actual = 0;
    ASSERT_EQ(region->Read(got, 3, &actual), kResOk);
    EXPECT_EQ(actual, 3u) << "the region believed its source's claim";
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[2], 5);
    std::uint32_t position = 0;
    ASSERT_EQ(region->GetPosition(&position), kResOk);
    EXPECT_EQ(position, 3u);
    // Without a count place the bytes still come, and the position moves by them.
    ASSERT_EQ(region->Read(got, 2, nullptr), kResOk);
    EXPECT_EQ(got[0], 6);
    ASSERT_EQ(region->GetPosition(&position), kResOk);
    EXPECT_EQ(position, 5u);

    ASSERT_EQ(source->SetPosition(0), kResOk);
    ASSERT_EQ(passing->Read(got, 4, &actual), kResOk);
    EXPECT_EQ(actual, 4u) << "the pass-through believed its source's claim";
    EXPECT_EQ(got[3], 4);
    ASSERT_EQ(passing->Read(got, 1, nullptr), kResOk);
    EXPECT_EQ(got[0], 5);

    passing->Release();
    region.reset();
    EXPECT_EQ(source->refCount(), 1u);
    source->Release();
}

TEST(ResultNames, KnownCodesByNameAndOthersInHex) {
    const struct {
        KelResult code;
        const char* name;
    } cases[] = {
        {kResOk, "kResOk"},
        {hostkit::kResHostNoSpace, "kResHostNoSpace"},
        {hostkit::kResInjected, "kResInjected"},
        {0x8004ABCDu, "0x8004ABCD"},
        {0x00000007u, "0x00000007"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostkit::ResultName(c.code), c.name);
}

}  // namespace
