// The host kit's own result codes, beside those of kel/result.h, and the
// result of a failed file call by the system's error number.
#pragma once

#include "kel/result.h"

namespace hostkit {

inline constexpr KelResult kResHostNotFound = 0x80040040u;   // missing key, file or entry
inline constexpr KelResult kResHostIo = 0x80040041u;         // an input/output error
inline constexpr KelResult kResHostNotOpen = 0x80040042u;    // stream not open
inline constexpr KelResult kResHostTooLarge = 0x80040043u;   // beyond 32-bit positions
inline constexpr KelResult kResHostWrongType = 0x80040044u;  // dictionary value of another type
inline constexpr KelResult kResHostBadFormat = 0x80040045u;  // open parameters of another format
inline constexpr KelResult kResHostNoSpace = 0x80040046u;    // the disk is full
inline constexpr KelResult kResHostFileTooBig = 0x80040047u; // past the system's file size limit

// The result of a failed file call by the system's error number: one of the
// two above, or kResHostIo for any other.
KelResult IoFailure(int error);
// The system's error number a result of IoFailure stands for; 0 for others.
int IoFailureError(KelResult code);

}  // namespace hostkit
