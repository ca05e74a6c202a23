// The body of the Item state: plays the use motion that the item press
// started, holds an aim while triangle stays down, finds throw directions,
// drives the grappling hook from the ground and heals, handing every deed
// to the item handler; then ends the use. The frame's item record is
// written back only when the whole body succeeded.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/item.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/item_use.h"

namespace morvek_core::morvek2::actor {

// Runs after the body's own action on the same frame and ends the use in one of two ways: Square
// cancels a held aim, or a motion that has run through recovers. It tests request.action and not
// the playing motion, so a request the body has just changed already counts here. The loops field
// carries the state: above 0 once the motion has run through, -1 while the body holds it.
template <class Handler>
Status Actor::finish_item(control::Request& request, control::item::ItemRecord& record, random::Random& random,
                          Handler&& handler) {
    namespace act = control::item::action;
    using control::item::ItemAction;
    // These must stay equal to the constants of the same names in item_state, which is declared
    // further down and so cannot be used here.
    constexpr uint16_t kAim = 0x0802, kDarts = 0x080B, kArrow = 0x080C;
    constexpr uint8_t kCancelSound = 6;
    constexpr uint16_t kAimView = 20;
    // Square over a held aim cancels the use.
    const uint16_t action = request.action;
    // Only a hold, marked by loops at -1, can be cancelled. If triangle was let go on this same
    // frame, the body has already requested the release action or put loops back to 0, so the use
    // goes on even with Square down.
    if ((action == kAim || action == kDarts || action == kArrow) && motion.loops == -1 &&
        (record.held & input::kSquare)) {
        // The item was taken at the press, so a cancelled use hands it back.
        inventory.refund();
        MORVEK_TRY(handler(*this, request, record, random, ItemAction{act::Sound{1, kCancelSound}}));
        MORVEK_TRY(handler(*this, request, record, random, ItemAction{act::Held{}}));
        // Only the focused actor drives the camera mode, and saved_mode holds the mode from before
        // the hold. If the mode has left the aim view by some other way, it stays as it is.
        if (record.is_focus && record.mode == kAimView) record.mode = record.saved_mode;
        // Turns the held motion into a finished one, so the test below recovers in this same call.
        // Left at -1, the motion would stay held.
        motion.loops = 1;
    }
    if (motion.loops > 0) return handler(*this, request, record, random, ItemAction{act::Recover{}});
    return {};
}

}  // namespace morvek_core::morvek2::actor

namespace morvek_core::morvek2::world::controls {

namespace item_state {

inline constexpr uint16_t kStart = 0x0800;
inline constexpr uint16_t kAim = 0x0802;
inline constexpr uint16_t kRelease = 0x0803;
inline constexpr uint16_t kPull = 0x0804;
inline constexpr uint16_t kThrow = 0x0805;
inline constexpr uint16_t kCaltrops = 0x0806;
inline constexpr uint16_t kRice = 0x0807;
inline constexpr uint16_t kPlace = 0x0808;
inline constexpr uint16_t kConsume = 0x0809;
inline constexpr uint16_t kVanish = 0x080A;
inline constexpr uint16_t kDarts = 0x080B;
inline constexpr uint16_t kArrow = 0x080C;
inline constexpr uint16_t kTeleport = 0x080D;
inline constexpr uint16_t kLast = 0x080E;
// Outside the 0x08 group because the body only requests this action, when the hook is let go, and
// has no case for it.
inline constexpr uint16_t kFall = 0x0702;
inline constexpr uint16_t kAimView = 20;
inline constexpr uint16_t kReleaseMode = 19;
inline constexpr uint16_t kAimMode = 6;
// The shuriken and the hook both leave the hand on this frame; for the hook, later frames go to
// the branch that watches its state.
inline constexpr int16_t kThrowFrame = 4;
// Flags that let go of the hook instead of riding it.
inline constexpr uint32_t kLetGo = 0x5C000;
inline constexpr uint32_t kPoisoned = 0x100;
// Largest step per axis when the actor backs away from a released hook.
inline constexpr int32_t kPushLimit = 400;
inline constexpr int16_t kFallSpeed = -100;
inline constexpr int16_t kFallFrame = -10;
inline constexpr int16_t kHealing = 20;
inline constexpr int16_t kStoryHealth = 150;
inline constexpr int16_t kLastTeleportFrame = 109;
inline constexpr int16_t kBreathFrame = 30;
inline constexpr int16_t kPowderFrame = 15;
inline constexpr uint8_t kHeldDarts = 0x17;
inline constexpr uint8_t kDrinkSound = 0x36;

// Both ends count: for the range -54999 to -54000, a z of -54000 is inside and -53999 is not.
inline bool in_range(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace item_state

// The item body with its handler, called as handler(actor, request,
// record, random, ItemAction): the real one in play, a stand-in in tests.
template <class Sink, class Handler>
Status item_body(Driver<Sink>& driver, actor::Actor& actor, control::Request& request, control::ControlInput& input,
                 const actor::Resources& tables, Handler&& handler) {
    namespace s = item_state;
    namespace act = control::item::action;
    namespace w = morvek_assets::wrap;
    using control::item::ItemAction;
    using math::Vector3;
    Context<Sink>& context = driver.context;
    random::Random& random = driver.random;
    const math::Math& math = context.math;

    auto& motion = actor.motion;
    if (!motion.clip) return morvek_assets::fail("No Morvek 2 item motion");
    // The clip's length sets the frames on which deeds happen, so a motion without a known clip
    // fails before anything is changed.
    const auto found = tables.clips->find(*motion.clip);
    if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 item motion");
    const int16_t frames = found->second.frames;
    // Integer division drops the remainder, and the cases below compare the frame for equality, so
    // each deed has one exact frame: a clip of 25 frames gives 12 here and 16 for two_thirds.
    const int16_t half = int16_t(frames / 2);
    const int16_t two_thirds = int16_t(int32_t(frames) * 2 / 3);
    // Null both when the actor has no target and when the lookup finds none; has_target below
    // covers the two cases alike.
    const actor::Actor* target = actor.target ? context.find(actor, *actor.target) : nullptr;

    // A working copy of shared state that the body and the handler both edit. A failure below
    // returns before the copy is written back, so input, camera, aim and story flag keep their old
    // values. Changes made directly to the actor, its motion, the request or the random stream are
    // not undone.
    control::item::ItemRecord record;
    record.has_target = target != nullptr;
    if (target) record.target = target->position;
    record.aim = context.items.aim.direction;
    record.held = input.held;
    record.mode = input.mode;
    record.saved_mode = uint16_t(context.controls.previous_camera);
    record.camera = uint16_t(context.camera.direction[1]);
    record.difficulty = context.difficulty;
    record.area = int16_t(context.area);
    record.is_player = input.is_player;
    record.is_focus = input.is_focus;
    record.story_triggered = context.controls.story_triggered;
    // Taken before the body can change the mode. The arrow restores the old mode before its Use
    // action, so by then the handler can only tell from this flag that the shot was aimed.
    record.aiming_at_start = input.is_focus && input.mode == s::kAimView;

    const auto call = [&](ItemAction action) { return handler(actor, request, record, random, action); };
    const uint16_t action = uint16_t(motion.action);
    const uint8_t item = actor.inventory.active.number;
    const bool triangle = (record.held & input::kTriangle) != 0;
    const auto stop = [&] {
        // Only x and z are cleared; vertical speed is left alone.
        actor.velocity.x = 0;
        actor.velocity.z = 0;
    };
    const auto hold = [&] {
        // Other actors hold the motion without touching the camera. Running this again while the
        // mode is already 20 would save 20 as the mode to return to, so the aim case enters it
        // only on the frame that starts the hold.
        if (record.is_focus) {
            record.saved_mode = record.mode;
            record.mode = s::kAimView;
        }
    };
    // Toward the target, normalised; none without one.
    const auto toward_target = [&]() -> std::optional<Vector3<int32_t>> {
        if (!record.has_target) return std::nullopt;
        return math.normalize_vector(math::vector::minus(record.target, actor.position));
    };

    // By action; false when the action ended the body.
    const auto by_action = [&]() -> Result<bool> {
        switch (action) {
            case s::kAim:
                if (triangle) {
                    if (motion.frame == 1) {
                        MORVEK_TRY(call(act::Voice{32}));
                    } else if (motion.loops > 0) {
                        // From here the motion no longer counts as finished, so finish_item leaves
                        // it alone until triangle is let go or Square cancels.
                        motion.loops = -1;
                        stop();
                        hold();
                    }
                } else {
                    // Only the request changes here. finish_item reads that request, so Square can
                    // no longer cancel on this frame.
                    request = control::Request{s::kRelease, 2};
                }
                return true;
            case s::kRelease:
                // Item 0, the hook, comes here on each frame after the throw frame. Frame 4
                // itself, with loops still 0, goes to the branch below, which launches it.
                if (item == 0 && (motion.loops != 0 || motion.frame > s::kThrowFrame)) {
                    if (motion.loops > 0) {
                        motion.loops = -1;
                        stop();
                    }
                    MORVEK_TRY(call(act::GrappleState{}));
                    // The hook is out but has nothing to pull on yet. Returning false keeps
                    // finish_item from running, and the motion waits for the next frame.
                    if (record.grapple == 1) return false;
                    if (record.grapple == 2) {
                        MORVEK_TRY(actor.orient_grapple(record.aim, math));
                        MORVEK_TRY(call(act::PlaceRoot{}));
                        request = control::Request{s::kPull, 2};
                        // Clears bit 0 of the mask for the pull; letting go sets all bits again.
                        motion.mask = 0xFFFFFFFEu;
                        MORVEK_TRY(call(act::Voice{22}));
                    } else {
                        // No hook, or one in a later state: marking the motion finished makes
                        // finish_item recover at once.
                        motion.loops = 1;
                    }
                } else if (motion.frame == s::kThrowFrame && motion.loops == 0) {
                    // Kept because turn_to_aim may change the rotation, and a hook that fails to
                    // launch must leave the actor facing as before.
                    const int16_t yaw = actor.rotation.y;
                    Vector3<int32_t> direction{};
                    if (record.is_focus && record.mode == s::kAimView) {
                        record.mode = s::kReleaseMode;
                        MORVEK_TRY(actor.turn_to_aim(record.aim, math));
                        direction = record.aim;
                    } else if (record.is_player) {
                        direction = actor.forward_direction(math);
                    } else {
                        const auto toward = toward_target();
                        // Only an actor that is not the player gets here. It has no aim of its
                        // own, so without a target there is no direction to throw in.
                        if (!toward) return morvek_assets::fail("Morvek 2 throw has no target");
                        direction = *toward;
                    }
                    if (item == 0) {
                        // Without focus no hook is launched. On the next frame the state reads 0,
                        // loops becomes 1 and the use recovers.
                        if (!record.is_focus) return false;
                        record.mode = s::kReleaseMode;
                        MORVEK_TRY(call(act::LaunchGrapple{direction}));
                        MORVEK_TRY(call(act::GrappleState{}));
                        // The launch reports nothing itself, so the state is asked for afterwards:
                        // 0 means that no hook exists, and facing and camera mode are put back.
                        if (record.grapple == 0) {
                            actor.rotation.y = yaw;
                            record.mode = record.saved_mode;
                            MORVEK_TRY(call(act::Recover{}));
                            return false;
                        }
                    } else if (item == 4) {
                        if (record.is_focus) record.mode = record.saved_mode;
                        MORVEK_TRY(call(act::Use{direction, 4}));
                        if ((actor.kind & 0xF0) == 0x40) {
                            // Drawn before the difficulty is tested, so the random stream advances
                            // equally on every difficulty. On difficulty 1 a draw of 9 restarts
                            // the motion, since 9 % 3 is 0, and frame 4 can come round again; a
                            // draw of 10 does not.
                            const int32_t repeat = random.next();
                            if (repeat % 3 == 0 && record.difficulty == 1) motion.frame = 0;
                        }
                    }
                    MORVEK_TRY(call(act::Voice{33}));
                }
                return true;
            case s::kPull: {
                MORVEK_TRY(call(act::GrappleState{}));
                // While the hook pulls and no flag in kLetGo is set, the actor is moved to the
                // hook's point each frame. The aim is refreshed with the facing direction and
                // written back, so the frame that lets go knows which way to back off.
                if (record.grapple == 2 && (actor.flags & s::kLetGo) == 0) {
                    record.aim = actor.forward_direction(math);
                    MORVEK_TRY(call(act::GrapplePoint{}));
                    actor.position = record.point;
                    actor.position.y = w::add32(actor.position.y, actor.dimensions[1] / 4);
                    return false;
                }
                MORVEK_TRY(call(act::ReleaseGrapple{}));
                // A reference, so the halving also changes the aim that is written back. An aim of
                // (1000, -1200, 300) is halved twice to (250, -300, 75); the actor then steps back
                // 250 in x and 75 in z. Since 300 exceeds both, the vertical speed is set too.
                // Widening before llabs keeps the lowest 32-bit value from overflowing.
                Vector3<int32_t>& d = record.aim;
                const auto over = [](int32_t v) { return std::llabs(int64_t(v)) > s::kPushLimit; };
                while (over(d.x) || over(d.y) || over(d.z)) d = {d.x >> 1, d.y >> 1, d.z >> 1};
                actor.position.x = w::sub32(actor.position.x, d.x);
                actor.position.z = w::sub32(actor.position.z, d.z);
                actor.velocity = {};
                if (std::abs(d.x) < std::abs(d.y) && std::abs(d.z) < std::abs(d.y)) actor.velocity.y = s::kFallSpeed;
                request = control::Request{s::kFall, 1};
                motion.mask = 0xFFFFFFFFu;
                MORVEK_TRY(actor.change_motion(int16_t(s::kFall), 1, tables));
                // Set after change_motion so that this negative start frame is the one that
                // stands.
                motion.frame = s::kFallFrame;
                return false;
            }
            case s::kThrow:
                if (motion.frame != half) return true;
                MORVEK_TRY(call(act::Voice{10}));
                if (item == 6 || item == 18) {
                    Vector3<int32_t> direction{};
                    if (record.is_focus && record.mode == s::kAimMode) {
                        // Turns the actor by the difference between its yaw and the aim's x and z;
                        // the sum wraps at 16 bits as angles do.
                        const int16_t turn = MORVEK_TRY(
                            ai::steering::direction(math, record.aim.x, record.aim.z, uint16_t(actor.rotation.y)));
                        actor.rotation.y = w::add16(actor.rotation.y, turn);
                        record.camera = 0;
                        direction = record.aim;
                    } else {
                        direction = actor.forward_direction(math);
                    }
                    MORVEK_TRY(call(act::Use{direction, item}));
                } else if (item == 10) {
                    MORVEK_TRY(call(act::Use{std::nullopt, 10}));
                }
                return true;
            case s::kCaltrops:
            case s::kRice: {
                // The motion alone does not decide the deed: the active item must also be the one
                // that belongs to it, 5 for caltrops and 11 for rice.
                const uint8_t own = action == s::kCaltrops ? 5 : 11;
                if (motion.frame != half || item != own) return true;
                MORVEK_TRY(call(act::Use{std::nullopt, own}));
                const auto& p = actor.position;
                // Rice used inside one square of area 18 raises health and its maximum to 150 and
                // clears the poison flag. The story flag lets this happen once and is kept in the
                // context for later frames.
                if (action == s::kRice && !record.story_triggered && record.area == 18 &&
                    s::in_range(p.x, 31000, 31999) && s::in_range(p.z, -54999, -54000)) {
                    actor.health = s::kStoryHealth;
                    actor.max_health = s::kStoryHealth;
                    actor.flags &= ~s::kPoisoned;
                    record.story_triggered = true;
                    MORVEK_TRY(call(act::Medicine{0}));
                    MORVEK_TRY(call(act::Sound{0, 1}));
                }
                return true;
            }
            case s::kPlace:
                if (motion.frame == half) MORVEK_TRY(call(act::Voice{34}));
                // Placed as the motion ends. finish_item recovers in this same call, so the item
                // is used once.
                if (motion.loops > 0 && (item == 12 || item == 7)) MORVEK_TRY(call(act::Use{std::nullopt, item}));
                return true;
            case s::kConsume:
                if (motion.frame == 1 && record.is_player) MORVEK_TRY(call(act::Held{item}));
                if (motion.frame == two_thirds) {
                    MORVEK_TRY(call(act::Sound{1, s::kDrinkSound}));
                    if (record.is_player) MORVEK_TRY(call(act::Held{}));
                    const bool heals = item == 1 || item == 2 || item == 15;
                    if (item == 1) {
                        actor.health = actor.max_health;
                    } else if (item == 2 || item == 15) {
                        // Healing stops at the maximum: with a maximum of 100, a health of 90
                        // would reach 110 and becomes 100, while 60 becomes 80.
                        actor.health = std::min(actor.max_health, w::add16(actor.health, s::kHealing));
                        if (item == 2) actor.flags &= ~s::kPoisoned;
                    }
                    if (heals) MORVEK_TRY(call(act::Medicine{uint8_t(item == 2 ? 1 : 0)}));
                    if (!record.is_player) MORVEK_TRY(call(act::ShowHealth{}));
                }
                return true;
            case s::kVanish:
                if (motion.frame == 1) {
                    MORVEK_TRY(call(act::Voice{36}));
                    if (item == 13) MORVEK_TRY(call(act::Use{std::nullopt, 13}));
                }
                return true;
            case s::kDarts:
            case s::kArrow: {
                // Item 14 shares the darts' motion but has no hold: it is used on frame 15,
                // whatever triangle does.
                if (action == s::kDarts && item == 14) {
                    if (motion.frame == s::kPowderFrame) {
                        MORVEK_TRY(call(act::Use{std::nullopt, 14}));
                        MORVEK_TRY(call(act::Voice{38}));
                    }
                    return true;
                }
                const uint8_t own = action == s::kDarts ? 8 : 9;
                if (item != own) return true;
                // Three frames in a row steer the shot: first may start a hold, first + 1 is where
                // it waits, first + 2 shoots. For darts these are 14, 15 and 16. Without triangle
                // on the first, the motion simply plays on to the shot.
                const int16_t first = own == 8 ? 14 : 17;
                if (own == 8 && record.is_player) {
                    if (motion.frame == 1) MORVEK_TRY(call(act::Held{s::kHeldDarts}));
                    else if (motion.loops > 0) MORVEK_TRY(call(act::Held{}));
                }
                if (motion.frame == first && triangle) {
                    if (motion.loops == 0) {
                        motion.frame = int16_t(first + 1);
                        motion.loops = -1;
                    }
                    stop();
                    hold();
                } else if (motion.frame == first + 1 && motion.loops != 0) {
                    // Ends the hold but does not shoot yet; the motion has to move on to the next
                    // frame for that.
                    if (!triangle) motion.loops = 0;
                } else if (motion.frame == first + 2) {
                    Vector3<int32_t> direction{};
                    if (record.is_focus && record.mode == s::kAimView) {
                        record.mode = record.saved_mode;
                        MORVEK_TRY(actor.turn_to_aim(record.aim, math));
                        direction = record.aim;
                    } else if (own == 9 || record.is_player) {
                        // Arrows fly straight ahead for every actor outside the aim view, so only
                        // darts from other actors need a target.
                        direction = actor.forward_direction(math);
                    } else {
                        const auto toward = toward_target();
                        if (!toward) return morvek_assets::fail("Morvek 2 item has no target");
                        direction = *toward;
                    }
                    MORVEK_TRY(call(act::Use{direction, own}));
                    if (own == 8) MORVEK_TRY(call(act::Voice{38}));
                }
                return true;
            }
            case s::kTeleport:
            case s::kLast:
                if (item == 16) {
                    if (motion.frame == 1) {
                        MORVEK_TRY(call(act::Use{std::nullopt, 16}));
                        MORVEK_TRY(call(act::Voice{37}));
                    } else if (motion.frame > s::kLastTeleportFrame) {
                        // Recovers past frame 109 without waiting for the clip to run through.
                        MORVEK_TRY(call(act::Recover{}));
                    }
                } else if (item == 17 && motion.frame == s::kBreathFrame) {
                    MORVEK_TRY(call(act::Use{std::nullopt, 17}));
                }
                return true;
            case s::kStart:
            case s::kStart + 1:
                if (motion.frame == 1) stop();
                return true;
            default: return true;
        }
    };
    // False skips only the ending step; the write-back below still runs.
    if (MORVEK_TRY(by_action())) MORVEK_TRY(actor.finish_item(request, record, random, handler));

    input.mode = record.mode;
    context.controls.previous_camera = int16_t(record.saved_mode);
    context.camera.direction[1] = int16_t(record.camera);
    context.items.aim.direction = record.aim;
    context.controls.story_triggered = record.story_triggered;
    return {};
}

// Binds the body to the real handler. The handler works on the driver's own context and parts, so
// what it changes there is seen by the body's next step.
template <class Sink>
Status Driver<Sink>::item_control(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                                  const actor::Resources& tables) {
    auto handler = [this](actor::Actor& a, control::Request& r, control::item::ItemRecord& record,
                          random::Random& random, const control::item::ItemAction& action) {
        return item_action(context, parts, a, r, record, random, action);
    };
    return item_body(*this, actor, request, input, tables, handler);
}

}  // namespace morvek_core::morvek2::world::controls
