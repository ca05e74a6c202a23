/*
 * Answers small questions about a World (a foot's ground point, the player's actor, what counts as
 * a guard, whether play is free) and writes its state out for a checkpoint. The queries change
 * nothing, and a slot past `agents` gives null or false instead of an index out of range. The
 * narrower tests build on the wider ones, so a change to the guard range or to free play reaches
 * both.
 */
#include "core/morvek2/world/world.h"

#include <variant>

#include "assets/checkpoint.h"

namespace morvek_core::morvek2::world {

morvek_assets::morvek2::collision::Collision empty_stage_collision() {
    morvek_assets::morvek2::collision::Collision grid;
    grid.columns = 1;
    grid.rows = 1;
    grid.cell_size = 1;
    // One value-initialised cell, matching the 1 by 1 grid set above; the count must stay columns
    // times rows.
    grid.cells = std::vector<morvek_assets::morvek2::collision::Cell>(1);
    return grid;
}

Vector3<int32_t> Foot::floor_point() const {
    Vector3<int32_t> point = position;
    // With the floor at -200, a foot at -500 gives -200, while one at -100 keeps its own Y.
    // Without a floor the position is returned as it is.
    if (floor && point.y < *floor) point.y = *floor;
    return point;
}

MORVEK_VALUE_DEFINE(World)

bool World::operator==(const World&) const = default;

Status World::validate() const { return items.check(scene.models.size()); }

bool World::free_play() const {
    const auto* playing = std::get_if<mission::phase::Playing>(&mission.phase);
    // The null test comes first: `get_if` gives null in any other phase.
    return playing != nullptr && !playing->pending;
}

bool World::mission_in_progress() const { return script == 0 && free_play(); }

// Points into `agents`, so the pointer must not be kept across anything that may grow that vector.
actor::Actor* World::player() { return player_id < agents.size() ? &agents[player_id].actor : nullptr; }

const actor::Actor* World::player() const {
    return player_id < agents.size() ? &agents[player_id].actor : nullptr;
}

bool World::is_guard(size_t slot) const {
    if (slot >= agents.size()) return false;
    const int16_t kind = agents[slot].actor.kind;
    return kind >= kFirstGuardKind && kind <= kLastGuardKind;
}

bool World::on_duty_guard(size_t slot) const {
    // Also the bounds check for the indexing below.
    if (!is_guard(slot)) return false;
    const ai::runtime::Agent& agent = agents[slot];
    const ai::Programs& programs = agent.behavior.programs;
    return agent.actor.health > 0 && !agent.behavior.profile.protected_ && programs.idle != ai::Program::PlayerOne &&
           programs.idle != ai::Program::PlayerTwo && programs.combat != ai::Program::Disabled;
}

Status World::capture(morvek_assets::checkpoint::Capture& c) const {
    // Written even when there is no training, so a reader can tell whether the three training
    // values follow.
    MORVEK_TRY(c.value(training.has_value()));
    if (training) {
        MORVEK_TRY(c.shared_arc(training->tutorial));
        MORVEK_TRY(c.value(training->state));
        MORVEK_TRY(c.value(training->playing));
    }
    MORVEK_TRY(c.value(audio));
    MORVEK_TRY(c.value(items));
    MORVEK_TRY(c.value(effects));
    MORVEK_TRY(c.value(camera));
    MORVEK_TRY(stage_collision.capture(c));
    MORVEK_TRY(c.value(environment));
    MORVEK_TRY(c.value(hidden_scene));
    MORVEK_TRY(c.value(agents));
    MORVEK_TRY(c.value(instances));
    MORVEK_TRY(c.value(scene));
    MORVEK_TRY(c.value(collision));
    MORVEK_TRY(c.value(ai));
    MORVEK_TRY(c.value(random));
    MORVEK_TRY(c.value(area));
    MORVEK_TRY(c.value(view_distance));
    MORVEK_TRY(c.value(keep_all_active));
    MORVEK_TRY(c.value(script_hidden));
    MORVEK_TRY(c.value(sequence));
    MORVEK_TRY(c.value(player_id));
    MORVEK_TRY(c.value(difficulty));
    MORVEK_TRY(c.value(tick));
    MORVEK_TRY(c.value(script));
    MORVEK_TRY(c.value(cursor));
    MORVEK_TRY(c.value(probe));
    MORVEK_TRY(c.value(water));
    MORVEK_TRY(c.value(terrain_options));
    MORVEK_TRY(c.value(tracking));
    MORVEK_TRY(c.value(travel));
    MORVEK_TRY(c.value(effort));
    MORVEK_TRY(c.value(controls));
    MORVEK_TRY(c.value(statistics));
    MORVEK_TRY(c.value(mission));
    MORVEK_TRY(c.value(stealth_counter));
    MORVEK_TRY(c.value(fallback_point));
    MORVEK_TRY(c.value(resurrecting));
    MORVEK_TRY(c.value(alternate));
    // The four memos declared after this field are left out.
    return c.value(model_revision);
}

}  // namespace morvek_core::morvek2::world
