// The draw / sheathe edit: its settings group and the state it keeps in the
// player's actor, with the unarmed attacks installed for it. Clips are held
// as indices into the mission's shared clip list, which never shrinks during
// a mission.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/fields.h"

namespace morvek_core::game::sheathing {

enum class UnarmedStyle : uint8_t { Murreth, Brennomar };
MORVEK_ENUM_NAMES(UnarmedStyle, "Murreth", "Brennomar")

// What the settings overlay's choice shows for each style, in index order.
constexpr std::array<std::string_view, 2> style_labels() { return {"Murreth (Dravel)", "Brennomar (Morvek 2)"}; }

inline constexpr uint16_t kMinSpeed = 25;
inline constexpr uint16_t kMaxSpeed = 200;
inline constexpr uint16_t kMinVisibility = 25;
inline constexpr uint16_t kMaxVisibility = 100;
inline constexpr uint16_t kMinDamage = 100;
inline constexpr uint16_t kMaxDamage = 400;

struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    bool enabled = false;
    bool unarmed = false;
    UnarmedStyle unarmed_style = UnarmedStyle::Murreth;
    uint16_t speed = 100;       // percent while sheathed
    uint16_t visibility = 100;  // percent of the enemies' sight range
    uint16_t damage = 100;      // percent of the damage taken
    bool one_hit = false;
    bool stay_sheathed = false;

    MORVEK_FIELDS(enabled, unarmed, unarmed_style, speed, visibility, damage, one_hit, stay_sheathed)
    bool operator==(const Settings&) const = default;

    // Brings the percentages into their ranges; a sheathed player is never
    // easier to hurt than an armed one.
    void validate();
};

// The edit's four motions, as clips (installing) or clip indices (the state).
template <class T>
struct Motions {
    T idle{};
    T turn{};
    T draw{};
    T sheathe{};

    MORVEK_FIELDS(idle, turn, draw, sheathe)
    bool operator==(const Motions&) const = default;
};

struct AttackMotion {
    int16_t action = 0;
    size_t clip = 0;
    // Body parts whose hit volumes strike; both absent for attacks that use
    // the actor's ordinary hit volumes.
    std::array<std::optional<size_t>, 2> contacts{};

    MORVEK_FIELDS(action, clip, contacts)
    bool operator==(const AttackMotion&) const = default;
};

struct State {
    Settings settings;
    std::optional<int16_t> weapon_program;  // voice set of the draw and sheathe sounds
    Motions<size_t> motions;
    std::vector<AttackMotion> attacks;
    UnarmedStyle loaded_style = UnarmedStyle::Murreth;
    std::optional<int16_t> attack_rest_yaw;
    bool held = false;       // the button was down at the last update
    bool requested = false;  // a draw or sheathe waits for the actor logic

    MORVEK_FIELDS(settings, weapon_program, motions, attacks, loaded_style, attack_rest_yaw, held, requested)
    bool operator==(const State&) const = default;

    // The clip that plays for a requested unarmed action: the loaded style
    // folds some actions onto the one its moves serve them with.
    std::optional<size_t> unarmed_clip(int16_t action) const;
    // Whether the clip is that of an installed attack.
    bool contains_attack(std::optional<size_t> clip) const;
    // The striking limbs of the first installed attack with this clip; none
    // when that attack strikes with the ordinary hit volumes.
    std::optional<std::array<std::optional<size_t>, 2>> contact(std::optional<size_t> clip) const;

    // Written by the host before each update: one press makes one request;
    // an update without gameplay input clears both.
    void latch(bool live, bool down);
};

}  // namespace morvek_core::game::sheathing
