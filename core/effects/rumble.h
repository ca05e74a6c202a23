// Controller vibration requests: gameplay names the event that caused one
// (its action), the controls play at most one per update, scaled by the
// user's per-action percentage. The action names are the keys of that
// percentage map in the settings file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"

namespace morvek_core::effects {

enum class RumbleAction : uint8_t {
    Attack = 0,
    WeaponClash = 1,
    Hit = 2,
    HitBlocked = 3,
    Block = 4,
    Damage = 5,
    ItemDamage = 6,
    TargetHit = 7,
    Knockdown = 8,
    StealthKill = 9,
    StealthInterrupted = 10,
    JumpCollision = 11,
    Landing = 12,
    HeavyLanding = 13,
    FlipLanding = 14,
    LedgeGrab = 15,
    WaterEntry = 16,
    Carry = 17,
    Drowning = 18,
    Scenery = 19,
    Detection = 20,
};
MORVEK_ENUM_NAMES(RumbleAction, "attack", "weapon_clash", "hit", "hit_blocked", "block", "damage", "item_damage",
                  "target_hit", "knockdown", "stealth_kill", "stealth_interrupted", "jump_collision", "landing",
                  "heavy_landing", "flip_landing", "ledge_grab", "water_entry", "carry", "drowning", "scenery",
                  "detection")

inline constexpr size_t kRumbleActions = 21;

// What the settings window shows for an action.
struct RumbleActionText {
    std::string_view label;
    std::string_view help;
};

// The label and help of every action, in action-number order.
extern const std::array<RumbleActionText, kRumbleActions> kRumbleActionTexts;

// The action's key in the settings file, and its texts.
std::string_view rumble_key(RumbleAction action);
const RumbleActionText& rumble_text(RumbleAction action);

struct Rumble {
    size_t actor = 0;  // roster index of the actor concerned
    RumbleAction action = RumbleAction::Attack;
    uint8_t strength = 0;  // of the main vibration
    uint16_t pulse = 0;    // opening pulse, updates of 1/30 s; 0 for none
    uint16_t fade = 0;     // the fade after the pulse, updates of 1/30 s

    MORVEK_FIELDS(actor, action, strength, pulse, fade)
    bool operator==(const Rumble&) const = default;
};

}  // namespace morvek_core::effects
