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

}  // namespace morvek_core::morvek2::effects
