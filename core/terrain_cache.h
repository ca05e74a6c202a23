// `level` for a run of nearby lookups, as a walk along the floor makes them.
// The cache remembers the box of points (and the cursor row the search
// started from) over which its last search decided every comparison the
// same way; inside that box it answers without searching. Results and
// cursor are exactly `level`'s. It is not saved state: keep one for one map
// while that map is unchanged, as a local of one query.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/wrap.h"
#include "core/terrain.h"

namespace morvek_core::terrain {

// The answer of a lookup that found the terrain floor c (not kNoFloor) under
// the point at height y: world floor c * 10, or kNoFloor when it is more than
// 1,000 units above the point (unless allowed), or the relative height.
inline int32_t world_floor(int32_t c, int32_t y, uint16_t flags) {
    const int32_t floor = morvek_assets::wrap::mul32(c, 10);
    const int32_t d = morvek_assets::wrap::sub32(floor, y);
    if (!(flags & kNoHeightLimit) && d < -1000) return kNoFloor;
    return (flags & kRelative) ? d : floor;
}

class LevelCache {
public:
    // Points as x, z and search key (terrain units), or x, y and z (world).
    struct Box {
        std::array<int32_t, 3> lo{INT32_MIN, INT32_MIN, INT32_MIN};
        std::array<int32_t, 3> hi{INT32_MAX, INT32_MAX, INT32_MAX};
    };

    Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
        if (map_ != &map || flags_ != flags || start_row_ != cursor.row || !within(point))
            return search(map, cursor, point, flags);
        cursor.attributes = attributes_;
        cursor.key = point.y / 10 - ((flags & kRaisedStart) ? 150 : 0);
        if (moved_) {
            cursor.row = row_;
            cursor.node = node_;
        }
        return floor_at(point.y);
    }

    // Whether a lookup answered from memory would leave the cursor's row,
    // node and attributes as they are (only its key would change).
    bool steady(const AreaMap& map, const Cursor& cursor, uint16_t flags) const {
        return map_ == &map && flags_ == flags && start_row_ == cursor.row && attributes_ == cursor.attributes &&
               (!moved_ || (row_ == cursor.row && node_ == cursor.node));
    }
    // Whether a lookup at the point is answered from memory.
    bool within(const Vector3<int32_t>& p) const {
        return world_.lo[0] <= p.x && p.x <= world_.hi[0] && world_.lo[1] <= p.y && p.y <= world_.hi[1] &&
               world_.lo[2] <= p.z && p.z <= world_.hi[2];
    }
    // The world points answered from memory (x, y, z) and the terrain floor
    // found there (kNoFloor for none).
    const Box& region() const { return world_; }
    int32_t terrain_floor() const { return floor_; }
    // The answer from memory for a point at height y, once `within` holds.
    int32_t floor_at(int32_t y) const { return floor_ == kNoFloor ? kNoFloor : world_floor(floor_, y, flags_); }

private:
    Result<int32_t> search(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags);

    const AreaMap* map_ = nullptr;  // none: nothing remembered
    uint16_t flags_ = 0;
    uint64_t start_row_ = 0;
    Box world_;  // the world points whose terrain point lies in the search's box
    int32_t floor_ = kNoFloor;  // the search's terrain floor; kNoFloor for none
    bool moved_ = false;        // whether the search set the cursor's row and node
    uint64_t row_ = 0;
    uint64_t node_ = 0;
    uint16_t attributes_ = kNoNode;
};

}  // namespace morvek_core::terrain

namespace morvek_core::terrain {

// terrain::vector() and terrain::level() remembered by their whole input,
// the cursor they start from included, and answered with the same probe or
// floor and the same cursor: a
// standing cast probes the same points from the same cursors update after
// update. A map is known by where its image and rows lie, which names one
// content only while that map lives unchanged: keep one memo beside one
// game's maps; a copy (and an assigned memo) starts empty. A failed probe is
// not kept. Not state and changes no result: equal to any other memo.
class ProbeMemo {
public:
    ProbeMemo() = default;
    ProbeMemo(const ProbeMemo&) {}
    ProbeMemo& operator=(const ProbeMemo&) {
        entries_.clear();
        levels_.clear();
        return *this;
    }
    bool operator==(const ProbeMemo&) const { return true; }

    Result<Probe> vector(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, int32_t distance,
                         uint16_t flags);
    Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags);

private:
    struct Key {
        const void* bytes = nullptr;  // none: never set
        const void* rows = nullptr;
        uint64_t sizes = 0;  // image and row counts, and whether a grid is held
        Cursor cursor;
        Vector3<int32_t> point{};
        int32_t distance = 0;
        uint16_t flags = 0;

        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Probe probe;
        Cursor after;
    };
    // The entry of a key's place in `table`, allocated on first use, with
    // `key` set to the input.
    static Entry* place(std::vector<Entry>& table, const AreaMap& map, const Cursor& cursor,
                        const Vector3<int32_t>& point, int32_t distance, uint16_t flags, Key& key);
    std::vector<Entry> entries_;  // allocated on the first probe
    std::vector<Entry> levels_;   // the floors, in the probe's level; allocated on the first lookup
};

}  // namespace morvek_core::terrain
