// The AI's frame for one actor of the World. Not built yet: the decision
// presses nothing and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

template <class Voices>
Result<uint16_t> World::decide_actor(size_t, uint32_t, const assets::Assets&, Voices&) {
    return uint16_t(0);
}

}  // namespace morvek_core::morvek2::world
