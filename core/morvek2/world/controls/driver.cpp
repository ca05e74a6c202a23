#include "core/morvek2/world/controls/driver.h"

namespace morvek_core::morvek2::world::controls {

void refresh_contacts(const actor::Actor& actor, const rig::Rig& rig, collision::Collision& collision) {
    for (size_t i = 0; i < rig.joints.size(); ++i) {
        collision::Slot* slot = collision.get_mut(rig.joints[i]);
        if (!slot || (slot->flags & collision::kStriking) == 0) continue;
        if ((actor.attack.contacts >> (i % 32) & 1u) == 0) slot->flags |= collision::kFrozen;
    }
}

morvek_assets::Error unbuilt_state(actor::State state) {
    return morvek_assets::fail("Morvek 2 control state not built: " + std::string(state.name()));
}

}  // namespace morvek_core::morvek2::world::controls
