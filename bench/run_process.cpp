// qrb_bench_run [--repeat N] [--stdout FILE] -- COMMAND ARGS...
// Runs the command N times (default 5), its output to /dev/null unless
// --stdout names a file, and prints one line: the median and the fastest
// wall time in seconds and the largest peak resident memory in KiB, taken
// from the children's resource usage. Exits 1 when a run fails.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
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
    std::vector<double> times;
    long peak = 0;
    for (int n = 0; n < repeat; ++n) {
        const Run run = RunOnce(argv + i, stdoutPath);
        if (!run.ok) {
            std::fprintf(stderr, "qrb_bench_run: %s failed\n", argv[i]);
            return 1;
        }
        times.push_back(run.seconds);
        peak = std::max(peak, run.peakKib);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 == 1 ? times[times.size() / 2]
                                                 : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("%.6f %.6f %ld\n", median, times.front(), peak);
    return 0;
}
