/*
 * Checks how Probe::sample finds the floor under a point and under four points around it, and how
 * physics::Terrain, the Options codec and the cover query behave beside it. Helpers build small
 * grids; a test passes in a Probe and a Cursor and compares them afterwards, because sample writes
 * its answers into the first and the surfaces it found into the second. What one sample leaves
 * behind steers the next, so several tests sample twice or start from a hand-made probe. World y
 * grows downwards: a higher floor has a smaller y. The closing test replays a long mixed walk and
 * compares it byte for byte.
 */
#include "core/morvek2/terrain/probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/physics/terrain.h"
#include "core/morvek2/terrain/terrain.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::terrain::probe {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_assets::morvek2::collision::Rules;
using morvek_test::flat_node;
using morvek_test::stage_grid;
using morvek_test::terrain_stage;
using morvek_test::TerrainStage;

// Directions +x, +z, -x, -z.
Rules probe_rules() {
    Rules rules;
    // The order fixes the bits in a probe's blocked, lower and higher masks: pair 0 is bit 0. At
    // {100, 0, 100} the samples towards -x and -z leave the grid, which gives 4 + 8 = 12.
    rules.group_pairs = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    return rules;
}

// Sets one transition of the flag table, from the kind stood on to the kind stepped to. In the
// rows below, entry 1 drops the centre floor or blocks a direction. Entry 2 leaves the centre
// alone and blocks a direction, unless ignore_steps is set.
Rules probe_rules(uint16_t from, uint16_t to, uint8_t entry) {
    Rules rules = probe_rules();
    rules.flags[from][to] = entry;
    return rules;
}

// The centre's floor over x 0..50 (world 0..500), the +x sample's beyond.
Collision two_floors(uint16_t centre, int16_t beyond_y, uint16_t beyond) {
    // One node unit is ten world units, for heights too: a beyond_y of -51 puts the floor at world
    // y -510. The centre's floor is node 0 and the other one node 1.
    return stage_grid({.cells = {{flat_node(0, 0, 50, 100, 0, centre), flat_node(50, 0, 100, 100, beyond_y, beyond)}}});
}

// A row states the whole probe, so a field left over from the earlier state fails the comparison.
// Where the floor is empty, the expected height is 0 and blocked is 15: without a centre floor no
// direction is open.
Probe probe_of(std::optional<int32_t> floor, int32_t height, uint16_t material, uint16_t blocked, uint16_t lower = 0,
               uint16_t higher = 0) {
    Probe p;
    p.floor = floor;
    p.height = height;
    p.material = material;
    p.blocked = blocked;
    p.lower = lower;
    p.higher = higher;
    return p;
}

// Samples at x 700 and 100, z 800 and 200; the height limit of the wall
// test is 1200.
constexpr int16_t kDistance = 300;
// On two_floors just the +x sample, at x 700, leaves the centre's floor; the others stay at x 100
// or 400. An effect of the second floor therefore shows in bit 0 alone.
const Vector3<int32_t> kCentre{400, 0, 500};
// Above a floor 1000 higher than the centre's: a floor above the point is
// never found.
const Vector3<int32_t> kHigh{400, -1100, 500};

// The centre is judged first, from the kind in the probe's old material, and then the directions,
// from the kind of the new centre. The last row shows both: it starts from kind 0, so entry [1][1]
// spares the centre, but the four steps from kind 1 to kind 1 are blocked.
TEST(Morvek2Probe, SampleTable) {
    struct Case {
        const char* name;
        Collision grid;
        Rules rules;
        Probe before;
        Vector3<int32_t> point;
        Options options;
        Probe after;
    };
    const uint16_t plain = morvek_test::kPlainFloor;
    // Bit 0x1000 turns the plain floor from kind 0 into kind 1, the index used in Rules::flags.
    const uint16_t kind1 = plain | 0x1000;
    const uint16_t sloped = morvek_test::kSlopeAlongX;
    // A floor 500 higher is passed and reported in `higher`; one 510 higher blocks and sets no
    // `higher` bit. The limit is lifted where the sample is sloped, with ignore_steps, or from 4 x
    // 300 = 1200 above the centre floor. So a floor 600 higher is reported at height 1200 but
    // blocks at 1190. Height is the floor's y minus the point's: 0 - (-1190) = 1190. A floor above
    // the point counts as missing, which ignore_steps does not excuse.
    const Case cases[] = {
        {"no floor", terrain_stage(TerrainStage::Empty), probe_rules(), probe_of(7, 77, plain, 3, 2, 1),
         {1500, 0, 500}, {}, probe_of({}, 0, 0, 15)},
        {"entry 1 removes the centre floor", stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, kind1)}}}),
         probe_rules(0, 1, 1), Probe{}, kCentre, {}, probe_of({}, 0, kind1, 15)},
        {"entry 2 keeps the centre floor", two_floors(plain, 0, plain), probe_rules(1, 0, 2),
         probe_of({}, 0, kind1, 0), kCentre, {}, probe_of(0, 0, plain, 0)},
        {"entry 2 blocks the step", two_floors(plain, 0, kind1), probe_rules(0, 1, 2), Probe{}, kCentre, {},
         probe_of(0, 0, plain, 1)},
        {"entry 2 ignored with ignore_steps", two_floors(plain, 0, kind1), probe_rules(0, 1, 2), Probe{}, kCentre,
         {.ignore_steps = true}, probe_of(0, 0, plain, 0)},
        {"1000 higher blocks", two_floors(plain, -100, plain), probe_rules(), Probe{}, kHigh, {},
         probe_of(0, 1100, plain, 1)},
        {"1000 higher ignoring steps", two_floors(plain, -100, plain), probe_rules(), Probe{}, kHigh,
         {.ignore_steps = true}, probe_of(0, 1100, plain, 0, 0, 1)},
        {"a floor above the point", two_floors(plain, -100, plain), probe_rules(), Probe{}, kCentre,
         {.ignore_steps = true}, probe_of(0, 0, plain, 1)},
        {"500 higher", two_floors(plain, -50, plain), probe_rules(), Probe{}, {400, -600, 500}, {},
         probe_of(0, 600, plain, 0, 0, 1)},
        {"510 higher", two_floors(plain, -51, plain), probe_rules(), Probe{}, {400, -600, 500}, {},
         probe_of(0, 600, plain, 1)},
        {"both sloped", two_floors(sloped, -100, sloped), probe_rules(), Probe{}, kHigh, {},
         probe_of(0, 1100, sloped, 0, 0, 1)},
        {"the sample sloped", two_floors(plain, -100, sloped), probe_rules(), Probe{}, kHigh, {},
         probe_of(0, 1100, plain, 0, 0, 1)},
        {"4 x distance above the floor", two_floors(plain, -60, plain), probe_rules(), Probe{}, {400, -1200, 500},
         {}, probe_of(0, 1200, plain, 0, 0, 1)},
        {"just under 4 x distance", two_floors(plain, -60, plain), probe_rules(), Probe{}, {400, -1190, 500}, {},
         probe_of(0, 1190, plain, 1)},
        {"lower", two_floors(plain, 30, plain), probe_rules(), Probe{}, kCentre, {}, probe_of(0, 0, plain, 0, 1, 0)},
        {"water avoided", two_floors(plain, 0, morvek_test::kWater), probe_rules(), Probe{}, kCentre,
         {.avoid_water = true}, probe_of(0, 0, plain, 1)},
        {"water walked", two_floors(plain, 0, morvek_test::kWater), probe_rules(), Probe{}, kCentre, {},
         probe_of(0, 0, plain, 0)},
        {"a direction off the grid", terrain_stage(TerrainStage::Flat), probe_rules(), Probe{}, {100, 0, 100}, {},
         probe_of(0, 0, plain, 12)},
        {"entry 1 from a kind to itself", stage_grid({.cells = {{flat_node(0, 0, 100, 100, 0, kind1)}}}),
         probe_rules(1, 1, 1), Probe{}, kCentre, {}, probe_of(0, 0, kind1, 15)},
    };
    // The two rows that change start from kind 0 and stand on kind 1 afterwards, so the second
    // sample reads flags[1][1] where the first read flags[0][1]. With the entry at [0][1] the
    // dropped floor comes back; with it at [1][1] the kept floor is dropped.
    size_t repeated = 0, changed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe p = c.before;
        // A new cursor for each row, so that no surface remembered from another grid takes part.
        Cursor cursor;
        ASSERT_TRUE(p.sample(c.grid, cursor, c.rules, c.point, kDistance, c.options.avoid_water,
                             c.options.ignore_steps)
                        .ok());
        EXPECT_EQ(p, c.after);
        // Sampled again where it stands: where the probe says it repeats,
        // the answers and the cursor stay as they are.
        const Probe first = p;
        const Cursor left = cursor;
        ASSERT_TRUE(p.sample(c.grid, cursor, c.rules, c.point, kDistance, c.options.avoid_water,
                             c.options.ignore_steps)
                        .ok());
        // Asked of the copies, because the second sample has already written to `p` and `cursor`.
        // A negative answer makes no claim that the state differs; it is just counted.
        const bool repeats = first.repeats(c.grid, left, c.rules);
        if (repeats) {
            EXPECT_EQ(p, first);
            EXPECT_EQ(cursor, left);
        }
        ++(repeats ? repeated : changed);
    }
    // A centre floor dropped by its transition, kept or dropped again.
    EXPECT_EQ(changed, 2u);
    EXPECT_GT(repeated, 10u);
}

TEST(Morvek2Probe, UnevenOrHighProbesSearchAfresh) {
    // The centre misses in the hole: `previous` shows whether the remembered
    // surface was dropped first.
    const Collision hole = terrain_stage(TerrainStage::Hole);
    struct Case {
        const char* name;
        Probe before;
        std::optional<Surface> previous;
    };
    // The remembered surface is kept for a level probe less than 2000 high. A height of 1999 keeps
    // it, while 2000, or a bit in `lower` or `higher`, drops it before the search.
    const Case cases[] = {
        {"even", probe_of(0, 1999, 0, 0), Surface{0, 1}},
        {"lower", probe_of(0, 0, 0, 0, 4, 0), std::nullopt},
        {"higher", probe_of(0, 0, 0, 0, 0, 8), std::nullopt},
        {"high above", probe_of(0, 2000, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe p = c.before;
        Cursor cursor;
        cursor.current = Surface{0, 1};
        ASSERT_TRUE(p.sample(hole, cursor, probe_rules(), {100, -600, 100}, kDistance, false, false).ok());
        EXPECT_EQ(cursor.previous, c.previous);
        EXPECT_EQ(p, probe_of({}, 0, 0, 15));
        // A miss again moves the held surface back: the same only where
        // none was held.
        EXPECT_EQ(p.repeats(hole, cursor, probe_rules()), !c.previous);
        // Samples again for real, so that the answer of repeats is held against what happens to
        // the cursor.
        const Cursor left = cursor;
        ASSERT_TRUE(p.sample(hole, cursor, probe_rules(), {100, -600, 100}, kDistance, false, false).ok());
        EXPECT_EQ(cursor == left, !c.previous);
    }
}

TEST(Morvek2Probe, ErrorsPassThrough) {
    Probe p;
    Cursor cursor;
    EXPECT_EQ(p.sample(terrain_stage(TerrainStage::ZeroSize), cursor, probe_rules(), kCentre, kDistance, false, false)
                  .error(),
              "Invalid Morvek 2 collision cell size");
    // A failing direction query after a good centre.
    Collision grid = two_floors(morvek_test::kPlainFloor, 0, morvek_test::kPlainFloor);
    // Adds a second cell whose bands name surface 9, while a cell here has nodes 0 and 1 only. The
    // centre at x 900 still lies on the first cell's node 1; the +x sample at x 1200 falls into
    // the second, so the error comes from a direction.
    grid.columns = 2;
    grid.cells.edit().push_back((*grid.cells)[0]);
    grid.cells.edit()[1].bands = {9, 9, 9, 9};
    EXPECT_EQ(p.sample(grid, cursor, probe_rules(), {900, 0, 500}, kDistance, false, false).error(),
              "Invalid Morvek 2 surface index");
}

// Puts the same point and rules through Probe::sample and through physics::Terrain. The material
// 0x5000 counts as kind 1, so the direct call loses the floor, while Terrain keeps it whatever
// material the probe held before.
TEST(Morvek2Probe, PhysicsSampleJudgesTheCentreFromKindZero) {
    // Standing on kind 1, an entry [1][0] of 1 would remove the floor.
    const Collision grid = two_floors(morvek_test::kPlainFloor, -100, morvek_test::kPlainFloor);
    const Rules rules = probe_rules(1, 0, 1);
    Probe direct = probe_of(0, 0, 0x5000, 0);
    Cursor cursor;
    ASSERT_TRUE(direct.sample(grid, cursor, rules, kHigh, kDistance, false, false).ok());
    EXPECT_EQ(direct, probe_of({}, 0, morvek_test::kPlainFloor, 15));

    // The stale mask 6 must be replaced, not merged: the expected result is 0.
    Probe probe = probe_of(0, 0, 0x5000, 6);
    const Options options{.avoid_water = false, .ignore_steps = true};
    // Terrain works on this probe and cursor, not on copies, so both can be read after the call.
    physics::Terrain terrain{grid, rules, cursor, probe, options};
    const auto blocked = terrain.sample(kHigh, kDistance);
    ASSERT_TRUE(blocked.ok()) << blocked.error();
    EXPECT_EQ(*blocked, 0);
    // ignore_steps reaches the probe: the 1000-higher floor is reported.
    EXPECT_EQ(probe, probe_of(0, 1100, morvek_test::kPlainFloor, 0, 0, 1));
    EXPECT_EQ(cursor.current, (Surface{0, 0}));  // the last sample, -z
}

// Each flag takes one byte, avoid_water first, and a byte of 2 is refused instead of being read as
// true.
TEST(Morvek2Probe, OptionsBinaryForm) {
    const Options options{.avoid_water = true, .ignore_steps = false};
    EXPECT_EQ(codec::encode(options), (Bytes{1, 0}));
    EXPECT_EQ(codec::decode<Options>(Bytes{0, 1}).value(), (Options{.avoid_water = false, .ignore_steps = true}));
    EXPECT_FALSE(codec::decode<Options>(Bytes{2, 0}).ok());
}

// A stand-in for the world's collider table: the fields the cover query reads.
struct Slot {
    Vector3<int32_t> position;
    uint16_t flags = 0;
};
struct Table {
    std::vector<Slot> slots;
    // The number of live slots at the front of `slots`, which may be smaller than its size. Slots
    // from `count` on are not looked at.
    size_t count = 0;
};

// A frame divisible by 64, 0 included, scans the slots; the frames between return the cached
// answer. The axes are compared one by one and not as a distance: slot 5 is 1999 away on both y
// (1499 + 500) and z (10000 - 8001) and is still in reach.
TEST(Morvek2Cover, ScansEvery64thFrame) {
    using collision::Cover;
    const Vector3<int32_t> point{10000, -500, 10000};
    Table table{{{{0, 0, 0}, 0x1000},
                 {{11999, -500, 10000}, 0x1000},
                 {{10000, -500, 8001}, 0x1200},
                 {{10000, -500, 8001}, 0x9000},
                 {{10000, -500, 8001}, 0x1040},
                 {{10000, 1499, 8001}, 0x1003},
                 {{10000, -500, 10000}, 0x1000}},
                6};
    Cover cover;
    // Slots 1 and 5 both qualify and the lower index is returned. The low bits of 0x1003 do not
    // rule slot 5 out.
    EXPECT_EQ(cover.check(table, point, 64), std::optional<size_t>{1});
    // Moved away: frame 65 still answers what frame 64 found.
    table.slots[1].position.x = 12000;
    EXPECT_EQ(cover.check(table, point, 65), std::optional<size_t>{1});
    // 2000 on x is out of reach; 0x1200, 0x9000 and 0x1040 are not cover.
    EXPECT_EQ(cover.check(table, point, 128), std::optional<size_t>{5});
    EXPECT_EQ(cover.cached, std::optional<size_t>{5});
    // Exclusion acts on scans only: frame 129 still returns the cached 5, and the scan at 192
    // passes over it.
    cover.excluded = 5;
    EXPECT_EQ(cover.check(table, point, 129), std::optional<size_t>{5});
    // Slot 6 lies past the live count.
    EXPECT_EQ(cover.check(table, point, 192), std::nullopt);
    EXPECT_EQ(cover.cached, std::nullopt);
    table.count = 7;
    EXPECT_EQ(cover.check(table, point, 0), std::optional<size_t>{6});
    // Differences wrap: INT32_MIN lies one unit past INT32_MAX.
    Table wrapped{{{{INT32_MIN, 0, 0}, 0x1000}}, 1};
    // INT32_MIN - INT32_MAX wraps to 1, which is in reach. From INT32_MAX - 2000 the wrapped
    // difference is 2001, which is not. Both frames are multiples of 64, so neither answer comes
    // from the cache.
    EXPECT_EQ(cover.check(wrapped, {INT32_MAX, 0, 0}, 256), std::optional<size_t>{0});
    EXPECT_EQ(cover.check(wrapped, {INT32_MAX - 2000, 0, 0}, 320), std::nullopt);
}

// A scripted walk over every stage: probes, sight segments and traversals on
// one cursor, with a save and restore of the cursor and probe part way.
Bytes scripted_walk(TerrainStage stage, std::optional<int> restore_at) {
    const math::Math& math = morvek_test::synthetic_math();
    const Collision grid = terrain_stage(stage);
    const Rules rules = probe_rules(0, 1, 2);
    Cursor cursor;
    Probe probe;
    Bytes out;
    // Errors go into the log as text and are not asserted, so a stage on which calls fail still
    // gives a log to compare.
    auto note = [&out](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
    for (int i = 0; i < 300; ++i) {
        // The round trip comes before the step's first use of either object, so a field lost by
        // the codec can show in the bytes logged from here on.
        if (restore_at == i) {
            cursor = codec::decode<Cursor>(codec::encode(cursor)).value();
            probe = codec::decode<Probe>(codec::encode(probe)).value();
        }
        // Fixed patterns in place of random numbers keep the walk reproducible. x and z stay
        // within -50..2049, so the walk also visits negative coordinates; y stays within -899..0.
        const Vector3<int32_t> point{i * 37 % 2100 - 50, -(i * 13 % 900), i * 53 % 2100 - 50};
        const auto sampled = probe.sample(grid, cursor, rules, point, int16_t(150 + i % 3 * 50), i % 2 == 0, i % 5 == 0);
        note(sampled.ok() ? "" : sampled.error());
        const auto seen = segment(grid, cursor, point, {i * 7 % 1500 - 700, i % 4 * 100, i * 11 % 1500 - 700}, math);
        note(seen.ok() ? (*seen ? std::to_string((*seen)->x) : "clear") : seen.error());
        if (i % 10 == 0) {
            // Walks a copy, since traverse updates the position in place. The cursor is shared, so
            // the walk does affect the steps that follow.
            Vector3<int32_t> moved = point;
            const auto walked = traverse(grid, cursor, moved, {int16_t(i * 3 % 200 - 100), 0, 64}, 12, math);
            note(walked.ok() ? std::to_string(moved.x) : walked.error());
        }
        // The encoded state is logged at each step, so a difference that no answer reveals is
        // still caught, at the step where it begins.
        const Bytes c = codec::encode(cursor), p = codec::encode(probe);
        out.insert(out.end(), c.begin(), c.end());
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The repeated run would expose state kept outside the cursor and probe. The run restored at step
// 150 of 300 shows that those two, once encoded, carry all that the rest of the walk depends on.
TEST(Morvek2Terrain, ScriptedWalksAreDeterministic) {
    for (const TerrainStage stage : morvek_test::kTerrainStages) {
        SCOPED_TRACE(int(stage));
        const Bytes first = scripted_walk(stage, std::nullopt);
        EXPECT_EQ(scripted_walk(stage, std::nullopt), first);
        EXPECT_EQ(scripted_walk(stage, 150), first);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::terrain::probe
