// Enemy behaviour profiles ("behavior_profiles" in settings.json): the idle
// and combat behaviour users choose for every eligible guard, and each
// guard's own overrides. The second game's enemy AI reads the same records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/ai/difficulty.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::roster {
struct Roster;
}
namespace morvek_core::ai {
struct Intelligence;
}

namespace morvek_core::ai::profiles {

enum class Idle : uint8_t { Original, Patrol, Lookout, TracePlayer };
MORVEK_ENUM_NAMES(Idle, "original", "patrol", "lookout", "trace-player")

// "original" fights with the guard's own combat program; "mixed" is resolved
// per guard into one of the five profiles between them.
enum class Combat : uint8_t { Original, Coward, Reckless, Cautious, Flanker, Watchman, Mixed };
MORVEK_ENUM_NAMES(Combat, "original", "coward", "reckless", "cautious", "flanker", "watchman", "mixed")

// Every value in value order: the settings editor cycles through them.
inline constexpr std::array kIdles{Idle::Original, Idle::Patrol, Idle::Lookout, Idle::TracePlayer};
inline constexpr std::array kCombats{Combat::Original, Combat::Coward,   Combat::Reckless, Combat::Cautious,
                                     Combat::Flanker,  Combat::Watchman, Combat::Mixed};

struct Mission;

struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    bool enabled = false;
    Combat combat = Combat::Mixed;
    Idle idle = Idle::Original;
    bool quick_turns = true;   // a patrolling guard may turn at its route's end
    bool progression = false;  // campaign profiles begin by difficulty
    uint16_t seed = 1;         // of the "mixed" choice

    MORVEK_FIELDS(enabled, combat, idle, quick_turns, progression, seed)
    // Change detection: applying an equal record changes nothing.
    bool operator==(const Settings&) const = default;

    // Profiles steer this actor: they are on, the campaign's progression
    // lets them begin in this mission, and the actor is eligible.
    bool applies(const actor::Actor& actor, const Mission& mission, size_t player, Difficulty difficulty) const;
};

// One guard's own profiles, used instead of the settings'; absent for a new
// actor.
struct Overrides {
    std::optional<Combat> combat;
    std::optional<Idle> idle;

    MORVEK_FIELDS(combat, idle)
    bool operator==(const Overrides&) const = default;
};

// What eligibility reads of a mission: the actor kinds its story actors and
// its stage events name, and where the campaign's progression stands. Built
// once per mission.
struct Mission {
    std::array<uint64_t, 2> named{};  // bit k: kind k is named (kinds 0 to 127)
    int32_t number = 0;               // the stage's mission number
    bool campaign = true;             // not a tile mission

    static Mission of(const morvek_assets::stage::MissionAssets& assets);
    bool names(int16_t kind) const;
};

// An ordinary living guard that profiles may steer: an AI-driven kind from
// 7 to 127 that fights, not the player, not under script control and not
// one of the mission's story or event actors.
bool eligible(const actor::Actor& actor, const Mission& mission, size_t player);

// The actor's combat profile, "mixed" dealt by the seed; "original" is no
// profile. Callers ask `applies` first.
Combat combat(const Settings& settings, const actor::Actor& actor);
// The actor's idle profile; idle profiles are never mixed.
Idle idle(const Settings& settings, const actor::Actor& actor);
// A patrol route step's pad: the end-of-route turn presses nothing without
// quick turns.
uint16_t quick_turn(const Settings& settings, uint16_t pad);

// New settings for a running game. An equal record changes nothing;
// otherwise it is stored, and while the old or the new one is on, every
// eligible guard's pad and memory start from rest.
void apply(Intelligence& intelligence, roster::Roster& roster, const Settings& settings, const Mission& mission,
           size_t player);
// One guard's new overrides; refused during a cutscene, for an empty slot
// and for a guard that is not eligible. A change restarts the guard from
// rest when profiles steer it.
morvek_assets::Status apply_overrides(const Intelligence& intelligence, roster::Roster& roster, size_t index,
                                      const Overrides& overrides, const Mission& mission, size_t player,
                                      bool cutscene);

}  // namespace morvek_core::ai::profiles
