// The host's MPEG conversion encodes as the lame command line does at its
// defaults: the same settings give the same frames, so neither is slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostkit/codec/conversion_encoders.h"
#include "hostkit/codec/sound_file_writer.h"
#include "hostkit/core/faults.h"
#include "hostkit/core/live_objects.h"
#include "hostkit/core/memory_stream.h"
#include "tests/support/qrb_builder_import.h"
#include "tests/support/session_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kRate = 44100;
constexpr std::int32_t kChannels = 2;
constexpr std::uint32_t kFrames = 3 * 44100;
constexpr double kPi = 3.14159265358979323846;

class ConversionQualityTest : public ::testing::Test {
protected:
    void SetUp() override { hostkit::Faults::instance().reset(); }
    void TearDown() override { EXPECT_EQ(hostkit::LiveObjects::instance().strays(), 0u) << "streams not released"; }
};

void Le(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Interleaved stereo: two tones and a little noise.
std::vector<std::int16_t> StereoSamples() {
    std::vector<std::int16_t> samples;
    std::uint32_t noise = 1;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        for (double hz : {330.0, 1250.0}) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 9000.0 * std::sin(2.0 * kPi * hz * i / kRate) + static_cast<double>(noise >> 22) - 512.0;
            samples.push_back(static_cast<std::int16_t>(v));
        }
    }
    return samples;
}

// The samples as little-endian bytes.
Bytes LittleEndian(const std::vector<std::int16_t>& samples) {
    Bytes pcm;
    for (const std::int16_t sample : samples) Le(pcm, static_cast<std::uint16_t>(sample), 2);
    return pcm;
}

// Both begin with LAME's info frame, which records the encoder's settings
// in its own words; the audio frames after it must be the same bytes.
TEST_F(ConversionQualityTest, MpegConversionEncodesAsTheLameCommandLineDoes) {
    const std::vector<std::int16_t> samples = StereoSamples();
    const Bytes pcm = LittleEndian(samples);
    const std::string wav = qrbtest::ScratchPath("quality.wav");
    const std::string mp3 = qrbtest::ScratchPath("quality.mp3");
    ASSERT_TRUE(hostkit::WriteSoundFile(wav, hostkit::SoundFileWriter::Kind::Wav, kRate, kChannels, samples));
    const std::string command = "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no lame command line";
    const Bytes theirs = qrbtest::ReadFileBytes(mp3);

    auto* stream = new hostkit::MemoryStream(pcm);
    const hostkit::PcmInput input{stream, kRate, kChannels, kFrames};
    hostkit::EncodedOutput encoded;
    const KelResult r = hostkit::EncodeMpeg(input, kRate, 128, encoded);
    stream->Release();
    ASSERT_EQ(r, kResOk);
    Bytes ours(encoded.size);
    std::rewind(encoded.file);
    ASSERT_EQ(std::fread(ours.data(), 1, ours.size(), encoded.file), ours.size());
    std::fclose(encoded.file);

    constexpr std::size_t kInfoFrameBytes = 417;  // 128 kbit/s, 44.1 kHz, no padding
    ASSERT_GT(theirs.size(), kInfoFrameBytes);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(std::equal(ours.begin() + kInfoFrameBytes, ours.end(), theirs.begin() + kInfoFrameBytes))
        << "the audio frames differ: other encoder settings than lame's defaults";
}

}  // namespace
