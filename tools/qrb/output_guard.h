// The partial outputs that an ending signal or console event removes, kept
// where a signal handler may read them: fixed buffers and flags
// (output_guard.cpp). Each is guarded from before it exists until it is in
// its target's place. The platform files read them from their handlers.
#pragma once

#include <cstddef>
#include <string>

namespace qrbtool {

// The longest path guarded, with its terminating NUL.
inline constexpr std::size_t kMaxGuardedPath = 4096;

// Guards path; returns its slot, for UnguardOutput. Throws a ToolError when
// the path is too long to keep or every slot is taken.
int GuardOutput(const std::string& path);
void UnguardOutput(int slot);

// Calls visit on every path guarded now (only what a handler may call).
void VisitGuardedOutputs(void (*visit)(const char* path));
// For the handlers: calls remove on every path guarded now.
inline void RemoveGuardedOutputs(void (*remove)(const char* path)) { VisitGuardedOutputs(remove); }

// Noted once every output of the command is in place: from then on an
// ending signal ends qrb with 0, since what it was asked to do is done.
void NoteOutputsInPlace();
// The exit code of qrb ended by signal: 128 + signal, or 0 after
// NoteOutputsInPlace.
int EndingExitCode(int signal);

}  // namespace qrbtool
