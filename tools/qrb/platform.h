// What the tool asks of the system beyond the standard library. One
// implementation per platform: platform_posix.cpp and platform_windows.cpp.
#pragma once

#include <string>

namespace qrbtool {

// True when stderr is a terminal (a console on Windows).
bool StderrIsTerminal();
// This process's id, for names of temporary files.
unsigned long ProcessId();

}  // namespace qrbtool
