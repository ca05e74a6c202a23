// `preview-sprites`: chosen pictures of the mission's sprite table in the
// five blend modes side by side, over three backgrounds, each drawn with
// the disc's texture and with the artwork pack's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>

#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::capture::sprites {

// Unsigned decimals (an optional "+", nothing else) below `count`, as a
// set; the first that is not gives "Invalid sprite index {item}".
morvek_assets::Result<std::set<size_t>> indices(std::span<const std::string> items, size_t count);

// Six images per sprite, "{identity}-{black|grey|white}-{original|pack}.png",
// and views.json with one entry per sprite and background.
morvek_assets::Status render(const morvek_core::game::Game& game, const std::filesystem::path& folder,
                             std::span<const std::string> items);

}  // namespace morvek_pc::capture::sprites
