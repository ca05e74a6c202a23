// The resurrection leaf, and the point the item table returns a resurrected
// player to.
#pragma once

#include <cstdint>
#include <string_view>
#include <optional>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::morvek2::items::resurrection {

using morvek_core::math::Vector3;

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
};

struct ReturnPoint {
    Vector3<int32_t> position{};  // where the resurrected player stands
    uint32_t ticks = 0;           // updates of a leaf with an attacker
    int32_t wait = 0;             // updates of the closing phase before the fade

    MORVEK_FIELDS(position, ticks, wait)
    bool operator==(const ReturnPoint&) const = default;
};

}  // namespace morvek_core::morvek2::items::resurrection
