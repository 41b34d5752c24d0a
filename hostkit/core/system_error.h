// The C run-time's error number of a failed system call, on every platform:
// on Windows a call that reports through GetLastError (the Windows API, or a
// library built on it) is mapped to the nearest error number.
#pragma once

namespace hostkit {

// Forgets the last error, before a call whose failure is to be explained.
void ClearSystemError();
// The error number of the last failed call; 0 when none was noted.
int LastSystemError();

}  // namespace hostkit
