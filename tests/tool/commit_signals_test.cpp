// A command's outputs commit as one: SIGTERM, SIGINT and SIGHUP at many
// moments of an edit that writes three files (the QRB file in place and two
// label files) leave either all three old, with 128 + the signal and
// nothing beside them, or all three new, with exit 0.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSignalExitBase = 128;
constexpr std::size_t kMoments = 12;
constexpr std::size_t kLargeBytes = 24u << 20;

class CommitAsOne : public ToolTest {
protected:
    void signalAtManyMoments(std::size_t& ended, std::size_t& done);
};

// Plain runs: the moments reach from before the work to after it.
TEST_F(CommitAsOne, AnEndingSignalLeavesEveryOutputOldOrEveryOneNew) {
    std::size_t ended = 0, done = 0;
    signalAtManyMoments(ended, done);
    EXPECT_GT(ended, 0u);
    EXPECT_GT(done, 0u);
}

// Each step of the commit held open a while: signals land inside it, where
// they must wait until every output is in place.
TEST_F(CommitAsOne, ASignalDuringTheCommitWaitsForItsEnd) {
    setenv("QRB_TEST_HOLD_COMMIT_STEP_MS", "150", 1);
    std::size_t ended = 0, done = 0;
    signalAtManyMoments(ended, done);
    unsetenv("QRB_TEST_HOLD_COMMIT_STEP_MS");
    EXPECT_GT(ended, 0u);
    EXPECT_GT(done, 0u);
}

void CommitAsOne::signalAtManyMoments(std::size_t& ended, std::size_t& done) {
    const std::string qrb = longWrapped("l3-test45.bit", kLargeBytes, "large");
    fs::remove(path("large.mp3"));
    const std::string a = path("a.txt"), b = path("b.cue");
    const std::vector<std::uint8_t> oldQrb = ReadFileBytes(qrb);
    const std::vector<std::uint8_t> oldA(40, 'a'), oldB(50, 'b');
    const auto restore = [&] {
        WriteFileBytes(qrb, oldQrb);
        WriteFileBytes(a, oldA);
        WriteFileBytes(b, oldB);
    };
    const std::vector<std::string> args{"anchors", qrb, "--add", "0.5=signalled", "--export", a, "--export", b};
    restore();
    const std::vector<std::string> before = FilesIn(dir_);
    const auto start = Clock::now();
    const RunResult clean = RunAsJob(ProgramUnderTest(), args, [](int) { return true; });
    const auto whole = Clock::now() - start;
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::vector<std::uint8_t> newQrb = ReadFileBytes(qrb), newA = ReadFileBytes(a), newB = ReadFileBytes(b);
    ASSERT_NE(newQrb, oldQrb);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (std::size_t moment = 0; moment <= kMoments; ++moment) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at " + std::to_string(moment) + "/" + std::to_string(kMoments));
            restore();
            const auto at = Clock::now() + whole * moment / kMoments;
            const RunResult r = RunAsJob(ProgramUnderTest(), args, [&](int group) {
                if (Clock::now() < at) return false;
                kill(-group, signal);
                return true;
            });
            if (r.exitCode == 0) {
                ++done;
                EXPECT_EQ(ReadFileBytes(qrb), newQrb);
                EXPECT_EQ(ReadFileBytes(a), newA);
                EXPECT_EQ(ReadFileBytes(b), newB);
            } else {
                ++ended;
                // Killed outright (-1) when the signal came before qrb set
                // up its handlers.
                EXPECT_TRUE(r.exitCode == kSignalExitBase + signal || r.exitCode == -1) << r.exitCode << " " << r.err;
                EXPECT_TRUE(ReadFileBytes(qrb) == oldQrb) << "the QRB file changed";
                EXPECT_EQ(ReadFileBytes(a), oldA);
                EXPECT_EQ(ReadFileBytes(b), oldB);
            }
            EXPECT_EQ(FilesIn(dir_), before);
        }
    }
}

}  // namespace
}  // namespace qrbtooltest
