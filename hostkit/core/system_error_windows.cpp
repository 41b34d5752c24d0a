/*
 * Reads a failed call's error from two per-thread places, errno and the Windows last error. Both
 * are cleared before the call; afterwards errno is asked first, and the Windows code goes through
 * the table only while errno is still 0.
 */
#include "system_error.h"

#include <cerrno>

#include "windows_error.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace hostkit {

namespace {

struct ErrorPair {
    DWORD windows;
    int c;
};
static const ErrorPair kErrorNumbers[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},  {ERROR_PATH_NOT_FOUND, ENOENT}, {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES}, {ERROR_LOCK_VIOLATION, EACCES}, {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},     {ERROR_DISK_FULL, ENOSPC},      {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_SAME_DEVICE, EXDEV},  {ERROR_WRITE_PROTECT, EROFS},   {ERROR_INVALID_NAME, EINVAL},
    {ERROR_FILE_TOO_LARGE, EFBIG},
};

}  // namespace

int ErrorNumberOfWindowsError(unsigned long error) {
    for (const ErrorPair& p : kErrorNumbers)
        if (p.windows == error) return p.c;
    // A code missing from the table still gives a nonzero number, so it is not taken for "no
    // error".
    return EIO;
}

void ClearSystemError() {
    errno = 0;
    SetLastError(ERROR_SUCCESS);
}

// The C run-time's own number where it noted one, else the Windows error.
int LastSystemError() {
    if (errno != 0) return errno;
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? 0 : ErrorNumberOfWindowsError(error);
}

}  // namespace hostkit
