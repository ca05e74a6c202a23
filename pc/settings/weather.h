// The weather group of the graphics settings (key "weather"): the presented
// weather and how it looks and sounds. Presentation only: it never changes
// the game's rules, detection or random numbers.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "audio/thunder.h"

namespace morvek_pc::settings::weather {

enum class WeatherMode : uint8_t { Original, Clear, Rain, Snow, Rainstorm, Snowstorm, Blizzard };
MORVEK_ENUM_NAMES(WeatherMode, "Original", "Clear", "Rain", "Snow", "Rainstorm", "Snowstorm", "Blizzard")

using morvek_audio::thunder::ThunderStyle;

struct Weather {
    WeatherMode mode = WeatherMode::Original;  // Original keeps the mission's own weather
    uint16_t amount = 70;                      // percent
    uint16_t wind = 25;                        // percent
    uint16_t heading = 45;                     // degrees the precipitation travels toward
    uint16_t quality = 1;                      // 0 low, 1 medium, 2 high
    uint16_t distance = 160;                   // thousands of world units
    uint16_t wetness = 70;
    uint16_t reflections = 100;
    uint16_t puddles = 55;
    uint16_t pooling = 100;  // hundredths of the base wetting rate
    uint16_t haze = 25;
    uint16_t streaks = 100;
    uint16_t snow = 60;
    uint16_t snow_drift = 65;
    bool runoff = true;
    uint16_t runoff_amount = 70;
    bool footprints = true;
    bool baked_snow = false;
    uint16_t footprint_seconds = 60;
    uint16_t lightning = 40;  // a strength here, a switch in the effects group
    bool storm_bolts = true;
    uint16_t lightning_interval = 25;  // seconds
    uint16_t thunder = 60;
    ThunderStyle thunder_style = ThunderStyle::Simple;
    uint16_t rain_volume = 0;
    uint16_t wind_volume = 70;

    MORVEK_FIELDS(mode, amount, wind, heading, quality, distance, wetness, reflections, puddles, pooling, haze,
                  streaks, snow, snow_drift, runoff, runoff_amount, footprints, baked_snow, footprint_seconds,
                  lightning, storm_bolts, lightning_interval, thunder, thunder_style, rain_volume, wind_volume)
    static constexpr bool json_defaults = true;
    bool operator==(const Weather&) const = default;

    // Clamps every number into its range and wraps the heading; the mode,
    // the thunder style and the switches stay; never fails.
    void validate();

    // The unit direction precipitation falls in, world axes with y down:
    // heading 0 blows it toward +z, heading 90 toward +x. Uses `wind` and
    // `heading` as stored.
    std::array<float, 3> direction() const;
};

}  // namespace morvek_pc::settings::weather
