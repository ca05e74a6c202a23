// The ballistic state every thrown item carries: where it is, how it moves
// and the floor it will come to rest on; its three operations, and the
// geometry that orients launched items. Integer arithmetic throughout, with
// the console's shifts and truncations, so replays stay exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::items::flight {

using morvek_assets::Result;
using morvek_core::math::Vector3;

// Beyond this on any axis an item has left the world.
inline constexpr int32_t kWorldRange = 1 << 24;
// Above this speed each update walks the path for walls.
inline constexpr int32_t kWallSpeed = 500;
// A thrown item's gravity; a settling item's fall per update.
inline constexpr int32_t kThrowGravity = 16;
inline constexpr int32_t kSettleFall = 180;
// The surface kind of water with a bed below it.
inline constexpr uint16_t kWaterWithBed = 0x0200;

enum class Outcome : uint8_t { Flying, Landed, Lost };

// One update's outcome: the splash point on the update the item enters
// water.
struct FlightStep {
    Outcome status = Outcome::Flying;
    std::optional<Vector3<int32_t>> splash;

    bool operator==(const FlightStep&) const = default;
};

struct Flight {
    Vector3<int32_t> position{};
    // Per-update displacement, or a 4096-long direction scaled by `speed`.
    Vector3<int32_t> velocity{};
    int32_t gravity = 0;
    int32_t speed = 0;
    int32_t floor = 0;  // Y of the floor under the item; larger is lower
    bool submerged = false;

    MORVEK_FIELDS(position, velocity, gravity, speed, floor, submerged)
    bool operator==(const Flight&) const = default;

    // A throw from `start` at `speed` along `direction`; with no ground
    // under it, `start` (the caller's too) becomes `fallback`.
    static Result<Flight> thrown(Vector3<int32_t>& start, const Vector3<int32_t>& fallback,
                                 const Vector3<int16_t>& direction, int32_t speed,
                                 const morvek_assets::morvek2::collision::Collision& terrain,
                                 morvek2::terrain::Cursor& cursor, const math::Math& math);
    // One update: plain (`velocity` the step, gravity accelerating it) or
    // speed-scaled (`velocity` a direction times `speed`, gravity a constant
    // sink). The terrain's messages, or "Missing Morvek 2 projectile
    // surface" when a floor was found but the cursor names no surface.
    // An update that passes below a water surface with a bed splashes once
    // and sinks to the bed, whatever its speed.
    Result<FlightStep> advance(bool scaled, const morvek_assets::morvek2::collision::Collision& terrain,
                               morvek2::terrain::Cursor& cursor, const math::Math& math);
    // A landed item on the ground: falling 180 per update to its floor
    // unless it rests on an object's collider, else watching for its ground
    // to move. Places `transform` at the item on scene model `model`;
    // returns the new falling flag.
    Result<bool> settle(bool falling, size_t model, math::Matrix& transform, ItemContext& context);
};

}  // namespace morvek_core::morvek2::items::flight

namespace morvek_core::morvek2::items {

using morvek_core::math::Vector3;

// The rotation whose main axis (column 2) is `axis`, a 4.12 unit vector,
// with its side axis across `up` and `axis`.
math::Rotation basis(const Vector3<int32_t>& axis, const Vector3<int32_t>& up, const math::Math& math);
// The rotation of an item facing along `axis`: the basis over (0, up_y, 0),
// or over (0, 0, -axis.y) for a vertical axis, with columns 0 and 2 negated.
math::Rotation facing(const Vector3<int32_t>& axis, int32_t up_y, const math::Math& math);
// The rotation of a launched spear or arrow: its basis along the negated
// unit `velocity` over (0, -4096, 0), or over (0, 0, -velocity.y) for a
// vertical flight.
math::Rotation pointing_back(const Vector3<int32_t>& velocity, const math::Math& math);
// Moves `point` 512 ahead along `angle`, its height the floor found at the
// start (INT32_MIN with none); the moved point.
morvek_assets::Result<Vector3<int32_t>> surface_ahead(Vector3<int32_t>& point, int16_t angle,
                                       const morvek_assets::morvek2::collision::Collision& terrain,
                                       morvek2::terrain::Cursor& cursor, const math::Math& math);

}  // namespace morvek_core::morvek2::items
