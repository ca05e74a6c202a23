// What the smoke bomb and the sleeping bomb share while thrown: the flight
// with its splash, the bounce on landing and the burst where it comes to
// rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/result.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::bomb {

// One thrown update's outcome.
struct Throw {
    bool alive = true;   // false once it left the world
    bool burst = false;  // it came to rest, or fell into water
};

// Halved speed and horizontal velocity (arithmetic shifts), gravity 16, and
// the Y velocity reversed at half.
void bounce(flight::Flight& flight);

// The flight advanced (its splash sent), then on landing a bounce while it
// has speed, or the burst: at once in water, at rest on dry ground after
// its collider takes `resting` (`missing` without one).
morvek_assets::Result<Throw> fly(flight::Flight& flight, size_t model, uint16_t resting, std::string_view missing,
                                 ItemContext& context, world::items::ItemEffects& effects, random::Random& random);

}  // namespace morvek_core::morvek2::items::bomb
