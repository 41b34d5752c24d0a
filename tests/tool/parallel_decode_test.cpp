// Decoding in parts side by side gives the one pass's output byte for byte:
// decode --jobs N against --jobs 1 (N from 2 to past the number of frames),
// on the conformance streams, on noise bursts at every MPEG version and at
// low and high bit rates, on LAME's files with and without an info frame,
// from starts, and against mpg123 -w.
#include <cstdio>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace qrbtooltest {

namespace {

namespace fs = std::filesystem;

class ParallelDecode : public ToolTest {
protected:
    // The decode's whole output file.
    std::vector<std::uint8_t> decodeBytes(const std::string& qrb, const std::string& out,
                                          const std::vector<std::string>& extra) {
        std::vector<std::string> args{"decode", qrb, "-o", path(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadFileBytes(path(out));
    }
    // Every job count gives the bytes of --jobs 1, with the extra arguments.
    void expectSameInParts(const std::string& qrb, const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> one = extra;
        one.insert(one.end(), {"--jobs", "1"});
        const std::vector<std::uint8_t> expected = decodeBytes(qrb, name + "_1.wav", one);
        ASSERT_FALSE(expected.empty()) << name;
        for (const std::string& jobs : PartJobCounts()) {
            std::vector<std::string> args = extra;
            args.insert(args.end(), {"--jobs", jobs});
            EXPECT_TRUE(decodeBytes(qrb, name + "_n.wav", args) == expected) << name << " with --jobs " << jobs;
        }
    }
    // mpg123 -w on an MP3, and this decode of the QRB file of its frames, in parts.
    void expectMpg123(const std::string& mp3, const std::string& qrb, const std::string& name) {
        const RunResult m = qrbtooltest::Run(QRB_MPG123, {"-q", "-w", path(name + "_ref.wav"), mp3});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const WavFile theirs = ReadWav(path(name + "_ref.wav"));
        decodeBytes(qrb, name + "_parts.wav", {"--jobs", "3"});
        const WavFile ours = ReadWav(path(name + "_parts.wav"));
        EXPECT_EQ(ours.frames(), theirs.frames()) << name;
        EXPECT_EQ(FirstDifference(ours.samples, theirs.samples), -1) << name << " against mpg123 -w";
    }
    std::string bursts(const std::string& name, std::uint32_t rate, int channels, double seconds) {
        return makeSound(name, {"--rate", std::to_string(rate), "--channels", std::to_string(channels), "--seconds",
                                std::to_string(seconds), "--bursts", "1"});
    }
};

TEST_F(ParallelDecode, TheConformanceStreamsDecodeInPartsAsInOnePass) {
    int decoded = 0;
    for (const auto& entry : fs::directory_iterator(QRB_VECTORS)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".bit") continue;
        SCOPED_TRACE(name);
        const std::string qrb = path(name + ".qrb");
        // Streams that wrap refuses or that do not decode are other tests' concern.
        if (Qrb({"wrap", vector(name), "-o", qrb}).exitCode != 0) continue;
        if (Qrb({"decode", qrb, "-o", path(name + "_probe.wav"), "--jobs", "1"}).exitCode != 0) continue;
        expectSameInParts(qrb, name);
        ++decoded;
    }
    EXPECT_GT(decoded, 0);
}

struct VersionCase {
    std::uint32_t rate;
    int kbps;
    int channels;
};

// Each MPEG version at a low and a high bit rate, mono and stereo.
static const VersionCase kVersionCases[] = {
    {44100, 32, 2}, {48000, 320, 2}, {32000, 48, 1}, {44100, 256, 1}, {22050, 8, 2},
    {24000, 160, 2}, {16000, 64, 1}, {11025, 8, 1}, {12000, 64, 2}, {8000, 16, 2},
};

TEST_F(ParallelDecode, NoiseBurstsAtEveryVersionDecodeInPartsAsInOnePassAndAsMpg123) {
    for (const VersionCase& c : kVersionCases) {
        const std::string tag = std::to_string(c.rate) + "_" + std::to_string(c.kbps) + "_" + std::to_string(c.channels);
        SCOPED_TRACE(tag);
        const std::string wav = bursts(tag + ".wav", c.rate, c.channels, 3.0);
        const std::string mp3 = path(tag + ".mp3");
        const RunResult l = qrbtooltest::Run(QRB_LAME, {"--quiet", "-b", std::to_string(c.kbps), "--resample",
                                           std::to_string(c.rate / 1000.0), wav, mp3});
        ASSERT_EQ(l.exitCode, 0) << l.err;
        const std::string qrb = path(tag + ".qrb");
        ASSERT_EQ(Qrb({"wrap", mp3, "-o", qrb}).exitCode, 0);
        expectSameInParts(qrb, tag);
        expectMpg123(mp3, qrb, tag);
    }
}

struct LameCase {
    std::vector<std::string> options;
    const char* what;
};

static const LameCase kLameCases[] = {
    {{"-V", "2"}, "variable bit rate, info frame"},
    {{"-V", "2", "-t"}, "variable bit rate, no info frame"},
    {{"-V", "7", "--resample", "32"}, "variable bit rate at 32000 Hz, info frame"},
    {{"-b", "128", "-t"}, "128 kbit/s, no info frame"},
    {{"-b", "320"}, "320 kbit/s, info frame"},
};

TEST_F(ParallelDecode, LameFilesWithAndWithoutAnInfoFrameDecodeInPartsAsInOnePassAndAsMpg123) {
    const std::string wav = bursts("lame.wav", 44100, 2, 4.0);
    int n = 0;
    for (const LameCase& c : kLameCases) {
        SCOPED_TRACE(c.what);
        const std::string tag = "lame" + std::to_string(n++);
        std::vector<std::string> args{"--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {wav, path(tag + ".mp3")});
        const RunResult l = qrbtooltest::Run(QRB_LAME, args);
        ASSERT_EQ(l.exitCode, 0) << l.err;
        const std::string qrb = path(tag + ".qrb");
        ASSERT_EQ(Qrb({"wrap", path(tag + ".mp3"), "-o", qrb}).exitCode, 0);
        expectSameInParts(qrb, tag);
        expectMpg123(path(tag + ".mp3"), qrb, tag);
    }
}

TEST_F(ParallelDecode, ADecodeFromAStartInPartsIsTheOnePassFromThere) {
    const std::string wav = bursts("start.wav", 44100, 2, 4.0);
    ASSERT_EQ(qrbtooltest::Run(QRB_LAME, {"--quiet", "-b", "96", wav, path("start.mp3")}).exitCode, 0);
    const std::string qrb = path("start.qrb");
    ASSERT_EQ(Qrb({"wrap", path("start.mp3"), "-o", qrb}).exitCode, 0);
    // At the first sample, inside the priming of the first part, at a frame
    // boundary, inside a frame, near the end.
    for (const char* start : {"0", "0.01", "0.522448980", "1.2345", "3.9"}) {
        SCOPED_TRACE(start);
        expectSameInParts(qrb, std::string("start_") + start, {"--start", start});
    }
}

TEST_F(ParallelDecode, ALongSoundDecodesInRoundsOfPartsByDefaultAsInOnePass) {
    // Long enough for the default to decode in parts of full size, several rounds of them.
    const std::string wav = bursts("long.wav", 44100, 2, 40.0);
    ASSERT_EQ(qrbtooltest::Run(QRB_LAME, {"--quiet", "-b", "128", wav, path("long.mp3")}).exitCode, 0);
    const std::string qrb = path("long.qrb");
    ASSERT_EQ(Qrb({"wrap", path("long.mp3"), "-o", qrb}).exitCode, 0);
    const std::vector<std::uint8_t> one = decodeBytes(qrb, "long_1.wav", {"--jobs", "1"});
    EXPECT_TRUE(decodeBytes(qrb, "long_default.wav", {}) == one);
    EXPECT_TRUE(decodeBytes(qrb, "long_2.wav", {"--jobs", "2"}) == one);
    expectMpg123(path("long.mp3"), qrb, "long");
}

}  // namespace

}  // namespace qrbtooltest
