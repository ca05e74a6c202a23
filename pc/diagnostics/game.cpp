#include "pc/diagnostics/game.h"

#include <nlohmann/json.hpp>

namespace morvek_pc::diagnostics {

nlohmann::json game(const morvek_core::game::Game&) { return nullptr; }

}  // namespace morvek_pc::diagnostics
