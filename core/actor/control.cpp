// The per-update control of an actor: its pad read into commands and a held
// mask, the floor and water checks, the hit pass, the guard stance or the
// handler of its state, the entry of what that asks for, the motion step and
// the integration of the position. Also the handlers of the Normal, Action
// and Transition states, the return to idle, the AI programs and cinematic
// entry.
#include <algorithm>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/actor/steps.h"
#include "core/motion/sampling.h"
#include "core/visibility.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::motion::Clip;
using state::State;
namespace wrap = morvek_assets::wrap;
using namespace button;

namespace {

// Heights above the floor beyond which an actor is falling.
constexpr int32_t kFallHeight = 1001;
// The visibility-test bits share the model's flag word; the rest is cleared.
constexpr uint16_t kVisibilityTests = 0x001E;
// Only opens the choice of a step in guard_stance. The step itself comes from the held mask, so a
// trigger with no direction held picks nothing.
constexpr uint16_t kAnyDirectionOrR1 = 0xF008;
// Bit 16 of the generator's seed: the coin some draws read instead.
constexpr uint32_t kCoinBit = 0x10000;
constexpr uint16_t kFalling = 0x0803;

// Either flag alone is enough to drop a draw or sheathe the player asked for.
bool halted(const ai::Intelligence& intel) { return intel.cinematic_hold || intel.action_halt != ai::Halt::Off; }

// The first held direction in the order up, down, left, right, as the row
// gives it; none without a direction.
std::optional<uint16_t> by_direction(uint16_t held, const std::array<uint16_t, 4>& row) {
    // The tests run in row order, so up wins over a right held with it: the row 0x0607, 0x0604,
    // 0x0606, 0x0605 then gives 0x0607.
    if (held & kUp) return row[0];
    if (held & kDown) return row[1];
    if (held & kLeft) return row[2];
    if (held & kRight) return row[3];
    return std::nullopt;
}

// Has to run after the position is integrated, so that the model carries the new place. Clearing
// the flags also ends what this update left in them. An actor whose root is outside the scene's
// models is passed over.
void place_root(Actor& a, Context& ctx) {
    if (a.root_model >= ctx.scene.models.size()) return;
    scene::Model& root = ctx.scene.models[a.root_model];
    root.set_local(a.root(ctx.math));
    root.flags &= kVisibilityTests;
}

morvek_assets::Error not_implemented_transition(uint16_t action) {
    return fail(format("State transition 0x{:x} is not implemented yet", action));
}

}  // namespace

// Gates what the player may do only while at rest: using the bandage and asking for a draw or
// sheathe. The ranges have gaps, so 0x0505 counts as idle while 0x0503 and 0x0601 do not.
bool is_idle_action(uint16_t a) {
    return a <= 0x0002 || a == 0x0200 || a == 0x0201 || a == 0x0501 || (a >= 0x0504 && a <= 0x0506) ||
           a == 0x0600 || a == 0x0602 || (a >= 0x0B00 && a <= 0x0B04);
}

// ---------------------------------------------------------------------------
// The update

Result<bool> Actor::control(Context& ctx, std::span<const Command> commands, const Vector3<int32_t>& center,
                            ActionContext& actx) {
    ai::Intelligence& intel = actx.intelligence;
    const bool player = id == actx.player;
    const bool hold = intel.cinematic_hold;

    // The player's wound.
    if (player && bleeding) {
        // The bandage needs a living player at rest on the floor, outside scripts and not aiming.
        // The wound ticks either way; these conditions only set the flag it is given.
        const bool bandage = health >= 1 && is_idle_action(code(motion.action)) && map.height < 1 && !scripted &&
                             !aiming;
        bleeding->tick(health, bandage, hold || intel.action_halt != ai::Halt::Off || scripted, invulnerable);
    }

    // 2, 3. The command of the pad's stream and the held mask.
    const uint16_t command = pad.consume(commands);
    // A copy, so that L1 hides the directions from the handlers while pad.held keeps them for code
    // that reads the pad directly.
    uint16_t held = pad.held;
    if (held & kL1) held &= uint16_t(~kDirections);

    // Terrain checks, or the hit pass.
    std::optional<Answer> pending;
    // A struck actor skips all the floor, water and hang checks of this update, even when the
    // conditions for the hit pass below are not met.
    if (!(attribute & kStruck)) {
        const uint16_t a = code(motion.action);
        const State st = status;
        const bool water = (map.attributes & 0x0004) != 0;
        // Tested first because 0x070F is started in the middle of a fall. Further down the chain
        // its height would count as a lost floor and put the actor back into kFalling.
        if (a == 0x070F) {
            if (water) (void)MORVEK_TRY(swim_check(ctx, actx));
        } else if (a == kFalling || (st == State::Jump && map.height >= 1)) {
            (void)MORVEK_TRY(hang_check(ctx));
        } else if (map.height < kFallHeight || (attribute & kNoFall) || st == State::Grapple || st == State::Hang ||
                   st == State::CeilingHang || st == State::Damaged || st == State::Dead ||
                   (st == State::Crouch && motion.loops == 0)) {
            // Reached at heights up to 1000, and at any height by an actor with kNoFall or in one
            // of the states listed. A crouch is spared only while its loops are 0.
            if (water) (void)MORVEK_TRY(swim_check(ctx, actx));
        } else {
            // The floor is lost: slide off along the slope and fall.
            motion.mask = 0x7FFF;
            // Bounds the index before the slope table is read; a corner mask past its end stops
            // the update with an error.
            if (map.higher >= ctx.directions.directions.size()) return fail("Invalid terrain probe corners");
            const auto& step = ctx.directions.directions[map.higher];
            const int32_t width = MORVEK_TRY(character(ctx.assets))->width();
            // A quarter of the width along the slope, shifted after the multiplication: a step of
            // 1 and a width of 402 give 100, a step of -1 gives -101, since the shift rounds down.
            position.x = wrap::add32(position.x, wrap::mul32(step[0], width) >> 2);
            position.z = wrap::add32(position.z, wrap::mul32(step[1], width) >> 2);
            // A scripted actor still slides off the edge but keeps the action its script gave it.
            if (!scripted) (void)MORVEK_TRY(enter(ctx, kFalling, 0));
            // Looks at the state left after the entry above, so it acts only on an actor that is
            // still crouching: a count of 10 becomes 5.
            if (status == State::Crouch) motion.count = int16_t(motion.count >> 1);
            MORVEK_TRY(clear_attack(ctx, 3));
            (void)MORVEK_TRY(hang_check(ctx));
        }
    } else if (health >= 1 && !hold && code(motion.action) != 0x0301) {
        // Not entered here. The answer waits until the state's handler has run, because an attack
        // may have a request of its own that goes first.
        pending = MORVEK_TRY(damage_control(ctx, actx));
    }

    // Runs before the handler and again after the entry, so the second call sees the action that
    // the entry left.
    walking_motion(ctx, actx);

    // A draw or sheathe the player asked for.
    std::optional<Answer> answer;
    if (sheathing && sheathing->requested) {
        // Cleared before the conditions are tested: a request made in the middle of another action
        // is lost, not kept for later.
        sheathing->requested = false;
        if (player && is_idle_action(code(motion.action)) && health >= 1 && map.height < 1 && !scripted &&
            !halted(intel))
            answer = Answer{uint16_t((attribute & kWeaponDrawn) ? 0x080F : 0x080E), 1};
    }

    // The guard stance, or the state's handler.
    bool run_entry = true;
    // An accepted draw or sheathe takes the place of both the guard stance and the handler for
    // this update.
    if (!answer) {
        if (guard_input(actx.player, intel)) {
            answer = MORVEK_TRY(guard_stance(ctx, actx, held));
        } else {
            const int32_t x = center.x, z = center.z;
            const State st = status;
            // Must come before the switch, which dereferences named() and has cases only for
            // states with a name.
            if (st.is_unsupported())
                return fail(format("Actor state 0x{:x}, motion 0x{:x} is not implemented yet", uint16_t(st.number()),
                                   code(motion.action)));
            switch (*st.named()) {
                case State::Normal: answer = MORVEK_TRY(normal(ctx, actx, held, command, x, z)); break;
                case State::Action: answer = MORVEK_TRY(action(ctx, actx, held)); break;
                case State::Walk: answer = MORVEK_TRY(walk(ctx, actx, held, x, z)); break;
                case State::Swim: answer = MORVEK_TRY(swim(ctx, actx, held)); break;
                case State::Grapple: answer = MORVEK_TRY(grapple_control(ctx, actx)); break;
                case State::Engage: answer = MORVEK_TRY(engage(ctx, actx, held, command, x, z)); break;
                case State::Chase: answer = MORVEK_TRY(chase(ctx, actx, held, command, x, z)); break;
                case State::Attack: answer = MORVEK_TRY(attack_control(ctx, actx, held)); break;
                case State::Transition: answer = MORVEK_TRY(state(ctx, actx, held)); break;
                case State::Jump: answer = MORVEK_TRY(jump(ctx, actx, held)); break;
                case State::Hang: answer = MORVEK_TRY(hang(ctx, held, actx.player)); break;
                case State::Crouch: answer = MORVEK_TRY(crouch(ctx, actx, held, command)); break;
                case State::Wall: answer = MORVEK_TRY(wall(ctx, actx, held, command)); break;
                // No handler runs here, and with the entry switched off the action stays as it is.
                case State::CeilingHang: run_entry = false; break;
                case State::AimShuriken: answer = MORVEK_TRY(shuriken_control(ctx, actx)); break;
                case State::UseItem: answer = MORVEK_TRY(item_control(ctx, actx)); break;
                case State::Damaged: answer = MORVEK_TRY(damaged(ctx, actx)); break;
                case State::Dead: answer = MORVEK_TRY(dead(ctx, actx)); break;
            }
        }
    }

    // Entering what was asked for.
    if (run_entry && answer) {
        // The hit pass counts only for an attack whose handler asked for nothing. A request of the
        // handler wins, and in other states the pending answer is not read.
        if (answer->keeps() && status == State::Attack && pending) answer = pending;
        // Handlers also run for scripted actors, with their side effects on velocity, sound and
        // weapons; only the action they ask for is dropped.
        if (!answer->keeps() && !scripted) (void)MORVEK_TRY(enter(ctx, answer->action, answer->mode));
    }

    walking_motion(ctx, actx);
    if (root_model < ctx.scene.models.size()) {
        scene::Model& root = ctx.scene.models[root_model];
        // Only the translation is brought up to date for the visibility test and the pose below.
        // The rotation follows in place_root, once the position has been integrated.
        Matrix local = root.local;
        local.translation = position;
        root.set_local(local);
    }

    // Visible actors sample their pose; hidden ones only when they must.
    bool visible = false;
    const bool frozen = ctx.view.step == drawing::Step::Skipped;
    if (!frozen) {
        // The player is never tested against the view. On a skipped drawing step this is not
        // reached, so even the player counts as not visible.
        visible = player;
        if (!player) {
            const auto seen = MORVEK_TRY(visibility::model(ctx.scene, ctx.camera.view, root_model));
            if (seen.class_ != visibility::Class::Hidden) {
                ctx.view.far = seen.class_ == visibility::Class::Far;
                visible = true;
            }
        }
        // A hidden actor, or a skipped step, leaves draw_fog at its last value.
        if (visible) draw_fog = ctx.view.far;
    }
    // Wider than visible, which alone is returned: an attacking actor gets its pose even out of
    // view.
    const bool sampled = visible || status == State::Attack || actx.roster.keep_all_active;

    // The motion step.
    const bool held_pose = motion.loops < 0;
    if (ctx.poses) ctx.poses->use(ctx.assets.motions, ctx.math);
    (void)MORVEK_TRY(motion.play_sampled(ctx.assets.clips(), ctx.math.tables().motion_basis, sampled,
                                         morvek_core::motion::sample, ctx.poses));
    // A pose held with negative loops is not published again. held_pose was read before the step,
    // so a clip whose loops turn negative during the step still publishes this once.
    if (sampled && !held_pose) {
        const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
        MORVEK_TRY(motion.pose.publish(ctx.scene, models, ctx.math, motion.mask, clip.bones.size(),
                                       ctx.poses ? ctx.poses->last(ctx.math) : nullptr));
    }

    // Integration.
    previous = position;
    // previous now holds the place before this step; terrain_contact puts the body back there when
    // it meets an edge with no floor under it. The sums use the wrapping helpers, as coordinates
    // do elsewhere.
    position.x = wrap::add32(position.x, velocity[0]);
    position.y = wrap::add32(position.y, velocity[1]);
    position.z = wrap::add32(position.z, velocity[2]);
    place_root(*this, ctx);
    return visible;
}

// Stops the actor on the ground plane, then picks one action from the circle setting, the buttons
// and whether the weapon is drawn. It enters nothing itself: control does that with the answer.
Result<Answer> Actor::guard_stance(Context& ctx, ActionContext& actx, uint16_t held) {
    const ai::Intelligence& intel = actx.intelligence;
    const uint16_t current = code(motion.action);
    const bool drawn = (attribute & kWeaponDrawn) != 0;
    const auto with_motion = [&](uint16_t choice) -> Result<Answer> {
        // Without this test the running stance would be asked for, and entered anew, in each
        // update of the guard.
        if (choice == current) return Answer::keep();
        // A negative id means the actor has no such motion; it then stays in its current action.
        if (MORVEK_TRY(motion_id(ctx, choice)) < 0) return Answer::keep();
        return Answer{choice, 1};
    };
    velocity[0] = 0;
    velocity[2] = 0;
    const auto circle = intel.circle_action;
    // An imported moveset uses this scheme for every circle setting except Crouch.
    if (circle == input::CircleAction::Guard ||
        (circle != input::CircleAction::Crouch && imported_moveset)) {
        if ((held & kCircle) && status == State::Crouch)
            return with_motion(by_direction(held, {0x0B05, 0x0B06, 0x0B08, 0x0B07}).value_or(0x0B00));
        // Steps and the crouch are open only from 0x0506. With up held in another action, the
        // first update asks for 0x0506 and the next one for 0x0607.
        uint16_t choice = 0x0506;
        if (current == 0x0506) {
            if (held & kCircle)
                choice = 0x0B00;
            else
                choice = by_direction(held, {0x0607, 0x0604, 0x0606, 0x0605}).value_or(0x0506);
        }
        return with_motion(choice);
    }
    // The trigger opens the choice but held makes it: right pressed while up is still held gives
    // the step for up.
    if (pad.trigger & kAnyDirectionOrR1) {
        const std::array<uint16_t, 4> row =
            (held & kCircle) ? std::array<uint16_t, 4>{0x0B05, 0x0B06, 0x0B08, 0x0B07}
            : drawn          ? std::array<uint16_t, 4>{0x0607, 0x0604, 0x0606, 0x0605}
                             : std::array<uint16_t, 4>{0x0202, 0x0203, 0x0205, 0x0204};
        const auto choice = by_direction(held, row);
        if (!choice) return Answer::keep();
        // Unlike with_motion, this does not compare with the current action, so the same step can
        // be asked for again while it runs.
        if (MORVEK_TRY(motion_id(ctx, *choice)) < 0) return Answer::keep();
        return Answer{*choice, 1};
    }
    uint16_t stance = (held & kCircle) ? 0x0B00 : drawn ? 0x0501 : 0x0000;
    // The motion is looked up here because with_motion would keep the current action if it were
    // missing; this way the stance falls back to 0x0000.
    if (!(held & kCircle) && !drawn && intel.guard_draw && MORVEK_TRY(motion_id(ctx, 0x080E)) >= 0)
        stance = 0x080E;
    return with_motion(stance);
}

// ---------------------------------------------------------------------------
// Normal, Action and Transition

Result<Answer> Actor::normal(Context& ctx, ActionContext& actx, uint16_t held, uint16_t command, int32_t x,
                             int32_t z) {
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    // Turning and standing only propose an answer. The drawn weapon, the commands and the buttons
    // below can replace it, and it is returned when none of them does.
    Answer answer = Answer::keep();

    // Turning in place.
    if (a == 0x0001 || a == 0x0002) {
        if (motion.count == 1) MORVEK_TRY(actx.voice(*this, ctx.camera, id, 16));
        // A turn lasts only while the direction that began it is held; releasing it or changing
        // sides goes back to standing first.
        const bool right = a == 0x0001 && (held & kRight);
        const bool left = a == 0x0002 && (held & kLeft);
        if (right || left) {
            const int16_t turn = MORVEK_TRY(character(ctx.assets))->turn();
            rotation[1] = right ? wrap::add16(rotation[1], turn) : wrap::sub16(rotation[1], turn);
        } else {
            answer = {0x0000, 1};
        }
    }

    // Standing.
    if (a == 0x0000) {
        // Returns at once, so an actor other than the player reads neither commands nor single
        // buttons while it holds L2. The kept answer carries 0x0100, but control does not enter
        // it.
        if (!player && (held & kL2)) {
            if (held & kDown) return Answer{0x0102, 1};
            if (held & kRight) return Answer{0x0101, 1};
            if (held & kLeft) return Answer{0x0106, 1};
            return (held & kUp) ? Answer{0x0100, 1} : Answer::keep(0x0100);
        }
        if (held & kRight) {
            answer = {0x0001, 0};
        } else if (held & kLeft) {
            answer = {0x0002, 0};
        } else if (motion.count == 0) {
            // Drawn only when the count is 0, not in each update, and a second time only when the
            // roll is a multiple of 100. Adding or removing a draw would shift the numbers of
            // everything that shares this generator.
            const int32_t roll = ctx.random.next();
            if (roll % 100 == 0) {
                (void)ctx.random.next();
                const uint16_t fidget = (ctx.random.seed & kCoinBit) ? 0x0104 : 0x0105;
                // With moveset_variant the fidget is carried in the answer under the keep mode
                // instead of being asked for.
                answer = {fidget, uint8_t(moveset_variant ? Answer::kKeep : 1)};
            }
        }
    }

    // A drawn weapon stands in its stance.
    if (attribute & kWeaponDrawn) return Answer{0x0501, 1};

    // The sheathing feature's unarmed attacks.
    if (sheathing && (pad.trigger & kSquare)) return attack_input(ctx, actx, held, answer.action, answer.mode);

    // Commands, then single buttons.
    switch (command) {
        // The same four steps as the unarmed row of guard_stance, in its order: command 3 gives
        // 0x0205, the entry for left.
        case 1: return Answer{0x0202, 1};
        case 2: return Answer{0x0203, 1};
        case 3: return Answer{0x0205, 1};
        case 4: return Answer{0x0204, 1};
        case 0: break;
        // An unlisted command ends here with the proposed answer; the single buttons are read only
        // when there is no command.
        default: return answer;
    }
    if (pad.trigger & kCross) return start_jump(ctx, actx, held, x, z);
    if (pad.trigger & kTriangle) return selected_item(ctx, actx, answer.action, answer.mode);
    if (held & kCircle) return Answer{0x0B00, 1};
    if (held & kUp) return Answer{0x0200, 1};
    if (held & kDown) return Answer{0x0201, 1};
    // Reached only without the sheathing feature, which has already taken square above, and with
    // circle, up and down all released.
    if (pad.trigger & kSquare) return Answer{0x080E, 1};
    return answer;
}

Result<Answer> Actor::action(Context& ctx, ActionContext& actx, uint16_t held) {
    const uint16_t a = code(motion.action);
    const auto back = [&]() -> Result<Answer> { return Answer{MORVEK_TRY(return_normal(ctx, actx.player)), 1}; };
    switch (a) {
        case 0x0100: {
            if (motion.count == 1) {
                MORVEK_TRY(clear_attack(ctx, 3));
                MORVEK_TRY(recover_blade(ctx.assets.characters, ctx.camera, actx));
            }
            // Loops above 0 with the count back at 0 means the clip has just run through. A
            // duration of 30 puts the count at 29. play_pose comes before loops turns -1, since
            // control does not publish a held pose.
            if (motion.loops > 0 && motion.count == 0) {
                // The pose holds on its last frame.
                const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
                motion.count = wrap::sub16(clip.duration, 1);
                MORVEK_TRY(play_pose(ctx));
                motion.loops = -1;
                velocity[0] = 0;
                velocity[2] = 0;
            }
            if (held != 0 && motion.loops == -1 && !scripted) {
                (void)MORVEK_TRY(enter(ctx, 0x100C, 1));
                // Set after the entry, which is why the action is entered here and not through the
                // answer. The keep that follows stops control from entering anything more.
                motion.count = -15;
            }
            return Answer::keep();
        }
        case 0x0101:
            // Input is ignored until the clip has run through once.
            if (held != 0 && motion.loops != 0) return back();
            return Answer::keep();
        case 0x0104:
        case 0x0105:
            // Losing health or a set low bit of attribute breaks the fidget off before its end.
            if (health != max_health || (attribute & 0x0001)) return back();
            if (motion.count == 1) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 15));
                return Answer::keep();
            }
            if (finished(motion)) return back();
            return Answer::keep();
        case 0x0106:
            if (motion.count == 1) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 6));
                return Answer::keep();
            }
            if (finished(motion)) return Answer{0x080E, 1};
            return Answer::keep();
        default:
            if (finished(motion)) return back();
            return Answer::keep();
    }
}

Result<Answer> Actor::state(Context& ctx, ActionContext& actx, uint16_t held) {
    (void)held;
    const uint16_t a = code(motion.action);
    const bool player = id == actx.player;
    const auto look = [&]() -> Status {
        if (player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*this), ctx.math));
        return {};
    };
    switch (a) {
        case 0x0801: {
            const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
            // For a duration of 41 this is count 20; the finished test catches a clip whose count
            // never equals the half.
            if (motion.count == clip.duration / 2 || finished(motion)) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 19));
                return Answer{0x0600, 1};
            }
            return Answer::keep(0x0600);
        }
        case kFalling: {
            // From rest, at 20 a step, gravity passes 200 on the eleventh step. Moving the count
            // to -30 makes a landing now give 0x0804 instead of the soft return to idle.
            if (motion.count < -54 && velocity[1] > 200) motion.count = -30;
            if (map.height >= 1 && !(attribute & kMetFloor)) {
                if (motion.count < -45) {
                    // Halved in each update of the early fall: 80, 40, 20. The shift rounds down,
                    // so a speed of -1 stays -1.
                    velocity[0] = int16_t(velocity[0] >> 1);
                    velocity[2] = int16_t(velocity[2] >> 1);
                }
                if ((pad.trigger & kSquare) && velocity[1] > 0) return Answer{0x070F, 0};
                return Answer::keep();
            }
            // Landed: the longer the fall, the harder the landing.
            if (motion.count < -40) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, 25));
                MORVEK_TRY(look());
                return Answer{idle_of(*this), 1};
            }
            // Counts from -40 to -21 end here; from -20 on the landing is a hard one.
            if (motion.count <= -21) return Answer{0x0804, 0};
            // Only kinds 0x10 to 0x1F go on to the fall that hurts; the others get the heavy
            // landing without losing health.
            if ((kind & 0xF0) != 0x10) return Answer{0x0805, 0};
            (void)ctx.random.next();
            const uint16_t reaction = (ctx.random.seed & kCoinBit) ? 0x1007 : 0x1008;
            // Health stops at 0: 7 becomes 0, not -3. An invulnerable actor keeps its health but
            // still plays the reaction.
            if (!invulnerable) health = int16_t(std::max(0, health - 10));
            MORVEK_TRY(actx.voice(*this, ctx.camera, id, 8));
            actx.combat.request_life(id, health, max_health);
            return Answer{reaction, 0};
        }
        case 0x0804:
        case 0x0805:
        case 0x0806: {
            const auto rumble = a == 0x0804   ? effects::RumbleAction::Landing
                                : a == 0x0805 ? effects::RumbleAction::HeavyLanding
                                              : effects::RumbleAction::FlipLanding;
            if (motion.count == 1 && a != 0x0806 && player) {
                MORVEK_TRY(look());
                ctx.effects.rumble(actx.player, rumble, 255, 10, 0);
            }
            Answer answer = Answer::keep(0x0B09);
            if ((pad.held & kCircle) && motion.count < 5 && a != 0x0806 && (pad.trigger & kCross)) {
                // Half of the 4096 units of a full turn: circle held and cross pressed in the
                // first counts of the landing turn the actor to face the other way.
                rotation[1] = wrap::add16(rotation[1], 2048);
                answer = {0x0B09, 1};
            }
            if (finished(motion)) {
                MORVEK_TRY(look());
                return Answer{idle_of(*this), 1};
            }
            if (motion.count == 1) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, a == 0x0804 ? 25 : 26));
                ctx.effects.smoke_burst(position, 300, 12, 10, ctx.random);
                if (a == 0x0805)
                    ctx.effects.rumble(id, rumble, 255, 0, 30);
                else
                    ctx.effects.rumble(id, rumble, 255, 5, 0);
            }
            // Sheds a quarter in each update: 100, 75, 57. Because the shift rounds down, a
            // positive speed stops shrinking at 3 while a negative one reaches 0.
            velocity[0] = wrap::sub16(velocity[0], int16_t(velocity[0] >> 2));
            velocity[2] = wrap::sub16(velocity[2], int16_t(velocity[2] >> 2));
            return answer;
        }
        case 0x080E:
        case 0x080F: {
            const bool draw = a == 0x080E;
            const bool drawn = (attribute & kWeaponDrawn) != 0;
            const uint16_t settled = draw ? 0x0501 : 0x0000;
            const Clip& clip = *MORVEK_TRY(current_clip(ctx.assets));
            const auto& transitions = ctx.assets.weapons.transitions;
            if (const auto entry = transitions.find(clip.id); entry != transitions.end()) {
                // The weapon changes hands on the frame the table gives for this clip. The second
                // test avoids equipping again when the weapon is already where the action wants
                // it.
                if (motion.count == entry->second.frame && drawn != draw) {
                    MORVEK_TRY(clear_attack(ctx, 3));
                    MORVEK_TRY(equip(ctx, draw));
                    if (entry->second.sound) MORVEK_TRY(actx.voice(*this, ctx.camera, id, draw ? 0 : 1));
                }
                // Clips with a table entry always leave here; the steps below serve only clips
                // without one, which change the weapon at half their duration.
                return motion.loops != 0 ? Answer{settled, 1} : Answer::keep(settled);
            }
            if (motion.count == 1) {
                MORVEK_TRY(clear_attack(ctx, 3));
                // Kinds 2 to 6 go back to idle instead of drawing through a clip that has no table
                // entry.
                if (draw && kind >= 2 && kind <= 6) return Answer{MORVEK_TRY(return_normal(ctx, actx.player)), 1};
                if (draw == drawn) return Answer{settled, 1};
            }
            if (motion.count == clip.duration / 2) {
                MORVEK_TRY(actx.voice(*this, ctx.camera, id, draw ? 0 : 1));
                MORVEK_TRY(equip(ctx, draw));
                return Answer::keep();
            }
            if (!finished(motion)) return Answer::keep();
            if (draw && (attribute & 0x0003) == 0 && (!player || !sheathing)) {
                // An enemy that draws its weapon goes looking for the player.
                const Actor* target = player ? this : actx.roster.get(actx.player);
                // The roster does not hold the actor that is running its update, so the player
                // takes itself as target and only other actors look the player up.
                if (!target) return fail("Actor no longer exists");
                attribute |= kCombatMode | kAlarm;
                brain.chase = {target->position.x, target->position.z};
                brain.timer = 1;
            }
            return Answer{settled, 1};
        }
        case 0x0810:
            if (!finished(motion)) return Answer::keep();
            return Answer{MORVEK_TRY(return_normal(ctx, actx.player)), 1};
        case 0x0F03: return Answer::keep();
        // The error passes up through control, which then ends before the motion step and the
        // integration.
        default: return not_implemented_transition(a);
    }
}

// Only names the idle action; the caller has to put it into its answer. For the player it also
// sets the camera back to its normal mode.
Result<uint16_t> Actor::return_normal(Context& ctx, size_t player) {
    if (id == player) MORVEK_TRY(ctx.camera.normal(camera::Focus::of(*this), ctx.math));
    return idle_of(*this);
}

// A word that does not decode returns early, leaving the sight bit as it was. Otherwise the bit is
// set or cleared to match the program, so an earlier one leaves nothing behind.
Status Actor::setup_think(uint16_t word) {
    think = MORVEK_TRY(ai::programs::Programs::decode(word));
    if (ai::programs::Programs::no_ai(word))
        attribute &= uint16_t(~kSightOn);
    else
        attribute |= kSightOn;
    return {};
}

// Changes the motion directly instead of through enter. A script_kind found among the characters
// lends its motions; one that is not found falls back to the actor's own. False means that nothing
// was entered.
Result<bool> Actor::enter_cinematic(Context& ctx, uint16_t requested) {
    const auto& list = ctx.assets.characters;
    const Character* def = nullptr;
    if (script_kind) {
        const auto found =
            std::find_if(list.begin(), list.end(), [this](const Character& c) { return c.kind == *script_kind; });
        if (found != list.end()) def = &*found;
    }
    if (!def) def = MORVEK_TRY(character(ctx.assets));
    // A dead actor whose last pose is held stays down, whatever the scene asks for.
    if (status == State::Dead && motion.loops == -1) return false;
    if (motion.change(int16_t(requested), def->motions, ctx.assets.registrations, ctx.assets.clips()) ==
        morvek_core::motion::ClipChange::Missing)
        return false;
    // Follows the clip change, so a missing clip leaves the state and the velocity alone. The
    // velocity is worked out last, for the new motion.
    status = State::from_motion(int16_t(requested));
    MORVEK_TRY(motion_velocity(ctx));
    if (sheathing) MORVEK_TRY(equip(ctx, true));
    return true;
}

}  // namespace morvek_core::actor
