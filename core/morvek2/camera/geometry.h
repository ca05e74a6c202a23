// The second game's camera against the stage: the table lengths and 16-bit
// rotations its arithmetic uses, the push away from nearby walls and the
// pitch of the ground ahead. Every query goes through the world's shared
// terrain cursor, so their order is part of the game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/morvek2/camera.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::camera {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

// Heroes by index; 2 stands taller.
inline constexpr size_t kBrennomar = 2;

// The stage services the camera works on, built by the world each frame.
struct Context {
    const morvek_assets::morvek2::collision::Collision& collision;
    terrain::Cursor& cursor;  // the world's general-purpose cursor
    const math::Math& math;
    const morvek_assets::morvek2::camera::Tables& tables;
    size_t hero = 0;        // 0 Vendaryo, 1 Quira, 2 Brennomar
    uint16_t sequence = 0;  // the world's sequence number
};

// What the camera reads of the actor it follows.
struct Focus {
    int16_t action = 0;  // high byte the control state
    int16_t timer = 0;   // the action's frame clock
    Vector3<int32_t> position{};
    Vector3<int16_t> angles{};  // pitch, yaw, roll
    uint16_t buttons = 0;       // held pad buttons
    int16_t health = 0;
    int16_t kind = 0;
    uint32_t flags = 0;
    bool operator==(const Focus&) const = default;

    uint16_t code() const { return uint16_t(action); }
    // The control state; codes above 0xBFF name none.
    int group() const { return code() >> 8; }
    // Which of a mode's two framings: the second while the weapon is out.
    size_t variant() const { return flags & 0x40 ? 1 : 0; }
};

// An eye segment clipped against the stage.
struct Clipped {
    int32_t fraction = 0;  // 4096 when the far point is reachable
    Vector3<int32_t> point{};
    bool operator==(const Clipped&) const = default;
};

// The length by the square-root table. Small vectors sum their squares as
// one unsigned 32-bit value (three squares may pass 2^31, which
// Math::length would read inverted); larger ones are measured in 256ths.
int32_t length(const Vector3<int32_t>& v, const math::Math& math);

// The rows of rotate_yxz(angles) times v, saturated to 16 bits.
Vector3<int16_t> rotate(const Vector3<int16_t>& v, const Vector3<int16_t>& angles, const math::Math& math);

namespace geometry {

// Moves `point` in x and z away from the walls found by eight-way walks:
// radius times the tables' push for the sides that are blocked.
Status avoid_walls(Vector3<int32_t>& point, int32_t radius, const Context& context);

// The pitch of the floor 256 units ahead of the actor: -341..341, and 0 on
// a flat floor, without a floor or before a rise of 700 or more.
Result<int16_t> slope(const Focus& actor, const Context& context);

}  // namespace geometry

}  // namespace morvek_core::morvek2::camera
