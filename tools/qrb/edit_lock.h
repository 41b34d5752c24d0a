// One edit of a file at a time: an in-place edit holds an exclusive lock for
// its whole read, change and replace, so that a second edit of the same file
// waits and then works on the first one's result. Readers take no lock; the
// replace in one rename shows them the old file or the new one whole.
// One implementation per system: edit_lock_posix.cpp (flock on the file)
// and edit_lock_windows.cpp (LockFileEx on a lock file beside it, removed
// afterwards: Windows replaces no file that is held open).
#pragma once

#include <cstdint>
#include <string>

namespace qrbtool {

// How long an edit waits for another by default, in seconds.
inline constexpr double kDefaultEditWaitSeconds = 60;

class EditLock {
public:
    // Waits up to waitSeconds for another edit of path to end, saying so in
    // one line when stderr is a terminal; throws a ToolError when it does
    // not end in time, or when the file cannot be locked.
    EditLock(const std::string& path, double waitSeconds);
    ~EditLock();
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

private:
    std::string path_;
    std::intptr_t handle_ = -1;
    int guard_ = -1;
};

// The lines of a wait, shared by both systems.
std::string EditWaitLine(const std::string& path, double waitSeconds);
std::string EditGaveUpText(double waitSeconds);

}  // namespace qrbtool
