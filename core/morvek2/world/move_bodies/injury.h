// What happens to a hurt actor outside its own state step: the hit, its
// damage cues, the hurt cues and the kill statistics.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/effects/rumble.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/dismemberment.h"
#include "core/morvek2/items/resurrection.h"
#include "core/morvek2/move_rules/damage.h"
#include "core/morvek2/move_rules/death.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/morvek2/world/move_bodies/context.h"
#include "core/random.h"

namespace morvek_core::morvek2::world {
struct Statistics;
}

namespace morvek_core::morvek2::world::controls::injury {

// Counts a kill as the player's, by the victim's displayed kind: civilians
// (groups 1 and 6) as innocents, or as combat kills when `alternate`;
// animals (group 7) not at all; anyone else as killed, then a combat kill
// with the weapon drawn or a stealth kill, which also ends the script's
// hold (`phase` 0).
void credit(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool alternate);

// Whether the mission counts civilians killed as combat kills: the third
// hero's from area 12 on.
inline bool innocents_as_combat(size_t character, size_t area) { return character == 2 && area >= 12; }

// The one count of a kill: `credited` when the player's own hand dealt it.
// Civilians count only when credited; a player killed counts nowhere but
// there; the rest counts as killed, and when credited as a combat or a
// stealth kill. True when it counted a stealth kill, which sets `phase` 0.
bool count(Statistics& statistics, uint16_t& phase, const actor::Actor& victim, bool victim_is_player,
           bool credited, bool alternate);

}  // namespace morvek_core::morvek2::world::controls::injury

namespace morvek_core::morvek2::world::controls {

namespace injury {

namespace detail {

namespace w = morvek_assets::wrap;

inline constexpr uint16_t kObject = 0x1000;
inline constexpr uint16_t kObjectKind = 0x3F;
inline constexpr uint16_t kReturnSound = 52;  // heard where a resurrected player comes back
inline constexpr uint16_t kResurrectedMode = 22;
inline constexpr uint16_t kResurrectedPhase = 3;
inline constexpr uint32_t kStatuses = 0xF00;  // the four status conditions
inline constexpr uint16_t kDiveFirst = 0x0911;
inline constexpr uint16_t kDiveLast = 0x0912;
inline constexpr int16_t kBeastKind = 26;
inline constexpr int16_t kBeastTarget = 229;  // rumbles its attacker as a target hit, as kinds 0x70 to 0x7F do
inline constexpr uint8_t kSwapVoice = 1;

// The owner of an item record: its `owner` field, present or optional.
template <class T>
std::optional<size_t> item_owner(const T& record) {
    if constexpr (requires { record.owner.has_value(); }) {
        return record.owner ? std::optional<size_t>(size_t(*record.owner)) : std::nullopt;
    } else if constexpr (requires { record.owner; }) {
        return size_t(record.owner);
    } else {
        return std::nullopt;
    }
}

// The first enabled slot of the body node: the victim's body collider.
inline std::optional<size_t> body_slot(const collision::Collision& collision, size_t node) {
    for (size_t i = 0; i < collision.slots.size(); ++i) {
        const collision::Slot& s = collision.slots[i];
        if (!(s.flags & collision::kRemoved) && s.model == node) return i;
    }
    return std::nullopt;
}

inline bool target_kind(int16_t kind) { return kind == kBeastTarget || (kind >= 0x70 && kind <= 0x7F); }

}  // namespace detail

// What the damage cue handler works on beyond the cue: the context, the
// tables, the victim's body node, the struck slot and whether a
// resurrection was started.
template <class Sink>
struct Cues {
    Context<Sink>& context;
    const actor::Resources& tables;
    size_t body_node = 0;
    size_t struck = 0;
    bool resurrect = false;

    Status operator()(actor::Actor& victim, control::Request& request, control::damage::DamageInput& input,
                      random::Random& random, const control::damage::DamageCue& cue);

private:
    Status rumble(const actor::Actor& victim, const control::damage::DamageInput& input,
                  const control::damage::cue::Rumble& rumble, random::Random& random);
};

template <class Sink>
Status Cues<Sink>::operator()(actor::Actor& victim, control::Request&, control::damage::DamageInput& input,
                              random::Random& random, const control::damage::DamageCue& cue) {
    namespace c = control::damage::cue;
    return std::visit(
        [&](const auto& q) -> Status {
            using Q = std::decay_t<decltype(q)>;
            if constexpr (std::is_same_v<Q, c::DropHeldItem>) {
                return context.emit(victim, event::DropHeldItem{}, random);
            } else if constexpr (std::is_same_v<Q, c::ClearHeldItem>) {
                return context.emit(victim, event::HeldItem{std::nullopt}, random);
            } else if constexpr (std::is_same_v<Q, c::SwapWeapons>) {
                if (q.a > 4 || q.b > 4) return morvek_assets::fail("Invalid Morvek 2 weapon slot");
                if (!(victim.flags & actor::kAlternateGrip)) return {};
                victim.flags &= ~actor::kAlternateGrip;
                rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                MORVEK_TRY(victim.swap_attachments(*rig, q.a, q.b, 0));
                return context.emit(victim, event::Voice{detail::kSwapVoice}, random);
            } else if constexpr (std::is_same_v<Q, c::EndAttack>) {
                // Every weapon collider of the victim closes and its trails
                // are forgotten.
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                return victim.set_attack_contacts(*rig, context.collision, tables, 2);
            } else if constexpr (std::is_same_v<Q, c::SnapToRig>) {
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                const math::Vector3<int32_t> root = MORVEK_TRY(rig->root_position(victim, context.scene));
                victim.position.x = root.x;
                victim.position.z = root.z;
                return {};
            } else if constexpr (std::is_same_v<Q, c::LocateSlot>) {
                const auto& slots = context.collision.slots;
                const std::optional<size_t> body = detail::body_slot(context.collision, body_node);
                if (body && struck < slots.size() && !slots[*body].contacts.empty()) {
                    const auto& from = slots[struck].position;
                    const auto& to = slots[*body].position;
                    input.slot_offset = {detail::w::to_i16(detail::w::sub32(from.x, to.x)),
                                         detail::w::to_i16(detail::w::sub32(from.y, to.y)),
                                         detail::w::to_i16(detail::w::sub32(from.z, to.z))};
                }
                return {};
            } else if constexpr (std::is_same_v<Q, c::AdvanceMotion>) {
                MORVEK_TRY(victim.motion.advance(*tables.clips, tables.math.tables().motion_basis, true));
                if (!victim.motion.clip) return {};
                const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                return victim.motion.publish(context.scene, rig->joints, rig->joints.size(), tables.math);
            } else if constexpr (std::is_same_v<Q, c::Sparks>) {
                return context.emit(victim, event::Sparks{q.position, q.parried}, random);
            } else if constexpr (std::is_same_v<Q, c::Voice>) {
                if (!q.by_attacker) return context.emit(victim, event::Voice{q.voice}, random);
                if (!input.owner || !input.attacker) return {};
                return context.emit_other(victim, *input.attacker, event::Voice{q.voice}, random);
            } else if constexpr (std::is_same_v<Q, c::Rumble>) {
                return rumble(victim, input, q, random);
            } else if constexpr (std::is_same_v<Q, c::Burn>) {
                return context.emit(victim, event::Burn{}, random);
            } else if constexpr (std::is_same_v<Q, c::Sound>) {
                return context.emit(victim, event::Sound{q.sound}, random);
            } else if constexpr (std::is_same_v<Q, c::Alert>) {
                return context.alert.reset(context.difficulty, context.alert_durations);
            } else if constexpr (std::is_same_v<Q, c::Credit>) {
                const bool credited = input.owner.has_value() && input.attacker_is_player;
                if (count(context.statistics, context.script, victim, input.victim_is_player, credited,
                          innocents_as_combat(context.character, context.area)))
                    context.phase = 0;
                return {};
            } else if constexpr (std::is_same_v<Q, c::Heal>) {
                return context.emit(victim, event::Heal{}, random);
            } else if constexpr (std::is_same_v<Q, c::Resurrect>) {
                resurrect = true;
                return {};
            } else if constexpr (std::is_same_v<Q, c::ShowHealth>) {
                return context.emit(victim, event::ShowHealth{}, random);
            } else if constexpr (std::is_same_v<Q, c::DeathMusic>) {
                return context.emit(victim, event::DeathMusic{}, random);
            } else {
                static_assert(std::is_same_v<Q, c::Blood>);
                return context.blood(victim, 0, true, q.angle, random);
            }
        },
        cue);
}

template <class Sink>
Status Cues<Sink>::rumble(const actor::Actor& victim, const control::damage::DamageInput& input,
                          const control::damage::cue::Rumble& q, random::Random& random) {
    using morvek_core::effects::RumbleAction;
    RumbleAction action;
    if (q.kind == 2 && q.strength == 2)
        action = input.victim_is_player ? RumbleAction::Block : RumbleAction::HitBlocked;
    else if (q.kind == 3 && q.strength == 4)
        action = RumbleAction::Knockdown;
    else if (!q.to_attacker || input.object)
        action = input.object ? RumbleAction::ItemDamage : RumbleAction::Damage;
    else
        action = detail::target_kind(victim.kind) ? RumbleAction::TargetHit : RumbleAction::Hit;
    const event::Rumble rumble{action, q.kind, q.strength};
    if (!q.to_attacker) return context.emit(victim, rumble, random);
    if (!input.owner || !input.attacker) return {};
    return context.emit_other(victim, *input.attacker, rumble, random);
}

// A dead victim brought back by its charm: moved to the nearest marker
// (or the fallback) with full health while the leaf rises over its body.
template <class Sink>
Status resurrect(Context<Sink>& context, Parts& parts, random::Random& random, actor::Actor& actor,
                 control::Request& request, control::ControlInput& input, control::damage::DamageInput& in,
                 const actor::Resources& tables) {
    namespace d = detail;
    namespace r = morvek2::items::resurrection;
    if (actor.bleeding) {
        actor.bleeding->remaining = 0;
        actor.bleeding->phase = 0;
        actor.bleeding->active = false;
    }
    const math::Vector3<int32_t> destination = MORVEK_TRY(r::destination(
        actor.position.x, actor.position.z, context.fallback_point, context.items.markers, context.scene));
    const std::optional<uint64_t> attacker =
        in.owner && in.attacker ? std::optional<uint64_t>(*in.attacker) : std::nullopt;
    r::Resurrection leaf = MORVEK_TRY(
        r::Resurrection::create(context.index, attacker, actor, parts.level, parts.cursor, tables.math, random));
    MORVEK_TRY(context.insert_item(std::move(leaf)));
    actor.health = actor.max_health;
    actor.flags &= ~d::kStatuses;
    actor.position = destination;
    actor.previous = destination;
    context.items.return_point.position = destination;
    context.resurrecting = true;
    Instance* instance = MORVEK_TRY(context.rigs.instance(context.index));
    instance->instance_state = kInstanceHidden;
    MORVEK_TRY(context.emit(actor, event::SoundPosition{uint8_t(d::kReturnSound), destination}, random));
    in.mode = d::kResurrectedMode;
    context.script = d::kResurrectedPhase;
    input.phase = d::kResurrectedPhase;
    if (context.index == context.player) {
        MORVEK_TRY(actor.change_motion(0, 2, tables));
        request = control::Request{0, 1};
    } else {
        ai::runtime::Agent* player = MORVEK_TRY(context.others.get_mut(context.player));
        MORVEK_TRY(player->actor.change_motion(0, 2, tables));
    }
    return {};
}

// The hit recorded in the actor's `hit`: who struck, the damage carried
// out, what it leaves in the world, the slot and the controls.
template <class Sink>
Status hit(Context<Sink>& context, Parts& parts, random::Random& random, actor::Actor& actor,
           control::Request& request, control::ControlInput& input, const actor::Resources& tables) {
    namespace d = detail;
    namespace dm = control::damage;
    // The struck slot, read whole: inserting an item may move the table.
    if (!actor.hit) return morvek_assets::fail("Morvek 2 hit has no collision slot");
    const size_t struck = *actor.hit;
    if (struck >= context.collision.slots.size()) return morvek_assets::fail("Invalid Morvek 2 hit slot");
    const collision::Slot slot = context.collision.slots[struck];
    // A rig restored without joints has no body to find.
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    if (rig->joints.empty()) return morvek_assets::fail("Missing Morvek 2 root joint");
    const size_t body_node = rig->joints[0];

    // The attacker: the slot's owner, else the thrower of the item on it.
    dm::DamageInput in;
    const bool by_other = slot.owner && *slot.owner != context.index;
    bool dive = false;
    bool resolves = false;
    if (by_other) {
        in.attacker = *slot.owner;
        if (auto other = context.others.get_mut(*slot.owner); other.ok()) {
            const actor::Actor& owner = (*other)->actor;
            resolves = true;
            in.attacker_position = owner.position;
            in.attacker_health = owner.health;
            in.owner = owner.state.value() == actor::State::Attack;
            in.attacker_is_player = *slot.owner == context.player;
            const auto& rows = tables.weapons.attacks;
            if (owner.attack.index && *owner.attack.index < rows.size()) in.strength = rows[*owner.attack.index].power;
            dive = owner.motion.action == int16_t(d::kDiveFirst) || owner.motion.action == int16_t(d::kDiveLast);
        }
    } else {
        for (const auto& entry : context.items.entries) {
            if (entry.model != slot.model) continue;
            const std::optional<size_t> thrower =
                std::visit([](const auto& record) { return d::item_owner(record); }, entry.state);
            if (thrower && *thrower != context.index) {
                in.attacker = *thrower;
                resolves = context.others.get_mut(*thrower).ok();
                break;
            }
        }
    }

    // The victim's body slot.
    const std::optional<size_t> body = d::body_slot(context.collision, body_node);
    if (!body) return morvek_assets::fail("Morvek 2 hit has no body");

    // The bonus of the attacker's repeated detections.
    const bool victim_is_player = input.is_player;
    if (victim_is_player && in.attacker && resolves && context.detection.increment != 0 &&
        context.detection.maximum != 0) {
        const actor::Actor& attacker = (*context.others.get_mut(*in.attacker))->actor;
        in.damage_bonus_percent = attacker.encounters.bonus(context.detection);
    }

    const Controls& controls = context.controls;
    in.focus = controls.focus;
    in.story_damage = controls.story_damage;
    in.armor = controls.armor;
    in.drain_attack = controls.drain_attack;
    in.story_triggered = controls.story_triggered;
    in.death_music = controls.death_music;
    in.drain_uses = controls.drain_uses;
    in.victim = context.index;
    in.hit_position = slot.position;
    in.body_position = context.collision.slots[*body].position;
    in.object = (slot.flags & d::kObject) != 0;
    in.object_kind = uint8_t(slot.flags & d::kObjectKind);
    in.held = input.held;
    in.mode = input.mode;
    in.victim_is_player = victim_is_player;
    in.area = uint16_t(context.area);
    in.difficulty = context.difficulty;
    in.player_vulnerable = context.sheathe_enabled;

    const int16_t before = actor.health;
    Cues<Sink> cues{context, tables, body_node, struck};
    const dm::Stage stage{parts.level, parts.cursor, parts.water};
    MORVEK_TRY(dm::Damage(actor, request, in, stage, tables, random, dm::Sink(cues)).apply());

    if (!in.object && actor.health < before && by_other) context.events.melee_hit(*in.attacker);

    // The death mark for dismemberment.
    const bool fresh_death = before > 0 && actor.health == 0 && !cues.resurrect;
    if (fresh_death && context.script == 0) {
        const auto& cut = controls.dismemberment;
        const int16_t group = int16_t((uint16_t(actor.kind) >> 4) & 0xF);
        const bool marked = victim_is_player ? cut.player
                                             : cut.enabled && actor.kind != d::kBeastKind && group >= 1 && group <= 6;
        namespace cut_off = morvek2::dismemberment;
        if (marked) actor.death = cut_off::Death{cut_off::Strike{by_other && dive}, std::nullopt};
    }

    // The player's bleeding.
    const bool bleeding_kind = !in.object || in.object_kind == 4 || in.object_kind == 8 || in.object_kind == 22 ||
                               in.object_kind == 29;
    if (in.attacker && !cues.resurrect && victim_is_player && actor.health > 0 && actor.health < before &&
        bleeding_kind && actor.bleeding)
        actor.bleeding->hit();

    // The resurrection charm.
    if (cues.resurrect) MORVEK_TRY(resurrect(context, parts, random, actor, request, input, in, tables));

    // The landed hit kept in the slot: one swing strikes a body once.
    if (in.landed) {
        if (struck >= context.collision.slots.size()) return morvek_assets::fail("Missing Morvek 2 hit slot");
        collision::Slot& kept = context.collision.slots[struck];
        if (!kept.multi_target) {
            kept.flags |= collision::kFrozen;
        } else if (std::find(kept.hit_targets.begin(), kept.hit_targets.end(), body_node) == kept.hit_targets.end()) {
            kept.hit_targets.push_back(body_node);
        }
    }

    MORVEK_TRY(context.sync_attacker(in));
    input.mode = in.mode;
    Controls& written = context.controls;
    written.focus = in.focus;
    written.drain_uses = in.drain_uses;
    written.story_triggered = in.story_triggered;
    written.story_damage = in.story_damage;
    return {};
}

}  // namespace injury

// What the hurt body and the dead state hand to the hurt cue handler; the
// cues both handlers know are the dead state's own.
namespace hurt {
namespace dead = control::death::cue;
struct Recover {
    bool operator==(const Recover&) const = default;
};
using dead::ClearHeldItem;
// The hurt voice has no player's flag.
struct Voice {
    uint8_t voice = 0;
    bool operator==(const Voice&) const = default;
};
using dead::Blood;
using dead::Bubbles;
using dead::Splash;
using dead::WaterRipple;
struct KnockdownRumble {
    bool operator==(const KnockdownRumble&) const = default;
};
struct Alert {
    bool operator==(const Alert&) const = default;
};
struct Dust {
    bool operator==(const Dust&) const = default;
};
// The weapon's colliders removed.
using dead::SetWeapon;
// A lying body pitched to the ground under it.
using dead::Tilt;
struct Dead {
    bool operator==(const Dead&) const = default;
};
}  // namespace hurt

// The variant's index is the cue's kind.
using HurtCue = std::variant<hurt::Recover, hurt::ClearHeldItem, hurt::Voice, hurt::Bubbles, hurt::Blood,
                             hurt::WaterRipple, hurt::Splash, hurt::KnockdownRumble, hurt::Alert, hurt::Dust,
                             hurt::SetWeapon, hurt::Tilt, hurt::Dead>;

namespace injury {

// Pitches a lying body along the slope under it: the ground probed 1000
// ahead of and behind its rig root; only where one side lies at most 1000
// below the root and the other no more than 1500 below in all. Nothing on
// water or mud, nor without flag 0x20000.
template <class Sink>
Status tilt(Context<Sink>& context, Parts& parts, actor::Actor& actor, const actor::Resources& tables) {
    namespace w = morvek_assets::wrap;
    constexpr uint32_t kTilts = 0x20000;
    constexpr int32_t kReach = 1000;
    constexpr int32_t kSpan = 1500;
    const uint16_t material = actor.terrain.material & 0x0F00;
    if (material == 0x0200 || material == 0x0300 || !(actor.flags & kTilts)) return {};
    const math::Vector3<int16_t> v = tables.math.velocity(actor.rotation.y, kReach, 0);
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    const math::Vector3<int32_t> r = MORVEK_TRY(rig->root_position(actor, context.scene));
    const int32_t above = w::sub32(r.y, kReach);
    const std::optional<int32_t> ahead = MORVEK_TRY(terrain::level(
        parts.level, parts.cursor, {w::add32(r.x, v.x), above, w::add32(r.z, v.z)}, terrain::Lookup::Cached));
    const std::optional<int32_t> behind = MORVEK_TRY(terrain::level(
        parts.level, parts.cursor, {w::sub32(r.x, v.x), above, w::sub32(r.z, v.z)}, terrain::Lookup::Cached));
    if (!ahead || !behind) return {};
    const int64_t h = int64_t(*ahead) - r.y;
    const int64_t k = int64_t(*behind) - r.y;
    if (h > 0 && h <= kReach && k <= kSpan - h) {
        actor.rotation.x = MORVEK_TRY(tables.math.atan2(int32_t(h), kReach));
    } else if (k > 0 && k <= kReach && h <= kSpan - k) {
        actor.rotation.x = w::neg16(MORVEK_TRY(tables.math.atan2(int32_t(k), kReach)));
    }
    return {};
}

// Carries out one hurt cue of the actor.
template <class Sink>
Status hurt_cue(Context<Sink>& context, Parts& parts, random::Random& random, actor::Actor& actor,
                control::Request& request, const control::ControlInput& input, const actor::Resources& tables,
                const HurtCue& cue) {
    using morvek_core::effects::RumbleAction;
    constexpr uint8_t kRemoveWeapon = 3;
    return std::visit(
        [&](const auto& q) -> Status {
            using Q = std::decay_t<decltype(q)>;
            if constexpr (std::is_same_v<Q, hurt::Recover>) {
                return context.recover(actor, request, input.held);
            } else if constexpr (std::is_same_v<Q, hurt::ClearHeldItem>) {
                return context.emit(actor, event::HeldItem{std::nullopt}, random);
            } else if constexpr (std::is_same_v<Q, hurt::Voice>) {
                return context.emit(actor, event::Voice{q.voice}, random);
            } else if constexpr (std::is_same_v<Q, hurt::Bubbles>) {
                return context.emit(actor, event::Bubbles{}, random);
            } else if constexpr (std::is_same_v<Q, hurt::Blood>) {
                return context.blood(actor, q.joint, q.fixed, q.angle, random);
            } else if constexpr (std::is_same_v<Q, hurt::WaterRipple>) {
                return context.emit(actor, event::WaterRipple{q.position, q.size}, random);
            } else if constexpr (std::is_same_v<Q, hurt::Splash>) {
                return context.emit(actor, event::Splash{q.kind}, random);
            } else if constexpr (std::is_same_v<Q, hurt::KnockdownRumble>) {
                return context.emit(actor, event::Rumble{RumbleAction::Knockdown, 2, 1}, random);
            } else if constexpr (std::is_same_v<Q, hurt::Alert>) {
                return context.alert.reset(context.difficulty, context.alert_durations);
            } else if constexpr (std::is_same_v<Q, hurt::Dust>) {
                return context.emit(actor, event::Dust{}, random);
            } else if constexpr (std::is_same_v<Q, hurt::SetWeapon>) {
                rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
                return actor.set_weapon(*rig, context.index, context.collision, tables, kRemoveWeapon);
            } else if constexpr (std::is_same_v<Q, hurt::Tilt>) {
                return tilt(context, parts, actor, tables);
            } else {
                static_assert(std::is_same_v<Q, hurt::Dead>);
                return context.dead(actor, request, input.clock, parts, tables, random);
            }
        },
        cue);
}

}  // namespace injury

template <class Sink>
Status Context<Sink>::blood(const actor::Actor& actor, size_t joint, bool fixed, int16_t angle,
                            random::Random& random) {
    const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
    if (joint >= rig->joints.size()) return morvek_assets::fail("Missing Morvek 2 blood joint");
    const math::Vector3<int32_t> position = MORVEK_TRY(scene.world(rig->joints[joint])).translation;
    int16_t direction = angle;
    if (!fixed) {
        const int32_t drawn = random.next();
        direction = int16_t(drawn);
    }
    MORVEK_TRY(emit(actor, event::Blood{position, direction}, random));
    events.blood(index, joint, position);
    return {};
}

template <class Sink>
Status Context<Sink>::sync_attacker(const control::damage::DamageInput& input) {
    if (!input.owner || !input.attacker) return {};
    auto other = others.get_mut(*input.attacker);
    if (!other.ok()) return morvek_assets::fail("Missing other Morvek 2 actor");
    actor::Actor& attacker = (*other)->actor;
    if (!attacker.invulnerable || input.attacker_health > attacker.health) attacker.health = input.attacker_health;
    if (input.attacker_loops != 0) attacker.motion.loops = input.attacker_loops;
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
