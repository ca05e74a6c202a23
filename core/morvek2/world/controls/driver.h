// The second game's move-control step for one actor and one frame: the
// player's hero and every enemy alike, the hero driven by the player's pad,
// the enemies by the pads their AI presses. `state` reads the actor's pad,
// runs the body of its state and leaves the next action in the request;
// the world then applies it through `motion`. The driver keeps nothing
// between frames: what lasts is in the actor, the controls and the world.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/control/dispatch.h"
#include "core/morvek2/control/request.h"
#include "core/morvek2/input.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/controls/context.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::controls {

// What the world update decides for the actor before building its driver.
struct Permissions {
    bool sheathe_enabled = false;
    bool sheathe_request = false;
    bool input_enabled = false;
};

// Marks inactive every weapon collider at a rig joint whose contact bit
// (joint index mod 32) is clear in the actor's attack.
void refresh_contacts(const actor::Actor& actor, const rig::Rig& rig, collision::Collision& collision);

// A state whose body is not built yet: "Morvek 2 control state not built: "
// and the state's name.
morvek_assets::Error unbuilt_state(actor::State state);

// Owns no game state: `parts` and `context` refer into the World and assets given to `create`,
// which must outlive the driver. The context's spans cover the world's agents and instances, so
// neither list may be resized while it is in use. Water appears twice: `parts.water` is the
// world's own, `context.water` a copy taken at creation.
template <class Sink>
struct Driver {
    random::Random& random;
    Parts parts;
    Context<Sink> context;

    // The driver of the actor at `index` over the world's parts: every agent
    // but that one reached through the context's others.
    static Driver create(World& world, const assets::Assets& assets, size_t index, Sink& events,
                         const Permissions& permissions);

    Status state(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                 const actor::Resources& tables);
    Status cue(actor::Actor& actor, control::Request& request, control::ControlInput& input, uint32_t code,
               const actor::Resources& tables);
    Status motion(actor::Actor& actor, uint16_t action, uint8_t kind, const actor::Resources& tables);

    // The bodies of the states, `Normal` and `Ready` sharing the standing one.
    Status standing(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status crouched(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status wall(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                const actor::Resources& tables);
    // Also called by the world for an actor that hangs on or catches a
    // ledge (`from_world`); true when it caught one.
    Result<bool> ledge(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                       const actor::Resources& tables, bool from_world);
    Status swimming(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                    const actor::Resources& tables);
    Status jumping(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                   const actor::Resources& tables);
    Status special(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                   const actor::Resources& tables);
    Status item_control(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                        const actor::Resources& tables);
    Status attack(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                  const actor::Resources& tables);
    Status hurt(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                const actor::Resources& tables);

private:
    // Returns the dispatcher's answer to one cue. Only the ledge grab in `standing_moves` acts on
    // it; the other callers check for errors alone.
    Result<bool> handle(Standing& record, actor::Actor& actor, control::Request& request,
                        const actor::Resources& tables, control::dispatch::StandingCue cue);
    // Handles whatever ends the frame early or depends on the current move, then calls
    // `standing_tail` unless a branch has returned. A request set before the tail is provisional,
    // because the tail's button tests can overwrite it.
    Status standing_moves(Standing& record, actor::Actor& actor, control::Request& request,
                          const control::ControlInput& input, const actor::Resources& tables);
    Status standing_tail(Standing& record, actor::Actor& actor, control::Request& request,
                         const control::ControlInput& input, const actor::Resources& tables, uint16_t move);
};

// --- Definitions ----------------------------------------------------------

namespace detail {

namespace w = morvek_assets::wrap;
using control::dispatch::StandingCue;

// Offset between the two standing states' actions. Walking with Up is 0x0003 in `Normal` and
// 0x0103 in `Ready`; subtracting this lets one switch serve both.
inline constexpr uint16_t kReadyBase = 0x0100;
inline constexpr uint16_t kRise = 0x0703;         // a fall, the body lifted more than kRiseLimit
// Strict limit on previous y minus current y, as y shrinks upwards: going from -2000 to -3000
// gives 1000 and changes nothing, to -3001 gives 1001 and requests kRise.
inline constexpr int32_t kRiseLimit = 1000;
inline constexpr uint16_t kSheathe = 0x0701;      // the weapon's sheathe move; held back for some kinds
inline constexpr uint16_t kGuard = 0x0110;
inline constexpr uint16_t kCrouch = 0x0200;
inline constexpr uint16_t kReadyAttack = 0x0910;  // the one ready pattern the standing body honours
inline constexpr uint16_t kFinished = 0x0B09;     // a target's finished death
inline constexpr uint16_t kSheatheGate = 94;      // from this sequence on hero 0 keeps its weapon drawn
inline constexpr uint32_t kLedgeWalk = 0x8000;    // the walker may grab a ledge ahead
inline constexpr uint32_t kAware = 0x3;           // suspicious or fighting: no sheathe at a walk's start
// Status words from here up, those with a top byte of 0xFF, let the frame continue; lower ones end
// it. In the first case a cue is sent only if the low 24 bits are not all clear.
inline constexpr uint32_t kStatusEnd = 0xFF000000u;
// Camera modes that bar sheathing and unarmed moves, and the one the
// body restores to 0 unless it started in it.
inline constexpr uint16_t kAimMode = 6;
inline constexpr uint16_t kAimView = 20;
inline constexpr uint16_t kReleaseMode = 19;
inline constexpr uint16_t kScriptedWalkBarred = 3;  // the script phase that suppresses scripted walking

inline bool in_range(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace detail

template <class Sink>
Driver<Sink> Driver<Sink>::create(World& world, const assets::Assets& assets, size_t index, Sink& events,
                                  const Permissions& permissions) {
    std::span<ai::runtime::Agent> agents(world.agents);
    // The agents are split around the current one so that the others never include it: with 5
    // agents and index 2, `before` is 2 and `after_start` 3, giving agents 0-1 and 3-4. Both are
    // clamped to the list, so an index of 5 gives all five and an empty second part, not an
    // invalid span.
    const size_t before = std::min(index, agents.size());
    const size_t after_start = std::min(index + 1, agents.size());
    return Driver{
        world.random,
        Parts{world.stage_collision, assets.collision_rules, world.cursor, world.probe, world.water,
              world.terrain_options},
        Context<Sink>{ai::runtime::Others(agents.first(before), agents.subspan(after_start)),
                      Rigs(world.instances),
                      index,
                      world.player_id,
                      assets.hero,
                      world.area,
                      world.effects,
                      world.collision,
                      world.controls,
                      world.camera,
                      world.stealth_counter,
                      world.statistics,
                      events,
                      world.view_distance,
                      world.ai.damage_escalation,
                      world.water,
                      world.sequence,
                      world.difficulty,
                      world.hidden_scene,
                      permissions.sheathe_enabled,
                      permissions.sheathe_request,
                      permissions.input_enabled,
                      world.script,
                      world.items,
                      world.scene,
                      assets.resources.math,
                      assets.effect_rules,
                      world.ai.global.perception.alert,
                      assets.combat_rules.alert_raise,
                      world.stage_collision,
                      world.environment},
    };
}

template <class Sink>
Status Driver<Sink>::state(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                           const actor::Resources& tables) {
    // Decided before the body runs, because the body gets `input` by reference and `standing` may
    // reset its mode. The toggle counts only in phase 0 and outside the two aiming modes.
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
    // Comes after the body so that the sheathe request is made on top of the action the body
    // chose; made earlier, it could be overwritten by the body's own request.
    if (sheathe_due) actor.request_sheathing(request, tables);
    return {};
}

template <class Sink>
Status Driver<Sink>::cue(actor::Actor&, control::Request&, control::ControlInput&, uint32_t code,
                         const actor::Resources&) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(code));
    return morvek_assets::fail(std::string("Morvek 2 control cue not built: ") + text);
}

template <class Sink>
Status Driver<Sink>::motion(actor::Actor& actor, uint16_t action, uint8_t kind, const actor::Resources& tables) {
    // The new motion goes in first; the walking and sheathed steps below then adjust the actor on
    // top of it, and the colliders are refreshed last. A failure in a later step leaves the
    // earlier ones applied.
    MORVEK_TRY(actor.change_motion(int16_t(action), kind, tables));
    if (context.index == context.player) {
        if (const auto& walk = context.controls.walking) {
            const bool use_clip = context.sheathe_enabled && context.phase != detail::kScriptedWalkBarred && walk->held;
            MORVEK_TRY(walking::Walking::motion(walk->clip, use_clip, actor, tables));
        }
        // Needs kind 2 and phase 0 besides the two permissions; a change of kind 0 or 1 keeps the
        // velocity left by the steps above.
        if (context.sheathe_enabled && context.input_enabled && kind == 2 && context.phase == 0)
            MORVEK_TRY(actor.sheathed_velocity(tables));
    }
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    refresh_contacts(actor, *rig, context.collision);
    return {};
}

// Bodies of other states, not built yet.
template <class Sink>
Status Driver<Sink>::crouched(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Crouched);
}
template <class Sink>
Status Driver<Sink>::wall(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Wall);
}
template <class Sink>
Result<bool> Driver<Sink>::ledge(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&,
                                 bool) {
    return unbuilt_state(actor::State::Ledge);
}
template <class Sink>
Status Driver<Sink>::swimming(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Swimming);
}
template <class Sink>
Status Driver<Sink>::jumping(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Jumping);
}
template <class Sink>
Status Driver<Sink>::special(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Special);
}
template <class Sink>
Status Driver<Sink>::item_control(actor::Actor&, control::Request&, control::ControlInput&,
                                  const actor::Resources&) {
    return unbuilt_state(actor::State::Item);
}
template <class Sink>
Status Driver<Sink>::attack(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Attack);
}
template <class Sink>
Status Driver<Sink>::hurt(actor::Actor&, control::Request&, control::ControlInput&, const actor::Resources&) {
    return unbuilt_state(actor::State::Hurt);
}
template <class Sink>
Status Context<Sink>::dead(actor::Actor&, control::Request&, uint32_t, Parts&, const actor::Resources&,
                           random::Random&) {
    return unbuilt_state(actor::State::Dead);
}

template <class Sink>
Result<bool> Driver<Sink>::handle(Standing& record, actor::Actor& actor, control::Request& request,
                                  const actor::Resources& tables, control::dispatch::StandingCue cue) {
    return control::dispatch::standing_action(context, parts, tables, record.held, record, actor, request,
                                              context.events, random, cue);
}

// The standing body of `Normal` (moves from 0x000) and `Ready` (from 0x100).
template <class Sink>
Status Driver<Sink>::standing(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                              const actor::Resources& tables) {
    // Works on copies of the controls' values. The ledge check changes from signed to unsigned and
    // back without losing bits: -1 becomes 0xFFFF and returns as -1.
    Standing record{input.clock,         input.held,          uint16_t(context.controls.ledge_check),
                    context.area,        input.is_player,     input.mode == detail::kReleaseMode,
                    context.controls.story_triggered};
    // An error leaves here before the write-back, so nothing from the record reaches the input or
    // the controls.
    MORVEK_TRY(standing_moves(record, actor, request, input, tables));
    input.held = record.held;
    context.controls.ledge_check = int16_t(record.ledge_check);
    context.controls.story_triggered = record.story_triggered;
    if (!record.mode19 && input.mode == detail::kReleaseMode) input.mode = 0;
    return {};
}

template <class Sink>
Status Driver<Sink>::standing_moves(Standing& record, actor::Actor& actor, control::Request& request,
                                    const control::ControlInput& input, const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    using detail::StandingCue;
    namespace w = detail::w;

    // 1. The frame's facts.
    const bool ready = actor.state == actor::State::Ready;
    const uint16_t base = ready ? detail::kReadyBase : 0;
    const bool unarmed = input.is_player && context.sheathe_enabled && context.input_enabled && input.phase == 0 &&
                         input.mode != detail::kAimMode && input.mode != detail::kAimView &&
                         actor.unarmed_available();
    // Stays false without a target, or when `step_actor` finds no actor for the stored index, so a
    // target that cannot be found does not prolong move 0x20.
    bool target_finished = false;
    if (actor.target) {
        const actor::Actor* target = control::step_actor(context.others, actor, context.index, *actor.target);
        target_finished = target && uint16_t(target->motion.action) == detail::kFinished;
    }
    auto held = [&](uint16_t buttons) { return (record.held & buttons) != 0; };
    // True only for buttons down now and up in the previous pad: held 0x30 with previous 0x10
    // leaves 0x20.
    auto pressed = [&](uint16_t buttons) { return (record.held & ~actor.pad.previous & buttons) != 0; };
    // Replaces the whole request, so the last call in a frame wins.
    auto set = [&](uint16_t action, uint8_t kind) { request = control::Request{action, kind}; };
    auto hand = [&](StandingCue code) { return handle(record, actor, request, tables, code); };

    // 2. The status reactions.
    const uint32_t status =
        actor.update_status(request, random, input.is_player, context.sheathe_enabled).word();
    // Three outcomes: 0x02000010 is handed on and ends the frame; 0xFF000010 is handed on by the
    // second test and the frame continues; 0xFF000000 has no low bits, so nothing is handed on and
    // the frame continues.
    if (status < detail::kStatusEnd) {
        MORVEK_TRY(hand(StandingCue{status}));
        return {};
    }
    if (status & 0x00FFFFFFu) MORVEK_TRY(hand(StandingCue{status}));

    // 3. Lifted off the ground since the last world step.
    if (w::sub32(actor.previous.y, actor.position.y) > detail::kRiseLimit) {
        set(detail::kRise, 1);
        return {};
    }

    // 4. By move.
    const uint16_t move = uint16_t(uint16_t(actor.motion.action) - base);
    const int16_t turn = actor.turn;
    int16_t& yaw = actor.rotation.y;
    switch (move) {
        case 0: {
            // A recognised command pattern returns at once, otherwise the tail's button tests
            // could replace its action.
            if (const auto command = actor.pad.consume(tables.commands.first)) {
                set(*command, 2);
                return {};
            }
            if (ready) {
                if (actor.pad.consume(tables.commands.third) == detail::kReadyAttack) {
                    set(detail::kReadyAttack, 2);
                    return {};
                }
            }
            // Right wins when both are held. The tail still runs, so Up held as well can replace
            // the turn with base + 3.
            if (held(b::kRight)) set(base + 1, 0);
            else if (held(b::kLeft)) set(base + 2, 0);
            const auto& p = actor.position;
            // The cue needs a loop count of exactly 5, so it is due only while the standing motion
            // is in that loop, inside a 1000-unit cube. `story_triggered` bars it once set.
            if (context.area == 8 && !ready && !record.story_triggered && detail::in_range(p.x, 34000, 34999) &&
                detail::in_range(p.y, -15999, -15000) && detail::in_range(p.z, 23000, 23999) &&
                actor.motion.loops == 5)
                MORVEK_TRY(hand(StandingCue::of(StandingCue::HiddenMission)));
            break;
        }
        case 1:
        case 2: {
            const bool right = move == 1;
            // Letting go asks for the base action, though the tail can still choose another. The
            // yaw wraps as a signed 16-bit angle: 32760 plus a turn of 16 is -32760.
            if (held(right ? b::kRight : b::kLeft)) yaw = right ? w::add16(yaw, turn) : w::sub16(yaw, turn);
            else set(base, 2);
            if (actor.motion.frame == 1) MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, 0x10)));
            break;
        }
        case 3: {
            if (held(b::kUp)) {
                if (held(b::kRight | b::kLeft)) {
                    // Walking with Up turns at half rate for the player and for anyone in `Ready`;
                    // an enemy in `Normal` gets the full rate. With a turn of 101 that is 50, as
                    // the division drops the fraction, against 101.
                    const int16_t step = ready || input.is_player ? int16_t(turn / 2) : turn;
                    yaw = held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                    MORVEK_TRY(actor.update_velocity(2, tables));
                }
            } else {
                set(base, 2);
            }
            // The grab is tried with the actor raised by one unit and the ground height set to its
            // own body height. Both are put back when nothing is caught; when a ledge is caught
            // they stay and the frame ends, so the tail cannot replace the grab's request.
            if (actor.flags & detail::kLedgeWalk) {
                const int32_t y = actor.position.y;
                const int32_t height = actor.terrain.height;
                actor.position.y = w::sub32(y, 1);
                actor.terrain.height = actor.dimensions[1];
                if (MORVEK_TRY(hand(StandingCue::of(StandingCue::LedgeGrab)))) return {};
                actor.position.y = y;
                actor.terrain.height = height;
            }
            // Only a proposal: the tail runs afterwards, and its button tests and its rule for
            // some kinds can both replace it.
            if (!input.is_player && ready && actor.motion.frame == 0 && (actor.flags & detail::kAware) == 0)
                set(detail::kSheathe, 2);
            break;
        }
        case 4: {
            if (held(b::kDown)) {
                if (held(b::kRight | b::kLeft)) {
                    // Backing up turns at twice the rate, four times that of a half-rate walk: a
                    // turn of 100 gives 200 here and 50 in move 3.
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
        case 0x10: {
            // This and the higher moves are handled only in `Ready`; in `Normal` the same numbers
            // go on to the tail.
            if (!ready) break;
            if (!held(b::kCircle)) {
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Recover)));
                return {};
            }
            // Starts as the current action, so Circle held without a direction asks for the guard
            // again. R1 outranks the directions, and those are tried in the order Up, Down, Right,
            // Left.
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
            if (actor.motion.frame < 0) return {};
            if (held(b::kUp)) {
                // `loops` doubles as a stopped mark: -1 means the move is standing still. Up,
                // Right or Left sets it back to 0.
                if (actor.motion.loops < 0) actor.motion.loops = 0;
                if (held(b::kRight | b::kLeft)) {
                    const int16_t step = int16_t(turn / 2);
                    yaw = held(b::kRight) ? w::add16(yaw, step) : w::sub16(yaw, step);
                }
                MORVEK_TRY(actor.update_velocity(2, tables));
            } else if (!held(b::kRight | b::kLeft)) {
                // The test lets the stop run once, on the frame the directions are released; later
                // frames find -1 and leave the velocity alone.
                if (actor.motion.loops >= 0) {
                    actor.motion.loops = -1;
                    actor.velocity.x = 0;
                    actor.velocity.z = 0;
                }
            } else {
                if (actor.motion.loops < 0) actor.motion.loops = 0;
                yaw = held(b::kRight) ? w::add16(yaw, turn) : w::sub16(yaw, turn);
                MORVEK_TRY(actor.update_velocity(2, tables));
            }
            // Circle alone is not enough to stay in the move: the target must also be in its
            // finished death, or the Recover cue below is sent.
            if (held(b::kCircle) && target_finished) return {};
            const auto& p = actor.position;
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
            if ((move == 0x11 || move == 0x12) && pressed(b::kCross))
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Jump)));
            // The move holds until it has looped once. Then Circle takes it back to the guard, and
            // without Circle it recovers.
            if (actor.motion.loops > 0) {
                if (held(b::kCircle)) set(detail::kGuard, 2);
                else MORVEK_TRY(hand(StandingCue::of(StandingCue::Recover)));
            }
            // Tied to one frame so that the pair of cues does not repeat through the loop: dust
            // and a voice when dry, splashes 2 and 4 in water.
            if (actor.motion.frame == 1) {
                const bool dry = !input.water.depth;
                MORVEK_TRY(hand(dry ? StandingCue::of(StandingCue::DustTrail) : StandingCue::of(StandingCue::Splash, 2)));
                MORVEK_TRY(hand(dry ? StandingCue::of(StandingCue::Voice, 0x13) : StandingCue::of(StandingCue::Splash, 4)));
            }
            // Comes last, so an attack cue gets the request as the jump, guard and recover steps
            // above left it. An undrawn weapon is accepted only through `unarmed`.
            if (pressed(b::kSquare) && ((actor.flags & actor::kWeaponDrawn) || unarmed))
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Attack)));
            return {};
        }
        default: break;
    }
    return standing_tail(record, actor, request, input, tables, move);
}

template <class Sink>
Status Driver<Sink>::standing_tail(Standing& record, actor::Actor& actor, control::Request& request,
                                   const control::ControlInput& input, const actor::Resources& tables,
                                   uint16_t move) {
    namespace b = morvek_core::morvek2::input;
    using detail::StandingCue;

    const bool ready = actor.state == actor::State::Ready;
    const uint16_t base = ready ? detail::kReadyBase : 0;
    auto held = [&](uint16_t buttons) { return (record.held & buttons) != 0; };
    auto pressed = [&](uint16_t buttons) { return (record.held & ~actor.pad.previous & buttons) != 0; };
    auto set = [&](uint16_t action, uint8_t kind) { request = control::Request{action, kind}; };
    auto hand = [&](StandingCue code) { return handle(record, actor, request, tables, code); };

    // The clip that plays.
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 movement motion");
    // The lookup comes before any button test, so a missing clip fails the frame for every move
    // that gets here, not just for the walks that need its length.
    const auto clip = tables.clips->find(*actor.motion.clip);
    if (clip == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 movement motion");

    // Footsteps at the start and the middle of a walk on the ground.
    const int32_t body = actor.dimensions[1];
    const auto& probe = actor.terrain;
    const int16_t frame = actor.motion.frame;
    // A clip of 30 frames steps at 0 and 15. With a body of 900, heights up to 1200 count as
    // walking on the ground and 1201 is silent.
    if (probe.height <= body + 300 && (move == 3 || move == 4) &&
        (frame == 0 || frame == clip->second.frames / 2)) {
        auto player_step = [&]() -> Status {
            if (record.is_player) MORVEK_TRY(hand(StandingCue::of(StandingCue::Step, 1)));
            return {};
        };
        auto wet_step = [&]() -> Status {
            // With a body of 900, a height of 900 splashes and 901 falls back to the player's
            // step.
            if (body >= probe.height) MORVEK_TRY(hand(StandingCue::of(StandingCue::Splash, 4)));
            else MORVEK_TRY(player_step());
            return {};
        };
        bool material_test = true;
        if (context.area == 6 || context.area == 8) {
            // The draw's value is unused but the call must stay: it advances the seed tested next,
            // and the source is the world's, so dropping it would also shift later draws.
            const int32_t footstep_draw = random.next();
            (void)footstep_draw;
            // Bits 16 and 17 both clear is one combination in four: the wet step then replaces the
            // material's. Otherwise voice 0x19 is sent and the material's step is added.
            if ((random.seed & 0x30000u) == 0) {
                material_test = false;
                MORVEK_TRY(wet_step());
            } else {
                MORVEK_TRY(hand(StandingCue::of(StandingCue::Voice, 0x19)));
            }
        }
        if (material_test) {
            // The material class is in bits 8 to 11: 0x1234 gives 0x0200 and takes the wet step.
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
        // In `Ready` the attack ends the frame here, skipping the weapon rule and the water cue
        // below; in `Normal` the code goes on to both.
        MORVEK_TRY(hand(StandingCue::of(StandingCue::Attack)));
        if (ready) return {};
    } else if (held(b::kCircle)) {
        // Both history entries must be Circle alone, since they are compared whole; Circle with
        // another button does not count. Without a drawn weapon, or in `Normal`, the result is the
        // guard.
        const bool twice = history[0] == b::kCircle && history[1] == b::kCircle;
        set(ready && (actor.flags & actor::kWeaponDrawn) && twice ? detail::kSheathe : detail::kGuard, 2);
    } else if (ready && held(b::kSquare) && actor.motion.loops != 0) {
        set(detail::kSheathe, 2);
    } else if (held(b::kR1)) {
        set(detail::kCrouch, 2);
    } else if (pressed(b::kCross)) {
        // Jump needs a fresh press, whereas R1, Triangle, Up and Down act for as long as they are
        // held. Because R1 is tested earlier, holding it hides the press.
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

    // Sent for any move that reaches this point, on top of a walk's own splash: frame 0 of a wet
    // walk can send both codes 4 and 3.
    if (input.water.depth && actor.motion.frame == 0) MORVEK_TRY(hand(StandingCue::of(StandingCue::Splash, 3)));
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
