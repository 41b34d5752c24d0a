#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "hostkit/core/windows_error.h"
#include "output_guard.h"
// The system's own ReplaceFile is a macro that would rename this seam's.
#undef ReplaceFile

namespace qrbtool {

namespace {

constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;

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

// Set while the outputs are put in place; the console's thread waits.
volatile LONG gHeld = 0;
constexpr DWORD kHeldPollMs = 5;

// Runs on a thread of its own that the console starts. The output may still
// be open in the main thread; files the host kit opened let it go even so.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    while (gHeld != 0) Sleep(kHeldPollMs);
    RemoveGuardedOutputs([](const char* path) { DeleteFileA(path); });
    _exit(EndingExitCode(SignalOf(event)));
}

}  // namespace

void InstallSignalHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void HoldEndingSignals() { InterlockedExchange(&gHeld, 1); }

void ReleaseEndingSignals() { InterlockedExchange(&gHeld, 0); }

int CreateNewFile(const std::string& path) {
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, kNewFileMode);
    if (fd < 0) return errno;
    return _close(fd) == 0 ? 0 : errno;
}

int SyncFile(const std::string& path) {
    const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0) return errno;
    const int error = _commit(fd) == 0 ? 0 : errno;
    const int closed = _close(fd);
    return error != 0 ? error : closed == 0 ? 0 : errno;
}

// A folder's entries cannot be flushed here; ReplaceFile writes the rename
// through to the disk before it returns instead.
int SyncFolder(const std::string&) { return 0; }

int ReplaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return hostkit::ErrorNumberOfWindowsError(GetLastError());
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
    for (int i = 0; i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(bytes > 0 ? static_cast<std::size_t>(bytes) : 1u, '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], bytes, nullptr, nullptr);
        arg.resize(arg.size() - 1);  // the terminating NUL
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
}

}  // namespace qrbtool
