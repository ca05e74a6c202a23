// One rope shape of one update: the grappling rope from the hero's hand to
// the hook, as its screen pieces, world sample points and hook frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::effects::wire {

using ScreenPoint = std::array<int16_t, 2>;

struct Wire {
    // Visible rope pieces: both ends on screen and the ordering depth.
    std::vector<std::pair<std::array<ScreenPoint, 2>, int16_t>> segments;
    std::vector<math::Vector3<int32_t>> points;  // world samples; the first is the start
    // The hook's world frame and its far flag, when within draw distance.
    std::optional<std::pair<math::Matrix, bool>> drawn_hook;
    std::optional<math::Matrix> hook;

    MORVEK_FIELDS(segments, points, drawn_hook, hook)
    bool operator==(const Wire&) const = default;
};

}  // namespace morvek_core::effects::wire
