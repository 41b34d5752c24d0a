// The host's player over the module's decompressor.
#include <gtest/gtest.h>

#include <fstream>

#include "codec_fixture.h"
#include "codec_hooks.h"
#include "host.h"
#include "kel/ids.h"
#include "playback_support.h"
#include "player.h"

namespace {

using hostkit::FormatObject;
using hostkit::PlayOptions;
using hostkit::PlayQrbSound;
using hostkit::PlayReport;

class PlayerTest : public qrbtest::CodecSessionTest {
protected:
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
    EXPECT_EQ(full.size(), frames_ * 2304);
    EXPECT_EQ(report.bytesDelivered, full.size());
    EXPECT_EQ(report.decompressed.dataSize, full.size());
    for (std::uint32_t start : {1u, 2304u * 20 + 1234u, 2304u * 70 + 4u}) {
        std::vector<std::uint8_t> rest;
        ASSERT_EQ(play(start, rest), kResOk) << start;
        ASSERT_EQ(rest.size(), full.size() - start) << "delivery starts exactly at the offset";
        // Past the frames a restart disturbs, the same sound.
        const std::size_t settled = (2304 - start % 2304) + 6 * 2304;
        std::size_t far = 0;
        for (std::size_t k = settled; k < rest.size(); ++k) far += rest[k] != full[start + k] ? 1 : 0;
        EXPECT_LT(far * 50, rest.size()) << start;
    }
}

TEST_F(PlayerTest, AnOffsetPastTheSoundIsEndOfData) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
    std::vector<std::uint8_t> pcm;
    EXPECT_EQ(play(static_cast<std::uint32_t>(frames_ * 1152 + 5), pcm), kResEndOfData);
    EXPECT_TRUE(pcm.empty());
}

TEST_F(PlayerTest, AWrongSampleTypeIsRefusedBeforeDecoding) {
    load("m25_8000_mono.mp3", 8000, 1, 576);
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
        EXPECT_EQ(play(100, pcm), hostkit::kResInjected) << operation;
        hostkit::Faults::instance().reset();
    }
}

}  // namespace

namespace {

TEST(DecoderComponentFileTest, NamesTheDecodingLibraryOnDisk) {
    const std::string path = hostkit::DecoderComponentFile();
    EXPECT_NE(path.find("mpg123"), std::string::npos) << path;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
}

}  // namespace
