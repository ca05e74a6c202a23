// The attack playback operations of an actor that hand their combat cues to
// a callable: one frame of an attack (its end, every change of motion in
// it, the contact and trail windows of its row), the clash of two weapons,
// and the end of the trails and of the contacts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/attack.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/rig.h"

namespace morvek_core::morvek2::actor {

// Trails use the low four bits of attack.trails, one per slot.
inline constexpr size_t kTrailSlots = 4;

namespace attack_playback {

namespace w = morvek_assets::wrap;
namespace cue = control::attack::cue;
using control::attack::CombatCue;

inline constexpr uint16_t kJumpingAttack = 0x0911;  // keeps its contacts and trails until it lands
inline constexpr uint16_t kLandingAttack = 0x0912;  // opens without a voice
inline constexpr uint16_t kDecay = 0x0916;          // ends only through its motion
inline constexpr uint16_t kDying = 0x0B00;
inline constexpr uint16_t kCrouch = 0x0200;
inline constexpr uint16_t kStand = 0x0000;
inline constexpr uint8_t kOpen = 0;
inline constexpr uint8_t kClose = 1;
inline constexpr uint8_t kForget = 2;
inline constexpr uint8_t kOpeningVoice = 2;
inline constexpr uint8_t kDazedVoices[] = {13, 14};  // by bit 16 of the draw: set, clear
inline constexpr uint8_t kLightSwing = 10;
inline constexpr uint8_t kHeavySwing = 11;
inline constexpr uint8_t kHeavyStrength = 20;
inline constexpr uint8_t kClashVoice = 31;
inline constexpr int16_t kClashRecoil = -5;
inline constexpr uint32_t kDrawBit = 0x10000;
inline constexpr cue::Rumble kOpeningRumble{1, 2};

// The high byte is the action's group: 0x0915 is an attack, 0x0A10 is not.
inline bool attack_action(uint16_t a) { return (a >> 8) == 9; }
// The side attacks, which turn the body.
inline bool turning(uint16_t a) { return (a >= 0x0907 && a <= 0x090C) || a == 0x0915; }
inline bool moveset_in_use(const Actor& actor) { return actor.unarmed && actor.unarmed->active; }

// Whether the attack that ends turned the body: the imported entry of the
// moveset (Murreth) or of the override for the clip, else the side attacks.
inline bool turn_flag(const Actor& actor, uint16_t ending) {
    // Must run before the actor changes motion, since it looks up the clip that is ending. An
    // imported entry wins even when its flag is false; a moveset of another style, or a missing
    // entry, falls back to the action range.
    if (moveset_in_use(actor)) {
        const sheathing::UnarmedMoves& moves = *actor.unarmed->moves;
        if (moves.style == sheathing::UnarmedStyle::Murreth) {
            const auto found = moves.attacks.find(int16_t(ending));
            if (found != moves.attacks.end()) return found->second.align_yaw;
        }
    } else if (actor.definition_override && actor.motion.clip) {
        const auto& attacks = actor.definition_override->attacks;
        const auto found = attacks.find(*actor.motion.clip);
        if (found != attacks.end()) return found->second.align_yaw;
    }
    return turning(ending);
}

// Whether the new motion keeps its own root yaw.
inline bool root_convention(const Actor& actor, uint16_t a) {
    if (!attack_action(a)) return false;
    if (moveset_in_use(actor)) return actor.unarmed->moves->style == sheathing::UnarmedStyle::Murreth;
    return actor.definition_override && actor.definition_override->moveset_flag;
}

// The actor's X and Z onto its root joint.
inline Status to_root(Actor& actor, AttackPlayback& playback) {
    // The height is left alone.
    const Vector3<int32_t> root = MORVEK_TRY(playback.rig.root_position(actor, playback.scene));
    actor.position.x = root.x;
    actor.position.z = root.z;
    return {};
}

template <class Cues>
Status change_motion(Actor& actor, uint16_t a, uint8_t kind, const Resources& resources, AttackPlayback& playback,
                     Cues& cues) {
    // Read now because Actor::change_motion replaces the action and may switch the moveset off.
    const uint16_t ending = uint16_t(actor.motion.action);
    const bool in_use = moveset_in_use(actor);
    const std::optional<int16_t> rest_yaw = in_use ? actor.unarmed->moves->rest_yaw : std::nullopt;
    // The trails go first: the kForget call below zeroes the trail mask, and a bit lost that way
    // would never send its EndTrail cue.
    if (actor.armed_for_playback()) MORVEK_TRY(actor.end_attack_trails(playback, cues));
    MORVEK_TRY(actor.set_attack_contacts(playback.rig, playback.collision, resources, kForget));
    const bool v = turn_flag(actor, ending);
    const bool keep_root = root_convention(actor, a);
    // If no motion was chosen, the old trails and contacts have still been ended.
    if (!MORVEK_TRY(actor.change_motion(int16_t(a), kind, resources))) return {};
    MORVEK_TRY(to_root(actor, playback));
    // The new clip's first-frame root yaw.
    if (!actor.motion.clip) return morvek_assets::fail("No Morvek 2 attack motion");
    const auto clip = resources.clips->find(*actor.motion.clip);
    if (clip == resources.clips->end() || clip->second.joints.empty() || clip->second.joints[0].empty())
        return morvek_assets::fail("Missing Morvek 2 root rotation");
    const int16_t first_yaw = clip->second.joints[0][0].value[1];
    // A stored pose may come without joints.
    auto& rotations = actor.motion.pose.rotations;
    if (!keep_root) {
        if (rotations.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
        if (v) {
            const int16_t base = !attack_action(a) && rest_yaw ? *rest_yaw : first_yaw;
            // Moves the turn held by the pose's root into the actor. With yaw 1000, root yaw 2200
            // and base 100 the actor gets 3100; the root then takes 100, so the sum stays 3200 and
            // the body does not jump. A moveset's rest yaw replaces the base when the new action
            // is no attack.
            actor.rotation.y = w::sub16(w::add16(actor.rotation.y, rotations[0].y), base);
        }
        // Done even when the attack did not turn the body, so the pose starts from the new clip's
        // yaw.
        rotations[0].y = first_yaw;
    }
    return actor.end_attack_contacts(resources, playback, cues);
}

template <class Cues>
Status start_trails(Actor& actor, const morvek_assets::morvek2::weapons::Attack& row, const Resources& resources,
                    AttackPlayback& playback, Cues& cues) {
    const auto* definition = resources.registry.actor(actor.definition_kind());
    if (!definition) return morvek_assets::fail("Missing Morvek 2 actor");
    if (!moveset_in_use(actor)) {
        const int16_t weapon = definition->weapon();
        const auto& parts = resources.weapons.parts;
        size_t count = 0;
        for (size_t p = 0; p < parts.size(); ++p) {
            const auto& part = parts[p];
            // A part gets a trail if it belongs to the weapon, has a radius and its joint is
            // selected by the row. The limit of 32 keeps the shift defined.
            if (part.id != weapon || part.radius == 0 || part.joint >= 32 || (row.flags >> part.joint & 1u) == 0)
                continue;
            if (count >= kTrailSlots) return morvek_assets::fail("Too many Morvek 2 weapon trails");
            // Slots are numbered in order of matching, not by part: if parts 7 and 9 match, they
            // take slots 0 and 1. A slot still in use is ended before it is started again.
            if (actor.attack.trails >> count & 1u) MORVEK_TRY(cues(CombatCue{cue::EndTrail{count}}));
            MORVEK_TRY(cues(CombatCue{cue::Trail{count, p}}));
            actor.attack.trails |= 1u << count;
            ++count;
        }
    }
    // Drawn for every attack, a moveset's included, so the random sequence advances by one whether
    // or not a swing is heard.
    playback.random.next();
    if (playback.random.seed & kDrawBit)
        return cues(CombatCue{cue::Voice{row.power >= kHeavyStrength ? kHeavySwing : kLightSwing}});
    return {};
}

template <class Cues>
Status frame_events(Actor& actor, uint16_t a, const morvek_assets::morvek2::weapons::Attack& row,
                    const Resources& resources, AttackPlayback& playback, Cues& cues) {
    const int32_t f = actor.motion.frame;
    // The contacts open or close.
    if (f == row.start) {
        MORVEK_TRY(actor.set_attack_contacts(playback.rig, playback.collision, resources, kOpen));
        // Has to follow the opening, which resets multi_target on every slot it opens.
        if (playback.multi_target) {
            for (size_t j = 0; j < playback.rig.joints.size(); ++j) {
                if ((row.flags >> (j % 32) & 1u) == 0) continue;
                collision::Slot* slot = playback.collision.get_mut(playback.rig.joints[j]);
                if (slot && slot->flags == collision::kStriking) slot->multi_target = true;
            }
        }
        MORVEK_TRY(cues(CombatCue{kOpeningRumble}));
        if (a != kLandingAttack) {
            uint8_t voice = kOpeningVoice;
            if (actor.flags & kDazed) {
                // This draw is taken only for a dazed actor.
                playback.random.next();
                voice = (playback.random.seed & kDrawBit) ? kDazedVoices[0] : kDazedVoices[1];
            }
            MORVEK_TRY(cues(CombatCue{cue::Voice{voice}}));
        }
    } else if (a != kJumpingAttack && f == row.end) {
        // Reached only if the frame is not also the start: a row whose start and end are equal
        // opens and does not close here.
        MORVEK_TRY(actor.set_attack_contacts(playback.rig, playback.collision, resources, kClose));
    }
    // The clash window, strictly inside the contacts.
    if (f > row.start && f < row.end) MORVEK_TRY(actor.clash_weapons(playback, cues));
    // The trails start or end.
    if (f == row.trail_start) return start_trails(actor, row, resources, playback, cues);
    if (a != kJumpingAttack && f == row.trail_end) return actor.end_attack_trails(playback, cues);
    return {};
}

}  // namespace attack_playback

template <class Cues>
Status Actor::finish_attack(control::Request& request, uint16_t held, const Resources& resources,
                            AttackPlayback& playback, Cues&& cues) {
    namespace p = attack_playback;
    // A local copy, changed together with the request when the motion ends, so that the comparison
    // with the playing action further down starts the follow-up in the same call.
    uint16_t a = request.action;
    // The end test: a recoil counts back, a played-out motion ends.
    if (motion.loops != 0 && a != p::kJumpingAttack) {
        // After a clash sets -5, four calls return early at -4 to -1. The fifth reaches 0 and the
        // attack's frame events resume. A positive count, such as 1, becomes 2 and ends the
        // attack.
        motion.loops = p::w::add16(motion.loops, 1);
        if (motion.loops < 0) return {};
        if (motion.loops != 0 || a == p::kDecay) {
            const State::Value s = state.value();
            if (s == State::Normal || s == State::Ready || s == State::Attack) MORVEK_TRY(p::to_root(*this, playback));
            uint16_t next = p::kStand;
            // Death outranks a held crouch, which outranks the drawn idle. Crouching also requires
            // a terrain height no greater than the actor's own.
            if (health == 0) next = p::kDying;
            else if ((held & input::kR1) && terrain.height <= dimensions[1]) next = p::kCrouch;
            else if (flags & kWeaponDrawn) next = uint16_t(kDrawnIdle);
            motion.mask = 0xFFFFFFFFu;
            rotation.x = 0;
            rotation.z = 0;
            request = control::Request{next, 2};
            a = next;
        }
    }
    if (a == p::kDecay) return {};
    // A call that changes the motion handles no frame events.
    if (a != uint16_t(motion.action)) return p::change_motion(*this, a, request.kind, resources, playback, cues);
    // No row, or a loop count that is not zero, means no contact or trail windows in this call.
    const morvek_assets::morvek2::weapons::Attack* row = attack_row(resources);
    if (!row || motion.loops != 0) return {};
    return p::frame_events(*this, a, *row, resources, playback, cues);
}

template <class Cues>
Status Actor::clash_weapons(AttackPlayback& playback, Cues&& cues) {
    namespace p = attack_playback;
    collision::Collision& table = playback.collision;
    for (size_t j = 0; j < playback.rig.joints.size(); ++j) {
        const size_t node = playback.rig.joints[j];
        const collision::Slot* own = table.get(node);
        // The flags must equal kStriking exactly, so frozen weapons cannot clash.
        if (!own || own->flags != collision::kStriking) continue;
        // Position and contacts are copied, and the slots looked up afresh below, so that no
        // reference has to outlast the cue calls.
        const Vector3<int32_t> at = own->position;
        const std::vector<size_t> touched = own->contacts;
        for (const size_t o : touched) {
            if (o >= table.slots.size()) return morvek_assets::fail("Missing Morvek 2 weapon contact");
            const collision::Slot& other = table.slots[o];
            if (other.flags != collision::kStriking) continue;
            if (!other.owner) return morvek_assets::fail("Morvek 2 weapon has no owner");
            const Vector3<int32_t> there = other.position;
            const size_t opponent = *other.owner;
            collision::Slot* mine = table.get_mut(node);
            if (!mine) return morvek_assets::fail("Missing Morvek 2 weapon");
            // Both weapons are frozen. While they stay so, neither passes the kStriking test
            // again, and the pair does not clash a second time when the opponent is processed.
            mine->flags |= collision::kFrozen;
            if (o >= table.slots.size()) return morvek_assets::fail("Missing Morvek 2 opposing weapon");
            table.slots[o].flags |= collision::kFrozen;
            MORVEK_TRY(cues(p::CombatCue{p::cue::Voice{p::kClashVoice}}));
            // The midpoint for the cue. Division drops the fraction toward zero: 10 and 13 give
            // 11.
            const Vector3<int32_t> middle{p::w::add32(at.x, there.x) / 2, p::w::add32(at.y, there.y) / 2,
                                          p::w::add32(at.z, there.z) / 2};
            MORVEK_TRY(cues(p::CombatCue{p::cue::Clash{opponent, middle}}));
            // Negative, so finish_attack holds back the frame events until it has counted up to 0.
            motion.loops = p::kClashRecoil;
        }
    }
    // Frozen weapons must leave the contact mask too.
    refresh_contact_mask(playback.rig, table);
    return {};
}

template <class Cues>
Status Actor::end_attack_trails(AttackPlayback&, Cues&& cues) {
    for (size_t k = 0; k < kTrailSlots; ++k) {
        if ((attack.trails >> k & 1u) == 0) continue;
        MORVEK_TRY(cues(control::attack::CombatCue{control::attack::cue::EndTrail{k}}));
        // Cleared only once the cue succeeded, so a failed one leaves the trail marked as running.
        // A second call finds no bits and sends nothing.
        attack.trails &= ~(1u << k);
    }
    return {};
}

template <class Cues>
Status Actor::end_attack_contacts(const Resources& resources, AttackPlayback& playback, Cues&& cues) {
    // Cues before kForget, as in the change of motion, because that mode wipes the trail mask.
    if (armed_for_playback()) MORVEK_TRY(end_attack_trails(playback, cues));
    return set_attack_contacts(playback.rig, playback.collision, resources, attack_playback::kForget);
}

}  // namespace morvek_core::morvek2::actor
