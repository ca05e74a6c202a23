// Ten jittered puffs of smoke rising from a point: a decoy unfolding, a
// disguise put on or taken off, the summoned dog appearing or vanishing.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/effects/effects.h"
#include "core/math/vector.h"

namespace morvek_core::items {

// The puffs' sound, and their rise where they mark a disguise or the dog.
inline constexpr int16_t kPuffSound = 35;
inline constexpr int16_t kPuffRise = -50;

inline morvek_assets::Status puffs(const math::Vector3<int32_t>& at, int16_t rise, effects::Effects& effects,
                                   random::Random& random) {
    constexpr int kPuffs = 10;
    constexpr int16_t kInterval = 6;
    for (int i = 0; i < kPuffs; ++i) MORVEK_TRY(effects.new_smoke(at, {0, rise, 0}, kInterval, true, random));
    return {};
}

}  // namespace morvek_core::items
