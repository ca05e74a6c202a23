// The running game's own on-screen texts (the enemies counter, the bandage
// label, HUD and tile-mission timer digits, cinematic captions) as runs of
// the program's font, over the game's 320 x 240 screen centred at 0.
#pragma once

#include <optional>
#include <vector>

#include "assets/script/language.h"
#include "pc/fonts/text.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::hud {
struct Sprite;
}

namespace morvek_pc::fonts {

// A pure function of the game and the four settings; `subtitle_language`
// absent follows the game's language. Every run is centred, and placed by
// `layout` as the HUD's sprites are.
std::vector<Text> game_text(const morvek_core::game::Game& game, bool show_hud, bool show_trial_timer,
                            bool sharp_text, std::optional<morvek_assets::script::Language> subtitle_language,
                            const render_effects::HudLayout& layout = {});

namespace trial {

// One character placed over the glyph sprite it replaces, in its colour.
Text text(const morvek_core::hud::Sprite& sprite, char character);
// A running tile mission of "EliminateEnemies" placing more characters than
// the retail candle display shows, with its recounted enemies at hand.
bool extended_counter(const morvek_core::game::Game& game);

}  // namespace trial

}  // namespace morvek_pc::fonts
