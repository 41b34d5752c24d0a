/*
 * Turns a Windows handle into a C run-time descriptor and that into a binary stream, each step
 * taking over ownership.
 */
#include "windows_stream.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

std::FILE* StreamOfHandle(void* handle, bool readOnly) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (readOnly ? _O_RDONLY : _O_RDWR) | _O_BINARY);
    if (fd < 0) {
        // No descriptor owns the handle yet, so it is closed directly.
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, readOnly ? "rb" : "w+b");
    if (file == nullptr) _close(fd);  // closes the handle too
    return file;
}

}  // namespace hostkit
