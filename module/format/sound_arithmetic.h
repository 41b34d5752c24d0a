// Arithmetic on sound descriptions: double precision, one operation at a
// time in the written order, 0.001 as a factor, and the trunc rule.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559, "IEEE doubles: a division by 0 gives inf or NaN");

// The double nearest one thousandth, used as a factor (never a division by 1000).
inline constexpr double kMilliFactor = 0.001;

// The 64-bit integer range as doubles: [-2^63, 2^63).
inline constexpr double kInt64LowestDouble = -0x1p63;
inline constexpr double kInt64BeyondDouble = 0x1p63;

// One rounded double operation each, so that no step keeps extra precision
// (as x87 code on the 32-bit target may within an expression).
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

// Cuts toward zero to a 64-bit integer and keeps its low 32 bits. A value
// that is not finite, or whose integer part lies outside the 64-bit range,
// gives 0 (the conversion would otherwise be undefined).
inline std::uint32_t TruncLow32(double value) {
    if (!std::isfinite(value)) return 0;
    if (!(value >= kInt64LowestDouble && value < kInt64BeyondDouble)) return 0;
    const std::int64_t whole = static_cast<std::int64_t>(value);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}

// A loop point in milliseconds moved into the compressed data:
// ((ms × dataSize) × sampleRate) / frameCount. frameCount 0 gives a value
// that is not finite (or NaN), which TruncLow32 turns into 0.
inline double ScaleLoopIntoData(double ms, double dataSize, double sampleRate, double frameCount) {
    const double timesSize = RoundedMul(ms, dataSize);
    const double timesRate = RoundedMul(timesSize, sampleRate);
    return RoundedDiv(timesRate, frameCount);
}

// The two loop words of a description derived from a scaled loop point x:
// frames = trunc(x × 0.001) and bytes = trunc((bytesPerFrame × x) × 0.001).
struct LoopWords {
    std::uint32_t frames;
    std::uint32_t bytes;
};

inline LoopWords LoopWordsFromScaled(double scaled, double bytesPerFrame) {
    const double framesValue = RoundedMul(scaled, kMilliFactor);
    const double byteScaled = RoundedMul(bytesPerFrame, scaled);
    const double bytesValue = RoundedMul(byteScaled, kMilliFactor);
    return LoopWords{TruncLow32(framesValue), TruncLow32(bytesValue)};
}

// A sample-frame position from a time in milliseconds: trunc((rate × ms) × 0.001).
inline std::uint32_t FrameFromMs(double sampleRate, double ms) {
    const double product = RoundedMul(sampleRate, ms);
    const double frames = RoundedMul(product, kMilliFactor);
    return TruncLow32(frames);
}
