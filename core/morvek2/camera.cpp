#include "core/morvek2/camera.h"

namespace morvek_core::morvek2::camera {

namespace {

// A smoothing record as the tables store it: shift, acceleration, speed and
// the three words of the previous direction.
Smooth smooth_from(const std::array<int16_t, 6>& words) {
    return {words[0], words[1], words[2], {words[3], words[4], words[5]}};
}

}  // namespace

Camera Camera::make(const morvek_assets::morvek2::camera::Tables& tables) {
    Camera c;
    c.smoothing = {smooth_from(tables.first_values), smooth_from(tables.second_values)};
    return c;
}

}  // namespace morvek_core::morvek2::camera
