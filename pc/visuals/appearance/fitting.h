// The float transforms bodies are fitted with: 32-bit floats throughout,
// the general 3×3 inverse (4.12 rotations are not exactly orthonormal), and
// the conversion back into the games' fixed-point matrices rounded half
// away from zero, clamped and saturated, NaN 0.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/math/math.h"

namespace morvek_pc::visuals::appearance::fitting {

using Float3 = std::array<float, 3>;
using Float9 = std::array<Float3, 3>;  // row by row

// Applies the rotation first, then the translation. The default changes nothing.
struct Transform {
    Float9 rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Float3 translation{};
};

// One step of a 4.12 rotation entry, where 4096 stands for 1.0: an entry of 2048 becomes 0.5.
inline constexpr float kUnit = 1.0f / 4096.0f;

inline Float9 rotation_of(const morvek_core::math::Matrix& m) {
    Float9 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out[r][c] = float(m.rotation[r][c]) * kUnit;
    return out;
}

// Translations are whole units and are not scaled by kUnit. Beyond 2^24 a float no longer holds
// each integer, so large positions lose their lowest bits.
inline Float3 translation_of(const morvek_core::math::Matrix& m) {
    return {float(m.translation.x), float(m.translation.y), float(m.translation.z)};
}

inline Transform of(const morvek_core::math::Matrix& m) { return {rotation_of(m), translation_of(m)}; }

// The product applies b first, then a, as vectors are columns in times.
inline Float9 multiply(const Float9& a, const Float9& b) {
    Float9 out{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    return out;
}

inline Float3 times(const Float9& a, const Float3& v) {
    Float3 out{};
    for (size_t r = 0; r < 3; ++r) out[r] = a[r][0] * v[0] + a[r][1] * v[1] + a[r][2] * v[2];
    return out;
}

inline Float3 plus(const Float3& a, const Float3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Float3 minus(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The adjugate divided by the determinant; a singular matrix gives
// non-finite entries, which the conversion turns into 0 or the limits.
inline Float9 inverse(const Float9& m) {
    // The entries are cofactors already transposed, so they need no second transpose after the
    // division.
    Float9 adj{};
    adj[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adj[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    adj[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adj[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    adj[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adj[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    adj[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    adj[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    adj[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // The first row of m times the first column of adj gives the determinant, so it must be taken
    // before the loop divides adj. For a diagonal of 2, 4, 5, adj[0][0] is 20 and the determinant
    // 40, which gives 0.5.
    const float det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    for (auto& row : adj)
        for (float& v : row) v /= det;
    return adj;
}

// a ∘ b: b placed inside a.
inline Transform compose(const Transform& a, const Transform& b) {
    // b's translation is turned and scaled by a before a's is added: with a scaling by 2 and
    // moving x by 10, b's x of 3 ends at 16.
    return {multiply(a.rotation, b.rotation), plus(a.translation, times(a.rotation, b.translation))};
}

inline Transform inverse(const Transform& a) {
    // Undoing x' = Rx + t needs the translation -R⁻¹t, not just -t: a scale of 2 with a move of 10
    // turns into a scale of 0.5 with a move of -5.
    const Float9 back = inverse(a.rotation);
    const Float3 moved = times(back, a.translation);
    return {back, {-moved[0], -moved[1], -moved[2]}};
}

inline int16_t to_entry(float value) {
    // NaN has to be caught first, as std::clamp would pass it on to the integer cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    const float scaled = std::round(value * 4096.0f);
    // Clamped while still a float, as casting a value out of range is undefined. 0.5 gives 2048,
    // while 8.0 scales to 32768 and is held at 32767.
    return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
}

inline int32_t to_unit(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::round(value);
    // INT32_MAX has no exact float, the nearest being 2^31, so the limit is tested with >= against
    // 2^31 before the cast. Infinities end at the limits too.
    if (rounded >= 2147483648.0f) return INT32_MAX;
    if (rounded <= -2147483648.0f) return INT32_MIN;
    return int32_t(rounded);
}

inline morvek_core::math::Matrix to_matrix(const Transform& t) {
    morvek_core::math::Matrix out;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) out.rotation[r][c] = to_entry(t.rotation[r][c]);
    out.translation = {to_unit(t.translation[0]), to_unit(t.translation[1]), to_unit(t.translation[2])};
    return out;
}

}  // namespace morvek_pc::visuals::appearance::fitting
