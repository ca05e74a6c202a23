// Character kinds the rules single out by number.
#pragma once

#include <cstdint>

namespace morvek_core::actor {

// The medicinal herb a herb-finding tile mission places: a character that
// stands without a collision box and that no roster of a new mission offers.
inline constexpr int16_t kHerbKind = 170;

}  // namespace morvek_core::actor
