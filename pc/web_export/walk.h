// The recorded start-up walk shared by the export and the refresh: the
// program's own loaders for the front end in every language over a disc
// whose reads are recorded.
#pragma once

#include <filesystem>
#include <memory>

#include "assets/game/game_assets.h"
#include "assets/result.h"
#include "pc/source/disc_source.h"
#include "pc/web_export/artwork.h"

namespace morvek_pc::web_export {

struct Recording {
    std::shared_ptr<source::platform::PageSet> pages;
    morvek_assets::game::GameAssets assets;
};

// The languages of the walk, in its order: English, Japanese, French,
// Italian.
inline constexpr std::array<uint8_t, 4> kWalkLanguages = {0, 3, 1, 2};

// `full`: also the death motions, both heroes' first mission and sound bank
// and the movies' captions and voices, as the export walks; the refresh
// walks only the front end and the briefings.
morvek_assets::Result<Recording> walk(const std::filesystem::path& disc, artwork::Identities& identities, bool full);

// Reads one disc file whole, only for the pages it touches.
morvek_assets::Status read_whole(const morvek_assets::disc::Disc& disc, std::string_view path);

}  // namespace morvek_pc::web_export
