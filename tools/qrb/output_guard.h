// The output that an ending signal or console event removes, kept where a
// signal handler may read it: a fixed buffer and a flag (output_guard.cpp).
// The platform files read it from their handlers.
#pragma once

#include <cstddef>

namespace qrbtool {

// The longest path guarded, with its terminating NUL.
inline constexpr std::size_t kMaxGuardedPath = 4096;

// The path guarded now, or null when none.
const char* GuardedOutput();

}  // namespace qrbtool
