#include "pc/source/which_game.h"

#include <string>

#include "assets/game/game_assets.h"
#include "assets/morvek2/edition.h"

namespace morvek_pc::source::platform {

namespace {

bool holds(const morvek_assets::disc::Disc& disc, std::string_view path) { return disc.find(path).ok(); }

}  // namespace

morvek_assets::Status main_game_disc(const morvek_assets::disc::Disc& disc) {
    if (holds(disc, morvek_assets::game::kMainPath) || !holds(disc, morvek_assets::morvek2::edition::kExecutablePath))
        return {};
    return morvek_assets::fail(
        "This is a Morvek 2 disc, not Kelvash Dravel: connect it beside the main game's disc (morvek-pc play "
        "DRAVEL.cue --morvek2 DISC), or play the Japanese one alone (morvek-pc play-m2-jp DISC)");
}

morvek_assets::Status second_game_disc(const morvek_assets::disc::Disc& disc) {
    if (!holds(disc, morvek_assets::game::kMainPath) || holds(disc, morvek_assets::morvek2::edition::kExecutablePath))
        return {};
    return morvek_assets::fail(
        "This is the Kelvash Dravel disc, not Morvek 2: name the Morvek 2 disc here (VKEM-51736 or VKRM-93815)");
}

}  // namespace morvek_pc::source::platform
