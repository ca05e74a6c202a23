// Damage resolution of one hit on one actor: whether a weapon's blow or a
// harmful object lands (line of sight, guard and parry), what health it
// takes, which hurt, knock-down or death motion the victim asks for, which
// way it is pushed, and the sounds, voices, rumbles, sparks and blood it
// causes. `Damage` knows the victim's own record and nothing of the world:
// everything beyond the victim goes to the cue callback as a `DamageCue`.
// Its only randomness is the world's `Random`, drawn at fixed points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/terrain.h"
#include "core/random.h"

namespace morvek_core::morvek2::actor {
struct Actor;
struct Resources;
}  // namespace morvek_core::morvek2::actor

namespace morvek_core::morvek2::control::damage {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Vector3;

// What the hit cue knows of the hit. It fills every field before `apply`
// and copies the ones marked "back" to their owners afterwards.
struct DamageInput {
    std::optional<size_t> focus;           // the controls' focus; a landed weapon hit names the victim; back
    std::optional<size_t> attacker;        // the striking slot's owner, or the thrower of the striking item
    Vector3<int32_t> attacker_position{};  // valid only with `owner`
    int16_t attacker_health = 0;           // the drain attack lowers it; back (to the attacker)
    int16_t attacker_loops = 0;            // a landed hit of an attacking owner freezes it; back (to the attacker)
    uint8_t strength = 0;                  // the owner's attack row's damage; 0 without an attack
    bool attacker_is_player = false;
    std::optional<bool> owner;             // the slot is another actor's weapon; whether it is attacking
    size_t victim = 0;
    int32_t story_damage = 0;              // back
    Vector3<int32_t> hit_position{};       // centre of the striking slot
    Vector3<int32_t> body_position{};      // centre of the victim's body slot
    bool object = false;                   // the striking slot is an object, not a weapon
    uint8_t object_kind = 0;               // the low six bits of the striking slot's flags
    uint16_t held = 0;                     // the victim's held buttons
    uint16_t area = 0;
    uint16_t difficulty = 0;               // 1 to 3
    uint16_t mode = 0;                     // the input's mode word; 0 once the player is hit; back
    Vector3<int16_t> slot_offset{};        // written by the LocateSlot cue
    uint16_t damage_bonus_percent = 0;     // 0 to 400
    bool victim_is_player = false;
    bool player_vulnerable = false;        // the player may lose health at all
    bool armor = false;
    bool drain_attack = false;
    bool story_triggered = false;          // back
    bool death_music = false;
    bool landed = false;                   // a weapon hit passed the line of sight; back
    uint8_t drain_uses = 0;                // back

    MORVEK_FIELDS(focus, attacker, attacker_position, attacker_health, attacker_loops, strength, attacker_is_player,
                  owner, victim, story_damage, hit_position, body_position, object, object_kind, held, area,
                  difficulty, mode, slot_offset, damage_bonus_percent, victim_is_player, player_vulnerable, armor,
                  drain_attack, story_triggered, death_music, landed, drain_uses)
    bool operator==(const DamageInput&) const = default;
};

// What a landed weapon or object hit hands on: a negative amount is fatal
// (-1 one without a weapon); the angle is the side the hit came from,
// relative to the victim's yaw.
struct Hit {
    int16_t amount = 0;
    int16_t angle = 0;
    bool knock = false;
    bool bleed = false;

    MORVEK_FIELDS(amount, angle, knock, bleed)
    bool operator==(const Hit&) const = default;
};

namespace cue {
struct DropHeldItem {
    static constexpr std::string_view variant_name = "DropHeldItem";
    MORVEK_NO_FIELDS()
    bool operator==(const DropHeldItem&) const = default;
};
struct ClearHeldItem {
    static constexpr std::string_view variant_name = "ClearHeldItem";
    MORVEK_NO_FIELDS()
    bool operator==(const ClearHeldItem&) const = default;
};
// Exchanges two of the victim's five weapon slots, once per actor.
struct SwapWeapons {
    static constexpr std::string_view variant_name = "SwapWeapons";
    size_t a = 0;
    size_t b = 0;
    MORVEK_FIELDS(a, b)
    bool operator==(const SwapWeapons&) const = default;
};
struct EndAttack {
    static constexpr std::string_view variant_name = "EndAttack";
    MORVEK_NO_FIELDS()
    bool operator==(const EndAttack&) const = default;
};
// The victim's x and z to its rig's root joint.
struct SnapToRig {
    static constexpr std::string_view variant_name = "SnapToRig";
    MORVEK_NO_FIELDS()
    bool operator==(const SnapToRig&) const = default;
};
// Fills the input's `slot_offset`.
struct LocateSlot {
    static constexpr std::string_view variant_name = "LocateSlot";
    MORVEK_NO_FIELDS()
    bool operator==(const LocateSlot&) const = default;
};
// One frame of the victim's new motion, published.
struct AdvanceMotion {
    static constexpr std::string_view variant_name = "AdvanceMotion";
    MORVEK_NO_FIELDS()
    bool operator==(const AdvanceMotion&) const = default;
};
struct Sparks {
    static constexpr std::string_view variant_name = "Sparks";
    bool parried = false;
    Vector3<int32_t> position{};
    MORVEK_FIELDS(parried, position)
    bool operator==(const Sparks&) const = default;
};
struct Voice {
    static constexpr std::string_view variant_name = "Voice";
    uint8_t voice = 0;
    bool by_attacker = false;  // else the victim's
    MORVEK_FIELDS(voice, by_attacker)
    bool operator==(const Voice&) const = default;
};
struct Rumble {
    static constexpr std::string_view variant_name = "Rumble";
    uint8_t kind = 0;
    uint8_t strength = 0;
    bool to_attacker = false;  // else the victim's pad
    MORVEK_FIELDS(kind, strength, to_attacker)
    bool operator==(const Rumble&) const = default;
};
struct Burn {
    static constexpr std::string_view variant_name = "Burn";
    MORVEK_NO_FIELDS()
    bool operator==(const Burn&) const = default;
};
struct Sound {
    static constexpr std::string_view variant_name = "Sound";
    uint8_t sound = 0;
    MORVEK_FIELDS(sound)
    bool operator==(const Sound&) const = default;
};
struct Alert {
    static constexpr std::string_view variant_name = "Alert";
    MORVEK_NO_FIELDS()
    bool operator==(const Alert&) const = default;
};
// Counts the kill in the mission statistics.
struct Credit {
    static constexpr std::string_view variant_name = "Credit";
    MORVEK_NO_FIELDS()
    bool operator==(const Credit&) const = default;
};
// A resurrection's heal where the victim stands (in water).
struct Heal {
    static constexpr std::string_view variant_name = "Heal";
    MORVEK_NO_FIELDS()
    bool operator==(const Heal&) const = default;
};
// The full resurrection of the victim (on land).
struct Resurrect {
    static constexpr std::string_view variant_name = "Resurrect";
    MORVEK_NO_FIELDS()
    bool operator==(const Resurrect&) const = default;
};
struct ShowHealth {
    static constexpr std::string_view variant_name = "ShowHealth";
    MORVEK_NO_FIELDS()
    bool operator==(const ShowHealth&) const = default;
};
struct DeathMusic {
    static constexpr std::string_view variant_name = "DeathMusic";
    MORVEK_NO_FIELDS()
    bool operator==(const DeathMusic&) const = default;
};
struct Blood {
    static constexpr std::string_view variant_name = "Blood";
    int16_t angle = 0;
    MORVEK_FIELDS(angle)
    bool operator==(const Blood&) const = default;
};
}  // namespace cue

// The variant's index is the cue's number.
using DamageCue = std::variant<cue::DropHeldItem, cue::ClearHeldItem, cue::SwapWeapons, cue::EndAttack,
                               cue::SnapToRig, cue::LocateSlot, cue::AdvanceMotion, cue::Sparks, cue::Voice,
                               cue::Rumble, cue::Burn, cue::Sound, cue::Alert, cue::Credit, cue::Heal,
                               cue::Resurrect, cue::ShowHealth, cue::DeathMusic, cue::Blood>;

// The cue callback, seen without owning it: a hit allocates nothing. It
// must outlive the `Damage` built over it, so only named callables bind.
class Sink {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cv_t<F>, Sink> &&
                 std::is_invocable_r_v<Status, F&, actor::Actor&, Request&, DamageInput&, random::Random&,
                                       const DamageCue&>)
    Sink(F& callback)
        : object_(const_cast<void*>(static_cast<const void*>(&callback))),
          call_([](void* object, actor::Actor& victim, Request& request, DamageInput& input,
                   random::Random& random, const DamageCue& cue) -> Status {
              return (*static_cast<F*>(object))(victim, request, input, random, cue);
          }) {}

    Status operator()(actor::Actor& victim, Request& request, DamageInput& input, random::Random& random,
                      const DamageCue& cue) const {
        return call_(object_, victim, request, input, random, cue);
    }

private:
    void* object_;
    Status (*call_)(void*, actor::Actor&, Request&, DamageInput&, random::Random&, const DamageCue&);
};

// The stage a hit is resolved on: the collision grid and the world's
// cursor for the line of sight, and the victim's water, which decides how
// a resurrection charm acts.
struct Stage {
    const morvek_assets::morvek2::collision::Collision& collision;
    terrain::Cursor& cursor;
    const physics::Water& water;
};

// One hit, built on the stack by the hit cue for one call of `apply`. Every
// operation stops at the first message, its own or the callback's, and
// keeps what it changed before.
class Damage {
public:
    Damage(actor::Actor& victim, Request& request, DamageInput& input, const Stage& stage,
           const actor::Resources& assets, random::Random& random, Sink sink)
        : victim_(victim), request_(request), input_(input), stage_(stage), assets_(assets), random_(random),
          sink_(sink) {}

    // The whole hit: the gates, the player's held item, then the weapon or
    // object step and the resolution of what landed.
    Status apply();
    // A weapon's blow: line of sight, base damage, guard, drain and scaling;
    // none when it was blocked or parried.
    Result<std::optional<Hit>> weapon();
    // A harmful object of the kind (the slot's low six bits).
    Result<std::optional<Hit>> object(uint8_t kind);
    // Health, the knock-down, death or flinch, and what they send.
    Status resolve(const Hit& hit);
    // The guard motion against damage `amount` from `angle`; true when the
    // hit was parried.
    Result<bool> parry(int16_t amount, int16_t angle, const Vector3<int32_t>& point);
    // The request applied now; true when a new motion started.
    Result<bool> change();
    // A dead victim's resurrection charm; true when one was used.
    Result<bool> resurrect();

    // Each sends one cue.
    Status emit(const DamageCue& cue);
    Status voice(bool by_attacker, uint8_t voice);
    // One draw: voice 13 on bit 0, else 14, by the victim.
    Status random_voice();
    Status rumble(bool to_attacker, uint8_t kind, uint8_t strength);

private:
    actor::Actor& victim_;
    Request& request_;
    DamageInput& input_;
    Stage stage_;
    const actor::Resources& assets_;
    random::Random& random_;
    Sink sink_;
};

}  // namespace morvek_core::morvek2::control::damage
