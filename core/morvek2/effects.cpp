#include "core/morvek2/effects.h"

#include <algorithm>

namespace morvek_core::morvek2::effects {

Status Effects::insert(Effect effect) {
    if (effects.size() >= kPoolCapacity) {
        const auto replaceable = std::find_if(effects.begin(), effects.end(), [](const Effect& e) {
            return !std::holds_alternative<ribbon::Ribbon>(e);
        });
        if (replaceable == effects.end()) return morvek_assets::fail("Morvek 2 effect pool has no replaceable entry");
        effects.erase(replaceable);
    }
    effects.push_back(std::move(effect));
    return {};
}

// The pool's own step is not built yet: the pool stays as it is and shows
// nothing.
Result<Frame> Effects::update(scene::Scene&, const visibility::View&,
                              const morvek_assets::morvek2::collision::Collision&, terrain::Cursor&,
                              const math::Math&) {
    return Frame{};
}

// Not built yet: no ripple starts and nothing is drawn.
Status Effects::ambient_ripple(math::Vector3<int32_t>&, const visibility::View&,
                               const morvek_assets::morvek2::collision::Collision&, terrain::Cursor&,
                               random::Random&) {
    return {};
}

}  // namespace morvek_core::morvek2::effects
