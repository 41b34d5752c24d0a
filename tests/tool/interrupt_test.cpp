// Commands ended from outside. SIGINT, SIGTERM and SIGHUP during a long
// encode: qrb ends with 128 + the signal and leaves the folder as it was.
// SIGKILL at several moments of a command that replaces an existing target:
// the target is the old file or the whole new one, and what is left beside
// it is named as partial output.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSignalExitBase = 128;
constexpr char kLongSeconds[] = "120";
constexpr std::size_t kKillMoments = 10;

class Interrupts : public ToolTest {
protected:
    // Whether name is that of a partial output of target: ".NAME.partPID.EXT".
    static bool IsPartialOf(const std::string& name, const std::string& target) {
        const fs::path t(target);
        const std::string head = "." + t.stem().string() + ".part", tail = t.extension().string();
        if (name.size() <= head.size() + tail.size()) return false;
        if (name.compare(0, head.size(), head) != 0 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        const std::string pid = name.substr(head.size(), name.size() - head.size() - tail.size());
        return std::all_of(pid.begin(), pid.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    }
    bool partialPresent(const std::string& target) const {
        for (const std::string& name : FilesIn(dir_))
            if (IsPartialOf(name, target)) return true;
        return false;
    }
};

TEST_F(Interrupts, AnEndingSignalRemovesThePartialOutputAndLeavesTheTarget) {
    const std::string wav = makeSound("long.wav", {"--seconds", kLongSeconds});
    const std::string target = path("long.qrb");
    const std::vector<std::uint8_t> old(3000, 0x6F);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFileBytes(target, old);
        const std::vector<std::string> before = FilesIn(dir_);
        // The signal goes to the job's group, as a terminal sends it, while
        // the encode is under way.
        const RunResult r = RunAsJob(ProgramUnderTest(), {"encode", wav, "-o", target}, [&](int group) {
            if (!partialPresent(target)) return false;
            kill(-group, signal);
            return true;
        });
        EXPECT_EQ(r.exitCode, kSignalExitBase + signal) << r.err;
        EXPECT_EQ(FilesIn(dir_), before) << "something was left beside the target";
        EXPECT_EQ(ReadFileBytes(target), old) << "the target changed";
    }
}

TEST_F(Interrupts, AKilledCommandLeavesTheOldTargetOrTheWholeNewOne) {
    const std::string qrb = longWrapped("l3-test45.bit", 1u << 20, "input");
    const std::string mp3 = path("input.mp3");
    // Longer for wrap, whose copy is quick.
    const std::vector<std::uint8_t> stream = ReadFileBytes(mp3);
    std::vector<std::uint8_t> longer;
    while (longer.size() < (4u << 20)) longer.insert(longer.end(), stream.begin(), stream.end());
    WriteFileBytes(path("longer.mp3"), longer);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string target;
    } cases[] = {
        {"wrap", {"wrap", path("longer.mp3"), "-o", path("target.qrb")}, path("target.qrb")},
        {"decode", {"decode", qrb, "-o", path("target.wav")}, path("target.wav")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> old(5000, 0x4F);
        WriteFileBytes(c.target, old);
        const auto start = Clock::now();
        const RunResult clean = RunAsJob(ProgramUnderTest(), c.args, [](int) { return true; });
        const auto whole = Clock::now() - start;
        ASSERT_EQ(clean.exitCode, 0) << clean.err;
        const std::vector<std::uint8_t> fresh = ReadFileBytes(c.target);
        ASSERT_NE(fresh, old);
        // From just after the start to just after the end of a whole run.
        for (std::size_t moment = 0; moment <= kKillMoments; ++moment) {
            SCOPED_TRACE("killed at " + std::to_string(moment) + "/" + std::to_string(kKillMoments));
            WriteFileBytes(c.target, old);
            const auto at = Clock::now() + whole * moment / kKillMoments;
            const RunResult r = RunAsJob(ProgramUnderTest(), c.args, [&](int group) {
                if (Clock::now() < at) return false;
                kill(-group, SIGKILL);
                return true;
            });
            const std::vector<std::uint8_t> found = ReadFileBytes(c.target);
            EXPECT_TRUE(found == old || found == fresh) << "a mix of the old and the new file, " << found.size()
                                                        << " bytes";
            if (r.exitCode == 0) {
                EXPECT_EQ(found, fresh);
            }
            for (const std::string& name : FilesIn(dir_)) {
                if (IsPartialOf(name, c.target)) {
                    fs::remove(path(name));
                    continue;
                }
                const bool known = path(name) == c.target || name == "input.mp3" || name == "input.qrb" ||
                                   name == "longer.mp3";
                EXPECT_TRUE(known) << "left beside the target, not named as partial output: " << name;
            }
        }
        fs::remove(c.target);
    }
}

}  // namespace
}  // namespace qrbtooltest
