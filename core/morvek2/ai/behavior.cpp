#include "core/morvek2/ai/behavior.h"

namespace morvek_core::morvek2::ai::behavior {

Behavior Behavior::create(const Vector3<int32_t>& position,
                          std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints) {
    Behavior b;
    b.home = position;
    b.patrol = patrol::Patrol::create(waypoints, position);
    return b;
}

// Not built yet: changes nothing and reports no four-field code.
morvek_assets::Result<bool> Behavior::assign(uint16_t, uint64_t, uint8_t, random::Random&) { return false; }

}  // namespace morvek_core::morvek2::ai::behavior
