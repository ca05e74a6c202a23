// The perspective quotient and the transform's quiet rows, inline for the
// loops that project many points (bolt corners, flakes, the packet count);
// projection::quotient and projection::geometry are built of these.
// Included only where a loop needs it, so projection.h stays light.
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

// 300 / depth in 16.16, at most 0x1FFFF, for depths of 151 on: the
// division itself, without the near test, for loops that clamp first.
inline uint32_t quotient_from_151(uint16_t depth) {
    const int k = std::countl_zero(depth);
    uint32_t d = uint32_t(depth) << k;
    const uint32_t u = kReciprocal[(d - 0x7FC0) >> 7] + 0x101u;
    d = (0x2000080u - d * u) >> 8;
    d = (0x80u + d * u) >> 8;
    const uint64_t n = ((uint64_t(kDistance) << k) * d + 0x8000u) >> 16;
    return n > kMaxQuotient ? kMaxQuotient : uint32_t(n);
}

// 300 / depth in 16.16, at most 0x1FFFF; depths below 151 give 0x1FFFF.
inline uint32_t quotient_inline(uint16_t depth) { return depth < 151 ? kMaxQuotient : quotient_from_151(depth); }

// Translations within ±2^30 keep every partial sum of a row inside the
// accumulator whatever the rotation and vertex (2^42 + 3·2^30 < 2^43): no
// row can flag or wrap, and the row is the translation plus the products
// shifted down, which cannot leave 32 bits.
inline constexpr int32_t kQuietTranslation = 1 << 30;

inline bool quiet(const math::Vector3<int32_t>& t) {
    const auto within = [](int32_t c) { return c >= -kQuietTranslation && c <= kQuietTranslation; };
    return within(t.x) && within(t.y) && within(t.z);
}

// One row of the transform under a quiet translation.
inline int32_t quiet_row(int32_t translation, const std::array<int16_t, 3>& row, const Vertex& v) {
    return translation + int32_t((int64_t(row[0]) * v[0] + int64_t(row[1]) * v[1] + int64_t(row[2]) * v[2]) >> 12);
}

}  // namespace morvek_core::projection
