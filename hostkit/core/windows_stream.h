// Windows builds only: a C stream over a file handle the host kit opened
// itself (with the sharing and flags it chose), for the readers and
// libraries that take a stream.
#pragma once

#include <cstdio>

namespace hostkit {

// Takes the handle (a HANDLE); nullptr, with errno set and the handle
// closed, when the C run-time cannot take it.
std::FILE* StreamOfHandle(void* handle, bool readOnly);

}  // namespace hostkit
