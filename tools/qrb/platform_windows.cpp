#include "platform.h"

#include <io.h>
#include <process.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "console_events.h"
#include "hostkit/core/windows_error.h"
#include "hostkit/core/windows_text.h"
#include "hostkit/core/written_files.h"
#include "output_guard.h"
// The system's own ReplaceFile is a macro that would rename this seam's.
#undef ReplaceFile

namespace qrbtool {

namespace {

constexpr int kSignalExitBase = 128;
// Every handle on a partial output lets others delete it, so that the
// console handler can remove it while another thread writes it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Console events as the C run-time names them as signals: Ctrl+C is SIGINT,
// Ctrl+Break SIGBREAK; a closed console, a logoff or a shutdown ends qrb as
// SIGTERM would.
int SignalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return SIGINT;
        case CTRL_BREAK_EVENT: return SIGBREAK;
        default: return SIGTERM;
    }
}

int LastError() { return hostkit::ErrorNumberOfWindowsError(GetLastError()); }

HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(hostkit::WideOf(path).c_str(), access, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE) != 0) hostkit::NoteWrittenFile(handle);
    return handle;
}

// Held while a partial output is put in place, and by the console handler
// from its start: the handler either removes the partial output before the
// rename, or finds it renamed and whole (wine, unlike Windows, would let a
// file it was told to delete be renamed and kept).
SRWLOCK gReplacing = SRWLOCK_INIT;
// The partial output, held open from its making until it is put in place or
// removed: the console handler's delete then leaves it pending until the
// process ends, and meanwhile no writer can make it anew under its name.
HANDLE gHeldOutput = INVALID_HANDLE_VALUE;

void LetGoOfOutput() {
    if (gHeldOutput == INVALID_HANDLE_VALUE) return;
    CloseHandle(gHeldOutput);
    gHeldOutput = INVALID_HANDLE_VALUE;
}

}  // namespace

// Runs on a thread of its own that the console starts, while the main thread
// may be writing the output. Every handle on the output shares deleting, and
// one is held from the start, so that no writer can make it anew once it is
// gone; the handler closes them all and removes it. The process ends at
// once, without the C run-time's clean-up, which the main thread may hold
// locks of.
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
    AcquireSRWLockExclusive(&gReplacing);
    // Every handle on the output (the held one too) closed first, so that it
    // goes at once.
    hostkit::CloseWrittenFiles();
    const char* output = GuardedOutput();
    if (output != nullptr) {
        wchar_t wide[kMaxGuardedPath];
        if (MultiByteToWideChar(CP_UTF8, 0, output, -1, wide, kMaxGuardedPath) > 0) DeleteFileW(wide);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(kSignalExitBase + SignalOf(event)));
    return TRUE;
}

void InstallSignalHandlers() { SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE); }

int CreateNewFile(const std::string& path) {
    HANDLE handle = OpenShared(path, GENERIC_WRITE, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    LetGoOfOutput();
    gHeldOutput = handle;
    return 0;
}

int SyncFile(const std::string& path) {
    HANDLE handle = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    const int error = FlushFileBuffers(handle) ? 0 : LastError();
    const int closed = CloseHandle(handle) ? 0 : LastError();
    return error != 0 ? error : closed;
}

int RemoveFile(const std::string& path) {
    LetGoOfOutput();
    return DeleteFileW(hostkit::WideOf(path).c_str()) ? 0 : LastError();
}

// A folder's entries cannot be flushed here; ReplaceFile writes the rename
// through to the disk before it returns instead.
int SyncFolder(const std::string&) { return 0; }

int ReplaceFile(const std::string& from, const std::string& to) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    AcquireSRWLockExclusive(&gReplacing);
    LetGoOfOutput();
    const int error = MoveFileExW(hostkit::WideOf(from).c_str(), hostkit::WideOf(to).c_str(), flags) ? 0 : LastError();
    ReleaseSRWLockExclusive(&gReplacing);
    return error;
}

std::string ErrorText(int error) { return std::strerror(error); }

long ProcessId() { return static_cast<long>(_getpid()); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(hostkit::Utf8Of(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}

}  // namespace qrbtool
