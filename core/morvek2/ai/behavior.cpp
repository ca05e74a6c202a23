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

namespace {

// Only the melee variants, which come first, aim at a position.
Vector3<int32_t>* melee_target_slot(combat::tactics::Fighter& fighter) {
    if (auto* f = std::get_if<combat::tactics::fighter::Unarmed>(&fighter)) return &f->value.offset;
    if (auto* f = std::get_if<combat::tactics::fighter::Blade>(&fighter)) return &f->value.offset;
    if (auto* f = std::get_if<combat::tactics::fighter::Heavy>(&fighter)) return &f->value.offset;
    return nullptr;
}

Vector3<int32_t>* state_target_slot(Active& active) {
    if (auto* s = std::get_if<active::Approach>(&active)) return &s->value.offset;
    if (auto* s = std::get_if<active::Corpse>(&active)) return &s->value.position;
    if (auto* s = std::get_if<active::Pursue>(&active)) return &s->value.remembered;
    if (auto* s = std::get_if<active::Combat>(&active)) return melee_target_slot(s->value);
    if (auto* s = std::get_if<active::GuardHome>(&active)) return melee_target_slot(s->value.fighter);
    if (auto* s = std::get_if<active::Flank>(&active)) return melee_target_slot(s->value.fighter);
    return nullptr;
}

}  // namespace

void Behavior::remember(const Vector3<int32_t>& position) {
    memory = position;
    if (Vector3<int32_t>* target = state_target_slot(active)) *target = position;
}

}  // namespace morvek_core::morvek2::ai::behavior
