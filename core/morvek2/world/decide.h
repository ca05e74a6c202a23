// The AI's frame for one actor of the World over any event sink: the
// preparation every actor shares (profile, corpse place, dodge direction,
// the player and target facts, the radar reset on the player's turn, the
// ally target search, the defeated player) and the dispatch on the actor's
// condition (dead, dying or hurt; simple NPCs and the player; the full
// decision of a four-slot guard). Each successful call ends with the
// actor's attack contacts synchronised; a message ends it at once, keeping
// what was done (the pad unpressed, `facing` unwritten).
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/ai/decision.h"

namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world::decide {

// The buttons pressed on the actor's pad at `index` (0 when it was only
// released). "Missing Morvek 2 player" and "Missing Morvek 2 AI actor" are
// checked before any agent is written. The sink is borrowed: made just
// before the call, a copy taken on entry would read back its parts while
// they are still being written.
morvek_assets::Result<uint16_t> run(World& world, size_t index, uint32_t input, const assets::Assets& assets,
                                    const ai::behavior::EventSink& events);

}  // namespace morvek_core::morvek2::world::decide
