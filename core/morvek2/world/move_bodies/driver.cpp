#include "core/morvek2/world/move_bodies/driver.h"

#include <algorithm>

#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/move_bodies/events.h"

namespace morvek_core::morvek2::world::controls {

void refresh_contacts(const actor::Actor& actor, const rig::Rig& rig, collision::Collision& collision) {
    // Few live slots strike: walk those once instead of looking every joint
    // up in the whole table. A joint's slot is the first live one keyed by
    // its model, as `get_mut` finds it.
    if (rig.joints.empty()) return;
    // Most updates find no slot striking, which the table remembers.
    const size_t from = collision.first_striking_index();
    if (from == collision::Collision::kNoSlot) return;
    const auto [lowest, highest] = std::minmax_element(rig.joints.begin(), rig.joints.end());
    const size_t first = *lowest;
    const size_t span = *highest - first;
    const size_t n = std::min(collision.count, collision.slots.size());
    collision::Slot* const slots = collision.slots.data();
    constexpr uint16_t kTested = collision::kRemoved | collision::kStriking;
    const auto striking = [slots](size_t k) { return (slots[k].flags & kTested) == collision::kStriking; };
    const auto refresh = [&](size_t k) {
        collision::Slot& slot = slots[k];
        if (!striking(k) || slot.model - first > span) return;
        bool first_joint = true;
        for (size_t i = 0; i < rig.joints.size(); ++i) {
            if (rig.joints[i] != slot.model) continue;
            if (first_joint && collision.slot_of(slot.model) != k) break;
            first_joint = false;
            if ((actor.attack.contacts >> (i % 32) & 1u) == 0) slot.flags |= collision::kFrozen;
        }
    };
    // The scan is the cost, and a slot seldom strikes: four flags at a time,
    // with one branch. A refresh sets only the frozen bit, which no test
    // here reads, so the four are tested before any of them is refreshed.
    size_t k = from;
    for (; k + 4 <= n; k += 4) {
        const unsigned any = unsigned{striking(k)} | unsigned{striking(k + 1)} | unsigned{striking(k + 2)} |
                             unsigned{striking(k + 3)};
        if (any == 0) continue;
        for (size_t j = k; j < k + 4; ++j) refresh(j);
    }
    for (; k < n; ++k) refresh(k);
}

// The comparison harness's sink, which the benchmarks and the retail
// comparison drive the driver with.
template struct Driver<HarnessEvents>;

}  // namespace morvek_core::morvek2::world::controls
