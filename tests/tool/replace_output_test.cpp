// Commands whose output file exists already: it is replaced whole, and
// nothing else is left in its folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

using ReplaceOutput = ToolTest;

TEST_F(ReplaceOutput, AnExistingOutputIsReplacedAndNoOtherFileRemains) {
    const std::string qrb = wrapped("l3-si_huff.bit");
    const std::vector<std::uint8_t> fresh = ReadFileBytes(qrb);
    ASSERT_FALSE(fresh.empty());
    const struct {
        const char* command;
        std::string input;
        const char* output;
    } cases[] = {{"wrap", vector("l3-si_huff.bit"), "again.qrb"}, {"extract", qrb, "data.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string out = path(c.output);
        // Longer than what replaces it, so a write in place would leave a tail.
        std::ofstream(out, std::ios::binary) << std::string(fresh.size() * 2, 'x');
        const auto before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
        const RunResult r = Qrb({c.command, c.input, "-o", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LT(ReadFileBytes(out).size(), fresh.size() * 2);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), before);
    }
    // wrap writes the same file again.
    EXPECT_EQ(ReadFileBytes(path("again.qrb")), fresh);
}

// The new file takes the place of the old one with the old one's
// permissions.
TEST_F(ReplaceOutput, AReplacedTargetKeepsItsPermissions) {
    const std::string out = path("kept.qrb");
    std::ofstream(out, std::ios::binary) << "old";
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(out, kept);
    const RunResult r = Qrb({"wrap", vector("l3-si_huff.bit"), "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fs::status(out).permissions(), kept);
    EXPECT_GT(fs::file_size(out), 3u);
}

}  // namespace
}  // namespace qrbtooltest
