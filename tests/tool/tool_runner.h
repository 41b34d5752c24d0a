// Runs the built qrb program (or another helper) and collects what it did.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/qrb_builder_import.h"

namespace qrbtooltest {

struct RunResult {
    int exitCode = -1;  // -1 when killed by a signal or timed out
    std::string out;
    std::string err;
};

// Runs the program to its end. While it runs, meanwhile (when given) is called
// every few milliseconds until it returns true.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::function<bool()>& meanwhile = {});
// The qrb program under test: this build's, or the one the environment names
// in QRB_TOOL_PROGRAM (for the Windows build's qrb.exe, a script that starts
// it under wine).
const std::string& ProgramUnderTest();
// Runs the program under test as Run does. Another program's CR LF line ends
// (a Windows program's) read as LF.
RunResult RunQrb(const std::vector<std::string>& args, const std::function<bool()>& meanwhile = {});
inline RunResult Qrb(const std::vector<std::string>& args) { return RunQrb(args); }
// The program under test once for each list of arguments, all started
// before any is waited for; their results in the same order.
std::vector<RunResult> RunQrbSideBySide(const std::vector<std::vector<std::string>>& runs);
// Runs the program under test with its temporary files in folder (TMPDIR,
// or TMP and TEMP for the Windows build's).
RunResult RunQrbWithTemporaryFolder(const std::vector<std::string>& args, const std::string& folder);
// Whether the program under test is the Windows build's, run under wine.
bool UnderWine();
// A path of this machine as the program under test names it: under wine,
// the same file on drive Z: with backslashes.
std::string SystemPathOf(const std::string& path);
// As Run, in a process group of its own and with the signals a terminal sends
// handled as by default, as a shell with job control starts a command, so
// that SIGINT is not ignored; meanwhile gets the group's id, to signal it.
RunResult RunAsJob(const std::string& program, const std::vector<std::string>& args,
                   const std::function<bool(int group)>& meanwhile);

// A fresh folder for one test.
std::string ScratchDir();
// Whole files as bytes, as the other tests read and write them.
using qrbtest::ReadFileBytes;
using qrbtest::WriteFileBytes;
bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
// Files in a folder, by name.
std::vector<std::string> FilesIn(const std::string& dir);

}  // namespace qrbtooltest
