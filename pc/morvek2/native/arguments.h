// The argument tests of the native second-game sub-commands ("play-m2-jp"
// and "render-m2-jp"), which choose between a second-game sequence and a
// main-game stage. Options come as name and value pairs.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "assets/parse.h"
#include "pc/program/args.h"

namespace morvek_pc::morvek2::native::arguments {

using Option = std::pair<std::string, std::string>;

inline constexpr std::string_view kMenu = "--menu";
inline constexpr std::string_view kSequence = "--sequence";
// The options of the main-game stage mode.
inline constexpr std::array<std::string_view, 4> kStageOptions = {"--hero", "--stage", "--layout", "--water-depth"};

// Whether a "--sequence" option is given.
bool has_sequence(std::span<const Option> options);
// Whether any option of the main-game stage mode is given.
bool has_stage_option(std::span<const Option> options);
// Whether an argument is something other than "--menu".
bool not_menu(std::string_view argument);
// The arguments without "--menu", wherever it stands, the rest in order.
Args without_menu(const Args& args);

// A number option's value: "cannot parse integer from empty string",
// "invalid digit found in string" (a sign included) or "number too large
// to fit in target type".
template <class T>
    requires std::is_unsigned_v<T> && (!std::is_same_v<T, bool>)
Result<T> number(std::string_view text) {
    return morvek_assets::parse_int<T>(text);
}

}  // namespace morvek_pc::morvek2::native::arguments
