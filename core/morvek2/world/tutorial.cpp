#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

Status World::set_player_walk(bool, int16_t, const assets::Assets&) { return {}; }

Result<tutorial::Output> World::update_training(const assets::Assets&) { return tutorial::Output{}; }

Status World::enter_training_course(size_t, const assets::Assets&) { return {}; }

}  // namespace morvek_core::morvek2::world
