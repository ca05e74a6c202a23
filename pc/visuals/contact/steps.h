// The footstep tracker: each actor's last sample, from which the next
// update tells footfalls and landings; and an actor as the contact layer's
// foliage step sees it.
#pragma once

#include <array>
#include <cstddef>
#include <map>

#include "assets/fields.h"

namespace morvek_pc::visuals::contact::steps {

// One actor's sample of the last update.
struct Previous {
    std::array<float, 3> position{};
    float travelled = 0;    // horizontal distance since the last footfall
    bool airborne = false;  // off the ground in the last update
    float fall = 0;         // while airborne: the largest drop in one update (positive is down)
    bool side = false;      // which side of the path the next footfall takes

    MORVEK_FIELDS(position, travelled, airborne, fall, side)
    bool operator==(const Previous&) const = default;
};

// The last sample of every tracked actor, by actor key; stored as the map
// alone.
struct Tracker {
    std::map<size_t, Previous> actors;

    MORVEK_FIELDS(actors)
    bool operator==(const Tracker&) const = default;
};

struct Actor {
    size_t identity = 0;                // the actor instance's, stable while it lives
    std::array<float, 3> position{};    // world units, negative Y up
    bool operator==(const Actor&) const = default;
};

}  // namespace morvek_pc::visuals::contact::steps
