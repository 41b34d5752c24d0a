// The arithmetic of the compressed and decompressed views: double precision,
// one operation at a time, and a truncation that keeps the low 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

// The double nearest one thousandth, used as a factor.
inline constexpr double kThousandth = 0.001;

// Cuts toward zero to a 64-bit integer and keeps its low 32 bits; a value
// that is not finite or lies outside the 64-bit range gives 0.
inline std::uint32_t TruncLow32(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kTwoTo63 || value < -kTwoTo63) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

// One rounded double operation each, so that no step keeps extra precision
// (as x87 code may within an expression).
inline double RoundedMul(double a, double b) {
    volatile double r = a * b;
    return r;
}
inline double RoundedDiv(double a, double b) {
    volatile double r = a / b;
    return r;
}

// 32-bit integer steps wrap.
inline std::uint32_t WrapAdd(std::uint32_t a, std::uint32_t b) { return a + b; }
inline std::uint32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b);
}
