#include "core/morvek2/environment/environment.h"

#include "core/morvek2/collision.h"

namespace morvek_core::morvek2::environment {

// Not built yet: an environment without objects, changing nothing.
morvek_assets::Result<Environment> Environment::create(const morvek_assets::morvek2::level::Level&, scene::Scene&,
                                                       const math::Math&, random::Random&) {
    return Environment{};
}

// Not built yet: every object inactive, no collider registered.
morvek_assets::Result<uint8_t> Environment::activate_object(size_t index, const morvek_assets::morvek2::level::Level&,
                                                            const visibility::View&, collision::Collision&,
                                                            const math::Math&) {
    if (index >= objects.size()) return morvek_assets::fail("Missing Morvek 2 object");
    return uint8_t{0};
}

namespace scenery {

// Not built yet: no flame collider, so nothing touches one.
morvek_assets::Status Fire::contacts(std::span<const ai::runtime::Agent>, collision::Collision&, Events&) { return {}; }

// Not built yet: the flame registers no collider.
morvek_assets::Status Fire::flame(const math::Vector3<int32_t>&, bool, int32_t, int16_t&, collision::Collision&,
                                  scene::Scene&) {
    return {};
}

// Not built yet: nothing posed.
std::array<std::optional<Model>, 2> Model::poses(size_t, const Object&, int16_t, const math::Math&) { return {}; }

}  // namespace scenery

}  // namespace morvek_core::morvek2::environment
