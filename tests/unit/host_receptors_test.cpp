// The host kit's receptors as the module meets them: each mode takes the
// offer it can use and refuses one it cannot, and a call it cannot answer
// gets kResBadParameter and changes nothing it collected.
#include "hostkit/core/host_receptors.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hostkit/core/dict.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "kel/ids.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::ReceptorMode;
using hostkit::StreamSoundReceptor;

// Puts receptors through format negotiation in each mode, through calls they must refuse, and
// through keeping a stream to read later. Negotiation works in place: the receptor moves its
// choice to the first slot of the caller's lists, and that slot is what the tests compare. The
// refusal test shares its receptors among all rows and checks their counters once at the end, so
// one row that changed something fails the whole. Objects are reference counted, and each test
// releases what it made.
class HostReceptorsTest : public qrbtest::StreamTest {};

// A type that no mode looks for; it stands first in some offers so that a receptor has to search
// past it.
constexpr KelGuid kOther{0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

struct NegotiationCase {
    const char* name;
    ReceptorMode mode;
    std::vector<KelGuid> sampleTypes;
    std::vector<KelGuid> compressionTypes;
    KelResult expected;
    // What the first slot must hold after the call. For a refused offer this is simply the type
    // that was first in the list, as a refusal leaves the lists alone.
    KelGuid chosenSample;
    KelGuid chosenCompression;
};

// In the accepted rows a wanted type that has company stands second, so success needs the first
// slot rewritten: {kOther, kAgentClassId} must come back with kAgentClassId in front.
const NegotiationCase kNegotiations[] = {
    {"whole file takes the agent's type and no compression", ReceptorMode::WholeFile, {kOther, kAgentClassId},
     {kDecompressorClassId, kNullGuid}, kResOk, kAgentClassId, kNullGuid},
    {"whole file needs the agent's type", ReceptorMode::WholeFile, {kOther, kNullGuid}, {kNullGuid},
     hostkit::kResHostBadFormat, kOther, kNullGuid},
    {"whole file needs an offer without compression", ReceptorMode::WholeFile, {kAgentClassId},
     {kDecompressorClassId}, hostkit::kResHostBadFormat, kAgentClassId, kDecompressorClassId},
    {"plain takes no special type and no compression", ReceptorMode::Plain, {kAgentClassId, kNullGuid},
     {kDecompressorClassId, kNullGuid}, kResOk, kNullGuid, kNullGuid},
    {"plain needs no special type", ReceptorMode::Plain, {kAgentClassId}, {kNullGuid}, hostkit::kResHostBadFormat,
     kAgentClassId, kNullGuid},
    {"decode takes a compression", ReceptorMode::Decode, {kNullGuid}, {kNullGuid, kDecompressorClassId}, kResOk,
     kNullGuid, kDecompressorClassId},
    {"decode needs a compression", ReceptorMode::Decode, {kNullGuid}, {kNullGuid}, hostkit::kResHostBadFormat,
     kNullGuid, kNullGuid},
};

TEST_F(HostReceptorsTest, EachModeTakesTheOfferItCanUseAndRefusesTheRest) {
    for (const NegotiationCase& c : kNegotiations) {
        SCOPED_TRACE(c.name);
        auto* receptor = new StreamSoundReceptor(c.mode);
        // Copies, because NegotiateFormat writes into the lists it is given and the table is
        // const.
        std::vector<KelGuid> samples = c.sampleTypes;
        std::vector<KelGuid> compressions = c.compressionTypes;
        std::int32_t rate = 22050;
        EXPECT_EQ(receptor->NegotiateFormat(1, &rate, 0, 0, nullptr, static_cast<std::int32_t>(samples.size()),
                                            samples.data(), static_cast<std::int32_t>(compressions.size()),
                                            compressions.data()),
                  c.expected);
        EXPECT_EQ(samples[0], c.chosenSample);
        EXPECT_EQ(compressions[0], c.chosenCompression);
        // Holds for the refused rows too: an offer turned down with kResHostBadFormat is still
        // noted, unlike one refused with kResBadParameter.
        EXPECT_EQ(receptor->received().offeredRate, 22050);
        EXPECT_EQ(receptor->received().offeredSampleSize, 0) << "no sizes were offered";
        receptor->Release();
    }
}

TEST_F(HostReceptorsTest, CallsAReceptorCannotAnswerAreRefused) {
    auto* stream = new StreamSoundReceptor(ReceptorMode::Plain, false);
    // The 8 is the size of the buffer lent, which the row that commits 9 bytes goes just beyond.
    auto* buffers = new hostkit::BufferSoundReceptor(ReceptorMode::Plain, true, 8);
    auto* anchors = new hostkit::AnchorReceptor();
    KelGuid types[] = {kNullGuid};
    std::uint32_t a = 0, b = 0;
    // Has a frame but no label, so the label is all that PutAnchor can miss.
    auto* labelless = new hostkit::Dict();
    const std::int32_t frame = 10;
    labelless->Put(kDictTypeInt32, &frame, kDictInt32Size, "Anchor_FrameStart");
    // Memory the receptor did not lend, used to commit from a wrong address.
    std::uint8_t foreign[8] = {};
    const struct {
        const char* name;
        std::function<KelResult()> call;
    } cases[] = {
        {"negotiation without sample types", [&] { return stream->NegotiateFormat(0, nullptr, 0, 0, nullptr, 1, nullptr, 1, types); }},
        {"negotiation without compressions", [&] { return stream->NegotiateFormat(0, nullptr, 0, 0, nullptr, 1, types, 0, types); }},
        {"no format", [&] { return stream->SetFormat(nullptr); }},
        {"no stream", [&] { return stream->SetStream(nullptr); }},
        {"no place for a buffer", [&] { return buffers->GetBuffer(4, nullptr, &b); }},
        {"a commit before any buffer was lent", [&] { return buffers->CommitBuffer(foreign, 1); }},
        {"a commit of another buffer", [&] {
             void* lent = nullptr;
             // Lends a buffer first, so that the wrong address is the reason for the refusal and
             // not the lack of a loan.
             EXPECT_EQ(buffers->GetBuffer(4, &lent, &b), kResOk);
             return buffers->CommitBuffer(foreign, 1);
         }},
        {"a commit of more than the buffer holds", [&] {
             void* lent = nullptr;
             EXPECT_EQ(buffers->GetBuffer(4, &lent, &b), kResOk);
             // Only 4 bytes were asked for, but the limit tried here is the buffer's 8: 9 is the
             // first count that cannot fit.
             return buffers->CommitBuffer(lent, 9);
         }},
        {"anchors begun without places", [&] { return anchors->BeginAnchors(&a, nullptr); }},
        {"no anchor", [&] { return anchors->PutAnchor(nullptr); }},
        {"an anchor without a label", [&] { return anchors->PutAnchor(labelless); }},
        {"a stream receptor asked for anchors it has none of", [&] {
             void* out = nullptr;
             const KelResult r = stream->QueryInterface(&IKelReceptorAnchor::kIid, &out);
             EXPECT_EQ(out, nullptr);
             // Turns the expected kResNoInterface into the code the loop compares with; a kResOk
             // would pass through unchanged and fail the row.
             return r == kResNoInterface ? kResBadParameter : r;
         }},
    };
    // Rows run in table order on shared receptors, so the commit before any loan has to stay ahead
    // of the rows that call GetBuffer.
    for (const auto& c : cases) EXPECT_EQ(c.call(), kResBadParameter) << c.name;
    EXPECT_EQ(stream->received().negotiations, 0);
    EXPECT_EQ(stream->received().formats, 0);
    EXPECT_EQ(stream->streams(), 0);
    // Two buffers were lent in the rows above, yet nothing may be collected, because no commit was
    // accepted.
    EXPECT_TRUE(buffers->commits().empty());
    EXPECT_TRUE(buffers->received().bytes.empty());
    EXPECT_EQ(anchors->begins(), 0);
    EXPECT_TRUE(anchors->anchors().empty());
    labelless->Release();
    anchors->Release();
    buffers->Release();
    stream->Release();
}

TEST_F(HostReceptorsTest, AKeptStreamIsReadWhenAskedAndLetGo) {
    auto* receptor = new StreamSoundReceptor(ReceptorMode::Plain, false, 3);
    // Must come before SetStream, which otherwise reads the stream at once instead of holding it.
    receptor->keepStream(true);
    EXPECT_EQ(receptor->readKept(), kResBadParameter) << "nothing is kept yet";
    auto* first = new hostkit::MemoryStream(std::vector<std::uint8_t>{1, 2, 3});
    auto* second = new hostkit::MemoryStream(std::vector<std::uint8_t>{4, 5, 6, 7, 8});
    ASSERT_EQ(receptor->SetStream(first), kResOk);
    ASSERT_EQ(receptor->SetStream(second), kResOk);
    // The count of 1 is the test's own reference: setting the second stream released the
    // receptor's hold on the first, which was not read.
    EXPECT_EQ(first->refCount(), 1u) << "the stream kept first was not let go";
    EXPECT_EQ(receptor->keptStream(), second);
    EXPECT_TRUE(receptor->received().bytes.empty()) << "a kept stream is read only when asked";
    EXPECT_EQ(receptor->readKept(), kResOk);
    // With chunks of 3 the five bytes need more than one read, 3 and then 2, so this also shows
    // that the pieces are joined in order.
    EXPECT_EQ(receptor->received().bytes, (std::vector<std::uint8_t>{4, 5, 6, 7, 8}));
    // Reading also ends the keeping: the receptor's reference is gone and only the test's remains,
    // so a later readKept would need a new SetStream.
    EXPECT_EQ(second->refCount(), 1u);
    EXPECT_EQ(receptor->keptStream(), nullptr);
    first->Release();
    second->Release();
    receptor->Release();
}

}  // namespace
