// Which of the two games a disc holds, told by the executable each keeps, and
// the refusal of a disc where the other game's is asked: it says which disc
// it is and what to give instead.
#pragma once

#include <filesystem>

#include "assets/disc.h"
#include "assets/result.h"

namespace morvek_pc::source::platform {

// Refuses the second game's disc (MORVEK2/GAME.EXE without MORVEK/MAIN.EXE).
morvek_assets::Status main_game_disc(const morvek_assets::disc::Disc& disc);
// Refuses the main game's disc (MORVEK/MAIN.EXE without MORVEK2/GAME.EXE).
morvek_assets::Status second_game_disc(const morvek_assets::disc::Disc& disc);

// Refuses an image cut short, which a copy stopped early leaves: a game
// file the disc lists (either game's executables and data) ends past the
// image's end. `image` is the file the sectors come from.
morvek_assets::Status whole_image(const morvek_assets::disc::Disc& disc, const std::filesystem::path& image);

}  // namespace morvek_pc::source::platform
