// Another character's moveset on the player: the options that temper the
// swap, what the game keeps of the installed moveset, and a moveset brought
// over from the second game with its attacks, weapons and voice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/audio/voice.h"
#include "assets/bytes.h"
#include "assets/executable_tables.h"
#include "assets/fields.h"
#include "assets/motion/clip.h"
#include "assets/weapon/equipment.h"
#include "assets/weapon/weapons.h"

namespace morvek_core::game::moveset {

struct Options {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Options";

    bool player_movement = false;  // keep the player's own movement and movement parameter
    bool no_idle_taunts = false;   // no idle taunts that lock movement

    MORVEK_FIELDS(player_movement, no_idle_taunts)
    bool operator==(const Options&) const = default;
};

struct State {
    std::optional<int16_t> key;  // the source character's key; absent on the native moveset
    bool player_movement = false;
    bool no_idle_taunts = false;
    // Set at the first swap and kept, so every swap starts from the player's
    // own definition and reuses one appended character slot.
    std::optional<size_t> native_character;
    std::optional<size_t> moveset_character;
    std::vector<size_t> weapon_parts;  // scene parts of the player's weapon models; never shrinks
    morvek_assets::Bytes equipment;    // identity of the chosen equipment; empty when none
    morvek_assets::Bytes extra;

    MORVEK_FIELDS(key, player_movement, no_idle_taunts, native_character, moveset_character, weapon_parts,
                  equipment, extra)
    bool operator==(const State&) const = default;
};
MORVEK_CODEC_COMPILED(State)

// An attack of an imported moveset: its hit timing, keyed by its clip, and
// the contacts and extra values the imported-attack map keeps.
struct Attack {
    morvek_assets::weapon::Attack timing;
    morvek_assets::weapon::ImportedAttack data;

    MORVEK_FIELDS(timing, data)
    bool operator==(const Attack&) const = default;
};

// A second-game character's moveset as the host builds it from that disc;
// shared and read-only once built.
struct Imported {
    morvek_assets::executable::Character character;
    std::vector<morvek_assets::motion::Clip> clips;  // those its registrations name
    // Weapon transitions by motion.
    std::vector<std::pair<int16_t, morvek_assets::weapon::WeaponTransition>> transitions;
    std::vector<Attack> attacks;
    morvek_assets::weapon::Equipment weapons;
    std::optional<std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> voice;

    MORVEK_FIELDS(character, clips, transitions, attacks, weapons, voice)
    // The voice compares by content.
    bool operator==(const Imported& other) const;
};

}  // namespace morvek_core::game::moveset
