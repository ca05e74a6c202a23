// The enemy controller's mission-wide state: the difficulty and gameplay
// options that steer every guard, the profile and escalation settings in
// force, the alert and strain levels, a sight-search record, the halt that
// cinematics raise and the voice requests of the update. The default is the
// state a new game starts with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "core/actor/sight.h"
#include "core/ai/difficulty.h"
#include "core/ai/escalation.h"
#include "core/ai/profiles.h"
#include "core/audio.h"
#include "core/input.h"

namespace morvek_core::ai {

enum class Halt : uint8_t {
    Off,     // no halt
    Nearby,  // raised when a cinematic starts, lowered when it ends
    All,     // kept through the start and end of a cinematic
};
MORVEK_ENUM_NAMES(Halt, "Off", "Nearby", "All")

struct Intelligence {
    Difficulty difficulty = Difficulty::Normal;
    // Copies of gameplay settings, written and read back by the application.
    uint16_t sight_percent = 100;  // the enemies' sight distance, percent
    bool ignore_player = false;    // guards ignore the player and corpses
    bool independent_attacks = false;
    bool quick_shuriken_dodge = false;
    bool strict_corpse_sight = false;
    bool guard_controls = false;
    bool guard_draw = false;
    input::CircleAction circle_action = input::CircleAction::Moveset;
    profiles::Settings behavior_profiles;
    escalation::Settings damage_escalation;
    int32_t attack_clock = 0;
    int32_t alert = 0;
    int32_t strain = 0;  // shown by the HUD
    int32_t player_strain = 0;
    int16_t found = 0;  // times the player was found; the score deducts for it
    size_t death_index = 0;
    actor::sight::Sight sight;
    actor::sight::Detection detection = actor::sight::Detection::None;
    std::array<int32_t, 2> probe{};  // floor levels ahead of and behind the actor
    std::array<uint16_t, 2> probe_attribute{};
    Halt action_halt = Halt::Off;
    bool cinematic_hold = false;  // a cinematic runs: sheathing is locked
    std::vector<audio::Voice> voices;
    // Added crosswise to the game's population counters by the next update.
    std::array<int16_t, 2> population_delta{};

    MORVEK_FIELDS(difficulty, sight_percent, ignore_player, independent_attacks, quick_shuriken_dodge,
                  strict_corpse_sight, guard_controls, guard_draw, circle_action, behavior_profiles,
                  damage_escalation, attack_clock, alert, strain, player_strain, found, death_index, sight, detection,
                  probe, probe_attribute, action_halt, cinematic_hold, voices, population_delta)
    bool operator==(const Intelligence&) const = default;
};
MORVEK_CODEC_COMPILED(Intelligence)

}  // namespace morvek_core::ai
