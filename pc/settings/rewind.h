// The rewind history's limits, which its setting's help names and the
// history itself enforces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvek_pc::settings {

// The most seconds a history reaches back, whatever the setting asks.
inline constexpr uint16_t kRewindMostSeconds = 30;
inline constexpr size_t kRewindMemoryBudget = size_t(96) << 20;

}  // namespace morvek_pc::settings
