// Three-float vector arithmetic of the mesh passes, each operation in one
// fixed order so that results are the same bits on every build.
#pragma once

#include <array>

namespace morvek_pc::visuals::vec3 {

using Vec = std::array<float, 3>;

inline Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec scale(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace morvek_pc::visuals::vec3
