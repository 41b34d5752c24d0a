#include "file_open.h"

#include <io.h>

#include <cerrno>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "file_io_calls.h"
#include "windows_error.h"
#include "windows_stream.h"
#include "windows_text.h"
#include "written_files.h"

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
    if (!read) NoteWrittenFile(handle);
    return StreamOfHandle(handle, read);
}

int WriteToCFile(std::FILE* file, const void* data, std::size_t count) {
    if (std::fflush(file) != 0) return errno != 0 ? errno : EIO;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A write that fills the disk moves fewer bytes without an error; the
    // next one says why.
    while (count > 0) {
        const auto want = static_cast<DWORD>(count < kMaxFileCallBytes ? count : kMaxFileCallBytes);
        DWORD done = 0;
        if (!WriteFile(handle, bytes, want, &done, nullptr)) return ErrorNumberOfWindowsError(GetLastError());
        if (done == 0) return EIO;
        bytes += done;
        count -= done;
    }
    return 0;
}

}  // namespace hostkit
