// The running main game as a diagnostic report describes it.
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "core/math/vector.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::diagnostics {

// A position in the game's units: {"x", "y", "z"}.
nlohmann::json position(const morvek_core::math::Vector3<int32_t>& v);

// The report's "game": clocks, the AI, activation, statistics, the HUD,
// every occupied roster slot, every item in use, the camera and the
// drawing budget. It changes nothing.
nlohmann::json game(const morvek_core::game::Game& game);

}  // namespace morvek_pc::diagnostics
