// The definitions of the move-control driver's members (driver.h states
// them). Included only by the units that instantiate `Driver` for a sink,
// each with an explicit instantiation; everyone else includes driver.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/move_bodies/swimming.h"
#include "core/morvek2/world/move_bodies/wall.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

namespace detail {

namespace w = morvek_assets::wrap;
using control::dispatch::StandingCue;

// The moves of Ready are those of Normal shifted by this base, which lets one switch serve both:
// 0x0103 in Ready and 0x0003 in Normal both come out as move 3.
inline constexpr uint16_t kReadyBase = 0x0100;
inline constexpr uint16_t kRise = 0x0703;         // a fall, the body lifted more than kRiseLimit
// The limit itself does not count as a lift, since the test in standing_moves is a strict
// greater-than.
inline constexpr int32_t kRiseLimit = 1000;
inline constexpr uint16_t kSheathe = 0x0701;      // the weapon's sheathe move; held back for some kinds
inline constexpr uint16_t kGuard = 0x0110;
inline constexpr uint16_t kCrouch = 0x0200;
inline constexpr uint16_t kReadyAttack = 0x0910;  // the one ready pattern the standing body honours
inline constexpr uint16_t kFinished = 0x0B09;     // a target's finished death
// The comparison includes 94 itself. A sheathe requested in Ready is then turned back into the
// action that is already playing, with kind 1.
inline constexpr uint16_t kSheatheGate = 94;      // from this sequence on hero 0 keeps its weapon drawn
inline constexpr uint32_t kLedgeWalk = 0x8000;    // the walker may grab a ledge ahead
// Both bits have to be clear for the sheathe, because the test masks the flags and compares with
// zero.
inline constexpr uint32_t kAware = 0x3;           // suspicious or fighting: no sheathe at a walk's start
// A status word below this value is handed on and ends the standing body. At or above it, the low
// 24 bits may still hold a cue, but the body goes on. So 0x00000012 ends the frame's moves,
// 0xFF000012 is handed on and the moves still run, and 0xFF000000 hands on nothing.
inline constexpr uint32_t kStatusEnd = 0xFF000000u;
// Camera modes that bar sheathing and unarmed moves, and the one the
// body restores to 0 unless it started in it.
inline constexpr uint16_t kAimMode = 6;
inline constexpr uint16_t kAimView = 20;
inline constexpr uint16_t kReleaseMode = 19;
inline constexpr uint16_t kScriptedWalkBarred = 3;  // the script phase that suppresses scripted walking

// Both ends count: 34000 and 34999 are inside the range 34000 to 34999.
inline bool in_range(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace detail

// The members keep references into the world, so the world, the assets and the sink must outlive
// the driver. `resources` stays null here, and only the `create` that takes changeable assets
// fills it in.
template <class Sink>
Driver<Sink>::Driver(World& world, const assets::Assets& assets, size_t index, Sink& events,
                     const Permissions& permissions)
    : random(world.random),
      parts{world.stage_collision, assets.collision_rules, world.cursor, world.probe, world.water,
            world.terrain_options},
      context(world, assets, index, events, permissions.sheathe_enabled, permissions.sheathe_request,
              permissions.input_enabled) {}

template <class Sink>
Driver<Sink> Driver<Sink>::create(World& world, const assets::Assets& assets, size_t index, Sink& events,
                                  const Permissions& permissions) {
    return Driver(world, assets, index, events, permissions);
}

// The overload for assets the driver may change. The pointer it stores is what lets a wall
// alignment write the clip map; a driver from the other overload fails at that step instead.
template <class Sink>
Driver<Sink> Driver<Sink>::create(World& world, assets::Assets& assets, size_t index, Sink& events,
                                  const Permissions& permissions) {
    // The const cast picks the read-only overload. Without it this call would choose the present
    // function again and recurse without end.
    Driver driver = create(world, std::as_const(assets), index, events, permissions);
    driver.resources = &assets.resources;
    return driver;
}

// Every condition has to hold, so an actor that is not the player gets false at once. The standing
// body asks this when square is pressed during a guard step, and the roll when square is held at
// its end, both as the alternative to a drawn weapon.
template <class Sink>
bool Driver<Sink>::unarmed(const actor::Actor& actor, const control::ControlInput& input) const {
    return input.is_player && context.sheathe_enabled && context.input_enabled && input.phase == 0 &&
           input.mode != detail::kAimMode && input.mode != detail::kAimView && actor.unarmed_available();
}

template <class Sink>
Status Driver<Sink>::state(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                           const actor::Resources& tables) {
    // Decided before the body runs, because the body receives `input` as changeable and may alter
    // it, as the ledge body does when it sets mode 19 back to 0.
    const bool sheathe_due = context.sheathe_request && context.sheathe_enabled && input.phase == 0 &&
                             input.mode != detail::kAimMode && input.mode != detail::kAimView;
    switch (actor.state.value()) {
        case actor::State::Normal:
        case actor::State::Ready: MORVEK_TRY(standing(actor, request, input, tables)); break;
        case actor::State::Crouched: MORVEK_TRY(crouched(actor, request, input, tables)); break;
        case actor::State::Wall: MORVEK_TRY(wall(actor, request, input, tables)); break;
        case actor::State::Ledge: MORVEK_TRY(ledge(actor, request, input, tables, false)); break;
        case actor::State::Swimming: MORVEK_TRY(swimming(actor, request, input, tables)); break;
        case actor::State::Jumping: MORVEK_TRY(jumping(actor, request, input, tables)); break;
        case actor::State::Special: MORVEK_TRY(special(actor, request, input, tables)); break;
        case actor::State::Item: MORVEK_TRY(item_control(actor, request, input, tables)); break;
        case actor::State::Attack: MORVEK_TRY(attack(actor, request, input, tables)); break;
        case actor::State::Hurt: MORVEK_TRY(hurt(actor, request, input, tables)); break;
        case actor::State::Dead: MORVEK_TRY(context.dead(actor, request, input.clock, parts, tables, random)); break;
    }
    // Comes after the body so that the sheathing works on the request the body left. The early
    // returns inside a body end only that body, so this still runs after them; a body that fails
    // skips it.
    if (sheathe_due) actor.request_sheathing(request, tables);
    return {};
}

// The order matters: the motion is changed first, then the player's walking and sheathed velocity
// are laid over the new motion, and the contacts are refreshed last, from the actor as it then
// stands.
template <class Sink>
Status Driver<Sink>::motion(actor::Actor& actor, uint16_t action, uint8_t kind, const actor::Resources& tables) {
    MORVEK_TRY(actor.change_motion(int16_t(action), kind, tables));
    if (context.index == context.player) {
        if (const auto& walk = context.controls.walking) {
            // A scripted walk uses its own clip only while it is held, sheathing is enabled and
            // the script is not in phase 3. The walk is told about both outcomes, so it is called
            // even when the clip is not to be used.
            const bool use_clip = context.sheathe_enabled && context.phase != detail::kScriptedWalkBarred && walk->held;
            MORVEK_TRY(walking::Walking::motion(walk->clip, use_clip, actor, tables));
        }
        if (context.sheathe_enabled && context.input_enabled && kind == 2 && context.phase == 0)
            MORVEK_TRY(actor.sheathed_velocity(tables));
    }
    // The lookup can fail, and it runs for every actor, not just the player. By then the motion
    // has already changed.
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    refresh_contacts(actor, *rig, context.collision);
    return {};
}

template <class Sink>
Result<bool> Driver<Sink>::handle(Standing& record, actor::Actor& actor, control::Request& request,
                                  const actor::Resources& tables, control::dispatch::StandingCue cue) {
    // The standing body's cues all pass through here with the frame's record, which the handler
    // may change. For that reason the lambdas in the moves read `record.held` afresh on each call
    // instead of keeping a copy.
    return control::dispatch::standing_action(context, parts, tables, record.held, record, actor, request,
                                              context.events, random, cue);
}

// The standing body of `Normal` (moves from 0x000) and `Ready` (from 0x100).
template <class Sink>
Status Driver<Sink>::standing(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                              const actor::Resources& tables) {
    // The moves work on this record, not on the input and the controls. Its changes are copied
    // back only after the moves succeed, so a failure leaves `held`, the ledge check and the story
    // flag in their old state. The ledge check is signed in the controls and unsigned here, hence
    // the casts both ways.
    Standing record{input.clock,         input.held,          uint16_t(context.controls.ledge_check),
                    context.area,        input.is_player,     input.mode == detail::kReleaseMode,
                    context.controls.story_triggered};
    MORVEK_TRY(standing_moves(record, actor, request, input, tables));
    input.held = record.held;
    context.controls.ledge_check = int16_t(record.ledge_check);
    context.controls.story_triggered = record.story_triggered;
    // The moves get `input` as const, so its mode is still the one the frame began with. It goes
    // from 19 to 0 only when `mode19` was cleared in the record along the way, by something that
    // was handed the record.
    if (!record.mode19 && input.mode == detail::kReleaseMode) input.mode = 0;
    return {};
}

// Status reactions come first, then the lift test, then the case for the current move. A case that
// returns has settled the frame; a case that breaks goes on to standing_tail, whose buttons may
// replace the request it made.
template <class Sink>
Status Driver<Sink>::standing_moves(Standing& record, actor::Actor& actor, control::Request& request,
                                    const control::ControlInput& input, const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    using detail::StandingCue;
    namespace w = detail::w;

    // The frame's facts.
    const bool ready = actor.state == actor::State::Ready;
    // Added to a small move number to form an action of the current state: base + 3 is 0x0003 in
    // Normal and 0x0103 in Ready.
    const uint16_t base = ready ? detail::kReadyBase : 0;
    const bool unarmed = this->unarmed(actor, input);
    bool target_finished = false;
    // Worked out ahead of the switch, though only move 0x20 uses it. The lookup may give no actor,
    // and the target then counts as not finished.
    if (actor.target) {
        const actor::Actor* target = control::step_actor(context.others, actor, context.index, *actor.target);
        target_finished = target && uint16_t(target->motion.action) == detail::kFinished;
    }
    auto held = [&](uint16_t buttons) { return (record.held & buttons) != 0; };
    // True only on the frame a button goes down: it has to be held now and absent from the
    // previous pad. Holding it for a second frame gives false.
    auto pressed = [&](uint16_t buttons) { return (record.held & ~actor.pad.previous & buttons) != 0; };
    auto set = [&](uint16_t action, uint8_t kind) { request = control::Request{action, kind}; };
    auto hand = [&](StandingCue code) { return handle(record, actor, request, tables, code); };

    // The status reactions.
    const uint32_t status =
        actor.update_status(request, random, input.is_player, context.sheathe_enabled).word();
    // This includes a zero word, which is handed on and ends the body as well.
    if (status < detail::kStatusEnd) {
        MORVEK_TRY(hand(StandingCue{status}));
        return {};
    }
    if (status & 0x00FFFFFFu) MORVEK_TRY(hand(StandingCue{status}));

    // Lifted off the ground since the last world step.
    if (w::sub32(actor.previous.y, actor.position.y) > detail::kRiseLimit) {
        set(detail::kRise, 1);
        // Y grows downward, so the lift is the previous y minus the present one. Going from 0 to
        // -1200 gives 1200, which is over the limit of 1000, and the fall is requested before the
        // move or any button is looked at.
        return {};
    }

    // By move.
    const uint16_t move = uint16_t(uint16_t(actor.motion.action) - base);
    const int16_t turn = actor.turn;
    int16_t& yaw = actor.rotation.y;
    switch (move) {
        case 0: {
            // A negative result means that no command matched. Zero is a valid match and is
            // requested as action 0.
            if (const int32_t command = actor.pad.consume(tables.commands.first); command >= 0) {
                set(uint16_t(command), 2);
                return {};
            }
            if (ready) {
                // Any other result from this table, a different command included, is dropped, and
                // the held buttons are read as usual.
                if (actor.pad.consume(tables.commands.third) == detail::kReadyAttack) {
                    set(detail::kReadyAttack, 2);
                    return {};
                }
            }
            // Right wins when both are held. The turn is provisional, since the tail runs next and
            // a held up or down, for example, replaces it with a walk.
            if (held(b::kRight)) set(base + 1, 0);
            else if (held(b::kLeft)) set(base + 2, 0);
            const auto& p = actor.position;
            // Needs Normal, the story flag still unset, a box 1000 units wide on each axis, and
            // exactly five loops of the standing clip. One loop more or fewer and the cue is not
            // sent.
            if (context.area == 8 && !ready && !record.story_triggered && detail::in_range(p.x, 34000, 34999) &&
                detail::in_range(p.y, -15999, -15000) && detail::in_range(p.z, 23000, 23999) &&
                actor.motion.loops == 5)
                MORVEK_TRY(hand(StandingCue::of(StandingCue::HiddenMission)));
            break;
        }
        case 1:
        case 2: {
            const bool right = move == 1;
            // The turn goes on by the actor's full turn step each frame while its own button is
            // held. Letting go asks for standing again, even if the opposite button is down; that
            // one is read from the standing move.
            if (held(right ? b::kRight : b::kLeft)) yaw = right ? w::add16(yaw, turn) : w::sub16(yaw, turn);
            else set(base, 2);
            if (actor.motion.frame == 1) MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, 0x10)));
            break;
        }
        case 3: {
            if (held(b::kUp)) {
                if (held(b::kRight | b::kLeft)) {
                    // The player, and any actor in Ready, steers at half the turn step while
                    // walking; other actors in Normal use the whole step. With a turn of 64 that
                    // is 32 against 64 units a frame.
                    const int16_t step = ready || input.is_player ? int16_t(turn / 2) : turn;
                    yaw = held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                    // Comes after the yaw has changed, so that the walk takes the new heading in
                    // this frame and not one frame late.
                    MORVEK_TRY(actor.update_velocity(2, tables));
                }
            } else {
                set(base, 2);
            }
            if (actor.flags & detail::kLedgeWalk) {
                const int32_t y = actor.position.y;
                const int32_t height = actor.terrain.height;
                // The grab is tried from a pose made to look like a hang: one unit higher, with
                // the ground exactly a body height away. Success keeps that pose and ends the
                // frame. On failure both values are put back, or the walk would creep upward by
                // one unit each frame.
                actor.position.y = w::sub32(y, 1);
                actor.terrain.height = actor.dimensions[1];
                if (MORVEK_TRY(hand(StandingCue::of(StandingCue::LedgeGrab)))) return {};
                actor.position.y = y;
                actor.terrain.height = height;
            }
            // An actor other than the player that starts a Ready walk with both awareness bits
            // clear asks to put its weapon away. The tail runs after this and can replace the
            // request if one of its buttons matches.
            if (!input.is_player && ready && actor.motion.frame == 0 && (actor.flags & detail::kAware) == 0)
                set(detail::kSheathe, 2);
            break;
        }
        case 4: {
            if (held(b::kDown)) {
                if (held(b::kRight | b::kLeft)) {
                    // Walking backward steers at twice the turn step, so a turn of 64 moves the
                    // yaw by 128 a frame, where the player walking forward gets 32.
                    const int16_t step = w::mul16(turn, 2);
                    yaw = held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                    MORVEK_TRY(actor.update_velocity(2, tables));
                }
            } else {
                set(base, 2);
            }
            if (ready && actor.motion.frame == 1) MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, 0x13)));
            break;
        }
        // In Ready this is action 0x0110. In Normal the same number has no meaning of its own here
        // and goes to the tail.
        case 0x10: {
            if (!ready) break;
            if (!held(b::kCircle)) {
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Recover)));
                return {};
            }
            // Starts as the current action, so circle held alone asks for the guard again. R1 goes
            // before the directions, then up, down, right and left, and the first match wins.
            uint16_t step = uint16_t(actor.motion.action);
            if (held(b::kR1)) step = detail::kCrouch;
            else if (held(b::kUp)) step = 0x0111;
            else if (held(b::kDown)) step = 0x0112;
            else if (held(b::kRight)) step = 0x0113;
            else if (held(b::kLeft)) step = 0x0114;
            set(step, 2);
            return {};
        }
        case 0x20: {
            if (!ready) break;
            // The lead-in frames count up from below zero. Until they are over, neither steering
            // nor recovery is allowed.
            if (actor.motion.frame < 0) return {};
            if (held(b::kUp)) {
                // A loop count of -1 marks the actor as stopped, set below when no direction is
                // held. Pressing a direction brings it back to 0 so that the clip counts again.
                if (actor.motion.loops < 0) actor.motion.loops = 0;
                if (held(b::kRight | b::kLeft)) {
                    const int16_t step = int16_t(turn / 2);
                    yaw = held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                }
                MORVEK_TRY(actor.update_velocity(2, tables));
            } else if (!held(b::kRight | b::kLeft)) {
                // Entered only once per stop, because the count is already negative on the
                // following frames. The horizontal velocity has to be cleared here, since nothing
                // else in this case does it.
                if (actor.motion.loops >= 0) {
                    actor.motion.loops = -1;
                    actor.velocity.x = 0;
                    actor.velocity.z = 0;
                }
            } else {
                // Right or left without up turns by the full step, twice as sharp as the steering
                // with up held, and still updates the velocity.
                if (actor.motion.loops < 0) actor.motion.loops = 0;
                yaw = held(b::kRight) ? w::add16(yaw, turn) : w::sub16(yaw, turn);
                MORVEK_TRY(actor.update_velocity(2, tables));
            }
            // Circle held over a target whose death has finished keeps the move going. Otherwise
            // the frame ends with a recovery cue.
            if (held(b::kCircle) && target_finished) return {};
            const auto& p = actor.position;
            // Only x and z are tested, so the height does not matter. The recovery cue below is
            // sent as well.
            if (context.area == 12 && !record.story_triggered && detail::in_range(p.x, -16999, -16000) &&
                detail::in_range(p.z, 78000, 78999))
                MORVEK_TRY(hand(StandingCue::of(StandingCue::HiddenCarry)));
            MORVEK_TRY(hand(StandingCue::of(StandingCue::Recover)));
            return {};
        }
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x14: {
            if (!ready) break;
            // There is no return after the jump, so the checks below still run and may write the
            // request after it.
            if ((move == 0x11 || move == 0x12) && pressed(b::kCross))
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Jump)));
            // Once the step has played through, a held circle goes back to the guard and anything
            // else recovers.
            if (actor.motion.loops > 0) {
                if (held(b::kCircle)) set(detail::kGuard, 2);
                else MORVEK_TRY(hand(StandingCue::of(StandingCue::Recover)));
            }
            if (actor.motion.frame == 1) {
                // Each case sends two cues on the same frame: dust and a voice on dry ground, or
                // two splashes where there is water.
                const bool dry = !input.water.depth;
                MORVEK_TRY(hand(dry ? StandingCue::of(StandingCue::DustTrail) : StandingCue::of(StandingCue::Splash, 2)));
                MORVEK_TRY(hand(dry ? StandingCue::of(StandingCue::Voice, 0x13) : StandingCue::of(StandingCue::Splash, 4)));
            }
            // Tested last, so an attack comes after the return to guard or the recovery that the
            // same frame may have asked for.
            if (pressed(b::kSquare) && ((actor.flags & actor::kWeaponDrawn) || unarmed))
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Attack)));
            return {};
        }
        default: break;
    }
    // Reached by standing, turning, walking, any move without a case, and the guard and step
    // numbers when the state is Normal.
    return standing_tail(record, actor, request, input, tables, move);
}

// The shared end of the standing body: footsteps, then buttons, then the weapon rule, then the
// splash. The order of the last steps counts, because the weapon rule looks at the request the
// buttons have just made.
template <class Sink>
Status Driver<Sink>::standing_tail(Standing& record, actor::Actor& actor, control::Request& request,
                                   const control::ControlInput& input, const actor::Resources& tables,
                                   uint16_t move) {
    namespace b = morvek_core::morvek2::input;
    using detail::StandingCue;

    // Read from the actor again and not passed in, because the cues sent before the tail had the
    // actor to work on.
    const bool ready = actor.state == actor::State::Ready;
    const uint16_t base = ready ? detail::kReadyBase : 0;
    auto held = [&](uint16_t buttons) { return (record.held & buttons) != 0; };
    auto pressed = [&](uint16_t buttons) { return (record.held & ~actor.pad.previous & buttons) != 0; };
    auto set = [&](uint16_t action, uint8_t kind) { request = control::Request{action, kind}; };
    auto hand = [&](StandingCue code) { return handle(record, actor, request, tables, code); };

    // The clip that plays.
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 movement motion");
    // Each move that reaches the tail needs a known clip, even those without footsteps. A missing
    // one fails the frame before any button is read.
    const auto clip = tables.clips->find(*actor.motion.clip);
    if (clip == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 movement motion");

    // Footsteps at the start and the middle of a walk on the ground.
    const int32_t body = actor.dimensions[1];
    const auto& probe = actor.terrain;
    const int16_t frame = actor.motion.frame;
    // The ground may be up to 300 units further down than the body is tall, so a body of 1700
    // still makes steps at a terrain height of 2000. The half is rounded down: a clip of 25 frames
    // steps at frames 0 and 12.
    if (probe.height <= body + 300 && (move == 3 || move == 4) &&
        (frame == 0 || frame == clip->second.frames / 2)) {
        auto player_step = [&]() -> Status {
            if (record.is_player) MORVEK_TRY(hand(StandingCue::of(StandingCue::Step, 1)));
            return {};
        };
        // Splashes while the ground is no further down than the body's height. Above that, only
        // the player makes a sound, the plain step.
        auto wet_step = [&]() -> Status {
            if (body >= probe.height) MORVEK_TRY(hand(StandingCue::of(StandingCue::Splash, 4)));
            else MORVEK_TRY(player_step());
            return {};
        };
        bool material_test = true;
        if (context.area == 6 || context.area == 8) {
            // Drawn for its effect on the seed; the value is not used. The generator is shared
            // with the world, so removing the draw would shift the random results that come after
            // it.
            const int32_t footstep_draw = random.next();
            (void)footstep_draw;
            // Tests two bits of the seed itself, so one of their four patterns gives a wet step
            // and skips the material test. The other three play a voice and then go on to the
            // material's own sound.
            if ((random.seed & 0x30000u) == 0) {
                material_test = false;
                MORVEK_TRY(wet_step());
            } else {
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, 0x19)));
            }
        }
        if (material_test) {
            // Bits 8 to 11 choose the sound: 0x1234 masks to 0x0200 and gives a wet step. Kinds
            // not listed use the default.
            switch (probe.material & 0x0F00) {
                case 0x0400: MORVEK_TRY(player_step()); break;
                case 0x0200: MORVEK_TRY(wet_step()); break;
                default:
                    if (record.is_player) MORVEK_TRY(hand(StandingCue::of(StandingCue::Step)));
                    else MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, ready ? 0x12 : 0x11)));
                    break;
            }
        }
    }

    // The buttons, first match wins.
    const auto& history = actor.pad.history;
    if (pressed(b::kSquare)) {
        // In Normal the body goes on to the splash below, while in Ready the attack ends the
        // frame. This being the first branch, square pressed together with any other button
        // attacks.
        MORVEK_TRY(hand(StandingCue::of(StandingCue::Attack)));
        if (ready) return {};
    } else if (held(b::kCircle)) {
        // Both history entries must be circle and nothing else, as they are compared whole. Circle
        // with a direction therefore leads to the guard and not to the sheathe.
        const bool twice = history[0] == b::kCircle && history[1] == b::kCircle;
        set(ready && (actor.flags & actor::kWeaponDrawn) && twice ? detail::kSheathe : detail::kGuard, 2);
    } else if (ready && held(b::kSquare) && actor.motion.loops != 0) {
        set(detail::kSheathe, 2);
    } else if (held(b::kR1)) {
        set(detail::kCrouch, 2);
    } else if (pressed(b::kCross)) {
        MORVEK_TRY(hand(StandingCue::of(StandingCue::Jump)));
    } else if (held(b::kTriangle)) {
        MORVEK_TRY(hand(StandingCue::of(StandingCue::Item)));
    } else if (held(b::kUp)) {
        set(base + 3, 2);
    } else if (held(b::kDown)) {
        set(base + 4, 2);
    }

    // Some kinds keep their weapon as it is.
    if (ready && request.action == detail::kSheathe &&
        (actor.kind == 2 || (actor.kind == 0 && context.special_gate >= detail::kSheatheGate)))
        set(uint16_t(actor.motion.action), 1);

    // Does not depend on the request: any move that gets here in water splashes at the start of
    // its clip.
    if (input.water.depth && actor.motion.frame == 0) MORVEK_TRY(hand(StandingCue::of(StandingCue::Splash, 3)));
    return {};
}

// --- Crouching ------------------------------------------------------------

namespace detail {

inline constexpr uint16_t kCrawlForward = 0x0201;
inline constexpr uint16_t kCrawlBack = 0x0202;
inline constexpr uint16_t kTurnRight = 0x0203;
inline constexpr uint16_t kTurnLeft = 0x0204;
// The four directions follow one another, so left is 0x0213. crouch_moves treats every action from
// this value up as one that crawling input does not interrupt.
inline constexpr uint16_t kDodge = 0x0210;  // up, down, right, left from here
inline constexpr uint16_t kRoll = 0x0220;
inline constexpr uint16_t kLooted = 0x0801;
inline constexpr int32_t kLootReach = 1500;
// Angles here run 4096 to the circle, so 512 is 45 degrees to either side, ends included.
inline constexpr int32_t kLootTurn = 512;  // a corpse further off the facing is not looted
// The lowest 16-bit value, compared exactly. A body with no health but another loop count is not
// yet a corpse to loot.
inline constexpr int16_t kCorpseLoops = -32768;
// Looting requires this inventory field to be zero, so writing the mark keeps the same corpse from
// being looted again.
inline constexpr uint8_t kLootedMark = 0xFF;
inline constexpr size_t kAlwaysLooted = 15;
inline constexpr uint32_t kRollSurface = 0x20000;  // the roll follows the ground's slope
inline constexpr uint16_t kEdgeMask = 0xDFAF;      // up, down and circle dropped at a drop ahead
// A clip that moves 20 units a frame is tested 320 units ahead.
inline constexpr int32_t kEdgeAhead = 16;          // frames of the clip's velocity looked ahead
inline constexpr uint8_t kCrawlVoice = 19;
inline constexpr uint8_t kWallVoice = 0x11;
inline constexpr uint16_t kDrawWeapon = 0x0700;
inline constexpr int16_t kDrawLeadIn = -10;
inline constexpr int16_t kStepPitch = -105;
// Every bit except the lowest, which stands for the root. Leaving the wall puts all the bits back;
// without that the root would stay detached from the clip.
inline constexpr uint32_t kEased = 0xFFFFFFFEu;  // the root follows the body, not the clip
// The guard steps a corner exit leaves the wall with.
inline constexpr uint16_t kExitRight = 0x0113;
inline constexpr uint16_t kExitLeft = 0x0114;

// The dodge roll of the first direction held, up, down, right, left.
inline std::optional<uint16_t> dodge(uint16_t held) {
    namespace b = morvek_core::morvek2::input;
    // The order is the priority: up and left together give 0x0210, left alone 0x0213. With no
    // direction held there is no result, so a caller must know of one before it dereferences.
    const uint16_t order[4] = {b::kUp, b::kDown, b::kRight, b::kLeft};
    for (uint16_t i = 0; i < 4; ++i)
        if (held & order[i]) return uint16_t(kDodge + i);
    return std::nullopt;
}

// Items thrown from a wall corner.
inline bool corner_item(uint8_t item) { return item == 5 || item == 6 || item == 10 || item == 11 || item == 18; }

// The surface at the cursor has a kind (passable, water or trigger).
inline bool surface_kind(const Parts& parts) {
    // Reads whatever the last terrain lookup left in the cursor, so it has to be called straight
    // after the lookup it is meant to judge. No surface there counts as no kind.
    if (!parts.cursor.current) return false;
    const terrain::Node* node = terrain::surface(parts.level, *parts.cursor.current);
    return node && (node->attributes & 0x0F00) != 0;
}

}  // namespace detail

// Loots a corpse if one lies in reach on the first crouch frame, and otherwise leaves the whole
// frame to crouch_moves. After looting, the moves do not run until the next frame.
template <class Sink>
Status Driver<Sink>::crouched(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                              const actor::Resources& tables) {
    namespace w = detail::w;
    using control::dispatch::CrouchCue;
    const uint16_t action = uint16_t(actor.motion.action);
    auto hand = [&](CrouchCue::Variant variant, uint64_t argument = 0) {
        return control::dispatch::crouched_action(context, tables, input.held, actor, request, context.events,
                                                  random, CrouchCue{variant, argument});
    };

    // A corpse to loot, at the crouch's first frame.
    const auto playing = actor.motion.clip ? tables.clips->find(*actor.motion.clip) : tables.clips->end();
    // A clip with a blend of 8 starts at frame -7, which is 1 minus 8. Testing this one frame
    // makes the looting a single attempt for each time the crouch is entered.
    const bool first_frame =
        playing != tables.clips->end() && actor.motion.frame == w::sub16(1, playing->second.blend);
    // A copy and not a pointer, so the cues sent while looting cannot disturb what is being
    // counted.
    struct Corpse {
        size_t index;
        math::Vector3<int32_t> position;
        inventory::Inventory inventory;
    };
    std::optional<Corpse> corpse;
    const auto nearest = control::find_target(context.actors(), context.others, actor, context.index, true,
                                              context.player, control::nearest_within(detail::kLootReach, false),
                                              tables.math);
    if (nearest && action == detail::kCrouch && first_frame) {
        const actor::Actor* body = context.find(actor, *nearest);
        // The body must be dead, lying with the corpse's loop mark, and not yet marked as looted.
        if (body && body->health == 0 && body->motion.loops == detail::kCorpseLoops &&
            body->inventory.resurrections == 0)
            corpse = Corpse{*nearest, body->position, body->inventory};
    }

    const auto unlocked = context.controls.unlocked_items;
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 crouch motion");
    if (playing == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 crouch motion");
    const auto& clip = playing->second;

    // The loot, taken from a copy written back whole.
    if (corpse) {
        const int16_t turn = MORVEK_TRY(ai::steering::direction(tables.math,
                                                                w::sub32(corpse->position.x, actor.position.x),
                                                                w::sub32(corpse->position.z, actor.position.z),
                                                                uint16_t(actor.rotation.y)));
        // A corpse that is near but off to the side is left unmarked, and the crouch goes on as if
        // there were none.
        if (turn <= detail::kLootTurn && turn >= -detail::kLootTurn) {
            inventory::Inventory& loot = corpse->inventory;
            bool taken = false;
            for (size_t item = 0; item < inventory::kCounted; ++item) {
                const uint8_t count = loot.counts[item];
                // An item the player has not unlocked stays with the corpse, apart from the one
                // item that can be taken regardless.
                if (count == 0 || (item != detail::kAlwaysLooted && !unlocked[item])) continue;
                // Half is gained, rounded down, and the rest is lost: 5 gives 2 and leaves 0. A
                // single item gives nothing, yet is removed too. The sum is kept in eight bits and
                // would wrap past 255.
                const uint8_t half = uint8_t(count >> 1);
                if (half) {
                    MORVEK_TRY(hand(CrouchCue::Pickup, item));
                    actor.inventory.counts[item] = uint8_t(actor.inventory.counts[item] + half);
                    taken = true;
                }
                loot.counts[item] = 0;
            }
            // Set even when nothing was gained, so an empty corpse is searched only once. The
            // sound tells the two results apart, and only a gain starts the looting move.
            loot.resurrections = detail::kLootedMark;
            MORVEK_TRY(hand(CrouchCue::Sound, taken ? 7 : 6));
            if (taken) request = control::Request{detail::kLooted, 2};
            // Looked up again through the others, because the loop above worked on the copy.
            // Without this write the corpse would keep its items and stay unmarked.
            ai::runtime::Agent* agent = MORVEK_TRY(context.others.get_mut(corpse->index));
            agent->actor.inventory = loot;
            return {};
        }
    }
    return crouch_moves(actor, request, input, tables, clip);
}

// Runs in stages: the case for the current move, the first frame's sound, the return for rolls and
// dodges, the edge test, then the buttons. Later stages may replace the request of earlier ones,
// so a held up, for instance, wins over a turn.
template <class Sink>
Status Driver<Sink>::crouch_moves(actor::Actor& actor, control::Request& request, const control::ControlInput& input,
                                  const actor::Resources& tables, const morvek_assets::morvek2::motions::Clip& clip) {
    namespace b = morvek_core::morvek2::input;
    namespace w = detail::w;
    using control::dispatch::CrouchCue;
    const uint16_t action = uint16_t(actor.motion.action);
    // A local copy, since the edge test below takes buttons out of it. `input.held` itself stays
    // as the player pressed it.
    uint16_t held = input.held;
    auto is_held = [&](uint16_t buttons) { return (held & buttons) != 0; };
    auto pressed = [&](uint16_t buttons) { return (held & ~actor.pad.previous & buttons) != 0; };
    auto set = [&](uint16_t next) { request = control::Request{next, 2}; };
    auto hand = [&](CrouchCue::Variant variant, uint64_t argument = 0) {
        return control::dispatch::crouched_action(context, tables, held, actor, request, context.events, random,
                                                  CrouchCue{variant, argument});
    };
    int16_t& yaw = actor.rotation.y;

    // By move.
    switch (action) {
        case detail::kCrouch:
            // Commands are tried before the held buttons, and only from the plain crouch, not in
            // the middle of a crawl or turn.
            if (const int32_t command = actor.pad.consume(tables.commands.second); command >= 0) {
                set(uint16_t(command));
                return {};
            }
            if (is_held(b::kRight)) set(detail::kTurnRight);
            else if (is_held(b::kLeft)) set(detail::kTurnLeft);
            else if (pressed(b::kCross)) set(detail::kRoll);
            break;
        case detail::kCrawlForward:
        case detail::kCrawlBack:
            // Either crawl lasts only as long as its own button is held. Steering uses half the
            // turn step in both directions, unlike walking, where backward is sharper.
            if (!is_held(action == detail::kCrawlForward ? b::kUp : b::kDown)) {
                set(detail::kCrouch);
            } else if (is_held(b::kRight | b::kLeft)) {
                const int16_t step = int16_t(actor.turn / 2);
                yaw = is_held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                MORVEK_TRY(actor.update_velocity(2, tables));
            }
            break;
        case detail::kTurnRight:
        case detail::kTurnLeft:
            if (!is_held(action == detail::kTurnRight ? b::kRight : b::kLeft)) set(detail::kCrouch);
            break;
        case detail::kRoll:
            // The roll ends facing the other way: the yaw gains half a circle, so 0x0200 becomes
            // 0x0A00, and the root's yaw is set to the clip's first key to go with it. This comes
            // before roll_surface, which sees the same loop count and asks for the crouch.
            if (actor.motion.loops > 0) {
                MORVEK_TRY(hand(CrouchCue::RootSync));
                yaw = w::add16(yaw, 0x0800);
                if (clip.joints.empty() || clip.joints[0].empty())
                    return morvek_assets::fail("Missing Morvek 2 turnaround root");
                if (!actor.motion.pose.rotations.empty())
                    actor.motion.pose.rotations[0].y = clip.joints[0][0].value[1];
            }
            MORVEK_TRY(roll_surface(actor, request, input, tables, held));
            break;
        // The dodges share the roll's slope test and ending but not its half turn.
        case detail::kDodge:
        case detail::kDodge + 1:
        case detail::kDodge + 2:
        case detail::kDodge + 3: MORVEK_TRY(roll_surface(actor, request, input, tables, held)); break;
        default: break;
    }

    // The first frame's voice, or its splash in deep enough water.
    if (actor.motion.frame == 1 && action != detail::kCrouch) {
        // Water alone is not enough for a splash: the ground must also be no further down than the
        // body's height.
        if (!input.water.depth || actor.dimensions[1] < actor.terrain.height)
            MORVEK_TRY(hand(CrouchCue::Voice, detail::kCrawlVoice));
        else
            MORVEK_TRY(hand(CrouchCue::Splash, 2));
    }
    // From here on only crouching, crawling and turning remain. Rolls and dodges thus pass over
    // drops and play to their end even if R1 is let go.
    if (action >= detail::kDodge) return {};

    // A drop ahead stops the crawl unless circle is held.
    const math::Vector3<int16_t> ahead = tables.math.velocity(yaw, clip.speed_x(), clip.speed_z());
    // The point lies 100 units above the feet, as y grows downward, so the lookup starts over the
    // ground and not inside it.
    const math::Vector3<int32_t> point{w::add32(actor.position.x, w::mul32(detail::kEdgeAhead, ahead.x)),
                                       w::sub32(actor.position.y, 100),
                                       w::add32(actor.position.z, w::mul32(detail::kEdgeAhead, ahead.z))};
    const auto found = MORVEK_TRY(terrain::level(parts.level, parts.cursor, point, terrain::Lookup::Cached));
    // No ground found counts as the lowest number, which can not exceed the reach, so it does not
    // stop the crawl. The sum below uses 64 bits so that it can not overflow.
    int64_t floor = found.value_or(std::numeric_limits<int32_t>::min());
    const int64_t reach = int64_t(actor.position.y) + actor.dimensions[0];
    // Leaving plain ground for a surface with a kind is treated as a drop, by putting the floor
    // one unit beyond the reach. It relies on the cursor that the lookup just above has left.
    if ((actor.terrain.material & 0x0F00) == 0 && detail::surface_kind(parts)) floor = reach + 1;
    // The drop allowed is the body's first dimension: with 400, a floor 401 units below the feet
    // stops the crawl.
    if (!is_held(b::kCircle) && reach < floor) {
        actor.velocity.x = 0;
        actor.velocity.z = 0;
        held &= detail::kEdgeMask;
    }

    // Order decides between the uses of circle: a new press carries, while circle already held
    // with a direction dodges. The wall is tried after both, and taking hold of one ends the frame
    // before the splash.
    if (is_held(b::kR1)) {
        if (pressed(b::kSquare)) {
            MORVEK_TRY(hand(CrouchCue::Attack));
        } else if (pressed(b::kCircle)) {
            MORVEK_TRY(hand(CrouchCue::Carry));
        } else if (const auto roll = detail::dodge(held); roll && is_held(b::kCircle)) {
            set(*roll);
        } else if (MORVEK_TRY(actor.enter_wall(request, held, context.controls.wall_allowed, parts, tables))) {
            return {};
        } else if (is_held(b::kTriangle)) {
            MORVEK_TRY(hand(CrouchCue::Item));
        } else if (is_held(b::kUp)) {
            set(detail::kCrawlForward);
        } else if (is_held(b::kDown)) {
            set(detail::kCrawlBack);
        }
    } else {
        // Letting go of R1 leaves the crouch, whatever the case above has requested.
        MORVEK_TRY(hand(CrouchCue::Recover));
    }
    if (actor.motion.frame == 0 && input.water.depth) MORVEK_TRY(hand(CrouchCue::Splash, 3));
    return {};
}

// The roll's slope test, then its end once played through.
template <class Sink>
Status Driver<Sink>::roll_surface(actor::Actor& actor, control::Request& request, const control::ControlInput& input,
                                  const actor::Resources& tables, uint16_t held) {
    namespace b = morvek_core::morvek2::input;
    namespace w = detail::w;
    using control::dispatch::CrouchCue;
    const int32_t body = actor.dimensions[1];
    // Only a moving roller on close ground is tested, so one that a slope has already stopped
    // skips the lookup.
    if ((actor.flags & detail::kRollSurface) && (actor.velocity.x || actor.velocity.z) && actor.terrain.height < body) {
        const math::Vector3<int32_t> top{actor.position.x, w::sub32(actor.position.y, body), actor.position.z};
        if (MORVEK_TRY(terrain::level(parts.level, parts.cursor, top, terrain::Lookup::Rough))) {
            const terrain::Node* node =
                parts.cursor.current ? terrain::surface(parts.level, *parts.cursor.current) : nullptr;
            if (!node) return morvek_assets::fail("Missing Morvek 2 roll surface");
            // Read as signed, the top two bits tell which way the surface slopes: 0x8000 to 0xBFFF
            // along x, 0xC000 to 0xFFFF along z. From 0 up there is no slope to test.
            const int16_t material = int16_t(node->attributes);
            std::optional<std::pair<int32_t, int32_t>> extent;
            if (material < -0x4000) extent.emplace(node->x_min(), node->x_max());
            else if (material < 0) extent.emplace(node->z_min(), node->z_max());
            if (extent) {
                // Guards the division below against a surface of no width.
                if (extent->first == extent->second) return morvek_assets::fail("Empty Morvek 2 roll surface");
                // Whole-number division drops the fraction, so a rise of 1900 over 1000 counts as
                // 1 and is rolled over, while 2000 over 1000 counts as 2 and stops the roll.
                const int32_t slope = node->dy / (extent->second - extent->first);
                if (slope > 1 || slope < -1) {
                    actor.velocity.x = 0;
                    actor.velocity.z = 0;
                }
            }
        }
    }
    // Square counts here when it is merely held, so it can be pressed during the roll and still
    // attack at its end. Without a weapon drawn or the unarmed moves, the roll goes back to the
    // crouch.
    if (actor.motion.loops > 0) {
        if ((held & b::kSquare) && ((actor.flags & actor::kWeaponDrawn) || unarmed(actor, input)))
            return control::dispatch::crouched_action(context, tables, held, actor, request, context.events, random,
                                                      CrouchCue{CrouchCue::Attack, 0});
        request = control::Request{detail::kCrouch, 2};
    }
    return {};
}

// --- Against a wall -------------------------------------------------------

template <class Sink>
Status Driver<Sink>::wall(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                          const actor::Resources& tables) {
    // The frame's copies.
    uint16_t held = input.held;
    // Passed on by value, so the write at the end puts back the mode the frame began with. `held`
    // goes by reference and does carry its changes out.
    const uint16_t mode = input.mode;
    std::optional<WallUse> kept;
    // A throw fills `kept` and the item is used only after the moves are done. This holds for the
    // early returns inside wall_moves too, unless one of them fails.
    MORVEK_TRY(wall_moves(actor, request, held, mode, input.is_player, tables, kept));
    // The item a corner throw let go of.
    if (kept) MORVEK_TRY(context.use_item(actor, kept->item, kept->direction, parts, random));
    input.held = held;
    input.mode = mode;
    return {};
}

// Three groups of moves, then a shared end that decides by R1 whether the actor stays on the wall.
// Throws return before that end and can not be cut short by letting go of the button.
template <class Sink>
Status Driver<Sink>::wall_moves(actor::Actor& actor, control::Request& request, uint16_t& held, uint16_t mode,
                                bool is_player, const actor::Resources& tables, std::optional<WallUse>& kept) {
    namespace b = morvek_core::morvek2::input;
    namespace w = detail::w;
    const bool allowed = context.controls.wall_allowed;
    const uint16_t action = uint16_t(actor.motion.action);
    auto& motion = actor.motion;
    auto hand = [&](WallCue::Variant variant, uint8_t argument = 0, math::Vector3<int32_t> direction = {}) {
        return wall_action(context, held, actor, request, random, WallCue{variant, argument, direction}, kept);
    };
    // Changes the playing motion at once, within this frame, and writes only the action of the
    // request; its kind keeps its earlier value.
    auto select = [&](uint16_t next) -> Status {
        request.action = next;
        MORVEK_TRY(motion.select(int16_t(next), actor.definition_kind(), tables.registry, *tables.clips));
        return {};
    };
    auto is_held = [&](uint16_t buttons) { return (held & buttons) != 0; };
    auto pressed = [&](uint16_t buttons) { return (held & ~actor.pad.previous & buttons) != 0; };
    const int32_t quadrant = wall::quadrant(actor);
    const auto direction = wall::pressed_direction(held);
    // Directions and quadrants both run 0 to 3 round the circle, so a difference of 2 is the
    // opposite side. Direction 1 at quadrant 3 gives -2, which masks to 2 and counts as away.
    const bool away = direction && ((*direction - quadrant) & 3) == 2;
    // With quadrant 0, direction 3 gives the right step, as 3 + 1 wraps to 0, and direction 1 the
    // left. Pressing straight into the wall also gives the left step.
    auto step_for = [&](int32_t d) { return quadrant == ((d + 1) & 3) ? wall::kStepRight : wall::kStepLeft; };

    if (action == wall::kStepRight || action == wall::kStepLeft) {
        // Side-steps along the wall.
        if (actor.pad.history[0] != 0) {
            if (const int32_t command = actor.pad.consume(tables.commands.second); command >= 0)
                return actor.leave_wall(request, uint16_t(command), 2, tables);
        }
        // Pressing away from the wall matches neither this branch nor the one for no direction, so
        // the step that is playing simply goes on.
        if (motion.frame >= 0 && direction && !away) {
            const int32_t d = *direction;
            const uint16_t step = step_for(d);
            if (request.action != step) MORVEK_TRY(select(step));
            // One entry for each direction, 30 units a frame along one axis.
            static constexpr std::array<std::array<int16_t, 2>, 4> kSteps{{{30, 0}, {0, -30}, {-30, 0}, {0, 30}}};
            actor.set_horizontal_velocity(kSteps[d][0], kSteps[d][1], tables.math);
            const math::Vector3<int32_t> before = actor.position;
            // The body's yaw and the root's together, taken before enter_wall gets the actor, so
            // the wall found at the new place is compared with the old facing.
            const int32_t facing = w::add32(motion.pose.rotations.empty() ? 0 : motion.pose.rotations[0].y,
                                            actor.rotation.y);
            // A trial move: the position is advanced first and put back below if there is no
            // suitable wall there.
            actor.position = {w::add32(before.x, actor.velocity.x), w::add32(before.y, actor.velocity.y),
                              w::add32(before.z, actor.velocity.z)};
            bool stands = false;
            if (MORVEK_TRY(actor.enter_wall(request, held, allowed, parts, tables))) {
                const auto angle = MORVEK_TRY(wall::angle(parts.constants, parts.probe.blocked));
                if (!angle) return morvek_assets::fail("Missing Morvek 2 wall angle");
                // The same angle means the wall continues, so the step stands. The mask brings the
                // sum back into one circle, for example 4196 to 100.
                if ((facing & 0x0FFF) == uint16_t(*angle)) {
                    stands = true;
                } else if (d == quadrant) {
                    // A different wall while pressing into this one: the new place is kept but all
                    // buttons are dropped, so the R1 test at the end fails and the actor comes off
                    // the wall.
                    held = 0;
                    stands = true;
                }
            }
            if (!stands) {
                actor.position = before;
                MORVEK_TRY(select(wall::kAgainst));
                // The loop count of -1 marks the actor as settled, so the move against the wall
                // takes input on the next frame.
                motion.loops = -1;
                motion.mask = 0xFFFFFFFFu;
            }
            // The velocity served only for the trial. Left in place, it could move the actor a
            // second time.
            actor.velocity.x = 0;
            actor.velocity.z = 0;
            if (motion.frame == 1) MORVEK_TRY(hand(WallCue::Voice, detail::kWallVoice));
        } else if (motion.frame >= 0 && !direction) {
            request = control::Request{wall::kAgainst, 2};
            motion.mask = 0xFFFFFFFFu;
        }
    } else if (action == wall::kThrowLeft || action == wall::kThrowRight) {
        // Corner throws.
        if (motion.loops > 0) {
            // The throw has played through, so the actor goes back against the wall with the root
            // under the clip again.
            request = control::Request{wall::kAgainst, 2};
            motion.mask = 0xFFFFFFFFu;
            return {};
        }
        if (!motion.clip) return morvek_assets::fail("No Morvek 2 wall motion");
        const auto found = tables.clips->find(*motion.clip);
        if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 wall motion");
        const uint8_t item = actor.inventory.active.number;
        // Multiplied before dividing, so a clip of 25 frames lets go at 16. The equality makes it
        // happen on one frame of the throw.
        if (motion.frame == found->second.frames * 2 / 3 && detail::corner_item(item)) {
            const auto [s, c] = tables.math.pair(actor.rotation.y);
            MORVEK_TRY(hand(WallCue::UseItem, item, {w::neg32(s), 0, w::neg32(c)}));
        }
        return {};
    } else if (action == wall::kAgainst) {
        // Against the wall.
        if (motion.frame < 0) {
            // Checked on each lead-in frame, so a wall lost while the actor settles against it
            // sends it back to the crouch.
            if (!MORVEK_TRY(actor.enter_wall(request, held, allowed, parts, tables))) {
                request = control::Request{detail::kCrouch, 2};
                motion.mask = 0xFFFFFFFFu;
                return {};
            }
            // The alignment rewrites the clip map that this same frame reads, so the changeable
            // resources must be the very object passed as `tables`. A driver built over read-only
            // assets fails here.
            if (!resources || resources != &tables) return morvek_assets::fail("Morvek 2 clip map is read only");
            MORVEK_TRY(actor.align_to_wall(parts, *resources));
        } else if (motion.loops > 0) {
            // The clip has played through once; from now on the settled mark opens the input
            // below.
            motion.loops = -1;
        }
        if (const int32_t command = actor.pad.consume(tables.commands.second); command >= 0)
            return actor.leave_wall(request, uint16_t(command), 2, tables);
        if (motion.loops == -1) {
            if (direction && is_held(b::kCircle)) {
                // The dereference relies on `direction` and dodge both reading the same `held`: a
                // direction is known to be down here.
                return actor.leave_wall(request, *detail::dodge(held), 2, tables);
            } else if (direction && !away) {
                MORVEK_TRY(select(step_for(*direction)));
                // The state and velocity are set by hand because `select` swaps only the motion.
                actor.state = actor::State::Wall;
                actor.velocity.x = 0;
                actor.velocity.z = 0;
                motion.mask = detail::kEased;
                if (!motion.pose.rotations.empty()) motion.pose.rotations[0].x = detail::kStepPitch;
                MORVEK_TRY(hand(WallCue::Place));
            } else if (!direction && pressed(b::kTriangle) && mode >= 9 && mode <= 12) {
                // The item is taken before the corner is checked, since its number is known only
                // then. An item that does not fit is refunded below, so a wrong corner costs
                // nothing.
                const inventory::Taken taken = actor.inventory.take();
                if (const auto* refusal = std::get_if<inventory::Refusal>(&taken)) {
                    // Only the player hears a refusal, and only when the item has run out.
                    if (is_player && *refusal == inventory::Refusal::Empty) MORVEK_TRY(hand(WallCue::ItemSound, 0));
                } else {
                    // Mode 9 and 10 need quadrant 2, mode 11 needs 3 and mode 12 needs 1. The same
                    // modes then pick the side: 9 and 11 throw left, 10 and 12 right.
                    static constexpr int32_t kCorners[4] = {2, 2, 3, 1};  // the quadrant of modes 9 to 12
                    const uint8_t item = std::get<inventory::Item>(taken).number;
                    if (quadrant == kCorners[mode - 9] && detail::corner_item(item)) {
                        request = control::Request{mode == 9 || mode == 11 ? wall::kThrowLeft : wall::kThrowRight, 2};
                        motion.mask = detail::kEased;
                    } else {
                        MORVEK_TRY(hand(WallCue::ItemSound, 0));
                        actor.inventory.refund();
                    }
                }
            }
        }
    }

    // Drawing the weapon, or off the wall when r1 is let go.
    if (is_held(b::kR1)) {
        // The motion is changed here as well as requested, so the lead-in of ten frames can be set
        // on the new motion. If the change is turned down, frame and mask stay as they were.
        if (pressed(b::kSquare) && !(actor.flags & actor::kWeaponDrawn)) {
            request = control::Request{detail::kDrawWeapon, 2};
            if (MORVEK_TRY(actor.change_motion(int16_t(detail::kDrawWeapon), 2, tables))) {
                motion.mask = 0xFFFFFFFFu;
                motion.frame = detail::kDrawLeadIn;
            }
        }
        return {};
    }
    actor.velocity.x = 0;
    actor.velocity.z = 0;
    // The recovery's request stands unless up is held at a corner, where the exits below replace
    // it.
    MORVEK_TRY(hand(WallCue::Recover));
    motion.mask = 0xFFFFFFFFu;
    motion.frame = wall::kLeaveLeadIn;
    if (!is_held(b::kUp)) return {};
    std::optional<uint16_t> exit;
    auto& root = motion.pose.rotations;
    // Modes 9 and 10 leave from rest against the wall, 11 and 12 only from the side-step toward
    // their corner. Other pairings keep the recovery.
    if (action == wall::kAgainst && mode == 9) {
        actor.set_horizontal_velocity(0, 50, tables.math);
        exit = detail::kExitLeft;
    } else if (action == wall::kAgainst && mode == 10) {
        actor.set_horizontal_velocity(0, -50, tables.math);
        exit = detail::kExitRight;
    } else if (action == wall::kStepLeft && mode == 11) {
        // The root gives back the quarter circle that the body's yaw gains two lines below. Their
        // sum stays the same, so the figure does not jump as it turns the corner.
        if (!root.empty()) root[0].y = w::sub16(root[0].y, 1024);
        actor.set_horizontal_velocity(50, 0, tables.math);
        actor.rotation.y = w::add16(actor.rotation.y, 1024);
        exit = detail::kExitLeft;
    } else if (action == wall::kStepRight && mode == 12) {
        if (!root.empty()) root[0].y = w::add16(root[0].y, 1024);
        actor.set_horizontal_velocity(50, 0, tables.math);
        actor.rotation.y = w::sub16(actor.rotation.y, 1024);
        exit = detail::kExitRight;
    }
    if (!exit) return {};
    request = control::Request{*exit, 1};
    MORVEK_TRY(actor.change_motion(int16_t(*exit), 1, tables));
    // Must follow the change of motion, so that the new clip starts ten frames before its first
    // one.
    motion.frame = detail::kDrawLeadIn;
    // Removes the root's sideways offset from the old clip but keeps its height.
    if (!motion.pose.translations.empty()) {
        motion.pose.translations[0].x = 0;
        motion.pose.translations[0].z = 0;
    }
    return {};
}

// --- Hanging from a ledge ---------------------------------------------------

namespace detail {

inline constexpr uint16_t kCatch = 0x0400;
inline constexpr uint16_t kHang = 0x0401;
inline constexpr uint16_t kShimmyRight = 0x0402;
inline constexpr uint16_t kShimmyLeft = 0x0403;
inline constexpr uint16_t kClimb = 0x0410;
inline constexpr uint16_t kLetGo = 0x0702;
inline constexpr uint8_t kShimmyVoice = 20;
inline constexpr int16_t kQuickCheck = 2;  // `ledge_check` that checks every 5 frames, not 30
inline constexpr int32_t kTallBody = 1701;  // from this height the let-go starts 400 below, not 700
inline constexpr int32_t kLetGoStep = 100;
// Counted from the first frame after the lead-in: frames 0 to 39 move straight up, and 40 is the
// first with forward speed.
inline constexpr int16_t kClimbFrame = 40;  // the climb moves forward from here
inline constexpr int16_t kClimbSpeed = 120;
// Negative because y grows downward.
inline constexpr int16_t kClimbRise = -35;

}  // namespace detail

// Uses the same record and write-back as the standing body. The world's call does nothing but the
// grab and reports its result; the state's own call runs the moves and returns false, even if a
// grab inside them held.
template <class Sink>
Result<bool> Driver<Sink>::ledge(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                                 const actor::Resources& tables, bool from_world) {
    Standing record{input.clock,         input.held,          uint16_t(context.controls.ledge_check),
                    context.area,        input.is_player,     input.mode == detail::kReleaseMode,
                    context.controls.story_triggered};
    bool grabbed = false;
    if (from_world) {
        grabbed = MORVEK_TRY(grab(record, actor, request, tables));
    } else {
        MORVEK_TRY(ledge_moves(record, actor, request, input, tables));
    }
    input.held = record.held;
    context.controls.ledge_check = int16_t(record.ledge_check);
    context.controls.story_triggered = record.story_triggered;
    return grabbed;
}

template <class Sink>
Result<bool> Driver<Sink>::grab(Standing& record, actor::Actor& actor, control::Request& request,
                                const actor::Resources& tables) {
    // The ledge cues arrive through the lambda, which adds the frame's random generator before
    // passing them to the context.
    return actor.enter_ledge(request, record, parts, tables,
                             [&](actor::Actor& a, control::Request& r, uint16_t value, control::ledge::LedgeCue code) {
                                 return context.ledge_cue(a, r, value, code, random);
                             });
}

template <class Sink>
Status Driver<Sink>::ledge_moves(Standing& record, actor::Actor& actor, control::Request& request,
                                 control::ControlInput& input, const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    namespace w = detail::w;
    const int32_t body = actor.dimensions[1];
    auto set = [&](uint16_t action) { request = control::Request{action, 2}; };

    // Cleared before the moves so that a hanging actor does not fall; the climb sets its own rise
    // further down.
    actor.velocity.y = 0;

    // No shimmying into a wall at either side.
    if (record.held & (b::kRight | b::kLeft)) {
        // Finds a point one body width to either side. Sine and cosine have 4096 for one, so a
        // width of 400 with a cosine of 4096 gives 400 after the shift.
        const auto [s, c] = tables.math.pair(actor.rotation.y);
        const int32_t width = actor.dimensions[0];
        const int32_t dx = w::mul32(width, c) >> 12, dz = w::mul32(width, s) >> 12;
        const int32_t top = w::sub32(actor.position.y, body);
        const int32_t y = actor.position.y;
        // Clear means that a floor exists below the feet when looked up from head height. No floor
        // at all counts as blocked.
        auto free = [&](int32_t x, int32_t z) -> Result<bool> {
            const auto level = MORVEK_TRY(terrain::level(parts.level, parts.cursor, {x, top, z}, terrain::Lookup::Cached));
            return level && *level > y;
        };
        const bool left = MORVEK_TRY(free(w::add32(actor.position.x, dx), w::sub32(actor.position.z, dz)));
        const bool right = MORVEK_TRY(free(w::sub32(actor.position.x, dx), w::add32(actor.position.z, dz)));
        // Taken out of the record, so the blocked side is also missing from the held buttons
        // written back to the input.
        if (!left) record.held &= uint16_t(~b::kLeft);
        if (!right) record.held &= uint16_t(~b::kRight);
    }
    auto held = [&](uint16_t buttons) { return (record.held & buttons) != 0; };

    // By move.
    switch (uint16_t(actor.motion.action)) {
        case detail::kCatch:
            // The player hangs and waits for input, while other actors go straight on to climb.
            if (actor.motion.loops >= 1) {
                set(record.is_player ? detail::kHang : detail::kClimb);
                if (input.mode == detail::kReleaseMode) input.mode = 0;
            }
            break;
        case detail::kHang: {
            // The quick rate lasts for a single check, because the result written below is 1 or 0
            // and no longer 2.
            const uint32_t every = record.ledge_check == uint16_t(detail::kQuickCheck) ? 5 : 30;
            if (record.clock % every == 0) {
                const bool held_on = MORVEK_TRY(grab(record, actor, request, tables));
                record.ledge_check = held_on ? 1 : 0;
                // Losing the ledge is turned into a press of down, so the letting go below runs in
                // this same frame.
                if (!held_on) record.held |= b::kDown;
            }
            if (held(b::kDown)) {
                // Looks for the first height with no ledge to catch, or the actor would grab the
                // same one again at once. From y -3000 with a body of 1500 it tries -2300, then
                // -2200 and so on, and stays at the first that fails. The let-go request is set
                // after the loop, over anything the grabs have left in it.
                int32_t trial = w::add32(actor.position.y, body < detail::kTallBody ? 700 : 400);
                bool holding = true;
                while (holding) {
                    actor.position.y = trial;
                    holding = MORVEK_TRY(grab(record, actor, request, tables));
                    trial = w::add32(trial, detail::kLetGoStep);
                }
                set(detail::kLetGo);
            } else if (held(b::kUp)) {
                set(detail::kClimb);
            } else if (held(b::kRight)) {
                set(detail::kShimmyRight);
            } else if (held(b::kLeft)) {
                set(detail::kShimmyLeft);
            }
            break;
        }
        case detail::kShimmyRight:
        case detail::kShimmyLeft: {
            // The hold is tested every frame while moving sideways, not at intervals as when
            // hanging still.
            const bool held_on = MORVEK_TRY(grab(record, actor, request, tables));
            if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 ledge motion");
            const auto found = tables.clips->find(*actor.motion.clip);
            if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 ledge motion");
            if (actor.motion.frame == found->second.frames / 2)
                MORVEK_TRY(context.emit(actor, event::Voice{detail::kShimmyVoice}, random));
            const bool pressing = held(actor.motion.action == detail::kShimmyRight ? b::kRight : b::kLeft);
            // Releasing the button goes first: the actor returns to the hang even if this frame's
            // grab failed, and the hang's own check deals with the loss.
            if (!pressing) set(detail::kHang);
            else if (!held_on) set(detail::kLetGo);
            break;
        }
        case detail::kClimb:
            if (actor.motion.loops >= 1) {
                MORVEK_TRY(context.recover(actor, request, record.held));
            } else if (actor.motion.frame < 0) {
                // Held still during the lead-in, so that no speed from the previous move carries
                // into the climb.
                actor.velocity.x = 0;
                actor.velocity.z = 0;
            } else {
                const int16_t speed = actor.motion.frame < detail::kClimbFrame ? int16_t(0) : detail::kClimbSpeed;
                const math::Vector3<int16_t> v = tables.math.velocity(actor.rotation.y, speed, 0);
                actor.velocity = {v.x, 0, v.z};
                // Rises while the ground is further down than the body is tall. Once over the edge
                // the rise stops and the forward speed is halved, from 120 to 60 along a single
                // axis.
                if (body < actor.terrain.height) {
                    actor.velocity.y = detail::kClimbRise;
                } else {
                    actor.velocity.x = int16_t(actor.velocity.x / 2);
                    actor.velocity.z = int16_t(actor.velocity.z / 2);
                }
            }
            break;
        default: break;
    }
    return {};
}

}  // namespace morvek_core::morvek2::world::controls

// The bodies kept in their own files.
#include "core/morvek2/world/move_bodies/attack.h"
#include "core/morvek2/world/move_bodies/cues.h"
#include "core/morvek2/world/move_bodies/death.h"
#include "core/morvek2/world/move_bodies/drawing_and_landing.h"
#include "core/morvek2/world/move_bodies/hurt.h"
#include "core/morvek2/world/move_bodies/injury.h"
#include "core/morvek2/world/move_bodies/item_state.h"
#include "core/morvek2/world/move_bodies/jumping.h"
#include "core/morvek2/world/move_bodies/playback.h"
#include "core/morvek2/world/move_bodies/stealth.h"
#include "core/morvek2/world/move_bodies/swimming_body.h"
