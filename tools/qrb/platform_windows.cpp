#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Held while the outputs are put in place (HoldEndingSignals), or while one
// is outside such a commit, and by the console handler from its start: the
// handler either removes the partial outputs before the renames, or finds
// them renamed and whole (wine, unlike Windows, would let a file it was
// told to delete be renamed and kept).
SRWLOCK gReplacing = SRWLOCK_INIT;
// Whether the main thread holds gReplacing for a commit; only it reads this.
bool gCommitting = false;

// The partial outputs, each held open from its making until it is put in
// place or removed: the console handler's delete then leaves it pending
// until the process ends, and meanwhile no writer can make it anew under
// its name.
struct HeldOutput {
    std::string path;
    HANDLE handle;
};
std::vector<HeldOutput> gHeldOutputs;

void LetGoOfOutput(const std::string& path) {
    for (auto it = gHeldOutputs.begin(); it != gHeldOutputs.end(); ++it) {
        if (it->path != path) continue;
        CloseHandle(it->handle);
        gHeldOutputs.erase(it);
        return;
    }
}

void RemoveWide(const char* path) {
    wchar_t wide[kMaxGuardedPath];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kMaxGuardedPath) > 0) DeleteFileW(wide);
}

}  // namespace

// Runs on a thread of its own that the console starts, while the main thread
// may be writing the outputs. Every handle on an output shares deleting, and
// one is held from the start, so that no writer can make it anew once it is
// gone; the handler closes them all and removes every guarded output. The
// process ends at once, without the C run-time's clean-up, which the main
// thread may hold locks of.
BOOL WINAPI EndOnConsoleEvent(DWORD event) {
    AcquireSRWLockExclusive(&gReplacing);
    // Every handle on the outputs (the held ones too) closed first, so that
    // they go at once.
    hostkit::CloseWrittenFiles();
    RemoveGuardedOutputs(RemoveWide);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(EndingExitCode(SignalOf(event))));
    return TRUE;
}

void InstallSignalHandlers() { SetConsoleCtrlHandler(EndOnConsoleEvent, TRUE); }

void HoldEndingSignals() {
    AcquireSRWLockExclusive(&gReplacing);
    gCommitting = true;
}

void ReleaseEndingSignals() {
    if (!gCommitting) return;
    gCommitting = false;
    ReleaseSRWLockExclusive(&gReplacing);
}

int CreateNewFile(const std::string& path) {
    HANDLE handle = OpenShared(path, GENERIC_WRITE, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    LetGoOfOutput(path);
    gHeldOutputs.push_back(HeldOutput{path, handle});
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
    LetGoOfOutput(path);
    return DeleteFileW(hostkit::WideOf(path).c_str()) ? 0 : LastError();
}

// A folder's entries cannot be flushed here; ReplaceFile writes the rename
// through to the disk before it returns instead.
int SyncFolder(const std::string&) { return 0; }

int ReplaceFile(const std::string& from, const std::string& to) {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const bool alone = !gCommitting;
    if (alone) AcquireSRWLockExclusive(&gReplacing);
    LetGoOfOutput(from);
    const int error = MoveFileExW(hostkit::WideOf(from).c_str(), hostkit::WideOf(to).c_str(), flags) ? 0 : LastError();
    if (alone) ReleaseSRWLockExclusive(&gReplacing);
    return error;
}

std::string ErrorText(int error) { return std::strerror(error); }

long ProcessId() { return static_cast<long>(_getpid()); }

void ReadStandardInputAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

// Windows has no small table of descriptors to use up: handles run out
// only with memory.
bool DescriptorsExhausted() { return false; }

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
