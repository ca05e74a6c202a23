// The user's reinforcement settings ("reinforcement_call" in settings.json),
// held by the roster; the second game's reinforcement settings embed one.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::roster {

struct ReinforcementCall {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "ReinforcementCall";

    uint16_t count = 1;            // guards per call; 0 disables calls
    bool random = false;           // each call brings 1 to count of them
    bool witnessed_kills = false;  // a guard who sees a kill may call

    MORVEK_FIELDS(count, random, witnessed_kills)
    bool operator==(const ReinforcementCall&) const = default;
};

}  // namespace morvek_core::roster
