// Outputs that are not plain files, and inputs that are not files: standard
// output ("-o -") and standard input ("-") for every command that writes a
// stream, a target that is a hard link; and, on POSIX, symbolic links (the file they name is replaced, the
// link stays), FIFOs (a reader gets every byte), devices, a long target
// name, and an in-place edit that keeps its file's owner, group and mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

// A shell command word: the text in single quotes.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class StreamOutputs : public ToolTest {
protected:
    // The commands that write a stream, each with the file it reads and the
    // name of a plain output of the same kind.
    struct Writer {
        const char* name;
        std::vector<std::string> args;  // before -o
        std::string fileOutput;
    };
    std::vector<Writer> writers() {
        const std::string wav = makeSound("w.wav", {"--cue", "0:start"});
        const std::string qrb = path("w.qrb");
        EXPECT_EQ(Qrb({"encode", wav, "-o", qrb}).exitCode, 0);
        return {
            {"extract", {"extract", qrb}, path("x.mp3")},
            {"decode", {"decode", qrb}, path("x.wav")},
            {"encode", {"encode", wav}, path("x.qrb")},
            {"wrap", {"wrap", vector("l3-si_huff.bit")}, path("y.qrb")},
            {"repair", {"repair", qrb}, path("r.qrb")},
        };
    }
    static std::vector<std::string> With(std::vector<std::string> args, const std::string& output) {
        args.push_back("-o");
        args.push_back(output);
        return args;
    }
};

// -o - gives on standard output the bytes the same command writes to a file,
// and nothing else (repair's lines go to stderr then); nothing is left in
// the folder. An edit to standard output lists nothing there either.
TEST_F(StreamOutputs, StandardOutputCarriesTheWholeOutputAndNothingElse) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const RunResult file = Qrb(With(w.args, w.fileOutput));
        ASSERT_EQ(file.exitCode, 0) << file.err;
        const std::vector<std::string> before = FilesIn(dir_);
        // Run, not RunQrb: the bytes as they come, line ends and all.
        const RunResult r = qrbtooltest::Run(ProgramUnderTest(), With(w.args, "-"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::uint8_t> expected = ReadFileBytes(w.fileOutput);
        EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), expected);
        EXPECT_EQ(FilesIn(dir_), before);
    }
    const std::string qrb = path("w.qrb");
    ASSERT_EQ(Qrb({"anchors", qrb, "--add", "1=x", "-o", path("edited.qrb")}).exitCode, 0);
    const RunResult r = qrbtooltest::Run(ProgramUnderTest(), {"anchors", qrb, "--add", "1=x", "-o", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), ReadFileBytes(path("edited.qrb")));
}

// "-" as the input reads standard input: the same output as from the file.
TEST_F(StreamOutputs, StandardInputIsReadAsTheFileWouldBe) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const RunResult file = Qrb(With(w.args, w.fileOutput));
        ASSERT_EQ(file.exitCode, 0) << file.err;
        const std::string fromStdin = path("stdin-" + fs::path(w.fileOutput).filename().string());
        const std::string command = Quoted(ProgramUnderTest()) + " " + w.args[0] + " - -o " + Quoted(fromStdin) +
                                    " < " + Quoted(w.args[1]);
        const RunResult r = qrbtooltest::Run("/bin/sh", {"-c", command});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFileBytes(fromStdin), ReadFileBytes(w.fileOutput));
    }
    // A failure names standard input, not the copy qrb reads it from.
    const RunResult r = qrbtooltest::Run("/bin/sh", {"-c", Quoted(ProgramUnderTest()) + " info - < /dev/null"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("qrb: standard input: ", 0), 0u) << r.err;
}

// A target whose name is as long as the system allows is written: the
// partial output takes a short name of its own beside it.
TEST_F(StreamOutputs, ATargetOfTheLongestNameIsWritten) {
    const std::string qrb = wrapped("l3-si_huff.bit");
    for (const std::size_t length : {241u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".mp3";
        const RunResult r = Qrb({"extract", qrb, "-o", path(name)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fs::file_size(path(name)) + 0, ReadFileBytes(vector("l3-si_huff.bit")).size());
        fs::remove(path(name));
    }
}

// A target that is one of several hard links: that name gets the new file,
// the others keep the old one (as an in-place edit does too).
TEST_F(StreamOutputs, AHardLinkedTargetIsReplacedByThatNameOnly) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(Qrb(With(w.args, w.fileOutput)).exitCode, 0);
        const std::string ext = fs::path(w.fileOutput).extension().string();
        const std::string other = path("other" + ext), linked = path("linked" + ext);
        const std::vector<std::uint8_t> old(100, 0x33);
        fs::remove(other);
        fs::remove(linked);
        WriteFileBytes(other, old);
        fs::create_hard_link(other, linked);
        const RunResult r = Qrb(With(w.args, linked));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ReadFileBytes(linked), ReadFileBytes(w.fileOutput));
        EXPECT_EQ(ReadFileBytes(other), old);
    }
}

using PosixOutputs = StreamOutputs;

// A symbolic link as the target: the file it names is replaced, the link
// stays a link; an in-place edit through a link edits the file it names.
TEST_F(PosixOutputs, ALinkStaysAndTheFileItNamesIsReplaced) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(Qrb(With(w.args, w.fileOutput)).exitCode, 0);
        const std::vector<std::uint8_t> fresh = ReadFileBytes(w.fileOutput);
        const fs::path real = fs::path(dir_) / "real" / w.name / fs::path(w.fileOutput).filename();
        fs::create_directories(real.parent_path());
        WriteFileBytes(real.string(), std::vector<std::uint8_t>(100, 0x55));
        const std::string link = path("link" + fs::path(w.fileOutput).extension().string());
        fs::remove(link);
        fs::create_symlink(real, link);
        const RunResult r = Qrb(With(w.args, link));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFileBytes(real.string()), fresh);
        EXPECT_EQ(FilesIn(real.parent_path().string()), std::vector<std::string>{real.filename().string()});
    }
    const std::string edited = encodedWithCues("edited.qrb");
    fs::remove(path("edit-link.qrb"));
    fs::create_symlink(edited, path("edit-link.qrb"));
    const RunResult r = Qrb({"anchors", path("edit-link.qrb"), "--add", "1=through"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(path("edit-link.qrb")));
    EXPECT_NE(Qrb({"anchors", edited}).out.find("\"through\""), std::string::npos);
}

// A FIFO is written straight: its reader gets every byte, and it stays a FIFO.
TEST_F(PosixOutputs, AFifoGetsEveryByteAndStaysAFifo) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(Qrb(With(w.args, w.fileOutput)).exitCode, 0);
        const std::string fifo = path("pipe" + fs::path(w.fileOutput).extension().string());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::uint8_t> got;
        std::thread reader([&] {
            std::ifstream in(fifo, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        const std::vector<std::string> before = FilesIn(dir_);
        const RunResult r = Qrb(With(w.args, fifo));
        reader.join();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(got, ReadFileBytes(w.fileOutput));
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_EQ(FilesIn(dir_), before);
        fs::remove(fifo);
    }
}

// Devices are written, never replaced: /dev/null takes everything, /dev/full
// fails as a full disk does, and /dev/stdout reaches standard output.
TEST_F(PosixOutputs, DevicesAreWrittenAndNeverReplaced) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_EQ(Qrb(With(w.args, w.fileOutput)).exitCode, 0);
        RunResult r = Qrb(With(w.args, "/dev/null"));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        r = Qrb(With(w.args, "/dev/full"));
        ExpectOneFailureLine(r, "/dev/full");
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
        r = qrbtooltest::Run(ProgramUnderTest(), With(w.args, "/dev/stdout"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), ReadFileBytes(w.fileOutput));
    }
}

// An in-place edit by root of a file another user owns leaves it theirs,
// with its group and mode.
TEST_F(PosixOutputs, AnInPlaceEditKeepsOwnerGroupAndMode) {
    const std::string qrb = encodedWithCues();
    const uid_t otherUser = 4321;
    const gid_t otherGroup = 4322;
    const mode_t mode = 0640;
    ASSERT_EQ(chmod(qrb.c_str(), mode), 0);
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(chown(qrb.c_str(), otherUser, otherGroup), 0);
    const RunResult r = Qrb({"anchors", qrb, "--add", "1=owned"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(qrb.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, otherUser);
    EXPECT_EQ(st.st_gid, otherGroup);
    EXPECT_EQ(st.st_mode & 07777, mode);
}

}  // namespace
}  // namespace qrbtooltest
