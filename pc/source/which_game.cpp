/*
 * Tells two games' discs apart by their executables and finds disc images that end before a file
 * they list. main_game_disc and second_game_disc mirror each other, each refusing a disc that
 * holds the other executable and lacks its own. whole_image works alone, comparing file positions
 * with the length of the image.
 */
#include "pc/source/which_game.h"

#include <array>
#include <string>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/edition.h"

namespace morvek_pc::source::platform {

namespace {

// A lookup that fails for whatever reason counts as the file being absent.
bool holds(const morvek_assets::disc::Disc& disc, std::string_view path) { return disc.find(path).ok(); }

}  // namespace

morvek_assets::Status whole_image(const morvek_assets::disc::Disc& disc, const std::filesystem::path& image) {
    constexpr std::array kGameFiles = {morvek_assets::game::kMainPath, morvek_assets::game::kVolumePath,
                                       morvek_assets::game::kMenuPath, morvek_assets::game::kEndingPath,
                                       morvek_assets::morvek2::edition::kExecutablePath};
    for (const std::string_view path : kGameFiles) {
        const morvek_assets::Result<morvek_assets::disc::Entry> entry = disc.listed(path);
        // The list spans both games, so files missing from this disc are expected; an empty file
        // has no data to lose.
        if (!entry.ok() || entry->size == 0) continue;
        // The extent is a block number, widened to 64 bits before the product can wrap. A file
        // ending exactly at the image's length is whole.
        if (uint64_t(entry->extent) * morvek_assets::disc::kBlockSize + entry->size <= disc.len()) continue;
        return morvek_assets::fail(morvek_assets::format(
            "{} looks cut short: {} ends past the end of the image. Copy the image again and check its size "
            "against the disc's: it must hold the whole data track",
            image.string(), entry->name));
    }
    return {};
}

morvek_assets::Status main_game_disc(const morvek_assets::disc::Disc& disc) {
    // A disc with both executables passes, and so does one with neither.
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
