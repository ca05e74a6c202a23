// The grappling hook: its flight, its rope and the pull.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/morvek2/items/aim.h"

namespace morvek_core::morvek2::items::grapple {

using morvek_core::math::Vector3;

enum class State : uint8_t { Flying, Attached, Released };
MORVEK_ENUM_NAMES(State, "Flying", "Attached", "Released")

// One update's outcome: `direction` (4.12, from the hook to its target)
// holds on the update the hook arrives.
struct GrappleStep {
    bool arrived = false;
    Vector3<int32_t> direction{};

    bool operator==(const GrappleStep&) const = default;
};

// Rope points a flight may record; the flight that needs more is released.
inline constexpr size_t kRopePoints = 63;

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

    // A hook thrown from `origin` along `direction` (raised for the aim's
    // distance, turned aside by the aim's alternating jitter, both written
    // back) toward the aim; none unless it is aimed upward at a target.
    static std::optional<Grapple> launch(uint64_t owner, const Vector3<int32_t>& origin,
                                         Vector3<int32_t>& direction, aim::Aim& aim, const math::Math& math);
    // One update: flying out toward `target` and recording the rope, the
    // rope settling toward the line from `hand` after arrival, attachment,
    // then the pull.
    GrappleStep advance(const Vector3<int32_t>& target, const Vector3<int32_t>& hand, const math::Math& math);
};

}  // namespace morvek_core::morvek2::items::grapple
