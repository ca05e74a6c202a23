// The second game's camera: where the eye is and what it looks at, the mode
// chosen from the focus actor's action, the special modes' counters, the last
// eye steps and the two step limiters. The view builder reads `view`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/camera.h"
#include "assets/result.h"
#include "core/camera/camera.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/camera/geometry.h"
#include "core/random.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::camera {

using Smooth = ::morvek_core::camera::Smooth;
using Offsets = morvek_assets::morvek2::camera::Setup;

// The mode numbers the camera itself names.
inline constexpr int16_t kModeFollow = 0;
inline constexpr int16_t kModeFirstPerson = 6;
inline constexpr int16_t kModeHurt = 7;
inline constexpr int16_t kModeSwimming = 13;
inline constexpr int16_t kModeSpecial = 14;
inline constexpr int16_t kModeStealth = 15;
inline constexpr int16_t kModeDeath = 16;
inline constexpr int16_t kModeHeld = 17;
inline constexpr int16_t kModeHeldStill = 19;
inline constexpr int16_t kModeAiming = 20;
inline constexpr int16_t kModeReverse = 21;
inline constexpr int16_t kModeStill = 22;
// The pad button that holds the first-person view.
inline constexpr uint16_t kFirstPersonButton = 0x0400;

// A second actor's root and angles.
struct Pose {
    Vector3<int32_t> position{};
    Vector3<int16_t> angles{};
    bool operator==(const Pose&) const = default;
};

// What the camera follows this frame, built by the world.
struct Target {
    std::optional<Pose> partner;  // the victim's rig root during a stealth kill
    Focus actor;
    Vector3<int32_t> focus{};  // the actor's position, its rig root during a stealth kill
    bool operator==(const Target&) const = default;

    // The actor's action, clock, place, angles, pad, health, kind and flags,
    // focused on its own position and without a partner.
    static Target of(const actor::Actor& actor);
};

// One frame's movement of the eye and the look point, or where they go.
struct Steps {
    Vector3<int32_t> eye{};
    Vector3<int32_t> look{};
    bool operator==(const Steps&) const = default;
};

struct Camera {
    math::Vector3<int32_t> eye{};
    math::Vector3<int32_t> look{};
    int32_t roll = 0;      // 4096ths of a degree about the view axis
    int16_t mode = 0;      // 0 to 22
    int16_t previous = 0;  // mode of the last frame that completed normally
    std::array<int16_t, 2> direction{};  // first-person pitch and yaw offsets
    std::optional<int16_t> initial_pitch;  // set by the host's camera navigation
    bool snap = true;                     // take the next goal at once
    bool underwater = false;
    math::Matrix view;
    int32_t counter = 0;       // frames of the current special mode
    int32_t orbit = 0;         // accumulated yaw of the orbiting death camera
    int16_t death_style = 0;   // 0 rolling, 1 orbiting
    int16_t held_yaw = 0;      // the focus actor's yaw when a held action began
    int16_t held_action = 0;   // the action that keeps the held mode alive; -1 for none
    std::array<std::array<int32_t, 3>, 3> history{};  // last three raw eye steps per axis, oldest first
    std::array<Smooth, 2> smoothing{};                // the look point's limiter, then the eye's

    MORVEK_FIELDS(eye, look, roll, mode, previous, direction, initial_pitch, snap, underwater, view, counter, orbit,
                  death_style, held_yaw, held_action, history, smoothing)
    bool operator==(const Camera&) const = default;

    // A new camera: everything at rest, a cut pending, the limiters copied
    // from the tables' look and eye smoothing records.
    static Camera make(const morvek_assets::morvek2::camera::Tables& tables);

    // One frame: the mode from the buttons and the actor's action, the eye
    // and look moved toward that mode's goal, the view rebuilt. Only the
    // stealth framing draws from `random`. On failure what the frame wrote
    // stays written.
    Status advance(const Target& target, const Context& context, random::Random& random);
    // A cut to the actor: mode 0 with the eye on it, then one frame.
    Status reset(const Target& target, const Context& context, random::Random& random);
    // The view from eye, look and roll; unchanged on failure.
    Status update_view(const math::Math& math);

    // The next eye and look steps for one framing (in the stealth mode the
    // places themselves).
    Result<Steps> solve(const Target& target, const Vector3<int16_t>& angles, const Offsets& offsets,
                        const Context& context);
    // The four points of a framing around the actor: near look, far look,
    // near eye, far eye.
    Result<std::array<Vector3<int32_t>, 4>> endpoints(int16_t mode, const Target& target, Vector3<int16_t> angles,
                                                      const Offsets& offsets, bool with_stealth_offset,
                                                      const Context& context) const;
    // The near-to-far eye segment kept over floor and below ceilings, walked
    // from the actor's position `start`; all three points are moved.
    static Result<Clipped> clip(int16_t mode, Vector3<int32_t>& start, Vector3<int32_t>& near, Vector3<int32_t>& far,
                                const Context& context);

private:
    Status follow_mode(const Target& target, const Context& context);
    Status first_person(const Target& target, const Context& context);
    Status death(const Target& target, const Context& context);
    Status held(const Target& target, const Context& context);
    Status stealth_framing(const Target& target, const Context& context, random::Random& random);
    // solve() at the actor's angles with the yaw turned by `turn`.
    Result<Steps> solve_turned(const Target& target, const Offsets& offsets, int16_t turn, const Context& context);
    // The steps taken, the view rebuilt, the mode remembered and the eye
    // tested for water.
    Status apply(const Target& target, const Steps& steps, const Context& context);
};

}  // namespace morvek_core::morvek2::camera
