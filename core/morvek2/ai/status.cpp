/*
 * Starts an alarm countdown at a share of a per-difficulty duration, and steps a guard's victory
 * program. The program runs through Begin, Victory, Taunt, Sheathe and Done, and a call handles
 * just the state it found, so a state entered in one frame acts in the next. A failed motion
 * change returns before the next state is assigned, so the same step is tried again on the next
 * call.
 */
#include "core/morvek2/ai/status.h"

#include "core/morvek2/actor.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::status {

namespace {

inline constexpr char kInvalidDifficulty[] = "Invalid Morvek 2 alert difficulty";
// The wait before the taunt: 10 to 59 frames.
inline constexpr int32_t kShortestWait = 10;
inline constexpr int32_t kWaitSpread = 50;
inline constexpr uint8_t kMotionMode = 2;

bool valid_difficulty(uint8_t difficulty) { return difficulty >= 1 && difficulty <= 3; }

}  // namespace

morvek_assets::Status Alert::raise(uint8_t level, uint8_t difficulty, const std::array<int16_t, 3>& durations) {
    if (!valid_difficulty(difficulty)) return morvek_assets::fail(kInvalidDifficulty);
    // Difficulty counts from 1, so the check above keeps this index within 0 to 2.
    const int32_t duration = durations[difficulty - 1];
    // A table duration of 300 gives 150 at level 0, 900 >> 2 = 225 at level 1 and 300 otherwise.
    if (level == 0)
        remaining = int16_t(duration >> 1);
    else if (level == 1)
        remaining = int16_t(duration * 3 >> 2);
    else
        remaining = int16_t(duration);
    return {};
}

morvek_assets::Status Alert::reset(uint8_t difficulty, const std::array<int16_t, 3>& durations) {
    if (!valid_difficulty(difficulty)) return morvek_assets::fail(kInvalidDifficulty);
    remaining = durations[difficulty - 1];
    return {};
}

namespace victory {

morvek_assets::Status update(status::Victory& victory, actor::Actor& actor, random::Random& random,
                             const actor::Resources& resources) {
    if (actor.health <= 0) return {};
    if (std::holds_alternative<Begin>(victory)) {
        const int32_t wait_draw = random.next();
        // A draw of 123 gives 123 % 50 + 10 = 33 frames.
        victory = Victory{uint8_t(wait_draw % kWaitSpread + kShortestWait)};
    } else if (auto* waiting = std::get_if<Victory>(&victory)) {
        waiting->value = uint8_t(waiting->value - 1);
        if (waiting->value == 0) victory = Taunt{};
    } else if (std::holds_alternative<Taunt>(victory)) {
        // A guard without the flag skips the motion but still moves on to Sheathe.
        if (actor.flags & kTaunts) MORVEK_TRY(actor.change_motion(kTauntMotion, kMotionMode, resources));
        victory = Sheathe{};
    } else if (std::holds_alternative<Sheathe>(victory)) {
        // The program stays in Sheathe, frame after frame, until the guard is out of the Special
        // state with its weapon drawn.
        if (actor.state != actor::State::Special && (actor.flags & actor::kWeaponDrawn)) {
            MORVEK_TRY(actor.change_motion(kSheatheMotion, kMotionMode, resources));
            victory = Done{};
        }
    }
    return {};
}

}  // namespace victory

}  // namespace morvek_core::morvek2::ai::status
