// Linked into qrb-break.exe, the test build of qrb.exe: a thread that ends
// the command with the console handler of qrb itself, called as the console
// calls it for Ctrl+C, once a guarded output exists and holds at least
// QRB_BREAK_AT_BYTES bytes (default 1). wine sends no console events to a
// program without a console, so the tests end commands through this.
#include <cstdint>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "tools/qrb/console_events.h"
#include "tools/qrb/output_guard.h"

namespace {

constexpr DWORD kPollMs = 1;

std::uint64_t Threshold() {
    const char* given = std::getenv("QRB_BREAK_AT_BYTES");
    return given != nullptr ? std::strtoull(given, nullptr, 10) : 1;
}

// The size of the largest guarded output, and whether one exists.
std::uint64_t gLargest = 0;
bool gAny = false;

void NoteSize(const char* output) {
    wchar_t wide[qrbtool::kMaxGuardedPath];
    if (MultiByteToWideChar(CP_UTF8, 0, output, -1, wide, qrbtool::kMaxGuardedPath) <= 0) return;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide, GetFileExInfoStandard, &data)) return;
    const std::uint64_t bytes = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (bytes > gLargest) gLargest = bytes;
    gAny = true;
}

// Whether a guarded output exists and holds at least that many bytes.
bool GuardedHolds(std::uint64_t threshold) {
    gLargest = 0;
    gAny = false;
    qrbtool::VisitGuardedOutputs(NoteSize);
    return gAny && gLargest >= threshold;
}

DWORD WINAPI Watch(void*) {
    const std::uint64_t threshold = Threshold();
    for (;;) {
        if (GuardedHolds(threshold)) qrbtool::EndOnConsoleEvent(CTRL_C_EVENT);
        Sleep(kPollMs);
    }
}

const bool gWatching = [] {
    HANDLE thread = CreateThread(nullptr, 0, Watch, nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
    return thread != nullptr;
}();

}  // namespace
