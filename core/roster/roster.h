// The actor slots of a mission: the actors by roster index, the order in
// which they update, and the mission's reinforcement options. An actor's
// slot number is its identity in every cross-actor reference.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "core/actor/actor.h"
#include "core/roster/reinforcement.h"

namespace morvek_core::roster {

struct Roster {
    bool keep_all_active = false;  // hidden actors keep sampling; distances use the wide length
    std::optional<size_t> reinforcement_limit;
    ReinforcementCall reinforcement_call;
    std::vector<std::optional<actor::Actor>> slots;  // slot i holds the actor whose id is i
    std::vector<size_t> live;                        // occupied slots in update order

    MORVEK_FIELDS(keep_all_active, reinforcement_limit, reinforcement_call, slots, live)
    bool operator==(const Roster&) const = default;

    // The actor of a slot; none for an empty slot or one past the list (a
    // decoded index may name either).
    const actor::Actor* get(size_t index) const;
    actor::Actor* get_mut(size_t index);

    // The length of an offset: the wide length while every actor is kept
    // active, else the table square root of the 32-bit sum of squares.
    int32_t distance(const math::Math& math, const math::Vector3<int32_t>& offset) const;
    // The nearest other actor that may be fought, horizontally closer than
    // `limit`; none while the asking actor is off the floor.
    std::optional<size_t> nearest(const actor::Actor& asking, int16_t limit, const math::Math& math) const;
};

}  // namespace morvek_core::roster
