// Whether the native main game is in the retail game's state after an
// update: a fixed list of fields compared one by one against the retail RAM
// image, each difference one line "{expression}: native {}, retail {}" in
// the debug form of the values, at most 30 lines in comparison order (every
// field is still visited after that). The expressions are the harness's
// vocabulary; lines of an actor or an item carry its index.
#pragma once

#include <optional>
#include <string>

#include "pc/retail/observation.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::retail::compare {

// Lines kept in a difference text.
inline constexpr size_t kMaxLines = 30;

// None when every compared field matches, else the lines joined with "\n".
std::optional<std::string> state(const morvek_core::game::Game& game, const observation::Ram& ram);

}  // namespace morvek_pc::retail::compare
