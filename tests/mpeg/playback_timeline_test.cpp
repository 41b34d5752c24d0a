// The playback timeline read from the data's first frame: an info frame
// (either tag) moves the start past itself and, by what it records, past the
// encoder's and decoder's delays and stops the sound before the padding; a
// tag cut short or hidden behind side information counts only what it holds,
// a tag a letter off, in a frame too small for it or in a Layer II frame is none,
// and a false frame before the first real one is passed over.
#include "hostkit/mpeg/playback_timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostkit/core/memory_stream.h"
#include "tests/support/fake_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kDecoderDelay = 529;  // libmpg123's own
constexpr std::uint64_t kMpeg1Samples = 1152;
constexpr std::uint64_t kMpeg2Samples = 576;

struct FrameKind {
    std::uint8_t header[4];
    std::size_t bytes;
    std::size_t tagAt;  // after the header and side information
};
// MPEG-1 Layer III, 44.1 kHz, stereo: 128 kbit/s and 32 kbit/s.
constexpr FrameKind kMpeg1Wide{{0xFF, 0xFB, 0x90, 0x00}, 417, 4 + 32};
constexpr FrameKind kMpeg1Narrow{{0xFF, 0xFB, 0x10, 0x00}, 104, 4 + 32};
// MPEG-2 Layer III, 22.05 kHz, mono, 8 kbit/s: a frame too small for most of a tag.
constexpr FrameKind kMpeg2Tiny{{0xFF, 0xF3, 0x10, 0xC0}, 26, 4 + 9};
// MPEG-2 Layer III, 24 kHz, mono, 8 kbit/s: room for the tag and its flags, not the frame count.
constexpr FrameKind kMpeg2At24k{{0xFF, 0xF3, 0x14, 0xC0}, 24, 4 + 9};
// Other kinds of frame: MPEG-1 Layer III at 48 kHz, stereo, 128 kbit/s; the
// 44.1 kHz frame's kin in Layer II, in a single channel and in MPEG-2 (80 kbit/s).
constexpr FrameKind kMpeg1At48k{{0xFF, 0xFB, 0x94, 0x00}, 384, 4 + 32};
constexpr FrameKind kMpeg1LayerII{{0xFF, 0xFD, 0x80, 0x00}, 417, 4 + 32};
constexpr FrameKind kMpeg1Mono{{0xFF, 0xFB, 0x90, 0xC0}, 417, 4 + 17};
constexpr FrameKind kMpeg2Wide{{0xFF, 0xF3, 0x90, 0x00}, 261, 4 + 17};

constexpr std::uint32_t kFrames = 0x1, kBytes = 0x2, kToc = 0x4, kQuality = 0x8;

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

Bytes AudioFrame(const FrameKind& k, std::uint8_t fill) {
    Bytes f(k.bytes, fill);
    std::memcpy(f.data(), k.header, 4);
    return f;
}

// An info frame: the tag, its flags, the recorded frame count, and encoder
// information with delay and padding when encoder is given; each field
// only where the frame has room for it.
Bytes InfoFrame(const FrameKind& k, const char* tag, std::uint32_t flags, std::uint32_t frames,
                const char* encoder, std::uint32_t delay, std::uint32_t padding) {
    Bytes f(k.bytes, 0);
    std::memcpy(f.data(), k.header, 4);
    std::size_t at = k.tagAt;
    std::memcpy(&f[at], tag, 4);
    PutBe32(&f[at + 4], flags);
    at += 8;
    if ((flags & kFrames) != 0 && at + 4 <= f.size()) PutBe32(&f[at], frames);
    at += ((flags & kFrames) != 0 ? 4 : 0) + ((flags & kBytes) != 0 ? 4 : 0) + ((flags & kToc) != 0 ? 100 : 0) +
          ((flags & kQuality) != 0 ? 4 : 0);
    if (encoder != nullptr && at + 24 <= f.size()) {
        std::memcpy(&f[at], encoder, std::strlen(encoder));
        f[at + 21] = static_cast<std::uint8_t>(delay >> 4);
        f[at + 22] = static_cast<std::uint8_t>(((delay & 0xF) << 4) | (padding >> 8));
        f[at + 23] = static_cast<std::uint8_t>(padding);
    }
    return f;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The last frame of the data, MPEG-2 Layer III at 24 kHz, stereo, 8 kbit/s:
// 24 bytes, too few for a tag after its 17 bytes of side information. Its
// last three bytes and the byte after it read "Info", then two bytes of flags.
Bytes FrameTooSmallForTheTag() {
    Bytes f = {0xFF, 0xF3, 0x14, 0x00};
    f.resize(24, 0);
    f[21] = 'I';
    f[22] = 'n';
    f[23] = 'f';
    return Join({f, {'o', 0x00, 0x0F}});
}

TEST(PlaybackTimeline, InfoFramesMoveTheStartAndEndByWhatTheyRecord) {
    constexpr std::uint32_t kAll = kFrames | kBytes | kToc | kQuality;
    const Bytes audio = AudioFrame(kMpeg1Wide, 0x11);
    Bytes hidden = InfoFrame(kMpeg1Wide, "Info", kAll, 10, "LAME3.100", 576, 1000);
    hidden[4 + 5] = 0x01;  // side information that is not zero: an audio frame
    const struct {
        const char* name;
        Bytes data;
        bool info;
        bool recordsFrames;
        bool recordsDelay;
        std::uint64_t leadIn;
        bool bounded;
        std::uint64_t end;
    } cases[] = {
        {"no info frame", Join({audio, audio}), false, false, false, 0, false, 0},
        {"Info with everything", Join({InfoFrame(kMpeg1Wide, "Info", kAll, 10, "LAME3.100", 576, 1000), audio}),
         true, true, true, kMpeg1Samples + 576 + kDecoderDelay, true, kMpeg1Samples + 10 * kMpeg1Samples + kDecoderDelay - 1000},
        {"Xing with everything", Join({InfoFrame(kMpeg1Wide, "Xing", kAll, 10, "LAME3.100", 576, 1000), audio}),
         true, true, true, kMpeg1Samples + 576 + kDecoderDelay, true, kMpeg1Samples + 10 * kMpeg1Samples + kDecoderDelay - 1000},
        {"frames only", Join({InfoFrame(kMpeg1Wide, "Info", kFrames, 4, nullptr, 0, 0), audio}),
         true, true, false, kMpeg1Samples + kDecoderDelay, true, kMpeg1Samples + 4 * kMpeg1Samples + kDecoderDelay},
        {"no frame count", Join({InfoFrame(kMpeg1Wide, "Info", kBytes | kToc, 0, "LAME3.100", 576, 1000), audio}),
         true, false, true, kMpeg1Samples, false, 0},
        {"a count of no frames", Join({InfoFrame(kMpeg1Wide, "Info", kAll, 0, "LAME3.100", 576, 1000), audio}),
         true, true, true, kMpeg1Samples, false, 0},
        {"padding longer than the sound", Join({InfoFrame(kMpeg1Wide, "Info", kAll, 1, "LAME3.100", 0, 4000), audio}),
         true, true, true, kMpeg1Samples + kDecoderDelay, true, kMpeg1Samples},
        {"encoder information left empty", Join({InfoFrame(kMpeg1Wide, "Info", kAll, 3, "", 0, 0), audio}),
         true, true, false, kMpeg1Samples + kDecoderDelay, true, kMpeg1Samples + 3 * kMpeg1Samples + kDecoderDelay},
        {"no room for the table of contents", Join({InfoFrame(kMpeg1Narrow, "Info", kAll, 7, "LAME3.100", 576, 1000),
                                                     AudioFrame(kMpeg1Narrow, 0x22)}),
         true, true, false, kMpeg1Samples + kDecoderDelay, true, kMpeg1Samples + 7 * kMpeg1Samples + kDecoderDelay},
        {"no room for the byte count", Join({InfoFrame(kMpeg2Tiny, "Info", kFrames | kBytes, 5, nullptr, 0, 0),
                                             AudioFrame(kMpeg2Tiny, 0x33)}),
         true, true, false, kMpeg2Samples + kDecoderDelay, true, kMpeg2Samples + 5 * kMpeg2Samples + kDecoderDelay},
        {"a tag behind side information", Join({hidden, audio}), false, false, false, 0, false, 0},
        {"another tag", Join({InfoFrame(kMpeg1Wide, "Lame", kAll, 10, "LAME3.100", 576, 1000), audio}),
         false, false, false, 0, false, 0},
        {"the tag in a Layer II frame", Join({InfoFrame(kMpeg1LayerII, "Info", kAll, 10, "LAME3.100", 576, 1000),
                                              AudioFrame(kMpeg1LayerII, 0x12)}),
         false, false, false, 0, false, 0},
        {"a frame too small for the tag", FrameTooSmallForTheTag(), false, false, false, 0, false, 0},
        {"no room for the frame count", Join({InfoFrame(kMpeg2At24k, "Info", kFrames, 5, nullptr, 0, 0),
                                              AudioFrame(kMpeg2At24k, 0x34)}),
         true, false, false, kMpeg2Samples, false, 0},
        {"no room for the quality", Join({InfoFrame(kMpeg2Tiny, "Info", kFrames | kQuality, 5, "LAME3.100", 576, 0),
                                          AudioFrame(kMpeg2Tiny, 0x33)}),
         true, true, false, kMpeg2Samples + kDecoderDelay, true, kMpeg2Samples + 5 * kMpeg2Samples + kDecoderDelay},
    };
    for (const auto& c : cases) {
        const hostkit::PlaybackTimeline t = hostkit::TimelineOf(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        EXPECT_TRUE(t.hasFrames) << c.name;
        EXPECT_EQ(t.info.present, c.info) << c.name;
        EXPECT_EQ(t.decoderStart, c.info ? t.samplesPerFrame : 0u) << c.name;
        EXPECT_EQ(t.info.recordsFrames, c.recordsFrames) << c.name;
        EXPECT_EQ(t.info.recordsDelay, c.recordsDelay) << c.name;
        EXPECT_EQ(t.leadIn, c.leadIn) << c.name;
        EXPECT_EQ(t.bounded, c.bounded) << c.name;
        if (c.bounded) {
            EXPECT_EQ(t.end, c.end) << c.name;
        }
    }
    // A tag one letter off either is none.
    for (const char* tag : {"Ixfo", "Inxo", "Infx", "Xxng", "Xixg", "Xinx"}) {
        const Bytes data = Join({InfoFrame(kMpeg1Wide, tag, kAll, 10, nullptr, 0, 0), audio});
        const hostkit::PlaybackTimeline t = hostkit::TimelineOf(data.data(), static_cast<std::uint32_t>(data.size()));
        EXPECT_TRUE(t.hasFrames) << tag;
        EXPECT_FALSE(t.info.present) << tag;
        EXPECT_EQ(t.leadIn, 0u) << tag;
        EXPECT_FALSE(t.bounded) << tag;
    }
}

TEST(PlaybackTimeline, TheFirstFrameIsOneThatAFrameOfItsKindFollows) {
    const Bytes audio = AudioFrame(kMpeg1Wide, 0x44);
    const struct {
        const char* name;
        Bytes data;
        bool hasFrames;
        int sampleRate;
    } cases[] = {
        {"nothing", {}, false, 0},
        {"junk", Bytes(600, 0x5A), false, 0},
        {"junk before the frames", Join({Bytes(37, 0x00), audio, audio}), true, 44100},
        {"a frame of another kind first", Join({AudioFrame(kMpeg1At48k, 0x55), audio, audio}), true, 44100},
        {"a frame of another layer first", Join({AudioFrame(kMpeg1LayerII, 0x55), audio, audio}), true, 44100},
        {"a frame in one channel first", Join({AudioFrame(kMpeg1Mono, 0x55), audio, audio}), true, 44100},
        {"a frame of another version first", Join({AudioFrame(kMpeg2Wide, 0x55), audio, audio}), true, 44100},
        {"a frame cut by the data's end", Bytes(audio.begin(), audio.begin() + 100), true, 44100},
    };
    for (const auto& c : cases) {
        const hostkit::PlaybackTimeline t = hostkit::TimelineOf(c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        EXPECT_EQ(t.hasFrames, c.hasFrames) << c.name;
        EXPECT_EQ(t.sampleRate, c.sampleRate) << c.name;
        if (c.hasFrames) {
            // The 44.1 kHz frame's own kind.
            EXPECT_EQ(t.version, 1) << c.name;
            EXPECT_EQ(t.layer, 3) << c.name;
            EXPECT_EQ(t.channels, 2u) << c.name;
        }
        EXPECT_FALSE(t.info.present) << c.name;
        EXPECT_EQ(t.leadIn, 0u) << c.name;
    }
}

class PlaybackTimelineStreamTest : public qrbtest::StreamTest {};

TEST_F(PlaybackTimelineStreamTest, ReadsTheStartOfAnyStreamAndPassesOnItsFailures) {
    const Bytes data = Join({InfoFrame(kMpeg1Wide, "Info", kFrames, 9, nullptr, 0, 0), AudioFrame(kMpeg1Wide, 0x66)});
    // A stream that gives a few bytes a read and then none is read to its end.
    auto* chunked = new qrbtest::ChunkedStream(data, 100);
    hostkit::PlaybackTimeline t;
    ASSERT_EQ(hostkit::ReadPlaybackTimeline(chunked, t), kResOk);
    EXPECT_TRUE(t.info.recordsFrames);
    EXPECT_EQ(t.info.recordedFrames, 9u);
    EXPECT_GT(chunked->reads, 1);
    chunked->Release();
    // One that claims more than it was asked for is taken at what was asked.
    auto* overclaiming = new qrbtest::OverclaimingStream(Join({data, Bytes(20000, 0x77)}));
    ASSERT_EQ(hostkit::ReadPlaybackTimeline(overclaiming, t), kResOk);
    EXPECT_TRUE(t.info.recordsFrames);
    EXPECT_EQ(t.info.recordedFrames, 9u);
    overclaiming->Release();

    for (const char* op : {"HostStream::SetPosition", "HostStream::Read"}) {
        auto* memory = new hostkit::MemoryStream(data);
        hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, op);
        t.hasFrames = true;
        EXPECT_EQ(hostkit::ReadPlaybackTimeline(memory, t), hostkit::kResInjected) << op;
        EXPECT_FALSE(t.hasFrames) << op << ": a failed read left a timeline";
        hostkit::Faults::instance().reset();
        memory->Release();
    }
}

}  // namespace
