// The short-lived view through which a deciding guard's programs read the
// guard, its target and the world, and act: distances and angles, the
// world's random draws, item requests, controller commands and motion
// changes. The decision frame builds one per guard per frame and writes
// `flags` back to the actor and `facing` back to the AI system afterwards.
// The number and order of every draw is part of the behaviour: recorded play
// replays only if each decision draws exactly as written here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/morvek2/combat.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/steering.h"
#include "core/random.h"

namespace morvek_core::morvek2::ai::combat {

struct Melee;

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Vector3;

inline constexpr char kMissingTarget[] = "Missing Morvek 2 combat target";
inline constexpr char kInvalidDifficulty[] = "Invalid Morvek 2 AI difficulty";
inline constexpr char kUnknownCategory[] = "Unknown Morvek 2 combat category";
inline constexpr char kInvalidItem[] = "Invalid Morvek 2 inventory item";

// `target_state` of a guard without a target.
inline constexpr uint8_t kNoTarget = 255;
// The attack press with Up and Down: the alternative attack.
inline constexpr uint16_t kAlternateAttack = 0x8050;
inline constexpr uint16_t kJumpForward = 0x4010;
// Controller commands the guards issue: 273 from the first list, 2320 from the third.
inline constexpr int16_t kLeapCommand = 273;
inline constexpr int16_t kRushCommand = 2320;
inline constexpr int16_t kTauntMotion = 1805;
// A bearing below this lies in front of the guard.
inline constexpr int32_t kNearAngle = 512;
// Ground ahead below this height lets a guard leap.
inline constexpr int32_t kLowLedge = 3000;

inline constexpr int32_t magnitude(int16_t angle) { return angle < 0 ? -int32_t(angle) : int32_t(angle); }
// Square with Right or Left toward a target more than `limit` to the side.
uint16_t turning_attack(int16_t angle, int32_t limit);

// Item numbers of the inventory the combat programs use.
namespace item {
inline constexpr uint8_t kPotion = 1;
inline constexpr uint8_t kShuriken = 4;
inline constexpr uint8_t kCaltrops = 5;
inline constexpr uint8_t kGrenade = 6;
inline constexpr uint8_t kDart = 8;
inline constexpr uint8_t kSmoke = 10;
inline constexpr uint8_t kRiceBall = 15;
}  // namespace item

// The steering parameters besides the ground ahead and the forced flag, as
// the decision frame sampled them.
struct Steering {
    uint16_t yaw = 0;
    int16_t turn_speed = 0;
    int16_t preset = 0;  // the sight angle
    bool aware = false;    // status & 0x3
    bool blocked = false;  // status & 0x48000
    bool left_floor = false;
    bool right_floor = false;

    bool operator==(const Steering&) const = default;
};

// What the guard knows of its target this frame.
struct Target {
    uint32_t flags = 0;
    Vector3<int32_t> position{};
    uint16_t motion = 0;
    uint8_t state = 0;

    bool operator==(const Target&) const = default;
};

struct Context {
    navigation::Ground ahead;  // the steering's ahead sample
    Steering steering;
    bool forced = false;  // the behaviour holds a forced input: programs press nothing of their own
    actor::Actor& actor;
    sight::Sight& sight;
    sight::Visibility& visibility;  // the AI system's verdict of this decision
    const morvek_assets::morvek2::combat::Rules& rules;
    const actor::Resources& assets;  // registry, weapons, commands, math
    random::Random& random;
    uint64_t difficulty = 1;
    uint32_t target_flags = 0;
    Vector3<int32_t> target_position{};
    uint16_t target_motion = 0;
    uint8_t target_state = kNoTarget;
    uint32_t flags = 0;        // the guard's status, written back after the decision
    int32_t facing = 0;        // the target's bearing off the guard's heading, 0..2048
    int16_t player_held = 0;   // negative while the player holds Square

    // The inputs of `steering::steer`: the ahead sample, the stored flags,
    // and the guard's current yaw, turn speed and sight angle in place of
    // the sampled ones, so that a snap made earlier in this decision counts.
    steering::Parameters parameters() const;

    // "Missing Morvek 2 combat target" without one.
    Result<Target> target() const;
    // 0 to 5, from the registry record of the guard's kind.
    Result<uint8_t> category() const;
    // The entry of a four-entry table by difficulty.
    static Result<int32_t> probability(const std::array<int32_t, 4>& values, uint64_t index);
    // One draw: its byte below the difficulty's chance.
    Result<bool> likely();
    // One draw: Down added on a likely byte.
    Result<uint16_t> guard(uint16_t buttons);
    // The guard roll against an attacking target; against the player
    // holding Down, a 1-in-4 draw for an item in place of the buttons.
    Result<uint16_t> defend(uint16_t buttons);
    // Triangle with the item selected, or 0: the offensive rolls (grenade,
    // smoke), the support rolls (shuriken, dart), then the rice ball below
    // half health. No draw on difficulty 3.
    Result<uint16_t> choose_item(bool offensive, bool support);
    // Selects `item`: Triangle.
    Result<uint16_t> select_item(uint8_t item);
    // Whether the guard carries the item.
    bool ready(uint8_t item) const;
    // The heavy and unarmed fighters' close-range decision.
    Result<uint16_t> close_combat(uint8_t attack_delay, int32_t threshold, uint16_t buttons);
    // The decision on frames between full ones.
    Result<uint16_t> between_decisions(uint16_t buttons, int32_t threshold, bool allow_command);
    // The chained attack on the weapon's combo frame; never Square while
    // the pad already holds it.
    Result<uint16_t> combo(int32_t distance_limit, int16_t facing_limit);
    // A mid-distance move: the taunt, a command or an item.
    Result<behavior::Decision> maneuver(uint16_t buttons);
    // Steps toward the point `melee.offset` beside the target; a zero offset
    // is replaced by a new one `minimum` from the target while this step
    // still walks to the target itself.
    Result<behavior::Decision> approach(Melee& melee, int32_t minimum);
    Result<behavior::Decision> steer() const { return steer_to(0, 0); }
    Result<behavior::Decision> steer_to(int32_t dx, int32_t dz) const;
    // Writes command `id` into the pad: the new held buttons.
    uint16_t command(int16_t id);
    // Takes the pending motion out and starts it.
    Status apply(std::optional<uint16_t>& motion);

private:
    // One draw; the new seed.
    uint32_t draw() {
        random.next();
        return random.seed;
    }
    Result<int32_t> chance() const { return probability(rules.chances, difficulty); }
    bool below_half() const { return int32_t(actor.health) < int32_t(actor.max_health) / 2; }
    uint16_t request(uint8_t item);
};

// The forms of a draw's new seed the programs test.
namespace draws {
inline constexpr uint32_t r15(uint32_t seed) { return (seed >> 16) & 0x7FFF; }
inline constexpr uint32_t byte(uint32_t seed) { return (seed >> 16) & 0xFF; }
inline constexpr bool quarter(uint32_t seed) { return (seed & 0x30000) == 0; }
inline constexpr bool half(uint32_t seed) { return (seed & 0x10000) != 0; }
inline constexpr bool sixteenth(uint32_t seed) { return (seed & 0xF0000) == 0; }
inline constexpr bool thirty_second(uint32_t seed) { return (seed & 0x1F0000) == 0; }
}  // namespace draws

}  // namespace morvek_core::morvek2::ai::combat
