// What an actor last learnt of the ground around it: the floor under its
// point and, for each of the four probe directions (bit 1 << k for
// direction k), whether it may step there and whether the floor there lies
// lower or higher. The actor keeps one and every move reads it.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_assets::morvek2::collision {
struct Collision;
struct Rules;
}  // namespace morvek_assets::morvek2::collision

namespace morvek_core::morvek2::terrain {
struct Cursor;
}

namespace morvek_core::morvek2::terrain::probe {

struct Probe {
    std::optional<int32_t> floor;  // floor height under the point; none without a floor
    int32_t height = 0;            // floor minus the point's height: how far the point is above it
    uint16_t material = 0;         // attributes word of the floor surface
    uint16_t blocked = 0;          // directions that may not be entered
    uint16_t lower = 0;            // directions whose floor lies lower than the centre's
    uint16_t higher = 0;           // directions whose floor lies higher

    MORVEK_FIELDS(floor, height, material, blocked, lower, higher)
    bool operator==(const Probe&) const = default;

    // Five floor queries through `cursor`: the centre, then each direction
    // `distance` times its offset away. The cursor is left on the last
    // sampled surface.
    morvek_assets::Status sample(const morvek_assets::morvek2::collision::Collision& collision, Cursor& cursor,
                                 const morvek_assets::morvek2::collision::Rules& rules,
                                 const math::Vector3<int32_t>& point, int16_t distance, bool avoid_water,
                                 bool ignore_steps);

    // Whether a sample again at the same point, distance and options, over
    // the same grid and from the cursor this one left (`cursor`), would
    // answer the same and leave the cursor as it is. Errs towards no.
    bool repeats(const morvek_assets::morvek2::collision::Collision& collision, const Cursor& cursor,
                 const morvek_assets::morvek2::collision::Rules& rules) const;
};

// How an actor probes: whether water counts as blocked, and whether steps
// and transitions are ignored so that only a floor's presence and water count.
struct Options {
    bool avoid_water = false;
    bool ignore_steps = false;

    MORVEK_FIELDS(avoid_water, ignore_steps)
    bool operator==(const Options&) const = default;
};

}  // namespace morvek_core::morvek2::terrain::probe
