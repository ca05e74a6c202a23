// A teleport waiting to move its user behind the chosen actor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/items/context.h"

namespace morvek_core::morvek2::items::teleport {

// Where a teleport's target stands and faces.
struct Destination {
    math::Vector3<int32_t> position{};
    int16_t yaw = 0;

    bool operator==(const Destination&) const = default;
};

struct Teleport {
    static constexpr std::string_view variant_name = "Teleport";
    uint64_t owner = 0;  // the actor to be moved
    std::optional<uint64_t> target;
    int32_t age = 0;

    MORVEK_FIELDS(owner, target, age)
    bool operator==(const Teleport&) const = default;

    // One update: over without a destination or for an actor with flag
    // 0x80000; on the 96th, `actor` stands 1024 behind the destination at
    // its height and yaw, the camera in mode 21, when there is ground there.
    morvek_assets::Result<bool> advance(actor::Actor& actor, const std::optional<Destination>& destination,
                                        int16_t& camera_mode, ItemContext& context);
};

// The teleport's target: the nearest of `candidates` (by actor index, none
// where an index resolves to no actor) to `user`, within 4000 of its height
// and |range| of it; never `owner` or `excluded` (the player), nor an actor
// off screen at its last animation step, hidden, dead, or of kind group 0,
// 1 or 6. The lower index wins a tie.
std::optional<size_t> nearest(size_t owner, const actor::Actor& user, std::span<const actor::Actor* const> candidates,
                              size_t excluded, int32_t range, const math::Math& math);

}  // namespace morvek_core::morvek2::items::teleport
