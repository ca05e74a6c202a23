#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

// Not built yet: an empty scenery frame, changing nothing.
Result<environment::scenery::Frame> World::update_environment(const assets::Assets&, environment::Events&) {
    return environment::scenery::Frame{};
}

}  // namespace morvek_core::morvek2::world
