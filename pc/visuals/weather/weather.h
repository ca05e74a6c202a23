// The cosmetic weather of one view: rain drops or snow flakes around the
// viewer, their splashes, the slow wetness, puddle and snow-cover levels,
// roof runoff and the storm. Driven by the weather settings and the stage's
// surface tree; deterministic in the update numbers, viewer positions,
// settings and stage, so a saved state continues exactly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "audio/ambience.h"
#include "pc/render_effects/geometry.h"
#include "pc/settings/weather.h"
#include "pc/visuals/call_log.h"
#include "pc/visuals/surfaces/surfaces.h"
#include "pc/visuals/weather/runoff.h"
#include "pc/visuals/weather/storm.h"

namespace morvek_pc::visuals::weather {

using Point = std::array<float, 3>;
using Hit = surfaces::Surfaces::Hit;
using settings::weather::WeatherMode;

// A rain drop, snow flake, runoff runner (sliding on `hit`) or drip.
struct Particle {
    Point previous{};  // at the start of the last update
    Point position{};
    Point velocity{};  // per update
    std::optional<Hit> hit;  // where its path meets the stage; a runner's surface
    uint16_t life = 0;       // updates left
    float size = 0;          // half-size of a flake, base half-width of a streak

    MORVEK_FIELDS(previous, position, velocity, hit, life, size)
    bool operator==(const Particle&) const = default;
};

struct Splash {
    Hit hit;
    uint16_t age = 0;  // updates since it was made

    MORVEK_FIELDS(hit, age)
    bool operator==(const Splash&) const = default;
};

// The levels other effects read, scaled by the settings.
struct WeatherSample {
    float wetness = 0;
    float puddles = 0;
    float snow = 0;
    float time = 0;   // seconds, wrapping every 20 minutes
    float flash = 0;  // lightning brightness
    bool operator==(const WeatherSample&) const = default;
};

struct WeatherAmbience {
    float rain = 0;
    float wind = 0;
    float exposure = 0;  // 1 open to the sky, 0 sheltered
    bool operator==(const WeatherAmbience&) const = default;
};

// Degrees of the heading setting to radians.
inline constexpr float kHeadingRadians = 0.0174532924f;

// What a mode makes fall, and how.
struct Profile {
    bool rain = false;
    bool snow = false;
    float fall = 380;  // reference fall speed
    float wind = 1;    // wind factor
    float gust = 1;    // wind multiplier
    bool extra = false;  // half as many particles again
    bool storm = false;
};
Profile profile(WeatherMode mode);

// A quad as two triangles of camera-facing effect vertices.
void quad(std::vector<render_mesh::Vertex>& vertices, const Point& centre, const Point& across, const Point& along,
          const Point& colour, float opacity);

struct Weather {
    WeatherMode mode = WeatherMode::Original;  // the mode the lists were built for
    std::optional<uint64_t> last_tick;         // the last advanced update
    std::optional<uint64_t> elapsed;           // updates since the last seek
    std::optional<Point> view;                 // the viewer of the last update
    std::optional<Point> direction;            // unit fall direction of the last update
    std::vector<Particle> particles;
    std::vector<Particle> drips;  // runoff runners and drips
    std::vector<runoff::Eave> eaves;
    std::vector<Splash> splashes;
    float wet_level = 0;
    float puddle_level = 0;
    float snow_level = 0;
    uint32_t seed = 0;  // the weather's own generator
    storm::Storm storm;
    CallLog log;

    MORVEK_FIELDS(mode, last_tick, elapsed, view, direction, particles, drips, eaves, splashes, wet_level,
                  puddle_level, snow_level, seed, storm)
    bool operator==(const Weather&) const = default;

    // Empties the four lists; the levels, the generator and the storm stay.
    void clear_particles();

    // Advances update `tick` around the viewer at `view`.
    void tick(uint64_t tick, const Point& view, const surfaces::Surfaces& surfaces,
              const settings::weather::Weather& settings);
    // The levels `blend` of the way from the previous update to the last.
    WeatherSample sample(const settings::weather::Weather& settings, float blend) const;
    // The rain and wind sound levels and whether the listener is in the open.
    WeatherAmbience ambience(const surfaces::Surfaces& surfaces, const settings::weather::Weather& settings) const;
    // Restarts and runs `seconds` seconds so that a preview opens with
    // falling precipitation; `now` then counts as the last update.
    void prewarm(uint64_t now, const Point& view, const surfaces::Surfaces& surfaces,
                 const settings::weather::Weather& settings, uint16_t seconds);
    // As the weather would be `seconds` (at most an hour) after a clear
    // start at `view`; `now` then counts as the last update.
    void seek(uint16_t seconds, uint64_t now, const Point& view, const surfaces::Surfaces& surfaces,
              const settings::weather::Weather& settings);
    // `seek` at the stored viewer and update.
    void seek_at_current_view(uint16_t seconds, const surfaces::Surfaces& surfaces,
                              const settings::weather::Weather& settings);
    // Flakes, streaks, splash rings and bolts, far to near, `blend` of the
    // way into the last update.
    render_effects::Geometry geometry(const glm::mat4& view_projection, float blend,
                                      const settings::weather::Weather& settings) const;

    // The runoff step of an update: runners, drips and eaves; landing drips
    // join `hits`.
    void update_runoff(const Point& viewer, const surfaces::Surfaces& surfaces,
                       const settings::weather::Weather& settings, const Point& fall, std::vector<Hit>& hits);

private:
    void advance(uint64_t tick, const Point& view, const surfaces::Surfaces& surfaces,
                 const settings::weather::Weather& settings);
    void reset();
    void advance_levels(const settings::weather::Weather& settings);
    float draw();
};

// The stage top: the smallest Y of the tree's bounds, 0 for an empty tree.
float stage_top(const surfaces::Surfaces& surfaces);

// The wind's horizontal speed of something falling at `speed`.
float wind_speed(const Profile& profile, float speed, const settings::weather::Weather& settings);

// The mixer's bed levels: rain, wind, exposure.
morvek_audio::ambience::Levels levels(const WeatherAmbience& ambience);

namespace detail {
// The time to trace back from height `y` up past the stage top at `speed`.
float back_time(float y, float top, float speed);
// Whether the path back up against `velocity` from `point` is covered.
bool sheltered(const surfaces::Surfaces& surfaces, const Point& point, const Point& velocity, float top);
}  // namespace detail

}  // namespace morvek_pc::visuals::weather
