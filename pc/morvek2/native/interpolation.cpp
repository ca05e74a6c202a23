#include "pc/morvek2/native/interpolation.h"

#include "core/morvek2/world/world.h"

namespace morvek_pc::morvek2::native::interpolation {

morvek_assets::Result<visuals::interpolation::Snapshot> gameplay(
    const morvek_core::morvek2::world::World& world, const morvek_core::morvek2::world::assets::Assets&) {
    visuals::interpolation::Snapshot snapshot;
    snapshot.tick = world.tick;
    snapshot.view = world.camera.view;
    snapshot.camera_mode = uint32_t(uint16_t(world.camera.mode));
    return snapshot;
}

}  // namespace morvek_pc::morvek2::native::interpolation
