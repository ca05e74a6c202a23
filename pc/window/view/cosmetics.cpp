// The game view's weather, lamp and studio-preview operations beside the
// cosmetic tick: pre-running and seeking the weather, the preview's own
// update, the stage surfaces for navigation, the ambience and the nearest
// lamp.
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/window/view/view.h"

namespace morvek_pc::window::view {

namespace {

// The total order of f32: negative NaNs first, then the numbers from -inf
// (-0 before +0), then positive NaNs.
int32_t total_key(float value) {
    const auto bits = std::bit_cast<int32_t>(value);
    // For a negative float the shift gives 0x7fffffff, which flips all bits but the sign, so
    // larger magnitudes sort lower: -0 (0x80000000) becomes -1, just under +0 at 0. Positive
    // values are xored with 0 and stay as they are.
    return bits ^ int32_t(uint32_t(bits >> 31) >> 1);
}

// Under a plain < a NaN distance held as the best could not be replaced; here a positive NaN sorts
// after infinity and loses to a number.
bool nearer(float a, float b) { return total_key(a) < total_key(b); }

// Left squared: the order of distances is the same without the root.
float distance_squared(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float x = a[0] - b[0];
    const float y = a[1] - b[1];
    const float z = a[2] - b[2];
    return x * x + y * y + z * z;
}

}  // namespace

void View::prewarm_weather(const morvek_core::game::Game& game, const settings::Settings& settings,
                           const debug::Debug& debug, uint16_t seconds) {
    const settings::Graphics& g = settings.graphics;
    if (seconds == 0) return;
    // The tick comes before the surfaces are tested and the eye is read. Zero seconds skips it
    // too.
    cosmetic_tick(game, settings, debug);
    if (!surfaces) return;
    const std::array<float, 3> eye = cosmetic_eye(debug, game.view);
    if (g.effects.leaves) contact.prewarm(*surfaces, g, eye, seconds);
    weather.prewarm(game.tick, eye, *surfaces, g.weather, seconds);
}

void View::seek_weather(uint16_t seconds, uint64_t tick, const morvek_core::game::Game& game,
                        const settings::Settings& settings, const debug::Debug& debug) {
    // Built on first need and kept until reset_stage drops it, here and in the two methods below.
    if (!surfaces) surfaces = visuals::surfaces::Surfaces::stage(game, game.math, &models);
    weather.seek(seconds, tick, cosmetic_eye(debug, game.view), *surfaces, settings.graphics.weather);
    // Prints and contact weather belong to the moment before the jump.
    footprints.clear();
    contact.clear_weather();
}

void View::studio_preview_tick(uint64_t tick, const morvek_core::game::Game& game,
                               const settings::Settings& settings, const debug::Debug& debug) {
    const settings::Graphics& g = settings.graphics;
    if (!sky_clock) sky_clock.emplace();
    sky_clock->tick(tick, g.sky);
    if (!surfaces) surfaces = visuals::surfaces::Surfaces::stage(game, game.math, &models);
    weather.tick(tick, cosmetic_eye(debug, game.view), *surfaces, g.weather);
}

// The reference holds until reset_stage discards the surfaces, so it must not be kept across a
// model or mission change.
const visuals::surfaces::Surfaces& View::navigation_surfaces(const morvek_core::game::Game& game) {
    if (!surfaces) surfaces = visuals::surfaces::Surfaces::stage(game, game.math, &models);
    return *surfaces;
}

visuals::weather::WeatherAmbience View::ambience(const settings::weather::Weather& settings) const {
    // A const method cannot build the surfaces, so before they exist the ambience is the default
    // one.
    if (!surfaces) return {};
    return weather.ambience(*surfaces, settings);
}

std::optional<lighting::Source> View::nearest_lamp(const morvek_core::game::Game& game,
                                                   const std::array<float, 3>& point) const {
    const std::vector<lighting::Source> lamps = lamp_sources(game);
    std::optional<size_t> best;
    float best_distance = 0;
    for (size_t i = 0; i < lamps.size(); ++i) {
        const float d = distance_squared(lamps[i].light.position, point);
        // The first lamp is taken whatever its distance. After that only a strictly nearer one
        // wins, so squared distances 9, 4, 4 pick index 1.
        if (!best || nearer(d, best_distance)) {
            best = i;
            best_distance = d;
        }
    }
    if (!best) return std::nullopt;
    return lamps[*best];
}

}  // namespace morvek_pc::window::view
