// The sun and moon cycle's light at a time of day, as the game view hands it
// to the renderer once per drawn frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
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

// The time of day the sky shows. It follows the game's update number, never
// wall time, so a paused game holds the sky and a rewind restores it.
// Cleared (the default) while the cycle is off.
struct Clock {
    std::optional<uint64_t> last_tick;  // the update last followed
    uint16_t start = 0;                 // the `time` it was last started from
    double minutes = 0;                 // time of day at `last_tick`, 0 to below 1440
    double previous = 0;                // one update's step behind, unwrapped

    MORVEK_FIELDS(last_tick, start, minutes, previous)
    bool operator==(const Clock&) const = default;

    // Follows the game to update `update`.
    void tick(uint64_t update, const settings::sky::Sky& sky);
    // The light between the last two updates, `blend` 0 at the previous one
    // and 1 at the last; none with the cycle off.
    std::optional<Daylight> sample(const settings::sky::Sky& sky, float blend) const;

    // The binary record, appended to `out` or as a fresh vector (the same
    // bytes), and read back.
    void write(std::vector<uint8_t>& out) const;
    std::vector<uint8_t> bytes() const;
    static morvek_assets::Result<Clock> read(std::span<const uint8_t> bytes);
};

}  // namespace morvek_pc::visuals::sky
