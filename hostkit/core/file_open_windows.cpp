#include "file_open.h"

#include <cerrno>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "windows_error.h"
#include "windows_stream.h"
#include "windows_text.h"

namespace hostkit {

std::FILE* OpenCFile(const std::string& path, FileMode mode) {
    const bool read = mode == FileMode::Read;
    const DWORD access = read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = CreateFileW(WideOf(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, read ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrorNumberOfWindowsError(GetLastError());
        return nullptr;
    }
    return StreamOfHandle(handle, read);
}

}  // namespace hostkit
