// Where each game's artwork pack is found: its variable, its installed
// download or the folders near the program.
#pragma once

#include <filesystem>
#include <optional>

namespace morvek_pc::visuals::pack::location {

// The configured pack of the main game, or of the second game with
// `morvek2`; none when nothing is found. Never fails. Not in this build:
// none is found.
std::optional<std::filesystem::path> configured(bool morvek2);

}  // namespace morvek_pc::visuals::pack::location
