#include "core/morvek2/environment/environment.h"

namespace morvek_core::morvek2::environment {

// Not built yet: an environment without objects, changing nothing.
morvek_assets::Result<Environment> Environment::create(const morvek_assets::morvek2::level::Level&, scene::Scene&,
                                                       const math::Math&, random::Random&) {
    return Environment{};
}

}  // namespace morvek_core::morvek2::environment
