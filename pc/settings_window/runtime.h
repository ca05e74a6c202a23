// Which game the settings window serves, and what that means for its rows:
// some rows only make sense in the main game or in the second game running
// natively, and some mean something slightly different there. The window
// asks for every visible row each frame, so every answer is a constant
// text, returned without allocating.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/settings/menu.h"

namespace morvek_pc::settings::overlay {
struct Edit;
}

namespace morvek_pc::settings::runtime {

enum class Runtime : uint8_t {
    Main,    // the main game
    Native,  // the second game running natively, in its own window or hosted
};

// Why the row cannot be used in this runtime, or none when it can.
std::optional<std::string_view> unavailable(Runtime runtime, const menu::Item& item);

// A row-carrying edit answers as its row; the moves import is refused in
// native play; every other edit is available.
std::optional<std::string_view> unavailable_edit(Runtime runtime, const overlay::Edit& edit);

// The help to show for a row whose own help is `ordinary`: native play
// replaces the texts of the rows that behave differently there.
std::string_view help(Runtime runtime, const menu::Item& item, std::string_view ordinary);

}  // namespace morvek_pc::settings::runtime
