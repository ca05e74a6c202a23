#include "pc/source/which_game.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/edition.h"

namespace morvek_pc::source::platform {

namespace {

bool holds(const morvek_assets::disc::Disc& disc, std::string_view path) { return disc.find(path).ok(); }

// The record the disc lists for a "/"-separated path, without opening the
// file; none when a part is missing or a directory cannot be read.
std::optional<morvek_assets::disc::Entry> listed(const morvek_assets::disc::Disc& disc, std::string_view path) {
    morvek_assets::disc::Entry current = disc.root();
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const auto entries = disc.entries(current);
        if (!entries.ok()) return std::nullopt;
        const auto match = std::find_if(entries->begin(), entries->end(), [&](const morvek_assets::disc::Entry& e) {
            return morvek_assets::ascii::iequal(e.name, part);
        });
        if (match == entries->end()) return std::nullopt;
        current = *match;
    }
    return current;
}

}  // namespace

morvek_assets::Status whole_image(const morvek_assets::disc::Disc& disc, const std::filesystem::path& image) {
    constexpr std::array kGameFiles = {morvek_assets::game::kMainPath, morvek_assets::game::kVolumePath,
                                       morvek_assets::game::kMenuPath, morvek_assets::game::kEndingPath,
                                       morvek_assets::morvek2::edition::kExecutablePath};
    for (const std::string_view path : kGameFiles) {
        const std::optional<morvek_assets::disc::Entry> entry = listed(disc, path);
        if (!entry || entry->size == 0) continue;
        if (uint64_t(entry->extent) * morvek_assets::disc::kBlockSize + entry->size <= disc.len()) continue;
        return morvek_assets::fail(morvek_assets::format(
            "{} looks cut short: {} ends past the end of the image. Copy the image again and check its size "
            "against the disc's: it must hold the whole data track",
            image.string(), entry->name));
    }
    return {};
}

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
