#include "core/roster/roster.h"

#include "assets/wrap.h"

namespace morvek_core::roster {

const actor::Actor* Roster::get(size_t index) const {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

actor::Actor* Roster::get_mut(size_t index) {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

int32_t Roster::distance(const math::Math& math, const math::Vector3<int32_t>& offset) const {
    return keep_all_active ? math.length_wide(offset) : math.length(offset);
}

std::optional<size_t> Roster::nearest(const actor::Actor& asking, int16_t limit, const math::Math& math) const {
    // Farther than any stage allows a fight.
    constexpr int32_t kFarthest = 20000;
    if (asking.map.height != 0) return std::nullopt;
    std::optional<size_t> best;
    int32_t best_distance = kFarthest;
    for (size_t index : live) {
        const actor::Actor* other = get(index);
        if (!other || other->id == asking.id) continue;
        if (other->status == actor::state::State::Dead || (other->attribute & 0x8000) ||
            (other->kind & 0xF0) == 0x90 || other->health < 0)
            continue;
        namespace w = morvek_assets::wrap;
        const int32_t d = distance(math, {w::sub32(other->position.x, asking.position.x), 0,
                                          w::sub32(other->position.z, asking.position.z)});
        if (d < int32_t(limit) && d < best_distance) {
            best = index;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace morvek_core::roster
