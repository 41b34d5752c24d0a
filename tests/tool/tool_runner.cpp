#include "tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace qrbtooltest {

namespace fs = std::filesystem;

namespace {
constexpr int kTimeoutSeconds = 120;
constexpr int kPollMs = 5;

// A run that takes longer has hung. Builds that run many times slower
// (coverage counters, memcheck) give more through QRB_TOOL_TIMEOUT.
int TimeoutSeconds() {
    const char* given = std::getenv("QRB_TOOL_TIMEOUT");
    // atoi gives 0 for text that is no number, so an unset variable, "abc" and "-5" all end in the
    // default of 120 seconds.
    const int seconds = given != nullptr ? std::atoi(given) : 0;
    return seconds > 0 ? seconds : kTimeoutSeconds;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

namespace {

// A program started, with the files its output goes to.
struct Started {
    pid_t pid = 0;
    bool running = false;
    std::string outPath, errPath;
};

Started Start(const std::string& program, const std::vector<std::string>& args, const posix_spawnattr_t* attributes) {
    // Names of their own for each run: runs of one test may go side by side.
    static std::atomic<unsigned> runs{0};
    const std::string dir = ScratchDir(), run = std::to_string(runs++);
    Started started;
    started.outPath = dir + "/.stdout" + run;
    started.errPath = dir + "/.stderr" + run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&started.pid, program.c_str(), &actions, attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return started;
    }
    started.running = true;
    return started;
}

// Waits for the program to end, calling meanwhile meanwhile, and collects
// what it did.
RunResult Finish(const Started& started, const std::string& program, const std::function<bool(pid_t)>& meanwhile) {
    RunResult result;
    if (!started.running) return result;
    const pid_t pid = started.pid;
    int status = 0;
    bool acted = !meanwhile;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds());
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "timed out: " << program;
            status = -1;
            break;
        }
        if (!acted) acted = meanwhile(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = Slurp(started.outPath);
    result.err = Slurp(started.errPath);
    fs::remove(started.outPath);
    fs::remove(started.errPath);
    return result;
}

RunResult Spawn(const std::string& program, const std::vector<std::string>& args, const posix_spawnattr_t* attributes,
                const std::function<bool(pid_t)>& meanwhile) {
    return Finish(Start(program, args, attributes), program, meanwhile);
}

// Another program's CR LF line ends (a Windows program's) as LF.
void ReadLineEnds(RunResult& r) {
    if (ProgramUnderTest() == QRB_PROGRAM) return;
    for (std::string* text : {&r.out, &r.err}) {
        std::string lf;
        for (std::size_t i = 0; i < text->size(); ++i)
            if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) lf += (*text)[i];
        *text = lf;
    }
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::function<bool()>& meanwhile) {
    std::function<bool(pid_t)> poll;
    // Capturing by reference is enough, as Spawn has finished with poll before Run returns.
    if (meanwhile) poll = [&](pid_t) { return meanwhile(); };
    return Spawn(program, args, nullptr, poll);
}

RunResult RunAsJob(const std::string& program, const std::vector<std::string>& args,
                   const std::function<bool(int group)>& meanwhile) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 asks for a new group whose id is the child's own process id.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    // A signal ignored by the parent would stay ignored in the started program, so these four are
    // reset to their default action.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    // The child leads its group: the group's id is its process id.
    const RunResult result = Spawn(program, args, &attributes, [&](pid_t pid) { return meanwhile(pid); });
    posix_spawnattr_destroy(&attributes);
    return result;
}

const std::string& ProgramUnderTest() {
    static const std::string program = [] {
        const char* path = std::getenv("QRB_TOOL_PROGRAM");
        return std::string(path != nullptr && *path != '\0' ? path : QRB_PROGRAM);
    }();
    return program;
}

RunResult RunQrb(const std::vector<std::string>& args, const std::function<bool()>& meanwhile) {
    RunResult r = Run(ProgramUnderTest(), args, meanwhile);
    ReadLineEnds(r);
    return r;
}

std::vector<RunResult> RunQrbSideBySide(const std::vector<std::vector<std::string>>& runs) {
    std::vector<Started> started;
    for (std::size_t i = 0; i < runs.size(); ++i)
        started.push_back(Start(ProgramUnderTest(), runs[i], nullptr));
    std::vector<RunResult> results;
    for (const Started& s : started) {
        results.push_back(Finish(s, ProgramUnderTest(), {}));
        ReadLineEnds(results.back());
    }
    return results;
}

bool UnderWine() { return ProgramUnderTest() != QRB_PROGRAM; }

std::string SystemPathOf(const std::string& path) {
    if (!UnderWine()) return path;
    // wine's drive Z: is the root of this machine's files.
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

RunResult RunQrbWithTemporaryFolder(const std::vector<std::string>& args, const std::string& folder) {
    // wine hands its programs the prefix's TMP and TEMP, not this process's:
    // the script that starts qrb.exe sets them from QRB_WINDOWS_TEMP.
    const char* variable = UnderWine() ? "QRB_WINDOWS_TEMP" : "TMPDIR";
    const char* before = std::getenv(variable);
    const std::string kept = before != nullptr ? before : "";
    setenv(variable, SystemPathOf(folder).c_str(), 1);
    RunResult r = RunQrb(args);
    if (before != nullptr) {
        setenv(variable, kept.c_str(), 1);
    } else {
        unsetenv(variable);
    }
    return r;
}

std::string ScratchDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "none";
    for (char& c : name)
        if (c == '/') c = '_';
    // A program other than this build's works in folders of its own, one per
    // program, so that every run of a test can go side by side.
    const std::string runs = ProgramUnderTest() == QRB_PROGRAM
                                 ? "/"
                                 : "/other-program/" + fs::path(ProgramUnderTest()).filename().string() + "/";
    const std::string dir = std::string(QRB_TOOL_SCRATCH) + runs + name;
    // Each test starts in an empty folder, whatever an earlier run left there.
    static std::string cleared;
    if (cleared != dir) {
        fs::remove_all(dir);
        cleared = dir;
    }
    fs::create_directories(dir);
    return dir;
}

bool Exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line end adds no empty line, but empty lines between others count: "a\n\nb\n" gives
    // three.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so sorting lets tests compare the names
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qrbtooltest
