// The running main game as a diagnostic report describes it.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::diagnostics {

// The simulation snapshot of a report. Null until the snapshot's members
// (the player, actors, activation, AI) are written.
nlohmann::json game(const morvek_core::game::Game& game);

}  // namespace morvek_pc::diagnostics
