#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "output_guard.h"

namespace qrbtool {

namespace {

constexpr int kFailureExit = 1;
constexpr mode_t kNewFileMode = 0666;
constexpr char kCutMessage[] = "qrb: a file was cut short by another program while qrb read it\n";

// The signals that end a command early, as a terminal or a system going down
// sends them.
static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveGuarded() {
    RemoveGuardedOutputs([](const char* path) { unlink(path); });
}

extern "C" void OnBusError(int) {
    RemoveGuarded();
    const ssize_t written = write(STDERR_FILENO, kCutMessage, sizeof(kCutMessage) - 1);
    (void)written;
    _exit(kFailureExit);
}

extern "C" void OnEndingSignal(int signal) {
    RemoveGuarded();
    _exit(EndingExitCode(signal));
}

void MaskEndingSignals(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    sigprocmask(how, &set, nullptr);
}

void Install(int signal, void (*handler)(int), bool unlessIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The handlers end the program: no other of them may run meanwhile.
    for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    sigaddset(&action.sa_mask, SIGBUS);
    struct sigaction before {};
    if (unlessIgnored && sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    sigaction(signal, &action, nullptr);
}

// Runs a system call again while a signal interrupted it.
template <class Call>
int Retrying(Call call) {
    int r = 0;
    do {
        r = call();
    } while (r < 0 && errno == EINTR);
    return r;
}

int SyncPath(const std::string& path, int flags) {
    const int fd = Retrying([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
    if (fd < 0) return errno;
    const int synced = Retrying([&] { return fsync(fd); });
    const int error = synced == 0 ? 0 : errno;
    const int closed = close(fd);
    return error != 0 ? error : closed == 0 ? 0 : errno;
}

}  // namespace

void InstallSignalHandlers() {
    Install(SIGBUS, OnBusError, false);
    // A command started in the background without job control, or under
    // nohup, keeps ignoring what it was meant to ignore.
    for (int s : kEndingSignals) Install(s, OnEndingSignal, true);
}

void HoldEndingSignals() { MaskEndingSignals(SIG_BLOCK); }

void ReleaseEndingSignals() { MaskEndingSignals(SIG_UNBLOCK); }

int CreateNewFile(const std::string& path) {
    const int fd = Retrying([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode); });
    if (fd < 0) return errno;
    return close(fd) == 0 ? 0 : errno;
}

int SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY); }

int RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : errno; }

int SyncFolder(const std::string& path) { return SyncPath(path, O_RDONLY | O_DIRECTORY); }

int ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string ErrorText(int error) { return std::strerror(error); }

long ProcessId() { return static_cast<long>(getpid()); }

void ReadStandardInputAsBytes() {}

bool DescriptorsExhausted() {
    const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace qrbtool
