// The host kit's source readers deliver one form of sound to a receptor: a
// call without its receptor or of another receptor type is refused before
// the source is opened, a receptor that wants another form is refused and
// one whose format or stream step fails ends the delivery with its code, one
// without anchors takes the sound without them, and a failing anchor step
// ends the delivery with its code after what came before.
#include <gtest/gtest.h>

#include <vector>

#include "hostkit/core/host_receptors.h"
#include "hostkit/core/memory_stream.h"
#include "hostkit/core/source_reader.h"
#include "kel/ids.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;

// A source of a few plain bytes and two anchors.
class MemorySource : public hostkit::SourceReader {
public:
    MemorySource() : SourceReader("MemorySource") {}
    int opens = 0;

protected:
    KelResult openSound(SoundFormatRecord& d, KelRef<HostStream>& stream, std::vector<hostkit::SourceAnchor>& anchors) override {
        ++opens;
        d = SoundFormatRecord{};
        d.sampleRate = 8000;
        d.bitsPerSample = 16;
        d.channels = 1;
        stream.adopt(new hostkit::MemoryStream(std::vector<std::uint8_t>{1, 2, 3, 4}));
        anchors = {{0, "start"}, {1, "next"}};
        return kResOk;
    }
};

// Takes the offer, then says it chose a sample type or compression that was
// not offered.
class ContraryReceptor : public StreamSoundReceptor {
public:
    explicit ContraryReceptor(bool compression) : StreamSoundReceptor(ReceptorMode::Plain, true), compression_(compression) {}
    KelResult KEL_CALL NegotiateFormat(std::int32_t rateCount, std::int32_t* rates, std::uint32_t flags,
                                       std::int32_t sizeCount, std::int32_t* sizes, std::int32_t sampleTypeCount,
                                       KelGuid* sampleTypes, std::int32_t compressionTypeCount,
                                       KelGuid* compressionTypes) override {
        const KelResult r = StreamSoundReceptor::NegotiateFormat(rateCount, rates, flags, sizeCount, sizes,
                                                                 sampleTypeCount, sampleTypes, compressionTypeCount,
                                                                 compressionTypes);
        (compression_ ? compressionTypes : sampleTypes)[0] = kAgentClassId;
        return r;
    }

private:
    bool compression_;
};

class SourceReaderDeliveryTest : public qrbtest::StreamTest {};

TEST_F(SourceReaderDeliveryTest, CallsWithoutTheirReceptorOrTypeAreRefusedBeforeTheSourceOpens) {
    auto* source = new MemorySource();
    auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, true);
    std::uint32_t count = 0;
    KelGuid iid = kNullGuid;
    EXPECT_EQ(source->GetReceptorTypeCount(nullptr), kResBadParameter);
    EXPECT_EQ(source->GetReceptorType(1, &iid), kResBadParameter);
    EXPECT_EQ(source->GetReceptorType(0, nullptr), kResBadParameter);
    EXPECT_EQ(iid, kNullGuid);
    ASSERT_EQ(source->GetReceptorTypeCount(&count), kResOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(source->Import(nullptr, &IKelReceptorSoundStream::kIid), kResBadParameter);
    EXPECT_EQ(source->Import(receptor, nullptr), kResBadParameter);
    EXPECT_EQ(source->Import(receptor, &IKelReceptorSoundBuffer::kIid), kResBadParameter);
    EXPECT_EQ(source->opens, 0);
    EXPECT_EQ(receptor->received().negotiations, 0);
    receptor->Release();
    source->Release();
}

TEST_F(SourceReaderDeliveryTest, AReceptorThatWantsAnotherFormOrFailsAStepIsGivenNoSound) {
    const struct {
        const char* name;
        bool contrary;
        bool compression;     // what a contrary receptor changes
        const char* failing;  // the receptor call that fails, if any
        KelResult expected;
        int formats;          // formats the receptor was given
    } cases[] = {
        {"another sample type", true, false, nullptr, kResReceptorRejected, 0},
        {"another compression", true, true, nullptr, kResReceptorRejected, 0},
        {"a failing negotiation", false, false, "Receptor::NegotiateFormat", hostkit::kResInjected, 0},
        {"a format that cannot be set", false, false, "Receptor::SetFormat", hostkit::kResInjected, 0},
        {"a stream that cannot be set", false, false, "Receptor::SetStream", hostkit::kResInjected, 1},
    };
    for (const auto& c : cases) {
        auto* source = new MemorySource();
        StreamSoundReceptor* receptor =
            c.contrary ? new ContraryReceptor(c.compression) : new StreamSoundReceptor(ReceptorMode::Plain, true);
        if (c.failing != nullptr)
            hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, c.failing);
        EXPECT_EQ(source->Import(receptor, &IKelReceptorSoundStream::kIid), c.expected) << c.name;
        hostkit::Faults::instance().reset();
        EXPECT_EQ(receptor->received().formats, c.formats) << c.name;
        EXPECT_TRUE(receptor->received().bytes.empty()) << c.name;
        EXPECT_TRUE(receptor->anchorReceptor()->anchors().empty()) << c.name;
        receptor->Release();
        source->Release();
    }
}

TEST_F(SourceReaderDeliveryTest, AnchorsGoWhereTheyCanAndAFailingStepEndsTheDelivery) {
    const struct {
        const char* name;
        bool withAnchors;
        const char* failing;  // the receptor call that fails, if any
        std::size_t anchors;
        KelResult expected;
    } cases[] = {
        {"all anchors", true, nullptr, 2, kResOk},
        {"a receptor without anchors", false, nullptr, 0, kResOk},
        {"no anchor receptor to be had", true, "Receptor::QueryInterface", 0, hostkit::kResInjected},
        {"anchors that cannot begin", true, "Receptor::BeginAnchors", 0, hostkit::kResInjected},
        {"an anchor that cannot be put", true, "Receptor::PutAnchor", 0, hostkit::kResInjected},
        {"anchors that cannot end", true, "Receptor::EndAnchors", 2, hostkit::kResInjected},
    };
    for (const auto& c : cases) {
        auto* source = new MemorySource();
        auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, c.withAnchors);
        if (c.failing != nullptr)
            hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, c.failing);
        EXPECT_EQ(source->Import(receptor, &IKelReceptorSoundStream::kIid), c.expected) << c.name;
        hostkit::Faults::instance().reset();
        // The sound itself came before the anchors.
        EXPECT_EQ(receptor->received().bytes, (std::vector<std::uint8_t>{1, 2, 3, 4})) << c.name;
        const std::size_t anchors = c.withAnchors ? receptor->anchorReceptor()->anchors().size() : 0;
        EXPECT_EQ(anchors, c.anchors) << c.name;
        receptor->Release();
        source->Release();
    }
}

}  // namespace
