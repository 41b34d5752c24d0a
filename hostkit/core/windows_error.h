// Windows builds only: a Windows error code as the C run-time's error number.
#pragma once

namespace hostkit {

// The nearest error number, EIO for the codes without one.
int ErrorNumberOfWindowsError(unsigned long error);

}  // namespace hostkit
