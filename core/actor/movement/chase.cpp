// The two handlers of an actor with its weapon drawn that is neither
// attacking nor jumping: the combat stance (its turns, idle move, the recoil
// of a blocked blow and the way out of the guard stance) and the run, the
// back step and the four dashes.
#include <cstdlib>

#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"

namespace morvek_core::actor {

using namespace button;
namespace wrap = morvek_assets::wrap;

namespace {

constexpr int16_t kRecoilStep = 4;
constexpr uint16_t kWallBump = 0x1000;
constexpr uint16_t kSoftGround = 0x08;  // probe attribute: the footsteps sound soft
constexpr int16_t kLedgeReach = 400;
constexpr int16_t kStumbleRestart = 13;
constexpr int16_t kFlipSpeed = 120;
constexpr int16_t kStumbleSpeed = 35;
constexpr int32_t kIdleChance = 20;

// The recoil slows each axis by 4; a small value flips its sign instead.
int16_t recoil(int16_t v) {
    if (v == 0) return 0;
    // The steps do not always settle at 0: 8 goes to 4 and then 0, but 10 goes to 6, 2, -2, 2 and
    // so on until the recoil ends.
    if (std::abs(int32_t(v)) < kRecoilStep) return int16_t(-v);
    return v > 0 ? int16_t(v - kRecoilStep) : int16_t(v + kRecoilStep);
}

// The dashes of the player under the guard scheme, where they chain into
// the guard stance; the classic scheme everywhere else.
bool guard_scheme(const Actor& a, const ActionContext& actx) {
    if (a.id != actx.player) return false;
    const auto circle = actx.intelligence.circle_action;
    return circle == input::CircleAction::Guard || (circle == input::CircleAction::Moveset && a.imported_moveset);
}

void flip_velocity(Actor& a, const math::Math& math, int16_t speed) {
    const auto v = shift_velocity(math, a.rotation[1], speed, 0);
    a.velocity[0] = v[0];
    a.velocity[2] = v[1];
}

}  // namespace

// The first switch moves the current stance action on. Answers it does not return at once are
// provisional: the stance step after it may replace them with a dash, a jump, an item or an
// attack.
Result<Answer> Actor::engage(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x,
                             int32_t z) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const int16_t t = MORVEK_TRY(character(ctx.assets))->turn();
    Answer answer = Answer::keep();

    switch (a) {
        case 0x0500: {
            velocity[0] = recoil(velocity[0]);
            velocity[2] = recoil(velocity[2]);
            // The recoil counts down and ends once the count is under loops: with loops at 0 it
            // leaves on the update that brings the count to -1.
            motion.count = wrap::sub16(motion.count, 1);
            if (motion.count < motion.loops) {
                if (held & kDown) {
                    answer = {0x0602, 1};
                } else {
                    if (player) MORVEK_TRY(look(*this, ctx));
                    answer = {idle_of(*this), 1};
                }
            }
            if ((actx.clock & 3) == 0) ctx.effects.smoke_burst(position, 300, 10, 5, ctx.random);
            return answer;
        }
        case 0x0501: {
            const int16_t c = motion.count;
            // Turning is tested first, so with left or right held neither the two commands nor the
            // idle roll is considered.
            if (held & kRight) {
                answer = {0x0504, 0};
            } else if (held & kLeft) {
                answer = {0x0505, 0};
            } else if (command == 34) {
                answer = {0x0712, 1};
            } else if (command == 49) {
                const auto v = ctx.math.velocity(rotation[1], kFlipSpeed, 0);
                velocity[0] = v.x;
                velocity[2] = v.z;
                answer = {0x0907, 0};
            } else if (c == 0) {
                // The number is drawn before moveset_variant is tested, so the generator advances
                // the same either way. A roll of 40 can give mode 1, while 41 gives kKeep.
                const int32_t roll = ctx.random.next();
                answer = {0x0713, uint8_t(roll % kIdleChance == 0 && !moveset_variant ? 1 : Answer::kKeep)};
            }
            // At count 0 a halt overrides the turn, command or idle move chosen above. 0x0503
            // leads on to 0x080F when it finishes, so an actor without a motion for 0x0503 goes
            // there directly.
            if (actx.intelligence.action_halt == ai::Halt::All && c == 0)
                answer = {uint16_t(MORVEK_TRY(motion_id(ctx, 0x0503)) >= 0 ? 0x0503 : 0x080F), 1};
            break;
        }
        case 0x0502: return finished(motion) ? Answer{0x0501, 1} : Answer::keep();
        case 0x0503: return finished(motion) ? Answer{0x080F, 1} : Answer::keep();
        case 0x0504:
        case 0x0505: {
            const bool right = a == 0x0504;
            // The turn is applied on every update spent in this action and wraps in 16 bits: 32760
            // plus 64 gives -32712.
            rotation[1] = right ? wrap::add16(rotation[1], t) : wrap::sub16(rotation[1], t);
            if (motion.count == 1) MORVEK_TRY(cue(*this, ctx, actx, 16));
            const bool still = (held & (right ? kRight : kLeft)) != 0;
            answer = {0x0501, uint8_t(still ? Answer::kKeep : 1)};
            break;
        }
        case 0x0506:
            if (player) MORVEK_TRY(look(*this, ctx));
            return Answer{idle_of(*this), 1};
        default: break;
    }

    // The stance step.
    if (!(attribute & kWeaponDrawn)) return Answer{0x0000, 1};
    // Only command 0 reaches the buttons below. A command not listed here, such as 34, returns
    // whatever answer the first switch made.
    switch (command) {
        case 0: break;
        case 1: return Answer{0x0607, 1};
        case 2: return Answer{0x0604, 1};
        case 3: return Answer{0x0606, 1};
        case 4: return Answer{0x0605, 1};
        case 33: return Answer{0x070D, 1};
        default: return answer;
    }
    if (pad.trigger & kCross) return start_jump(ctx, actx, held, x, z);
    if (pad.trigger & kTriangle) return selected_item(ctx, actx, answer.action, answer.mode);
    // Tested before square alone, because circle held while square is pressed is an action of its
    // own, 0x070C.
    if (held & kCircle) return Answer{uint16_t((pad.trigger & kSquare) ? 0x070C : 0x0B00), 1};
    if (pad.trigger & kSquare) return attack_input(ctx, actx, held, answer.action, answer.mode);
    if (held & kUp) return Answer{0x0600, 1};
    if (held & kDown) return Answer{0x0602, 1};
    return answer;
}

Result<Answer> Actor::chase(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x,
                            int32_t z) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const bool drawn = (attribute & kWeaponDrawn) != 0;
    const int16_t t2 = int16_t(MORVEK_TRY(character(ctx.assets))->turn() / 2);
    const int16_t c = motion.count;
    Answer answer = Answer::keep();

    if (a >= 0x0604 && a <= 0x0607) {
        if (guard_scheme(*this, actx)) {
            Answer r = Answer::keep();
            // Only 0x0604 and 0x0607 can break into a jump here. The keeps() test below leaves any
            // answer other than keep in place when the dash ends.
            if ((a == 0x0604 || a == 0x0607) && (pad.trigger & kCross)) r = start_jump(ctx, actx, held, x, z);
            if (motion.loops > 0 && r.keeps()) {
                if (held & kR1) {
                    r = {0x0506, 1};
                } else {
                    MORVEK_TRY(look(*this, ctx));
                    r = {idle_of(*this), 1};
                }
            }
            if (c == 1) {
                MORVEK_TRY(cue(*this, ctx, actx, 19));
                ctx.effects.smoke_burst(position, 150, 12, 1, ctx.random);
            }
            if ((pad.trigger & kSquare) && drawn) return attack_input(ctx, actx, held, r.action, r.mode);
            return r;
        }
        Answer r{a, Answer::kKeep};
        if (a == 0x0607) {
            if (pad.trigger & kSquare) r = MORVEK_TRY(attack_input(ctx, actx, held, a, Answer::kKeep));
            if (pad.trigger & kCross) r = start_jump(ctx, actx, held, x, z);
        }
        if (c == 1) MORVEK_TRY(cue(*this, ctx, actx, 19));
        if (c <= 6) ctx.effects.smoke_burst(position, 150, 12, 1, ctx.random);
        return finished(motion) ? Answer{0x0501, 1} : r;
    }

    if (a == 0x0600) {
        const bool walking = player && actx.walking_mode != kWalkingOff && actx.walking_clip &&
                             motion.clip == actx.walking_clip;
        // The walking clip sounds its first step at count 1 instead of 0. The second comes at half
        // the duration, count 10 for a duration of 21.
        const int16_t w = walking ? 1 : 0;
        const int16_t duration = MORVEK_TRY(current_clip(ctx.assets))->duration;
        if (c == w || c == duration / 2)
            MORVEK_TRY(cue(*this, ctx, actx, (map.attributes & kSoftGround) ? 20 : walking ? 17 : 18));
        // One branch runs per update: releasing up comes first, then a wall, an edge, steering,
        // and circle last, so circle is not read while steering.
        if (!(held & kUp)) {
            answer = {0x0501, 1};
        } else if (attribute & kWallBump) {
            // Variant 0 leaves the velocity to the call below. The result of enter is dropped, so
            // the stumble speed is set even when the action is refused.
            if (!scripted) (void)MORVEK_TRY(enter(ctx, 0x0801, 0));
            flip_velocity(*this, ctx.math, kStumbleSpeed);
            // Bit 0 of the mode makes bumps alternate: one that finds it clear sets it, and one
            // that finds it set clears it and moves the count to 13.
            if (motion.mode & 1) {
                motion.mode = int16_t(motion.mode & ~1);
                motion.count = kStumbleRestart;
            } else {
                motion.mode = int16_t(motion.mode | 1);
            }
        } else if (attribute & kMetEdge) {
            const int32_t height = map.height, y = position.y;
            // Y grows downward, so the actor is lifted 400 units for the hang test. When the test
            // fails, height and y must both be put back, or the actor would stay up there.
            position.y = wrap::sub32(position.y, kLedgeReach);
            map.height = 1;
            if (!MORVEK_TRY(hang_check(ctx))) {
                map.height = height;
                position.y = y;
            }
        } else if (held & (kLeft | kRight)) {
            rotation[1] = wrap::add16(rotation[1], (held & kRight) ? t2 : int16_t(-t2));
            // The velocity is laid along the facing, so it must be worked out again after the
            // turn; otherwise the actor would keep moving in the old direction.
            MORVEK_TRY(motion_velocity(ctx));
        } else if (held & kCircle) {
            answer = {0x0B00, 1};
        }
    } else if (a == 0x0602) {
        if (c == 1) MORVEK_TRY(cue(*this, ctx, actx, 17));
        if (!(held & kDown)) {
            answer = {0x0501, 1};
        } else if (command == 34) {
            answer = {0x0712, 1};
        } else if (held & (kLeft | kRight)) {
            // The back step turns by four times the half turn: a turn of 65 halves to 32 and gives
            // 128.
            const int16_t turn = wrap::mul16(4, t2);
            rotation[1] = wrap::add16(rotation[1], (held & kRight) ? turn : wrap::neg16(turn));
            MORVEK_TRY(motion_velocity(ctx));
        }
        // This is no else branch: circle replaces the answer above, even the one for a released
        // down button.
        if (held & kCircle) {
            if (pad.trigger & kSquare) return Answer{0x070C, 1};
            answer = {0x0B00, 1};
        }
    }

    // The chase tail.
    if (command == 49) {
        // Command 49 is settled before the buttons, so it wins over a jump, an item and an attack.
        flip_velocity(*this, ctx.math, kFlipSpeed);
        return Answer{0x0907, 0};
    }
    if (pad.trigger & kCross) return start_jump(ctx, actx, held, x, z);
    if (pad.trigger & kTriangle) return selected_item(ctx, actx, answer.action, answer.mode);
    if (pad.trigger & kSquare) return attack_input(ctx, actx, held, answer.action, answer.mode);
    return answer;
}

}  // namespace morvek_core::actor
