// The bash completion in a real bash, with and without the bash-completion
// package loaded first: file names complete (QRB files and folders where a
// command reads QRB files, sound files after decode's -o), commands and
// options too, nothing is said on stderr, and extglob is as it was.
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;

using Completion = ToolTest;

TEST_F(Completion, FileNamesCommandsAndOptionsCompleteInBash) {
    for (const char* name : {"a.qrb", "b.QRB", "c.txt", "d.wav"}) WriteFileBytes(path(name), {});
    fs::create_directory(path("sub"));
    const struct {
        const char* words;  // the command line so far; the last word is completed
        std::vector<std::string> offered;
    } cases[] = {
        {"qrb info ''", {"a.qrb", "b.QRB", "sub"}},
        {"qrb decode a.qrb -o ''", {"d.wav", "sub"}},
        {"qrb ver", {"verify"}},
        {"qrb anchors a.qrb --no", {"--no-loop"}},
    };
    for (const bool package : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(package ? "with" : "without") + " bash-completion: " + c.words);
            std::string script = "cd '" + dir_ + "' || exit 9\n";
            if (package) script += "source '" QRB_BASH_COMPLETION "' || exit 8\n";
            script += "source '" QRB_COMPLETION "' || exit 7\n"
                      "before=$(shopt -p extglob)\n"
                      "COMP_WORDS=(" + std::string(c.words) + ")\n"
                      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                      "_qrb\n"
                      "[ \"$(shopt -p extglob)\" = \"$before\" ] || echo 'extglob changed' >&2\n"
                      "printf '%s\\n' \"${COMPREPLY[@]}\" | sed 's,/$,,' | sort\n";
            const RunResult r = qrbtooltest::Run("/bin/bash", {"-c", script});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            std::vector<std::string> offered = c.offered;
            std::sort(offered.begin(), offered.end());
            EXPECT_EQ(Lines(r.out), offered) << r.out;
        }
    }
}

}  // namespace
}  // namespace qrbtooltest
