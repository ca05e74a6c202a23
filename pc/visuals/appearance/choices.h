// The bodies a player can choose for the player-model setting.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance {

// (key, label) pairs: the player's own model first, then the library's
// bodies in library order (without a library, the mission's models that
// have a character row), then the model folder's bodies by identity.
std::vector<std::pair<std::string, std::string>> choices(const morvek_core::game::Game& game,
                                                         const pack::Pack& model_folder,
                                                         const library::Library* library);

}  // namespace morvek_pc::visuals::appearance
