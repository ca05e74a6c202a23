// The grappling hook: its flight, its rope and the pull.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::morvek2::items::grapple {

using morvek_core::math::Vector3;

enum class State : uint8_t { Flying, Attached, Released };
MORVEK_ENUM_NAMES(State, "Flying", "Attached", "Released")

struct Grapple {
    static constexpr std::string_view variant_name = "Grapple";
    uint64_t owner = 0;
    State state = State::Flying;
    math::Matrix transform;  // its translation is the hook's position
    Vector3<int32_t> direction{};  // 4.12 unit
    int32_t speed = 0;
    int32_t countdown = 0;
    Vector3<int32_t> origin{};  // the point pulled towards the hook
    Vector3<int32_t> pull_direction{};
    int32_t pull_distance = 0;
    std::vector<Vector3<int32_t>> rope;  // oldest first

    MORVEK_FIELDS(owner, state, transform, direction, speed, countdown, origin, pull_direction, pull_distance,
                  rope)
    bool operator==(const Grapple&) const = default;
};

}  // namespace morvek_core::morvek2::items::grapple
