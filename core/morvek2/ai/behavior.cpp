#include "core/morvek2/ai/behavior.h"

namespace morvek_core::morvek2::ai::behavior {

Behavior Behavior::create(const Vector3<int32_t>& position,
                          std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints) {
    Behavior b;
    b.home = position;
    b.patrol = patrol::Patrol::create(waypoints, position);
    return b;
}

Result<bool> Behavior::assign(uint16_t code, uint64_t area, uint8_t difficulty, random::Random& random) {
    const bool four_fields = MORVEK_TRY(programs.assign(code, area, difficulty, random));
    // Before the difficulty's change; a single-program code is its own field.
    layout_idle = MORVEK_TRY(Program::from_code(code & 0x000F));
    has_suspicious_program = has_suspicious_program || four_fields;
    return four_fields;
}

}  // namespace morvek_core::morvek2::ai::behavior
