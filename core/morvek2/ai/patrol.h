// A guard's patrol route, built from its layout waypoints, and its progress
// along it, which survives program changes.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/layout.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/decision.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::combat {
struct Context;
}

namespace morvek_core::morvek2::ai::patrol {

// Left and Right a quarter turn, Back a half turn.
enum class Turn : uint8_t { None, Left, Right, Back };
MORVEK_ENUM_NAMES(Turn, "None", "Left", "Right", "Back")

// The pause of the waypoint that closes a route.
inline constexpr int16_t kClosingPause = -1;

struct Waypoint {
    int32_t x = 0;
    int32_t z = 0;
    Turn turn = Turn::None;  // made on arrival
    int16_t pause = 0;       // frames to stand on arrival; 0 passes on

    MORVEK_FIELDS(x, z, turn, pause)
    bool operator==(const Waypoint&) const = default;
};

struct Patrol {
    std::vector<Waypoint> route;  // empty when the guard has none
    uint64_t next = 0;            // the waypoint walked to
    int16_t wait = 0;             // standing countdown; keeps counting below 0 while walking
    uint8_t turning = 0;          // frames left holding the turn buttons

    MORVEK_FIELDS(route, next, wait, turning)
    bool operator==(const Patrol&) const = default;

    // The layout's waypoints with their turns, then, when there is at least
    // one, a closing waypoint back at `position`.
    static Patrol create(std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints,
                         const morvek_core::math::Vector3<int32_t>& position);
    // The route's (x, z) points in order, the closing one included.
    std::vector<std::pair<int32_t, int32_t>> waypoints() const;
    // One frame along the route: a draw every frame that now and then plays
    // the idle motion; walk toward `next`, turning on the spot first and
    // turning away when blocked or at an edge ahead; on arrival make the
    // waypoint's turn and stand its pause. "Invalid Morvek 2 patrol
    // waypoint" for `next` past the route; "Morvek 2 patrol cannot turn at
    // zero speed" for a turn at turn speed 0.
    morvek_assets::Result<behavior::Decision> update(combat::Context& context, const math::Math& math,
                                                     random::Random& random);
};

}  // namespace morvek_core::morvek2::ai::patrol
