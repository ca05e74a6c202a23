#include "core/morvek2/terrain/dravel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/acm_writer.h"

namespace morvek_core::morvek2::terrain {
namespace {

using morvek_test::flat_node;
using morvek_test::terrain_map;
using Rows = std::vector<std::pair<int16_t, std::vector<Node>>>;

// Main-game surface flags: water, and a slope rising along x.
constexpr uint16_t kWaterFlag = 0x4;
constexpr uint16_t kSlopeX = 0x4000;

Collision imported(const Rows& rows, uint16_t water_depth) {
    Collision c = Collision::from_dravel(terrain_map(rows)).value();
    EXPECT_TRUE(c.set_dravel_water_depth(water_depth).ok());
    return c;
}

// "floor @cell,index word" with the cursor's record; "none" without a floor.
std::string answer(const Collision& collision, const Vector3<int32_t>& point, Lookup lookup) {
    Cursor cursor;
    cursor.previous = Surface{7, 7};
    const auto floor = dravel::level(collision, cursor, point, lookup);
    if (!floor.ok()) return floor.error();
    std::string out = *floor ? std::to_string(**floor) : "none";
    if (cursor.current) out += " @" + std::to_string(cursor.current->cell) + "," + std::to_string(cursor.current->index);
    char word[8];
    std::snprintf(word, sizeof word, " %04x", cursor.attributes);
    EXPECT_EQ(cursor.previous, (Surface{7, 7}));
    return out + word;
}

TEST(Morvek2ImportedTerrain, FloorsAndWater) {
    // A floor at 5,000 over tenths 0..999 (two cells of 512 along x); water
    // at -1,000 over 0..499, its bottom 4,000 lower at 3,000 (the cell's
    // entries: floor, water, bottom); a ramp of water rising from -1,000 by
    // 2,000 along x instead of the flat water, listed first.
    const Node floor = flat_node(0, 0, 999, 999, 500);
    const Node water = flat_node(0, 0, 499, 999, -100, kWaterFlag);
    const Node ramp = flat_node(0, 0, 499, 999, -100, kWaterFlag | kSlopeX, 0xFFFF, 200);
    // The layer's level word keeps points down to the floor in its search.
    const Collision pond = imported({{600, {floor, water}}}, 4000);
    const Collision dry = imported({{600, {floor, water}}}, 0);
    const Collision sloped = imported({{0, {ramp, floor}}}, 4000);
    const Collision dry_slope = imported({{0, {ramp, floor}}}, 0);
    Collision no_table = pond;
    no_table.cell_size = 0;
    struct Case {
        const char* what;
        const Collision* terrain;
        Vector3<int32_t> point;
        Lookup lookup;
        std::string expected;
    };
    const Case cases[] = {
        {"plain floor", &pond, {7000, 0, 5000}, Lookup::Cached, "5000 @1,0 4000"},
        {"relative", &pond, {7000, -105, 5000}, Lookup::Relative, "5100 @1,0 4000"},
        {"rough", &pond, {7000, 0, 5000}, Lookup::Rough, "5000 @1,0 4000"},
        // Under the water surface, within the depth: the bottom is the floor.
        {"in the water", &pond, {2000, -500, 5000}, Lookup::Cached, "3000 @0,2 4300"},
        {"in the water, relative", &pond, {2000, -500, 5000}, Lookup::Relative, "3500 @0,2 4300"},
        // Below the bottom the floor under it stands.
        {"under the bottom", &pond, {2000, 3010, 5000}, Lookup::Cached, "5000 @0,0 4000"},
        // Without a depth the water surface is a floor like any other.
        {"dry", &dry, {2000, -1500, 5000}, Lookup::Cached, "-1000 @0,1 4200"},
        {"dry, in the water", &dry, {2000, -500, 5000}, Lookup::Cached, "5000 @0,0 4000"},
        // The rough query takes the first surface reaching the point, the
        // ramp's base above it: with a depth it gives way, and the bottom's
        // stored height stands in for its slope (the ramp is at -600 here).
        {"rough on a ramp", &sloped, {1000, -300, 5000}, Lookup::Rough, "3000 @0,2 8300"},
        {"rough on a dry ramp", &dry_slope, {1000, -300, 5000}, Lookup::Rough, "-1000 @0,0 8200"},
        {"ramp", &sloped, {1000, -300, 5000}, Lookup::Cached, "3400 @0,2 8300"},
        // No cell table: the main game's floor without a record.
        {"zero cell size", &no_table, {7000, 0, 5000}, Lookup::Cached, "5000 4000"},
        {"outside the terrain", &pond, {-6000, 0, 5000}, Lookup::Cached, "none 4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answer(*c.terrain, c.point, c.lookup), c.expected);
    }
}

TEST(Morvek2ImportedTerrain, SurfaceWordFromFlags) {
    struct Case {
        uint16_t flags;
        uint16_t word;
    };
    const Case cases[] = {
        {0x0000, 0x4000}, {0x0002, 0x4100}, {0x0004, 0x4200}, {0x0200, 0x4400}, {0x0100, 0x4401},
        // Tested in that order.
        {0x0006, 0x4100}, {0x0300, 0x4400},
        // The side from the flags as a signed word.
        {0x4000, 0x8000}, {0x8004, 0xC200}, {0xC000, 0x4000}, {0xBFFF, 0xC100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const Collision one = imported({{0, {flat_node(0, 0, 999, 999, 0, c.flags)}}}, 0);
        Cursor cursor;
        ASSERT_TRUE(dravel::level(one, cursor, {5000, -100, 5000}, Lookup::Cached).ok());
        EXPECT_EQ(cursor.attributes, c.word);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::terrain
