// The item-selection screen's loadout: what one hero takes into a mission
// from the stock, within the shop's carry limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "core/progress/progress.h"

namespace morvek_core::progress::inventory {

inline constexpr int16_t kCapacity = 15;
inline constexpr int16_t kMaxKinds = 5;  // distinct slots, the sword's slot 0 included

struct Loadout {
    Stock stock{};    // a working copy of the hero's stock
    Stock carried{};  // chosen for the mission
    int16_t count = 0;
    int16_t kinds = 1;
    int16_t capacity = kCapacity;
    bool fixed = false;  // a training loadout, which cannot be changed

    bool operator==(const Loadout&) const = default;
    MORVEK_FIELDS(stock, carried, count, kinds, capacity, fixed)

    // The stock lowered to the shop's carry limits (unless fixed), nothing
    // chosen but the sword (and five of slot 1 for a fixed loadout).
    static Loadout make(const Stock& stock, const Stock& limits, bool fixed);
    // One more of a slot; false when refused.
    bool take(size_t slot);
    // One less of a slot; false when refused.
    bool put_back(size_t slot);
    // The loadout to play with: a chosen slot 18 goes whole, and common
    // items used up become unavailable.
    Loadout finish() const;
};

}  // namespace morvek_core::progress::inventory
