// The artwork packs each game downloaded: the game's artwork folder and the
// record in it (current.json) of which downloaded archive is installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "assets/result.h"

namespace morvek_pc::online::artwork {

// Which game an artwork pack belongs to.
enum class Artwork : uint8_t { Dravel, Morvek2 };

// "morvek" or "morvek2": the game's folder inside the downloads location.
std::string_view folder_word(Artwork game);

// The artwork-downloads location / the game's folder word; creates nothing.
morvek_assets::Result<std::filesystem::path> directory(Artwork game);

// The archive current.json names, when it is a regular file in the game's
// folder; any fault gives nothing.
std::optional<std::filesystem::path> installed(Artwork game);

}  // namespace morvek_pc::online::artwork
