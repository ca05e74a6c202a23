// The second game's camera: where the eye is and what it looks at, the mode
// chosen from the focus actor's action, the special modes' counters, the last
// eye steps and the two step limiters. The view builder reads `view`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/camera.h"
#include "core/camera/camera.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::camera {

using Smooth = ::morvek_core::camera::Smooth;

struct Camera {
    math::Vector3<int32_t> eye{};
    math::Vector3<int32_t> look{};
    int32_t roll = 0;      // 4096ths of a degree about the view axis
    int16_t mode = 0;      // 0 to 22
    int16_t previous = 0;  // mode of the last frame that completed normally
    std::array<int16_t, 2> direction{};  // first-person pitch and yaw offsets
    std::optional<int16_t> initial_pitch;  // set by the host's camera navigation
    bool snap = true;                     // take the next goal at once
    bool underwater = false;
    math::Matrix view;
    int32_t counter = 0;       // frames of the current special mode
    int32_t orbit = 0;         // accumulated yaw of the orbiting death camera
    int16_t death_style = 0;   // 0 rolling, 1 orbiting
    int16_t held_yaw = 0;      // the focus actor's yaw when a held action began
    int16_t held_action = 0;   // the action that keeps the held mode alive; -1 for none
    std::array<std::array<int32_t, 3>, 3> history{};  // last three raw eye steps per axis, oldest first
    std::array<Smooth, 2> smoothing{};                // the look point's limiter, then the eye's

    MORVEK_FIELDS(eye, look, roll, mode, previous, direction, initial_pitch, snap, underwater, view, counter, orbit,
                  death_style, held_yaw, held_action, history, smoothing)
    bool operator==(const Camera&) const = default;

    // A new camera: everything at rest, a cut pending, the limiters copied
    // from the tables' look and eye smoothing records.
    static Camera make(const morvek_assets::morvek2::camera::Tables& tables);
};

}  // namespace morvek_core::morvek2::camera
