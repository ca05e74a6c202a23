// The effect table's slot searches: the spawns look for an empty slot and
// the advance for a taken one, both through the whole table on every
// update, so four slots are tested per step.
#pragma once

#include <cstddef>
#include <optional>

namespace morvek_core::effects {

// The first slot in [from, to) that is taken (`taken`) or empty, or `to`.
template <class Slot>
size_t first_slot(const Slot* slot, size_t from, size_t to, bool taken) {
    size_t c = from;
    for (; c + 4 <= to; c += 4) {
        const unsigned t0 = slot[c].has_value(), t1 = slot[c + 1].has_value(), t2 = slot[c + 2].has_value(),
                       t3 = slot[c + 3].has_value();
        const bool all = (t0 & t1 & t2 & t3) != 0;
        const bool none = (t0 | t1 | t2 | t3) == 0;
        if (taken ? !none : !all) break;
    }
    for (; c < to; ++c)
        if (slot[c].has_value() == taken) return c;
    return to;
}

}  // namespace morvek_core::effects
