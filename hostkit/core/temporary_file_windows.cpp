#include "temporary_file.h"

#include <atomic>
#include <cerrno>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "windows_error.h"
#include "windows_stream.h"
#include "windows_text.h"

namespace hostkit {

namespace {

constexpr wchar_t kNamePrefix[] = L"qrb-";
constexpr wchar_t kNameSuffix[] = L".tmp";
// Names tried before giving up, each new: a process that took the last one
// in the meantime only makes this one take the next.
constexpr int kNameTries = 100;

std::atomic<unsigned> gMade{0};

std::wstring Folder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring(L".\\");
}

// The process's number, this process's count of such files and the time
// in ticks: no other process is given the same name while this one runs.
std::wstring UniqueName() {
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return kNamePrefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(gMade++) + L"-" +
           std::to_wstring(static_cast<unsigned long long>(ticks.QuadPart)) + kNameSuffix;
}

}  // namespace

std::string TemporaryFolder() {
    std::wstring folder = Folder();
    // Without the separator that ends it, unless it is a drive's root.
    if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return Utf8Of(folder);
}

std::FILE* OpenTemporaryFile() {
    const std::wstring folder = Folder();
    for (int i = 0; i < kNameTries; ++i) {
        const std::wstring path = folder + UniqueName();
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return StreamOfHandle(handle, false);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = ErrorNumberOfWindowsError(error);
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace hostkit
