/*
 * Keeps the paths of unfinished outputs in a fixed table that a signal handler can walk without
 * allocating, along with the flag that decides the exit code.
 */
#include "output_guard.h"

#include <csignal>
#include <cstring>

#include "tool_error.h"

namespace qrbtool {

namespace {

// Outputs and spooled files of one command at once.
constexpr int kGuardSlots = 64;
constexpr int kSignalExitBase = 128;

// Only what a signal handler may touch: fixed buffers and flags.
char gOutputs[kGuardSlots][kMaxGuardedPath];
volatile std::sig_atomic_t gInUse[kGuardSlots] = {};
volatile std::sig_atomic_t gInPlace = 0;

}  // namespace

int GuardOutput(const std::string& path) {
    // Using >= leaves room for the NUL: the longest path kept has 4095 bytes.
    if (path.size() >= kMaxGuardedPath) throw ToolError(path, "the name is too long for qrb to keep track of");
    for (int slot = 0; slot < kGuardSlots; ++slot) {
        if (gInUse[slot] != 0) continue;
        std::memcpy(gOutputs[slot], path.c_str(), path.size() + 1);
        // Set after the copy, so that a handler that interrupts this function does not visit a
        // half-written path.
        gInUse[slot] = 1;
        return slot;
    }
    throw ToolError(path, "one command writes at most " + std::to_string(kGuardSlots) + " files");
}

void UnguardOutput(int slot) {
    if (slot >= 0 && slot < kGuardSlots) gInUse[slot] = 0;
}

void VisitGuardedOutputs(void (*visit)(const char* path)) {
    for (int slot = 0; slot < kGuardSlots; ++slot)
        if (gInUse[slot] != 0) visit(gOutputs[slot]);
}

void NoteOutputsInPlace() { gInPlace = 1; }

// SIGINT (2) gives 130 and SIGTERM (15) gives 143.
int EndingExitCode(int signal) { return gInPlace != 0 ? 0 : kSignalExitBase + signal; }

}  // namespace qrbtool
