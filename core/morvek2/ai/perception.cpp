/*
 * Holds the reactions shared by AI programs: raising the alert, recognizing an enemy and avoiding
 * danger. recognize may speak, raises the alert for kinds that are not allied and then answers
 * whether the guard has the player to act on. avoid edits a decision already made, first for
 * unsafe ground and then for a target in one of two motions, so the second step can replace
 * buttons set by the first. Random draws happen only on some paths, and their order shapes later
 * results.
 */
#include "core/morvek2/ai/perception.h"

#include <cstdint>

#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/runtime_reactions.h"
#include "core/morvek2/ai/steering.h"

namespace morvek_core::morvek2::ai::perception {

namespace {

using morvek_assets::fail;

constexpr uint8_t kRecognizeVoice = 8;
constexpr uint16_t kQuietSequence = 200;
using navigation::kEdgesIgnored;
constexpr int32_t kDeepDrop = 4000;
constexpr uint16_t kHazard = 0x0F00;
constexpr int16_t kBackOffFrames = 30;
constexpr uint16_t kTurns = steering::kRight | steering::kLeft;
constexpr uint16_t kThrowMotion = 2051;
constexpr uint16_t kThrowMotionAlt = 2053;
constexpr uint64_t kNoDodgeDifficulty = 3;
constexpr int32_t kSidestepFloor = 2000;
constexpr int16_t kSidestepRight = 275;
constexpr int16_t kSidestepLeft = 276;
using input::kCross;

// A drop deeper than 4000 or a surface of any hazard class.
bool unsafe(const navigation::Ground& ground) {
    return ground.height && (*ground.height > kDeepDrop || (ground.material & kHazard) != 0);
}

// Needs a floor that was found; raised ground has a negative height and passes too.
bool low_side(const navigation::Ground& ground) { return ground.height && *ground.height < kSidestepFloor; }

// The full raise duration of `difficulty`.
morvek_assets::Status full_raise(const combat::Context& context, status::Alert& alert) {
    // Checked before the narrowing cast, which would otherwise turn 257 into 1.
    if (context.difficulty < 1 || context.difficulty > 3) return fail(kInvalidAlertDifficulty);
    return alert.raise(2, uint8_t(context.difficulty), context.rules.alert_raise);
}

// Groups of the kind's low byte that never attack the player.
bool peaceful_group(int16_t kind) {
    // The group is the upper half of the low byte: kind 0x01E3 gives 0xE, which is 14.
    const uint8_t group = uint8_t(kind) >> 4 & 0xF;
    return group == 0 || group == 1 || group == 7 || group == 14 || group == 15;
}

}  // namespace

morvek_assets::Status raise(const combat::Context& context, status::Alert& alert) {
    return full_raise(context, alert);
}

morvek_assets::Result<bool> recognize(combat::Context& context, runtime::Facts& facts, status::Alert& alert,
                                      runtime::Reactions& reactions, bool with_voice) {
    actor::Actor& actor = context.actor;
    if (actor.health <= 0) return false;
    if (with_voice) {
        // The cue is decided from the seed after the draw, not from the returned number; without a
        // voice the generator does not move.
        context.random.next();
        const uint32_t voice_draw = context.random.seed;
        if (combat::draws::half(voice_draw)) facts.events.voice(actor, kRecognizeVoice);
    }
    // Comes before the group test, so a kind that is peaceful but not allied still raises the
    // alert, even though the answer is false.
    if (!status::allied(actor.kind)) MORVEK_TRY(full_raise(context, alert));
    if (peaceful_group(actor.kind)) return false;
    return actor.target == facts.player && facts.script_state == 0 && reactions.sequence != kQuietSequence;
}

morvek_assets::Status avoid(combat::Context& context, const navigation::Surroundings& surroundings,
                            behavior::Decision& decision) {
    if ((context.flags & kEdgesIgnored) == 0) {
        if ((decision.buttons & steering::kDown) != 0 && unsafe(surroundings.behind)) {
            decision.forced = steering::ForcedInput{.held = steering::kUp, .remaining = kBackOffFrames};
            context.forced = true;
        }
        if ((decision.buttons & steering::kUp) != 0 && unsafe(surroundings.ahead)) {
            const behavior::Decision turn =
                MORVEK_TRY(steering::steer(0, 0, context.parameters(), context.assets.math));
            // Only the turn bits are kept, which drops Up and stops the walk toward the unsafe
            // ground.
            decision.buttons = turn.buttons & kTurns;
            if (turn.forced) decision.forced = turn.forced;
        }
    }
    // Without a target the ground corrections above stand and nothing is drawn.
    if (!context.actor.target) return {};
    if (context.target_state == combat::kNoTarget) return fail(combat::kMissingTarget);
    if ((context.target_motion != kThrowMotion && context.target_motion != kThrowMotionAlt) ||
        context.difficulty == kNoDodgeDifficulty)
        return {};
    uint16_t buttons = kCross;
    context.random.next();
    const uint32_t r = combat::draws::r15(context.random.seed);
    // At difficulty 1 an even r tries a sidestep, at 2 a multiple of 3; difficulty 3 has already
    // returned.
    if (r % (context.difficulty + 1) == 0) {
        context.random.next();
        const uint32_t g = combat::draws::r15(context.random.seed);
        // A remainder of 1 tries the left and 0 the right. With 2, or without a suitable floor on
        // the chosen side, Cross remains.
        if (g % 3 == 1 && low_side(surroundings.left))
            buttons = context.command(kSidestepLeft);
        else if (g % 3 == 0 && low_side(surroundings.right))
            buttons = context.command(kSidestepRight);
    }
    // Replaces all earlier buttons, including an edge turn, but leaves a forced input set above in
    // place.
    decision.buttons = buttons;
    return {};
}

}  // namespace morvek_core::morvek2::ai::perception
