// Runs tasks side by side on threads of the system's own (std::thread where
// the C++ run-time has it, Windows threads where MinGW's win32 thread model
// leaves it out): side_by_side_posix.cpp and side_by_side_windows.cpp.
#pragma once

#include <functional>
#include <vector>

namespace hostkit {

// Runs the first task on this thread and each other one on a thread of its
// own where one can be had (after the first, here, where none can), and
// returns when all have ended. Nothing here throws once threads run; the
// tasks must not throw either.
void RunSideBySide(std::vector<std::function<void()>>& tasks);

// Runs each task on a thread of its own (here, where none can be had), one
// after the other: the same work as RunSideBySide in one fixed order, for
// runs whose host calls must come in the same order every time.
void RunInTurn(std::vector<std::function<void()>>& tasks);

// The number of processors, at least 1.
unsigned ProcessorCount();

}  // namespace hostkit
