#include "output_guard.h"

#include <csignal>
#include <cstring>

#include "platform.h"

namespace qrbtool {

namespace {

// Only what a signal handler may touch: a fixed buffer and a flag.
char gOutput[kMaxGuardedPath];
volatile std::sig_atomic_t gHasOutput = 0;

}  // namespace

void GuardOutput(const std::string& path) {
    gHasOutput = 0;
    if (path.size() >= kMaxGuardedPath) return;
    std::memcpy(gOutput, path.c_str(), path.size() + 1);
    gHasOutput = 1;
}

void UnguardOutput() { gHasOutput = 0; }

const char* GuardedOutput() { return gHasOutput != 0 ? gOutput : nullptr; }

}  // namespace qrbtool
