// Every writing command on a full disk, under a file size limit, in a
// read-only folder and into a folder that does not exist: it exits 1 with one
// line naming the output and what happened, leaves no partial output, and
// leaves an existing target byte for byte as it was. Under wine, the Windows
// build hears of a file size limit as a device's failure and of a read-only
// file system as a denied access, and says so.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "small_disk.h"
#include "tests/support/file_size_limit.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// What a full disk leaves free, and the file size limit: less than any
// command writes.
constexpr std::uint64_t kRoomBytes = 4096;
constexpr std::uint64_t kDiskBytes = 256 * 1024;
constexpr mode_t kReadOnlyFolder = 0555;

struct Inputs {
    std::string wav, mp3, qrb;
};

struct WritingCommand {
    const char* name;
    const char* output;  // the file's name; its extension names the kind
    std::function<Args(const Inputs&, const std::string& out)> args;
};

const WritingCommand kCommands[] = {
    {"encode", "encoded.qrb", [](const Inputs& in, const std::string& out) { return Args{"encode", in.wav, "-o", out}; }},
    {"wrap", "wrapped.qrb", [](const Inputs& in, const std::string& out) { return Args{"wrap", in.mp3, "-o", out}; }},
    {"decode", "decoded.wav", [](const Inputs& in, const std::string& out) { return Args{"decode", in.qrb, "-o", out}; }},
    {"decode FLAC", "decoded.flac",
     [](const Inputs& in, const std::string& out) { return Args{"decode", in.qrb, "-o", out}; }},
    {"extract", "extracted.mp3",
     [](const Inputs& in, const std::string& out) { return Args{"extract", in.qrb, "-o", out}; }},
    {"plot", "plot.png", [](const Inputs& in, const std::string& out) { return Args{"plot", in.qrb, "-o", out}; }},
    {"plot SVG", "plot.svg", [](const Inputs& in, const std::string& out) { return Args{"plot", in.qrb, "-o", out}; }},
};

constexpr char kNewPrefix[] = "new-";

std::vector<std::uint8_t> OldTarget(const WritingCommand& c) {
    const std::string text = std::string("the target of ") + c.name + " as it was before\n";
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < 2 * kRoomBytes) bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class WriteFailures : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        in_.wav = makeSound("in.wav", {"--cue", "0:start"});
        in_.mp3 = vector("l3-si_huff.bit");
        in_.qrb = wrapped("l3-si_huff.bit");
        // Each command writes more than the room it is given, so that each
        // fails part of the way.
        for (const WritingCommand& c : kCommands) {
            const std::string out = path(c.output);
            const RunResult r = Qrb(c.args(in_, out));
            ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
            EXPECT_GT(fs::file_size(out), kRoomBytes) << c.name;
            fs::remove(out);
        }
    }

    // Existing targets in folder, one per command.
    void writeTargets(const std::string& folder) {
        for (const WritingCommand& c : kCommands) WriteFileBytes(folder + "/" + c.output, OldTarget(c));
    }

    // Runs each command into folder, onto its existing target (when
    // withTargets) and onto a new name: exit 1, one line naming the output
    // and holding reason, the folder's files and an existing target as
    // before. run runs qrb with the arguments.
    void expectEveryCommandFails(const std::string& folder, const std::string& reason, bool withTargets,
                                 const std::function<RunResult(const Args&)>& run = Qrb) {
        for (const WritingCommand& c : kCommands) {
            for (const bool existing : {true, false}) {
                if (existing && !withTargets) continue;
                SCOPED_TRACE(std::string(c.name) + (existing ? " onto an existing target" : " onto a new name"));
                const std::string target = folder + "/" + (existing ? "" : kNewPrefix) + c.output;
                const std::string watched = fs::exists(folder) ? folder : dir_;
                const std::vector<std::string> before = FilesIn(watched);
                const RunResult r = run(c.args(in_, target));
                ExpectOneFailureLine(r, target);
                EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
                EXPECT_EQ(FilesIn(watched), before) << "a partial output was left";
                if (existing) {
                    EXPECT_EQ(ReadFileBytes(target), OldTarget(c)) << "the target changed";
                }
            }
        }
    }

    Inputs in_;
};

TEST_F(WriteFailures, OnAFullDisk) {
    SmallDisk disk(path("disk"), kDiskBytes);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeTargets(path("disk"));
    ASSERT_TRUE(FillLeaving(path("disk/filler"), kRoomBytes));
    expectEveryCommandFails(path("disk"), std::strerror(ENOSPC), true);
}

TEST_F(WriteFailures, UnderAFileSizeLimit) {
    const std::string folder = path("limited");
    fs::create_directories(folder);
    writeTargets(folder);
    expectEveryCommandFails(folder, std::strerror(UnderWine() ? EIO : EFBIG), true, [](const Args& args) {
        qrbtest::FileSizeLimit limit(kRoomBytes);
        EXPECT_TRUE(limit.holds());
        return Qrb(args);
    });
}

TEST_F(WriteFailures, InAReadOnlyFolder) {
    const std::string folder = path("read-only");
    SmallDisk disk(folder, kDiskBytes);
    if (disk.mounted()) {
        writeTargets(folder);
        ASSERT_TRUE(disk.makeReadOnly());
        expectEveryCommandFails(folder, std::strerror(UnderWine() ? EACCES : EROFS), true);
        return;
    }
    // Without a mount, the folder's permissions do it for anyone but root.
    if (geteuid() == 0) GTEST_SKIP() << disk.why();
    writeTargets(folder);
    ASSERT_EQ(chmod(folder.c_str(), kReadOnlyFolder), 0);
    expectEveryCommandFails(folder, std::strerror(EACCES), true);
}

TEST_F(WriteFailures, IntoAFolderThatDoesNotExist) {
    expectEveryCommandFails(path("missing"), "its folder does not exist", false);
    EXPECT_FALSE(Exists(path("missing")));
}

}  // namespace
}  // namespace qrbtooltest
