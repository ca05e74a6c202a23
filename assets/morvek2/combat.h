// The enemy combat tuning of GAME.EXE: per-difficulty chances, per-category
// melee distances, the odds of using an item and the values the global alert
// takes when raised or reset. Read at the Japanese edition's addresses only;
// the table travels in every second-game save state.
#pragma once

#include <array>
#include <cstdint>

#include "assets/fields.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::combat {

// The three blocks at the edition's combat_tables addresses.
inline constexpr uint32_t kChancesSize = 40;
inline constexpr uint32_t kOddsSize = 6;
inline constexpr uint32_t kAlertSize = 22;

struct Rules {
    std::array<int32_t, 4> chances{};    // by AI difficulty: a threshold out of 256
    std::array<int16_t, 6> approach{};   // by combat category: melee approach distance
    std::array<int16_t, 6> reach{};      // by combat category: second melee distance
    std::array<int16_t, 3> item_odds{};  // by difficulty 1 to 3: one-in-N odds of an item
    std::array<int16_t, 3> alert_raise{};
    std::array<int16_t, 3> alert_reset{};

    MORVEK_FIELDS(chances, approach, reach, item_odds, alert_raise, alert_reset)
    bool operator==(const Rules&) const = default;

    // Verifies GAME.EXE; "Native Morvek 2 AI requires the Japanese disc" for
    // the European one, before the executable is parsed; "Invalid Morvek 2
    // item probability" for odds of 0 or less.
    static Result<Rules> load(const DiscInput& input);
    // Decoded rules hold to the same bound, since consumers take a remainder
    // by the odds.
    Status validate() const;
};

}  // namespace morvek_assets::morvek2::combat
