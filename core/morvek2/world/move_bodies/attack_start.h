// The start of an attack, which the standing, crouched, swimming, special
// and jumping moves call: the attack motion chosen from the state, the pad
// and the nearest victim, the weapon drawn first when needed, an unarmed
// move, or the stealth kill that pairs the attacker's motion with the
// victim's death.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/morvek2/world/move_bodies/injury.h"

namespace morvek_core::morvek2::world::controls {

namespace attack_start {

inline constexpr uint16_t kDrawMove = 0x0700;
inline constexpr int16_t kCrouchedDrawLeadIn = -10;
inline constexpr uint16_t kStealthAttacker = 0x0920;
inline constexpr uint16_t kStealthVictim = 0x0B10;
inline constexpr uint32_t kLimitedAttack = 0x1000;
inline constexpr uint32_t kStealthCounted = 0x2;  // the attacker's kills from above and at the draw count down
inline constexpr uint16_t kAimMode = 6;
inline constexpr uint16_t kAimView = 20;
inline constexpr size_t kLastHero = 2;
inline constexpr uint8_t kRemoveWeapon = 3;

// Attacks the player's aim may assist: the basic chain, the side attacks
// and the guard step's.
inline bool assistable(int16_t action) {
    const uint16_t a = uint16_t(action);
    return (a >= 0x0900 && a <= 0x090C) || a == 0x0910;
}

}  // namespace attack_start

template <class Sink>
bool Context<Sink>::assisted_melee(const actor::Actor& actor, const actor::Resources& tables, int32_t mode) const {
    namespace s = attack_start;
    return controls.attack_assist && index == player && sheathe_enabled && input_enabled && phase == 0 &&
           mode != s::kAimMode && mode != s::kAimView && s::assistable(actor.motion.action) && actor.motion.clip &&
           actor.assisted_melee(tables.weapons.attacks, *actor.motion.clip);
}

template <class Sink>
Status Context<Sink>::start_attack(actor::Actor& actor, control::Request& request, uint16_t held,
                                   const actor::Resources& tables, random::Random&) {
    namespace s = attack_start;
    // The player's stealth candidate: the nearest actor within its height.
    std::optional<size_t> candidate_index;
    const actor::Actor* candidate = nullptr;
    if (index == player) {
        candidate_index = control::find_target(actors(), others, actor, index, true, index,
                                               control::nearest_within(actor.dimensions[1], false), math);
        if (candidate_index) candidate = find(actor, *candidate_index);
    }
    actor::AttackChoice choice = MORVEK_TRY(actor.attack_input(request.action, held, candidate, area, math));
    rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    // An unarmed move instead, never drawing the weapon; else 4.
    const actor::State::Value state = actor.state.value();
    const bool unarmed = index == player && sheathe_enabled && input_enabled && phase == 0 &&
                         camera.mode != s::kAimMode && camera.mode != s::kAimView && actor.unarmed_available() &&
                         choice.kind != 3 && !(actor.flags & s::kLimitedAttack) && state != actor::State::Wall &&
                         state != actor::State::Ledge && state != actor::State::Swimming &&
                         state != actor::State::Jumping;
    if (unarmed) {
        const actor::AttackChoice picked = actor.weapon_attack(request.action, held, false);
        if (actor.unarmed->moves->clips.contains(int16_t(picked.action))) {
            actor.unarmed->active = true;
            choice = picked;
        } else {
            choice = actor::AttackChoice{};
        }
    } else if (choice.draw_first) {
        MORVEK_TRY(actor.set_weapon(*rig, index, collision, tables, 0));
    }
    switch (choice.kind) {
        case 1: {
            const uint16_t remembered = uint16_t(actor.motion.action);
            if (!MORVEK_TRY(actor.change_motion(int16_t(choice.action), choice.param, tables))) {
                request = control::Request{remembered, 1};
                break;
            }
            const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(actor, scene));
            actor.position.x = root.x;
            actor.position.z = root.z;
            request = control::Request{choice.action, 1};
            break;
        }
        case 2:
            request = control::Request{s::kDrawMove, 2};
            if (choice.param == 1 && MORVEK_TRY(actor.change_motion(int16_t(s::kDrawMove), 2, tables)))
                actor.motion.frame = s::kCrouchedDrawLeadIn;
            break;
        case 3:
            MORVEK_TRY(stealth_start(actor, request, candidate_index, choice.param, tables));
            refresh_contacts(actor, *rig, collision);
            return {};
        default: break;
    }
    // A fresh melee target for an assisted attack.
    if (assisted_melee(actor, tables, camera.mode)) actor.target.reset();
    refresh_contacts(actor, *rig, collision);
    return {};
}

template <class Sink>
Status Context<Sink>::stealth_start(actor::Actor& actor, control::Request& request, std::optional<size_t> victim_index,
                                    uint8_t style, const actor::Resources& tables) {
    namespace s = attack_start;
    namespace w = morvek_assets::wrap;
    if (!victim_index) return morvek_assets::fail("Missing Morvek 2 stealth victim");
    auto other = others.get_mut(*victim_index);
    if (*victim_index == index || !other.ok()) return morvek_assets::fail("Missing other Morvek 2 actor");
    actor::Actor& victim = (*other)->actor;
    if (character > s::kLastHero || style >= actor::kStealthTable.size())
        return morvek_assets::fail("Missing Morvek 2 stealth sequence");
    const uint8_t t = actor::kStealthTable[style];
    const uint16_t attacker_action = uint16_t(s::kStealthAttacker + t);
    const uint16_t victim_action = uint16_t(s::kStealthVictim + t);
    // The victim's half of the pair, from the attacker's definition.
    const std::optional<int16_t> death_clip = tables.registry.clip(actor.kind, int16_t(victim_action));
    if (!death_clip) return morvek_assets::fail("Missing Morvek 2 paired victim motion");
    const auto& sequence = tables.registry.stealth[character][style];
    const bool flagged = !sequence.empty() && (victim.flags & 3) == 2 && sequence.front().action.index() == 0;
    // A victim without joints has no root to lay its body collider at.
    rig::Rig* victim_rig = MORVEK_TRY(rigs.get_mut(*victim_index));
    if (victim_rig->joints.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
    // Written back with the session.
    uint8_t counter = stealth_counter;
    if ((style == 0 || style == 1) && counter != 0 && (actor.flags & s::kStealthCounted)) counter = uint8_t(counter - 1);
    actor.target = *victim_index;
    victim.rotation.y = actor.rotation.y;
    victim.position.x = actor.position.x;
    victim.position.z = actor.position.z;
    const int16_t h = victim.health;
    victim.health = 0;
    request = control::Request{attacker_action, 2};
    MORVEK_TRY(victim.set_weapon(*victim_rig, *victim_index, collision, tables, s::kRemoveWeapon));
    MORVEK_TRY(victim.set_body_collision(victim_rig->joints[0], *victim_index, collision, false));
    // The clip is looked up before it plays, so that its absence
    // is named as the pair's.
    const auto found = tables.clips->find(*death_clip);
    if (found == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 paired victim clip");
    victim.motion.clip = *death_clip;
    MORVEK_TRY(victim.motion.select_clip(-1, *death_clip, *tables.clips));
    victim.state = actor::State::Dead;
    victim.motion.action = int16_t(victim_action);
    victim.set_horizontal_velocity(found->second.speed_x(), found->second.speed_z(), math);
    count_stealth_kill(victim, *victim_index);
    controls.stealth = control::stealth::StealthSession{{character, style, flagged ? size_t(1) : size_t(0)},
                                                        actor.position};
    stealth_counter = counter;
    controls.story_damage = w::add32(controls.story_damage, w::add32(1000, w::mul32(10, h)));
    return {};
}

template <class Sink>
void Context<Sink>::count_stealth_kill(const actor::Actor& victim, size_t victim_index) {
    if (injury::count(statistics, script, victim, victim_index == player, index == player,
                      injury::innocents_as_combat(character, area)))
        phase = 0;
}

}  // namespace morvek_core::morvek2::world::controls
