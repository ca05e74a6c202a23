// The names of the second game's eight music themes, by index into a
// sandbox's theme tracks.
#pragma once

#include <array>
#include <string_view>

namespace morvek_pc::morvek2 {

inline constexpr std::array<std::string_view, 8> kThemeNames = {
    "Character selection", "Options", "Editor menu", "Boss battle", "Final battle",
    "Editor \xE2\x80\x94 landscape", "Editor \xE2\x80\x94 settlement", "Editor \xE2\x80\x94 cave / ship"};

}  // namespace morvek_pc::morvek2
