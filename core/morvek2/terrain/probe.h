// What an actor last learnt of the ground around it: the floor under its
// point and, for each of the four probe directions (bit 1 << k for
// direction k), whether it may step there and whether the floor there lies
// lower or higher. The actor keeps one and every move reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"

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
};

// How an actor probes: whether water counts as blocked, and whether steps
// and transitions are ignored so that only a floor's presence and water count.
struct Options {
    bool avoid_water = false;
    bool ignore_steps = false;

    MORVEK_FIELDS(avoid_water, ignore_steps)
    bool operator==(const Options&) const = default;
};

// `Probe::sample` remembered by its whole input, in entries the caller
// numbers (two an actor, for its two probes of an update): the
// probe as it was, the cursor it starts from, the point, the distance, both
// options, the collision rules and the grid, answered with the same probe
// and the same cursor. A standing actor probes the same point from the same
// cursor update after update. The memo holds the grid it answered for, so it
// cannot change in place while remembered (an edit copies it first). Not
// state and changes no result: equal to any other memo; a copy (and an
// assigned memo) starts empty; a failed sample is not kept.
class Memo {
public:
    Memo() = default;
    Memo(const Memo&) {}
    Memo& operator=(const Memo&) {
        clear();
        return *this;
    }
    bool operator==(const Memo&) const { return true; }

    // `probe.sample(...)`, remembered in entry `entry`.
    morvek_assets::Status sample(size_t entry, Probe& probe, const morvek_assets::morvek2::collision::Collision& collision,
                                 Cursor& cursor, const morvek_assets::morvek2::collision::Rules& rules,
                                 const math::Vector3<int32_t>& point, int16_t distance, bool avoid_water,
                                 bool ignore_steps);
    // Forgets everything and lets go of the grid, before the grid is edited.
    void clear();

private:
    struct Key {
        Probe probe;
        Cursor cursor;
        math::Vector3<int32_t> point{};
        int16_t distance = 0;
        bool avoid_water = false;
        bool ignore_steps = false;

        bool operator==(const Key&) const = default;
    };
    struct Entry {
        bool set = false;
        Key key;
        Probe probe;
        Cursor cursor;
    };
    bool holds(const morvek_assets::morvek2::collision::Collision& collision,
               const morvek_assets::morvek2::collision::Rules& rules) const;

    std::optional<morvek_assets::morvek2::collision::Collision> grid_;  // the grid remembered, shared
    std::optional<morvek_assets::morvek2::collision::Rules> rules_;
    std::vector<Entry> entries_;
};

}  // namespace morvek_core::morvek2::terrain::probe
