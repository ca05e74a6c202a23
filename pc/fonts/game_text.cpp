#include "pc/fonts/game_text.h"

namespace morvek_pc::fonts {

// The game's texts are drawn as its own sprites in this build.
std::vector<Text> game_text(const morvek_core::game::Game&, bool, bool, bool,
                            std::optional<morvek_assets::script::Language>) {
    return {};
}

}  // namespace morvek_pc::fonts
