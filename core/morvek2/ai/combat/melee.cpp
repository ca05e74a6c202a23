/*
 * Turns what a guard sees of its target into one frame's buttons or motion for close fighting.
 * Three weapon programs share a pattern: a common opening that may end the frame, a walk toward
 * the target until `engaged` is set, a light decision on frames off the beat, and a full one by
 * distance band on the beat. The approach program skips that opening and sorts by reach and
 * bearing, borrowing the blade's close-range choice. `Melee` carries `engaged`, `attack_delay` and
 * `offset` between frames, while `Context` holds the random stream, so a reordered or added draw
 * shifts every later roll.
 */
#include "core/morvek2/ai/combat/melee.h"

#include "assets/wrap.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"

namespace morvek_core::morvek2::ai::combat {

namespace w = morvek_assets::wrap;
using behavior::Decision;
using morvek_assets::fail;

namespace {

// Chooses the differences inside `opening`: blade and unarmed chain attacks with their own limits,
// the blade alone has the Cross press during the leap, and a heavy guard in its attack state goes
// on to the later steps.
enum class Weapon { Blade, Heavy, Unarmed };

constexpr uint8_t kAttacking = actor::State::Attack;
constexpr uint8_t kHurt = actor::State::Hurt;
constexpr uint32_t kClosesAtOnce = 0x80000;  // engages on sight, and its strikes come sooner
constexpr uint32_t kBreaksOff = 0x8000;      // leaves the fight when the target moves off
constexpr uint32_t kApproachable = 0x200;    // a target the approach program closes in on
// Motions named by number: the lunges that snap onto the target, the leap
// and the guard stance.
constexpr int16_t kLungeRight = 275;
constexpr int16_t kLungeLeft = 276;
// Has the same number as `kLeapCommand`, but this one is compared with the motion the actor is
// playing, while the other is a command id written to the pad.
constexpr int16_t kLeapMotion = 273;
constexpr int16_t kStanceMotion = 2326;
// Kinds with a manner of their own.
constexpr int16_t kTaunter = 224;
constexpr int16_t kHeavySwinger = 225;
constexpr int16_t kShortReach = 226;
constexpr int16_t kBrawler = 233;
constexpr int16_t kSweeper = 238;
constexpr int16_t kDoubleStriker = 241;
// The fight's distances.
constexpr int32_t kLeaveDistance = 5000;
constexpr int32_t kChargeDistance = 8000;

// Right or Left toward a target more than 200 off the heading, else nothing.
uint16_t side_turn(int16_t angle) {
    // Exactly 200 either way counts as straight ahead: 200 gives nothing, 201 gives Right. The
    // weapon programs use the result as the base to which other buttons are added.
    if (angle > 200) return input::kRight;
    if (angle < -200) return input::kLeft;
    return 0;
}

// Left when the target lies left or ahead, else Right.
uint16_t turn_toward(int16_t angle) { return angle <= 0 ? input::kLeft : input::kRight; }

// The halving drops the remainder and the comparison is strict: with a maximum of 101 the limit is
// 50, so 49 passes and 50 does not.
bool below_half(const actor::Actor& actor) { return int32_t(actor.health) < int32_t(actor.max_health) / 2; }

// Leaves `forced` at its default, which is why `approach_combat`, having a forced flag to hand on,
// fills its own decision.
Decision pressing(uint16_t buttons, std::optional<uint16_t> motion = std::nullopt) {
    Decision decision;
    decision.motion = motion;
    decision.buttons = buttons;
    return decision;
}

// Frame 0 is on the beat, so with a beat of 10 full decisions fall on frames 0, 10, 20 and so on
// of the current motion.
bool on_beat(int16_t frame, int32_t beat) { return w::rem32(frame, beat) == 0; }

// The steps every weapon program opens with; a decision that ends the
// frame, or none to go on.
Result<std::optional<Decision>> opening(Melee& melee, Context& context, Weapon weapon) {
    actor::Actor& actor = context.actor;
    // Returning `Decision{}` fills the optional, so the caller stops with nothing pressed. The
    // empty optional at the end of this function is what lets a program go on.
    if (context.forced || (weapon == Weapon::Heavy && actor.state == actor::State::Item)) return Decision{};
    if (actor.state == actor::State::Jumping) return pressing(context.sight.distance < 3000 ? input::kSquare : 0);
    if (actor.state == actor::State::Item) return Decision{};
    // A blade chains within 3000 units and a bearing of 800, an unarmed guard within 2500 and
    // 1000.
    if (actor.state == actor::State::Attack && weapon != Weapon::Heavy) {
        const bool blade = weapon == Weapon::Blade;
        return pressing(MORVEK_TRY(context.combo(blade ? 3000 : 2500, blade ? 800 : 1000)));
    }
    // A lunge nearly on target snaps onto it.
    const int16_t motion = actor.motion.action;
    // The yaw must take the angle before it is cleared. With an angle of 150 the yaw grows by 150,
    // then bearing and angle both read 0, so the rest of this decision sees the target dead ahead
    // and does not correct twice.
    if ((motion == kLungeRight || motion == kLungeLeft) && context.facing < 200) {
        context.facing = 0;
        actor.rotation.y = w::add16(actor.rotation.y, context.sight.angle);
        context.sight.angle = 0;
    }
    if (motion == kLeapMotion && weapon == Weapon::Blade && context.sight.distance > 3500) {
        return pressing(input::kCross);
    }
    // The stance ends the frame on either result of the roll, so no attack or walk is chosen while
    // it plays.
    if (motion == kStanceMotion) {
        const bool guarded = MORVEK_TRY(context.likely());
        return pressing(guarded ? input::kDown : 0);
    }
    // Each frame that gets this far adds 10, which is what `close` compares with 10 times the
    // difficulty. From zero on difficulty 3, this step alone passes the limit of 30 on the fourth
    // such frame.
    if (context.flags & kClosesAtOnce) melee.attack_delay = w::to_u8(melee.attack_delay + 10);
    return std::optional<Decision>{};
}

// Walks to the approach point; engaged there, or at once under 0x80000.
Result<Decision> close_in(Melee& melee, Context& context, int32_t minimum) {
    // No buttons from `approach` counts as having arrived. Setting `engaged` takes effect on the
    // next frame, as this frame still returns the step. Clearing the delay on every walking frame
    // makes the wait before a strike start from the engagement, not from the walk.
    Decision step = MORVEK_TRY(context.approach(melee, minimum));
    if (step.buttons == 0 || (context.flags & kClosesAtOnce)) melee.engaged = true;
    melee.attack_delay = 0;
    return step;
}

// The leap command when the ground ahead lies low enough, else `buttons`.
uint16_t leap_or(Context& context, uint16_t buttons) {
    // Without a height sample there is no leap, and a height of exactly 3000 is already too much.
    // `command` writes to the pad, so it is called only once the leap is certain.
    const auto& height = context.ahead.height;
    return height && *height < kLowLedge ? context.command(kLeapCommand) : buttons;
}

// The potion below half health, else none.
std::optional<uint16_t> potion(Context& context) {
    // Makes no draw itself, and both tests come before the selection so that a healthy guard keeps
    // the item it has selected.
    if (!context.ready(item::kPotion) || !below_half(context.actor)) return std::nullopt;
    return context.select_item(item::kPotion).value();
}

// Target beyond the fight: heal, or the support item, or turn; disengaged.
Result<uint16_t> leaving(Melee& melee, Context& context, uint16_t t, bool support) {
    // An empty item roll returns 0 and replaces the turn: at an angle of 300 the Right in `t` is
    // lost. On difficulty 3 the roll is skipped and the turn stays. Clearing `engaged` sends the
    // next frames back to the walk; `offset` is left to the caller, since the programs differ
    // there.
    uint16_t buttons = t;
    if (const auto healed = potion(context)) {
        buttons = *healed;
    } else if (support && context.facing < 500 && context.difficulty != 3) {
        buttons = MORVEK_TRY(context.choose_item(false, true));
    }
    melee.engaged = false;
    return buttons;
}

// The 1-in-16 offensive item nearly facing the target, or the turn toward a
// target off to the side; a value ends the frame. Otherwise `buttons` is
// what the item roll left (0 after an empty roll).
Result<std::optional<uint16_t>> item_or_turn(Context& context, uint16_t& buttons) {
    // The draw is made whatever the bearing, so the stream advances equally for a target ahead or
    // aside. A bearing of 500 to 511 gets neither item nor turn, and `buttons` passes through
    // unchanged.
    const uint32_t s = (context.random.next(), context.random.seed);
    if (draws::sixteenth(s) && context.facing < 500) {
        const uint16_t chosen = MORVEK_TRY(context.choose_item(true, false));
        if (chosen & input::kTriangle) return std::optional<uint16_t>{chosen};
        buttons = chosen;
    } else if (context.facing >= kNearAngle) {
        return std::optional<uint16_t>{turn_toward(context.sight.angle)};
    }
    return std::optional<uint16_t>{};
}

// Up, or the buttons on 1 in 4.
uint16_t walk_or(Context& context, uint16_t buttons) {
    // Up replaces the buttons instead of joining them, so a pending turn survives only on the 1 in
    // 4.
    context.random.next();
    return draws::quarter(context.random.seed) ? buttons : input::kUp;
}

// After a likely roll: both kinds of item; Square without one or against a
// hurt target, else Triangle.
Result<uint16_t> strike_or_item(Context& context) {
    // The item roll comes first because it decides whether the target matters: a missing target is
    // an error only once an item was chosen. Against a hurt target the chosen item gives way to
    // Square.
    const uint16_t chosen = MORVEK_TRY(context.choose_item(true, true));
    if (!(chosen & input::kTriangle)) return input::kSquare;
    const Target target = MORVEK_TRY(context.target());
    return target.state == kHurt ? input::kSquare : input::kTriangle;
}

// Square, or the alternative attack on 1 in 4.
uint16_t strike(Context& context, uint16_t square) {
    // The alternative attack replaces `square` whole, including any turn the caller had merged
    // into it.
    context.random.next();
    return draws::quarter(context.random.seed) ? kAlternateAttack : square;
}

}  // namespace

// Handles distance in bands once engaged: above 5000 it leaves, 3000 to 5000 goes to `far`, 2000
// to 2999 to `middle`, and less to `close`. Of these, `far` and `close` may also set a motion,
// which is returned with the buttons.
Result<Decision> Melee::blade(Melee& melee, Context& context) {
    if (auto opened = MORVEK_TRY(opening(melee, context, Weapon::Blade))) return *opened;
    actor::Actor& actor = context.actor;
    if (!melee.engaged) {
        Decision step = MORVEK_TRY(close_in(melee, context, 3000));
        // Far out and nearly straight ahead, about 1 frame in 20 jumps forward. The others draw
        // again, and about 1 in 10 of those leaps if the ground allows, otherwise keeping the
        // walking step.
        if (context.sight.distance > kChargeDistance && context.facing < 100) {
            context.random.next();
            if (draws::r15(context.random.seed) % 20 == 0) {
                step.buttons = kJumpForward;
            } else {
                context.random.next();
                if (draws::r15(context.random.seed) % 10 == 0) step.buttons = leap_or(context, step.buttons);
            }
        }
        return step;
    }
    // The mask 0xEFFF drops Triangle from the held buttons, so an item press is not carried into
    // the frames between beats, while Square and the directions are.
    if (!on_beat(actor.motion.frame, 10)) {
        return pressing(MORVEK_TRY(context.between_decisions(actor.pad.held & 0xEFFF, 2000, false)));
    }
    const uint16_t t = side_turn(context.sight.angle);
    const int32_t d = context.sight.distance;
    std::optional<uint16_t> motion;
    uint16_t buttons = 0;
    if (d > kLeaveDistance) {
        buttons = MORVEK_TRY(leaving(melee, context, t, true));
        // A zero offset makes the next approach pick a fresh point beside the target.
        melee.offset = {};
    } else {
        // This decision still plays out in full; the cleared flag sends the next frame through the
        // walk again.
        if (context.flags & kBreaksOff) melee.engaged = false;
        if (d < 2000) {
            buttons = MORVEK_TRY(close(melee, context, motion, t));
        } else if (d >= 3000) {
            buttons = MORVEK_TRY(far(context, motion, t));
        } else {
            buttons = MORVEK_TRY(middle(context, t));
        }
    }
    return pressing(buttons, motion);
}

// Tries the kinds' own moves first, then a maneuver beyond 3900, then an item, and ends by adding
// Up or Down to the turn. Each stage that returns early leaves the later draws unmade.
Result<uint16_t> Melee::far(Context& context, std::optional<uint16_t>& motion, uint16_t buttons) {
    const int16_t kind = context.actor.kind;
    // 1.-2.
    if (kind == kTaunter && context.facing < kNearAngle) {
        context.random.next();
        if (draws::quarter(context.random.seed)) {
            motion = kTauntMotion;
            return buttons;
        }
    }
    if (kind == kDoubleStriker && context.facing <= 511) {
        context.random.next();
        if (draws::quarter(context.random.seed)) return kAlternateAttack;
    }
    if (context.facing < 500 && context.sight.distance > 3900) {
        const Decision move = MORVEK_TRY(context.maneuver(buttons));
        if (move.motion) motion = move.motion;
        return move.buttons;
    }
    // The draw precedes the bearing test and is made for every guard that gets here. An empty item
    // roll also wipes the turn held in `buttons`.
    context.random.next();
    if (draws::half(context.random.seed) && context.facing < 500) buttons = MORVEK_TRY(context.choose_item(true, false));
    // Against the player's attack the guard steps back now and then.
    if (buttons & input::kTriangle) return buttons;
    context.random.next();
    if (context.difficulty > 3) return fail(kInvalidDifficulty);
    // The remainder makes stepping back rarer as difficulty rises: certain to pass on 0, about 1
    // in 2 on 1, and 1 in 4 on 3. The player must also be holding Square and lie within 800 of the
    // heading.
    const bool backs_off = draws::r15(context.random.seed) % (context.difficulty + 1) == 0 &&
                           context.player_held < 0 && context.facing < 800;
    return uint16_t(buttons | (backs_off ? input::kDown : input::kUp));
}

Result<uint16_t> Melee::middle(Context& context, uint16_t buttons) {
    // Past this line the bearing is below 512, because wider ones have returned a turn.
    if (const auto ended = MORVEK_TRY(item_or_turn(context, buttons))) return *ended;
    if (below_half(context.actor)) {
        const bool take = MORVEK_TRY(context.likely());
        if (take) {
            // Called for the double striker too, although its answer is then replaced: the call's
            // draws and any error it returns still count.
            const uint16_t pressed = MORVEK_TRY(strike_or_item(context));
            return context.actor.kind == kDoubleStriker ? kAlternateAttack : pressed;
        }
    }
    // Checked before the state is compared, so that the 255 of a missing target ends in an error
    // instead of passing as an ordinary state.
    if (context.target_state == kNoTarget) return fail(kMissingTarget);
    if (context.target_state == kAttacking && magnitude(context.sight.player_angle) < kNearAngle) {
        return context.guard(buttons);
    }
    return walk_or(context, buttons);
}

// Works by bearing: below 200 strike or defend, below 512 defend, 1280 and more deal with a target
// behind, and between them use items, guard or strike. `motion` is set only for the taunt, which
// comes with no buttons.
Result<uint16_t> Melee::close(const Melee& melee, Context& context, std::optional<uint16_t>& motion,
                              uint16_t buttons) {
    const int32_t m = magnitude(context.sight.player_angle);
    const bool waited = uint64_t(melee.attack_delay) > 10 * context.difficulty;
    if (context.facing < 200) {
        // On difficulties 0 and 1 a guard need not wait if the player's angle is beyond 512. The
        // roll is drawn only when one of the two conditions holds; a failed roll falls to
        // defending.
        if (waited || (m > 512 && context.difficulty <= 1)) {
            const bool attack = MORVEK_TRY(context.likely());
            if (attack) return strike(context, input::kSquare);
        }
        return context.defend(buttons);
    }
    if (context.facing < kNearAngle) return context.defend(buttons);
    if (context.facing >= 1280) {
        const int16_t kind = context.actor.kind;
        // A target behind is answered without any draw. The sweeper swings at every distance that
        // reaches this band, the short-reach kind only under 1000, and the rest turn or walk.
        if ((kind == kShortReach && context.sight.distance < 1000) || kind == kSweeper) return kAlternateAttack;
        if (m < kNearAngle) return input::kUp;
        return context.sight.angle > 0 ? input::kRight : input::kLeft;
    }
    if (below_half(context.actor)) {
        const bool take = MORVEK_TRY(context.likely());
        if (take) {
            const uint16_t chosen = MORVEK_TRY(context.choose_item(true, false));
            if (chosen & input::kTriangle) return chosen;
            if (context.actor.kind == kTaunter) {
                context.random.next();
                if (draws::quarter(context.random.seed)) {
                    motion = kTauntMotion;
                    return uint16_t(0);
                }
            }
            return input::kSquare;
        }
    }
    if (context.target_state == kNoTarget) return fail(kMissingTarget);
    if (context.target_state == kAttacking && m < kNearAngle) return context.guard(buttons);
    if (waited) {
        const bool attack = MORVEK_TRY(context.likely());
        // The turn is kept with Square because the target is 512 to 1279 off the heading here.
        if (attack) return strike(context, uint16_t(buttons | input::kSquare));
    }
    return buttons;
}

// Follows the blade's pattern with `close_combat` below 3000, its own rolls from 4000 to 5000, and
// an item, strike or walk between. Leaving uses the potion or the turn, never a support item.
Result<Decision> Melee::heavy(Melee& melee, Context& context) {
    if (auto opened = MORVEK_TRY(opening(melee, context, Weapon::Heavy))) return *opened;
    actor::Actor& actor = context.actor;
    if (!melee.engaged) {
        Decision step = MORVEK_TRY(close_in(melee, context, 3000));
        // Requiring frame 0 limits the jump to one roll of about 1 in 5 per pass of the motion,
        // where the blade rolls on every walking frame.
        if (context.sight.distance > kChargeDistance && context.facing < 100 && actor.motion.frame == 0) {
            context.random.next();
            if (draws::r15(context.random.seed) % 5 == 0) step.buttons = kJumpForward;
        }
        return step;
    }
    // Square and Triangle are not carried over.
    if (!on_beat(actor.motion.frame, 10)) {
        return pressing(MORVEK_TRY(context.between_decisions(actor.pad.held & 0x6FFF, 3000, false)));
    }
    const uint16_t t = side_turn(context.sight.angle);
    const int32_t d = context.sight.distance;
    if (d > kLeaveDistance) {
        const uint16_t buttons = MORVEK_TRY(leaving(melee, context, t, false));
        melee.offset = {};
        return pressing(buttons);
    }
    if (context.flags & kBreaksOff) melee.engaged = false;
    if (d < 3000) return pressing(MORVEK_TRY(context.close_combat(melee.attack_delay, 200, t)));
    if (d > 3999) {
        context.random.next();
        // One seed serves both branches below. Nearly facing the target, half the rolls try the
        // leap and a quarter rush; the remaining quarter drinks the potion if it applies, or else
        // taunts 1 time in 4, which is 1 in 16 overall without a potion.
        const uint32_t v = context.random.seed;
        if (context.facing >= 500) return pressing(uint16_t(t | (draws::half(v) ? input::kUp : 0)));
        if (draws::half(v)) return pressing(leap_or(context, t));
        context.random.next();
        if (draws::half(context.random.seed)) return pressing(context.command(kRushCommand));
        if (const auto healed = potion(context)) return pressing(*healed);
        context.random.next();
        return pressing(t, draws::quarter(context.random.seed) ? std::optional<uint16_t>{kTauntMotion} : std::nullopt);
    }
    // 3000 to 3999.
    uint16_t buttons = t;
    if (const auto ended = MORVEK_TRY(item_or_turn(context, buttons))) return pressing(*ended);
    if (!below_half(actor)) return pressing(walk_or(context, buttons));
    const bool take = MORVEK_TRY(context.likely());
    if (!take) return pressing(walk_or(context, buttons));
    const uint16_t pressed = MORVEK_TRY(strike_or_item(context));
    // Only a plain Square may turn into the alternative attack; a chosen item goes out as it is,
    // without the extra draw.
    if (pressed == input::kSquare && actor.kind == kHeavySwinger) {
        context.random.next();
        if (draws::half(context.random.seed)) return pressing(kAlternateAttack);
    }
    return pressing(pressed);
}

// Differs from the other two in being able to engage without walking, in letting
// `between_decisions` issue commands, and in leaving the fight beyond 4000 instead of 5000.
Result<Decision> Melee::unarmed(Melee& melee, Context& context) {
    if (auto opened = MORVEK_TRY(opening(melee, context, Weapon::Unarmed))) return *opened;
    actor::Actor& actor = context.actor;
    if (!melee.engaged) {
        if (context.sight.distance >= 2500 || context.facing >= 1000) {
            Decision step = MORVEK_TRY(close_in(melee, context, 2000));
            if (context.sight.distance > kLeaveDistance && context.facing < 100) {
                context.random.next();
                if (draws::thirty_second(context.random.seed)) step.buttons = input::kUp;
            }
            return step;
        }
        // Already within 2500 and a bearing of 1000, the guard waits for the beat and opens with
        // an attack. This path does not pass through `close_in`, so `attack_delay` is not reset
        // here.
        if (!on_beat(actor.motion.frame, 10)) return Decision{};
        melee.engaged = true;
        return pressing(turning_attack(context.sight.angle, 500));
    }
    if (!on_beat(actor.motion.frame, 10)) {
        return pressing(MORVEK_TRY(context.between_decisions(actor.pad.held & 0xEFFF, 2000, true)));
    }
    const uint16_t t = side_turn(context.sight.angle);
    const int32_t d = context.sight.distance;
    if (d > 4000) {
        // The offset stays: an unarmed fighter comes back to the same point.
        const uint16_t buttons = MORVEK_TRY(leaving(melee, context, t, true));
        // Beyond 5000 Up takes the place of the answer, but `leaving` has run by then: its draws
        // are made and `engaged` is cleared.
        return pressing(d > kLeaveDistance ? input::kUp : buttons);
    }
    if (context.flags & kBreaksOff) melee.engaged = false;
    if (d < 2000) return pressing(MORVEK_TRY(context.close_combat(melee.attack_delay, 300, t)));
    if (d >= 3000) {
        if (actor.kind == kBrawler) {
            context.random.next();
            if (draws::half(context.random.seed)) {
                if (context.facing < kNearAngle) return pressing(kAlternateAttack);
                return pressing(context.sight.angle <= 0 ? uint16_t(input::kSquare | input::kLeft)
                                                         : uint16_t(input::kSquare | input::kRight));
            }
        }
        if (context.facing < 500 && d > 3500) {
            Decision move = MORVEK_TRY(context.maneuver(t));
            return move;
        }
        context.random.next();
        // From 3000 to 3500 and nearly facing, half the decisions jump, a quarter walk, and a
        // quarter use a grenade, or smoke if no grenade is carried. The draw is made even when the
        // bearing rules out the jump.
        if (context.facing < 500 && draws::half(context.random.seed)) return pressing(kJumpForward);
        context.random.next();
        if (draws::half(context.random.seed)) return pressing(uint16_t(t | input::kUp));
        if (context.facing < 500) {
            for (const uint8_t number : {item::kGrenade, item::kSmoke}) {
                if (context.ready(number)) return pressing(MORVEK_TRY(context.select_item(number)));
            }
        }
        return pressing(t);
    }
    // 2000 to 2999.
    uint16_t buttons = t;
    if (const auto ended = MORVEK_TRY(item_or_turn(context, buttons))) return pressing(*ended);
    if (below_half(actor)) {
        const bool take = MORVEK_TRY(context.likely());
        if (take) return pressing(MORVEK_TRY(strike_or_item(context)));
    }
    if (context.target_state == kAttacking && magnitude(context.sight.player_angle) < kNearAngle) {
        return pressing(MORVEK_TRY(context.guard(buttons)));
    }
    return pressing(walk_or(context, buttons));
}

// Runs motions through `apply_motion` at once instead of returning them, so the frame and loop
// counts read near the end already reflect them. The returned decision carries only buttons and
// the approach step's `forced` flag.
Result<Decision> Melee::approach_combat(Melee& melee, Context& context,
                                        const std::function<morvek_assets::Status(int16_t)>& apply_motion) {
    actor::Actor& actor = context.actor;
    // 1.-2.
    const uint8_t c = MORVEK_TRY(context.category());
    const bool archer = c == 4;
    if (actor.state == actor::State::Attack) {
        return pressing(MORVEK_TRY(context.combo(archer ? 20000 : 3000, archer ? 500 : 1200)));
    }
    if (actor.state == actor::State::Item) return Decision{};
    const int32_t& distance = context.sight.distance;
    // Within range any verdict but Hidden becomes Unchanged; a hidden target stays hidden at every
    // distance.
    if (distance < (archer ? 14000 : 10000) && context.visibility != sight::Visibility::Hidden) {
        context.visibility = sight::Visibility::Unchanged;
    }
    const int32_t far_range = archer ? 4000 : context.rules.reach[c];
    const int32_t near_range = context.rules.approach[c];
    if (context.target_state == kNoTarget) return fail(kMissingTarget);
    Decision step;
    if (context.target_flags & kApproachable) {
        if (!melee.engaged) {
            step = MORVEK_TRY(context.approach(melee, near_range - 200));
            // A step with buttons ends the frame as plain walking. Under 0x80000 it continues
            // instead, and those buttons become the starting value of `b`, unless the turn below
            // replaces them.
            if (step.buttons != 0 && !(context.flags & kClosesAtOnce)) return step;
            melee.engaged = true;
        }
    } else {
        melee.engaged = false;
    }
    uint16_t b = step.buttons;
    if (magnitude(context.sight.angle) > 200) b = context.sight.angle >= 201 ? input::kRight : input::kLeft;
    // All three limits must be met to count as far. With a `far_range` of 4000 and a `near_range`
    // of 3000, a target at 3500 is still handled as near.
    if (distance >= 2000 && distance >= far_range && distance >= near_range) {
        context.random.next();
        if (draws::half(context.random.seed)) {
            if (context.facing <= 399 && on_beat(actor.motion.frame, 8)) {
                if (distance < near_range + 1000 && actor.motion.loops > 2) {
                    b |= MORVEK_TRY(context.choose_item(true, false));
                } else if ((distance > near_range + 800 || magnitude(context.sight.player_angle) >= 1401) &&
                           context.player_held >= 0 && actor.motion.loops >= 3) {
                    b |= MORVEK_TRY(context.choose_item(false, true));
                }
            } else if (context.facing >= 1201 && context.player_held < 0x1000 && on_beat(actor.motion.frame, 8)) {
                b = MORVEK_TRY(context.select_item(item::kCaltrops));
            }
        }
    } else if (context.facing < 200) {
        const bool attack = MORVEK_TRY(context.likely());
        // The second draw is made only after a likely roll, and `strike` then makes a third. A
        // quarter of the likely rolls strike; the others defend.
        if (attack && (context.random.next(), draws::quarter(context.random.seed))) {
            b = strike(context, input::kSquare);
        } else {
            b = MORVEK_TRY(context.defend(b));
        }
    } else if (context.facing < kNearAngle) {
        b = MORVEK_TRY(context.defend(b));
    } else {
        std::optional<uint16_t> motion;
        // The bearing is at least 512 here, so the facing branches of `close` do not come into
        // play.
        b = MORVEK_TRY(close(melee, context, motion, b));
        if (motion) MORVEK_TRY(apply_motion(int16_t(*motion)));
    }
    // The archer snaps onto its target as it shoots.
    if (archer && (b & input::kSquare)) {
        // The alternative attack contains the Square bit, so it snaps the archer too. The yaw
        // takes the angle before it is cleared.
        actor.rotation.y = w::add16(actor.rotation.y, context.sight.angle);
        context.sight.angle = 0;
    }
    // Read after a motion applied above.
    bool taunt = false;
    if (actor.motion.frame == 0 && b == 0) {
        context.random.next();
        taunt = draws::thirty_second(context.random.seed);
    }
    // More than five loops of one motion force the taunt even when buttons were chosen; the draw
    // serves only idle guards at frame 0.
    if (taunt || actor.motion.loops > 5) MORVEK_TRY(apply_motion(kTauntMotion));
    // Removes Square alone, and only if the pad already holds it, so that an attack is a new
    // press. With 0x8010 held the mask is 0x7FFF and 0x8020 becomes 0x0020; with nothing held the
    // mask is 0xFFFF.
    b &= uint16_t(~actor.pad.held | 0x7FFF);
    Decision decision;
    decision.forced = step.forced;
    decision.buttons = b;
    return decision;
}

}  // namespace morvek_core::morvek2::ai::combat
