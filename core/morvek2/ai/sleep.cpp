/*
 * Runs one frame of a sleeper: it decides whether to doze off, then either stays asleep, wakes, or
 * hands the frame to the sentry look-around. The look-around does not advance during sleep and
 * resumes from its stored state.
 */
#include "core/morvek2/ai/sleep.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::sleep {

namespace {

namespace w = morvek_assets::wrap;

constexpr int64_t kNearHome = 4999;   // inclusive, on each axis
constexpr int16_t kAwayWait = 451;    // idle frames away from home before dozing
constexpr uint32_t kStaysAwake = 0x100;
constexpr uint32_t kWakes = 0x40000;
using input::kCircle;

// The difference is taken in 64 bits so that distant coordinates cannot overflow.
bool near(int32_t a, int32_t b) { return std::llabs(int64_t(a) - int64_t(b)) <= kNearHome; }

}  // namespace

Result<Step> Sleep::update(const actor::Actor& actor, const math::Vector3<int32_t>& home, bool alarm,
                           math::Vector3<int32_t>& destination, random::Random& random,
                           const std::function<Status(int16_t)>& change_motion) {
    const bool at_home = near(actor.position.x, home.x) && near(actor.position.z, home.z);
    const bool idle = actor.motion.action == 0 || actor.motion.action == 256;
    const bool stays_awake = (actor.flags & kStaysAwake) != 0;

    if (at_home) {
        if (stays_awake) {
            if (idle) wait = 0;
        } else if (idle && actor.motion.loops > 0 && !alarm) {
            MORVEK_TRY(change_motion(kAsleepMotion));
        }
    } else if (idle) {
        if (stays_awake) {
            wait = 0;
        } else if (wait < kAwayWait || alarm) {
            // The count covers idle frames, not consecutive ones: other motions leave it alone. It
            // goes on during an alarm, so dozing can follow as soon as the alarm ends.
            wait = w::add16(wait, 1);
        } else {
            MORVEK_TRY(change_motion(kAsleepMotion));
            // Reset only after the motion change succeeded; a failure keeps the count.
            wait = 0;
        }
    }

    if (actor.motion.action == kAsleepMotion) {
        // Waking only presses the button, so this repeats while the sleeping motion lasts.
        if (alarm || (actor.flags & kWakes)) {
            destination = actor.position;
            return Step{.buttons = kCircle, .asleep = false};
        }
        return Step{.buttons = 0, .asleep = true};
    }

    const sentry::Step look =
        MORVEK_TRY(sentry::update(sentry, actor.motion.action, actor.health, actor.turn, actor.pad.held, random));
    if (look.motion) MORVEK_TRY(change_motion(*look.motion));
    return Step{.buttons = look.buttons, .asleep = false};
}

}  // namespace morvek_core::morvek2::ai::sleep
