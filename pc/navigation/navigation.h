// The free orbit camera that follows the hero, and the conversion of stick,
// d-pad and mouse input into the game's virtual pad and a steering heading.
// Orbit angles are radians; game angles are 4096 to a turn. The orbit is
// stored in rewind frames and save states, `NativeInput` in second-game
// recordings; both in the field order below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "assets/fields.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "core/game/navigation.h"
#include "pc/debug/camera.h"
#include "pc/render_mesh/vertex.h"
#include "pc/settings/navigation.h"

namespace morvek_pc::navigation {

using Settings = settings::navigation::Navigation;
using Point = std::array<float, 3>;
using Stick = std::array<float, 2>;

inline constexpr float kMinPitch = -1.15f;
inline constexpr float kMaxPitch = 0.65f;
inline constexpr float kFieldOfView = 55.0f;  // vertical, degrees

// Virtual pad direction bits.
inline constexpr uint16_t kUp = 0x1000;
inline constexpr uint16_t kRight = 0x2000;
inline constexpr uint16_t kDown = 0x4000;
inline constexpr uint16_t kLeft = 0x8000;

// The dead-zone response of a stick; `deadzone` in percent, held to 5-40.
Stick stick(float x, float y, uint16_t deadzone);
// The d-pad's direction at full length when it has a net one, else the
// stick's response.
Stick movement_vector(uint16_t pad, float x, float y, uint16_t deadzone);
// The direction bits of a vector, by a threshold of 0.35 per axis.
uint16_t directions(float x, float y);

// The pad with its direction bits replaced, and a heading for the game's
// steering when the hero turns toward the stick.
struct Movement {
    uint16_t pad = 0;
    std::optional<int16_t> heading;
    bool operator==(const Movement&) const = default;
};
// Stick (x, y) relative to a camera at `yaw`: a heading with the up bit
// when the hero may be steered (and the pad lacks 0x80), else direction
// bits in the hero's frame at `facing`.
Movement relative_movement(float yaw, uint16_t pad, float x, float y, int16_t facing, bool can_steer);

// A followed actor: its identity words, position and facing.
struct Target {
    std::pair<uint64_t, uint64_t> ids{};
    Point position{};
    int16_t facing = 0;

    static Target of(const morvek_core::actor::Actor& actor);
    bool operator==(const Target&) const = default;
};

// The rays of one camera placement, each from a point near the focus to
// the eye's full distance.
struct Segment {
    Point from{};
    Point to{};
};
using Segments = std::array<Segment, 5>;
using Hits = std::array<std::optional<float>, 5>;  // the fraction of each ray's hit

struct Orbit {
    bool mouse_look = false;
    float yaw = 0;    // [0, 2π)
    float pitch = 0;  // [kMinPitch, kMaxPitch]
    Point previous{};
    Point focus{};
    std::optional<uint64_t> tick;
    std::optional<std::pair<uint64_t, uint64_t>> target;
    float distance = 0;  // 0: not yet placed

    MORVEK_FIELDS(mouse_look, yaw, pitch, previous, focus, tick, target, distance)
    bool operator==(const Orbit&) const = default;

    // The player's pad and heading for one update.
    Movement movement(const morvek_core::game::Game& game, uint16_t pad, float x, float y,
                      const Settings& settings) const;

    // Follows an actor at update `tick`; resets behind it when the actor,
    // the time line or the focus jumps.
    void observe(uint64_t tick, const Target& actor);
    void observe(uint64_t tick, const morvek_core::actor::Actor& actor) { observe(tick, Target::of(actor)); }

    void analog_look(float x, float y, float dt, const Settings& settings);
    void mouse(float dx, float dy, const Settings& settings);

    // Where the orbit puts the eye: around the focus blended from
    // `previous` by `blend`, or around a given focus, pulled in before the
    // stage's surfaces (water excepted), with the orbit's field of view.
    // `surfaces` answers cast_excluding(from, to, mask) with an optional hit
    // that has a `fraction`.
    template <class Surfaces>
    debug::camera::Camera camera(float blend, float dt, const Settings& settings, const Surfaces& surfaces) {
        return camera_at(blended_focus(blend), dt, settings, surfaces);
    }
    template <class Surfaces>
    debug::camera::Camera camera_at(const Point& focus_point, float dt, const Settings& settings,
                                    const Surfaces& surfaces) {
        const Segments segments = rays(focus_point, settings);
        Hits hits;
        for (size_t i = 0; i < segments.size(); ++i)
            if (const auto hit = surfaces.cast_excluding(segments[i].from, segments[i].to, render_mesh::WATER))
                hits[i] = hit->fraction;
        return place(focus_point, dt, settings, hits);
    }

    // The pitch as a game angle for aiming, within ±910.
    int16_t aim_pitch() const;

    Point blended_focus(float blend) const;
    Segments rays(const Point& focus_point, const Settings& settings) const;
    debug::camera::Camera place(const Point& focus_point, float dt, const Settings& settings, const Hits& hits);
};

// The second game's navigation input of one update.
struct NativeInput {
    float yaw = 0;      // camera yaw, radians
    int16_t pitch = 0;  // game angle
    std::array<Stick, 2> sticks{};
    uint16_t deadzone = 0;  // percent
    bool align_aim = false;

    MORVEK_FIELDS(yaw, pitch, sticks, deadzone, align_aim)
    bool operator==(const NativeInput&) const = default;
};

namespace dravel {

// The main game's integer camera of a float one: the eye and a point 2000
// units along the view, rounded and saturated, NaN as 0.
morvek_core::game::navigation::Viewpoint viewpoint(const debug::camera::Camera& camera);

}  // namespace dravel

}  // namespace morvek_pc::navigation
