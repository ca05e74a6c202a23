/*
 * Turns a guard's alerted situations into one frame of pad buttons and, where a quick turn is
 * wanted, a forced input. The functions share the combat context: they read the target's angle,
 * distance and facing from it, steer through it, and some change its verdict or its forced flag.
 * Confusion and CorpseInvestigation carry their progress in their own fields, so the same object
 * has to be stepped frame after frame. Several branches draw from the context's random generator,
 * and adding, dropping or reordering a draw shifts the results that follow.
 */
#include "core/morvek2/ai/alert.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::alert {

namespace {

namespace w = morvek_assets::wrap;
using sight::Visibility;

constexpr uint32_t kAlertHeedsTurns = 0x8000;
// Angles count 4096 to a full turn, the range that wrap_turn in bait.cpp folds into, so 512 is 45
// degrees and 1024 is 90.
constexpr int32_t kGlanceTurn = 512;   // the quick turn toward a target
constexpr int32_t kFleeTurn = 1024;    // the quick turn away
constexpr int32_t kFleeRange = 15000;  // a fleeing guard this close forgets the verdict
constexpr int32_t kBackOff = 1000;     // facing below it: the target lies ahead
constexpr uint8_t kRetreatFrames = 30;
constexpr uint8_t kUnarmedCategory = 4;
constexpr int32_t kWatchRange = 15999;
constexpr int32_t kWatchFacing = 300;
constexpr int16_t kDrawnMotion = 1792;  // walking with the weapon out
constexpr uint32_t kWeaponOut = 0x40;
// Joins 0x40000 to the bit of kAlertHeedsTurns; the test in CorpseInvestigation::step passes when
// either one is set.
constexpr uint32_t kHeedsOrAlarmed = 0x48000;
constexpr int32_t kBodyReach = 2000;
constexpr int16_t kGiveUpWalking = 300;
constexpr int32_t kLookTurn = 1024;
constexpr uint8_t kFullAlarm = 2;

using status::allied;

// Square only as a fresh press.
uint16_t fresh(uint16_t buttons, uint16_t held) {
    // With Square already held the bit is masked out, while a direction pressed along with it
    // survives.
    return (held & input::kSquare) ? uint16_t(buttons & ~input::kSquare) : buttons;
}

}  // namespace

Result<Decision> investigate(combat::Context& context, Visibility remembered) {
    // A quick turn toward the target.
    std::optional<steering::ForcedInput> glance;
    if ((context.flags & kAlertHeedsTurns) && !context.forced) {
        const int16_t speed = context.actor.turn;
        if (speed == 0) return morvek_assets::fail(steering::kZeroSpeed);
        const uint16_t side = context.sight.angle > 0 ? steering::kRight : steering::kLeft;
        // The added 1 makes up for the truncating division: at a turn speed of 100, 512 / 100
        // gives 5, and a count of 6 covers 600 units.
        glance = steering::ForcedInput::from_count(side, w::to_i16(kGlanceTurn / speed) + 1);
        // Set before the steering below, which works on the same context. Behavior::settle later
        // derives the flag again from the stored forced input.
        context.forced = true;
    }
    Decision decision;
    // Any other verdict, such as Unchanged, presses nothing, yet the quick turn prepared above is
    // still returned.
    switch (remembered) {
        case Visibility::Hidden:
        case Visibility::Unnoticed: {
            const auto& to = context.sight.destination;
            const auto& at = context.actor.position;
            decision = MORVEK_TRY(context.steer_to(w::sub32(to.x, at.x), w::sub32(to.z, at.z)));
            break;
        }
        case Visibility::Recognized:
        case Visibility::Suspicious: decision = MORVEK_TRY(context.steer()); break;
        default: break;
    }
    // Steering's own forced input wins.
    if (!decision.forced) decision.forced = glance;
    return decision;
}

Result<Decision> flee(combat::Context& context) {
    // While a forced input is running, the verdict is left as it is too.
    if (context.forced) return Decision{};
    if (context.sight.distance < kFleeRange && context.visibility != Visibility::Hidden)
        context.visibility = Visibility::Unchanged;
    const int16_t angle = context.sight.angle;
    // The opposite of investigate: a target at a positive angle means left here. At exactly zero
    // no turn is pressed.
    const uint16_t turn = angle > 0 ? steering::kLeft : angle < 0 ? steering::kRight : 0;
    const uint16_t move = context.facing < kBackOff ? steering::kDown : steering::kUp;
    Decision decision;
    // Facing away: turn round quickly.
    if (context.facing > kBackOff && (context.flags & kAlertHeedsTurns)) {
        // The quick turn needs a side, so an angle of zero goes right here, although the plain
        // turn above presses nothing for it.
        const uint16_t side = angle > 0 ? steering::kLeft : steering::kRight;
        decision.forced = MORVEK_TRY(steering::ForcedInput::turn(side, kFleeTurn, context.actor.turn, 0));
    }
    decision.buttons = turn | move;
    return decision;
}

Result<Decision> watch(sentry::Sentry& sentry, combat::Context& context, uint16_t mode, const status::Alert& alarm) {
    actor::Actor& actor = context.actor;
    Decision decision;
    if (mode >= 2) {
        const sentry::Step step =
            MORVEK_TRY(sentry::update(sentry, actor.motion.action, actor.health, actor.turn, actor.pad.held,
                                      context.random));
        // The motion is started here and not put into the decision, so Behavior::decide has
        // nothing left to start for it.
        if (step.motion) MORVEK_TRY(actor.change_motion(*step.motion, 2, context.assets));
        decision.buttons = step.buttons;
    } else {
        // Toward the alarm, turning only.
        int32_t dx = 0, dz = 0;
        // Without an alarm position both differences stay zero and are steered with as they are.
        if (alarm.position) {
            dx = w::sub32(alarm.position->x, actor.position.x);
            dz = w::sub32(alarm.position->z, actor.position.z);
        }
        decision = MORVEK_TRY(context.steer_to(dx, dz));
        // Masking out everything but the two turn buttons keeps the guard on its spot.
        decision.buttons &= steering::kRight | steering::kLeft;
    }
    // Now and then an item readied.
    const int16_t loops = actor.motion.loops;
    // The loop test passes at 1 and wherever bit 3 is set, thus at 8 to 15 and 24 to 31 but not at
    // 16.
    if (std::holds_alternative<sentry::Begin>(sentry) && context.sight.distance <= kWatchRange &&
        context.facing < kWatchFacing && (loops == 1 || (loops & 0x8)) && context.difficulty == 1) {
        // Bit 16 of the seed picks the item. The second draw, an even chance to ready it, is made
        // only when the guard carries that item.
        context.random.next();
        const uint8_t item = (context.random.seed & 0x10000) ? combat::item::kShuriken : combat::item::kDart;
        if (actor.inventory.counts[item] != 0) {
            context.random.next();
            if ((context.random.seed & 0x10000) == 0) {
                decision.buttons |= MORVEK_TRY(context.select_item(item));
                // Leaving Begin closes the condition above, so the item is not selected again on
                // the next frame.
                sentry = sentry::Waiting{0};
            }
        }
    }
    return decision;
}

Result<Decision> Confusion::update(combat::Context& context) {
    const actor::Actor& actor = context.actor;
    const uint16_t held = actor.pad.held;
    Decision decision;
    // Returns before the phase is touched, so an attack pauses the stagger and does not advance
    // it.
    if (actor.state == actor::State::Attack) {
        decision.buttons = MORVEK_TRY(context.combo(std::numeric_limits<int32_t>::max(), 2047));
        return decision;
    }
    // The phase's first frame.
    if (!started) {
        started = true;
        if (phase == ConfusionPhase::Retreat) {
            // The first frame only sets the counter. The 30 frames after it count down to zero, so
            // the phase lasts 31 frames when no attack interrupts it.
            remaining = kRetreatFrames;
            decision.buttons = steering::kDown | steering::kRight;
            return decision;
        }
        const uint8_t category = MORVEK_TRY(context.category());
        const uint16_t side = phase == ConfusionPhase::Right ? steering::kRight : steering::kLeft;
        // An unarmed guard swings without a direction; the other categories add the side of the
        // phase.
        decision.buttons =
            fresh(category == kUnarmedCategory ? input::kSquare : uint16_t(input::kSquare | side), held);
        return decision;
    }
    // Later frames hold on and move along.
    decision.buttons = uint16_t(held & ~input::kSquare);
    switch (phase) {
        case ConfusionPhase::Right:
            phase = ConfusionPhase::Retreat;
            started = false;
            break;
        case ConfusionPhase::Retreat:
            remaining = w::to_u8(remaining - 1);
            if (remaining == 0) {
                phase = ConfusionPhase::Left;
                started = false;
            }
            break;
        case ConfusionPhase::Left:
            phase = ConfusionPhase::Right;
            started = false;
            break;
    }
    return decision;
}

actor::Actor& actor_of(combat::Context& context) { return context.actor; }

Result<std::pair<Decision, bool>> CorpseInvestigation::step(combat::Context& context, math::Vector3<int32_t>& home,
                                                            Program& idle, status::Alert& alarm) {
    actor::Actor& actor = context.actor;
    Decision decision;
    // At the body: look about by turns.
    if (arrived) {
        if (turning > 0) {
            --turning;
            decision.buttons = actor.pad.held;
        } else if (actor.motion.loops == 1 && actor.pad.held == 0) {
            // A new turn waits for an empty pad and a loop count of 1, which leaves a pause
            // between turns.
            context.random.next();
            const int16_t speed = actor.turn;
            if (speed == 0) return morvek_assets::fail("Morvek 2 corpse observer cannot turn at zero speed");
            decision.buttons = (context.random.seed & 0x10000) ? steering::kRight : steering::kLeft;
            // At a turn speed of 100 this is 1024 / 100 + 1 = 11 more frames in which the branch
            // above repeats the held button.
            turning = w::to_u8(kLookTurn / speed + 1);
        }
        return std::pair{decision, false};
    }
    // Walking to it, weapon drawn.
    if ((actor.flags & kWeaponOut) == 0) MORVEK_TRY(actor.change_motion(kDrawnMotion, 2, context.assets));
    const int32_t dx = w::sub32(position.x, actor.position.x);
    const int32_t dz = w::sub32(position.z, actor.position.z);
    decision = MORVEK_TRY(context.steer_to(dx, dz));
    const bool turns = (decision.buttons & (steering::kRight | steering::kLeft)) != 0;
    if ((turns && (context.flags & kHeedsOrAlarmed)) || context.facing < kWatchFacing) decision.buttons |= steering::kUp;
    // Summed in 64 bits and clamped, because differences of 40000 on both axes give 3200000000,
    // more than an int32_t holds. The clamped value still lies far beyond the square of
    // kBodyReach, so it cannot pass for an arrival.
    const int64_t sum = int64_t(dx) * dx + int64_t(dz) * dz;
    const int32_t distance = context.assets.math.square_root(int32_t(std::min<int64_t>(sum, INT32_MAX)));
    const bool reached = distance < kBodyReach;
    if (!reached && elapsed < kGiveUpWalking) {
        ++elapsed;
        return std::pair{decision, false};
    }
    // Giving up skips this block: no alarm is raised, arrived stays false, and the false returned
    // at the end keeps the voice silent.
    if (reached) {
        if (!allied(actor.kind)) {
            // Difficulties 0 to 3 pass unchanged; a larger one is handed on as 0.
            const uint8_t difficulty = context.difficulty > 3 ? 0 : uint8_t(context.difficulty);
            // Raised before arrived is set, so an error here returns with the arrival still open
            // and the home unchanged.
            MORVEK_TRY(alarm.raise(kFullAlarm, difficulty, context.rules.alert_raise));
        }
        arrived = true;
    }
    // A new home here, and a new idle program.
    home = actor.position;
    context.random.next();
    idle = (context.random.seed & 0x10000) ? Program::Wander : Program::LookAround;
    return std::pair{decision, reached};
}

}  // namespace morvek_core::morvek2::ai::alert
