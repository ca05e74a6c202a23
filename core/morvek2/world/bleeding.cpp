#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

void World::set_bleeding(morvek_core::game::bleeding::Settings&) {}

void World::sync_bandages() {}

void World::bleeding_tick() {}

}  // namespace morvek_core::morvek2::world
