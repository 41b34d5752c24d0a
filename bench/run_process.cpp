// qrb_bench_run [--repeat N] [--stdout FILE] -- COMMAND ARGS... [--vs COMMAND ARGS...]
// Runs the command N times (default 5), its output to /dev/null unless
// --stdout names a file, and prints one line: the median and the fastest
// wall time in seconds and the largest peak resident memory in KiB, taken
// from the children's resource usage. With --vs, runs the two commands in
// turn, so that a busy machine weighs on both alike, and prints a line for
// each; --stdout then takes the first command's output only. Exits 1 when a
// run fails, naming the command that failed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kDefaultRepeat = 5;

struct Run {
    double seconds = 0;
    long peakKib = 0;
    bool ok = false;
};

Run RunOnce(char** command, const char* stdoutPath) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int out = open(stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = kDefaultRepeat;
    const char* stdoutPath = "/dev/null";
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--stdout") == 0 && i + 1 < argc) {
            stdoutPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: qrb_bench_run [--repeat N] [--stdout FILE] -- COMMAND ARGS...\n");
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "qrb_bench_run: no command\n");
        return 2;
    }
    // The commands, each a null-terminated slice of argv.
    std::vector<char**> commands{argv + i};
    for (int k = i; k < argc; ++k) {
        if (std::strcmp(argv[k], "--vs") == 0) {
            argv[k] = nullptr;
            if (k + 1 >= argc) {
                std::fprintf(stderr, "qrb_bench_run: nothing after --vs\n");
                return 2;
            }
            commands.push_back(argv + k + 1);
        }
    }
    std::vector<std::vector<double>> times(commands.size());
    std::vector<long> peaks(commands.size(), 0);
    for (int n = 0; n < repeat; ++n) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Run run = RunOnce(commands[c], c == 0 ? stdoutPath : "/dev/null");
            if (!run.ok) {
                std::fprintf(stderr, "qrb_bench_run: %s failed\n", commands[c][0]);
                return 1;
            }
            times[c].push_back(run.seconds);
            peaks[c] = std::max(peaks[c], run.peakKib);
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::vector<double>& t = times[c];
        std::sort(t.begin(), t.end());
        const double median = t.size() % 2 == 1 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
        std::printf("%.6f %.6f %ld\n", median, t.front(), peaks[c]);
    }
    return 0;
}
