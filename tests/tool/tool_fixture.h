// Shared steps of the tool tests: test sounds, QRB files made from them and
// from conformance streams, and reading what qrb prints.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

namespace qrbtooltest {

// An anchor as info and anchors show it: its time and its label's text.
struct Anchor {
    std::uint32_t timeMs;
    std::string label;
};

// The anchors of what `anchors --json` or `info --json` printed.
inline std::vector<Anchor> ListedAnchors(const std::string& printed) {
    std::vector<Anchor> list;
    const nlohmann::json j = nlohmann::json::parse(printed, nullptr, false);
    if (!j.is_object()) return list;
    for (const nlohmann::json& a : j["anchors"])
        list.push_back({a["timeMs"].get<std::uint32_t>(), a["label"].get<std::string>()});
    return list;
}

inline void ExpectAnchors(const std::vector<Anchor>& got, const std::vector<Anchor>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].timeMs, want[i].timeMs) << i;
        EXPECT_EQ(got[i].label, want[i].label) << i;
    }
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = ScratchDir(); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // A WAV from the generator; extra arguments such as --cue 0:start.
    std::string makeSound(const std::string& name, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{path(name)};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = qrbtooltest::Run(QRB_MAKE_SOUND, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path(name);
    }
    // A QRB file encoded from a generated sound with three cue points.
    std::string encodedWithCues(const std::string& name = "cues.qrb") {
        const std::string wav = makeSound("cues.wav", {"--cue", "0:start", "--cue", "11025:middle", "--cue",
                                                       "33075:three quarters"});
        const RunResult r = Qrb({"encode", wav, "-o", path(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path(name);
    }
    std::string vector(const std::string& name) const { return std::string(QRB_VECTORS) + "/" + name; }
    std::string wrapped(const std::string& vectorName) {
        const std::string out = path(vectorName + ".qrb");
        const RunResult r = Qrb({"wrap", vector(vectorName), "-o", out});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }
    // A QRB file of a conformance stream repeated to at least `bytes` bytes.
    std::string longWrapped(const std::string& vectorName, std::size_t bytes, const std::string& name) {
        const std::vector<std::uint8_t> stream = ReadFileBytes(vector(vectorName));
        std::vector<std::uint8_t> longStream;
        while (longStream.size() < bytes) longStream.insert(longStream.end(), stream.begin(), stream.end());
        WriteFileBytes(path(name + ".mp3"), longStream);
        const RunResult r = Qrb({"wrap", path(name + ".mp3"), "-o", path(name + ".qrb")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path(name + ".qrb");
    }
    // A true header for the frames of the conformance stream kMonoStream
    // (5.4 s of 32 kHz mono MPEG-1 Layer III), for files made elsewhere.
    static constexpr const char* kMonoStream = "l3-he_32khz.bit";
    qrbtest::ImportQrbSpec monoStreamSpec() const {
        qrbtest::ImportQrbSpec spec;
        spec.sampleRate = 32000;
        spec.bitRate = 32000;
        spec.frameCount = 172800;
        spec.channels = 1;
        spec.data = ReadFileBytes(vector(kMonoStream));
        return spec;
    }
    // A true header for tests/data/mpeg/m2_22050_joint.mp3 (2.06 s of
    // 22050 Hz stereo MPEG-2 Layer III at 64 kbit/s, no info frame).
    qrbtest::ImportQrbSpec jointStreamSpec() const {
        qrbtest::ImportQrbSpec spec;
        spec.sampleRate = 22050;
        spec.bitRate = 64000;
        spec.frameCount = 45504;
        spec.channels = 2;
        spec.data = ReadFileBytes(std::string(QRB_TEST_MPEG) + "/m2_22050_joint.mp3");
        return spec;
    }
    // A file of these bytes in the scratch folder.
    std::string writeText(const std::string& name, const std::string& bytes) {
        WriteFileBytes(path(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return path(name);
    }
    // The anchors `qrb anchors --json FILE` lists, after the extra arguments' edits.
    std::vector<Anchor> anchorsOf(const std::string& file, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"anchors", "--json", file};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ListedAnchors(r.out);
    }
    nlohmann::json infoJson(const std::string& file, bool frames = false) {
        std::vector<std::string> args{"info", "--json", file};
        if (frames) args.push_back("--frames");
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    }

    std::string dir_;
};

// The one-line failure: "qrb: FILE: what (kResName)" or "qrb: FILE: what".
inline void ExpectOneFailureLine(const RunResult& r, const std::string& file) {
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("qrb: " + file + ": ", 0), 0u) << lines[0];
}

// Chunks of a RIFF WAVE file by id, and the labels of its adtl list.
struct WavFile {
    std::uint32_t dataBytes = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;  // 16-bit data, interleaved
    std::uint64_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
    std::vector<std::uint32_t> cuePositions;
    std::vector<std::string> labels;
};
WavFile ReadWav(const std::string& path);

// Columns of a plot's PNG where a pure red anchor marker crosses the first lane.
int RedRuns(const std::string& png);

// The first interleaved sample further apart than the program under test may
// lie from this machine's mpg123, or -1: not at all for this build's
// program, one unit for another build's (the Windows one's decoder rounds
// apart at places).
inline long FirstDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    const int allowed = ProgramUnderTest() == QRB_PROGRAM ? 0 : 1;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(int{a[i]} - int{b[i]}) > allowed) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// The --jobs a decode in parts is tried with: two, three, this machine's
// processors, and more parts than any short stream has frames.
inline std::vector<std::string> PartJobCounts() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> jobs{"2", "3"};
    if (cores > 3) jobs.push_back(std::to_string(cores));
    jobs.push_back("256");
    return jobs;
}

}  // namespace qrbtooltest
