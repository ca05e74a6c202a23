// The collision floor as quads: which cells of which nodes, at what heights
// and colours, and the floor point a ray picks on them.
#include "pc/debug/terrain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/terrain.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug::terrain {
namespace {

using morvek_assets::terrain::AreaMap;
using morvek_assets::terrain::Node;
using Picked = std::optional<std::array<int32_t, 3>>;

Node node(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y = 0, uint16_t division = 0xFFFF,
          uint16_t attributes = 0, int16_t dy = 0) {
    return Node{y, dy, {x0, z0, x1, z1}, attributes, division};
}

std::vector<Surface> listed(const std::vector<Node>& nodes) {
    const auto map = AreaMap::from_nodes({{0, nodes}});
    EXPECT_TRUE(map.ok()) << map.error();
    auto list = surfaces(*map);
    EXPECT_TRUE(list.ok()) << list.error();
    return list.ok() ? *list : std::vector<Surface>{};
}

constexpr Point kDown{0, 1, 0};  // positive y is down

TEST(TerrainSurfaces, EachSetDivisionBitIsOneCellAlongZThenX) {
    EXPECT_TRUE(listed({node(0, 0, 7, 7, 0, 0)}).empty());
    const auto all = listed({node(0, 0, 7, 7, -10)});
    ASSERT_EQ(all.size(), 16u);
    for (size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const float xa = float(k % 4) * 20, za = float(k / 4) * 20;
        EXPECT_EQ(all[k].corners[0], (Point{xa, -100, za}));
        EXPECT_EQ(all[k].corners[1], (Point{xa + 20, -100, za}));
        EXPECT_EQ(all[k].corners[2], (Point{xa, -100, za + 20}));
        EXPECT_EQ(all[k].corners[3], (Point{xa + 20, -100, za + 20}));
    }
    // Bit 4 × row + column: bit 6 is row 1, column 2.
    const auto one = listed({node(0, 0, 7, 7, 0, 1u << 6)});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].corners[0], (Point{40, 0, 20}));
    // Rows and nodes in map order.
    const auto map = AreaMap::from_nodes({{0, {node(0, 0, 3, 3, 0, 1)}}, {5, {node(10, 10, 13, 13, 0, 1)}}});
    ASSERT_TRUE(map.ok()) << map.error();
    const auto two = surfaces(*map);
    ASSERT_TRUE(two.ok()) << two.error();
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[1].node.x_min(), 10);
}

TEST(TerrainSurfaces, SlopesRiseAcrossTheirAxisOnly) {
    struct Case {
        const char* name;
        uint16_t attributes;
        std::array<float, 4> heights;  // of cell 1's corners
    };
    // Width 8 and depth 8, dy 40: 10 × 40 × 0.25 = 100 a cell.
    const Case cases[] = {
        {"along x", 0x4000, {100, 200, 100, 200}},
        {"along z", 0x8000, {0, 0, 100, 100}},
        {"both bits: flat", 0xC000, {0, 0, 0, 0}},
        {"neither: flat", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cells = listed({node(0, 0, 7, 7, 0, 0xFFFF, c.attributes, 40)});
        ASSERT_EQ(cells.size(), 16u);
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(cells[1].corners[k][1], c.heights[k]) << k;
    }
}

TEST(TerrainSurfaces, TheColourIsTheFirstMatchingAttribute) {
    struct Case {
        uint16_t attributes;
        std::array<float, 3> colour;
    };
    const Case cases[] = {
        {0x200 | 0x100 | 0x004, {1.0f, 0.18f, 0.3f}}, {0x100 | 0x002, {1.0f, 0.48f, 0.16f}},
        {0x004 | 0x008, {0.12f, 0.57f, 1.0f}},       {0x008, {0.24f, 0.86f, 0.94f}},
        {0x002, {0.74f, 0.35f, 1.0f}},               {0x4001, {0.23f, 0.84f, 0.65f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(listed({node(0, 0, 3, 3, 0, 1, c.attributes)})[0].colour, c.colour);
    }
}

TEST(TerrainSurfaces, ANodeOutsideTheDataFailsTheWholeListAndAnInvertedOneHasNoCells) {
    auto map = AreaMap::from_nodes({{0, {node(0, 0, 3, 3)}}});
    ASSERT_TRUE(map.ok()) << map.error();
    map->rows[0].count = 2;  // the second node lies past the data
    const auto list = surfaces(*map);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), "Missing asset bytes " + std::to_string(map->rows[0].node_offset(1)) + "+16, length " +
                                std::to_string(map->bytes.size()));

    // A malformed map's inverted or empty spans make no quads (nor
    // corners at negative or infinite offsets).
    EXPECT_TRUE(listed({node(7, 0, 0, 7), node(0, 7, 7, 0), node(0, 0, -32768, 7)}).empty());
    EXPECT_EQ(listed({node(-32768, 0, 32767, 7)}).size(), 16u) << "the widest span still fits 32 bits";
}

TEST(TerrainTriangle, HitsInsideMissesEdgeOnAndBeyondTheFarPlane) {
    const Point a{0, 0, 0}, b{100, 0, 0}, c{0, 0, 100};
    const auto hit = triangle({10, -50, 10}, kDown, a, b, c);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(*hit, 50.0f);
    EXPECT_FALSE(triangle({10, -50, 10}, {1, 0, 0}, a, b, c)) << "edge-on";
    EXPECT_FALSE(triangle({90, -50, 90}, kDown, a, b, c)) << "past the hypotenuse";
    EXPECT_FALSE(triangle({10, 50, 10}, kDown, a, b, c)) << "behind the origin";
    EXPECT_FALSE(triangle({10, -250000, 10}, kDown, a, b, c)) << "at the far plane";
    EXPECT_TRUE(triangle({10, -249999, 10}, kDown, a, b, c));
}

TEST(TerrainPick, TheNearestFloorPointAtTheGamesOwnLevel) {
    // A lower floor at level 0 listed before an upper one at -50 (500 up).
    const auto stacked = listed({node(0, 0, 100, 100, 0), node(0, 0, 100, 100, -50)});
    EXPECT_EQ(pick(stacked, {123, -5000, 456}, kDown), (Picked{{123, -500, 456}}));

    // The point's height is the terrain's level, not the ray's: a slope
    // drawn in steps of a cell still answers the exact floor.
    const auto slope = listed({node(0, 0, 99, 99, 0, 0xFFFF, 0x4000, -100)});
    EXPECT_EQ(pick(slope, {505, -5000, 200}, kDown), (Picked{{505, -500, 200}}));

    EXPECT_EQ(pick({}, {0, -100, 0}, kDown), std::nullopt);
    EXPECT_EQ(pick(stacked, {123, -5000, 456}, {0, -1, 0}), std::nullopt) << "looking up";
}

TEST(TerrainPick, RoundingTruncationAndTies) {
    // x rounds half away from zero; terrain column x / 10 truncates.
    auto left = listed({node(0, 0, 10, 10, 0, 1)});
    ASSERT_EQ(left.size(), 1u);
    left[0].corners = {Point{-20, 0, 0}, Point{20, 0, 0}, Point{-20, 0, 20}, Point{20, 0, 20}};
    EXPECT_EQ(pick(left, {-5.4f, -100, 5}, kDown), (Picked{{-5, 0, 5}})) << "-5 is column 0, not -1";
    EXPECT_EQ(pick(left, {-10.0f, -100, 5}, kDown), std::nullopt) << "-10 is column -1";
    // A hit at x 9.6 on a node ending at column 0 rounds to 10: column 1,
    // outside the node, so it is dropped there.
    auto quad = listed({node(0, 0, 0, 1, 0, 1)});
    ASSERT_EQ(quad.size(), 1u);
    quad[0].corners = {Point{0, 0, 0}, Point{10, 0, 0}, Point{0, 0, 10}, Point{10, 0, 10}};
    EXPECT_EQ(pick(quad, {9.6f, -100, 2}, kDown), std::nullopt);
    EXPECT_EQ(pick(quad, {9.4f, -100, 2}, kDown), (Picked{{9, 0, 2}}));

    // Two candidates at the same distance: the one listed first.
    auto twins = listed({node(0, 0, 100, 100, 0, 1), node(0, 0, 100, 100, -20, 1)});
    ASSERT_EQ(twins.size(), 2u);
    twins[1].corners = twins[0].corners;
    EXPECT_EQ(pick(twins, {50, -100, 50}, kDown), (Picked{{50, 0, 50}}));
    std::swap(twins[0], twins[1]);
    EXPECT_EQ(pick(twins, {50, -100, 50}, kDown), (Picked{{50, -200, 50}}));

    // A node the terrain cannot level (no floor where its mask leaves the
    // point out) is no candidate; the floor behind it is.
    auto holed = listed({node(0, 0, 100, 100, -50, 1), node(0, 0, 100, 100, 0, 1)});
    ASSERT_EQ(holed.size(), 2u);
    holed[0].node.division = 0;
    EXPECT_EQ(pick(holed, {50, -5000, 50}, kDown), (Picked{{50, 0, 50}}));
}

TEST(TerrainPick, TheKitMissionsFloorUnderALookDown) {
    morvek_test::MissionKit kit{true};
    const auto game = kit.game(1);
    ASSERT_TRUE(game) << game.error();
    const auto list = surfaces(*game);
    ASSERT_TRUE(list) << list.error();
    ASSERT_FALSE(list->empty());
    const auto hit = pick(*list, {10000, -20000, -10000}, kDown);
    ASSERT_TRUE(hit);
    EXPECT_EQ((*hit)[0], 10000);
    EXPECT_EQ((*hit)[2], -10000);
    EXPECT_EQ((*hit)[1], 0) << "the kit's floor lies at level 0";
}

}  // namespace
}  // namespace morvek_pc::debug::terrain
