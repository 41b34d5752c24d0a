// A sound file of more channels than two is refused unless it is to be
// mixed down, and then every frame arrives as the mix of its channels; a
// file that is not there is not found, and one cut short under its open
// stream reads as an error rather than as made-up samples.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostkit/codec/sound_file_source.h"
#include "hostkit/core/host_receptors.h"
#include "hostkit/core/host_results.h"
#include "kel/ids.h"
#include "tests/support/fake_streams.h"
#include "tests/support/session_fixture.h"

namespace {

constexpr int kChannels = 3;
constexpr int kFrames = 64;
constexpr int kRate = 8000;

// Samples that differ in every channel and frame, a burst of noise rather than a tone.
std::vector<std::int16_t> ThreeChannelSamples() {
    std::vector<std::int16_t> s(kChannels * kFrames);
    std::uint32_t x = 12345;
    for (auto& v : s) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::int16_t>((x >> 16) & 0x7FFF) - 0x4000;
    }
    return s;
}

// A file of the test's own name: the tests run side by side, and one of them cuts its file short.
std::string WriteThreeChannelWav(const std::vector<std::int16_t>& samples, const std::string& name) {
    const std::string path = qrbtest::ScratchPath(name);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(sf_writef_short(f, samples.data(), kFrames), kFrames);
    sf_close(f);
    return path;
}

class SoundFileChannelsTest : public qrbtest::StreamTest {};

TEST_F(SoundFileChannelsTest, MoreThanTwoChannelsAreRefusedOrMixedAsAsked) {
    const std::vector<std::int16_t> samples = ThreeChannelSamples();
    const std::string path = WriteThreeChannelWav(samples, "three-channels-mixed.wav");
    EXPECT_EQ(hostkit::SoundFileChannels(path), kChannels);

    auto* refusing = new hostkit::SoundFileSource(path, false);
    auto* receptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, false);
    EXPECT_EQ(refusing->Import(receptor, &IKelReceptorSoundStream::kIid), hostkit::kResHostBadFormat);
    EXPECT_TRUE(receptor->received().bytes.empty());
    receptor->Release();
    refusing->Release();

    auto* mixing = new hostkit::SoundFileSource(path, true);
    receptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, false);
    ASSERT_EQ(mixing->Import(receptor, &IKelReceptorSoundStream::kIid), kResOk);
    EXPECT_EQ(receptor->received().description.channels, 2);
    const std::vector<std::uint8_t>& bytes = receptor->received().bytes;
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kFrames) * 2 * sizeof(std::int16_t));
    for (int i = 0; i < kFrames; ++i) {
        const std::int16_t* in = &samples[static_cast<std::size_t>(i) * kChannels];
        // First channel left, second right, the third to both at half weight, scaled by 1 / 1.5.
        const long left = std::lround((in[0] + 0.5 * in[2]) / 1.5);
        const long right = std::lround((in[1] + 0.5 * in[2]) / 1.5);
        std::int16_t got[2];
        std::memcpy(got, &bytes[static_cast<std::size_t>(i) * 4], sizeof(got));
        EXPECT_EQ(got[0], left) << "frame " << i;
        EXPECT_EQ(got[1], right) << "frame " << i;
    }
    receptor->Release();
    mixing->Release();

    auto* missing = new hostkit::SoundFileSource(qrbtest::ScratchPath("no-such-sound.wav"));
    receptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, false);
    EXPECT_EQ(missing->Import(receptor, &IKelReceptorSoundStream::kIid), hostkit::kResHostNotFound);
    receptor->Release();
    missing->Release();
}

TEST_F(SoundFileChannelsTest, AFileCutShortUnderItsStreamReadsAsAnError) {
    constexpr std::uintmax_t kWavHeaderBytes = 44;
    for (const bool mix : {false, true}) {
        const std::vector<std::int16_t> samples = ThreeChannelSamples();
        const std::string path = WriteThreeChannelWav(samples, "three-channels-cut.wav");
        // Without mixing, the first two channels' samples make a stereo file.
        std::vector<std::int16_t> stereo;
        for (int i = 0; i < kFrames; ++i) {
            stereo.push_back(samples[static_cast<std::size_t>(i) * kChannels]);
            stereo.push_back(samples[static_cast<std::size_t>(i) * kChannels + 1]);
        }
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::string stereoPath = qrbtest::ScratchPath("two-channels.wav");
        SNDFILE* f = sf_open(stereoPath.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(sf_writef_short(f, stereo.data(), kFrames), kFrames);
        sf_close(f);
        const std::string& used = mix ? path : stereoPath;

        auto* source = new hostkit::SoundFileSource(used, mix);
        auto* receptor = new hostkit::StreamSoundReceptor(hostkit::ReceptorMode::Plain, false);
        receptor->keepStream(true);
        ASSERT_EQ(source->Import(receptor, &IKelReceptorSoundStream::kIid), kResOk) << mix;
        ASSERT_NE(receptor->keptStream(), nullptr);
        std::filesystem::resize_file(used, kWavHeaderBytes);
        EXPECT_EQ(receptor->readKept(), hostkit::kResHostIo) << mix;
        EXPECT_TRUE(receptor->received().bytes.empty()) << mix;
        receptor->Release();
        source->Release();
    }
}

}  // namespace
