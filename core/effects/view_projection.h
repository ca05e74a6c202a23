// View::project, inline for the loops that project many points (bolt
// corners); View::project is this. Included only where such a loop is.
#pragma once

#include "assets/wrap.h"
#include "core/effects/effects.h"
#include "core/visibility_inline.h"

namespace morvek_core::effects {

// The screen record of a projected point: its depth is the view depth / 4.
inline View::Projection projection_of(const visibility::Screen& s) {
    return {{s.screen_x(), s.screen_y()}, uint16_t(s.sz / 4)};
}

// The point seen from the eye, its offset cut to 16 bits per axis.
inline View::Projection project_inline(const View& view, const Vector3<int32_t>& point) {
    namespace w = morvek_assets::wrap;
    const projection::Vertex d{w::to_i16(w::sub32(point.x, view.eye.x)), w::to_i16(w::sub32(point.y, view.eye.y)),
                               w::to_i16(w::sub32(point.z, view.eye.z))};
    return projection_of(visibility::detail::turned(view.matrix.rotation, d));
}

}  // namespace morvek_core::effects
