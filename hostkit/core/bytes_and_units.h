// Byte-order readers and writers and the unit constants that the host kit
// and the tool share: one set, used by everything that reads or writes the
// bytes of an MPEG frame, a WAV chunk or a QRB header outside the module.
#pragma once

#include <cstdint>

namespace hostkit {

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline void StoreBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// Milliseconds in a second, for whole-number arithmetic and for real.
inline constexpr std::uint64_t kMsPerSecond = 1000;
inline constexpr double kMsPerSecondReal = static_cast<double>(kMsPerSecond);

}  // namespace hostkit
