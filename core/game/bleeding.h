// The bleeding rule's settings group and the per-actor wound it keeps. The
// wound draws from a generator of its own, seeded from the game's when the
// state is made, so recordings replay exactly.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "core/random.h"

namespace morvek_core::game::bleeding {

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

    // Lowers chance to 100, seconds to 120, damage to 20 and bandages to 99.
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

    // One update of the player's wound: a bandage when permitted and asked
    // for, else the wound's damage and its time running out.
    void tick(int16_t& health, bool bandage, bool halt, bool invulnerable);
    bool operator==(const State&) const = default;
};

}  // namespace morvek_core::game::bleeding
