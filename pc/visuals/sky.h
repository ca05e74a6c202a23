// The sun and moon cycle's light at a time of day, as the game view hands it
// to the renderer once per drawn frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "pc/settings/sky.h"

namespace morvek_pc::visuals::sky {

struct Daylight {
    std::array<float, 3> direction{};  // unit, from the scene toward the sun or moon; negative y up
    std::array<float, 3> color{};      // of the sun or moon light
    float intensity = 0;
    float ambient = 0;
    float shade = 0;  // 0.65 at night, 0.15 in full daylight
    float day = 0;    // 0 night, 1 day, smooth through twilight
    std::array<float, 3> sky{};  // sky colour, also the fog colour
    float relight = 0;           // share of the baked night shading to fade

    MORVEK_FIELDS(direction, color, intensity, ambient, shade, day, sky, relight)
    bool operator==(const Daylight&) const = default;

    // At `minutes` after midnight (taken modulo a day) under the sky
    // settings: the sun rises at 06:00 and sets at 18:00 on a path tilted 30
    // degrees from the vertical and turned by `heading`.
    static Daylight at(double minutes, const settings::sky::Sky& sky);
};

// The time of day the sky shows: where the day started (minutes past
// midnight), the minutes it has run and their value at the previous
// update, and the game tick they were last advanced at.
struct Clock {
    std::optional<uint64_t> last_tick;
    uint16_t start = 0;
    double minutes = 0;
    double previous = 0;

    MORVEK_FIELDS(last_tick, start, minutes, previous)
    bool operator==(const Clock&) const = default;
};

}  // namespace morvek_pc::visuals::sky
