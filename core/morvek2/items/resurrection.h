// The resurrection leaf, and the point the item table returns a resurrected
// player to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_core::morvek2::items::resurrection {

using morvek_core::math::Vector3;

struct ReturnPoint {
    Vector3<int32_t> position{};  // where the resurrected player stands
    uint32_t ticks = 0;           // updates of a leaf with an attacker
    int32_t wait = 0;             // updates of the closing phase before the fade

    MORVEK_FIELDS(position, ticks, wait)
    bool operator==(const ReturnPoint&) const = default;
};

// What one update of the leaf asks of the item step.
struct ResurrectionStep {
    std::optional<Vector3<int32_t>> spawn;  // a rising smoke there
    std::optional<Vector3<int32_t>> voice;  // the attacker is heard there
    std::optional<uint8_t> fade;            // 0 to 255
    bool alive = true;
    bool finished = false;  // the owner goes back to play

    bool operator==(const ResurrectionStep&) const = default;
};

struct Resurrection {
    static constexpr std::string_view variant_name = "Resurrection";
    uint64_t owner = 0;                // the actor brought back
    std::optional<uint64_t> attacker;  // whose hit killed the owner
    int32_t age = 0;                   // rising up to 108; -1 and below while closing
    math::Matrix transform;
    Vector3<int16_t> rotation{};  // spin angles (x, y, z)
    int16_t roll_step = 0;        // +45 or -45
    int32_t floor = 0;            // where its descent stops

    MORVEK_FIELDS(owner, attacker, age, transform, rotation, roll_step, floor)
    bool operator==(const Resurrection&) const = default;

    // The leaf of `dying`, 600 above it, rocking to a side of one draw.
    static morvek_assets::Result<Resurrection> create(uint64_t owner, std::optional<uint64_t> attacker,
                                                      const actor::Actor& dying,
                                                      const morvek_assets::morvek2::collision::Collision& terrain,
                                                      morvek2::terrain::Cursor& cursor, const math::Math& math,
                                                      random::Random& random);
    // One update: for 108 updates the leaf sinks 60 an update to its floor
    // and rocks, holding its owner at the return point with half health at
    // least, the smoke at 15 and the fade from 46; then, once the
    // transition is ready for 15 updates, the fade back and the end.
    ResurrectionStep advance(actor::Actor& owner_actor, ReturnPoint& point, bool transition_ready,
                             const math::Math& math, random::Random& random);
};

// Where a resurrected player comes back: the world position of the placed
// marker (the scene models of `markers`, by colour) nearest to (x, z) in
// the horizontal plane, the lowest colour on ties, else `fallback`. The
// scene's message for a marker model it cannot place.
morvek_assets::Result<Vector3<int32_t>> destination(int32_t x, int32_t z, const Vector3<int32_t>& fallback,
                                                    std::span<const std::optional<uint64_t>> markers,
                                                    scene::Scene& scene);

}  // namespace morvek_core::morvek2::items::resurrection
