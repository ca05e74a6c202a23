// The main game's camera: an eye and a look-at point that follow one actor
// through a small set of modes (follow poses from the executable's tables, a
// look-around mode, a critical-hit camera with four alternative poses and a
// few special modes). Everything is the console's integer arithmetic, so a
// recorded camera matches the retail game's field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/camera/tables.h"
#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/terrain.h"
#include "core/actor/state.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/random.h"

namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::terrain {
struct Cursor;
}
namespace morvek_core::actor {
struct Actor;
}

namespace morvek_core::camera {

using math::Vector3;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::camera::CameraTables;

// Modes 0 to 17; the binary form refuses any other.
inline constexpr uint8_t kModes = 18;
inline constexpr uint8_t kModeFollow = 0;
inline constexpr uint8_t kModeLook = 1;
inline constexpr uint8_t kModeSlowLook = 3;  // a request: look mode entered slowly
inline constexpr uint8_t kModeCritical = 4;
inline constexpr uint8_t kModeFrozen = 13;
inline constexpr uint8_t kModeLookAt = 14;  // the look-at point on the actor, the eye still
inline constexpr uint8_t kModeCentredLook = 15;  // a request: look mode, offsets zeroed
// The pad bit that holds the camera in look mode.
inline constexpr uint16_t kLookButton = 0x0004;

// How the look or critical mode was entered.
namespace origin {
struct Initial {
    static constexpr std::string_view variant_name = "Initial";
    MORVEK_NO_FIELDS()
    bool operator==(const Initial&) const = default;
};
struct Look {
    static constexpr std::string_view variant_name = "Look";
    MORVEK_NO_FIELDS()
    bool operator==(const Look&) const = default;
};
struct CentredLook {
    static constexpr std::string_view variant_name = "CentredLook";
    MORVEK_NO_FIELDS()
    bool operator==(const CentredLook&) const = default;
};
struct SlowLook {
    static constexpr std::string_view variant_name = "SlowLook";
    MORVEK_NO_FIELDS()
    bool operator==(const SlowLook&) const = default;
};
// A critical pose, by its index into the tables' four.
struct Critical {
    static constexpr std::string_view variant_name = "Critical";
    size_t index = 0;
    MORVEK_FIELDS(index)
    bool operator==(const Critical&) const = default;
};
}  // namespace origin

using Origin = std::variant<origin::Initial, origin::Look, origin::CentredLook, origin::SlowLook, origin::Critical>;

// A length of a vector, as a smoother measures its distances.
using Length = std::function<int32_t(const Vector3<int32_t>&)>;

// A rate-limited step toward a goal: one for the look-at point, one for the eye.
struct Smooth {
    int16_t shift = 0;  // only the low 5 bits count
    int16_t acceleration = 0;
    int16_t speed = 0;  // the step length of the last update
    std::array<int16_t, 3> before{};  // the previous step direction

    MORVEK_FIELDS(shift, acceleration, speed, before)
    bool operator==(const Smooth&) const = default;

    // This update's step from `from` toward `to`: a fraction of the distance,
    // growing by `acceleration` per update while the direction holds and
    // starting again from it after a turn. A zero distance changes nothing.
    Result<Vector3<int32_t>> delta(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math);
    // The same with another length; its last divisions refuse to wrap.
    Result<Vector3<int32_t>> delta_with_length(const Vector3<int32_t>& from, const Vector3<int32_t>& to,
                                               const Length& length);
};

// Pitch and yaw of a direction, 4096 to the turn.
struct Angles {
    int16_t pitch = 0;
    int16_t yaw = 0;
    bool operator==(const Angles&) const = default;
};

// What the camera reads of the actor it follows.
struct Focus {
    Vector3<int32_t> position{};
    std::array<int16_t, 3> rotation{};  // x, facing yaw, z
    uint16_t held = 0;                  // the pad word latched this update
    actor::state::State status;
    int16_t action = 0;  // the motion number
    uint64_t floor = 0;  // byte offset of the floor node it stands on, in the area map
    size_t model = 0;    // its root scene model

    static Focus of(const actor::Actor& actor);
};

// The world the camera probes. The cursor is the game's own.
struct Context {
    const morvek_assets::terrain::AreaMap& terrain;
    terrain::Cursor& cursor;
    const math::Math& math;
    // The push away from walls, by a probe's blocked-corner mask.
    const morvek_assets::executable::BodyTables& body;
    scene::Scene& scene;
};

// One follow step: how far the look-at point and the eye move, and how far
// the pose's ray got before the floor stopped it (4096 = all the way).
struct PoseDelta {
    Vector3<int32_t> reference{};
    Vector3<int32_t> position{};
    int32_t free = 0;
    bool operator==(const PoseDelta&) const = default;
};

struct Camera {
    Vector3<int32_t> position{};   // the eye, world units
    Vector3<int32_t> reference{};  // the look-at point
    Vector3<int32_t> target{};     // the aim point of `snap_target`
    uint8_t mode = kModeFollow;
    Origin origin = origin::Initial{};
    std::array<int16_t, 2> direction{};  // look offsets: pitch, then yaw, from the actor's own angles
    std::optional<int16_t> look_pitch;   // the user's orbit request: look mode starts at this pitch
    bool snap = false;                   // the next follow step jumps instead of smoothing
    math::Matrix view;                   // world to view
    std::array<Smooth, 2> smoothing{};   // [0] the look-at point, [1] the eye
    CameraTables tables;

    MORVEK_FIELDS(position, reference, target, mode, origin, direction, look_pitch, snap, view, smoothing, tables)
    bool operator==(const Camera&) const = default;
    Status validate() const;

    // A camera 10,000 units above the focus, looking down at it, with the
    // tables' initial smoothers.
    static Result<Camera> create(const CameraTables& tables, const Vector3<int32_t>& focus, const math::Math& math);
    // Moves the eye and the look-at point (the user's orbit view,
    // teleports); on a view-matrix error `view` keeps its value.
    Status set_view(const Vector3<int32_t>& eye, const Vector3<int32_t>& look_at, const math::Math& math);

    // Back to following when the actor regains normal control: `set_mode` 0.
    Status normal(const Focus& focus, const math::Math& math);
    // Switches to a requested mode 0 to 17. Mode 4 draws once from `random`
    // to pick the first critical pose to try and keeps the previous mode when
    // no pose has a clear view. A mode of 18 or more is refused unchanged.
    Status set_mode(uint8_t requested, const Focus& focus, const Context& context, random::Random& random);
    // Aims along the view: `target` becomes the first point where the floor
    // walk from the eye stops within 100 steps, or `point` when none does.
    Status snap_target(const Vector3<int32_t>& point, const Context& context);

    // One update: looks around with the direction buttons of `pad` in look
    // mode, or follows the actor with the pose its mode and state choose,
    // then rebuilds `view`. On an error the points already moved stay moved.
    Status advance(const Focus& focus, uint16_t pad, const Context& context);
    const std::array<Smooth, 2>& smoothing_state() const { return smoothing; }
    // The follow step toward `pose` placed around the actor, with the eye
    // kept off the floor; jumps the whole way (and clears `snap`) when
    // `snap` is set, else moves through the smoothers.
    Result<PoseDelta> pose_delta(const Focus& focus, const morvek_assets::camera::OffsetSet& pose,
                                 const Context& context);

private:
    // Enters look mode's offsets from the current eye and look-at point.
    Status look_offsets(const Focus& focus, const math::Math& math);
    Status look_around(const Focus& focus, uint16_t pad, const Context& context);
    Status follow(const Focus& focus, const Context& context);
    // The mode of an actor on a wall, from which sides of it have no floor.
    Result<uint8_t> ledge_mode(const Focus& focus, const Context& context) const;
};
MORVEK_CODEC_COMPILED(Camera)

// World to view for an eye looking at a point, rolled about the view axis by
// -roll / 360 angle units. Coordinates are scaled down so that the direction
// fits 16 bits; an eye on the look-at point gives the roll alone.
Result<math::Matrix> view_matrix(const Vector3<int32_t>& eye, const Vector3<int32_t>& look_at, int32_t roll,
                                 const math::Math& math);

// A 16-bit offset turned by the angles (y, then x, then z), saturated to 16 bits.
Vector3<int16_t> rotate_short(const math::Math& math, const Vector3<int16_t>& angles, const Vector3<int16_t>& v);

// (pitch, yaw) looking from `from` to `to`.
Result<Angles> angles(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math);

// The pitch of the floor the actor stands on, seen along its facing: 0 on a
// flat floor or a steep drop ahead, else at most 341 either way.
Result<int16_t> terrain_pitch(const Focus& focus, const morvek_assets::terrain::AreaMap& terrain,
                              const math::Math& math);

}  // namespace morvek_core::camera
