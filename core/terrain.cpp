#include "core/terrain.h"

#include <algorithm>

#include "core/terrain_cache.h"

#include "assets/wrap.h"

namespace morvek_core::terrain {

namespace wrap = morvek_assets::wrap;
using morvek_assets::fail;

namespace {

constexpr const char* kZeroSpan = "Zero terrain span";

struct Point {
    int32_t x, z, t;
};

// Terrain coordinates of a world point; t is the search key.
Point terrain_point(const Vector3<int32_t>& p, uint16_t flags) {
    Point q{p.x / 10, p.z / 10, p.y / 10};
    if (flags & kRaisedStart) q.t -= 150;
    return q;
}

// Whether a whole node record lies in the image at the offset: records are
// then read in place, without a result to pass through.
inline bool fits(const AreaMap& map, uint64_t offset) {
    return offset <= map.bytes.size() && map.bytes.size() - offset >= Node::kSize;
}

// node_level without a result: false for a zero span. Queries call it for
// every node they examine.
inline bool floor_of(const Node& node, int32_t x, int32_t z, int32_t& floor) {
    const int32_t sx = wrap::to_i16(int32_t(node.x_max()) - node.x_min() + 1);
    const int32_t sz = wrap::to_i16(int32_t(node.z_max()) - node.z_min() + 1);
    if (sx == 0 || sz == 0) return false;
    const int32_t dx = wrap::to_i16(wrap::sub32(x, node.x_min()));
    const int32_t dz = wrap::to_i16(wrap::sub32(z, node.z_min()));
    if (0 <= dx && dx < sx && 0 <= dz && dz < sz) {
        // Inside the rectangle every cell is one of the 16, and a full mask
        // holds them all; otherwise the quarter 4d / s is found by comparing.
        if (node.division != 0xFFFF) {
            auto quarter = [](int32_t d, int32_t s) { return int32_t(4 * d >= s) + (4 * d >= 2 * s) + (4 * d >= 3 * s); };
            if (!(node.division & (1u << (quarter(dx, sx) + 4 * quarter(dz, sz))))) {
                floor = kNoFloor;
                return true;
            }
        }
    } else {
        const int32_t cell = (4 * dx) / sx + 4 * ((4 * dz) / sz);
        const uint32_t bit = uint32_t(cell) & 31u;
        if (bit >= 16 || !(node.division & (1u << bit))) {
            floor = kNoFloor;
            return true;
        }
    }
    int32_t slope = 0;
    const uint16_t kind = node.attributes & 0xC000;
    if (kind == kAttributeSlopeX)
        slope = wrap::div32(int32_t(node.dy) * dx, sx);
    else if (kind == kAttributeSlopeZ)
        slope = wrap::div32(int32_t(node.dy) * dz, sz);
    floor = int32_t(wrap::to_i16(int64_t(node.y) + slope));
    return true;
}

}  // namespace

Cursor::Cursor(const AreaMap& map) {
    if (!map.rows.empty()) {
        const Row& first = map.rows.front();
        node = first.index ? *first.index : first.offset;
    }
}

morvek_assets::Status Probe::validate() const {
    if (walls > 0x0F || lower > 0x0F || higher > 0x0F) return morvek_assets::fail("Invalid terrain probe corners");
    return {};
}

Result<int32_t> node_level(const Node& node, int32_t x, int32_t z) {
    int32_t floor = kNoFloor;
    if (!floor_of(node, x, z, floor)) return fail(kZeroSpan);
    return floor;
}

namespace {

constexpr int kAxisX = 0, kAxisZ = 1, kAxisKey = 2;
// The places of a record's bounds (Node::bound_at).
constexpr int kXMin = 0, kZMin = 1, kXMax = 2, kZMax = 3;

// The comparisons of a search against the point. With kNarrow each one also
// shrinks a box to the points that compare the same way, so every point of
// the final box takes the search's path; without it they are bare compares.
template <bool kNarrow>
struct Sides {
    LevelCache::Box* box = nullptr;
    bool moved = false;  // the search set the cursor's row and node

    void within(int a, int64_t lo, int64_t hi) {
        if constexpr (kNarrow) {
            box->lo[size_t(a)] = int32_t(std::max<int64_t>(box->lo[size_t(a)], lo));
            box->hi[size_t(a)] = int32_t(std::min<int64_t>(box->hi[size_t(a)], hi));
        }
    }
    void pin(int a, int32_t v) { within(a, v, v); }
    bool lt(int a, int32_t v, int32_t k) {
        const bool r = v < k;
        if constexpr (kNarrow) r ? within(a, INT32_MIN, int64_t(k) - 1) : within(a, k, INT32_MAX);
        return r;
    }
    bool le(int a, int32_t v, int32_t k) {
        const bool r = v <= k;
        if constexpr (kNarrow) r ? within(a, INT32_MIN, k) : within(a, int64_t(k) + 1, INT32_MAX);
        return r;
    }
    bool gt(int a, int32_t v, int32_t k) { return !le(a, v, k); }
    bool ge(int a, int32_t v, int32_t k) { return !lt(a, v, k); }

    bool row_contains(const Row& row, const Point& q) {
        return ge(kAxisX, q.x, row.bounds[0]) && le(kAxisX, q.x, row.bounds[2]) && ge(kAxisZ, q.z, row.bounds[1]) &&
               le(kAxisZ, q.z, row.bounds[3]);
    }
    // Whether a record still in the image holds the point; its bounds are
    // read one by one as the comparisons reach them.
    bool record_contains(const uint8_t* record, const Point& q) {
        return ge(kAxisZ, q.z, Node::bound_at(record, kZMin)) && ge(kAxisX, q.x, Node::bound_at(record, kXMin)) &&
               le(kAxisX, q.x, Node::bound_at(record, kXMax)) && le(kAxisZ, q.z, Node::bound_at(record, kZMax));
    }

    // Keeps the points of the axis whose share (parts * d) / width, d their
    // offset from the origin (0 <= d <= width), is the point's.
    void same_share(int a, int32_t origin, int32_t d, int32_t width, int32_t parts) {
        const int64_t n = int64_t(parts) * d / width;
        within(a, origin + (n * width + parts - 1) / parts, origin + ((n + 1) * width + parts - 1) / parts - 1);
    }

    // An indexed row's start cell, for a point inside the row's bounds
    // (where the cell's arithmetic does not wrap).
    void index_cell(const Row& row, const Point& q) {
        if constexpr (kNarrow) {
            same_share(kAxisX, row.bounds[0], q.x - row.bounds[0], row.bounds[2] - row.bounds[0], 4);
            same_share(kAxisZ, row.bounds[1], q.z - row.bounds[1], row.bounds[3] - row.bounds[1], 4);
        }
    }

    // floor_of's choices for a point inside the node's rectangle.
    void node_floor(const Node& node, const Point& q) {
        if constexpr (kNarrow) {
            const int32_t wx = int32_t(node.x_max()) - node.x_min(), wz = int32_t(node.z_max()) - node.z_min();
            if (wx >= 32767 || wz >= 32767) {
                // Spans and offsets wrap at 16 bits there: only this point is known.
                pin(kAxisX, q.x);
                pin(kAxisZ, q.z);
                return;
            }
            // The mask's quarters, 4d / s of each axis.
            if (node.division != 0xFFFF) {
                same_share(kAxisX, node.x_min(), q.x - node.x_min(), wx + 1, 4);
                same_share(kAxisZ, node.z_min(), q.z - node.z_min(), wz + 1, 4);
            }
            const uint16_t kind = node.attributes & 0xC000;
            if (kind == kAttributeSlopeX && node.dy != 0) pin(kAxisX, q.x);
            if (kind == kAttributeSlopeZ && node.dy != 0) pin(kAxisZ, q.z);
        }
    }
};

// The search of `level` up to the floor in terrain units (kNoFloor for
// none), inlined where a query repeats it with known flags.
template <bool kNarrow>
[[gnu::always_inline]] inline Result<int32_t> search(const AreaMap& map, Cursor& cursor, const Point& q, uint16_t flags,
                                                    Sides<kNarrow>& s) {
    cursor.attributes = kNoNode;
    int32_t c = kNoFloor;

    if ((flags & kCursorShortcut) && q.t == cursor.key) {
        // Read in place where it fits, as the scan reads its records.
        if (!fits(map, cursor.node)) return map.node(cursor.node).take_error();
        const Node record = Node::load(map.bytes.data() + cursor.node);
        if (record.contains(q.x, q.z) && !floor_of(record, q.x, q.z, c)) return fail(kZeroSpan);
    }

    cursor.key = q.t;
    const size_t count = map.rows.size();
    if (cursor.row > count) return fail("Invalid terrain row cursor");
    size_t r = size_t(cursor.row);
    if (r > 0 && r < count)
        while (r > 0 && s.lt(kAxisKey, q.t, map.rows[r].level)) --r;
    while (r < count && s.gt(kAxisKey, q.t, map.rows[r].level)) ++r;

    if (c == kNoFloor) {
        for (; r < count && c == kNoFloor; ++r) {
            const Row& row = map.rows[r];
            if (!s.row_contains(row, q)) continue;
            uint32_t start = 0;
            if (row.index) {
                start = MORVEK_TRY(map.first_node(row, q.x, q.z));
                s.index_cell(row, q);
            }
            // A layer lying wholly inside the image is read without a check per record.
            const bool whole = row.node_offset(row.count) <= map.bytes.size();
            int32_t best = kNoFloor;
            // Most records of a layer are passed over on their bounds: only
            // one holding the point is read whole.
            const uint8_t* const image = map.bytes.data();
            const uint64_t records = row.count;
            for (uint64_t n = start; n < records; ++n) {
                const uint64_t offset = row.node_offset(n);
                if (!whole && !fits(map, offset)) return map.node(offset).take_error();
                const uint8_t* const at = image + offset;
                if (s.lt(kAxisZ, q.z, Node::bound_at(at, kZMin))) break;
                if (!s.record_contains(at, q)) continue;
                const Node record = Node::load(at);
                cursor.row = r;
                cursor.node = offset;
                s.moved = true;
                if (flags & kFirstMatch) {
                    if (record.division == 0xFFFF) {
                        c = record.y;
                    } else {
                        if (!floor_of(record, q.x, q.z, c)) return fail(kZeroSpan);
                        s.node_floor(record, q);
                    }
                    cursor.attributes = record.attributes;
                    break;
                }
                int32_t l = kNoFloor;
                if (!floor_of(record, q.x, q.z, l)) return fail(kZeroSpan);
                s.node_floor(record, q);
                if (s.le(kAxisKey, q.t, l) && (best == kNoFloor || l < best)) {
                    best = l;
                    cursor.attributes = record.attributes;
                    if (record.attributes & kAttributeStop) break;
                }
            }
            if (!(flags & kFirstMatch)) c = best;
        }
        if (c != kNoFloor && (cursor.attributes & kAttributeNoFloor)) return kNoFloor;
    }
    return c;
}

inline Result<int32_t> level_at(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
    if (map.grid) return grid::level(map, cursor, point, flags);
    Sides<false> plain;
    const int32_t c = MORVEK_TRY(search(map, cursor, terrain_point(point, flags), flags, plain));
    if (c == kNoFloor) return kNoFloor;
    return world_floor(c, point.y, flags);
}

}  // namespace

namespace {

// The world values v with v / 10 (truncated) in [lo, hi], clamped to 32 bits.
std::pair<int32_t, int32_t> world_span(int64_t lo, int64_t hi) {
    const int64_t first = lo > 0 ? 10 * lo : 10 * lo - 9;
    const int64_t last = hi < 0 ? 10 * hi : 10 * hi + 9;
    return {int32_t(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX)),
            int32_t(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX))};
}

}  // namespace

Result<int32_t> LevelCache::search(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                                   uint16_t flags) {
    map_ = nullptr;
    // The shortcut reads the cursor's key and node, which the box does not cover.
    if (map.grid || (flags & kCursorShortcut)) return level_at(map, cursor, point, flags);
    const Point q = terrain_point(point, flags);
    start_row_ = cursor.row;
    Box box;
    Sides<true> sides{&box};
    floor_ = MORVEK_TRY(morvek_core::terrain::search(map, cursor, q, flags, sides));
    const int64_t raised = (flags & kRaisedStart) ? 150 : 0;
    const auto [x0, x1] = world_span(box.lo[kAxisX], box.hi[kAxisX]);
    const auto [y0, y1] = world_span(box.lo[kAxisKey] + raised, box.hi[kAxisKey] + raised);
    const auto [z0, z1] = world_span(box.lo[kAxisZ], box.hi[kAxisZ]);
    world_ = Box{{x0, y0, z0}, {x1, y1, z1}};
    map_ = &map;
    flags_ = flags;
    moved_ = sides.moved;
    row_ = cursor.row;
    node_ = cursor.node;
    attributes_ = cursor.attributes;
    return floor_ == kNoFloor ? kNoFloor : world_floor(floor_, point.y, flags);
}

Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
    return level_at(map, cursor, point, flags);
}

namespace grid {

Result<int32_t> level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
    const Point q = terrain_point(point, flags);
    cursor.key = q.t;
    cursor.attributes = kNoNode;
    if (!map.grid) return kNoFloor;
    const std::optional<uint32_t> cell = map.grid->cell(q.x, q.z);
    // A hand-built map may hold fewer rows than cells; such a cell has no floor.
    if (!cell || *cell >= map.rows.size()) return kNoFloor;
    const Row& row = map.rows[*cell];
    for (uint64_t n = 0; n < row.count; ++n) {
        const uint64_t offset = row.node_offset(n);
        const Node record = MORVEK_TRY(map.node(offset));
        if (!record.contains(q.x, q.z) || q.t > int32_t(record.y) + std::max<int32_t>(record.dy, 0)) continue;
        int32_t c = kNoFloor;
        if (flags & kFirstMatch) {
            c = record.y;
        } else {
            const int32_t l = MORVEK_TRY(node_level(record, q.x, q.z));
            if (l == kNoFloor) {
                if (record.attributes & kAttributeStop) break;
                continue;
            }
            if (q.t > l) continue;
            c = l;
        }
        cursor.row = *cell;
        cursor.node = offset;
        cursor.attributes = record.attributes;
        if (record.attributes & kAttributeNoFloor) return kNoFloor;
        return world_floor(c, point.y, flags);
    }
    return kNoFloor;
}

}  // namespace grid

namespace {

// particle_floor with the floor lookup given: `level`, or a cache of it.
template <class Lookup, class Record>
Result<int32_t> particle_floor_by(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                                  std::optional<Node>& cache, uint16_t flags, Lookup&& lookup, Record&& record_at) {
    if (cache) {
        const int32_t cy = cache->y;
        const int32_t py = point.y / 10;
        const int32_t x = point.x / 10, z = point.z / 10;
        if (py <= cy && cy <= py + 200 && cache->contains(x, z)) {
            if (cache->dy == 0) return cy * 10;
            const int32_t l = MORVEK_TRY(node_level(*cache, x, z));
            return l == kNoFloor ? kNoFloor : l * 10;
        }
    }
    const Vector3<int32_t> above{point.x, wrap::sub32(point.y, 300), point.z};
    const int32_t r = MORVEK_TRY(lookup(map, cursor, above, flags));
    if (r >= point.y) {
        const Node& record = *MORVEK_TRY(record_at(cursor.node));
        if (record.division == 0xFFFF) cache = record;
    }
    return r;
}

// A node record read from the map, kept while the next reads name it again.
class NodeReader {
public:
    explicit NodeReader(const AreaMap& map) : map_(map) {}

    Result<const Node*> operator()(uint64_t offset) {
        if (offset != offset_ || !record_) {
            record_ = MORVEK_TRY(map_.node(offset));
            offset_ = offset;
        }
        return &*record_;
    }

private:
    const AreaMap& map_;
    uint64_t offset_ = 0;
    std::optional<Node> record_;
};

}  // namespace

Result<int32_t> particle_floor(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                               std::optional<Node>& cache, uint16_t flags) {
    NodeReader records(map);
    return particle_floor_by(map, cursor, point, cache, flags, level, records);
}

Result<GroundRay> ground_ray(const AreaMap& map, Cursor& cursor, const math::Math& math,
                             const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint16_t flags) {
    const Vector3<int32_t> d{wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
    const int32_t distance = math.vector_distance(d);
    const int32_t step = distance == 0 ? 0 : wrap::div32(2048000, distance);
    if (step <= 0) return fail("Ground ray has a zero or negative step");
    std::optional<Node> cache;
    // The ray's points lie close together: their floor lookups mostly come
    // from memory, exactly as `level` answers them.
    LevelCache lookups;
    const auto lookup = [&lookups](const AreaMap& m, Cursor& c, const Vector3<int32_t>& p, uint16_t f) {
        return lookups.level(m, c, p, f);
    };
    NodeReader records(map);
    GroundRay ray{step, from};
    for (; ray.t < 4096; ray.t += step) {
        const Vector3<int32_t> p{wrap::add32(from.x, wrap::mul32(d.x, ray.t) / 4096),
                                 wrap::add32(from.y, wrap::mul32(d.y, ray.t) / 4096),
                                 wrap::add32(from.z, wrap::mul32(d.z, ray.t) / 4096)};
        const int32_t f = MORVEK_TRY(particle_floor_by(map, cursor, p, cache, flags, lookup, records));
        if (f < p.y) break;
        ray.last = p;
    }
    return ray;
}

namespace {

// A corner floor the probes take for a wall: none, or one more than 500
// above the point on a surface that is not a slope.
bool corner_wall(int32_t r, int32_t y, uint16_t attributes, uint16_t flags) {
    if (r == kNoFloor) return true;
    return !(flags & kNoHeightLimit) && wrap::sub32(r, y) < -500 && attributes < 0x4000;
}

}  // namespace

Result<bool> wall_at(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
    const int32_t r = MORVEK_TRY(level(map, cursor, point, flags));
    return corner_wall(r, point.y, cursor.attributes, flags);
}

Result<Probe> vector(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, int32_t distance,
                     uint16_t flags) {
    Probe probe;
    probe.level = MORVEK_TRY(level(map, cursor, point, uint16_t(flags & ~kCursorShortcut)));
    probe.row = cursor.row;
    probe.node = cursor.node;
    probe.attributes = cursor.attributes;
    const int32_t c = probe.level;
    if (c == kNoFloor && !(flags & kNoHeightLimit)) {
        probe.height = 0;
        probe.attributes = kAttributeNoFloor;
        probe.walls = probe.lower = probe.higher = 0x0F;
        return probe;
    }
    probe.height = c == kNoFloor ? 0 : wrap::sub32(c, point.y);
    const int32_t minus_x = wrap::sub32(point.x, distance), plus_x = wrap::add32(point.x, distance);
    const int32_t minus_z = wrap::sub32(point.z, distance), plus_z = wrap::add32(point.z, distance);
    const Vector3<int32_t> corners[4] = {
        {minus_x, point.y, minus_z},
        {plus_x, point.y, minus_z},
        {minus_x, point.y, plus_z},
        {plus_x, point.y, plus_z},
    };
    for (int i = 0; i < 4; ++i) {
        const uint8_t bit = uint8_t(1u << i);
        const int32_t r = MORVEK_TRY(level(map, cursor, corners[i], flags));
        if (corner_wall(r, point.y, uint16_t(cursor.attributes | probe.attributes), flags))
            probe.walls |= bit;
        else if (r > c)
            probe.lower |= bit;
        else if (r < c)
            probe.higher |= bit;
    }
    return probe;
}

namespace {

// The steps k in [1, limit] of a walk that lie in a box, or first > last.
struct Steps {
    int64_t first = 1, last = 0;
    bool has(int64_t k) const { return first <= k && k <= last; }
};

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Narrows the steps to those where v + k * s lies in [lo, hi].
void keep_within(Steps& k, int64_t v, int64_t s, int64_t lo, int64_t hi) {
    if (s == 0) {
        if (v < lo || v > hi) k.last = 0;
    } else if (s > 0) {
        k.first = std::max(k.first, ceil_div(lo - v, s));
        k.last = std::min(k.last, floor_div(hi - v, s));
    } else {
        k.first = std::max(k.first, ceil_div(v - hi, -s));
        k.last = std::min(k.last, floor_div(v - lo, -s));
    }
}

Steps steps_in(const Vector3<int32_t>& at, const Vector3<int16_t>& step, int64_t limit,
               const std::array<int64_t, 3>& lo, const std::array<int64_t, 3>& hi) {
    Steps k{1, limit};
    keep_within(k, at.x, step.x, lo[0], hi[0]);
    keep_within(k, at.y, step.y, lo[1], hi[1]);
    keep_within(k, at.z, step.z, lo[2], hi[2]);
    return k;
}

// Far from the 32-bit edges the walk's wrapping sums are plain sums, and a
// floor minus a height cannot wrap either.
bool plain_sums(const Vector3<int32_t>& at, const Vector3<int16_t>& step, int64_t limit) {
    constexpr int64_t kEdge = int64_t(1) << 30;
    auto safe = [&](int64_t v, int64_t s) {
        return std::abs(v) <= kEdge && std::abs(v + s) <= kEdge && std::abs(v + limit * s) <= kEdge;
    };
    return safe(at.x, step.x) && safe(at.y, step.y) && safe(at.z, step.z);
}

}  // namespace

Result<std::optional<Vector3<int32_t>>> passage(const AreaMap& map, Cursor& cursor, Vector3<int32_t>& point,
                                                const Vector3<int16_t>& step, int16_t count) {
    // Steps mostly stay over one surface: their lookups come from the cache,
    // and its record and the row's ceiling are read again only on a change.
    LevelCache lookups;
    int32_t l = MORVEK_TRY(lookups.level(map, cursor, point, 0));
    const int32_t steps = count > 0 ? count : 100;
    int32_t used = 0;
    Vector3<int32_t> at = point;
    std::optional<uint64_t> loaded, ceiling_row;
    // The step before the floorless point of the last lookup.
    auto blocked = [&] {
        return std::optional<Vector3<int32_t>>(Vector3<int32_t>{
            wrap::sub32(point.x, step.x), wrap::sub32(point.y, step.y), wrap::sub32(point.z, step.z)});
    };
    int32_t x_min = 0, x_max = 0, z_min = 0, z_max = 0, ceiling = 0;
    for (;;) {
        if (l == kNoFloor) return blocked();
        if (loaded != cursor.node) {
            if (!fits(map, cursor.node)) return map.node(cursor.node).take_error();
            const Node record = Node::load(map.bytes.data() + cursor.node);
            x_min = int32_t(record.x_min()) * 10, x_max = int32_t(record.x_max()) * 10;
            z_min = int32_t(record.z_min()) * 10, z_max = int32_t(record.z_max()) * 10;
            loaded = cursor.node;
        }
        if (ceiling_row != cursor.row) {
            ceiling = -1000000;
            if (!map.grid && cursor.row > 0) {
                if (cursor.row - 1 >= map.rows.size()) return fail("Invalid passage row");
                ceiling = int32_t(map.rows[size_t(cursor.row - 1)].level) * 10;
            }
            ceiling_row = cursor.row;
        }
        // Lookups from memory that leave the cursor's row and node alone
        // keep the walk on this record; only the cursor's key follows them.
        const bool steady = lookups.steady(map, cursor, 0);
        const int64_t limit = steps - used;
        if (steady && plain_sums(at, step, limit)) {
            // Then the steps fall into boxes of k: skipped (over the record,
            // between its floor and the row above) or answered from memory.
            // The walk ends at the first step in neither, or at the last.
            const Steps skipped = steps_in(at, step, limit, {x_min, l, z_min}, {x_max, ceiling, z_max});
            const LevelCache::Box& box = lookups.region();
            const Steps recalled = steps_in(at, step, limit, {box.lo[0], box.lo[1], box.lo[2]},
                                            {box.hi[0], box.hi[1], box.hi[2]});
            // An answer from memory of "no floor" ends the walk too; the
            // search only keeps floors not above its point, so that is left
            // to the step-by-step walk below.
            Steps floorless = recalled;
            if (lookups.terrain_floor() != kNoFloor)
                keep_within(floorless, at.y, step.y, int64_t(lookups.terrain_floor()) * 10 + 1001, INT32_MAX);
            if (floorless.first > floorless.last) {
                int64_t leave = 1;
                while (leave <= limit && (skipped.has(leave) || recalled.has(leave)))
                    leave = skipped.has(leave) ? skipped.last + 1 : recalled.last + 1;
                auto walked = [&](int64_t k) {
                    return Vector3<int32_t>{int32_t(at.x + k * step.x), int32_t(at.y + k * step.y),
                                            int32_t(at.z + k * step.z)};
                };
                if (limit <= leave) {
                    // The last step answered from memory before the count ran out.
                    int64_t k = std::min(recalled.last, limit - 1);
                    if (skipped.has(k)) k = skipped.first - 1;
                    if (k >= recalled.first) point = walked(k);
                    cursor.key = point.y / 10;
                    return std::optional<Vector3<int32_t>>();
                }
                at = walked(leave);
                used += int32_t(leave);
                point = at;
                l = MORVEK_TRY(lookups.level(map, cursor, point, 0));
                continue;
            }
        }
        for (;;) {
            at = {wrap::add32(at.x, step.x), wrap::add32(at.y, step.y), wrap::add32(at.z, step.z)};
            if (++used >= steps) {
                cursor.key = point.y / 10;
                return std::optional<Vector3<int32_t>>();
            }
            const bool inside = x_min <= at.x && at.x <= x_max && z_min <= at.z && at.z <= z_max;
            if (inside && l <= at.y && at.y <= ceiling) continue;
            if (!steady || !lookups.within(at)) break;
            point = at;
            l = lookups.floor_at(at.y);
            if (l == kNoFloor) {
                cursor.key = point.y / 10;
                return blocked();
            }
        }
        point = at;
        l = MORVEK_TRY(lookups.level(map, cursor, point, 0));
    }
}

}  // namespace morvek_core::terrain

namespace morvek_core::terrain {

namespace {
constexpr size_t kProbePlaceBits = 9;
constexpr size_t kProbePlaces = size_t{1} << kProbePlaceBits;
}  // namespace

ProbeMemo::Entry* ProbeMemo::place(std::vector<Entry>& table, const AreaMap& map, const Cursor& cursor,
                                    const Vector3<int32_t>& point, int32_t distance, uint16_t flags, Key& key) {
    key.bytes = map.bytes.data();
    key.rows = map.rows.data();
    key.sizes = uint64_t(map.bytes.size()) << 1 ^ uint64_t(map.rows.size()) << 40 ^ uint64_t(map.grid.has_value());
    key.cursor = cursor;
    key.point = point;
    key.distance = distance;
    key.flags = flags;
    const uint64_t words[] = {uint64_t(reinterpret_cast<uintptr_t>(key.bytes)) ^ key.sizes,
                              cursor.row ^ cursor.node << 24,
                              uint64_t(uint32_t(cursor.key)) | uint64_t(cursor.attributes) << 32 | uint64_t(flags) << 48,
                              uint64_t(uint32_t(point.x)) | uint64_t(uint32_t(point.z)) << 32,
                              uint64_t(uint32_t(point.y)) | uint64_t(uint32_t(distance)) << 32};
    uint64_t h = 0;
    for (const uint64_t w : words) h = (h ^ w) * 0x9E3779B97F4A7C15u;
    if (table.empty()) table.resize(kProbePlaces);
    return &table[size_t(h >> (64 - kProbePlaceBits))];
}

Result<Probe> ProbeMemo::vector(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, int32_t distance,
                                uint16_t flags) {
    // An empty map's image lies nowhere, as an unset entry's does.
    if (map.bytes.empty()) return terrain::vector(map, cursor, point, distance, flags);
    Key key;
    Entry& e = *place(entries_, map, cursor, point, distance, flags, key);
    if (e.key == key) {
        cursor = e.after;
        return e.probe;
    }
    const Probe probe = MORVEK_TRY(terrain::vector(map, cursor, point, distance, flags));
    e = {key, probe, cursor};
    return probe;
}

Result<int32_t> ProbeMemo::level(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                                 uint16_t flags) {
    if (map.bytes.empty()) return terrain::level(map, cursor, point, flags);
    Key key;
    Entry& e = *place(levels_, map, cursor, point, 0, flags, key);
    if (e.key == key) {
        cursor = e.after;
        return e.probe.level;
    }
    Probe answer;
    answer.level = MORVEK_TRY(terrain::level(map, cursor, point, flags));
    e = {key, answer, cursor};
    return answer.level;
}

}  // namespace morvek_core::terrain
