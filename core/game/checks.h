// The checks a game read from elsewhere is held to that more than one
// validation asks: each lives here once, and every validation calls it.
#pragma once

#include <cstddef>

namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::roster {
struct Roster;
}

namespace morvek_core::game::checks {

// The slot exists and holds an actor.
bool occupied(const roster::Roster& roster, size_t slot);
// Every clip the actor's motion table and sheathing name is one of the
// mission's `clips` (the clip playing is looked up checked at each update).
bool clips_inside(const actor::Actor& actor, size_t clips);
// The actor's definition is one of the mission's `characters`.
bool definition_inside(const actor::Actor& actor, size_t characters);

}  // namespace morvek_core::game::checks
