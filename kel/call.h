// Calling convention of every entry point, callback and interface operation.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define KEL_CALL __stdcall
#else
#define KEL_CALL
#endif
