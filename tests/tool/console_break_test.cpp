// Ctrl+C on Windows: each writing command, ended by its console handler
// while it writes (qrb-break.exe calls the handler as the console would,
// which wine cannot), ends with 130, leaves an existing target byte for
// byte as it was and nothing beside it, though libsndfile, cairo or the host
// kit still had the partial output open. Run against the Windows build only.
#include <cstdlib>
#include <functional>
#include <string>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

using Args = std::vector<std::string>;

constexpr int kInterruptedExit = 130;  // 128 + SIGINT
constexpr int kAttempts = 3;

struct Inputs {
    std::string wav, mp3, qrb;
};

struct WritingCommand {
    const char* name;
    const char* output;
    // The partial output's size when the break comes: 0 (as soon as it is
    // made) for the commands that write it in few quick steps.
    const char* atBytes;
    std::function<Args(const Inputs&, const std::string& out)> args;
};

const WritingCommand kCommands[] = {
    {"encode", "encoded.qrb", "0", [](const Inputs& in, const std::string& out) { return Args{"encode", in.wav, "-o", out}; }},
    {"wrap", "wrapped.qrb", "0", [](const Inputs& in, const std::string& out) { return Args{"wrap", in.mp3, "-o", out}; }},
    {"decode", "decoded.wav", "1", [](const Inputs& in, const std::string& out) { return Args{"decode", in.qrb, "-o", out}; }},
    {"decode FLAC", "decoded.flac", "1",
     [](const Inputs& in, const std::string& out) { return Args{"decode", in.qrb, "-o", out}; }},
    {"extract", "extracted.mp3", "0",
     [](const Inputs& in, const std::string& out) { return Args{"extract", in.qrb, "-o", out}; }},
    {"plot", "plot.png", "0", [](const Inputs& in, const std::string& out) { return Args{"plot", in.qrb, "-o", out}; }},
    {"plot SVG", "plot.svg", "0", [](const Inputs& in, const std::string& out) { return Args{"plot", in.qrb, "-o", out}; }},
    {"anchors", "edited.qrb", "0",
     [](const Inputs&, const std::string& out) { return Args{"anchors", out, "--add", "1=added"}; }},
};

class ConsoleBreak : public ToolTest {};

TEST_F(ConsoleBreak, EachWritingCommandLeavesTheTargetAsItWasAndNothingBesideIt) {
    // Beside the script that runs qrb.exe, the one that runs qrb-break.exe.
    if (!UnderWine()) GTEST_SKIP() << "qrb-break.exe is a test build of the Windows qrb.exe";
    const std::string program = ProgramUnderTest() + "-break";
    Inputs in;
    in.wav = makeSound("in.wav", {"--seconds", "30"});
    in.qrb = longWrapped("l3-test45.bit", 4u << 20, "input");
    in.mp3 = path("input.mp3");
    for (const WritingCommand& c : kCommands) {
        SCOPED_TRACE(c.name);
        const std::string target = path(c.output);
        // anchors edits its file in place: the target is a whole QRB file.
        const std::vector<std::uint8_t> old =
            std::string(c.name) == "anchors" ? ReadFileBytes(in.qrb) : std::vector<std::uint8_t>(3000, 0x6F);
        WriteFileBytes(target, old);
        const std::vector<std::string> before = FilesIn(dir_);
        // A break that a loaded machine delivers only once the outputs are
        // in place finds the command done: exit 0 with the new target whole.
        // That is a right outcome too, but the break itself must be seen, so
        // such a run is tried again, a few times at most.
        bool interrupted = false;
        for (int attempt = 0; attempt < kAttempts && !interrupted; ++attempt) {
            WriteFileBytes(target, old);
            setenv("QRB_BREAK_AT_BYTES", c.atBytes, 1);
            const RunResult r = qrbtooltest::Run(program, c.args(in, target));
            unsetenv("QRB_BREAK_AT_BYTES");
            EXPECT_EQ(FilesIn(dir_), before) << "something was left beside the target";
            if (r.exitCode == 0) {
                EXPECT_NE(ReadFileBytes(target), old) << "done, but the target is the old one";
                continue;
            }
            interrupted = true;
            EXPECT_EQ(r.exitCode, kInterruptedExit) << r.err;
            EXPECT_EQ(ReadFileBytes(target), old) << "the target changed";
        }
        EXPECT_TRUE(interrupted) << "the break never came while the command wrote";
    }
}

}  // namespace
}  // namespace qrbtooltest
