/*
 * Builds a flat four-corner quad under two feet and tests whether one end of it can be seen.
 * create() scales the line between the two floor points, takes the radius instead when that line
 * is short, and derives the sides at right angles to it. visible() then projects corner 3 through
 * the camera, so it relies on the corner order create() sets.
 */
#include "core/morvek2/effects/shadow.h"

#include "assets/wrap.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::effects::shadow {

namespace w = morvek_assets::wrap;
using math::Vector3;

namespace {

constexpr int32_t kHeightSpread = 1024;
constexpr int16_t kHalfWidth = 192;
constexpr int16_t kHalfHeight = 152;

// Three quarters of the gap, because the value is used both ways from the centre: feet 400 apart
// give ends at -300 and 300, a span of 600.
int16_t spread(int32_t from, int32_t to) { return w::to_i16(w::mul32(3, w::sub32(to, from)) >> 2); }
int32_t midway(int32_t a, int32_t b) { return w::to_i32((int64_t(a) + b) >> 1); }
int16_t scaled(int32_t unit, int16_t radius) { return w::to_i16(w::mul32(unit, radius) >> 12); }

}  // namespace

std::optional<Shadow> Shadow::create(const std::array<world::Foot, 2>& feet, int16_t radius, const math::Math& math) {
    const Vector3<int32_t> a = feet[0].floor_point();
    const Vector3<int32_t> b = feet[1].floor_point();
    const Vector3<int16_t> v{spread(a.x, b.x), spread(a.y, b.y), spread(a.z, b.z)};
    if (v.y > kHeightSpread || v.y < -kHeightSpread) return std::nullopt;
    const Vector3<int32_t> u = math.normalized_components(v);
    const Vector3<int16_t> unit{scaled(u.x, radius), scaled(u.y, radius), scaled(u.z, radius)};
    const int64_t length2 = int64_t(v.x) * v.x + int64_t(v.y) * v.y + int64_t(v.z) * v.z;
    const Vector3<int16_t> half = length2 < int64_t(radius) * radius ? unit : v;
    // The sides follow the scaled unit vector even when the feet set the length.
    const int16_t hx = int16_t(unit.x >> 1);
    // Swapping x and z with one sign changed gives a horizontal perpendicular at half length: a
    // unit of (0, 0, 200) puts the sides at x 100 and -100.
    const int16_t hz = int16_t(w::neg16(unit.z) >> 1);
    Shadow s;
    s.corners = {Vector3<int16_t>{w::neg16(half.x), w::neg16(half.y), w::neg16(half.z)},
                 Vector3<int16_t>{w::neg16(hz), 0, w::neg16(hx)}, Vector3<int16_t>{hz, 0, hx}, half};
    s.centre = {midway(a.x, b.x), midway(a.y, b.y), midway(a.z, b.z)};
    return s;
}

bool Shadow::visible(const Shadow& shadow, const math::Matrix& camera, int32_t far) {
    math::Matrix at;
    at.translation = shadow.centre;
    const math::Matrix m = math::Matrix::compose(camera, at);
    const Vector3<int16_t>& front = shadow.corners[3];
    const auto screen = ::morvek_core::visibility::project(m, {front.x, front.y, front.z});
    const int32_t depth = int32_t(screen.sz >> 4);
    const int16_t x = screen.screen_x();
    const int16_t y = screen.screen_y();
    return depth != 0 && depth <= (far >> 4) && x >= -kHalfWidth && x <= kHalfWidth && y >= -kHalfHeight &&
           y <= kHalfHeight;
}

}  // namespace morvek_core::morvek2::effects::shadow
