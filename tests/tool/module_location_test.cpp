// Where qrb finds the module and the plot renderer: beside the program, in
// lib/qrb of an installed prefix, or where --module says; a library that is
// not there is one line naming the file qrb looked for, and exit 1.
#include <filesystem>

#include "tool_fixture.h"

namespace qrbtooltest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The system loader's words for a library that is not there.
constexpr const char* kNoSuchLibrary = "cannot open shared object file: No such file or directory";

class ModuleLocation : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Copies of this build's program and libraries; another build's
        // program comes with its own.
        if (ProgramUnderTest() != QRB_PROGRAM) GTEST_SKIP() << "lays out this build's program and libraries";
        fs::remove_all(path("prefix"));
        built_ = fs::path(QRB_PROGRAM).parent_path().string() + "/";
    }
    // A copy of the program in `folder`, as an installation lays it out.
    std::string installProgram(const std::string& folder) {
        fs::create_directories(folder);
        fs::copy_file(QRB_PROGRAM, folder + "/qrb");
        return folder + "/qrb";
    }
    void installLibrary(const std::string& name, const std::string& folder) {
        fs::create_directories(folder);
        fs::copy_file(built_ + name, folder + "/" + name);
    }
    std::string built_;
};

TEST_F(ModuleLocation, AnInstalledQrbUsesTheLibrariesOfItsPrefixAndNamesAMissingOne) {
    const std::string qrb = wrapped("l2-fl13.bit");
    const std::string program = installProgram(path("prefix/bin"));
    const std::string libraries = path("prefix/lib/qrb");
    installLibrary("libqrb.so", libraries);
    installLibrary("libqrbplot.so", libraries);

    RunResult r = qrbtooltest::Run(program, {"module", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["module"], libraries + "/libqrb.so");
    r = qrbtooltest::Run(program, {"plot", qrb, "-o", path("wave.png"), "--width", "200"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Exists(path("wave.png")));

    // Without the renderer the plot fails in one line and writes nothing.
    fs::remove(libraries + "/libqrbplot.so");
    r = qrbtooltest::Run(program, {"plot", qrb, "-o", path("again.png"), "--width", "200"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "qrb: " + libraries + "/libqrbplot.so: cannot load the plot renderer: " + kNoSuchLibrary + "\n");
    EXPECT_FALSE(Exists(path("again.png")));

    // Without the module, qrb names the one it looked for beside itself.
    fs::remove(libraries + "/libqrb.so");
    const std::vector<std::uint8_t> before = ReadFileBytes(qrb);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", qrb},
                                                 {"anchors", qrb, "--add", "1=x"},
                                                 {"module"}}) {
        SCOPED_TRACE(args[0]);
        r = qrbtooltest::Run(program, args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "qrb: " + path("prefix/bin/libqrb.so") + ": cannot load the module: " + kNoSuchLibrary + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_EQ(ReadFileBytes(qrb), before);
    // A module beside the program comes before the installed one.
    installLibrary("libqrb.so", path("prefix/bin"));
    installLibrary("libqrb.so", libraries);
    r = qrbtooltest::Run(program, {"module", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["module"], path("prefix/bin/libqrb.so"));
}

TEST_F(ModuleLocation, TheModuleOptionLoadsTheLibraryItNames) {
    const std::string qrb = wrapped("l2-fl13.bit");
    installLibrary("libqrb.so", path("prefix/other"));
    RunResult r = Qrb({"--module", path("prefix/other/libqrb.so"), "module", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["module"], path("prefix/other/libqrb.so"));
    r = Qrb({"--module", path("prefix/other/libqrb.so"), "verify", qrb});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, qrb + ": ok\n");

    // A file that is not there, and one that is no library.
    WriteFileBytes(path("prefix/not-a-library.so"), {'n', 'o', 't', '\n'});
    const struct {
        std::string module;
        const char* why;  // as the system's loader says it
    } cases[] = {{path("prefix/missing.so"), kNoSuchLibrary}, {path("prefix/not-a-library.so"), "file too short"}};
    for (const auto& [module, why] : cases) {
        SCOPED_TRACE(module);
        r = Qrb({"--module", module, "info", qrb});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "qrb: " + module + ": cannot load the module: " + why + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
        r = Qrb({"--module", module, "decode", qrb, "-o", path("out.wav")});
        ExpectOneFailureLine(r, module);
        EXPECT_FALSE(Exists(path("out.wav")));
    }
}

}  // namespace
}  // namespace qrbtooltest
