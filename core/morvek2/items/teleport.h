// A teleport waiting to move its user behind the chosen actor.
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace morvek_core::morvek2::items::teleport
