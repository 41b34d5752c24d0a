// A folder where qrb expects a file: every command that reads refuses a
// folder as its input, and every command that writes refuses a folder as
// its output, each in one line naming it, the folder left as it was.
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

class FolderPaths : public ToolTest {};

TEST_F(FolderPaths, AFolderIsNeitherAnInputNorAnOutput) {
    const std::string qrb = wrapped("l2-fl13.bit");
    const std::string wav = makeSound("sound.wav");
    // Folders with the names of the files each command would read or write.
    const auto makeFolder = [this](const std::string& name) {
        fs::create_directory(path(name));
        WriteFileBytes(path(name) + "/inside", {1, 2, 3});
        return path(name);
    };
    const std::string folder = makeFolder("folder.qrb");
    const struct {
        std::vector<std::string> args;
        std::string folder;  // the one the command must name
    } cases[] = {
        {{"info", folder}, folder},
        {{"verify", folder}, folder},
        {{"decode", folder, "-o", path("out.wav")}, folder},
        {{"extract", folder, "-o", path("out.mp2")}, folder},
        {{"plot", folder, "-o", path("out.png")}, folder},
        {{"encode", folder, "-o", path("out.qrb")}, folder},
        {{"wrap", folder, "-o", path("out.qrb")}, folder},
        {{"decode", qrb, "-o", makeFolder("folder.wav")}, path("folder.wav")},
        {{"extract", qrb, "-o", makeFolder("folder.mp2")}, path("folder.mp2")},
        {{"plot", qrb, "-o", makeFolder("folder.png")}, path("folder.png")},
        {{"encode", wav, "-o", folder}, folder},
        {{"wrap", vector("l2-fl13.bit"), "-o", folder}, folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const RunResult r = Qrb(c.args);
        if (c.args[0] == "verify") {
            // verify reports on stdout, one line per problem, and exits 1.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE((r.out + r.err).find(c.folder + ": is a folder, not a file"), std::string::npos) << r.out << r.err;
        } else {
            ExpectOneFailureLine(r, c.folder);
            EXPECT_NE(r.err.find("is a folder, not a file"), std::string::npos) << r.err;
        }
        EXPECT_TRUE(fs::is_directory(c.folder));
        EXPECT_EQ(FilesIn(c.folder), std::vector<std::string>{"inside"});
    }
    for (const char* out : {"out.wav", "out.mp2", "out.png", "out.qrb"}) EXPECT_FALSE(Exists(path(out))) << out;
}

}  // namespace
}  // namespace qrbtooltest
