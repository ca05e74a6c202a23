#include "core/roster/roster.h"

namespace morvek_core::roster {

const actor::Actor* Roster::get(size_t index) const {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

actor::Actor* Roster::get_mut(size_t index) {
    if (index >= slots.size() || !slots[index]) return nullptr;
    return &*slots[index];
}

}  // namespace morvek_core::roster
