// Three-float vector arithmetic of the mesh passes, each operation in one
// fixed order so that results are the same bits on every build.
#pragma once

#include <array>
#include <cmath>

namespace morvek_pc::visuals::vec3 {

using Vec = std::array<float, 3>;

inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec scale(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float distance2(const Vec& a, const Vec& b) {
    const Vec d = sub(a, b);
    return dot(d, d);
}
inline Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Unit length, or zero when the reciprocal length is not a positive finite
// number.
inline Vec normalised_or_zero(const Vec& v) {
    const float reciprocal = 1.0f / std::sqrt(dot(v, v));
    if (!(reciprocal > 0.0f) || !std::isfinite(reciprocal)) return {0, 0, 0};
    return scale(v, reciprocal);
}

// A 3 × 3 matrix as rows.
using Rows = std::array<Vec, 3>;

// The cofactor matrix (the rows of the inverse transpose times the
// determinant) and the determinant, in one fixed order.
inline Rows cofactors(const Rows& r) {
    return {Vec{r[1][1] * r[2][2] - r[1][2] * r[2][1], r[1][2] * r[2][0] - r[1][0] * r[2][2],
                r[1][0] * r[2][1] - r[1][1] * r[2][0]},
            Vec{r[0][2] * r[2][1] - r[0][1] * r[2][2], r[0][0] * r[2][2] - r[0][2] * r[2][0],
                r[0][1] * r[2][0] - r[0][0] * r[2][1]},
            Vec{r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
                r[0][0] * r[1][1] - r[0][1] * r[1][0]}};
}
inline float determinant(const Rows& r, const Rows& cofactor) { return dot(r[0], cofactor[0]); }

}  // namespace morvek_pc::visuals::vec3
