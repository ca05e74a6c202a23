#include "core/visibility.h"

#include "assets/wrap.h"
#include "core/visibility_inline.h"

namespace morvek_core::visibility {

namespace w = morvek_assets::wrap;

namespace {

using detail::row;
using detail::screen_of;

constexpr Visibility kHiddenView{0, Class::Hidden};
// Without a screen test the projection would go unused.
constexpr uint16_t kScreenTests = option::kNotBehind | option::kOnScreen | option::kInRange;

bool screen_tested(uint16_t options) { return !(options & option::kDistanceOnly) && (options & kScreenTests); }

bool passes(uint16_t options, const Screen& s) {
    const uint32_t e = (s.sz >> 4) & 0xFFF;
    if ((options & option::kNotBehind) && e == 0) return false;
    if ((options & option::kOnScreen) &&
        (s.screen_x() > 240 || s.screen_x() < -240 || s.screen_y() > 180 || s.screen_y() < -180))
        return false;
    return !((options & option::kInRange) && e > 1250);
}

Visibility by_depth(int32_t tz) {
    if (tz > 20015) return kHiddenView;
    const uint16_t depth = tz > 0 ? uint16_t((tz >> 4) & 0xFFF) : uint16_t(0);
    return {depth, tz > 4799 ? Class::Far : Class::Near};
}

}  // namespace

Screen project(const Matrix& m, const Vertex& v) {
    const int32_t x = w::add32(m.translation.x, row(m.rotation[0], v));
    const int32_t y = w::add32(m.translation.y, row(m.rotation[1], v));
    const int32_t z = w::add32(m.translation.z, row(m.rotation[2], v));
    return screen_of(x, y, z);
}

// With no translation, each coordinate is its row alone.
Screen project_turned(const math::Rotation& r, const Vertex& v) { return detail::turned(r, v); }

// The origin's rows are all 0, so the translation is the view point.
Screen project_origin(const Matrix& m) { return screen_of(m.translation.x, m.translation.y, m.translation.z); }

Visibility clip(const Matrix& m, uint16_t options, const Vertex& v) {
    if (options & option::kHidden) return kHiddenView;
    if (screen_tested(options) && !passes(options, v == Vertex{} ? project_origin(m) : project(m, v)))
        return kHiddenView;
    return by_depth(m.translation.z);
}

Visibility clip_origin(const Matrix& m, uint16_t options, std::optional<Screen>& taken) {
    taken.reset();
    if (options & option::kHidden) return kHiddenView;
    if (screen_tested(options)) {
        taken = project_origin(m);
        if (!passes(options, *taken)) return kHiddenView;
    }
    return by_depth(m.translation.z);
}

Result<Visibility> model(scene::Scene& scene, const Matrix& camera, size_t number) {
    const Matrix world = MORVEK_TRY(scene.world(number));
    const Matrix m = Matrix::compose(camera, world);
    const scene::Model& model = scene.models[number];
    return clip(m, model.flags, model.point);
}

}  // namespace morvek_core::visibility
