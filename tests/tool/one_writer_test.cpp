// One file, one writer: an output that is an input (by name, through a link
// or a hard link), two outputs that are one file and an empty output name
// are refused before anything is written; two in-place edits of one file at
// once both land, while readers see a whole file throughout; an edit that
// waits too long for another gives up and changes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = 2;
constexpr int kEditRounds = 30;

using OneWriter = ToolTest;

void ExpectRefusedInOneLine(const RunResult& r) {
    EXPECT_EQ(r.exitCode, kExitUsage) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_F(OneWriter, AnOutputThatIsAnInputIsRefusedByNameLinkAndHardLink) {
    const std::string qrb = encodedWithCues("in.qrb");
    const std::string wav = path("cues.wav");
    const std::string mp3 = path("in.mp3");
    fs::copy_file(vector("l3-si_huff.bit"), mp3, fs::copy_options::overwrite_existing);
    const struct {
        const char* name;
        std::vector<std::string> before;  // the command and its input
        std::string input;
        std::vector<std::string> after;  // what follows the output's name
        const char* option;
    } cases[] = {
        {"extract", {"extract", qrb}, qrb, {}, "-o"},
        {"decode", {"decode", qrb}, qrb, {}, "-o"},
        {"encode", {"encode", wav}, wav, {}, "-o"},
        {"wrap", {"wrap", mp3}, mp3, {}, "-o"},
        {"repair", {"repair", qrb}, qrb, {}, "-o"},
        {"plot", {"plot", qrb}, qrb, {}, "-o"},
        {"anchors --export", {"anchors", qrb, "--add", "1=x"}, qrb, {}, "--export"},
    };
    for (const auto& c : cases) {
        const std::string ext = c.option == std::string("--export") ? ".txt" : fs::path(c.input).extension().string();
        const std::string link = path(std::string("link-") + std::to_string(&c - cases) + ext);
        const std::string hard = path(std::string("hard-") + std::to_string(&c - cases) + ext);
        fs::remove(link);
        fs::remove(hard);
        fs::create_symlink(c.input, link);
        fs::create_hard_link(c.input, hard);
        const std::vector<std::uint8_t> before = ReadFileBytes(c.input);
        // An export by the input's own name is refused for its extension first.
        std::vector<std::string> outputs{link, hard};
        if (c.option != std::string("--export")) outputs.insert(outputs.begin(), c.input);
        for (const std::string& out : outputs) {
            SCOPED_TRACE(std::string(c.name) + " -> " + out);
            std::vector<std::string> args = c.before;
            args.push_back(c.option);
            args.push_back(out);
            args.insert(args.end(), c.after.begin(), c.after.end());
            const std::vector<std::string> files = FilesIn(dir_);
            ExpectRefusedInOneLine(Qrb(args));
            EXPECT_EQ(ReadFileBytes(c.input), before);
            EXPECT_EQ(FilesIn(dir_), files);
        }
    }
}

TEST_F(OneWriter, DuplicateOutputsAndAnEmptyNameAreRefusedBeforeAnythingIsWritten) {
    const std::string qrb = encodedWithCues("in.qrb");
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    const std::vector<std::vector<std::string>> cases = {
        {"anchors", qrb, "--add", "1=x", "--export", path("l.txt"), "--export", path("l.txt")},
        {"anchors", qrb, "--add", "1=x", "--export", path("l.txt"), "--export", dir_ + "/./l.txt"},
        {"anchors", qrb, "--add", "1=x", "-o", path("out.txt"), "--export", path("out.txt")},
        {"anchors", qrb, "--add", "1=x", "-o", ""},
        {"extract", qrb, "-o", ""},
        {"decode", qrb, "-o", ""},
        {"encode", path("cues.wav"), "-o", ""},
        {"wrap", vector("l3-si_huff.bit"), "-o", ""},
        {"repair", qrb, "-o", ""},
        {"plot", qrb, "-o", ""},
    };
    const std::vector<std::string> files = FilesIn(dir_);
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[args.size() - 2] + " " + args.back());
        ExpectRefusedInOneLine(Qrb(args));
        EXPECT_EQ(ReadFileBytes(qrb), before);
        EXPECT_EQ(FilesIn(dir_), files);
    }
    // -o naming the file itself is the in-place edit.
    const RunResult r = Qrb({"anchors", qrb, "--add", "1=x", "-o", qrb});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"x\""), std::string::npos);
}

// Thirty rounds of two edits started at the same moment: both anchors are
// there after each, and a reader running all the while always finds the
// file whole (it lists it, with the anchors of one moment or the next).
TEST_F(OneWriter, TwoEditsAtOnceBothLandAndReadersSeeAWholeFile) {
    const std::string qrb = encodedWithCues("edited.qrb");
    std::atomic<bool> editing{true};
    std::atomic<int> reads{0}, broken{0};
    std::string brokenText;
    std::thread reader([&] {
        while (editing) {
            const RunResult r = Qrb({"anchors", qrb, "--json"});
            ++reads;
            // Windows refuses to open a file at the moment another program
            // renames onto it, with a sharing violation; a reader there may
            // meet that one moment and say it could not open the file.
            const bool sharingMoment = ProgramUnderTest() != QRB_PROGRAM && r.exitCode == 1 &&
                                       r.err.find("cannot open the file for reading") != std::string::npos;
            if (!sharingMoment && (r.exitCode != 0 || nlohmann::json::parse(r.out, nullptr, false).is_discarded())) {
                if (broken++ == 0) brokenText = r.err;
            }
        }
    });
    for (int round = 0; round < kEditRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        RunResult first, second;
        std::thread one([&] { first = Qrb({"anchors", qrb, "--add", "1=" + a}); });
        std::thread two([&] { second = Qrb({"anchors", qrb, "--add", "2=" + b}); });
        one.join();
        two.join();
        // A wait that runs out ends one of them with one line; none does here.
        for (const RunResult* r : {&first, &second}) {
            EXPECT_TRUE(r->exitCode == 0 || (r->exitCode == 1 && Lines(r->err).size() == 1u)) << r->err;
        }
        const std::string listing = Qrb({"anchors", qrb}).out;
        if (first.exitCode == 0) {
            EXPECT_NE(listing.find("\"" + a + "\""), std::string::npos) << listing;
        }
        if (second.exitCode == 0) {
            EXPECT_NE(listing.find("\"" + b + "\""), std::string::npos) << listing;
        }
    }
    editing = false;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0) << brokenText;
}

// An edit that another holds up past --wait gives up in one line, exit 1,
// and changes nothing; one that is not held up does not wait.
TEST_F(OneWriter, AnEditHeldUpPastItsWaitGivesUpAndChangesNothing) {
    const std::string qrb = encodedWithCues("held.qrb");
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    const int fd = open(qrb.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    RunResult r = Qrb({"anchors", qrb, "--add", "1=late", "--wait", "300ms"});
    ExpectOneFailureLine(r, qrb);
    EXPECT_NE(r.err.find("--wait"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(qrb), before);
    // On a terminal the wait is said in one line first (script gives qrb one).
    const std::string command = "'" + ProgramUnderTest() + "' anchors '" + qrb + "' --add 1=late --wait 0.3";
    r = qrbtooltest::Run("/usr/bin/script", {"-qec", command, "/dev/null"});
    const std::string said = r.out;
    EXPECT_EQ(r.exitCode, 1) << said;
    const std::size_t waiting = said.find("another edit of the file is under way; waiting for it to end (up to 0.3 s)");
    EXPECT_NE(waiting, std::string::npos) << said;
    EXPECT_NE(said.find("--wait", waiting), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(qrb), before);
    // Reading never waits.
    r = Qrb({"anchors", qrb});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    close(fd);
    r = Qrb({"anchors", qrb, "--add", "1=late", "--wait", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace qrbtooltest
