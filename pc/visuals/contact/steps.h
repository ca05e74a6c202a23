// The footstep tracker: each actor's last sample, from which the next
// update tells footfalls and landings; an actor as the tracker sees it; and
// a footfall found.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/visuals/surfaces/surfaces.h"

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
    size_t key = 0;                   // stable while the actor exists
    std::array<float, 3> position{};  // world units, negative Y up
    bool airborne = false;            // off the ground
    bool active = false;              // can make footfalls
    bool operator==(const Actor&) const = default;
};

// A footfall of this update: the ground under the foot and how hard.
struct Contact {
    surfaces::Surfaces::Hit hit;
    float strength = 0;  // 0.5 to 4
    bool operator==(const Contact&) const = default;
};

// The footfalls of one update, in the order found; the tracker takes the
// actors' new samples. `eye` is the camera's position.
std::vector<Contact> track(Tracker& tracker, std::span<const Actor> actors, const surfaces::Surfaces& surfaces,
                           const std::array<float, 3>& eye);

}  // namespace morvek_pc::visuals::contact::steps
