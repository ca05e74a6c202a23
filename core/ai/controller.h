// The enemy controller of one actor for one update: built by the game for
// each actor in roster order, it chooses the buttons the actor's pad latches.
// The player's actor passes through it as well, its programs handing the
// user's pad on. The record lives for one call and is never stored.
//
// The controller never moves an actor: it latches a button mask, sometimes
// primes a button sequence, and asks for actions through `Actor::enter`.
// Every draw steps the update's generator in the order the rules give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "assets/result.h"
#include "core/actor/actor.h"
#include "core/actor/state.h"
#include "core/ai/profiles.h"
#include "core/math/vector.h"

namespace morvek_core::actor {
struct Context;
}
namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::items {
struct Items;
}
namespace morvek_core::scene {
class Scene;
}

namespace morvek_core::ai {

struct Intelligence;

// Mode bits 0-1 of an actor's attribute.
inline constexpr uint16_t kModeBits = 0x0003;
inline constexpr uint16_t kIdleMode = 0;
inline constexpr uint16_t kNoticeMode = 1;
inline constexpr uint16_t kCombatMode = 2;
inline constexpr uint16_t kSearchMode = 3;
// The actor follows its patrol route while tracing.
inline constexpr uint16_t kPatrols = 0x0008;
// The actor stands its ground: no wandering, turns through held turns.
inline constexpr uint16_t kHoldGround = 0x0400;
// Beyond this the player is far from an actor while all enemies stay active.
inline constexpr int32_t kFarDistance = 19999;

struct Controller {
    // An actor moved out of the controlled slot during this update; held
    // apart so that a controller costs nothing while nobody is displaced.
    std::unique_ptr<actor::Actor> displaced;
    size_t player = 0;        // the player's roster index
    size_t player_model = 0;  // its root scene model
    math::Vector3<int32_t> player_position{};
    int16_t player_yaw = 0;
    uint16_t player_action = 0;  // its motion's action code
    int16_t player_height = 0;   // its character definition's height
    int16_t player_item = 0;     // its active item
    actor::state::State player_status;
    actor::Actor& actor;
    roster::Roster& roster;
    items::Items& items;
    Intelligence& intelligence;
    std::span<const morvek_assets::executable::Command> commands;
    actor::Context& context;
    int32_t clock = 0;
    uint16_t player_pad = 0;  // the user's pad word of this update
    uint16_t attribute = 0;   // working copy of the actor's attribute
    // What the profile gate reads of the mission, built once for the whole
    // actor pass; without it each gate builds its own.
    const profiles::Mission* mission = nullptr;

    // Runs the actor's programs for this update, pressing its pad: the
    // escalation and recruitment re-armed, the alert heard, the state
    // machine, then a displaced actor swapped back.
    morvek_assets::Status update();
    // The state machine; only `update` calls it.
    morvek_assets::Status transition();

    // The alert is running and reaches this actor.
    bool hears_alert() const;
    // Starts the alert timer, unless the actor is far.
    void alert();
    // Queues a voice of the actor heard by the player.
    void voice(int32_t number);
    // The same for another actor, heard from where it stands.
    void voice_of(const actor::Actor& speaker, int32_t number);
    // The AI weapon class of a definition: its weapon style >> 4, 0 to 3
    // ("Missing actor definition", "Invalid AI weapon class").
    static morvek_assets::Result<int16_t> weapon_class(
        size_t definition, std::span<const morvek_assets::executable::Character> characters);
    // The point the actor aims at: its own position when it aims at its own
    // root model; none without a target.
    static morvek_assets::Result<std::optional<math::Vector3<int32_t>>> target(const actor::Actor& actor,
                                                                              scene::Scene& scene);
    // Far from the player while all enemies stay active.
    bool far() const;
    // The user's pad with the circle and R1 remap.
    uint16_t player_program() const;

    // --- Steering and the idle, notice and search programs ----------------
    // Toward the offset (dx, dz), or the sighted direction when both are 0;
    // a guard holding its ground stops at a roof's edge.
    morvek_assets::Result<uint16_t> go_to(int32_t dx, int32_t dz);
    // Toward the target through a random point on a circle around it.
    morvek_assets::Result<uint16_t> chase(int32_t radius);
    morvek_assets::Result<uint16_t> idle_program();
    morvek_assets::Result<uint16_t> notice_program();
    morvek_assets::Result<uint16_t> search_program();
    morvek_assets::Result<uint16_t> trace();
    // 12 turning updates of every 128, the direction by one draw.
    static uint16_t watch(actor::Actor& actor, actor::Context& context);
    morvek_assets::Result<uint16_t> wander();
    morvek_assets::Result<uint16_t> investigate(bool alerted);
    morvek_assets::Result<uint16_t> abandon();
    // Whether the actor should jump: a gap or a ledge ahead.
    static morvek_assets::Result<bool> ninja_step(actor::Actor& actor, actor::Context& context);

    // The mission as the profile gate reads it.
    profiles::Mission profile_mission() const;

    // --- Combat, alarms and reinforcements ----------------------------------
    // The behaviour profile that steers the actor in combat; none for the
    // actor's own program.
    std::optional<profiles::Combat> combat_profile() const;
    morvek_assets::Result<uint16_t> combat_program();
    morvek_assets::Result<uint16_t> first_attack();
    // The close-combat and ranged choice by the AI weapon class.
    morvek_assets::Result<uint16_t> attack_class();
    // The Point program.
    morvek_assets::Result<uint16_t> attack_point();
    // Medicine, a shuriken or a grenade, as the moment allows.
    morvek_assets::Status item();
    // The mask while an attack or a stagger plays; none when undecided.
    morvek_assets::Result<std::optional<uint16_t>> recovery(int32_t reach, int32_t limit);
    // Turns away from the target, backing off while it is ahead.
    morvek_assets::Result<uint16_t> escape();
    // Hands the fight to a reinforcement where the player cannot see.
    morvek_assets::Result<uint16_t> call_aid();
    morvek_assets::Result<uint16_t> alarm();
    morvek_assets::Result<uint16_t> alarm_with_limits(bool limits);
    // Whether a reinforcement may appear at the point: always without the
    // limits, else only where the lines from the player's eye to its floor,
    // waist and head are all blocked.
    morvek_assets::Result<bool> reinforcement_spawn_allowed_at(const math::Vector3<int32_t>& point, int16_t height,
                                                               bool limits);
    // A free hidden place near the actor for a member of a group of the
    // reinforcement slot's guards; none when no ring cell passes.
    morvek_assets::Result<std::optional<math::Vector3<int32_t>>> reinforcement_group_position(size_t slot,
                                                                                              uint16_t size);
};

}  // namespace morvek_core::ai
