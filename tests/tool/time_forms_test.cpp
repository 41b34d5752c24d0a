// Times as users write them, taken by every option that takes a time
// (--add, --loop, --start, --wait): 90, 90s, 1500ms, 1:30, 1:30.250,
// 0:01:30; anything else, hex included, is a usage error whose first line
// names the forms.
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr int kExitUsage = 2;
// Also written out as "8000" in longSound(); the frame count expected of each decode rests on
// both, so change them together.
constexpr int kRate = 8000;
// Looked for as a substring of the first error line, so it has to match the program's wording to
// the letter.
constexpr char kForms[] = "(times are 90, 90s, 1500ms, 1:30, 1:30.250 or 0:01:30)";

class TimeForms : public ToolTest {
protected:
    // 100 s of mono sound at 8 kHz, long enough for every form's example.
    std::string longSound() {
        const std::string wav = makeSound("long.wav", {"--seconds", "100", "--rate", "8000", "--channels", "1"});
        const RunResult r = Qrb({"encode", wav, "-o", path("long.qrb"), "--rate", "8000", "--bitrate", "8"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path("long.qrb");
    }
};

// Each text with its milliseconds: 1:30.250 is 90 s and 250 ms, so 90250. Keep values above the
// loop's start at 500 ms and below the sound's 100000 ms, past which the unsigned frame count
// would wrap.
static const struct {
    const char* text;
    std::uint32_t ms;
} kForms_[] = {
    {"90", 90000}, {"90s", 90000}, {"1500ms", 1500}, {"1:30", 90000}, {"1:30.250", 90250}, {"0:01:30", 90000},
    {"1.5", 1500}, {"2.25s", 2250},
};

// Includes what strtod would take (0x10, 0x1p1, 1e3, inf), seconds past 59, and an empty time,
// which leaves "=x" and "0.5,".
static const char* const kNotTimes[] = {"1:70", "1.5.5", "-3", "0x10", "0x1p1", "1e3", "inf", "1:2:3:4", "", "1:", "1.5m"};

TEST_F(TimeForms, EveryFormIsTakenWhereATimeIs) {
    const std::string qrb = longSound();
    for (const auto& f : kForms_) {
        SCOPED_TRACE(f.text);
        // One text goes through three options in one run. The result goes to edited.qrb, so the
        // next form and the decode below start from an unedited file.
        const RunResult r = Qrb({"anchors", qrb, "--clear", "--add", std::string(f.text) + "=x", "--loop",
                                 std::string("0:00:00.5,") + f.text, "--json", "-o", path("edited.qrb"),
                                 "--wait", f.text});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const nlohmann::json j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["anchors"].size(), 1u);
        EXPECT_EQ(j["anchors"][0]["timeMs"], f.ms);
        EXPECT_EQ(j["loopEndMs"], f.ms);
        EXPECT_EQ(j["loopStartMs"], 500);
        // The decode from there holds what lies after it.
        const RunResult d = Qrb({"decode", qrb, "-o", path("from.wav"), "--start", f.text});
        ASSERT_EQ(d.exitCode, 0) << d.err;
        // At 8 frames a millisecond the division is exact: 1:30.250 skips 722000 of 800000 frames
        // and leaves 78000.
        EXPECT_EQ(ReadWav(path("from.wav")).frames(), 100u * kRate - std::uint64_t{f.ms} * kRate / 1000);
    }
}

TEST_F(TimeForms, AnythingElseIsAUsageErrorThatNamesTheForms) {
    const std::string qrb = encodedWithCues();
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    for (const char* text : kNotTimes) {
        const std::string t = text;
        // All but t is well formed, so only t can cause the refusal. The trace below reads args[2]
        // and args[3], so a case needs at least four arguments.
        const std::vector<std::vector<std::string>> cases = {
            {"anchors", qrb, "--add", t + "=x"},
            {"anchors", qrb, "--loop", "0.5," + t},
            {"anchors", qrb, "--add", "1=x", "--wait", t},
            {"decode", qrb, "-o", path("x.wav"), "--start", t},
        };
        for (const auto& args : cases) {
            SCOPED_TRACE(args[2] + " " + args[3] + " / " + args.back());
            const RunResult r = Qrb(args);
            EXPECT_EQ(r.exitCode, kExitUsage) << r.err;
            const std::vector<std::string> lines = Lines(r.err);
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines[0].find(kForms), std::string::npos) << lines[0];
            // The anchors cases name no output, so a refused time must leave the input as it was,
            // even after a valid --add.
            EXPECT_EQ(ReadFileBytes(qrb), before);
            EXPECT_FALSE(Exists(path("x.wav")));
        }
    }
}

}  // namespace
}  // namespace qrbtooltest
