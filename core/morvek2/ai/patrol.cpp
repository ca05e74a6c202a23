/*
 * Builds a guard's route from layout waypoints and walks it one frame at a time. update tries its
 * cases in a fixed order: idle motion, arrival turn, pause, walking, arrival. Each returns early,
 * so the pause does not count down until the turn is over. The closing waypoint added by create
 * sends next back to 0, which makes the route a loop. Progress lives in next, wait and turning,
 * while blocked paths and edges are answered with a forced turn in the returned decision.
 */
#include "core/morvek2/ai/patrol.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::ai::patrol {

namespace {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::Result;

constexpr char kPatrolZeroSpeed[] = "Morvek 2 patrol cannot turn at zero speed";
constexpr int32_t kIdleOdds = 18000;  // one frame in 18000 plays the idle motion
constexpr int32_t kFarAxis = 32766;   // beyond it on an axis the distance saturates
constexpr int32_t kFarDistance = 32767;
constexpr int32_t kArrival = 500;  // closer than this the waypoint is reached
constexpr int16_t kWalkWhileTurning = 300;
constexpr int32_t kBlockedTurn = 600;
constexpr int32_t kEdgeTurn = 1100;
constexpr int32_t kEdgeDistance = 3001;
constexpr uint16_t kTurnButtons = steering::kRight | steering::kLeft;
constexpr uint32_t kUnblockable = 0x400000;  // walks on into whatever blocks it
constexpr int32_t kQuarter = 1024;

// Reads bit 16 of the current seed without drawing, so callers advance the generator first.
uint16_t side(const random::Random& random) { return (random.seed & 0x10000) ? steering::kRight : steering::kLeft; }

// Only the low byte of a layout turn code counts; 3 and unknown codes turn
// nowhere.
Turn layout_turn(int32_t code) {
    // A code of 0x0102 is read as 2 and turns right.
    switch (code & 0xFF) {
        case 1: return Turn::Left;
        case 2: return Turn::Right;
        case 4: return Turn::Back;
        default: return Turn::None;
    }
}

}  // namespace

Patrol Patrol::create(std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints,
                      const morvek_core::math::Vector3<int32_t>& position) {
    Patrol patrol;
    if (waypoints.empty()) return patrol;
    patrol.route.reserve(waypoints.size() + 1);
    for (const auto& w : waypoints)
        patrol.route.push_back({w.x, w.z, layout_turn(w.code), static_cast<int16_t>(w.wait)});
    // The guard's starting position closes the loop, and its pause is a marker that update
    // recognizes, not a time.
    patrol.route.push_back({position.x, position.z, Turn::None, kClosingPause});
    return patrol;
}

std::vector<std::pair<int32_t, int32_t>> Patrol::waypoints() const {
    std::vector<std::pair<int32_t, int32_t>> points;
    points.reserve(route.size());
    for (const Waypoint& w : route) points.emplace_back(w.x, w.z);
    return points;
}

Result<Decision> Patrol::update(combat::Context& context, const math::Math& math, random::Random& random) {
    const actor::Actor& actor = context.actor;
    // While the idle motion plays, nothing is drawn and neither the turn nor the pause counts
    // down.
    if (route.empty() || actor.motion.action == sentry::kIdleMotion) return Decision{};

    // The idle motion now and then, on every frame of the route.
    const int32_t idle_roll = random.next();
    if (idle_roll % kIdleOdds == 0 && actor.health > 0)
        return Decision{.motion = uint16_t(sentry::kIdleMotion), .forced = std::nullopt, .buttons = 0};

    if (next >= route.size()) return morvek_assets::fail("Invalid Morvek 2 patrol waypoint");
    const Waypoint& point = route[next];

    const int32_t dx = w::sub32(point.x, actor.position.x);
    const int32_t dz = w::sub32(point.z, actor.position.z);
    int32_t distance = kFarDistance;
    // Widening to 64 bits keeps abs defined for the lowest 32-bit value. The axis limit also keeps
    // the sum of squares below within int, at most 2147221512.
    if (std::abs(int64_t(dx)) <= kFarAxis && std::abs(int64_t(dz)) <= kFarAxis)
        distance = math.square_root(dx * dx + dz * dz);

    // Keep holding the arrival turn.
    if (turning > 0) {
        --turning;
        return Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = actor.pad.held};
    }

    // Stand out the pause.
    const int16_t waited = wait;
    // The old value is tested, so a pause of 30 stands for exactly 30 frames and the guard walks
    // on the next one.
    wait = w::sub16(wait, 1);
    if (waited > 0) return Decision{};

    const int16_t speed = actor.turn;
    if (distance > kArrival) {
        // Walk on, turning on the spot first when far off the heading.
        const int16_t t = MORVEK_TRY(steering::direction(math, dx, dz, uint16_t(actor.rotation.y)));
        // An error no larger than the turn speed counts as straight ahead, which stops the guard
        // from swinging around its heading. At speed 40, an error of 200 gives Right and Up, while
        // 500 leaves only Right.
        const uint16_t full = t > speed    ? steering::kRight | steering::kUp
                              : t < -speed ? steering::kLeft | steering::kUp
                                           : steering::kUp;
        const uint16_t turn = full & kTurnButtons;
        uint16_t buttons = std::abs(int32_t(t)) <= kWalkWhileTurning ? full : turn;

        // Only a guard that is still turning reacts to being blocked, and the drawn side may
        // differ from the one it was turning to.
        if (context.steering.blocked && turn != 0 && (context.flags & kUnblockable) == 0) {
            if (speed == 0) return morvek_assets::fail(kPatrolZeroSpeed);
            random.next();
            const steering::ForcedInput away =
                MORVEK_TRY(steering::ForcedInput::turn(side(random), kBlockedTurn, speed, 0));
            return Decision{.motion = std::nullopt, .forced = away, .buttons = 0};
        }
        // Edges are ignored closer than 3001 units to the waypoint, so a waypoint placed near a
        // drop can still be reached.
        if ((buttons & steering::kUp) && distance >= kEdgeDistance &&
            (context.flags & navigation::kEdgesIgnored) == 0 && navigation::edge_ahead(context.ahead)) {
            // A guard already turning keeps its side; only a straight walk draws one, and its Up
            // is replaced by the turn.
            if (turn == 0) {
                random.next();
                buttons = side(random);
            }
            const steering::ForcedInput away =
                MORVEK_TRY(steering::ForcedInput::turn(buttons & kTurnButtons, kEdgeTurn, speed, 0));
            return Decision{.motion = std::nullopt, .forced = away, .buttons = buttons};
        }
        return Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = buttons};
    }

    // Arrived.
    ++next;
    // A waypoint without a pause also skips its turn. next has already moved, so the following
    // frame heads for the next point.
    if (point.pause == 0) return Decision{};
    uint16_t button = 0;
    int32_t angle = 0;
    switch (point.turn) {
        case Turn::None: break;
        case Turn::Left: button = steering::kLeft, angle = kQuarter; break;
        case Turn::Right: button = steering::kRight, angle = kQuarter; break;
        case Turn::Back: button = steering::kRight, angle = 2 * kQuarter; break;
    }
    if (button != 0) {
        if (speed == 0) return morvek_assets::fail(kPatrolZeroSpeed);
        // The division rounds down, and the extra frame makes up for it: at speed 40 a quarter
        // turn gives 1024 / 40 + 1 = 26 and a half turn 52.
        turning = w::to_u8(angle / speed + 1);
    } else {
        turning = 0;
    }
    int16_t pause = point.pause;
    // The marker must not reach wait; the loop restarts with no standing time.
    if (pause == kClosingPause) {
        next = 0;
        pause = 0;
    }
    wait = pause;
    return Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = button};
}

}  // namespace morvek_core::morvek2::ai::patrol
