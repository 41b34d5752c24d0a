// The host's player over the module's decompressor.
#include "hostkit/codec/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "hostkit/codec/codec_hooks.h"
#include "hostkit/codec/mpeg_pcm_decoder.h"
#include "hostkit/core/host.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "tests/support/codec_fixture.h"

namespace {

using hostkit::FormatObject;
using hostkit::PlayOptions;
using hostkit::PlayQrbSound;
using hostkit::PlayReport;

// Runs PlayQrbSound on MPEG fixtures held in memory and compares the PCM its sink collects with a
// full playback or with libmpg123's own gapless decoding. A test fills the shared description,
// stream and bytes, through load() or by hand, before it calls play(), which can then run several
// times over the same stream from different byte offsets. Other tests cover MpegPcmDecoder on the
// same timeline, refused arguments, a sink that stops, injected decoder failures and the name of
// the decoding library.
class PlayerTest : public qrbtest::CodecSessionTest {
protected:
    // The name is relative to the mpeg directory, so a vector is reached with a leading ../ as one
    // case below does. The description's frameCount is the number of MPEG frames times
    // samplesPerFrame. A second call replaces both objects.
    void load(const char* name, std::int32_t rate, std::int32_t channels, std::uint32_t samplesPerFrame) {
        bytes_ = qrbtest::ReadDataFile(std::string("mpeg/") + name);
        frames_ = qrbtest::ReadFrames(name).size();
        SoundFormatRecord d{};
        d.sampleRate = rate;
        d.channels = channels;
        d.bytesPerSample = 2;
        d.bytesPerFrame = 2 * channels;
        d.frameCount = static_cast<std::int32_t>(frames_ * samplesPerFrame);
        d.savedDataSize = static_cast<std::uint32_t>(bytes_.size());
        d.sampleType = kAgentClassId;
        d.compressionType = kDecompressorClassId;
        description_.adopt(new FormatObject(d));
        stream_.adopt(new hostkit::MemoryStream(bytes_));
    }
    // Empties pcm first, so a refused call leaves it empty, then appends each block the sink
    // receives. start counts bytes of decoded PCM, not of MPEG data. The default block of 3000
    // bytes is no multiple of the stereo fixture's 2304-byte frames, so blocks and MPEG frames end
    // at different places.
    KelResult play(std::uint32_t start, std::vector<std::uint8_t>& pcm, PlayReport* report = nullptr,
                   std::uint32_t block = 3000) {
        pcm.clear();
        PlayOptions options;
        options.startByte = start;
        options.blockBytes = block;
        return PlayQrbSound(module(), stream_.get(), description_.get(), options,
                            [&pcm](const std::uint8_t* data, std::uint32_t size) {
                                pcm.insert(pcm.end(), data, data + size);
                                return kResOk;
                            },
                            report);
    }
    void TearDown() override {
        // Without these resets the member destructors would release both objects only after the
        // base class's TearDown had run.
        description_.reset();
        stream_.reset();
        CodecSessionTest::TearDown();
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t frames_ = 0;
    KelRef<FormatObject> description_;
    KelRef<hostkit::MemoryStream> stream_;
};

TEST_F(PlayerTest, PlaysTheWholeSoundAndFromAnOffset) {
    load("m2_22050_joint.mp3", 22050, 2, 576);
    std::vector<std::uint8_t> full;
    PlayReport report;
    ASSERT_EQ(play(0, full, &report), kResOk);
    // An MPEG frame here gives 576 samples for 2 channels at 2 bytes each, 2304 bytes in all.
    EXPECT_EQ(full.size(), frames_ * 2304);
    EXPECT_EQ(report.bytesDelivered, full.size());
    EXPECT_EQ(report.decompressed.dataSize, full.size());
    // Each offset is a multiple of the 4-byte sample frame: one sample frame in, 308 into the 21st
    // MPEG frame (1232 / 4), and one into the 71st.
    for (std::uint32_t start : {4u, 2304u * 20 + 1232u, 2304u * 70 + 4u}) {
        std::vector<std::uint8_t> rest;
        ASSERT_EQ(play(start, rest), kResOk) << start;
        // Has to hold before the comparison: std::equal with three iterators reads as many bytes
        // from full as rest has, and a longer rest would run past its end.
        ASSERT_EQ(rest.size(), full.size() - start) << "delivery starts exactly at the offset";
        // The frames before the start are decoded and dropped: the same sound from the first byte on.
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), full.begin() + start)) << start;
    }
}

// rate and channels fill the description, samplesPerFrame picks start offsets on and off MPEG
// frame boundaries, and infoFrame is what the player must report. The decoding-stream test uses
// the file alone.
struct TimelineCase {
    const char* file;  // under tests/data
    std::int32_t rate;
    std::int32_t channels;
    std::uint32_t samplesPerFrame;
    bool infoFrame;
};

// With and without an info frame, and a stream whose reservoir reaches back
// over many small frames.
static const TimelineCase kTimelineCases[] = {
    // LAME wrote no info frame here: its frames are too small for the tag.
    {"mpeg/m25_12000_joint_lametag.mp3", 12000, 2, 576, false},
    {"vectors/l3-nonstandard-sin1k0db_lame_vbrtag.bit", 44100, 2, 1152, true},
    {"mpeg/m1_44100_mono.mp3", 44100, 1, 1152, false},
    {"mpeg/m25_8000_mono.mp3", 8000, 1, 576, false},
    {"vectors/M2L3_bitrate_22_all.bit", 22050, 2, 576, false},
};

TEST_F(PlayerTest, PlaysOnTheTimelineOfLibmpg123sGaplessDecodingFromAnyStart) {
    for (const TimelineCase& c : kTimelineCases) {
        SCOPED_TRACE(c.file);
        const qrbtest::Direct gapless = qrbtest::DecodeDirectly(qrbtest::DataPath(c.file));
        const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(c.channels);
        bytes_ = qrbtest::ReadDataFile(c.file);
        SoundFormatRecord d{};
        d.sampleRate = c.rate;
        d.channels = c.channels;
        d.bytesPerSample = 2;
        d.bytesPerFrame = static_cast<std::int32_t>(frameBytes);
        // The length comes from the reference decoding, not from a count of MPEG frames as in
        // load(), so it is already the gapless one.
        d.frameCount = static_cast<std::int32_t>(gapless.pcm.size() / frameBytes);
        d.savedDataSize = static_cast<std::uint32_t>(bytes_.size());
        d.sampleType = kAgentClassId;
        d.compressionType = kDecompressorClassId;
        description_.adopt(new FormatObject(d));
        stream_.adopt(new hostkit::MemoryStream(bytes_));

        std::vector<std::uint8_t> full;
        PlayReport report;
        ASSERT_EQ(play(0, full, &report, 7000), kResOk);
        EXPECT_EQ(report.timeline.info.present, c.infoFrame);
        EXPECT_EQ(full.size(), gapless.pcm.size());
        EXPECT_TRUE(full == gapless.pcm) << "sample for sample as libmpg123's gapless decoding";
        const std::uint64_t frames = full.size() / frameBytes;
        // Starts are in sample frames: with 1152 samples per MPEG frame the first two are 10368,
        // on a frame boundary, and 23111, inside a frame. The last leaves three sample frames to
        // deliver, 12 bytes in stereo.
        for (std::uint64_t start : {std::uint64_t{c.samplesPerFrame} * 9, std::uint64_t{c.samplesPerFrame} * 20 + 71,
                                    frames / 2 + 1, frames - 3}) {
            ASSERT_LT(start, frames);
            std::vector<std::uint8_t> rest;
            ASSERT_EQ(play(static_cast<std::uint32_t>(start * frameBytes), rest), kResOk) << start;
            ASSERT_EQ(rest.size(), full.size() - start * frameBytes) << start;
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), full.begin() + static_cast<long>(start * frameBytes)))
                << start;
        }
    }
}

TEST_F(PlayerTest, TheDecodingStreamIsOnTheSameTimeline) {
    for (const TimelineCase& c : kTimelineCases) {
        SCOPED_TRACE(c.file);
        const qrbtest::Direct gapless = qrbtest::DecodeDirectly(qrbtest::DataPath(c.file));
        bytes_ = qrbtest::ReadDataFile(c.file);
        // Also from a stream that claims more than it was asked for: taken at what was asked.
        for (const bool overclaiming : {false, true}) {
            stream_.adopt(overclaiming ? new qrbtest::OverclaimingStream(bytes_) : new hostkit::MemoryStream(bytes_));
            hostkit::MpegPcmDecoder decoder;
            ASSERT_EQ(decoder.open(stream_.get()), kResOk);
            std::vector<std::uint8_t> pcm;
            // An odd block size makes reads end in the middle of a 16-bit sample, so the bytes
            // must carry on correctly across calls.
            std::vector<std::uint8_t> block(3333);
            for (bool ended = false; !ended;) {
                std::size_t done = 0;
                ASSERT_EQ(decoder.read(block.data(), block.size(), done, ended), kResOk);
                pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<long>(done));
            }
            decoder.close();
            EXPECT_TRUE(pcm == gapless.pcm) << (overclaiming ? "overclaiming" : "honest");
        }
    }
}

// At the sound's end there is nothing left to deliver; past it is the end
// of the data. An info frame bounds the sound, so the player knows this
// before decoding; without one, decoding finds it.
TEST_F(PlayerTest, AnOffsetAtOrPastTheSoundsEndDeliversNothing) {
    const struct {
        const char* file;  // under tests/data/mpeg
        std::int32_t rate;
        std::int32_t channels;
        std::uint32_t samplesPerFrame;
        bool bounded;
    } cases[] = {
        {"m25_8000_mono.mp3", 8000, 1, 576, false},
        {"../vectors/l3-nonstandard-sin1k0db_lame_vbrtag.bit", 44100, 2, 1152, true},
    };
    for (const auto& c : cases) {
        load(c.file, c.rate, c.channels, c.samplesPerFrame);
        std::vector<std::uint8_t> full;
        PlayReport report;
        ASSERT_EQ(play(0, full, &report), kResOk) << c.file;
        ASSERT_FALSE(full.empty()) << c.file;
        EXPECT_EQ(report.timeline.bounded, c.bounded) << c.file;
        // An offset equal to the size is still valid and gives kResOk with no data; five bytes
        // further gives kResEndOfData. Only the result tells the two apart, as pcm is empty either
        // way.
        const auto end = static_cast<std::uint32_t>(full.size());
        std::vector<std::uint8_t> pcm;
        EXPECT_EQ(play(end, pcm), kResOk) << c.file;
        EXPECT_TRUE(pcm.empty()) << c.file;
        EXPECT_EQ(play(end + 5, pcm), kResEndOfData) << c.file;
        EXPECT_TRUE(pcm.empty()) << c.file;
    }
}

// Blocks of no bytes are taken as blocks of one: the same sound, byte by byte.
TEST_F(PlayerTest, NoBlockSizeDecodesByteByByte) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
    std::vector<std::uint8_t> full;
    ASSERT_EQ(play(0, full), kResOk);
    // The last 300 bytes are 150 mono samples, a tail short enough to deliver one byte at a time.
    const std::uint32_t start = static_cast<std::uint32_t>(full.size()) - 300;
    std::vector<std::uint8_t> rest;
    ASSERT_EQ(play(start, rest, nullptr, 0), kResOk);
    ASSERT_EQ(rest.size(), 300u);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), full.begin() + start));
}

// A call without its stream, description or sink, or with a description
// that is not the host's format object, is refused before anything is read
// or delivered.
TEST_F(PlayerTest, MissingOrForeignArgumentsAreRefused) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
    auto dict = KelRef<hostkit::Dict>::Adopt(new hostkit::Dict());
    IKelSoundDecompress* decompressor = make<IKelSoundDecompress>(kDecompressorClassId, IKelSoundDecompress::kIid);
    ASSERT_NE(decompressor, nullptr);
    int delivered = 0;
    const hostkit::PcmSink sink = [&delivered](const std::uint8_t*, std::uint32_t) {
        ++delivered;
        return kResOk;
    };
    const struct {
        const char* name;
        HostStream* stream;
        IKelUnknown* description;
        hostkit::PcmSink sink;
    } cases[] = {
        {"no stream", nullptr, description_.get(), sink},
        {"no description", stream_.get(), nullptr, sink},
        {"no sink", stream_.get(), description_.get(), hostkit::PcmSink()},
        {"a dictionary for a description", stream_.get(), dict.get(), sink},
        {"the module's object for a description", stream_.get(), decompressor, sink},
    };
    for (const auto& c : cases) {
        PlayReport report;
        // A marker that shows whether the call touched the report: a missing stream, description
        // or sink leaves 77 in place, while for a description of the wrong kind the count must
        // come back as 0.
        report.bytesDelivered = 77;
        EXPECT_EQ(PlayQrbSound(module(), c.stream, c.description, PlayOptions{}, c.sink, &report), kResBadParameter)
            << c.name;
        EXPECT_EQ(report.bytesDelivered, c.stream != nullptr && c.description != nullptr && c.sink ? 0u : 77u)
            << c.name;
    }
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(stream_->reads(), 0);
    // Back to the test's own reference: trying the dictionary as a description must not leave
    // another behind.
    EXPECT_EQ(dict->refCount(), 1u);
    decompressor->Release();
}

TEST_F(PlayerTest, AWrongSampleTypeIsRefusedBeforeDecoding) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
    // Changed after load(), so the sample type is the only thing that differs from a playable
    // sound. The stream's read count then shows that the refusal came before any data was fetched.
    description_->record().sampleType = kNullGuid;
    std::vector<std::uint8_t> pcm;
    EXPECT_EQ(play(0, pcm), kResWrongSampleType);
    EXPECT_EQ(stream_->reads(), 0);
}

TEST_F(PlayerTest, ASinkThatStopsEndsPlayback) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
    int calls = 0;
    const KelResult r = PlayQrbSound(module(), stream_.get(), description_.get(), PlayOptions{},
                                     [&calls](const std::uint8_t*, std::uint32_t) {
                                         // The first block is accepted and the second is answered
                                         // with an error. A count of exactly 2 shows that the
                                         // player does not call the sink again after that.
                                         return ++calls == 2 ? hostkit::kResInjected : kResOk;
                                     },
                                     nullptr);
    EXPECT_EQ(r, hostkit::kResInjected);
    EXPECT_EQ(calls, 2);
}

TEST_F(PlayerTest, DecoderFailuresStopPlaybackWithTheirCode) {
    for (const char* operation : {"Decoder::Create", "Decoder::Open", "Decoder::Decode", "Decoder::Close"}) {
        load("m25_8000_mono.mp3", 8000, 1, 576);
        hostkit::Faults::instance().failCall(1, hostkit::FaultKind::Fail, hostkit::kResInjected, operation);
        std::vector<std::uint8_t> pcm;
        // Even a failing Decoder::Close has to surface as the result. EXPECT rather than ASSERT
        // lets the loop go on to reset(), so no fault stays armed for the next operation.
        EXPECT_EQ(play(100, pcm), hostkit::kResInjected) << operation;
        hostkit::Faults::instance().reset();
    }
}

}  // namespace

namespace {

// Needs no session, so it stands outside the fixture. The name may match anywhere in the path;
// opening the file as well rules out a string that names nothing on disk.
TEST(DecoderComponentFileTest, NamesTheDecodingLibraryOnDisk) {
    const std::string path = hostkit::DecoderComponentFile();
    EXPECT_NE(path.find("mpg123"), std::string::npos) << path;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
}

}  // namespace
