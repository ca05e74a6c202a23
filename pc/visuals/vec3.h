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

// The rows applied to a column vector.
inline Vec times(const Rows& r, const Vec& v) { return {dot(r[0], v), dot(r[1], v), dot(r[2], v)}; }

// The right-handed turn by `angle` radians about the unit axis a:
// cos I + sin [a]x + (1 - cos) a aT.
inline Rows axis_angle(const Vec& a, float angle) {
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    return {Vec{c + a[0] * a[0] * t, a[0] * a[1] * t - a[2] * s, a[0] * a[2] * t + a[1] * s},
            Vec{a[1] * a[0] * t + a[2] * s, c + a[1] * a[1] * t, a[1] * a[2] * t - a[0] * s},
            Vec{a[2] * a[0] * t - a[1] * s, a[2] * a[1] * t + a[0] * s, c + a[2] * a[2] * t}};
}

}  // namespace morvek_pc::visuals::vec3
