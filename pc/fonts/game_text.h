// The running game's own on-screen texts (HUD numbers, the trial timer,
// cinematic captions) as runs of the program's font.
#pragma once

#include <optional>
#include <vector>

#include "assets/script/language.h"
#include "pc/fonts/text.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::fonts {

std::vector<Text> game_text(const morvek_core::game::Game& game, bool show_hud, bool show_trial_timer,
                            bool sharp_text, std::optional<morvek_assets::script::Language> subtitle_language);

}  // namespace morvek_pc::fonts
