// Big-endian loads and stores on byte buffers, whatever the machine's own
// byte order, and the big-endian field order of a stored GUID.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/guid.h"

inline constexpr std::size_t kBe16Bytes = 2;
inline constexpr std::size_t kBe32Bytes = 4;
inline constexpr std::size_t kBeGuidBytes = 16;
inline constexpr std::size_t kGuidTailBytes = sizeof(KelGuid::data4);

inline std::uint16_t LoadBe16(const void* source) {
    const auto* p = static_cast<const std::uint8_t*>(source);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadBe32(const void* source) {
    const auto* p = static_cast<const std::uint8_t*>(source);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void StoreBe16(void* target, std::uint16_t value) {
    auto* p = static_cast<std::uint8_t*>(target);
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

inline void StoreBe32(void* target, std::uint32_t value) {
    auto* p = static_cast<std::uint8_t*>(target);
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// Two's-complement views of stored words without relying on
// implementation-defined narrowing.
inline std::int32_t AsSigned32(std::uint32_t value) {
    return value <= 0x7FFFFFFFu ? static_cast<std::int32_t>(value)
                                : static_cast<std::int32_t>(static_cast<std::int64_t>(value) - 0x100000000LL);
}

inline std::int16_t AsSigned16(std::uint16_t value) {
    return static_cast<std::int16_t>(value <= 0x7FFFu ? static_cast<int>(value) : static_cast<int>(value) - 0x10000);
}

inline std::uint32_t AsUnsigned32(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// A GUID in big-endian field order: the 32-bit part, the two 16-bit parts,
// then the last 8 bytes as they stand.
inline KelGuid LoadBeGuid(const void* source) {
    const auto* p = static_cast<const std::uint8_t*>(source);
    KelGuid guid{};
    guid.data1 = LoadBe32(p);
    guid.data2 = LoadBe16(p + kBe32Bytes);
    guid.data3 = LoadBe16(p + kBe32Bytes + kBe16Bytes);
    for (std::size_t i = 0; i < kGuidTailBytes; ++i) guid.data4[i] = p[kBe32Bytes + 2 * kBe16Bytes + i];
    return guid;
}

inline void StoreBeGuid(void* target, const KelGuid& guid) {
    auto* p = static_cast<std::uint8_t*>(target);
    StoreBe32(p, guid.data1);
    StoreBe16(p + kBe32Bytes, guid.data2);
    StoreBe16(p + kBe32Bytes + kBe16Bytes, guid.data3);
    for (std::size_t i = 0; i < kGuidTailBytes; ++i) p[kBe32Bytes + 2 * kBe16Bytes + i] = guid.data4[i];
}
