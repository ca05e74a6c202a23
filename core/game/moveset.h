// The player's moveset override: the user's options for playing with another
// character's moves ("model_moveset_options" in settings.json).
#pragma once

#include <string_view>

#include "assets/fields.h"

namespace morvek_core::game::moveset {

struct Options {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Options";

    bool player_movement = false;  // keep the player's own movement registrations and parameter
    bool no_idle_taunts = false;   // no idle taunts that lock movement

    MORVEK_FIELDS(player_movement, no_idle_taunts)
    bool operator==(const Options&) const = default;
};

}  // namespace morvek_core::game::moveset
