// What one decision of the frame lends the perception code: the deciding
// agent, the others, the AI system, the player facts and the collider table,
// built for one call and never saved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/corpses.h"
#include "core/morvek2/ai/entry.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"

namespace morvek_core::morvek2::ai::runtime {

inline constexpr char kMissingSightActor[] = "Missing Morvek 2 sight actor";

struct Reactions {
    Agent& agent;  // the deciding NPC: its actor, behaviour, sight and surroundings
    Others& others;
    System& system;  // its `ranges`, `corpses`, `cover`, `facing`, `visibility` and `sight_percent`
    Facts& facts;    // the player facts, the grid, the cursor, the sink, the sight range and the switches
    const actor::Resources& assets;             // registry and math
    const collision::Collision& colliders;      // the slot table the cover test scans
    uint16_t sequence = 0;                      // the world's campaign sequence
    sight::MeasureMemo* measures = nullptr;     // remembers the sight's measure; none: measured afresh

    // The idle program's buttons; on the player's own agent its input word.
    Result<uint16_t> idle(combat::Context& context, entry::Global& global);
    // One sight test toward the NPC's target: the target fields of the
    // context, the verdict into the system's `visibility`, the system's
    // `facing` (and the context's copy) from the angle when there is a
    // target; the angle. "Missing Morvek 2 sight actor" for a kind the
    // registry lacks.
    Result<int16_t> sight(combat::Context& context);
    // The ignored player: the NPC calmed and reset, the alarm silenced, the
    // indicator lowered to at most `distance` (never 0), the idle buttons
    // without Square and the item button.
    Result<uint16_t> unnoticed(combat::Context& context, entry::Global& global, int32_t distance);
    // The actors by index, as corpse discovery reads them.
    corpses::Actors corpses();
    // The actor at `index` as the ally target search reads it: the NPC for
    // its own index, nullptr past the end.
    const actor::Actor* nearest_target(size_t index);
};
static_assert(entry::Reactions<Reactions>);

}  // namespace morvek_core::morvek2::ai::runtime
