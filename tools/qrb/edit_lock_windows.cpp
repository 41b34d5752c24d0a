#include "edit_lock.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file_identity.h"
#include "hostkit/core/windows_error.h"
#include "hostkit/core/windows_text.h"
#include "hostkit/core/written_files.h"
#include "output_guard.h"
#include "platform.h"
#include "tool_error.h"

namespace qrbtool {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr char kLockMark[] = ".lock";
constexpr unsigned kHighShift = 32;

std::string LockPathOf(const std::string& path) {
    const std::filesystem::path p = std::filesystem::u8path(path);
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    return (dir / std::filesystem::u8path("." + p.filename().u8string() + kLockMark)).u8string();
}

// Whether the lock file at that name is still the one h has open: one that
// its holder removed is on its way out, and a new one takes its name.
bool StillNamed(HANDLE h, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    FileIdentity named;
    if (!GetFileInformationByHandle(h, &info) || !IdentityOf(path, named)) return false;
    const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << kHighShift) | info.nFileIndexLow;
    return named.device == info.dwVolumeSerialNumber && named.file == index;
}

}  // namespace

EditLock::EditLock(const std::string& path, double waitSeconds) : path_(LockPathOf(path)) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(waitSeconds);
    bool said = false;
    for (;;) {
        const HANDLE h = CreateFileW(hostkit::WideOf(path_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // A lock file on its way out refuses to be opened.
            if (error != ERROR_ACCESS_DENIED)
                throw ToolError(path, "cannot lock the file for the edit: " +
                                          ErrorText(hostkit::ErrorNumberOfWindowsError(error)));
        } else {
            OVERLAPPED at{};
            if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
                if (StillNamed(h, path_)) {
                    handle_ = reinterpret_cast<std::intptr_t>(h);
                    // Closed by the console handler before it removes the lock.
                    hostkit::NoteWrittenFile(h);
                    guard_ = GuardOutput(path_);
                    return;
                }
                UnlockFileEx(h, 0, 1, 0, &at);
                CloseHandle(h);
                continue;
            }
            CloseHandle(h);
        }
        if (Clock::now() >= until) throw ToolError(path, EditGaveUpText(waitSeconds));
        if (!said && StderrIsTerminal()) std::fprintf(stderr, "%s\n", EditWaitLine(path, waitSeconds).c_str());
        said = true;
        std::this_thread::sleep_for(kPoll);
    }
}

EditLock::~EditLock() {
    if (handle_ == -1) return;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // Removed while still locked, so that no one finds it unlocked and keeps it.
    DeleteFileW(hostkit::WideOf(path_).c_str());
    UnguardOutput(guard_);
    OVERLAPPED at{};
    UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
}

}  // namespace qrbtool
