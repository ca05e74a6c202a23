/*
 * Ages a ripple by one frame and, once its delay has passed, lays four quads around its centre on
 * the plane.
 */
#include "core/morvek2/effects/water.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::effects::water {

namespace w = morvek_assets::wrap;
using math::Vector3;

namespace {

constexpr uint8_t kRingImage = 17;

}  // namespace

morvek_assets::Result<bool> Ripple::update(std::vector<surface::Quad>& quads) {
    const int16_t old = age;
    const int16_t a = w::add16(old, 1);
    age = a;
    if (a >= lifetime) return false;
    // This tests the age before the step: going from -1 to 0 still draws nothing, so the first
    // ring has age 1.
    if (old < 0) return true;
    const int32_t r = w::mul32(a, speed);
    // The shade is 62 at age 1 and falls to 0 at age 32.
    const uint8_t shade = w::to_u8(64 - 2 * int32_t(a));
    // Quadrants (-x, -z), (+x, -z), (+x, +z), (-x, +z).
    constexpr std::array<std::array<int32_t, 2>, 4> kQuadrants{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const auto& [p, q] : kQuadrants) {
        const int32_t u = w::mul32(p, r);
        const int32_t v = w::mul32(q, r);
        // The outer corner comes first and the centre last, where the height is 0. With r 60 the
        // first quad spans (-60, -60) to (0, 0).
        const std::array<Vector3<int16_t>, 4> corners{MORVEK_TRY(plane.point(u, v)), MORVEK_TRY(plane.point(0, v)),
                                                      MORVEK_TRY(plane.point(u, 0)), Vector3<int16_t>{}};
        quads.push_back(surface::Quad{std::nullopt, false, kRingImage, position, node, corners, {shade, shade, shade},
                                      surface::Blend::Mode2});
    }
    return true;
}

}  // namespace morvek_core::morvek2::effects::water
