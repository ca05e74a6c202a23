/*
 * Recomputes a slot's rotation when the header's inline lookup misses, first dropping everything
 * held under other math tables.
 */
#include "core/morvek2/world/rotation_memo.h"

namespace morvek_core::morvek2::world {

const math::Rotation& RotationMemo::turn(size_t slot, const math::Vector3<int16_t>& angles, const math::Math& math) {
    if (tables_ != math.shared_tables()) {
        entries_.clear();
        tables_ = math.shared_tables();
    }
    // Growing may move the entries, which invalidates references returned earlier.
    if (slot >= entries_.size()) entries_.resize(slot + 1);
    Entry& e = entries_[slot];
    if (!e.turned || e.angles != angles) {
        e.rotation = math.rotate_yxz(angles);
        e.angles = angles;
        e.turned = true;
    }
    return e.rotation;
}

}  // namespace morvek_core::morvek2::world
