/*
 * Locks the edited file itself with flock, trying without blocking until a deadline. A lock counts
 * only if the path still names the locked file; otherwise the constructor opens the path again.
 * The destructor closes the descriptor, which drops the lock.
 */
#include "edit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(10);

// Device and inode are compared because a rename over the path leaves fd on the old file.
bool StillNamed(int fd, const std::string& path) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

EditLock::EditLock(const std::string& path, double waitSeconds) : path_(path) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(waitSeconds);
    bool said = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            throw ToolError(path, errno == ENOENT ? "no such file" : "cannot open the file: " + ErrorText(errno));
        }
        int locked = 0;
        while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK) {
            // Tested after a failed try, so a wait of 0 still tries once.
            if (Clock::now() >= until) {
                close(fd);
                throw ToolError(path, EditGaveUpText(waitSeconds));
            }
            if (!said && StderrIsTerminal()) std::fprintf(stderr, "%s\n", EditWaitLine(path, waitSeconds).c_str());
            said = true;
            std::this_thread::sleep_for(kPoll);
        }
        if (locked != 0 && errno != EINTR) {
            // Kept before close, which may change errno.
            const int error = errno;
            close(fd);
            throw ToolError(path, "cannot lock the file for the edit: " + ErrorText(error));
        }
        // The edit before this one replaced the file: lock the one there now.
        if (locked == 0 && StillNamed(fd, path)) {
            handle_ = fd;
            return;
        }
        // Reached when a signal interrupted flock or the file was replaced; both start again from
        // open.
        close(fd);
    }
}

EditLock::~EditLock() {
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace qrbtool
