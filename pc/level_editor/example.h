// The main game's area-0 models the mixed-game garden example places, by
// their names in that area's scenery library.
#pragma once

#include <array>
#include <string_view>

namespace morvek_pc::level_editor::example {

inline constexpr std::string_view kCherryTree = "SAKURA";
inline constexpr std::string_view kStoneLantern = "TOUROU";
inline constexpr std::string_view kJar = "TSUBO";
inline constexpr std::array<std::string_view, 3> kGardenModels = {kCherryTree, kStoneLantern, kJar};

}  // namespace morvek_pc::level_editor::example
