#include "core/morvek2/world/dravel.h"

namespace morvek_core::morvek2::world::dravel {

morvek_assets::Result<bool> Director::update(World&, const assets::Assets&, uint16_t) {
    if (cinematic > 0) --cinematic;
    return active();
}

morvek_assets::Status Director::advance_ambient(World&) { return {}; }

}  // namespace morvek_core::morvek2::world::dravel
