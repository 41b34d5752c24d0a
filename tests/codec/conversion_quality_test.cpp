// The host's MPEG conversion encodes as the lame command line does at its
// defaults: the same settings give the same frames, so neither is slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion_encoders.h"
#include "faults.h"
#include "live_objects.h"
#include "session_fixture.h"
#include "streams.h"
#include "qrb_builder_import.h"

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

// Interleaved stereo: two tones and a little noise, as little-endian bytes.
Bytes StereoPcm() {
    Bytes pcm;
    std::uint32_t noise = 1;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        for (double hz : {330.0, 1250.0}) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 9000.0 * std::sin(2.0 * kPi * hz * i / kRate) + static_cast<double>(noise >> 22) - 512.0;
            Le(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
        }
    }
    return pcm;
}

void WriteWav(const std::string& path, const Bytes& pcm) {
    Bytes file{'R', 'I', 'F', 'F'};
    Le(file, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    const char* head = "WAVEfmt ";
    file.insert(file.end(), head, head + 8);
    Le(file, 16, 4);
    Le(file, 1, 2);
    Le(file, kChannels, 2);
    Le(file, kRate, 4);
    Le(file, kRate * kChannels * 2, 4);
    Le(file, kChannels * 2, 2);
    Le(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Le(file, static_cast<std::uint32_t>(pcm.size()), 4);
    file.insert(file.end(), pcm.begin(), pcm.end());
    qrbtest::WriteFileBytes(path, file);
}


// Both begin with LAME's info frame, which records the encoder's settings
// in its own words; the audio frames after it must be the same bytes.
TEST_F(ConversionQualityTest, MpegConversionEncodesAsTheLameCommandLineDoes) {
    const Bytes pcm = StereoPcm();
    const std::string wav = qrbtest::ScratchPath("quality.wav");
    const std::string mp3 = qrbtest::ScratchPath("quality.mp3");
    WriteWav(wav, pcm);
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
