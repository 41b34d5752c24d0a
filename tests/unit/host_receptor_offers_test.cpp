// What the host kit's receptors note of an offer and of anchors: the first
// rate and sample size offered only where a count and a list say there is
// one, refused offers and anchors noted nowhere, a receptor that reads in
// chunks of no bytes still reads, and one with no buffer lends none.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hostkit/core/dict.h"
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;

// Feeds receptors offers, anchors, a stream and buffer requests at the edges of what they accept,
// then reads back what they recorded. Each receptor is made with new, driven through the interface
// a module would call, inspected through its host-side accessors and released last. The anchor
// receptor is reached through the sound receptor that owns it.
class HostReceptorOffersTest : public qrbtest::StreamTest {};

TEST_F(HostReceptorOffersTest, TheFirstRateAndSizeAreNotedOnlyWhereThereIsOne) {
    std::int32_t rates[] = {44100, 22050};
    std::int32_t sizes[] = {16, 8};
    // One array serves as both the sample type list and the compression list. NegotiateFormat puts
    // its choice in the first slot, and Plain chooses kNullGuid for both, so the array stays good
    // for every row.
    KelGuid types[] = {kNullGuid};
    const struct {
        const char* name;
        std::int32_t rateCount;
        std::int32_t* rates;
        std::int32_t sizeCount;
        std::int32_t* sizes;
        // The expected note, 0 where nothing usable was offered: 2 rates with a list give 44100,
        // the first of them, while 2 without a list give 0.
        std::int32_t rate;
        std::int32_t size;
    } cases[] = {
        {"both", 2, rates, 2, sizes, 44100, 16},
        {"counts without lists", 2, nullptr, 2, nullptr, 0, 0},
        {"lists without counts", 0, rates, 0, sizes, 0, 0},
    };
    for (const auto& c : cases) {
        auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, false);
        EXPECT_EQ(receptor->NegotiateFormat(c.rateCount, c.rates, 0, c.sizeCount, c.sizes, 1, types, 1, types), kResOk)
            << c.name;
        EXPECT_EQ(receptor->received().offeredRate, c.rate) << c.name;
        EXPECT_EQ(receptor->received().offeredSampleSize, c.size) << c.name;
        receptor->Release();
    }
}

TEST_F(HostReceptorOffersTest, RefusedOffersAndAnchorsAreNotedNowhere) {
    // The true asks for an anchor receptor as well, which the second half of the test needs.
    auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, true);
    KelGuid types[] = {kNullGuid};
    const struct {
        const char* name;
        std::int32_t sampleCount;
        KelGuid* samples;
        std::int32_t compressionCount;
        KelGuid* compressions;
    } offers[] = {
        {"no sample type list", 1, nullptr, 1, types},
        {"no compression list", 1, types, 1, nullptr},
        {"no sample types counted", 0, types, 1, types},
    };
    for (const auto& o : offers)
        EXPECT_EQ(receptor->NegotiateFormat(1, nullptr, 0, 0, nullptr, o.sampleCount, o.samples, o.compressionCount,
                                            o.compressions),
                  kResBadParameter)
            << o.name;
    // Three refusals leave the count at 0, so negotiations counts offers that were accepted as
    // well formed, not calls.
    EXPECT_EQ(receptor->received().negotiations, 0);
    EXPECT_TRUE(receptor->received().offeredSampleTypes.empty());

    hostkit::AnchorReceptor* anchors = receptor->anchorReceptor();
    ASSERT_NE(anchors, nullptr);
    // Carries a label but no frame, so the missing frame is the only reason PutAnchor has to
    // refuse it.
    auto* frameless = new hostkit::Dict();
    ASSERT_EQ(frameless->Put(kDictTypeText, "label", 0, "Anchor_Label"), kResOk);
    auto* notADict = new hostkit::MemoryStream();
    std::uint32_t a = 0;
    EXPECT_EQ(anchors->BeginAnchors(nullptr, &a), kResBadParameter);
    EXPECT_EQ(anchors->PutAnchor(frameless), kResBadParameter) << "an anchor without a frame";
    // The pointer claims to be a dictionary while the object is a stream, so the refusal cannot
    // rest on the type of the pointer.
    EXPECT_EQ(anchors->PutAnchor(reinterpret_cast<HostDict*>(static_cast<IKelUnknown*>(notADict))), kResBadParameter)
        << "an object that is no dictionary";
    EXPECT_EQ(anchors->begins(), 0);
    EXPECT_TRUE(anchors->anchors().empty());
    // The anchor receptor is the one handed out, with a reference of its own.
    void* out = nullptr;
    ASSERT_EQ(receptor->QueryInterface(&IKelReceptorAnchor::kIid, &out), kResOk);
    EXPECT_EQ(out, static_cast<IKelReceptorAnchor*>(anchors));
    // Gives back only the reference the query added; the pointer from anchorReceptor() is borrowed
    // from the receptor.
    static_cast<IKelReceptorAnchor*>(out)->Release();
    notADict->Release();
    frameless->Release();
    receptor->Release();
}

TEST_F(HostReceptorOffersTest, ChunksOfNoBytesReadAByteAtATimeAndNoBufferLendsNone) {
    auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, false, 0);
    auto* stream = new qrbtest::ChunkedStream({1, 2, 3, 4}, 64);
    ASSERT_EQ(receptor->SetStream(stream), kResOk);
    EXPECT_EQ(receptor->received().bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Four bytes at one byte a read take four reads. The check allows more, since a further read
    // may be needed to meet the end.
    EXPECT_GE(stream->reads, 4) << "a receptor asked for no bytes a read read more";
    stream->Release();
    receptor->Release();

    auto* buffers = new hostkit::BufferSoundReceptor(ReceptorMode::Plain, false, 0);
    // Both places are primed, here with an address and below with 99, so the null and the 0
    // checked afterwards must have been written by the call.
    void* lent = &lent;
    std::uint32_t size = 99;
    EXPECT_EQ(buffers->GetBuffer(4, &lent, nullptr), kResBadParameter);
    ASSERT_EQ(buffers->GetBuffer(4, &lent, &size), kResOk);
    EXPECT_EQ(lent, nullptr);
    EXPECT_EQ(size, 0u);
    // Only one request of 4 is listed: the call without a size place was not noted, and the one
    // that succeeded was, although it lent nothing.
    EXPECT_EQ(buffers->requests(), (std::vector<std::uint32_t>{4}));
    buffers->Release();
}

}  // namespace
