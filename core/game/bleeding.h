// The bleeding rule's settings group and the per-actor wound it keeps. The
// wound draws from a generator of its own, seeded from the game's when the
// state is made, so recordings replay exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/random.h"
#include "core/clock.h"

namespace morvek_core::game::bleeding {

inline constexpr uint16_t kMaxChance = 100;
inline constexpr uint16_t kMaxSeconds = 120;
inline constexpr uint16_t kMaxDamage = 20;
inline constexpr uint16_t kMaxBandages = 99;
using morvek_core::clock::kUpdatesPerSecond;
inline constexpr uint32_t kMaxRemaining = kMaxSeconds * kUpdatesPerSecond;
// "bled" read as a big-endian number: keeps the wound's draws apart from the
// game's while both start from one seed.
inline constexpr uint32_t kSeedSalt = 0x626c6564;

struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    bool enabled = false;
    uint16_t chance = 25;   // percent per qualifying hit
    uint16_t seconds = 10;  // a wound's length; 0 until treated
    uint16_t damage = 1;    // health lost per damage step
    uint16_t bandages = 3;  // stock when the state is made
    bool medicine = true;   // the Medicine tool stops the wound too

    MORVEK_FIELDS(enabled, chance, seconds, damage, bandages, medicine)
    bool operator==(const Settings&) const = default;

    // Clamps the four numbers to their upper limits.
    void validate();
};

struct State {
    Settings settings;
    uint16_t bandages = 0;
    bool active = false;
    uint32_t remaining = 0;  // updates until the wound stops by itself
    uint8_t phase = 0;       // updates since the last damage step
    random::Random random;
    bool held = false;       // the bandage control was down last update
    bool requested = false;  // a fresh press waits for the next update

    MORVEK_FIELDS(settings, bandages, active, remaining, phase, random, held, requested)
    bool operator==(const State&) const = default;

    // Applies the settings to an actor's optional state: clamps them (the
    // caller sees the clamped values), drops the state when the rule is off,
    // makes one seeded from `seed` when there is none. A running wound keeps
    // its stock, generator and course; a new `seconds` restarts its countdown.
    static void configure(std::optional<State>& state, Settings& settings, uint32_t seed);

    // One update of the player's wound, first thing in the player's update:
    // a bandage when the player may treat and asked for it, else the
    // wound's damage (never below 1 health) and its time running out.
    void tick(int16_t& health, bool can_treat, bool halted, bool invulnerable);
    // The chance draw after a qualifying hit: opens the wound or restarts its
    // countdown. Nothing is drawn at chance 0.
    void hit();
    // The Medicine tool's part: it stops the wound when the settings say so.
    void apply_medicine();

    // The invariants a state read from elsewhere must keep.
    bool valid() const;
    morvek_assets::Status validate() const;

    // What the status line and the HUD show.
    uint32_t remaining_seconds() const { return (remaining + kUpdatesPerSecond - 1) / kUpdatesPerSecond; }
    bool until_treated() const { return settings.seconds == 0; }
    bool shows_bandages() const { return bandages > 0; }

    // The host's bandage control before each update: one press makes one
    // request, however long the control is held; nothing is latched while
    // the game is not played live.
    void latch(bool live, bool pressed);
};

// The tool menu's treat action: asks for a bandage at the next update.
morvek_assets::Status treat(std::optional<State>& state);

}  // namespace morvek_core::game::bleeding
