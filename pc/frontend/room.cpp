/*
 * Turns graphics settings into the vectors that light the shop painting. One public function first
 * works out weather, haze, shadows and lamps, which do not depend on the day cycle. It then fills
 * in light, horizon, zenith and ambient either from the sky model or from the fixed directional
 * light and fog tint. The result holds plain floats and compares by value, so a caller can tell
 * whether anything visible moved since its last sample.
 */
#include "pc/frontend/room.h"

#include <cmath>

#include "pc/settings/graphics.h"
#include "pc/visuals/sky.h"

namespace morvek_pc::frontend::room {

namespace {

using settings::weather::WeatherMode;

constexpr float kDegree = 0.017453292f;
// Snow seen through the window of a snowy retail stage.
constexpr float kRoomSnow = 0.3f;

std::array<float, 3> directional_color(uint16_t color) {
    if (color == 1) return {0.65f, 0.78f, 1.0f};
    if (color == 2) return {1.0f, 0.85f, 0.65f};
    return {1, 1, 1};
}

std::array<float, 3> fog_color(const settings::post::Post& post) {
    if (post.enabled) {
        if (post.fog_tint == 1) return {0.003f, 0.006f, 0.012f};
        if (post.fog_tint == 2) return {0.015f, 0.009f, 0.006f};
        if (post.fog_tint == 3) return {0.02f, 0.025f, 0.03f};
    }
    return {0, 0, 0};
}

}  // namespace

std::optional<Lighting> Lighting::sample(const settings::Graphics& graphics, double time, bool room) {
    if (!graphics.shop_lighting) return std::nullopt;
    const auto& sky = graphics.sky;
    const auto& lighting = graphics.lighting;
    const auto& weather = graphics.weather;
    Lighting out;
    const WeatherMode mode = weather.mode;
    const float amount = float(weather.amount) / 100;
    const float rain = mode == WeatherMode::Rain || mode == WeatherMode::Rainstorm ? amount : 0.0f;
    float snow = 0;
    if (mode == WeatherMode::Snow || mode == WeatherMode::Snowstorm || mode == WeatherMode::Blizzard)
        snow = amount;
    else if (mode == WeatherMode::Original && room)
        snow = kRoomSnow;
    float slope = 0;
    if (mode != WeatherMode::Original) {
        float k = 1, v = 380;
        if (mode == WeatherMode::Snow || mode == WeatherMode::Snowstorm) k = 0.65f, v = 36;
        if (mode == WeatherMode::Blizzard) k = 0.65f * 2.5f, v = 36;
        // Sideways drift of a falling streak: wind times k over a fall speed v, scaled by the sine
        // of the heading, so headings 0 and 180 give about no slant. With wind 10 and heading 90,
        // rain gives 10 / 380 = 0.026 and snow 10 * 0.65 / 36 = 0.18.
        slope = float(weather.wind) * k * std::sin(float(weather.heading) * kDegree) / v;
    }
    // 5., the rows alike with and without the day cycle.
    out.color[3] = lighting.shadows ? 1.0f : 0.0f;
    out.horizon[3] = float(weather.haze) * rain / 100;
    out.options[2] = lighting.enabled && lighting.lamps ? float(lighting.intensity) / 150 : 0.0f;
    out.options[3] = float(lighting.softness);
    // Time is kept at zero in dry weather; otherwise two samples would differ on every tick and
    // force a repaint with nothing falling.
    out.precipitation = {rain, snow, rain + snow > 0 ? float(time) : 0.0f, slope};
    if (sky.enabled) {
        const visuals::sky::Daylight d =
            visuals::sky::Daylight::at(double(sky.time) + double(sky.speed) * time, sky);
        const float f = d.day;
        out.direction = {d.direction[0], d.direction[1], d.direction[2], d.intensity};
        // The w parts set above are read back here and below, so those assignments must come
        // before this branch.
        out.color = {d.color[0], d.color[1], d.color[2], out.color[3]};
        out.horizon = {d.sky[0], d.sky[1], d.sky[2], out.horizon[3]};
        out.zenith = {0.018f * f + 0.00015f * (1 - f), 0.08f * f + 0.0004f * (1 - f), 0.23f * f + 0.0015f * (1 - f), 1};
        out.options[0] = f;
        out.options[1] = d.ambient;
    } else {
        const float a = float(lighting.directional.azimuth) * kDegree;
        const float e = float(lighting.directional.elevation) * kDegree;
        const auto colour = directional_color(lighting.directional.color);
        const auto fog = fog_color(graphics.post);
        out.direction = {std::cos(e) * std::sin(a), -std::sin(e), std::cos(a) * std::cos(e),
                         lighting.enabled ? float(lighting.directional.intensity) / 400 : 0.0f};
        out.color = {colour[0], colour[1], colour[2], out.color[3]};
        out.horizon = {fog[0], fog[1], fog[2], out.horizon[3]};
        out.zenith = {fog[0], fog[1], fog[2], 0};
        out.options[0] = 0;
        // With lighting disabled the directional strength is 0 and ambient is full, which leaves
        // the room evenly lit rather than black.
        out.options[1] = lighting.enabled ? float(lighting.ambient) / 100 : 1.0f;
    }
    return out;
}

}  // namespace morvek_pc::frontend::room
