// Character kinds the rules single out by number.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "assets/trial/mission.h"

namespace morvek_core::actor {

// The medicinal herb a herb-finding tile mission places: a character that
// stands without a collision box and that no roster of a new mission offers.
using morvek_assets::trial::mission::kHerbKind;

// The characters the story's objectives name: Lord Pelmo, Princess Lunn and
// the herb. They keep their own bodies, and a mission places them only as
// its objectives.
inline constexpr std::array<int16_t, 3> kObjectiveKinds = {morvek_assets::trial::mission::kPrincessKind,
                                                           morvek_assets::trial::mission::kLordKind, kHerbKind};

inline constexpr bool objective_kind(int16_t kind) {
    return std::find(kObjectiveKinds.begin(), kObjectiveKinds.end(), kind) != kObjectiveKinds.end();
}

}  // namespace morvek_core::actor
