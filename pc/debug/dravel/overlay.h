// What the inspection tools draw over the main game: collision, hitboxes,
// actor labels, routes, sight, regions, the trail and the tools' lines.
#pragma once

#include "pc/debug/overlay.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::debug::dravel::overlay {

// Not in this build: the tools draw nothing.
inline debug::overlay::Drawn build(const Debug&, const morvek_core::game::Game&, float /*aspect*/) { return {}; }

}  // namespace morvek_pc::debug::dravel::overlay
