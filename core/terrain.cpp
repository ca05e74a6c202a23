#include "core/terrain.h"

#include <algorithm>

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

// World floor c * 10, or kNoFloor when it is more than 1,000 units above the
// point (unless allowed), or the relative height.
int32_t finish(int32_t c, const Vector3<int32_t>& point, uint16_t flags) {
    const int32_t floor = wrap::mul32(c, 10);
    const int32_t d = wrap::sub32(floor, point.y);
    if (!(flags & kNoHeightLimit) && d < -1000) return kNoFloor;
    return (flags & kRelative) ? d : floor;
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

// The search of `level`, inlined where a query repeats it with known flags.
inline Result<int32_t> level_at(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point, uint16_t flags) {
    if (map.grid) return grid::level(map, cursor, point, flags);
    const Point q = terrain_point(point, flags);
    cursor.attributes = kNoNode;
    int32_t c = kNoFloor;

    if ((flags & kCursorShortcut) && q.t == cursor.key) {
        const Node record = MORVEK_TRY(map.node(cursor.node));
        if (record.contains(q.x, q.z)) c = MORVEK_TRY(node_level(record, q.x, q.z));
    }

    cursor.key = q.t;
    const size_t count = map.rows.size();
    if (cursor.row > count) return fail("Invalid terrain row cursor");
    size_t r = size_t(cursor.row);
    if (r > 0 && r < count)
        while (r > 0 && q.t < map.rows[r].level) --r;
    while (r < count && map.rows[r].level < q.t) ++r;

    if (c == kNoFloor) {
        for (; r < count && c == kNoFloor; ++r) {
            const Row& row = map.rows[r];
            if (!row.contains(q.x, q.z)) continue;
            const uint32_t start = row.index ? MORVEK_TRY(map.first_node(row, q.x, q.z)) : 0u;
            // A layer lying wholly inside the image is read without a check per record.
            const bool whole = row.node_offset(row.count) <= map.bytes.size();
            int32_t best = kNoFloor;
            for (uint64_t n = start; n < row.count; ++n) {
                const uint64_t offset = row.node_offset(n);
                if (!whole && !fits(map, offset)) return map.node(offset).take_error();
                const Node record = Node::load(map.bytes.data() + offset);
                if (q.z < record.z_min()) break;
                if (!record.contains(q.x, q.z)) continue;
                cursor.row = r;
                cursor.node = offset;
                if (flags & kFirstMatch) {
                    c = record.division == 0xFFFF ? int32_t(record.y) : MORVEK_TRY(node_level(record, q.x, q.z));
                    cursor.attributes = record.attributes;
                    break;
                }
                int32_t l = kNoFloor;
                if (!floor_of(record, q.x, q.z, l)) return fail(kZeroSpan);
                if (q.t <= l && (best == kNoFloor || l < best)) {
                    best = l;
                    cursor.attributes = record.attributes;
                    if (record.attributes & kAttributeStop) break;
                }
            }
            if (!(flags & kFirstMatch)) c = best;
        }
        if (c != kNoFloor && (cursor.attributes & kAttributeNoFloor)) return kNoFloor;
    }
    if (c == kNoFloor) return kNoFloor;
    return finish(c, point, flags);
}

}  // namespace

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
        return finish(c, point, flags);
    }
    return kNoFloor;
}

}  // namespace grid

Result<int32_t> particle_floor(const AreaMap& map, Cursor& cursor, const Vector3<int32_t>& point,
                               std::optional<Node>& cache, uint16_t flags) {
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
    const int32_t r = MORVEK_TRY(level(map, cursor, above, flags));
    if (r >= point.y) {
        const Node record = MORVEK_TRY(map.node(cursor.node));
        if (record.division == 0xFFFF) cache = record;
    }
    return r;
}

Result<GroundRay> ground_ray(const AreaMap& map, Cursor& cursor, const math::Math& math,
                             const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint16_t flags) {
    const Vector3<int32_t> d{wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
    const int32_t distance = math.vector_distance(d);
    const int32_t step = distance == 0 ? 0 : wrap::div32(2048000, distance);
    if (step <= 0) return fail("Ground ray has a zero or negative step");
    std::optional<Node> cache;
    GroundRay ray{step, from};
    for (; ray.t < 4096; ray.t += step) {
        const Vector3<int32_t> p{wrap::add32(from.x, wrap::mul32(d.x, ray.t) / 4096),
                                 wrap::add32(from.y, wrap::mul32(d.y, ray.t) / 4096),
                                 wrap::add32(from.z, wrap::mul32(d.z, ray.t) / 4096)};
        const int32_t f = MORVEK_TRY(particle_floor(map, cursor, p, cache, flags));
        if (f < p.y) break;
        ray.last = p;
    }
    return ray;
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
        if (r == kNoFloor)
            probe.walls |= bit;
        else if (!(flags & kNoHeightLimit) && wrap::sub32(r, point.y) < -500 &&
                 (cursor.attributes | probe.attributes) < 0x4000)
            probe.walls |= bit;
        else if (r > c)
            probe.lower |= bit;
        else if (r < c)
            probe.higher |= bit;
    }
    return probe;
}

Result<std::optional<Vector3<int32_t>>> passage(const AreaMap& map, Cursor& cursor, Vector3<int32_t>& point,
                                                const Vector3<int16_t>& step, int16_t count) {
    int32_t l = MORVEK_TRY(level_at(map, cursor, point, 0));
    const int32_t steps = count > 0 ? count : 100;
    int32_t used = 0;
    Vector3<int32_t> at = point;
    for (;;) {
        if (l == kNoFloor)
            return std::optional<Vector3<int32_t>>(
                Vector3<int32_t>{wrap::sub32(point.x, step.x), wrap::sub32(point.y, step.y),
                                 wrap::sub32(point.z, step.z)});
        if (!fits(map, cursor.node)) return map.node(cursor.node).take_error();
        const Node record = Node::load(map.bytes.data() + cursor.node);
        int32_t ceiling = -1000000;
        if (!map.grid && cursor.row > 0) {
            if (cursor.row - 1 >= map.rows.size()) return fail("Invalid passage row");
            ceiling = int32_t(map.rows[size_t(cursor.row - 1)].level) * 10;
        }
        const int32_t x_min = int32_t(record.x_min()) * 10, x_max = int32_t(record.x_max()) * 10;
        const int32_t z_min = int32_t(record.z_min()) * 10, z_max = int32_t(record.z_max()) * 10;
        for (;;) {
            at = {wrap::add32(at.x, step.x), wrap::add32(at.y, step.y), wrap::add32(at.z, step.z)};
            if (++used >= steps) return std::optional<Vector3<int32_t>>();
            const bool inside = x_min <= at.x && at.x <= x_max && z_min <= at.z && at.z <= z_max;
            if (!(inside && l <= at.y && at.y <= ceiling)) break;
        }
        point = at;
        l = MORVEK_TRY(level_at(map, cursor, point, 0));
    }
}

}  // namespace morvek_core::terrain
