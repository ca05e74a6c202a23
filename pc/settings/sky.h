// The sky group of the graphics settings (key "sky"): the optional moving
// sun and moon cycle.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::sky {

struct Sky {
    bool enabled = false;
    uint16_t time = 720;  // minutes after midnight the clock starts at
    uint16_t speed = 0;   // game minutes per second of play
    uint16_t sun = 100;   // percent
    uint16_t moon = 25;   // percent
    uint16_t day_ambient = 65;
    uint16_t night_ambient = 30;
    uint16_t heading = 0;  // degrees
    uint16_t relighting = 90;

    MORVEK_FIELDS(enabled, time, speed, sun, moon, day_ambient, night_ambient, heading, relighting)
    static constexpr bool json_defaults = true;
    bool operator==(const Sky&) const = default;

    // Wraps the clock time and the heading, clamps the rest; never fails.
    void validate();
};

}  // namespace morvek_pc::settings::sky
