// A guard's patrol route: the layout's waypoints walked in a loop, ended by a
// closing point that keeps the guard's start. The route step that walks it is
// the actor logic's; this holds the route and how one is built.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::actor::patrol {

// The closing point's `action`; never headed for.
inline constexpr uint16_t kClosing = 0xFFFF;
// How near a layout waypoint counts as reached.
inline constexpr int16_t kWaypointRadius = 1500;

struct Point {
    std::array<int32_t, 2> position{};  // x and z; routes have no height
    int16_t radius = 0;                 // reached at this horizontal distance or nearer
    uint16_t action = 0;                // pad bits on setting off toward the point

    MORVEK_FIELDS(position, radius, action)
    bool operator==(const Point&) const = default;
};

struct Patrol {
    std::vector<Point> points;  // ends with the closing point
    size_t next = 0;            // the point headed for
    int16_t steer_delay = 0;    // the guard walks straight while this is 0 or less

    MORVEK_FIELDS(points, next, steer_delay)
    bool operator==(const Patrol&) const = default;

    // The route through the layout's waypoints (x, y, z and a value routes
    // ignore), closed by a point at the start's x and z whose radius is the
    // start's y / 100 (toward zero, kept to 16 bits).
    static Patrol make(std::span<const std::array<int32_t, 4>> waypoints, const math::Vector3<int32_t>& start);
};

}  // namespace morvek_core::actor::patrol
