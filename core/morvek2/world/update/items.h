// The items' frame within the step: the live items, their flights and
// contacts, and the aim. The per-frame item step is not built yet: until it
// is, the items stand still, nothing is aimed and no quad is drawn.
#pragma once

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

template <class Sink>
Result<ItemOutput> World::update_items(const assets::Assets&, Sink&) {
    return ItemOutput{};
}

}  // namespace morvek_core::morvek2::world
