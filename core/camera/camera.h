// The main game's camera. The fields here are those the scenery selection
// and the packet budget read; the camera's mode state, smoothers and tables
// join them in the record's field order.
#pragma once

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::camera {

struct Camera {
    math::Vector3<int32_t> position{};  // the eye, world units
    math::Matrix view;                  // world to view

    MORVEK_FIELDS(position, view)
    bool operator==(const Camera&) const = default;
};

}  // namespace morvek_core::camera
