// The body of the Attack state, one frame: the first frame's row and status
// roll, the target and the turn toward it, the chain window, the imported
// timings and the frame cues of each attack motion, then the playback (its
// attack actions and combat cues are in playback.h). A stealth kill's
// motion is played by the attacker's side in stealth.h instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/actor_attack.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"

namespace morvek_core::morvek2::world::controls {

namespace attack_body {

namespace action = control::attack::action;
using control::sequence::Projectile;

inline constexpr uint16_t kStealthFirst = 0x0920;
inline constexpr uint16_t kStealthLast = 0x0926;
// Compared with the whole code, so this exact value means nothing to report. In any other code the
// three low bytes are read as separate yes/no flags: 0x00010000 sets only the third.
inline constexpr uint32_t kNoStatus = 0xFF000000u;
inline constexpr int32_t kChainWindow = 4;  // frames either side of the row's combo frame, exclusive
inline constexpr uint32_t kLanded = 0x10000;
inline constexpr uint16_t kLetGo = 0x0702;
inline constexpr int16_t kHalfTurn = 2048;

}  // namespace attack_body

// Runs one frame in a fixed order: preparation, target, turn, cues, playback. A chain found on the
// way only rewrites `request`, which finish_attack receives at the end. Three paths leave before
// playback: a stealth motion, an interrupted preparation, and a cue that hands the frame to
// special().
template <class Sink>
Status Driver<Sink>::attack(actor::Actor& actor, control::Request& request, control::ControlInput& input,
                            const actor::Resources& tables) {
    namespace k = attack_body;
    namespace b = morvek_core::morvek2::input;
    const uint16_t playing = uint16_t(actor.motion.action);
    // Both ends count. stealth_start requests these actions as 0x0920 plus a table entry, and they
    // must branch off here, before the preparation and targeting below touch the actor.
    if (playing >= k::kStealthFirst && playing <= k::kStealthLast) return stealth_attack(actor, request, input, tables);

    const actor::AttackPreparation prepared =
        MORVEK_TRY(actor.prepare_attack(request, tables, random, input.is_player, context.sheathe_enabled));
    // Reported before the interruption is tested, so an attack that its status cuts short still
    // raises its events.
    if (prepared.code != k::kNoStatus) {
        const StatusReport report{(prepared.code & 0xFF) != 0, ((prepared.code >> 8) & 0xFF) != 0,
                                  ((prepared.code >> 16) & 0xFF) != 0};
        MORVEK_TRY(context.status(actor, report, random));
    }
    if (prepared.interrupted) return {};

    // The player's target, mirrored in the world.
    const bool assisted = context.assisted_melee(actor, tables, input.mode);
    const control::SightLine sight = parts.sight();
    // The player's target is chosen afresh on every frame that gets this far and may come back
    // empty. Other actors keep the target they already have. `assisted` can hold only for the
    // player, since Context::assisted_melee compares the indices.
    if (input.is_player) {
        if (assisted) actor.target = MORVEK_TRY(context.select_melee_target(actor, sight, context.math));
        else actor.target = context.nearest(actor, context.math);
        context.tracking = actor.target;
    }

    // Turning.
    const auto* row = actor.attack_row(tables);
    if (assisted) {
        // Steering stops at whichever of the two frames comes first: with steering 8 and start 5,
        // only frames 0 to 4 turn the actor. A negative lead-in frame does not steer, nor does an
        // attack without a row.
        if (row && actor.motion.frame >= 0 && actor.motion.frame < std::min(row->steering, row->start)) {
            MORVEK_TRY(context.steer_melee_target(actor, sight, tables));
            // Copied again because the steering call receives the actor as mutable, and the
            // world's copy has to match whatever target it leaves.
            context.tracking = actor.target;
        }
    } else {
        // Stays empty when there is no target or its index is past the actors; steer_attack is
        // still called then, without a point to turn to.
        std::optional<math::Vector3<int32_t>> aim;
        if (actor.target) {
            if (const actor::Actor* at = context.find(actor, *actor.target)) aim = at->position;
        }
        MORVEK_TRY(actor.steer_attack(request.action, aim, tables));
    }

    // attack_cues dereferences the clip without testing it, so this check has to stay ahead of
    // that call.
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 attack motion");
    const int32_t combo = row ? row->combo : 0;
    // Only a new press counts: Square is down now and was up in the previous pad state, so holding
    // the button does not chain.
    const bool pressed = (input.held & ~actor.pad.previous & b::kSquare) != 0;
    // With a combo frame of 12, a press on frames 9 to 15 chains. Without a row the combo frame is
    // 0, which leaves frames up to 3.
    const bool chain = pressed && std::abs(int32_t(actor.motion.frame) - combo) < k::kChainWindow;

    // An imported attack brings its own frames and follow-ups, so it bypasses the clip-numbered
    // cues of attack_cues altogether.
    if (const morvek_assets::weapon::ImportedAttack* imported = actor.imported_attack()) {
        const auto grips = imported->swap_frames;
        const auto follow_ups = imported->clips;
        const int16_t frame = actor.motion.frame;
        bool handed_over = false;
        if (grips && !(actor.unarmed && actor.unarmed->active)) {
            if (frame == grips->first) MORVEK_TRY(attack_action(actor, k::action::Grip{k::action::kTake, 0, 3}, handed_over));
            else if (frame == grips->second)
                MORVEK_TRY(attack_action(actor, k::action::Grip{k::action::kReturn, 0, 3}, handed_over));
        }
        if (chain) {
            // Right wins over Left when both are held. A missing follow-up for the held direction
            // leaves the request alone; it does not fall back to the neutral one.
            const std::optional<int16_t> next = (input.held & b::kRight)  ? follow_ups[1]
                                                : (input.held & b::kLeft) ? follow_ups[2]
                                                                          : follow_ups[0];
            if (next) request = control::Request{uint16_t(*next), 2};
        }
    } else if (MORVEK_TRY(attack_cues(actor, request, input, tables, chain))) {
        return special(actor, request, input, tables);
    }

    rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    const bool multi = input.is_player && context.sheathe_enabled && context.input_enabled && context.phase == 0 &&
                       context.controls.multi_target_attacks;
    actor::AttackPlayback playback{*rig, context.scene, context.collision, random, multi};
    return actor.finish_attack(request, input.held, tables, playback,
                               [&](const control::attack::CombatCue& cue) { return combat_cue(actor, cue); });
}

// Returns true only when a dead actor's landing in 0x0911 hands the frame over; the caller then
// runs special() and skips playback. Every other path returns false, with `request` possibly
// replaced by a chain or a landing.
template <class Sink>
Result<bool> Driver<Sink>::attack_cues(actor::Actor& actor, control::Request& request,
                                       const control::ControlInput& input, const actor::Resources&, bool chain) {
    namespace k = attack_body;
    namespace a = k::action;
    namespace b = morvek_core::morvek2::input;
    namespace w = morvek_assets::wrap;
    using k::Projectile;
    bool handed_over = false;
    const auto act = [&](const control::attack::AttackAction& deed) { return attack_action(actor, deed, handed_over); };
    const auto grip = [&](int16_t take, int16_t give_back, size_t base = 0) {
        return actor.attack_grip(actor.motion.frame, take, give_back, base, act);
    };
    const auto chain_to = [&](std::optional<uint16_t> next) {
        if (chain && next) request = control::Request{*next, 2};
    };
    const bool right = input.held & b::kRight;
    const bool left = input.held & b::kLeft;
    const uint16_t playing = uint16_t(actor.motion.action);
    const int16_t clip = *actor.motion.clip;
    const int16_t frame = actor.motion.frame;
    // A frame cue in place of the chain: a nock or a shot of a ranged clip.
    const auto shot = [&](std::optional<int16_t> nock, int16_t fire, Projectile p) -> Result<bool> {
        // An empty `nock` never equals a frame, so a clip without one can only fire. True means
        // that a cue ran.
        if (frame == nock) MORVEK_TRY(act(a::Nock{}));
        else if (frame == fire) MORVEK_TRY(act(a::Fire{p}));
        else return false;
        return true;
    };

    switch (playing) {
        case 0x0900: {
            bool cued = false;
            if (clip == 268) MORVEK_TRY(grip(9, 27));
            else if (clip == 517) cued = MORVEK_TRY(shot(9, 49, Projectile::Arrow));
            else if (clip == 700) cued = MORVEK_TRY(shot(6, 40, Projectile::Arrow));
            else if (clip == 1048) cued = MORVEK_TRY(shot(std::nullopt, 22, Projectile::Gunshot));
            // A nock or shot takes the frame from the chain: clip 517 on frame 9 nocks and ignores
            // the press, while on frame 10 a press with Right leads to 0x0902. Grip changes do not
            // block chaining.
            if (!cued) chain_to(right ? 0x0902 : left ? 0x0903 : 0x0901);
            break;
        }
        case 0x0901:
        case 0x0902:
        case 0x0903:
            if (playing == 0x0901 && clip == 1249) MORVEK_TRY(grip(4, 7));
            chain_to(0x0904);
            break;
        case 0x0904:
        // 0x0904 leads to 0x0905 and that to 0x0906, which has no case here, so the chain ends
        // there.
        case 0x0905: chain_to(uint16_t(playing + 1)); break;
        case 0x0907:
            if (clip == 269) MORVEK_TRY(grip(5, 34));
            else if (clip == 1250) MORVEK_TRY(grip(9, 12));
            else if (clip == 1296 && frame == 15) MORVEK_TRY(act(a::Fire{Projectile::Kunai}));
            // Without a direction there is no follow-up, unlike 0x0900. The explicit optionals
            // give the conditional a common type with nullopt.
            chain_to(right ? std::optional<uint16_t>(0x0908) : left ? std::optional<uint16_t>(0x0909) : std::nullopt);
            break;
        case 0x090A:
            if (clip == 188) MORVEK_TRY(grip(5, 31));
            else if (clip == 270) MORVEK_TRY(grip(12, 37));
            else if (clip == 1251) MORVEK_TRY(grip(10, 14));
            else if (clip == 374 && frame == 15) MORVEK_TRY(act(a::Fire{Projectile::Kunai}));
            // Left is tested first here, so holding both directions gives 0x090B.
            chain_to(left ? std::optional<uint16_t>(0x090B) : right ? std::optional<uint16_t>(0x090C) : std::nullopt);
            break;
        case 0x0910:
            if (clip == 189) MORVEK_TRY(grip(2, 30));
            else if (clip == 271) MORVEK_TRY(grip(10, 50));
            else if (clip == 1252) MORVEK_TRY(grip(11, 16));
            break;
        case 0x0911: {
            // Either the flag or a height within the actor's own dimension counts as landed.
            // Landing is tested before the loop and grip branches, so those run only while the
            // actor is still in the air.
            const bool landed = (actor.flags & k::kLanded) || actor.terrain.height <= actor.dimensions[1];
            if (landed && actor.health != 0) {
                actor.motion.loops = 0;
                request = control::Request{0x0912, 2};
            } else if (landed) {
                // Set directly and not through `request`, so that the action is already in place
                // when the Special action and then special() run in this same frame.
                actor.motion.action = int16_t(k::kLetGo);
                MORVEK_TRY(act(a::Special{}));
                return handed_over;
            } else if (actor.motion.loops > 0) {
                actor.motion.loops = -1;
            } else if (frame == 1 && clip == 1218) {
                MORVEK_TRY(act(a::Grip{a::kTake, 0, 3}));
            }
            break;
        }
        case 0x0912:
            if (frame == 1) MORVEK_TRY(act(a::Landing{}));
            if (clip == 1219 && frame == 18) MORVEK_TRY(act(a::Grip{a::kReturn, 0, 3}));
            break;
        case 0x0913:
            if (actor.motion.loops > 0) {
                // The actor and the root joint of its current pose turn together, both with 16-bit
                // wrapping: 32000 becomes -31488. A pose without rotations turns the actor alone.
                actor.rotation.y = w::add16(actor.rotation.y, k::kHalfTurn);
                auto& rotations = actor.motion.pose.rotations;
                if (!rotations.empty()) rotations[0].y = w::add16(rotations[0].y, k::kHalfTurn);
            }
            break;
        case 0x0915:
            if (clip == 272) MORVEK_TRY(grip(12, 47));
            else if (clip == 375 && frame == 16) MORVEK_TRY(act(a::Fire{Projectile::KunaiFan}));
            else if (clip == 1167 && frame == 23) MORVEK_TRY(act(a::Fire{Projectile::ForwardGunshot}));
            else if (clip == 1167) MORVEK_TRY(grip(10, 40, 1));
            break;
        case 0x0916:
            // Loses a sixteenth per frame: 1600, 1500, 1407. The shift rounds down, so a positive
            // speed stops shrinking at 15 while a negative one reaches 0. Vertical speed is left
            // alone.
            actor.velocity.x = int16_t(actor.velocity.x - (actor.velocity.x >> 4));
            actor.velocity.z = int16_t(actor.velocity.z - (actor.velocity.z >> 4));
            break;
        default: break;
    }
    return false;
}

}  // namespace morvek_core::morvek2::world::controls
