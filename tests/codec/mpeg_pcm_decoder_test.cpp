// The host kit's streaming MPEG decoder used wrongly or over data it cannot
// follow: read before it is opened or after it is closed, over frames whose
// sample rate or channel count changes, over a source whose read fails
// mid-way, and over a sound that ends inside its own lead-in.
#include "hostkit/codec/mpeg_pcm_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hostkit/mpeg/mpeg_header.h"
#include "playback_support.h"
#include "tests/support/fake_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlockBytes = 3000;

class MpegPcmDecoderTest : public qrbtest::StreamTest {
protected:
    // Reads until the decoder ends or fails; the result of the last read.
    static KelResult ReadAll(hostkit::MpegPcmDecoder& decoder, Bytes& pcm) {
        pcm.clear();
        Bytes block(kBlockBytes);
        for (;;) {
            std::size_t done = 0;
            bool ended = false;
            const KelResult r = decoder.read(block.data(), block.size(), done, ended);
            EXPECT_LE(done, block.size());
            pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<long>(done));
            if (r != kResOk || ended) return r;
        }
    }
};

TEST_F(MpegPcmDecoderTest, ReadingBeforeOpeningOrAfterClosingIsRefused) {
    hostkit::MpegPcmDecoder decoder;
    Bytes block(kBlockBytes, 0x5A);
    std::size_t done = 99;
    bool ended = true;
    EXPECT_EQ(decoder.read(block.data(), block.size(), done, ended), hostkit::kResHostNotOpen);
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(ended);

    auto* stream = new hostkit::MemoryStream(qrbtest::ReadDataFile("mpeg/m25_8000_mono.mp3"));
    ASSERT_EQ(decoder.open(stream), kResOk);
    ASSERT_EQ(decoder.read(block.data(), block.size(), done, ended), kResOk);
    EXPECT_GT(done, 0u);
    decoder.close();
    done = 99;
    EXPECT_EQ(decoder.read(block.data(), block.size(), done, ended), hostkit::kResHostNotOpen);
    EXPECT_EQ(done, 0u);
    stream->Release();
}

// The frames of one file followed by those of a file at another rate, with
// another channel count, or both: the first file's sound comes out, then the
// change is reported.
TEST_F(MpegPcmDecoderTest, AFormatChangeMidWayIsABadFormat) {
    const Bytes first = qrbtest::ReadDataFile("mpeg/m2_22050_joint.mp3");
    ASSERT_FALSE(first.empty());
    auto* alone = new hostkit::MemoryStream(first);
    hostkit::MpegPcmDecoder decoder;
    Bytes expected;
    ASSERT_EQ(decoder.open(alone), kResOk);
    ASSERT_EQ(ReadAll(decoder, expected), kResOk);
    ASSERT_FALSE(expected.empty());
    alone->Release();
    const struct {
        const char* name;
        const char* second;  // under tests/data
    } cases[] = {
        {"another rate and channel count", "mpeg/m1_44100_mono.mp3"},
        {"another rate", "mpeg/m25_11025_stereo.mp3"},
        {"another channel count", "vectors/M2L3_bitrate_22_all.bit"},
    };
    for (const auto& c : cases) {
        const Bytes second = qrbtest::ReadDataFile(c.second);
        ASSERT_FALSE(second.empty()) << c.name;
        Bytes both = first;
        both.insert(both.end(), second.begin(), second.end());
        auto* joined = new hostkit::MemoryStream(both);
        Bytes pcm;
        ASSERT_EQ(decoder.open(joined), kResOk) << c.name;
        EXPECT_EQ(ReadAll(decoder, pcm), hostkit::kResHostBadFormat) << c.name;
        EXPECT_EQ(decoder.rate(), 22050) << c.name << ": the first format stays";
        EXPECT_EQ(decoder.channels(), 2) << c.name;
        EXPECT_LE(pcm.size(), expected.size()) << c.name;
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + static_cast<long>(std::min(pcm.size(), expected.size())),
                               expected.begin()))
            << c.name << ": the first file's sound";
        decoder.close();
        joined->Release();
    }
}

// A read of the source that fails is the decoder's result, whether it comes
// while opening or while decoding; a refused position likewise.
TEST_F(MpegPcmDecoderTest, ASourceFailureIsPassedOn) {
    const Bytes bytes = qrbtest::ReadDataFile("mpeg/m2_22050_joint.mp3");
    const struct {
        const char* name;
        const char* op;
        std::uint64_t nth;
    } cases[] = {
        {"the timeline's probe", "HostStream::Read", 1},
        {"the decoder's first read", "HostStream::Read", 2},
        {"a read while decoding", "HostStream::Read", 4},
        {"the seek back to the start", "HostStream::SetPosition", 2},
    };
    for (const auto& c : cases) {
        auto* stream = new hostkit::MemoryStream(bytes);
        hostkit::MpegPcmDecoder decoder;
        hostkit::Faults::instance().failCall(c.nth, hostkit::FaultKind::Fail, hostkit::kResInjected, c.op);
        KelResult r = decoder.open(stream);
        Bytes pcm;
        if (r == kResOk) r = ReadAll(decoder, pcm);
        EXPECT_EQ(r, hostkit::kResInjected) << c.name;
        EXPECT_EQ(hostkit::Faults::instance().injected(), 1u) << c.name;
        hostkit::Faults::instance().reset();
        decoder.close();
        stream->Release();
    }
}

// An info frame and nothing after it: the sound ends before its lead-in is
// over, with nothing to deliver.
TEST_F(MpegPcmDecoderTest, ASoundThatEndsInItsLeadInDeliversNothing) {
    Bytes bytes = qrbtest::ReadDataFile("vectors/l3-nonstandard-sin1k0db_lame_vbrtag.bit");
    hostkit::MpegHeader h;
    ASSERT_TRUE(bytes.size() >= hostkit::kMpegHeaderBytes && hostkit::ParseMpegHeader(bytes.data(), h));
    ASSERT_LT(h.frameBytes, bytes.size());
    bytes.resize(h.frameBytes);
    auto* stream = new hostkit::MemoryStream(bytes);
    hostkit::MpegPcmDecoder decoder;
    ASSERT_EQ(decoder.open(stream), kResOk);
    Bytes pcm;
    EXPECT_EQ(ReadAll(decoder, pcm), kResOk);
    EXPECT_TRUE(pcm.empty());
    decoder.close();
    stream->Release();
}

}  // namespace
