// What a click on the mission and hero selection screen asks for; the
// campaign queues it as an action for the screen's next step.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "assets/fields.h"

namespace morvek_pc::morvek2::native::selection {

namespace edit {
struct Character {
    static constexpr std::string_view variant_name = "Character";
    bool next = false;  // else the previous hero
    MORVEK_FIELDS(next)
    bool operator==(const Character&) const = default;
};
struct Mission {
    static constexpr std::string_view variant_name = "Mission";
    size_t index = 0;
    MORVEK_FIELDS(index)
    bool operator==(const Mission&) const = default;
};
struct Scroll {
    static constexpr std::string_view variant_name = "Scroll";
    bool next = false;  // else the previous mission
    MORVEK_FIELDS(next)
    bool operator==(const Scroll&) const = default;
};
}  // namespace edit
using Edit = std::variant<edit::Character, edit::Mission, edit::Scroll>;

}  // namespace morvek_pc::morvek2::native::selection
