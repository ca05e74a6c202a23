/*
 * Copies the layout's waypoints in order, dropping height and the fourth value, then appends the
 * closing point, so an empty layout still yields one point.
 */
#include "core/actor/patrol.h"

#include "assets/wrap.h"

namespace morvek_core::actor::patrol {

Patrol Patrol::make(std::span<const std::array<int32_t, 4>> waypoints, const math::Vector3<int32_t>& start) {
    Patrol route;
    route.points.reserve(waypoints.size() + 1);
    for (const auto& w : waypoints) route.points.push_back({{w[0], w[2]}, kWaypointRadius, 0});
    route.points.push_back({{start.x, start.z}, morvek_assets::wrap::to_i16(start.y / 100), kClosing});
    return route;
}

}  // namespace morvek_core::actor::patrol
