// One active actor's frame within the World step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

// Not built yet: the frame succeeds and changes nothing.
template <class Sink>
Status World::update_actor(size_t, uint16_t, const assets::Assets&, Sink&) {
    return {};
}

}  // namespace morvek_core::morvek2::world
