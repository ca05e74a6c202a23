#include "core/morvek2/visibility.h"

#include <algorithm>
#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/camera/geometry.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::visibility {

namespace w = morvek_assets::wrap;

namespace {

int64_t magnitude(int32_t a, int32_t b) { return std::abs(int64_t(w::sub32(a, b))); }

// The largest axis distance from the focus.
int64_t box_distance(const Vector3<int32_t>& p, const Vector3<int32_t>& focus) {
    return std::max({magnitude(p.x, focus.x), magnitude(p.y, focus.y), magnitude(p.z, focus.z)});
}

bool beyond_range(const View& view, const Vector3<int32_t>& p) {
    return box_distance(p, view.focus) > (w::mul32(3, view.range) >> 2);
}

// A steep view hides what lies on the far side of the eye: looking down,
// anything above it; looking up, anything below it away from the focus.
bool culled_vertically(const View& view, const Vector3<int32_t>& p, int32_t up_y, int32_t up_xz) {
    const int32_t v = w::sub32(view.target.y, view.eye.y);
    if (v > 1500) return p.y < view.eye.y;
    if (v < -1500 && p.y > view.eye.y)
        return magnitude(p.y, view.focus.y) >= up_y || magnitude(p.x, view.focus.x) >= up_xz ||
               magnitude(p.z, view.focus.z) >= up_xz;
    return false;
}


}  // namespace

bool View::actor(const math::Matrix& actor_matrix) const {
    const auto s = ::morvek_core::visibility::project_composed_origin(matrix, actor_matrix);
    const uint32_t depth = s.sz / 16;
    return depth != 0 && int64_t(depth) <= range / 16 && std::abs(s.screen_x()) <= 320 && std::abs(s.screen_y()) <= 240;
}

bool View::effect(const Vector3<int32_t>& position, int16_t kind, const math::Math& math) const {
    // 1-2. Near enough; flashes and glows show from anywhere in range.
    if (beyond_range(*this, position)) return false;
    if (kind == 16 || kind == 17) return true;
    // A steep view.
    if (culled_vertically(*this, position, 2200, 500)) return false;
    // Ahead of the eye.
    const auto hundredths = [](int32_t a, int32_t b) { return w::sub32(a, b) / 100; };
    const Vector3<int32_t> a{hundredths(target.x, eye.x), hundredths(target.y, eye.y), hundredths(target.z, eye.z)};
    const Vector3<int32_t> b{hundredths(position.x, eye.x), hundredths(position.y, eye.y),
                             hundredths(position.z, eye.z)};
    const int32_t dot = w::add32(w::add32(w::mul32(a.x, b.x), w::mul32(a.y, b.y)), w::mul32(a.z, b.z));
    const int32_t lengths = w::mul32(camera::length(a, math), camera::length(b, math));
    return w::div32(w::mul32(dot, 10), std::max(lengths, 1)) >= 7;
}

bool View::object(const Vector3<int32_t>& position, int32_t height) const {
    // Low objects by a steep view.
    if (height <= 699 && culled_vertically(*this, position, 2200, 1500)) return false;
    // Near enough, and anything close to the focus.
    if (beyond_range(*this, position)) return false;
    if (box_distance(position, focus) <= 3000) return true;
    // Its top on screen, by the view's turn alone.
    const ::morvek_core::visibility::Vertex offset{w::to_i16(w::sub32(position.x, eye.x)),
                                                   w::to_i16(w::sub32(w::sub32(position.y, height), eye.y)),
                                                   w::to_i16(w::sub32(position.z, eye.z))};
    const auto s = ::morvek_core::visibility::project_turned(matrix.rotation, offset);
    return std::abs(s.screen_x()) <= 320 && std::abs(s.screen_y()) <= 256;
}

}  // namespace morvek_core::morvek2::visibility
