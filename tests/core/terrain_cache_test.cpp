#include "core/terrain_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/wrap.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/printers.h"

namespace morvek_core::terrain {
namespace {

using morvek_test::flat_node;
using morvek_test::terrain_map;
using V = Vector3<int32_t>;
namespace wrap = morvek_assets::wrap;

// A seeded generator of the sweeps; uniform in [lo, hi].
struct Draw {
    uint32_t seed;
    int32_t operator()(int32_t lo, int32_t hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + int32_t(((seed >> 8) % uint32_t(hi - lo + 1)));
    }
};

// Floors of every kind the search tells apart: overlapping surfaces, masks,
// slopes along x and z, the stop and no-floor attributes, a surface whose
// span wraps at 16 bits, row keys out of order and a row reached only from
// the cursor's side.
AreaMap mixed_map() {
    return terrain_map({
        {50,
         {flat_node(0, 0, 99, 99, 40), flat_node(50, 0, 149, 149, 45, kAttributeStop),
          flat_node(100, 0, 199, 99, 30, kAttributeSlopeX, 0xFFFF, 20),
          flat_node(0, 100, 99, 199, 35, kAttributeSlopeZ, 0xFFFF, -15),
          flat_node(100, 100, 202, 197, 42, 0, 0x5A5A), flat_node(-60, 30, -1, 170, 44, 0, 0x0F0F, 6)}},
        {100,
         {flat_node(0, 0, 199, 199, 90), flat_node(20, 20, 60, 60, 95, kAttributeNoFloor),
          flat_node(0, 50, 199, 199, 99, kAttributeSlopeX | kAttributeSlopeZ, 0x0FF0, 5),
          flat_node(30, 60, 130, 61, 92, kAttributeSlopeZ, 0x3C3C, 7)}},
        {20, {flat_node(0, 0, 199, 199, 10, kAttributeStop, 0x6666), flat_node(0, 0, 199, 199, 15)}},
        {150, {flat_node(-32768, -32768, 32766, 32766, 140, 0, 0x7FFE), flat_node(-32000, -5, 1000, 32767, 148)}},
    });
}

// Indexed layers whose bounds four does not divide, so start cells split
// the spans unevenly.
AreaMap indexed_map() {
    std::vector<morvek_test::AcmRow> rows;
    for (int r = 0; r < 6; ++r) {
        std::vector<Node> nodes;
        for (int k = 0; k < 7; ++k)
            nodes.push_back(flat_node(int16_t(k * 23 - 5), int16_t(k * 19), int16_t(k * 23 + 40), int16_t(k * 19 + 53),
                                      int16_t(r * 30 + k * 3), uint16_t(k == 4 ? kAttributeStop : k),
                                      uint16_t(0xFFFF >> (k % 4)), int16_t(k % 3 == 2 ? 9 : 0)));
        std::array<uint16_t, 16> index{};
        for (int c = 0; c < 16; ++c) index[size_t(c)] = uint16_t((c / 4) * 2 % 7);
        rows.push_back(morvek_test::indexed_row(uint16_t(r * 30 + 10), nodes, index));
    }
    auto map = AreaMap::parse(morvek_test::write_acm(rows));
    EXPECT_TRUE(map.ok()) << map.error();
    return std::move(map).value();
}

AreaMap grid_map() {
    auto map = AreaMap::from_grid(Grid{{0, 0}, 2, 2, 100},
                                  {{flat_node(0, 0, 99, 99, 20)},
                                   {flat_node(100, 0, 199, 99, 30, 0, 0x7777)},
                                   {},
                                   {flat_node(100, 100, 199, 199, 10, kAttributeSlopeX, 0xFFFF, 30)}});
    EXPECT_TRUE(map.ok()) << map.error();
    return std::move(map).value();
}

struct Sweep {
    const char* what;
    AreaMap map;
    int32_t x_lo, x_hi, y_lo, y_hi, z_lo, z_hi;  // world box of the points
};

std::vector<Sweep> sweeps() {
    std::vector<Sweep> out;
    out.push_back({"mixed", mixed_map(), -900, 2300, -2500, 2500, -300, 2300});
    out.push_back({"indexed", indexed_map(), -200, 2000, -500, 2200, -100, 1800});
    out.push_back({"layered", morvek_test::layered_map(), -100, 10100, -80000, 80000, -100, 10100});
    out.push_back({"grid", grid_map(), -100, 2100, -1500, 1500, -100, 2100});
    return out;
}

::testing::AssertionResult same(const Result<int32_t>& a, const Result<int32_t>& b) {
    if (a.ok() != b.ok() || (a.ok() ? *a != *b : a.error() != b.error()))
        return ::testing::AssertionFailure() << (a.ok() ? std::to_string(*a) : a.error()) << " against "
                                             << (b.ok() ? std::to_string(*b) : b.error());
    return ::testing::AssertionSuccess();
}

// Walks of small steps with jumps between them, so the cache answers most
// lookups; the flags change now and then, and the cursor is sometimes moved
// (another row, a stray node, a row past the end), identically for both.
TEST(LevelCache, AnswersAndMovesTheCursorAsTheSearchDoes) {
    const uint16_t flag_sets[] = {0,           kRaisedStart, kRelative, kRaisedStart | kRelative,
                                  kNoHeightLimit, kFirstMatch, kFirstMatch | kRaisedStart,
                                  kFirstMatch | kRelative | kNoHeightLimit, kCursorShortcut,
                                  kCursorShortcut | kFirstMatch | kRaisedStart};
    for (const Sweep& s : sweeps()) {
        Draw draw{uint32_t(s.x_hi)};
        Cursor plain(s.map), cached = plain;
        LevelCache cache;
        V p{(s.x_lo + s.x_hi) / 2, 0, (s.z_lo + s.z_hi) / 2};
        uint16_t flags = 0;
        for (int i = 0; i < 20000; ++i) {
            const int32_t kind = draw(0, 99);
            if (kind < 3) {
                p = {draw(s.x_lo, s.x_hi), draw(s.y_lo, s.y_hi), draw(s.z_lo, s.z_hi)};
            } else if (kind < 5) {
                flags = flag_sets[draw(0, 9)];
            } else if (kind < 7) {
                plain.row = uint64_t(draw(0, int32_t(s.map.rows.size()) + 1));
                if (draw(0, 3) == 0) plain.node = uint64_t(draw(0, int32_t(s.map.bytes.size())));
                cached = plain;
            } else {
                const int32_t reach = kind < 60 ? 12 : 150;
                p = {p.x + draw(-reach, reach), p.y + draw(-reach, reach), p.z + draw(-reach, reach)};
            }
            const auto expected = level(s.map, plain, p, flags);
            const auto got = cache.level(s.map, cached, p, flags);
            ASSERT_TRUE(same(got, expected)) << s.what << " lookup " << i << " at " << ::testing::PrintToString(p) << " flags " << flags;
            ASSERT_EQ(cached, plain) << s.what << " lookup " << i << " at " << ::testing::PrintToString(p) << " flags " << flags;
        }
    }
}

// The floor search as it was written first: every record of a layer read
// whole, through the checked read, before its bounds are compared.
Result<int32_t> whole_record_level(const AreaMap& map, Cursor& cursor, const V& point, uint16_t flags) {
    const int32_t x = point.x / 10, z = point.z / 10;
    const int32_t t = point.y / 10 - ((flags & kRaisedStart) ? 150 : 0);
    cursor.attributes = kNoNode;
    int32_t c = kNoFloor;
    if ((flags & kCursorShortcut) && t == cursor.key) {
        const Node record = MORVEK_TRY(map.node(cursor.node));
        if (record.contains(x, z)) c = MORVEK_TRY(node_level(record, x, z));
    }
    cursor.key = t;
    const size_t count = map.rows.size();
    if (cursor.row > count) return morvek_assets::fail("Invalid terrain row cursor");
    size_t r = size_t(cursor.row);
    if (r > 0 && r < count)
        while (r > 0 && t < map.rows[r].level) --r;
    while (r < count && t > map.rows[r].level) ++r;
    if (c != kNoFloor) return world_floor(c, point.y, flags);
    for (; r < count && c == kNoFloor; ++r) {
        const Row& row = map.rows[r];
        if (!row.contains(x, z)) continue;
        const uint32_t start = row.index ? MORVEK_TRY(map.first_node(row, x, z)) : 0;
        int32_t best = kNoFloor;
        for (uint64_t n = start; n < row.count; ++n) {
            const uint64_t offset = row.node_offset(n);
            const Node record = MORVEK_TRY(map.node(offset));
            if (z < record.z_min()) break;
            if (!record.contains(x, z)) continue;
            cursor.row = r;
            cursor.node = offset;
            if (flags & kFirstMatch) {
                c = record.division == 0xFFFF ? int32_t(record.y) : MORVEK_TRY(node_level(record, x, z));
                cursor.attributes = record.attributes;
                break;
            }
            const int32_t l = MORVEK_TRY(node_level(record, x, z));
            if (t <= l && (best == kNoFloor || l < best)) {
                best = l;
                cursor.attributes = record.attributes;
                if (record.attributes & kAttributeStop) break;
            }
        }
        if (!(flags & kFirstMatch)) c = best;
    }
    if (c == kNoFloor || (cursor.attributes & kAttributeNoFloor)) return kNoFloor;
    return world_floor(c, point.y, flags);
}

// Lookups anywhere over the layered maps, with every flag set and cursors
// left by the previous lookup or moved anywhere (a row past the end, a node
// offset past the image): the same floor, error and cursor. A record whose
// bounds are read from the wrong place in the image fails it.
TEST(TerrainLevel, AnswersAsTheWholeRecordSearch) {
    std::vector<Sweep> all = sweeps();
    // A layer reaching past the image: its records are read with the check.
    AreaMap cut = mixed_map();
    cut.bytes.resize(cut.bytes.size() - 8);
    all.push_back({"cut", std::move(cut), -900, 2300, -2500, 2500, -300, 2300});
    for (const Sweep& s : all) {
        if (s.map.grid) continue;
        Draw draw{uint32_t(s.z_hi)};
        Cursor searched(s.map);
        for (int i = 0; i < 20000; ++i) {
            if (draw(0, 9) == 0) {
                searched.row = uint64_t(draw(0, int32_t(s.map.rows.size()) + 1));
                searched.node = uint64_t(draw(0, int32_t(s.map.bytes.size())));
                searched.key = draw(-300, 300);
            }
            Cursor read = searched;
            const V p{draw(s.x_lo, s.x_hi), draw(s.y_lo, s.y_hi), draw(s.z_lo, s.z_hi)};
            const uint16_t flags = uint16_t(draw(0, 31));
            const auto expected = whole_record_level(s.map, read, p, flags);
            const auto got = level(s.map, searched, p, flags);
            ASSERT_TRUE(same(got, expected)) << s.what << " lookup " << i << " at " << ::testing::PrintToString(p) << " flags " << flags;
            ASSERT_EQ(searched, read) << s.what << " lookup " << i << " at " << ::testing::PrintToString(p) << " flags " << flags;
        }
    }
}

// The walk as it was written first: a full lookup at every step that
// leaves the record's rectangle or its layer.
Result<std::optional<V>> stepwise_passage(const AreaMap& map, Cursor& cursor, V& point, const Vector3<int16_t>& step,
                                          int16_t count) {
    int32_t l = MORVEK_TRY(level(map, cursor, point, 0));
    const int32_t steps = count > 0 ? count : 100;
    int32_t used = 0;
    V at = point;
    for (;;) {
        if (l == kNoFloor)
            return std::optional<V>(V{wrap::sub32(point.x, step.x), wrap::sub32(point.y, step.y),
                                      wrap::sub32(point.z, step.z)});
        const Node record = MORVEK_TRY(map.node(cursor.node));
        int32_t ceiling = -1000000;
        if (!map.grid && cursor.row > 0) {
            if (cursor.row - 1 >= map.rows.size()) return morvek_assets::fail("Invalid passage row");
            ceiling = int32_t(map.rows[size_t(cursor.row - 1)].level) * 10;
        }
        for (;;) {
            at = {wrap::add32(at.x, step.x), wrap::add32(at.y, step.y), wrap::add32(at.z, step.z)};
            if (++used >= steps) return std::optional<V>();
            const bool inside = record.x_min() * 10 <= at.x && at.x <= record.x_max() * 10 &&
                                record.z_min() * 10 <= at.z && at.z <= record.z_max() * 10;
            if (!(inside && l <= at.y && at.y <= ceiling)) break;
        }
        point = at;
        l = MORVEK_TRY(level(map, cursor, point, 0));
    }
}

// Passages from points near the floors in every direction and length, the
// cursor carried from one to the next.
TEST(TerrainPassage, AgreesWithTheStepwiseWalk) {
    for (const Sweep& s : sweeps()) {
        Draw draw{uint32_t(s.z_hi) * 7u};
        Cursor plain(s.map), fast = plain;
        for (int i = 0; i < 4000; ++i) {
            V start{draw(s.x_lo, s.x_hi), draw(s.y_lo, s.y_hi), draw(s.z_lo, s.z_hi)};
            if (draw(0, 49) == 0) {
                // Far above the floors, near the 32-bit edge.
                start.y = draw(0, 1) ? -(1 << 30) - draw(0, 8000) : INT32_MIN + draw(0, 3000);
            } else if (draw(0, 1)) {
                // Just above a floor, where walks run longest.
                Cursor probe(s.map);
                const auto floor = level(s.map, probe, start, kNoHeightLimit);
                if (floor.ok() && *floor != kNoFloor) start.y = *floor - draw(0, 1200);
            }
            const int32_t reach = draw(0, 3) == 0 ? 400 : 130;
            const Vector3<int16_t> step{int16_t(draw(-reach, reach)), int16_t(draw(-reach / 4, reach / 4)),
                                        int16_t(draw(-reach, reach))};
            const auto count = int16_t(draw(-2, 70));
            if (draw(0, 19) == 0) {
                plain.row = uint64_t(draw(0, int32_t(s.map.rows.size())));
                fast = plain;
            }
            V a = start, b = start;
            const auto expected = stepwise_passage(s.map, plain, a, step, count);
            const auto got = passage(s.map, fast, b, step, count);
            ASSERT_EQ(got.ok(), expected.ok()) << s.what << " walk " << i << (got.ok() ? "" : got.error());
            if (got.ok()) {
                ASSERT_EQ(*got, *expected) << s.what << " walk " << i << " from " << ::testing::PrintToString(start) << " by " << ::testing::PrintToString(step);
            } else {
                ASSERT_EQ(got.error(), expected.error()) << s.what << " walk " << i;
            }
            ASSERT_EQ(b, a) << s.what << " walk " << i << " from " << ::testing::PrintToString(start) << " by " << ::testing::PrintToString(step);
            ASSERT_EQ(fast, plain) << s.what << " walk " << i << " from " << ::testing::PrintToString(start) << " by " << ::testing::PrintToString(step);
        }
    }
}

// The ray as it was written first: a plain floor lookup at every sample
// that the sample's node cache does not answer.
Result<GroundRay> stepwise_ray(const AreaMap& map, Cursor& cursor, const math::Math& math, const V& from, const V& to,
                               uint16_t flags) {
    const V d{wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
    const int32_t distance = math.vector_distance(d);
    const int32_t step = distance == 0 ? 0 : wrap::div32(2048000, distance);
    if (step <= 0) return morvek_assets::fail("Ground ray has a zero or negative step");
    std::optional<Node> cache;
    GroundRay ray{step, from};
    for (; ray.t < 4096; ray.t += step) {
        const V p{wrap::add32(from.x, wrap::mul32(d.x, ray.t) / 4096), wrap::add32(from.y, wrap::mul32(d.y, ray.t) / 4096),
                  wrap::add32(from.z, wrap::mul32(d.z, ray.t) / 4096)};
        const int32_t f = MORVEK_TRY(particle_floor(map, cursor, p, cache, flags));
        if (f < p.y) break;
        ray.last = p;
    }
    return ray;
}

// Rays in every direction and length over the floors, from above them, near
// them and far off, the cursor carried from one to the next.
TEST(GroundRay, AgreesWithTheStepwiseRay) {
    const math::Math& math = morvek_test::synthetic_math();
    const uint16_t flag_sets[] = {0, kRaisedStart, kFirstMatch, kNoHeightLimit, kCursorShortcut};
    for (const Sweep& s : sweeps()) {
        Draw draw{uint32_t(s.y_hi) * 13u};
        Cursor plain(s.map), fast = plain;
        for (int i = 0; i < 3000; ++i) {
            V from{draw(s.x_lo, s.x_hi), draw(s.y_lo, s.y_hi), draw(s.z_lo, s.z_hi)};
            if (draw(0, 1)) {
                Cursor probe(s.map);
                const auto floor = level(s.map, probe, from, kNoHeightLimit);
                if (floor.ok() && *floor != kNoFloor) from.y = *floor - draw(0, 3000);
            }
            const int32_t reach = draw(0, 3) == 0 ? 20000 : 3000;
            const V to{from.x + draw(-reach, reach), from.y + draw(-reach, reach), from.z + draw(-reach, reach)};
            const uint16_t flags = flag_sets[draw(0, 4)];
            if (draw(0, 19) == 0) {
                plain.row = uint64_t(draw(0, int32_t(s.map.rows.size())));
                fast = plain;
            }
            const auto expected = stepwise_ray(s.map, plain, math, from, to, flags);
            const auto got = ground_ray(s.map, fast, math, from, to, flags);
            const std::string where = s.what + std::string(" ray ") + std::to_string(i) + " from " +
                                      ::testing::PrintToString(from) + " to " + ::testing::PrintToString(to);
            ASSERT_EQ(got.ok(), expected.ok()) << where;
            if (got.ok()) {
                ASSERT_EQ(*got, *expected) << where;
            } else {
                ASSERT_EQ(got.error(), expected.error()) << where;
            }
            ASSERT_EQ(fast, plain) << where;
        }
    }
}

}  // namespace
}  // namespace morvek_core::terrain
