// The frame arithmetic behind Matrix::compose() and Matrix::apply_large(),
// inline for the per-update draws that run it for every item and sprite.
// Matrix's own members forward here: one definition.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "assets/wrap.h"
#include "core/math/math.h"

namespace morvek_core::math::matrix {

namespace detail {

namespace w = morvek_assets::wrap;

static_assert(sizeof(Rotation) == 9 * sizeof(int16_t), "a rotation is its nine entries, unpadded");

// Most rotations that are not the identity differ in the first entry; the
// rest is one wide compare of the nine entries.
inline bool is_identity(const Rotation& r) {
    return r[0][0] == 4096 && std::memcmp(&r, &kIdentityRotation, sizeof(Rotation)) == 0;
}

// Below 2^30 in magnitude: apply_large's whole-vector range.
inline bool small(int32_t c) { return c > -(1 << 30) && c < (1 << 30); }
inline bool small(const Vector3<int32_t>& v) { return small(v.x) && small(v.y) && small(v.z); }

inline int32_t row_low(const std::array<int16_t, 3>& row, int64_t x, int64_t y, int64_t z) {
    return w::to_i32((int64_t(row[0]) * x + int64_t(row[1]) * y + int64_t(row[2]) * z) >> 12);
}

// apply_large() of a vector with a component of 2^30 or more in magnitude,
// out of line: positions that far out are rare.
Vector3<int32_t> apply_split(const Matrix& m, const Vector3<int32_t>& v);

}  // namespace detail

// Matrix::apply_large().
[[gnu::always_inline]] inline Vector3<int32_t> apply_large(const Matrix& m, const Vector3<int32_t>& v) {
    using namespace detail;
    const Rotation& rotation = m.rotation;
    // Below 2^30 the high parts keep their 16 bits, and 32768·h is a multiple
    // of 4096: the split sum is the whole product shifted, cut to 32 bits.
    if (small(v))
        return {row_low(rotation[0], v.x, v.y, v.z), row_low(rotation[1], v.x, v.y, v.z),
                row_low(rotation[2], v.x, v.y, v.z)};
    return detail::apply_split(m, v);
}

// Matrix::compose().
[[gnu::always_inline]] inline Matrix compose(const Matrix& parent, const Matrix& child) {
    using namespace detail;
    Matrix out;
    // An identity factor contributes its other factor's entries times 4096,
    // shifted back by 12: that entry exactly.
    const bool plain_parent = is_identity(parent.rotation);
    if (is_identity(child.rotation)) {
        out.rotation = parent.rotation;
    } else if (plain_parent) {
        out.rotation = child.rotation;
    } else {
        const Rotation& p = parent.rotation;
        const Rotation& c = child.rotation;
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k)
                out.rotation[r][k] = w::sat16(
                    (int64_t(p[r][0]) * c[0][k] + int64_t(p[r][1]) * c[1][k] + int64_t(p[r][2]) * c[2][k]) >> 12);
    }
    // An identity parent also moves a translation below 2^30 by itself.
    const Vector3<int32_t> moved =
        plain_parent && small(child.translation) ? child.translation : apply_large(parent, child.translation);
    out.translation = {w::add32(parent.translation.x, moved.x), w::add32(parent.translation.y, moved.y),
                       w::add32(parent.translation.z, moved.z)};
    return out;
}

}  // namespace morvek_core::math::matrix
