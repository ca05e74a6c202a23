// Enemy behaviour profiles ("behavior_profiles" in settings.json): the idle
// and combat behaviour users choose for every eligible guard, and each
// guard's own overrides. The second game's enemy AI reads the same records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"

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
};

// One guard's own profiles, used instead of the settings'; absent for a new
// actor.
struct Overrides {
    std::optional<Combat> combat;
    std::optional<Idle> idle;

    MORVEK_FIELDS(combat, idle)
    bool operator==(const Overrides&) const = default;
};

}  // namespace morvek_core::ai::profiles
