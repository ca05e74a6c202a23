// The browser tree's copy of the HD artwork pack, and the refresh of an
// existing tree: its artwork again and the start-up pages it lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "assets/game/game_assets.h"
#include "assets/result.h"
#include "pc/web_export/assets.h"

namespace morvek_pc::web_export::artwork {

// Texture identities of the pictures the start-up screens show.
using Identities = std::set<std::string>;

// Adds the identities of every campaign mission's briefing pictures (the
// first hero's briefing) in one language; identities added before an error
// stay.
morvek_assets::Status include_briefings(const morvek_assets::game::GameAssets& assets, uint8_t language,
                                        Identities& identities);

// The pack beside the destination ("assets/hd" in its parent folder), unless
// MORVEK_ASSET_PACK is set, else the configured one, copied into the tree's
// "pack" folder; no artwork when there is none.
morvek_assets::Result<std::optional<web_assets::Artwork>> configured(const std::filesystem::path& destination,
                                                                     const Identities& identities);

// The `--artwork` refresh of an existing tree.
morvek_assets::Status update(const std::filesystem::path& disc, const std::filesystem::path& destination);

// Adds to `boot` the touched pages that no boot page file holds, as new
// "menu" page files of the source.
morvek_assets::Status refresh_boot(const std::filesystem::path& destination, web_assets::Manifest& manifest,
                                   const morvek_assets::ReadAt& source, const std::set<uint32_t>& touched);

}  // namespace morvek_pc::web_export::artwork
