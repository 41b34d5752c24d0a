// Loops into and out of the files people keep them in: a WAV "smpl" loop
// and an AIFF INST sustain loop become the QRB loop points on encode (at
// the new rate when resampled), come back out of decode (moved by --start,
// left out where it begins before it), and travel through both kinds of
// label file; a loop from the very start reads as starting at 0 ms.
#include "looped_files.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using nlohmann::json;

class Loops : public ToolTest {
protected:
    // Loop points in whole milliseconds at 22050 Hz: 500 ms to 1500 ms.
    static constexpr int kRate = 22050;
    static constexpr std::uint32_t kFrames = 44100;
    static constexpr FileLoop kLoop{11025, 33075};

    std::string encode(const std::string& in, const std::string& out, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"encode", in, "-o", path(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = Qrb(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path(out);
    }
    void expectLoopMs(const std::string& qrb, std::uint32_t startMs, std::uint32_t endMs) {
        const json j = infoJson(qrb);
        EXPECT_EQ(j["loopStartMs"], startMs) << qrb;
        EXPECT_EQ(j["loopEndMs"], endMs) << qrb;
    }
    void expectFileLoop(const std::string& file, const FileLoop& want) {
        FileLoop got;
        ASSERT_TRUE(ReadFileLoop(file, got)) << file;
        EXPECT_EQ(got.start, want.start) << file;
        EXPECT_EQ(got.end, want.end) << file;
    }
};

TEST_F(Loops, SmplAndInstLoopsEncodeAndDecodeBackAtTheOutputsRate) {
    WriteLoopedWav(path("looped.wav"), kRate, kFrames, kLoop);
    WriteLoopedAiff(path("looped.aiff"), kRate, kFrames, kLoop, 2205);
    for (const char* source : {"looped.wav", "looped.aiff"}) {
        SCOPED_TRACE(source);
        const std::string qrb = encode(path(source), "looped.qrb", {"--rate", "22050"});
        expectLoopMs(qrb, 500, 1500);
        const RunResult r = Qrb({"info", qrb});
        EXPECT_NE(r.out.find("  loopStartMs     500 ms\n  loopEndMs       1500 ms\n"), std::string::npos) << r.out;
        // The AIFF loop's own markers are no anchors; its other marker is.
        const json j = infoJson(qrb);
        EXPECT_EQ(j["anchors"].size(), std::string(source) == "looped.aiff" ? 1u : 0u);

        ASSERT_EQ(Qrb({"decode", qrb, "-o", path("out.wav")}).exitCode, 0);
        expectFileLoop(path("out.wav"), kLoop);
        FileLoop stored;
        ASSERT_TRUE(ReadSmplChunk(path("out.wav"), stored));
        EXPECT_EQ(stored.start, kLoop.start);
        EXPECT_EQ(stored.end, kLoop.end - 1);  // the chunk names the loop's last frame
        ASSERT_EQ(Qrb({"decode", qrb, "-o", path("out.aiff")}).exitCode, 0);
        expectFileLoop(path("out.aiff"), kLoop);
        // And back again, the same loop.
        expectLoopMs(encode(path("out.aiff"), "again.qrb", {"--rate", "22050"}), 500, 1500);
        EXPECT_EQ(infoJson(path("again.qrb"))["anchors"], j["anchors"]);

        // Resampled: the loop stays at its time, in frames of the new rate.
        const std::string fast = encode(path(source), "fast.qrb", {"--rate", "44100", "--bitrate", "128"});
        expectLoopMs(fast, 500, 1500);
        ASSERT_EQ(Qrb({"decode", fast, "-o", path("fast.wav")}).exitCode, 0);
        expectFileLoop(path("fast.wav"), FileLoop{22050, 66150});
    }
}

TEST_F(Loops, DecodeFromAStartMovesTheLoopOrLeavesItOut) {
    WriteLoopedWav(path("looped.wav"), kRate, kFrames, kLoop);
    const std::string qrb = encode(path("looped.wav"), "looped.qrb");
    RunResult r = Qrb({"decode", qrb, "-o", path("from.wav"), "--start", "250ms"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    expectFileLoop(path("from.wav"), FileLoop{kLoop.start - 5513, kLoop.end - 5513});
    r = Qrb({"decode", qrb, "-o", path("late.aiff"), "--start", "0.75"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "qrb: " + path("late.aiff") + ": the loop (500 to 1500 ms) begins before the start; it is left out\n");
    FileLoop none;
    EXPECT_FALSE(ReadFileLoop(path("late.aiff"), none));
}

TEST_F(Loops, LabelFilesAndCueSheetsCarryTheLoopBothWays) {
    const std::string qrb = encodedWithCues("work.qrb");
    for (const char* loop : {"0.25,1.5", "0,1"}) {
        SCOPED_TRACE(loop);
        ASSERT_EQ(Qrb({"anchors", qrb, "--loop", loop, "--export", path("l.txt"), "--export", path("l.cue")}).exitCode, 0);
        const json before = json::parse(Qrb({"anchors", "--json", qrb}).out);
        for (const char* file : {"l.txt", "l.cue"}) {
            SCOPED_TRACE(file);
            ASSERT_EQ(Qrb({"anchors", qrb, "--no-loop", "--clear", "--import", path(file)}).exitCode, 0);
            EXPECT_EQ(json::parse(Qrb({"anchors", "--json", qrb}).out), before);
        }
    }
    const std::vector<std::uint8_t> txt = ReadFileBytes(path("l.txt"));
    const std::vector<std::uint8_t> cue = ReadFileBytes(path("l.cue"));
    EXPECT_EQ(Lines(std::string(txt.begin(), txt.end()))[0], "0.000000\t0.000000\tstart");
    EXPECT_EQ(Lines(std::string(txt.begin(), txt.end()))[1], "0.000000\t1.000000\tloop");
    EXPECT_EQ(Lines(std::string(cue.begin(), cue.end()))[1], "REM QRB_LOOP 0 1000");
    // A loop from the very start is shown starting at 0 ms.
    EXPECT_EQ(Lines(Qrb({"anchors", qrb}).out)[1], "  loop     start 0 ms, end 1000 ms");
    const RunResult info = Qrb({"info", qrb});
    EXPECT_NE(info.out.find("  loopStartMs     0 ms\n  loopEndMs       1000 ms\n"), std::string::npos) << info.out;
    expectLoopMs(qrb, 0, 1000);
}

TEST_F(Loops, AnAudacityRegionKeepsItsStartWithALine) {
    const std::string qrb = encodedWithCues("work.qrb");
    const std::string text = "0.1\t0.1\tpoint\n0.2\t0.6\tverse\n0.7\t0.9\tbridge\n";
    WriteFileBytes(path("regions.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
    const RunResult r = Qrb({"anchors", qrb, "--import", path("regions.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "qrb: " + path("regions.txt") +
                  ": 2 region labels (the first \"verse\") became anchors at their start; the ends were left out\n");
    const json j = json::parse(Qrb({"anchors", "--json", qrb}).out);
    ASSERT_EQ(j["anchors"].size(), 3u);
    EXPECT_EQ(j["anchors"][1]["timeMs"], 200);
    EXPECT_EQ(j["anchors"][1]["label"], "verse");
    EXPECT_EQ(j["loopEndMs"], 0);
}

}  // namespace
}  // namespace qrbtooltest
