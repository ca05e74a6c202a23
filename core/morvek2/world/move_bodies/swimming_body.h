// The body of the Swimming state: wading, treading water and swimming at
// the surface, the leap and the climb out, the grappling hook fired from
// the water, diving, swimming and kicking under water and the breathing
// item. Effects go through the swimming action handler.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/swimming.h"

namespace morvek_core::morvek2::world::controls {

namespace swimming {

inline constexpr uint8_t kNoDepth = 0xFF;  // the depth class out of water
inline constexpr uint16_t kWadeForward = 0x0500;
inline constexpr uint16_t kWadeBack = 0x0501;
inline constexpr uint16_t kTread = 0x0510;
inline constexpr uint16_t kSurfaceSwim = 0x0511;
inline constexpr uint16_t kSurface = 0x0512;  // the surface stance
inline constexpr uint16_t kLeapOut = 0x0513;
inline constexpr uint16_t kHookAim = 0x0514;
inline constexpr uint16_t kHookFire = 0x0515;
inline constexpr uint16_t kClimbOut = 0x0520;
inline constexpr uint16_t kDive = 0x0521;
inline constexpr uint16_t kRise = 0x0522;
inline constexpr uint16_t kUnder = 0x0530;  // the underwater stance
inline constexpr uint16_t kUnderSwim = 0x0531;
inline constexpr uint16_t kTurnaround = 0x0532;
inline constexpr uint16_t kKick = 0x0533;
inline constexpr uint16_t kStrongKick = 0x0534;
inline constexpr uint16_t kUnderPause = 0x0535;
inline constexpr uint16_t kSurfaceTurn = 0x0536;
inline constexpr uint16_t kBreathe = 0x0537;
inline constexpr uint16_t kLeap = 0x0606;  // the jump the leap out lands in
inline constexpr uint16_t kHookClimb = 0x0804;

inline constexpr uint8_t kBreathingItem = 3;
inline constexpr uint8_t kHookItem = 0;
inline constexpr uint16_t kAimMode = 20;
inline constexpr uint16_t kFireMode = 19;
inline constexpr int16_t kHookTurnLimit = 1501;  // a turn toward the aim from here on is not taken
// Compared with bottom minus surface, so a depth of 2000 is the first that allows a dive.
inline constexpr int32_t kDeepWater = 1999;      // water no higher than this cannot be dived into
inline constexpr int32_t kShallowDive = 1000;    // a dive in water no higher than this surfaces
inline constexpr int32_t kTurnWater = 999;       // the surface turn needs deeper water
inline constexpr int32_t kBankAhead = 750;       // the climb-out probes, ahead and above
inline constexpr int16_t kBankSpread = 64;
inline constexpr int32_t kSink = 150;
// Counted in motion.loops, which goes below zero while a finished kick waits for the next press.
inline constexpr int16_t kKickTimeout = -30;
inline constexpr size_t kKickHistory = 7;
inline constexpr uint32_t kBubbleBit = 0x10000;
// Clears the triangle bit and keeps the rest of the held word.
inline constexpr uint32_t kNoBandage = ~uint32_t(input::kTriangle);
inline constexpr uint32_t kHookMask = 0xFFFFFFFEu;  // the root follows the rope, not the clip

}  // namespace swimming

// Copies the record into locals, runs one case chosen by the action as it was on entry, adds a
// ripple and writes the record back. A case that sets a new request does not run the new action in
// the same update. An error returns before the write-back, so mode, saved mode and aim in the
// record then stay as they were.
template <class Sink>
Status Driver<Sink>::swimming(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                              const actor::Resources& tables) {
    namespace b = morvek_core::morvek2::input;
    namespace s = swimming;
    namespace w = morvek_assets::wrap;

    // The prologue: the record, the border and the water's height.
    uint16_t held = input.held;
    // Works on the local copy, so a player with the bandage selected cannot start the hook or the
    // breathing item with triangle, while input.held keeps the button.
    if (input.is_player && context.controls.hud.bandage_selected) held = uint16_t(held & s::kNoBandage);
    uint16_t mode = input.mode;
    // Carries the mode from before aiming across updates: the aim action stores it, and a
    // cancelled or failed hook puts it back.
    uint16_t saved_mode = uint16_t(context.controls.previous_camera);
    SwimFrame frame{context.items.aim.direction, 0};
    const uint8_t depth = input.water.depth ? uint8_t(*input.water.depth) : s::kNoDepth;
    // Outside depth class 2 the mask is zero, which makes the escape_water calls that take it do
    // nothing.
    const uint16_t border = depth == 2 ? MORVEK_TRY(actor.swim_border(parts, 0, 0)) : uint16_t(0);
    // Positive in water because y grows downward: bottom 3000 and surface 1000 give a height of
    // 2000.
    const int32_t water_height = w::sub32(input.water.bottom, input.water.surface);

    auto& motion = actor.motion;
    const uint16_t action = uint16_t(motion.action);
    int16_t& yaw = actor.rotation.y;
    auto is_held = [&](uint16_t buttons) { return (held & buttons) != 0; };
    // True just for a button that is down now and was up in the previous pad word, so holding it
    // does not repeat the action.
    auto pressed = [&](uint16_t buttons) { return (held & ~actor.pad.previous & buttons) != 0; };
    auto set = [&](uint16_t next) { request = control::Request{next, 2}; };
    // Reads held by reference, so a case that clears held also changes what later cues receive. It
    // leaves the slot numbers at zero; a slot swap has to call swim_action itself.
    auto hand = [&](SwimCue::Variant variant, uint8_t argument = 0) {
        return swim_action(context, tables, held, actor, request, random, SwimCue{variant, argument}, frame);
    };
    auto clip = [&]() -> Result<const morvek_assets::morvek2::motions::Clip*> {
        if (!motion.clip) return morvek_assets::fail("No Morvek 2 swim motion");
        const auto found = tables.clips->find(*motion.clip);
        if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 swim motion");
        return &found->second;
    };
    // One step of the generator, true one time in `n`.
    auto one_in = [&](int32_t n) { return random.next() % n == 0; };
    // Advances the generator and tests a bit of its seed rather than the returned number. The &&
    // before each use means a draw happens just on the tested frame; reordering those tests would
    // shift the later random results.
    auto bubble_bit = [&]() {
        random.next();
        return (random.seed & s::kBubbleBit) != 0;
    };
    auto bubbles = [&]() -> Status {
        if (motion.frame == 0 && bubble_bit()) MORVEK_TRY(hand(SwimCue::Splash, 5));
        return {};
    };
    // Both probes, 64 to either side of the facing, must find a surface of kind 0 that is not
    // below the swimmer. At y 2000 a bank at 1700 passes and one at 2300 fails. A missing node
    // fails, while a missing level with a node passes.
    auto climb_out_ahead = [&]() -> Result<bool> {
        for (const int16_t spread : {int16_t(-s::kBankSpread), s::kBankSpread}) {
            const math::Vector3<int16_t> ahead = tables.math.velocity(w::add16(yaw, spread), s::kBankAhead, 0);
            const math::Vector3<int32_t> point{w::add32(actor.position.x, ahead.x),
                                               w::sub32(actor.position.y, s::kBankAhead),
                                               w::add32(actor.position.z, ahead.z)};
            const auto level = MORVEK_TRY(terrain::level(parts.level, parts.cursor, point, terrain::Lookup::Fresh));
            const terrain::Node* node =
                parts.cursor.current ? terrain::surface(parts.level, *parts.cursor.current) : nullptr;
            if (!node || (node->attributes & 0x0F00) != 0) return false;
            if (level && *level > actor.position.y) return false;
        }
        return true;
    };

    // By action; `finish` skips the tail.
    auto moves = [&]() -> Result<bool> {
        switch (action) {
            case s::kWadeForward:
            case s::kWadeBack: {
                // The direction comes from the request, not from the action being switched on, and
                // a request other than wading forward counts as wading back.
                const uint16_t way = request.action == s::kWadeForward ? b::kUp : b::kDown;
                // Depth class 0 and being out of the water both end wading, as does letting go of
                // the direction. Among the buttons, a new square press beats a held cross.
                if (depth != 0 && depth != s::kNoDepth && is_held(way)) {
                    if (pressed(b::kSquare)) MORVEK_TRY(hand(SwimCue::Attack));
                    else if (!is_held(b::kCross)) MORVEK_TRY(actor.swim_turn(held, actor.turn, tables));
                    else MORVEK_TRY(hand(SwimCue::Jump));
                } else {
                    MORVEK_TRY(hand(SwimCue::Recover));
                }
                const auto* playing = MORVEK_TRY(clip());
                // Two splashes per cycle: a 30-frame clip splashes on frames 0 and 15.
                if (motion.frame == 0 || motion.frame == playing->frames / 2) MORVEK_TRY(hand(SwimCue::Splash, 2));
                break;
            }
            case s::kTread:
                if (motion.loops < 1) {
                    if (motion.frame == 1) {
                        MORVEK_TRY(hand(SwimCue::Splash, 2));
                    } else if (one_in(5)) {
                        MORVEK_TRY(hand(SwimCue::Splash, 3));
                        // Halved at random moments to level the body gradually, 400 to 200 to 100;
                        // the end of the clip clears what is left.
                        actor.rotation.x = int16_t(actor.rotation.x / 2);
                    }
                } else {
                    set(s::kSurface);
                    actor.rotation.x = 0;
                }
                break;
            case s::kSurfaceSwim:
                // The bank is tested before the dive, so holding cross in front of a climbable
                // bank climbs out even in deep water.
                if (MORVEK_TRY(climb_out_ahead())) {
                    set(s::kClimbOut);
                } else if (!is_held(b::kCross) || water_height <= s::kDeepWater) {
                    if (is_held(b::kUp)) MORVEK_TRY(actor.swim_turn(held, actor.turn, tables));
                    else set(s::kSurface);
                } else {
                    set(s::kDive);
                }
                actor.escape_water(border, 50, parts.constants);
                if (motion.frame == 0) MORVEK_TRY(hand(SwimCue::Splash, 2));
                break;
            case s::kSurface:
                if (is_held(b::kR1) && water_height > s::kTurnWater) {
                    set(s::kSurfaceTurn);
                } else if (!is_held(b::kCross) || water_height <= s::kDeepWater) {
                    const auto& selected = actor.inventory.selected;
                    if (pressed(b::kTriangle) && input.is_focus && selected && selected->number == s::kHookItem)
                        set(s::kHookAim);
                    else if (is_held(b::kUp)) set(s::kSurfaceSwim);
                    else MORVEK_TRY(actor.swim_turn(held, actor.turn, tables));
                } else {
                    set(s::kDive);
                }
                // At a border the push replaces the player's input: with held cleared, the line
                // below cannot back the swimmer up. The request chosen above still stands.
                if (border != 0) {
                    actor.escape_water(border, 50, parts.constants);
                    held = 0;
                }
                // Runs after the turn, so this horizontal velocity replaces the one swim_turn
                // computed.
                actor.set_horizontal_velocity(is_held(b::kDown) ? int16_t(-30) : int16_t(0), 0, tables.math);
                break;
            case s::kLeapOut:
                if (motion.frame == 1) {
                    MORVEK_TRY(hand(SwimCue::Splash, 1));
                    if (is_held(b::kSquare) && actor.kind != 2) MORVEK_TRY(hand(SwimCue::SetWeapon, 0));
                } else {
                    actor.rotation.x = int16_t(actor.rotation.x / 2);
                }
                if (motion.loops > 0) {
                    // The root is read while the leap-out clip is still the current one, so it has
                    // to come before change_motion. Taking 80 from y lifts the actor.
                    MORVEK_TRY(hand(SwimCue::RootXZ));
                    // The leap plays at once; the request already names it.
                    request.action = s::kLeap;
                    actor.position.y = w::sub32(actor.position.y, 80);
                    actor.rotation.x = 0;
                    MORVEK_TRY(actor.change_motion(int16_t(s::kLeap), 2, tables));
                    // Set after the motion change, so the jump starts at its sixth frame.
                    motion.frame = 5;
                    actor.set_horizontal_velocity(150, 0, tables.math);
                    MORVEK_TRY(hand(SwimCue::Voice, 0x15));
                    MORVEK_TRY(hand(SwimCue::Voice, 0x0B));
                }
                break;
            case s::kHookAim:
                if (motion.frame == 1) {
                    // The mode is saved before it is overwritten; in the other order a cancel
                    // would return to the aiming mode.
                    saved_mode = mode;
                    mode = s::kAimMode;
                    MORVEK_TRY(hand(SwimCue::Voice, 0x20));
                }
                if (motion.loops < 1) {
                    if (!is_held(b::kTriangle)) {
                        set(s::kHookFire);
                    } else if (is_held(b::kSquare)) {
                        MORVEK_TRY(hand(SwimCue::Sound));
                        set(s::kSurface);
                        mode = saved_mode;
                    }
                } else {
                    // A negative count still passes the test for less than 1, so the aim can be
                    // held for any length of time and release is noticed on later updates.
                    motion.loops = -1;
                }
                break;
            case s::kHookFire:
                if (motion.frame == 1) {
                    mode = s::kFireMode;
                    const int16_t before = yaw;
                    const int16_t turn =
                        MORVEK_TRY(ai::steering::direction(tables.math, frame.aim.x, frame.aim.z, uint16_t(yaw)));
                    // A turn of 1500 is applied and one of 1501 is not; the hook is launched
                    // either way.
                    if (turn < s::kHookTurnLimit) yaw = w::add16(yaw, turn);
                    MORVEK_TRY(hand(SwimCue::Grapple));
                    // The query must follow the launch, because it fills frame.grapple, which
                    // starts each update at 0.
                    MORVEK_TRY(hand(SwimCue::GrappleQuery));
                    if (frame.grapple != 0) {
                        MORVEK_TRY(hand(SwimCue::Voice, 0x21));
                    } else {
                        set(s::kSurface);
                        // No hook came out, so the turn and the mode are both undone and the
                        // ripple is skipped.
                        yaw = before;
                        mode = saved_mode;
                        return true;
                    }
                } else {
                    if (motion.loops > 0) {
                        // Stops the drift once the clip has played through. The negative count
                        // also keeps this block from running again until another loop completes.
                        motion.loops = -1;
                        actor.velocity.x = 0;
                        actor.velocity.z = 0;
                    }
                    MORVEK_TRY(hand(SwimCue::GrappleQuery));
                    if (frame.grapple == 1) return true;  // still flying
                    // Values are the hook's state plus one: 1 waits, 2 goes on to the climb, and 0
                    // or anything above 2 returns to the surface with the old mode.
                    if (frame.grapple != 2) {
                        set(s::kSurface);
                        mode = saved_mode;
                    } else {
                        // Orientation and placing come before the request for the climb. This path
                        // leaves the firing mode in place, while the saved mode is still written
                        // back at the end.
                        MORVEK_TRY(actor.orient_grapple(frame.aim, tables.math));
                        MORVEK_TRY(hand(SwimCue::Place));
                        set(s::kHookClimb);
                        motion.mask = s::kHookMask;
                        MORVEK_TRY(hand(SwimCue::Voice, 0x16));
                        MORVEK_TRY(hand(SwimCue::Splash, 1));
                    }
                }
                break;
            case s::kClimbOut:
                if (motion.frame == 1) MORVEK_TRY(hand(SwimCue::Splash, 2));
                if (motion.loops > 0) MORVEK_TRY(hand(SwimCue::Recover));
                // From frame 40 the actor is carried onto the bank: faster and upward (negative y)
                // while still in water, then slower and level once out of it.
                if (motion.frame >= 40) {
                    if (depth == s::kNoDepth) {
                        actor.set_horizontal_velocity(20, 0, tables.math);
                    } else {
                        actor.velocity.y = -15;
                        actor.set_horizontal_velocity(45, 0, tables.math);
                    }
                }
                break;
            case s::kDive: {
                // Merges the entry border with a second probe in the other mode, so a side blocked
                // in either one takes part in the push.
                const uint16_t blocked = MORVEK_TRY(actor.swim_border(parts, border, 1));
                actor.escape_water(blocked, 100, parts.constants);
                if (depth == 2) {
                    if (motion.frame == 1) MORVEK_TRY(hand(SwimCue::Splash, 2));
                    else if (motion.loops < 1) {
                        if (one_in(5)) MORVEK_TRY(hand(SwimCue::Splash, 3));
                    } else {
                        MORVEK_TRY(hand(SwimCue::Splash, 4));
                    }
                }
                // Applied on each update of the dive, so ten updates sink the actor by 1500.
                actor.position.y = w::add32(actor.position.y, s::kSink);
                // Shallow water asks for the surface, but a clip that has finished in this update
                // overrides that below with the underwater stance.
                if (water_height <= s::kShallowDive) set(s::kSurface);
                if (motion.loops > 0) {
                    if (actor.kind != 2) MORVEK_TRY(hand(SwimCue::SetWeapon, 1));
                    // The full root is taken first, height included. The pitch is then cleared,
                    // and x and z are read again from the levelled body.
                    MORVEK_TRY(hand(SwimCue::Root));
                    // Halves the rig's value plus 200: a word of 600 gives 400.
                    actor.dimensions[1] = int16_t((int32_t(input.rig_word) + 200) / 2);
                    actor.rotation.x = 0;
                    MORVEK_TRY(hand(SwimCue::RootXZ));
                    set(s::kUnder);
                }
                break;
            }
            case s::kRise: {
                if (motion.frame == 1) {
                    MORVEK_TRY(hand(SwimCue::Splash, 1));
                    // Calls the handler directly because this cue needs slots 0 and 3. Mode 2 goes
                    // back to the normal grip, and just kind 2 with the alternate grip does this.
                    if (actor.kind == 2 && (actor.flags & actor::kAlternateGrip))
                        MORVEK_TRY(swim_action(context, tables, held, actor, request, random,
                                               SwimCue{SwimCue::SwapSlots, 2, 0, 3}, frame));
                } else if (motion.loops < 1) {
                    if (one_in(5)) MORVEK_TRY(hand(SwimCue::Splash, 3));
                }
                if (motion.loops > 0) set(s::kSurface);
                const uint16_t blocked = MORVEK_TRY(actor.swim_border(parts, border, 1));
                actor.escape_water(blocked, 100, parts.constants);
                break;
            }
            case s::kUnder: {
                const auto& selected = actor.inventory.selected;
                // The order sets the priority: kick, then breathing item, then swimming. The item
                // must be selected and in stock, so an empty stock falls through to the direction
                // test.
                if (pressed(b::kCross)) set(s::kKick);
                else if (pressed(b::kTriangle) && selected && selected->number == s::kBreathingItem &&
                         actor.inventory.counts[s::kBreathingItem] > 0)
                    set(s::kBreathe);
                else if (is_held(b::kDirections)) set(s::kUnderSwim);
                MORVEK_TRY(bubbles());
                break;
            }
            case s::kUnderSwim:
                // Steering here has half the kick's turn rate.
                if (pressed(b::kCross)) set(s::kKick);
                else if (is_held(b::kDirections)) actor.steer_underwater(held, int16_t(actor.turn / 2));
                else set(s::kUnder);
                // No thrust is added while swimming, so the speed from a kick fades: 40, 20, 10.
                // Division truncates toward zero, so negative speeds also come to rest.
                actor.velocity = {int16_t(actor.velocity.x / 2), int16_t(actor.velocity.y / 2),
                                  int16_t(actor.velocity.z / 2)};
                MORVEK_TRY(bubbles());
                break;
            case s::kTurnaround:
                actor.rotation.x = int16_t(actor.rotation.x / 2);
                if (motion.frame == 1) MORVEK_TRY(hand(SwimCue::Voice, 0x1A));
                if (motion.loops > 0) {
                    // The clip's turn is moved into the actor's yaw. The pose's root yaw is
                    // cleared in the same step, or the turn would show twice.
                    yaw = w::add16(yaw, 0x0800);
                    set(s::kUnder);
                    if (!motion.pose.rotations.empty()) motion.pose.rotations[0].y = 0;
                    MORVEK_TRY(hand(SwimCue::Splash, 5));
                }
                break;
            case s::kKick:
            case s::kStrongKick: {
                int32_t kicks = 0;
                // Counts recent pad entries with cross down, at most seven and never past the end
                // of the history. More than two mean a strong kick.
                for (size_t i = 0; i < s::kKickHistory && i < actor.pad.history.size(); ++i)
                    if (actor.pad.history[i] & b::kCross) ++kicks;
                if (action == s::kKick) {
                    if (motion.loops < 0) {
                        // A finished kick sets the count to -1, and each waiting update takes one
                        // off. The thirtieth reaches -31 and returns to the underwater stance.
                        // Before that, one or two presses restart the kick at 0 and three or more
                        // ask for the strong one.
                        motion.loops = int16_t(motion.loops - 1);
                        if (motion.loops < s::kKickTimeout) set(s::kUnder);
                        else if (kicks > 2) set(s::kStrongKick);
                        else if (kicks >= 1) motion.loops = 0;
                    } else if (motion.loops > 0) {
                        motion.loops = -1;
                    }
                } else if (motion.loops >= 2) {
                    set(s::kKick);
                } else if (motion.loops != 0 && kicks > 2) {
                    // Restarting the count keeps the strong kick going as long as presses keep
                    // coming; otherwise it ends at two loops and drops to the plain kick.
                    motion.loops = 0;
                }
                if (motion.frame == 1 && bubble_bit()) MORVEK_TRY(hand(SwimCue::Splash, 5));
                // Comes after the kick logic, so the turnaround replaces whatever request was set
                // above.
                if (is_held(b::kCross) && is_held(b::kR1)) {
                    set(s::kTurnaround);
                } else if (is_held(b::kCross | b::kDirections)) {
                    actor.steer_underwater(held, actor.turn);
                    MORVEK_TRY(actor.update_velocity(2, tables));
                    const auto* playing = MORVEK_TRY(clip());
                    const math::Vector3<int16_t> along =
                        tables.math.velocity(actor.rotation.x, playing->speed_x(), playing->speed_z());
                    // The pitch is used as the angle, so along.x is the vertical share of the
                    // clip's speed. It is negated because a smaller y is higher: 30 becomes -30, a
                    // rise. It follows update_velocity so that this y is the one that stays.
                    actor.velocity.y = w::neg16(along.x);
                }
                break;
            }
            case s::kUnderPause:
                if (motion.loops > 0) set(s::kUnder);
                break;
            case s::kSurfaceTurn:
                if (is_held(b::kR1)) MORVEK_TRY(actor.swim_turn(held, int16_t(actor.turn / 3), tables));
                else set(s::kSurface);
                if (motion.frame == 1) MORVEK_TRY(hand(SwimCue::HeldItem, 1));
                // Tested after R1 has been checked, so the model is hidden in the same update that
                // leaves the turn.
                if (request.action != s::kSurfaceTurn) MORVEK_TRY(hand(SwimCue::HeldItem, 0));
                if (one_in(10)) MORVEK_TRY(hand(SwimCue::Splash, 3));
                break;
            case s::kBreathe:
                if (motion.loops < 1) {
                    uint8_t& count = actor.inventory.counts[s::kBreathingItem];
                    // The item is spent at the start, but the breath is restored at the middle of
                    // the clip, frame 20 of 40. The test for zero keeps the byte from wrapping to
                    // 255.
                    if (motion.frame == 1 && count > 0) count = uint8_t(count - 1);
                    const auto* playing = MORVEK_TRY(clip());
                    if (motion.frame == playing->frames / 2) {
                        actor.breath = 100;
                        MORVEK_TRY(hand(SwimCue::Bubbles));
                    }
                } else {
                    set(s::kUnder);
                }
                break;
            default: break;
        }
        return false;
    };
    // The ripple that follows is left out at depth class 3. Elsewhere it plays on frame 0, unless
    // the loop count is negative, and on every thirtieth clock tick regardless of the count.
    const bool finished = MORVEK_TRY(moves());

    // The tail's ripple.
    if (!finished && depth != 3 && ((motion.loops >= 0 && motion.frame == 0) || input.clock % 30 == 0))
        MORVEK_TRY(hand(SwimCue::Splash, 3));

    // The record written back.
    input.mode = mode;
    // Read back as saved_mode on the next update.
    context.controls.previous_camera = int16_t(saved_mode);
    context.items.aim.direction = frame.aim;
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
