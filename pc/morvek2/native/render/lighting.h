// The dynamic light sources of a second-game scene: scenery fires, stage
// lamps, burning characters, explosions and embers, the fires of a hosted
// first-game scene, the frame's transient flashes and the movable light of
// the tools, ordered by importance and distance and cut to 256 for the
// renderer. Beside them the single lights: one fire, the light nearest a
// point, and the muzzle flashes and impacts of the recorded gunshots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/math/vector.h"
#include "core/morvek2/effects/contact.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"

namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_pc::settings {
struct Lighting;
}
namespace morvek_pc::morvek2::native::contact {
struct History;
}
namespace morvek_pc::morvek2::native::dravel {
struct Scene;
}

namespace morvek_pc::morvek2::native::render::lighting {

using ::morvek_pc::lighting::Light;
using ::morvek_pc::lighting::Source;
using Point = std::array<float, 3>;

// Scenery fires burn this far above their statics (Y points down).
inline constexpr float kFireLift = 400.0f;
// The range of a fire offered by `nearest`: the unscaled lamp range.
inline constexpr float kNearestRange = 12000.0f;
inline constexpr std::array<float, 3> kFireColour = {1.0f, 0.57f, 0.25f};

// What the lighting reads of one emitter record of the frame.
struct EmitterValues {
    morvek_core::math::Vector3<int32_t> position{};
    int16_t strength = 0;    // 1024 a unit
    int32_t duration = 0;    // frames left
    uint8_t brightness = 0;  // 128 full
    uint8_t kind = 0;        // 0 burning character, 1 explosion, else embers
};
EmitterValues emitter_values(const morvek_core::morvek2::effects::Emitter& emitter);

struct Lighting {
    std::vector<Point> fires;      // scenery fires
    std::vector<Source> lamps;     // the stage's lamps, replaced every frame by the scene drawing
    std::vector<Source> transients;  // the frame's flashes, never dropped by the selection
    std::vector<Source> emitters;  // burning characters, explosions and embers of the last update
    std::optional<Point> focus;    // replaces the caller's reference point
    std::optional<Point> movable;  // the tools' movable light

    // The fires of the level's hidden statics of subtypes 0, 1, 2 and 6.
    static Lighting create(const morvek_assets::morvek2::level::Level& level);

    // The emitters of the frame's emitter records.
    void update_emitters(std::span<const morvek_core::morvek2::effects::Emitter> emitters,
                         const settings::Lighting& settings);
    // The fires and transient lights of a hosted first-game scene; after
    // `update_emitters`.
    void update_dravel(const native::dravel::Scene& scene, const settings::Lighting& settings);
    // How many lights the scene offers, at most 256.
    size_t count(const settings::Lighting& settings) const;
    // The transients, then the selection; `reference` becomes `focus` when
    // there is one.
    std::vector<Source> named_sources(const settings::Lighting& settings, Point& reference) const;
    std::vector<Light> sources(const settings::Lighting& settings, Point& reference) const;
};

// A burning stage prop's light.
Source fire(const Point& position, float range);
// The stage's lamp or fire nearest to the point; none without either.
std::optional<Source> nearest(const morvek_assets::morvek2::level::Level& level, const morvek_core::math::Math& math,
                              const Point& point);

}  // namespace morvek_pc::morvek2::native::render::lighting

namespace morvek_pc::morvek2::native::render::gunfire {

// A muzzle flash lasts this many ticks.
inline constexpr uint64_t kFlashTicks = 3;
inline constexpr size_t kFlashes = 2;
// An impact is drawn for this many ticks after its shot.
inline constexpr uint64_t kImpactTicks = 15;

// At most two "Gun muzzle" lights of the latest shots of kind 0.
std::vector<::morvek_pc::lighting::Source> lights(const contact::History& history, uint64_t tick, float blend);
// The impacts of the shots of the last 16 ticks in front of the camera.
render_effects::Geometry geometry(const contact::History& history, uint64_t tick, const glm::mat4& view_projection,
                                  float blend);

}  // namespace morvek_pc::morvek2::native::render::gunfire
