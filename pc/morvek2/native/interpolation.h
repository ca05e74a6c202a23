// The display snapshot of a native second-game session after an update, from
// which the renderer blends two updates at the display's rate.
//
// Not built yet: the snapshot holds the World's tick, camera view and camera
// mode, and no part or actor root.
#pragma once

#include "assets/result.h"
#include "pc/visuals/interpolation.h"

namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_pc::morvek2::native::interpolation {

// The World's snapshot after its update.
morvek_assets::Result<visuals::interpolation::Snapshot> gameplay(
    const morvek_core::morvek2::world::World& world, const morvek_core::morvek2::world::assets::Assets& assets);

}  // namespace morvek_pc::morvek2::native::interpolation
