// The contact layer: particles, flashes, ripples and wet marks where
// bodies, weapons and weather meet the stage, and the stage's canopies
// that leaves fall from. Not in this build: it keeps only the canopies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"

#include "pc/visuals/call_log.h"
#include "pc/visuals/contact/foliage.h"
#include "pc/visuals/contact/particle.h"
#include "pc/visuals/contact/steps.h"

#include <array>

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
struct Sample;
}

namespace morvek_pc::visuals::contact {

using Point = std::array<float, 3>;

// A ring spreading on water.
struct Ripple {
    Point position{};
    float age = 0;   // seconds
    float size = 0;  // scale of the ring
    MORVEK_FIELDS(position, age, size)
    bool operator==(const Ripple&) const = default;
};

struct Contact {
    std::vector<foliage::Canopy> canopies;  // world space, of the loaded stage
    std::optional<uint64_t> last_tick;      // the update `advance` last reached
    std::vector<Ripple> ripples;
    CallLog log;

    // The canopies belong to the stage and are rebuilt with it, so they are
    // not written; no particle or mark is kept in this build.
    MORVEK_FIELDS(last_tick, ripples)
    bool operator==(const Contact&) const = default;

    // Into a rewind frame: its binary form, the retained marks shared.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Removes every particle, flash, ripple and wet mark; the canopies stay.
    void clear();
    // Drops the marks the weather made.
    void clear_weather() { log.add("clear_weather"); }
    // Advances one update: bodies, weapons and weather against the stage.
    void tick(const morvek_core::game::Game&, const surfaces::Surfaces&, const settings::Graphics&,
              const weather::Sample&, const std::array<float, 3>& /*eye*/) {}
    // Advances sparks, splashes, ripples and leaves one update.
    void advance(const surfaces::Surfaces&, const settings::Graphics&, const Point& eye);
    // Sparks thrown from `position` along `direction`, as many as the
    // density (percent) asks, of the colour.
    void spark(const Point& position, const Point& direction, uint16_t density, const Point& colour);
    // A splash of the size (1 the usual) at the position.
    void splash(const Point& position, float size);
    // Leaves shaken from the canopies the actors move through.
    void scatter(std::span<const steps::Actor> actors, const surfaces::Surfaces&, const settings::Graphics&,
                 const weather::Sample&, const Point& eye);
    // Particles, flashes, ripples and marks seen by the camera.
    render_effects::Geometry geometry(const glm::mat4& /*camera*/, float /*blend*/,
                                      const settings::effects::Effects&) const {
        return {};
    }
    // The flashes and streaks where blows and shots struck.
    render_effects::Geometry impact_geometry(const glm::mat4& /*camera*/, float /*blend*/,
                                             const settings::effects::Effects&) const {
        return {};
    }
    // The sparks as light sources, the blend clamped to 0 to 1 (not a
    // number as 0). No particle in this build.
    SparkView spark_lights(float blend) const { return {{}, blend > 0 ? (blend < 1 ? blend : 1) : 0}; }
    // The flashes as light sources, brightest first.
    std::vector<lighting::Source> lights() const { return {}; }
};

}  // namespace morvek_pc::visuals::contact
