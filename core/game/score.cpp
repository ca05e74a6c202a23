/*
 * Turns a finished mission's counts into points and a grade, narrowing each result to 16 bits.
 */
#include "core/game/score.h"

#include <algorithm>

#include "assets/wrap.h"

namespace morvek_core::game::score {

namespace {
constexpr uint64_t kHarshStage = 8;
constexpr int32_t kUnseenBonus = 400;
constexpr int32_t kSeenBonus = 300;
}  // namespace

Breakdown Record::score(uint64_t stage) const {
    using morvek_assets::wrap::to_i16;
    Breakdown b;
    if (!filled()) return b;
    b.stealth_kills = to_i16(int32_t{criticals} * 20);
    b.other_kills = to_i16(int32_t{murders} * 5);
    b.civilian_penalty = to_i16(int32_t{friend_hits} * -30);
    int32_t bonus = kUnseenBonus;
    // Found 3 times gives 300 - 60 = 240, or 180 on stage 8; from 16 times on, the clamp below
    // yields 0.
    if (found != 0) bonus = kSeenBonus - (stage == kHarshStage ? 40 : 20) * int32_t{found};
    b.undetected_bonus = to_i16(std::max(bonus, 0));
    b.total = to_i16(int32_t{b.stealth_kills} + b.other_kills + b.civilian_penalty + b.undetected_bonus);
    // A negative total grades as 0, 250 gives 2, and 400 or more gives 4.
    b.grade = to_i16(std::min<int32_t>(std::max<int32_t>(b.total, 0) / 100, kBestGrade));
    return b;
}

}  // namespace morvek_core::game::score
