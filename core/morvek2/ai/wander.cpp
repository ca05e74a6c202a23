/*
 * Moves a guard round a cycle of picking a random goal about home, walking to it and standing for
 * a while. A call returns one frame's buttons, forced input or motion, while the state in `wander`
 * and the goal in `destination` carry over to the next. Draws are made on some paths only, so
 * moving a test or a draw changes the values later users of the same generator get.
 */
#include "core/morvek2/ai/wander.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/sentry.h"

namespace morvek_core::morvek2::ai::wander {

namespace {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::Result;

constexpr int32_t kStrollSpread = 8000;  // goals within 4000 of home on each axis
constexpr int32_t kStrollHalf = 4000;
constexpr int32_t kStrollArrival = 1000;
constexpr int32_t kStrollEdgeAxis = 4001;
constexpr uint8_t kStandOnArrival = 120;
constexpr uint8_t kStandAfterLoops = 15;
constexpr int16_t kStrollLoops = 3;
// Only the 120-frame stand counts down through this value; the 15-frame one starts below it.
constexpr uint8_t kStrollIdleAt = 62;

}  // namespace

morvek_assets::Result<steering::ForcedInput> random_turn(int16_t turn_speed, random::Random& random) {
    constexpr int32_t kTurnAngle = 700;
    if (turn_speed == 0) return morvek_assets::fail(steering::kZeroSpeed);
    random.next();
    const uint16_t side = (random.seed & 0x10000) ? steering::kRight : steering::kLeft;
    // A speed of 64 gives 700 / 64 = 10 frames; a speed above 700 gives none.
    return steering::ForcedInput::from_count(side, morvek_assets::wrap::to_i16(kTurnAngle / turn_speed));
}

Result<Decision> update(Wander& wander, combat::Context& context, const math::Vector3<int32_t>& home,
                        math::Vector3<int32_t>& destination, const math::Math& math, random::Random& random) {
    const actor::Actor& actor = context.actor;
    // A stand does not count down on these frames either, as nothing below runs.
    if (context.forced || actor.motion.action == sentry::kIdleMotion) return Decision{};

    // A new goal about home.
    if (std::holds_alternative<Begin>(wander)) {
        // A draw of 9500 puts the goal 9500 % 8000 - 4000 = -2500 from home. Separate statements
        // fix the order, x before z.
        const int32_t along_x = random.next();
        const int32_t along_z = random.next();
        destination = {w::add32(home.x, along_x % kStrollSpread - kStrollHalf), home.y,
                       w::add32(home.z, along_z % kStrollSpread - kStrollHalf)};
        wander = Walking{};
        return Decision{};
    }

    // Walk to it.
    if (std::holds_alternative<Walking>(wander)) {
        const int32_t dx = w::sub32(destination.x, actor.position.x);
        const int32_t dz = w::sub32(destination.z, actor.position.z);
        // Widened first, because the magnitude of the lowest 32-bit value does not fit in 32 bits.
        const int64_t ax = std::abs(int64_t(dx)), az = std::abs(int64_t(dz));
        if (ax < kStrollArrival && az < kStrollArrival) {
            wander = Waiting{kStandOnArrival, 0};
            return Decision{};
        }
        if (context.steering.blocked) {
            // Drawn before the state changes, so an error at zero turn speed leaves the guard
            // walking.
            const steering::ForcedInput away = MORVEK_TRY(random_turn(actor.turn, random));
            wander = Waiting{kStandOnArrival, 0};
            return Decision{.motion = std::nullopt, .forced = away, .buttons = 0};
        }
        const Decision step = MORVEK_TRY(steering::steer(dx, dz, context.parameters(), math));
        // Left to right: the draw only when the first clause fails.
        bool edge_check = ax >= kStrollEdgeAxis && (step.buttons & steering::kUp) != 0;
        if (!edge_check && az >= kStrollEdgeAxis) {
            random.next();
            edge_check = (random.seed & 0x10000) != 0;
        }
        if (edge_check) {
            if ((context.flags & navigation::kEdgesIgnored) == 0 && navigation::edge_ahead(context.ahead)) {
                const steering::ForcedInput away = MORVEK_TRY(random_turn(actor.turn, random));
                return Decision{.motion = std::nullopt, .forced = away, .buttons = 0};
            }
            // Returning here skips the loop test below, so only frames without an edge check end
            // the walk by its loops.
            return step;
        }
        if (actor.motion.loops > kStrollLoops) wander = Waiting{kStandAfterLoops, 0};
        return step;
    }

    // Stand.
    Waiting& waiting = std::get<Waiting>(wander);
    Decision decision;
    if (waiting.turning != 0) {
        decision.buttons = steering::kRight;
        --waiting.turning;
    }
    waiting.remaining = w::to_u8(waiting.remaining - 1);
    // Copied out because assigning Begin on the next line destroys the record `waiting` refers to.
    const uint8_t remaining = waiting.remaining;
    if (remaining == 0) wander = Begin{};
    if (remaining == kStrollIdleAt && actor.health > 0) {
        random.next();
        // Five bits of the seed must all be clear, which holds for one pattern in 32.
        if ((random.seed & 0x1F0000) == 0) decision.motion = uint16_t(sentry::kIdleMotion);
    }
    return decision;
}

}  // namespace morvek_core::morvek2::ai::wander
