// The perspective quotient, inline for the loops that project many points
// (bolt corners, flakes); projection::quotient is this. Included only where
// a loop needs it, so projection.h stays light.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "core/projection.h"

namespace morvek_core::projection {

namespace detail {

constexpr std::array<uint8_t, 257> make_reciprocal_table() {
    std::array<uint8_t, 257> t{};
    for (int i = 0; i < 257; ++i) {
        const int v = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        t[size_t(i)] = uint8_t(v < 0 ? 0 : v);
    }
    return t;
}

}  // namespace detail

// The engine's 257-entry unsigned Newton-Raphson seed table.
inline constexpr std::array<uint8_t, 257> kReciprocal = detail::make_reciprocal_table();

// 300 / depth in 16.16, at most 0x1FFFF; depths below 151 give 0x1FFFF.
inline uint32_t quotient_inline(uint16_t depth) {
    if (depth < 151) return kMaxQuotient;
    const int k = std::countl_zero(depth);
    uint32_t d = uint32_t(depth) << k;
    const uint32_t u = kReciprocal[(d - 0x7FC0) >> 7] + 0x101u;
    d = (0x2000080u - d * u) >> 8;
    d = (0x80u + d * u) >> 8;
    const uint64_t n = ((uint64_t(kDistance) << k) * d + 0x8000u) >> 16;
    return n > kMaxQuotient ? kMaxQuotient : uint32_t(n);
}

}  // namespace morvek_core::projection
