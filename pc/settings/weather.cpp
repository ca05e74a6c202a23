/*
 * Keeps the weather numbers in range and turns wind and heading into the direction in which rain
 * or snow travels.
 */
#include "pc/settings/weather.h"

#include <algorithm>
#include <cmath>

namespace morvek_pc::settings::weather {

void Weather::validate() {
    for (uint16_t* percent : {&amount, &wind, &wetness, &puddles, &haze, &snow, &snow_drift, &runoff_amount, &lightning,
                              &thunder, &rain_volume, &wind_volume})
        *percent = std::min<uint16_t>(*percent, 100);
    heading %= 360;
    quality = std::min<uint16_t>(quality, 2);
    distance = std::clamp<uint16_t>(distance, 20, 240);
    reflections = std::min<uint16_t>(reflections, 300);
    pooling = std::clamp<uint16_t>(pooling, 25, 1000);
    streaks = std::min<uint16_t>(streaks, 200);
    footprint_seconds = std::clamp<uint16_t>(footprint_seconds, 10, 180);
    lightning_interval = std::clamp<uint16_t>(lightning_interval, 8, 120);
}

std::array<float, 3> Weather::direction() const {
    const bool snowing = mode == WeatherMode::Snow || mode == WeatherMode::Snowstorm || mode == WeatherMode::Blizzard;
    // Fall and sideways push form a triangle that is then scaled to length 1. The smaller fall
    // lets the same wind tilt snow far more: at wind 100 the push is 65 against 36, in a blizzard
    // 162.5 against 36, and for rain 100 against 380.
    const float fall = snowing ? 36.0f : 380.0f;
    const float drift = snowing ? 0.65f : 1.0f;
    float horizontal = static_cast<float>(wind) * drift;
    if (mode == WeatherMode::Blizzard) horizontal *= 2.5f;
    const float theta = static_cast<float>(heading) * 0.017453292f;
    // `fall` is never zero, so neither is the length, even without wind.
    const float length = std::sqrt(horizontal * horizontal + fall * fall);
    return {horizontal * std::sin(theta) / length, fall / length, horizontal * std::cos(theta) / length};
}

}  // namespace morvek_pc::settings::weather
