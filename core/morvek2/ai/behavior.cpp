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

void Behavior::relocate(const Vector3<int32_t>& position) {
    const Program idle = layout_idle == Program::Patrol ? Program(Program::LookAround) : layout_idle;
    layout_idle = idle;
    programs.idle = idle;
    patrol = {};
    bait.reset();
    last_evasion.reset();
    active = active::None{};
    home = position;
    memory = {};
    forced.reset();
    recovering_confusion = false;
    remembered_visibility = sight::Visibility::Unchanged;
}

}  // namespace morvek_core::morvek2::ai::behavior
