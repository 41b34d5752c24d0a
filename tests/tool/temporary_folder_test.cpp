// The encoder keeps its data on the way in a temporary file in the user's
// temporary folder (TMPDIR; TMP and TEMP on Windows). A full or read-only one
// ends the encode in one line that names the output and the folder, and
// keeps nothing of the encode there or beside the output.
#include <cerrno>
#include <cstring>

#include "small_disk.h"
#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

constexpr std::uint64_t kDiskBytes = 256 * 1024;
constexpr std::uint64_t kRoomBytes = 4096;

class TemporaryFolder : public ToolTest {};

TEST_F(TemporaryFolder, AFullOrReadOnlyOneEndsTheEncodeInOneLineNamingItAndKeepsNothingThere) {
    const std::string wav = makeSound("in.wav");
    // Under wine, the Windows build hears of a read-only file system as a
    // denied access.
    const struct {
        const char* name;
        bool readOnly;
        int error;
    } cases[] = {
        {"full", false, ENOSPC},
        {"read-only", true, UnderWine() ? EACCES : EROFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path(c.name);
        SmallDisk disk(folder, kDiskBytes);
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        ASSERT_TRUE(FillLeaving(folder + "/filler", c.readOnly ? kDiskBytes / 2 : kRoomBytes));
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        const std::string target = path("out.qrb");
        const std::vector<std::string> before = FilesIn(dir_);
        const RunResult r = RunQrbWithTemporaryFolder({"encode", wav, "-o", target}, folder);
        ExpectOneFailureLine(r, target);
        EXPECT_NE(r.err.find("the encoder's temporary file in " + SystemPathOf(folder) + ": " + std::strerror(c.error)),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"filler"});
        EXPECT_EQ(FilesIn(dir_), before);
    }
}

}  // namespace
}  // namespace qrbtooltest
