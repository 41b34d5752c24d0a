// Another build's program (the Windows qrb.exe under wine) against this
// build's on the same files: the same JSON, reports and bytes, and decoded
// samples within one unit where the two builds' floating point rounds apart.
// Runs only when the program under test is another build's.
#include <cstdlib>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

// Runs each command once with the program under test, through Qrb, and once with this build's
// program, through Ours, then compares exit codes, output and written files. The two helpers of
// the fixture cover JSON output and decoded sound; the tests add wrapping, verifying, extracting,
// encoding, plotting and the module's listing. Encoded files are compared by what info says of
// them and plots only by being written, while wrapped and extracted files must match byte for
// byte.
constexpr int kMaxSampleDifference = 1;

RunResult Ours(const std::vector<std::string>& args) { return Run(QRB_PROGRAM, args); }

class ToolParity : public ToolTest {
protected:
    void SetUp() override {
        // A skip returns from here before the base SetUp has run, and GoogleTest then leaves out
        // the test body.
        if (ProgramUnderTest() == QRB_PROGRAM) GTEST_SKIP() << "compares another build's program with this one";
        ToolTest::SetUp();
    }
    // Both programs' stdout as JSON, after both exited 0.
    void expectSameJson(const std::vector<std::string>& args) {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
        const RunResult theirs = Qrb(args), ours = Ours(args);
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        // With exceptions turned off, output that is not JSON becomes a discarded value instead of
        // throwing out of the test.
        EXPECT_EQ(json::parse(theirs.out, nullptr, false), json::parse(ours.out, nullptr, false));
    }
    // Both decode the file; the same chunks, samples within one unit.
    void expectSameDecode(const std::string& qrb, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"decode", qrb, "-o", path("theirs.wav")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult theirs = Qrb(args);
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        // Index 3 is the output path, so the order of the first four arguments matters; extra
        // options are appended behind them.
        args[3] = path("ours.wav");
        ASSERT_EQ(Ours(args).exitCode, 0);
        const WavFile a = ReadWav(path("theirs.wav")), b = ReadWav(path("ours.wav"));
        EXPECT_EQ(a.channels, b.channels);
        EXPECT_EQ(a.cuePositions, b.cuePositions);
        EXPECT_EQ(a.labels, b.labels);
        // This has to stop the helper on a mismatch, since the loop indexes both sample lists by
        // the length of the first.
        ASSERT_EQ(a.samples.size(), b.samples.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.samples.size(); ++i) {
            const int d = std::abs(int{a.samples[i]} - int{b.samples[i]});
            EXPECT_LE(d, kMaxSampleDifference) << "sample " << i;
            // One sample too far off ends the loop, so a wrong decode does not report every sample
            // after it.
            if (d > kMaxSampleDifference) break;
            if (d != 0) ++differing;
        }
        // Differences of one unit pass, but their number goes into the test's report.
        RecordProperty("differingSamples", static_cast<int>(differing));
    }
};

TEST_F(ToolParity, ConformanceStreamsGiveTheSameResults) {
    for (const char* name : {"l1-fl1.bit", "l2-fl13.bit", "l3-si_huff.bit", "M2L3_bitrate_22_all.bit",
                             "l3-nonstandard-sin1k0db_lame_vbrtag.bit"}) {
        SCOPED_TRACE(name);
        // wrap: the same bytes.
        const std::string qrb = path(std::string(name) + ".qrb");
        ASSERT_EQ(Qrb({"wrap", vector(name), "-o", qrb}).exitCode, 0);
        ASSERT_EQ(Ours({"wrap", vector(name), "-o", path("ours.qrb")}).exitCode, 0);
        EXPECT_EQ(ReadFileBytes(qrb), ReadFileBytes(path("ours.qrb")));
        // Both programs read the same file here, so the path in the JSON is equal too.
        expectSameJson({"info", "--json", "--frames", qrb});
        const RunResult theirs = Qrb({"verify", qrb, vector(name)}), ours = Ours({"verify", qrb, vector(name)});
        // The exit codes are compared with each other and not with 0: what counts is that both
        // programs judge the stream alike.
        EXPECT_EQ(theirs.exitCode, ours.exitCode);
        EXPECT_EQ(theirs.out, ours.out);
        ASSERT_EQ(Qrb({"extract", qrb, "-o", path("theirs.mp3")}).exitCode, 0);
        ASSERT_EQ(Ours({"extract", qrb, "-o", path("ours.mp3")}).exitCode, 0);
        EXPECT_EQ(ReadFileBytes(path("theirs.mp3")), ReadFileBytes(path("ours.mp3")));
        expectSameDecode(qrb);
    }
}

TEST_F(ToolParity, AnEncodedSoundGivesTheSameFileDecodeAndPlot) {
    const std::string wav = makeSound("cues.wav", {"--rate", "44100", "--channels", "2", "--cue", "0:start", "--cue",
                                                   "22050:middle"});
    ASSERT_EQ(Qrb({"encode", wav, "-o", path("theirs.qrb"), "--bitrate", "96"}).exitCode, 0);
    ASSERT_EQ(Ours({"encode", wav, "-o", path("ours.qrb"), "--bitrate", "96"}).exitCode, 0);
    // This build's program reads both files, so a difference comes from the encoders and not from
    // info. The "file" entry is erased below because the two paths differ.
    const RunResult a = Ours({"info", "--json", "--frames", path("theirs.qrb")});
    const RunResult b = Ours({"info", "--json", "--frames", path("ours.qrb")});
    json theirs = json::parse(a.out, nullptr, false), ours = json::parse(b.out, nullptr, false);
    theirs.erase("file");
    ours.erase("file");
    EXPECT_EQ(theirs, ours);
    // At 44100 Hz, 0.5 s is frame 22050, exactly where the cue "middle" lies.
    expectSameDecode(path("ours.qrb"), {"--start", "0.5"});
    for (const char* image : {"plot.png", "plot.svg"}) {
        SCOPED_TRACE(image);
        const RunResult r = Qrb({"plot", path("ours.qrb"), "-o", path(image), "--width", "500"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_GT(ReadFileBytes(path(image)).size(), 100u);
    }
}

TEST_F(ToolParity, TheModuleShowsTheSameClassesAndRegistry) {
    const RunResult theirs = Qrb({"module", "--json"}), ours = Ours({"module", "--json"});
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    json a = json::parse(theirs.out, nullptr, false), b = json::parse(ours.out, nullptr, false);
    // Instance sizes hold pointers: they follow each build's word size.
    for (json* classes : {&a["classes"], &b["classes"]})
        for (json& c : *classes) c.erase("instanceSize");
    // Three entries are compared rather than the whole JSON, which also names the path of the
    // loaded module.
    EXPECT_EQ(a["classes"], b["classes"]);
    EXPECT_EQ(a["registry"], b["registry"]);
    EXPECT_EQ(a["unloadable"], b["unloadable"]);
}

}  // namespace
}  // namespace qrbtooltest
