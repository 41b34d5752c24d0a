// The host kit reads files through mapped windows on POSIX systems. When
// another program cuts a file short while qrb reads it, the next read of the
// lost part raises SIGBUS; instead of dying of it, qrb says so in one line,
// removes the output it was writing, and exits 1. One implementation per
// platform: file_cut_guard_posix.cpp and file_cut_guard_windows.cpp.
#pragma once

#include <string>

namespace qrbtool {

// Installs the handler; once, at start-up.
void InstallFileCutGuard();
// The temporary output to remove if that happens (one at a time), and no
// longer.
void GuardOutput(const std::string& path);
void UnguardOutput();

}  // namespace qrbtool
