// 16-byte identifiers in the host's native field order.
#pragma once

#include <cstdint>
#include <cstring>

// Defines the 16-byte identifier value and bases equality, inequality and the null test on one
// byte-wise comparison.
struct KelGuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(KelGuid) == 16, "a GUID is 16 bytes");

inline bool GuidEqual(const KelGuid& a, const KelGuid& b) {
    // Comparing raw bytes works because the members (4 + 2 + 2 + 8) fill all 16 bytes and leave no
    // padding.
    return std::memcmp(&a, &b, sizeof(KelGuid)) == 0;
}

inline bool operator==(const KelGuid& a, const KelGuid& b) { return GuidEqual(a, b); }
inline bool operator!=(const KelGuid& a, const KelGuid& b) { return !GuidEqual(a, b); }

inline constexpr KelGuid kNullGuid{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool GuidIsNull(const KelGuid& g) { return GuidEqual(g, kNullGuid); }
