#include "core/morvek2/ai/behavior.h"

namespace morvek_core::morvek2::ai::behavior {

Behavior Behavior::create(const Vector3<int32_t>& position,
                          std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints) {
    Behavior b;
    b.home = position;
    b.patrol = patrol::Patrol::create(waypoints, position);
    return b;
}

}  // namespace morvek_core::morvek2::ai::behavior
