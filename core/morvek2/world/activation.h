// Which second-game actors are simulated: only those near the camera stay
// active. The rules read and write the World's own fields (the actors' flag
// words, the script-hidden set, the display counter); the helpers here are
// the two pieces of arithmetic the pass is built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::world::activation {

// Actor flag bits the pass reads and writes.
inline constexpr uint32_t kInactive = 0x8;         // not simulated
inline constexpr uint32_t kOnScreen = 0x100000;    // visible in its last animated frame
// `Motion::loops` of a corpse that is done falling.
inline constexpr int16_t kCorpseMarker = -32768;
// Beyond this on one axis the distance is not measured.
inline constexpr int64_t kFarAxis = 32766;
inline constexpr int32_t kFarDistance = 32767;
// The ring just outside the view distance where actors come to life.
inline constexpr int32_t kRing = 4000;
// Over budget, only actors farther than this (or corpses) are put to sleep.
inline constexpr int32_t kOverBudgetReach = 12000;
inline constexpr uint32_t kPeriod = 30;
inline constexpr uint8_t kMinBudget = 4;
inline constexpr uint8_t kMaxBudget = 8;

// The table square root of dx² + dz², or 32,767 when either difference is
// beyond 32,766 (the sum then no longer fits the table's 31 bits).
int32_t horizontal_distance(const math::Math& math, const math::Vector3<int32_t>& a, const math::Vector3<int32_t>& b);

// The retail two-cursor exchange: entries for which `front` holds move to
// the front. Entries left unswapped keep their places, so the resulting
// order is part of the behaviour.
template <class Front>
void partition(std::vector<size_t>& indices, Front&& front) {
    if (indices.empty()) return;
    size_t low = 0;
    size_t high = indices.size() - 1;
    while (low < high) {
        while (low < high && front(indices[low])) ++low;
        while (low < high && !front(indices[high])) --high;
        if (low >= high) break;
        std::swap(indices[low], indices[high]);
        ++low;
        --high;
    }
}

// An angle brought into -2047..2048.
inline int16_t fold_angle(int32_t angle) { return int16_t(((angle + 2047) & 4095) - 2047); }

}  // namespace morvek_core::morvek2::world::activation
