// Reinforcements, a rule the retail game does not have: a guard who needs
// help calls recruits of its own kind, who appear where the player cannot
// see them. The World's members run it (`World::update_reinforcements`);
// these are its limits and the arithmetic of its cover test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/vector.h"

namespace morvek_core::morvek2::world::reinforcements {

// Guards per call, at most.
inline constexpr uint16_t kMaxCount = 32;
// The agent list past which no call is made: layout slots are 16-bit
// complements of the index.
inline constexpr size_t kMaxAgents = 32767;
// The population cap when all-active mode is off.
inline constexpr size_t kQuietCap = 30;
// A caller must be at least this far from the player.
inline constexpr int32_t kMinCallerDistance = 16501;
// The spawn floor lies within this of the caller's height.
inline constexpr int32_t kSpawnFloorReach = 500;
// The cover test's segments are at most this long on every axis, so that
// each one's step fits 16 bits.
inline constexpr int64_t kCoverSegment = 30000;
// A witness sees a death within this turn of its facing (4096 to the turn).
inline constexpr int32_t kWitnessAngle = 699;
// `sight_percent` counts up to this for a witness.
inline constexpr uint16_t kWitnessPercent = 400;
// The layout program word of every recruit.
inline constexpr uint16_t kRecruitProgram = 0x2123;

// The segment ends of the cover walk from `from` to `to`: ceil(m / 30,000)
// of them for the largest axis difference m, each from + (to - from) * r / w
// truncated toward zero; none between identical points.
std::vector<math::Vector3<int32_t>> cover_segments(const math::Vector3<int32_t>& from,
                                                   const math::Vector3<int32_t>& to);

}  // namespace morvek_core::morvek2::world::reinforcements
