// The director that plays a main-game stage's cinematics on the second
// game's engine: it runs the main game's own `Game` beside the World and
// mirrors its actors while a cinematic holds play.
//
// Not built yet: no main-game `Game` is hosted. The director keeps only the
// number of cinematic updates still to run, so that hosts can be driven
// through a cinematic and out of it.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world::dravel {

struct Director {
    uint32_t cinematic = 0;  // updates of the running cinematic still to come

    MORVEK_FIELDS(cinematic)
    bool operator==(const Director&) const = default;

    // Whether a cinematic was active after the last update.
    bool active() const { return cinematic > 0; }
    // One update of the main game's cinematic logic; whether a cinematic is
    // active now.
    morvek_assets::Result<bool> update(World& world, const assets::Assets& assets, uint16_t pad);
    // The ambient state outside cinematics.
    morvek_assets::Status advance_ambient(World& world);
};

}  // namespace morvek_core::morvek2::world::dravel
