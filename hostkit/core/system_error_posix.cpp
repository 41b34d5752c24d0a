/*
 * Uses errno directly, since POSIX calls report their failures there.
 */
#include "system_error.h"

#include <cerrno>

namespace hostkit {

void ClearSystemError() { errno = 0; }

int LastSystemError() { return errno; }

}  // namespace hostkit
