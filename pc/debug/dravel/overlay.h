// What the inspection tools draw over the main game: collision, hitboxes,
// actor labels, routes, sight, regions, the trail and the tools' lines.
#pragma once

#include <chrono>

#include "pc/debug/overlay.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::debug::dravel::overlay {

// One frame's overlay at a width / height aspect, looking through the free,
// orbit or game camera. The sight layer builds the tools' occluders on
// first use; `now` dates the notice.
debug::overlay::Drawn build(Debug& debug, const morvek_core::game::Game& game, float aspect,
                            std::chrono::steady_clock::time_point now);
inline debug::overlay::Drawn build(Debug& debug, const morvek_core::game::Game& game, float aspect) {
    return build(debug, game, aspect, std::chrono::steady_clock::now());
}

}  // namespace morvek_pc::debug::dravel::overlay
