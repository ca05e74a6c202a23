// The contact layer: particles, flashes, ripples and wet marks where
// bodies, weapons and weather meet the stage, and the stage's canopies
// that leaves fall from. It runs beside a game, once per update, and never
// feeds back into it: its random numbers come from its own generator,
// saved with the state, so a replay or a restore makes the same particles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"

#include "pc/visuals/contact/foliage.h"
#include "pc/visuals/contact/particle.h"
#include "pc/visuals/contact/steps.h"

namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::settings::effects {
struct Effects;
}
namespace morvek_pc::visuals::surfaces {
struct Surfaces;
}
namespace morvek_pc::visuals::weather {
struct WeatherSample;
}

namespace morvek_pc::visuals::contact {

using Point = std::array<float, 3>;

// The caps of the state's lists; an item beyond one is dropped.
inline constexpr size_t kParticles = 2048;
inline constexpr size_t kRipples = 96;
inline constexpr size_t kWetMarks = 96;
inline constexpr size_t kFlashes = 8;

// The layer's own generator: a 32-bit linear congruential step, and a
// uniform number in [0, 1) from a step's value.
namespace generator {
constexpr uint32_t next(uint32_t seed) { return 1664525u * seed + 1013904223u; }
constexpr float uniform(uint32_t value) { return float(value >> 8) * 0x1p-24f; }
}  // namespace generator

// A game position in floats.
inline Point point(const morvek_core::math::vector::Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

// A ring spreading on water or wet ground.
struct Ripple {
    Point position{};
    float age = 0;       // seconds
    float strength = 0;  // scales the drawn ring
    MORVEK_FIELDS(position, age, strength)
    bool operator==(const Ripple&) const = default;
};

// A short impact flash; one of age 0 or less was made this update.
struct Flash {
    Point position{};
    float age = 0;  // seconds
    MORVEK_FIELDS(position, age)
    bool operator==(const Flash&) const = default;
};

// A fading wet patch laid on the stage. Its vertices are shared by every
// copy and rewind frame, never changed.
struct WetMark {
    render_mesh::SharedVertices geometry = std::make_shared<const std::vector<render_mesh::Vertex>>();
    float age = 0;  // seconds
    MORVEK_FIELDS(geometry, age)
    bool operator==(const WetMark& other) const {
        return age == other.age && (geometry == other.geometry || (geometry && other.geometry && *geometry == *other.geometry));
    }
};

struct Contact {
    std::optional<uint64_t> last_tick;  // the game update processed last
    uint32_t seed = 0;                  // the generator's state
    std::vector<Particle> particles;    // at most kParticles
    std::vector<Ripple> ripples;        // at most kRipples
    std::vector<WetMark> wet_marks;     // at most kWetMarks
    std::vector<Flash> flashes;         // at most kFlashes
    // The effect-table slots seen in the last update, to tell new effects:
    // a splash's position, a grappling rope's state byte, a clash spark's
    // remaining life.
    std::map<size_t, Point> splash_slots;
    std::map<size_t, uint8_t> grapple_slots;
    std::map<size_t, uint8_t> clash_slots;
    steps::Tracker steps;
    std::vector<foliage::Canopy> canopies;  // world space, of the loaded stage

    MORVEK_FIELDS(last_tick, seed, particles, ripples, wet_marks, flashes, splash_slots, grapple_slots, clash_slots,
                  steps, canopies)
    bool operator==(const Contact&) const = default;

    // Into a rewind frame or save state: the wet marks' vertex lists shared
    // by identity, the rest as values; the bytes are the binary form.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // The fresh state; the canopies stay.
    void clear();
    // Drops snow, droplets, ripples and wet marks: what the weather made.
    void clear_weather();
    // The start of one update: false for an update already processed; a
    // counter that does not follow the last one clears the state first.
    bool begin_tick(uint64_t now, const surfaces::Surfaces&, const settings::Graphics&, const Point& eye);
    // The main game's update: its new splashes, clash sparks, metal strikes
    // and arriving grappling hooks answered once each, then the footfalls
    // of its actors.
    void tick(const morvek_core::game::Game& game, const surfaces::Surfaces& surfaces,
              const settings::Graphics& graphics, const weather::WeatherSample& sample, const Point& eye);
    // Moves, ages and removes for one update; lays wet marks and lets
    // leaves fall.
    void advance(const surfaces::Surfaces&, const settings::Graphics&, const Point& eye);
    // `seconds` of updates at once, so leaves have spread when a scene shows.
    void prewarm(const surfaces::Surfaces&, const settings::Graphics&, const Point& eye, uint16_t seconds);

    // Sparks thrown from `position` along `direction`, as many as the
    // density (percent) asks, of the colour; and a flash.
    void spark(const Point& position, const Point& direction, uint16_t density, const Point& colour);
    // Twelve droplets 8 units above `position` and a ring at it, of the
    // scale (1 the usual).
    void splash(const Point& position, float scale);
    // Fallen petals or leaves kicked up from the ground.
    void burst(ParticleKind kind, const Point& position, float speed, size_t count, const Point& colour);
    // One ring.
    void ripple(const Point& position, float strength);
    // A flash at `position` unless the list is full or a flash of this
    // update is within 600 units.
    void flash(const Point& position);

    // What the actors' footfalls and landings kick up: snow, droplets and
    // rings, petals and leaves; nothing with the scatter switch off.
    void scatter(std::span<const steps::Actor> actors, const surfaces::Surfaces&, const settings::Graphics&,
                 const weather::WeatherSample&, const Point& eye);
    // Wet marks, then the shown particles farthest first, then ripples, as
    // one batch of effect triangles; `blend` of the way into the last
    // update.
    render_effects::Geometry geometry(const glm::mat4& view_projection, float blend,
                                      const settings::effects::Effects& effects) const;
    // The star bursts of the impact flashes, one batch; none without sparks.
    render_effects::Geometry impact_geometry(const glm::mat4& view_projection, float blend,
                                             const settings::effects::Effects& effects) const;
    // The sparks as light sources, borrowed for the frame, the blend
    // clamped to 0 to 1 (not a number as 0).
    SparkView spark_lights(float blend) const;
    // One "Metal impact" light per flash, in order, dimming as it ages.
    std::vector<lighting::Source> lights() const;
};

}  // namespace morvek_pc::visuals::contact
