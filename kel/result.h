// 32-bit result codes; 0 is success, anything else is a failure.
#pragma once

#include <cstdint>

using KelResult = std::uint32_t;

inline constexpr KelResult kResOk = 0x00000000u;
inline constexpr KelResult kResNotImplemented = 0x80004001u;
inline constexpr KelResult kResBadParameter = 0x80040001u;
inline constexpr KelResult kResOutOfMemory = 0x80040002u;
inline constexpr KelResult kResStillInUse = 0x80040003u;
inline constexpr KelResult kResNoInterface = 0x80040004u;
inline constexpr KelResult kResNoClass = 0x80040005u;
inline constexpr KelResult kResNoDecoder = 0x8004000Au;
inline constexpr KelResult kResAlreadyOpen = 0x80040051u;
// CQrbBitReader::Refill also uses this code when it has no stream, which makes a null stream count
// as exhausted.
inline constexpr KelResult kResEndOfData = 0x80040054u;
inline constexpr KelResult kResWrongSampleType = 0x8004044Du;
inline constexpr KelResult kResInvalidFile = 0x800412C2u;
inline constexpr KelResult kResNoReceptor = 0x800412C3u;
// Differs from kResNoReceptor only in the top bit, so masking that bit off would merge the two.
inline constexpr KelResult kResNoReceptorInfo = 0x000412C3u;
inline constexpr KelResult kResReceptorRejected = 0x800412C4u;
inline constexpr KelResult kResReceptorTaken = 0x800412C5u;
inline constexpr KelResult kResIndexOutOfRange = 0x800412C6u;
inline constexpr KelResult kResAnchorsNotBegun = 0x800412CCu;

// Tests for nonzero instead of the top bit: kResNoReceptorInfo is 0x000412C3, and a sign test in
// the HRESULT manner would take it for success.
inline bool Failed(KelResult r) { return r != kResOk; }
