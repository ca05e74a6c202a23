#include "core/morvek2/dismemberment.h"

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

bool World::severing_frame(size_t, const morvek_assets::morvek2::registry::stealth::Table&) { return false; }

Status World::update_dismemberment(size_t, const assets::Assets&, bool) { return {}; }

bool World::restore_dismemberment(size_t) { return false; }

}  // namespace morvek_core::morvek2::world
