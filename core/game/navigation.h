// The analogue navigation requests the host leaves between updates; the
// next update takes all three, so each acts in exactly one update.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::game::navigation {

// A user camera view.
struct Viewpoint {
    math::Vector3<int32_t> eye{};
    math::Vector3<int32_t> look_at{};

    MORVEK_FIELDS(eye, look_at)
    bool operator==(const Viewpoint&) const = default;
};

struct Navigation {
    std::optional<int16_t> steer;     // a facing the player turns to
    std::optional<Viewpoint> view;    // a camera view to apply
    std::optional<int16_t> orbit;     // a pitch offset for the look mode

    MORVEK_FIELDS(steer, view, orbit)
    bool operator==(const Navigation&) const = default;
};

}  // namespace morvek_core::game::navigation
