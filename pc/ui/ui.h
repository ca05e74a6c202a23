// The main game's text screens: results, mission failed, campaign complete,
// pause and a stopped game, as effect geometry or as program-font texts.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pc/fonts/text.h"
#include "pc/render_effects/geometry.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::ui {

// Adds the screen the state shows to `out`, its lines to `texts` when given
// instead of drawing them. `stop` is the message that stopped the game. Not
// in this build: no screen has lines.
inline void build(render_effects::Geometry& /*out*/, const morvek_core::game::Game& /*game*/, bool /*paused*/,
                  bool /*circle_confirm*/, std::optional<std::string_view> /*stop*/,
                  std::vector<fonts::Text>* /*texts*/) {}

}  // namespace morvek_pc::ui
