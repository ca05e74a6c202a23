#include "core/morvek2/world/controls/driver.h"

#include <algorithm>

namespace morvek_core::morvek2::world::controls {

void refresh_contacts(const actor::Actor& actor, const rig::Rig& rig, collision::Collision& collision) {
    // Few live slots strike: walk those once instead of looking every joint
    // up in the whole table. A joint's slot is the first live one keyed by
    // its model, as `get_mut` finds it.
    if (rig.joints.empty()) return;
    const auto [lowest, highest] = std::minmax_element(rig.joints.begin(), rig.joints.end());
    for (size_t k = 0; k < collision.count && k < collision.slots.size(); ++k) {
        collision::Slot& slot = collision.slots[k];
        if (!slot.live() || (slot.flags & collision::kStriking) == 0) continue;
        if (slot.model < *lowest || slot.model > *highest) continue;
        bool first = true;
        for (size_t i = 0; i < rig.joints.size(); ++i) {
            if (rig.joints[i] != slot.model) continue;
            if (first && collision.index(slot.model) != k) break;
            first = false;
            if ((actor.attack.contacts >> (i % 32) & 1u) == 0) slot.flags |= collision::kFrozen;
        }
    }
}

}  // namespace morvek_core::morvek2::world::controls
