// Whether an actor, an effect or a stage object is worth simulating and
// drawing from the second game's camera this frame. Built by the world from
// the camera each frame; not saved.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::visibility {

using math::Vector3;

struct View {
    math::Matrix matrix;         // world to camera
    Vector3<int32_t> eye{};      // camera position
    Vector3<int32_t> target{};   // the point the camera looks at
    Vector3<int32_t> focus{};    // centre of the region of interest, the followed actor
    int32_t range = 0;           // visibility range in world units

    MORVEK_FIELDS(matrix, eye, target, focus, range)
    bool operator==(const View&) const = default;

    // The actor's origin on screen, in front of the eye and within range.
    bool actor(const math::Matrix& actor_matrix) const;
    // Within three quarters of the range of the focus and, but for kinds 16
    // and 17, not culled by a steep view and within about 45 degrees of it.
    bool effect(const Vector3<int32_t>& position, int16_t kind, const math::Math& math) const;
    // Within three quarters of the range; anything within 3000 of the focus,
    // else on screen at `height` above its position.
    bool object(const Vector3<int32_t>& position, int32_t height) const;
};

}  // namespace morvek_core::morvek2::visibility
