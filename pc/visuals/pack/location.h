// Where each game's artwork pack is found: its variable, its installed
// download or the folders near the program. Searched afresh at every call,
// so a pack added or removed while the program runs is seen at the next
// artwork load.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace morvek_pc::visuals::pack::location {

// The folders a pack may lie in: the executable's folder and up to three of
// its ancestors (fewer at the root), then the working directory. A base
// that is unknown is left out.
std::vector<std::filesystem::path> bases(const std::optional<std::filesystem::path>& executable,
                                         const std::optional<std::filesystem::path>& working_directory);
// The running program's bases.
std::vector<std::filesystem::path> program_bases();

// The first of base / "assets" / folder, base / archive and base /
// "share/morvek-kelvash-dravel-pc" / folder, base by base, that holds
// pack.json or is itself a regular file (links followed).
std::optional<std::filesystem::path> discover(std::span<const std::filesystem::path> bases,
                                              std::string_view folder_name, std::string_view archive_name);
std::optional<std::filesystem::path> discover(std::string_view folder_name, std::string_view archive_name);

// The pack of the main game, or of the second game with `morvek2`: the
// game's variable when set (empty: no pack, nothing else asked; otherwise
// as written, unchecked), then the installed download, then the search.
// None when nothing is found; never fails.
std::optional<std::filesystem::path> configured(bool morvek2, std::span<const std::filesystem::path> bases);
std::optional<std::filesystem::path> configured(bool morvek2);
std::optional<std::filesystem::path> configured_root();
std::optional<std::filesystem::path> configured_morvek2_root();

}  // namespace morvek_pc::visuals::pack::location
