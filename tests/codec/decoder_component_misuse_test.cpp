// The host's decoder component called wrongly: asked for another interface,
// opened without its stream or argument, decoding or restarting before it
// is open, into a buffer that is not there. Each is refused with its code
// and counts no bytes; input that holds no frames ends the decoding, a
// failing read or restart is passed on, a stream that claims more bytes
// than it was asked for is taken at no more than it was asked, and frames
// that change their rate part-way are a bad format, before and after a restart.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/codec/decoder_component.h"
#include "hostkit/core/host.h"
#include "hostkit/core/host_results.h"
#include "hostkit/core/memory_stream.h"
#include "kel/decoder.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"
#include "tests/support/fake_streams.h"

namespace {

using hostkit::DecoderOutputBuffer;

// The fixture takes its decoders from the host it inherits, so the tests reach the component
// through the host's own class lookup and reference counting.
class DecoderComponentMisuseTest : public qrbtest::CodecHostTest {
protected:
    // Asks the host's callback for the decoder class by its id. A failed creation is recorded
    // without ending the test and leaves out null, which is why callers assert on the pointer
    // before using it. The caller owns the reference and must Release it.
    DecoderComponent* makeDecoder() {
        void* out = nullptr;
        EXPECT_EQ(host_->callback()->CreateInstance(&kDecoderClassId, &DecoderComponent::kIid, &out), kResOk);
        return static_cast<DecoderComponent*>(out);
    }
};

TEST_F(DecoderComponentMisuseTest, OnlyTheDecoderInterfaceIsMade) {
    // A junk value that is not null, so the null check further down proves that the refused call
    // cleared it.
    void* out = &out;
    // With no place to put the result the call is a bad parameter, while a null interface id, on
    // the next line, counts as an interface that does not exist.
    EXPECT_EQ(host_->codecs()->createDecoder(*host_, &DecoderComponent::kIid, nullptr), kResBadParameter);
    EXPECT_EQ(host_->codecs()->createDecoder(*host_, nullptr, &out), kResNoInterface);
    EXPECT_EQ(out, nullptr);
    // Set again because the call before cleared it; otherwise the last check would pass even if
    // nothing were written.
    out = &out;
    EXPECT_EQ(host_->callback()->CreateInstance(&kDecoderClassId, &SoundServices::kIid, &out), kResNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST_F(DecoderComponentMisuseTest, CallsWithoutTheirStreamArgumentOrBufferAreRefused) {
    DecoderComponent* decoder = makeDecoder();
    ASSERT_NE(decoder, nullptr);
    auto* stream = new hostkit::MemoryStream(std::vector<std::uint8_t>(64, 0));
    // The fill value shows up a refused decode that still writes to the start of the buffer.
    std::vector<std::uint8_t> bytes(256, 0x5A);
    DecoderOutputBuffer buffer{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    // This one claims 16 bytes but has no address, so it is a bad parameter. The next has neither
    // address nor size, which is allowed, so its decode gets as far as the check for an open
    // decoder.
    DecoderOutputBuffer missing{nullptr, 16};
    DecoderOutputBuffer none{nullptr, 0};
    std::uint32_t produced = 99;
    // No case ever opens the decoder, so the table also fixes the order of the checks. A null
    // buffer, a null count or a buffer without bytes gives kResBadParameter although the decoder
    // is closed too: arguments are looked at before the open state.
    const struct {
        const char* name;
        std::function<KelResult()> call;
        KelResult expected;
    } cases[] = {
        {"open without a stream", [&] { return decoder->DecoderOpen(nullptr, &kDecoderArgumentId, nullptr); }, kResBadParameter},
        {"open without an argument", [&] { return decoder->DecoderOpen(stream, nullptr, nullptr); }, kResBadParameter},
        {"open with another argument", [&] { return decoder->DecoderOpen(stream, &kCompressorId, nullptr); }, kResBadParameter},
        {"decode before open", [&] { return decoder->DecoderDecode(&buffer, &produced); }, hostkit::kResHostNotOpen},
        {"decode of nothing before open", [&] { return decoder->DecoderDecode(&none, &produced); }, hostkit::kResHostNotOpen},
        {"restart before open", [&] { return decoder->DecoderOp4(); }, hostkit::kResHostNotOpen},
        {"decode into no buffer", [&] { return decoder->DecoderDecode(nullptr, &produced); }, kResBadParameter},
        {"decode without a count", [&] { return decoder->DecoderDecode(&buffer, nullptr); }, kResBadParameter},
        {"decode into a buffer without bytes", [&] { return decoder->DecoderDecode(&missing, &produced); }, kResBadParameter},
    };
    for (const auto& c : cases) {
        produced = 99;
        EXPECT_EQ(c.call(), c.expected) << c.name;
        // A refused call may clear the count or leave it alone, but may not report bytes. Cases
        // that do not pass the count keep the 99.
        EXPECT_TRUE(produced == 0 || produced == 99) << c.name;
        EXPECT_EQ(bytes[0], 0x5A) << c.name;
    }
    // The one reference left is the test's own, and the read count below shows that the opens were
    // refused before any input was taken.
    EXPECT_EQ(stream->refCount(), 1u) << "a refused open kept the stream";
    EXPECT_EQ(stream->reads(), 0);
    EXPECT_EQ(decoder->DecoderClose(nullptr, nullptr), kResOk) << "closing a decoder never opened";
    stream->Release();
    decoder->Release();
}

TEST_F(DecoderComponentMisuseTest, InputWithoutFramesEndsAndAFailingReadIsPassedOn) {
    DecoderComponent* decoder = makeDecoder();
    ASSERT_NE(decoder, nullptr);
    std::vector<std::uint8_t> out(4608);
    DecoderOutputBuffer buffer{out.data(), static_cast<std::uint32_t>(out.size())};
    std::uint32_t produced = 99;

    // Zero bytes hold no frame sync, which needs a run of set bits, so the decoder uses up the
    // whole input without finding a frame. That is the end of the data, not a bad format.
    auto* junk = new qrbtest::ChunkedStream(std::vector<std::uint8_t>(3000, 0x00), 500);
    ASSERT_EQ(decoder->DecoderOpen(junk, &kDecoderArgumentId, nullptr), kResOk);
    EXPECT_EQ(decoder->DecoderDecode(&buffer, &produced), kResEndOfData);
    EXPECT_EQ(produced, 0u);
    // A restart reads the same stream again, from where it stands: at its end.
    ASSERT_EQ(decoder->DecoderOp4(), kResOk);
    EXPECT_EQ(decoder->DecoderDecode(&buffer, &produced), kResEndOfData);
    EXPECT_EQ(produced, 0u);
    ASSERT_EQ(decoder->DecoderClose(junk, nullptr), kResOk);
    EXPECT_EQ(junk->refCount(), 1u) << "a closed decoder kept its stream";
    junk->Release();

    // The same decoder is opened again, so this also shows that closing leaves it fit for another
    // stream.
    auto* failing = new hostkit::MemoryStream(std::vector<std::uint8_t>(3000, 0x00));
    ASSERT_EQ(decoder->DecoderOpen(failing, &kDecoderArgumentId, nullptr), kResOk);
    // Armed only after the open has succeeded, so the failure falls in the decode, which must
    // return the injected code itself and not turn it into an end of data.
    hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, "HostStream::Read");
    EXPECT_EQ(decoder->DecoderDecode(&buffer, &produced), hostkit::kResInjected);
    EXPECT_EQ(produced, 0u);
    hostkit::Faults::instance().reset();
    // Released while still open, unlike the first half, which closed it: the decoder has to give
    // up its stream on this path as well.
    decoder->Release();
    EXPECT_EQ(failing->refCount(), 1u) << "a released decoder kept its stream";
    failing->Release();
}

// Opens the stream, decodes it in blocks of 3000 bytes until a call returns something other than
// kResOk, and closes it again. The decoder and the stream stay the caller's, so one decoder can
// serve several runs.
std::vector<std::uint8_t> DecodeAll(DecoderComponent* decoder, HostStream* stream) {
    std::vector<std::uint8_t> pcm;
    std::vector<std::uint8_t> block(3000);
    EXPECT_EQ(decoder->DecoderOpen(stream, &kDecoderArgumentId, nullptr), kResOk);
    for (KelResult r = kResOk; r == kResOk;) {
        DecoderOutputBuffer buffer{block.data(), static_cast<std::uint32_t>(block.size())};
        std::uint32_t produced = 0;
        r = decoder->DecoderDecode(&buffer, &produced);
        EXPECT_TRUE(r == kResOk || r == kResEndOfData) << std::hex << r;
        EXPECT_LE(produced, block.size());
        // Appended before the result is tested by the loop, so bytes that arrive together with
        // kResEndOfData are kept.
        pcm.insert(pcm.end(), block.begin(), block.begin() + produced);
    }
    EXPECT_EQ(decoder->DecoderClose(stream, nullptr), kResOk);
    return pcm;
}

TEST_F(DecoderComponentMisuseTest, AReadClaimingMoreThanAskedIsTakenAtWhatWasAsked) {
    DecoderComponent* decoder = makeDecoder();
    ASSERT_NE(decoder, nullptr);
    const std::vector<std::uint8_t> bytes = qrbtest::ReadDataFile("mpeg/m2_22050_joint.mp3");
    ASSERT_FALSE(bytes.empty());
    auto* honest = new hostkit::MemoryStream(bytes);
    auto* overclaiming = new qrbtest::OverclaimingStream(bytes);
    const std::vector<std::uint8_t> expected = DecodeAll(decoder, honest);
    // Without this, two empty results would compare equal below and the test would show nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(DecodeAll(decoder, overclaiming) == expected) << "the same sound as from an honest stream";
    decoder->Release();
    honest->Release();
    overclaiming->Release();
}

TEST_F(DecoderComponentMisuseTest, ARateChangeMidWayIsABadFormat) {
    DecoderComponent* decoder = makeDecoder();
    ASSERT_NE(decoder, nullptr);
    const std::vector<std::uint8_t> first = qrbtest::ReadDataFile("mpeg/m2_22050_joint.mp3");
    const std::vector<std::uint8_t> second = qrbtest::ReadDataFile("mpeg/m1_44100_mono.mp3");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    auto* alone = new hostkit::MemoryStream(first);
    // The first file decoded alone is the reference for what may come out before the change of
    // rate.
    const std::vector<std::uint8_t> expected = DecodeAll(decoder, alone);
    std::vector<std::uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    auto* joined = new hostkit::MemoryStream(both);
    ASSERT_EQ(decoder->DecoderOpen(joined, &kDecoderArgumentId, nullptr), kResOk);
    // The second time from the start, after a restart.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint8_t> pcm;
        std::vector<std::uint8_t> block(3000);
        KelResult r = kResOk;
        while (r == kResOk) {
            DecoderOutputBuffer buffer{block.data(), static_cast<std::uint32_t>(block.size())};
            std::uint32_t produced = 0;
            r = decoder->DecoderDecode(&buffer, &produced);
            // Bytes delivered by the call that fails are kept too and compared with the reference.
            pcm.insert(pcm.end(), block.begin(), block.begin() + produced);
        }
        EXPECT_EQ(r, hostkit::kResHostBadFormat) << pass;
        // At most, not exactly, the reference: the decoder may meet the new rate before the last
        // of the first file's sound is out. It is an ASSERT because the comparison below would
        // otherwise run past the end of expected.
        ASSERT_LE(pcm.size(), expected.size()) << pass;
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), expected.begin())) << pass << ": the first file's sound";
        // The restart reads on from where the stream stands, so the stream has to be moved back
        // first. The second pass then shows that the restart also cleared the bad format, since
        // decoding must succeed again up to the same change.
        ASSERT_EQ(joined->SetPosition(0), kResOk);
        ASSERT_EQ(decoder->DecoderOp4(), kResOk);
    }
    EXPECT_EQ(decoder->DecoderClose(joined, nullptr), kResOk);
    decoder->Release();
    alone->Release();
    joined->Release();
}

}  // namespace
