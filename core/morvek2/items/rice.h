// Thrown poisoned rice, which draws a nearby actor to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}
namespace morvek_core::morvek2::ai::runtime {
struct Agent;
}

namespace morvek_core::morvek2::items::rice {

struct Rice {
    static constexpr std::string_view variant_name = "Rice";
    uint64_t owner = 0;
    std::optional<uint64_t> target;  // the actor drawn to it
    flight::Flight flight;
    math::Matrix transform;
    std::array<int16_t, 3> rotation{};
    // The floor was found at launch: a recycled model's floor does not
    // replace it.
    bool floor_initialized = false;

    MORVEK_FIELDS(owner, target, flight, transform, rotation, floor_initialized)
    bool operator==(const Rice&) const = default;

    // Rice thrown by `thrower` to `landing` (moved onto the ground found, or
    // to the thrower without one); from against a wall it lands mirrored
    // beyond the point, heading along `aim` turned aside.
    static morvek_assets::Result<Rice> launch(uint64_t owner, math::Vector3<int32_t>& landing,
                                              const actor::Actor& thrower, const math::Vector3<int32_t>& aim,
                                              const morvek_assets::morvek2::collision::Collision& terrain,
                                              terrain::Cursor& cursor, const math::Math& math);
};

// The actor the rice at `point` draws: the nearest standing one in an
// 8,000 by 4,000 by 8,000 box with an open path to it, never `thrower`;
// the earlier of two at the same distance.
morvek_assets::Result<std::optional<size_t>> nearest(size_t thrower, const math::Vector3<int32_t>& point,
                                                     std::span<const ai::runtime::Agent> actors,
                                                     const morvek_assets::morvek2::collision::Collision& terrain,
                                                     terrain::Cursor& cursor, const math::Math& math);

}  // namespace morvek_core::morvek2::items::rice
