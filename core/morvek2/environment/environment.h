// The stage's moving parts: doors, platforms, breakable and falling objects,
// fires and triggers, with the phase words of static flames and burning
// actors and the texture scrolls of an imported main-game stage. What the
// environment does to the rest of the world it reports as events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/effects/rumble.h"
#include "core/effects/texture.h"
#include "core/math/vector.h"
#include "core/morvek2/environment/scenery.h"
#include "core/random.h"

namespace morvek_assets::morvek2::level {
struct Level;
namespace objects {
struct Bounds;
struct Static;
}  // namespace objects
namespace grid {
struct Grid;
}
}  // namespace morvek_assets::morvek2::level
namespace morvek_core::math {
class Math;
}
namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::morvek2::visibility {
struct View;
}
namespace morvek_core::morvek2::collision {
class Collision;
}

namespace morvek_core::morvek2::environment {

// The flame palette a new environment shows.
inline constexpr uint8_t kInitialFlamePalette = 3;

// How the environment reads a static placement: the effect type it
// carries, if any (such a static takes a random start phase), and the start
// phase of the others. Read nowhere else, so that a new reading of the
// placement changes these alone.
std::optional<uint16_t> static_effect(const morvek_assets::morvek2::level::objects::Static& placement);
int16_t static_phase(const morvek_assets::morvek2::level::objects::Static& placement);
// The activity byte of a grid cell: 1 for a used cell, 0 for an empty one
// or a cell past the grid.
uint8_t activity(const morvek_assets::morvek2::level::grid::Grid& grid, size_t cell);

// A level dynamic placement.
struct Object {
    size_t model = 0;  // scene node, also the key of its collision slot
    size_t cell = 0;   // grid cell of its reference point
    math::Vector3<int32_t> position{};
    int16_t angle = 0;
    int32_t data = 0;              // pose data of kinds 9, 256 and 257; read by a fire's logic
    std::optional<size_t> bounds;  // shape index; none for objects without a shape
    int16_t kind = 0;              // -1 once a door has opened
    int16_t param = 0;             // a door's trigger; a start flag of kinds above 9
    int16_t phase = 0;             // frame counter, flame phase word or an opened door's motion
    std::optional<size_t> actor;   // whose facing a falling object follows
    std::optional<int16_t> captured_angle;

    MORVEK_FIELDS(model, cell, position, angle, data, bounds, kind, param, phase, actor, captured_angle)
    bool operator==(const Object&) const = default;
};

// A level trigger placement.
struct Trigger {
    math::Vector3<int32_t> position{};
    int16_t angle = 0;
    int16_t kind = 0;
    uint16_t target = 0;  // an object index, or a door pair's two (low byte first)
    uint16_t clock = 0;   // bit 15 set while running, frames in the low 15 bits

    MORVEK_FIELDS(position, angle, kind, target, clock)
    bool operator==(const Trigger&) const = default;
};

struct Environment {
    std::vector<Object> objects;  // in level order; indices stable for the world's life
    std::vector<Trigger> triggers;
    std::vector<int16_t> phases;  // one per level static object
    uint8_t latch = 0;
    scenery::Fire fire;
    std::vector<int16_t> actor_phases;  // one flame phase word per actor
    std::vector<::morvek_core::effects::texture::TextureScroll> scrolls;
    uint16_t effect_clock = 0;  // the clock last seen by clock-driven static effects
    uint8_t flame_palette = kInitialFlamePalette;  // the low two bits of the world's frame total

    MORVEK_FIELDS(objects, triggers, phases, latch, fire, actor_phases, scrolls, effect_clock, flame_palette)
    bool operator==(const Environment&) const = default;

    // The level's objects and triggers, a scene node appended for each
    // object, and a random start phase for each static carrying an effect.
    // The first failure ends it, the nodes appended before it kept.
    static morvek_assets::Result<Environment> create(const morvek_assets::morvek2::level::Level& level,
                                                     scene::Scene& scene, const math::Math& math,
                                                     random::Random& random);

    // Object `index` this frame: its frame counter, then its collider kept
    // while `view` sees it in a used cell, else retired. The answer is the
    // cell byte while the object is active, else 0.
    morvek_assets::Result<uint8_t> activate_object(size_t index, const morvek_assets::morvek2::level::Level& level,
                                                   const visibility::View& view, collision::Collision& collision,
                                                   const math::Math& math);
    // Registers object `index`'s collider from its shape's bounds, unless
    // its model has a live slot already.
    morvek_assets::Status enable_collision(size_t index,
                                           const std::vector<morvek_assets::morvek2::level::objects::Bounds>& bounds,
                                           collision::Collision& collision, const math::Math& math);
};

// An object's collider is this half height less its bounds' height.
inline constexpr int32_t kColliderHeight = 300;

enum class Shot : uint8_t { Spear, Arrow, Smoke };
MORVEK_ENUM_NAMES(Shot, "Spear", "Arrow", "Smoke")

struct Debris {
    size_t model = 0;
    math::Vector3<int32_t> position{};
    math::Vector3<int32_t> extent{};
    math::Vector3<int32_t> velocity{};
    int16_t speed = 0;
    int16_t gravity = 0;
    int32_t age = 0;

    MORVEK_FIELDS(model, position, extent, velocity, speed, gravity, age)
    bool operator==(const Debris&) const = default;
};

namespace event {
struct Explosion {
    static constexpr std::string_view variant_name = "Explosion";
    math::Vector3<int32_t> position{};
    bool small = false;
    MORVEK_FIELDS(position, small)
    bool operator==(const Explosion&) const = default;
};
struct Pickup {
    static constexpr std::string_view variant_name = "Pickup";
    math::Vector3<int32_t> position{};
    uint16_t kind = 0;
    MORVEK_FIELDS(position, kind)
    bool operator==(const Pickup&) const = default;
};
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    math::Vector3<int32_t> position{};
    uint8_t id = 0;
    MORVEK_FIELDS(position, id)
    bool operator==(const Sound&) const = default;
};
struct Rumble {
    static constexpr std::string_view variant_name = "Rumble";
    size_t actor = 0;
    ::morvek_core::effects::RumbleAction action{};
    int16_t kind = 0;
    int16_t frames = 0;
    MORVEK_FIELDS(actor, action, kind, frames)
    bool operator==(const Rumble&) const = default;
};
struct Shoot {
    static constexpr std::string_view variant_name = "Shoot";
    Shot kind = Shot::Spear;
    math::Vector3<int32_t> position{};
    math::Vector3<int32_t> velocity{};
    MORVEK_FIELDS(kind, position, velocity)
    bool operator==(const Shoot&) const = default;
};
struct Debris : environment::Debris {
    static constexpr std::string_view variant_name = "Debris";
    bool operator==(const Debris&) const = default;
};
struct Alert {
    static constexpr std::string_view variant_name = "Alert";
    math::Vector3<int32_t> position{};
    uint8_t kind = 0;
    MORVEK_FIELDS(position, kind)
    bool operator==(const Alert&) const = default;
};
struct Burn {
    static constexpr std::string_view variant_name = "Burn";
    size_t actor = 0;
    int16_t interval = 0;
    int16_t duration = 0;
    MORVEK_FIELDS(actor, interval, duration)
    bool operator==(const Burn&) const = default;
};
}  // namespace event

// What the environment reports to its sink; never stored.
using Event = std::variant<event::Explosion, event::Pickup, event::Sound, event::Rumble, event::Shoot, event::Debris,
                           event::Alert, event::Burn>;

// Where the environment's events go: the world update's audio, effects and
// actors. A failing event ends the step that raised it.
class Events {
public:
    virtual ~Events() = default;
    virtual morvek_assets::Status emit(const Event& event) = 0;
};

}  // namespace morvek_core::morvek2::environment
