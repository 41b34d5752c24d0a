/*
 * Handles SIGBUS by removing the guarded output, printing one line and exiting with 1. The handler
 * uses unlink, write and _exit, which POSIX allows in a signal handler.
 */
#include "file_cut_guard.h"

#include <csignal>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace qrbtool {

namespace {

constexpr std::size_t kMaxGuardedPath = 4096;
constexpr int kFailureExit = 1;
constexpr char kMessage[] = "qrb: a file was cut short by another program while qrb read it\n";

// Only what a signal handler may touch: a fixed buffer and a flag.
char gOutput[kMaxGuardedPath];
volatile std::sig_atomic_t gHasOutput = 0;

extern "C" void OnBusError(int) {
    if (gHasOutput != 0) unlink(gOutput);
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)written;
    _exit(kFailureExit);
}

}  // namespace

void InstallFileCutGuard() {
    struct sigaction action {};
    action.sa_handler = OnBusError;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

void GuardOutput(const std::string& path) {
    // Lowered first, so that a signal during the copy does not make the handler unlink a
    // half-written path. A path of 4096 bytes or more stays unguarded, as it would not fit with
    // its terminator.
    gHasOutput = 0;
    if (path.size() >= kMaxGuardedPath) return;
    std::memcpy(gOutput, path.c_str(), path.size() + 1);
    gHasOutput = 1;
}

void UnguardOutput() { gHasOutput = 0; }

}  // namespace qrbtool
