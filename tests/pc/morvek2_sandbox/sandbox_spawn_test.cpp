// The open-floor search of a second-game map without a layout, over hand-made
// area maps and drawn squares: which node wins, and which are refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/stage/mission_assets.h"
#include "core/math/math.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "tests/support/acm_writer.h"

namespace morvek_pc::morvek2 {
namespace {

using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::stage::MissionAssets;
using morvek_assets::terrain::Node;
using morvek_core::math::Vector3;
using morvek_test::flat_node;

// A drawn, level square over a node's rectangle (terrain units) at its
// height.
Part square_over(const Node& n) {
    const int16_t x0 = int16_t(n.x_min() * 10), x1 = int16_t(n.x_max() * 10);
    const int16_t z0 = int16_t(n.z_min() * 10), z1 = int16_t(n.z_max() * 10);
    const int16_t y = int16_t(n.y * 10);
    Geometry g;
    g.vertices = {{x0, y, z0}, {x1, y, z0}, {x0, y, z1}, {x1, y, z1}};
    Face face;
    face.flags = 1;  // unlit: drawn
    face.corners = {{.vertex = 0}, {.vertex = 1}, {.vertex = 2}, {.vertex = 3}};
    g.faces = {face};
    Part part;
    part.geometry = {g};
    return part;
}

struct Map {
    std::vector<std::pair<int16_t, std::vector<Node>>> rows;
    std::vector<Node> drawn;
};

MissionAssets mission_of(const Map& map) {
    MissionAssets m;
    m.terrain = morvek_test::terrain_map(map.rows);
    std::vector<Part> parts;
    for (const Node& n : map.drawn) parts.push_back(square_over(n));
    m.map = std::make_shared<const morvek_assets::stage::Parts>(std::move(parts));
    return m;
}

Vector3<int32_t> centre(const Node& n) {
    return {(n.x_min() + n.x_max()) * 5, n.y * 10, (n.z_min() + n.z_max()) * 5};
}

// Each case's map: rows by level word (upper layers first), the nodes
// drawn, and where the hero starts.
TEST(Spawn, TheLargestOpenDrawnNodeWins) {
    const Node first = flat_node(0, 0, 100, 100, 0);
    const Node tie = flat_node(200, 0, 300, 100, 0);  // as large, visited later
    const Node large = flat_node(400, 0, 600, 200, 0);
    const Node sloped = flat_node(700, 0, 1000, 300, 0, 0x4000);
    const Node divided = flat_node(1100, 0, 1400, 300, 0, 0, 0x00FF);
    // 1,000 over `large`'s centre: less open space above it than a start needs.
    const Node roof = flat_node(450, 50, 550, 150, -100);
    // 2,500 over `large`: high enough.
    const Node sky = flat_node(450, 50, 550, 150, -250);

    const struct {
        const char* name;
        Map map;
        Vector3<int32_t> start;
    } cases[] = {
        {"equal areas: the first visited", {{{0, {first, tie}}}, {first, tie}}, centre(first)},
        {"the largest", {{{0, {first, tie, large}}}, {first, tie, large}}, centre(large)},
        {"slopes and divided nodes are no candidates",
         {{{0, {first, sloped, divided}}}, {first, sloped, divided}},
         centre(first)},
        {"a floor within 2,200 above", {{{-100, {roof}}, {0, {tie, large}}}, {tie, large, roof}}, centre(roof)},
        {"a floor 2,500 above", {{{-250, {sky}}, {0, {tie, large}}}, {tie, large, sky}}, centre(large)},
        {"nothing drawn over it", {{{0, {first, large}}}, {first}}, centre(first)},
    };
    const morvek_core::math::Math math;
    for (const auto& c : cases) {
        const auto start = spawn(mission_of(c.map), math);
        ASSERT_TRUE(start.ok()) << c.name << ": " << start.error();
        EXPECT_EQ(*start, c.start) << c.name;
    }
}

TEST(Spawn, RefusesAMapWithoutAnOpenDrawnFloor) {
    const Node floor = flat_node(0, 0, 100, 100, 0);
    const morvek_core::math::Math math;
    for (const Map& map : {Map{{{0, {floor}}}, {}}, Map{{}, {floor}}}) {
        const auto start = spawn(mission_of(map), math);
        ASSERT_FALSE(start.ok());
        EXPECT_EQ(start.error(), "No open starting floor; specify a Morvek 2 --sequence");
    }
}

// A row promising more nodes than the image holds.
TEST(Spawn, ANodePastTheDataIsMissingBytes) {
    Map map{{{0, {flat_node(0, 0, 100, 100, 0)}}}, {}};
    MissionAssets m = mission_of(map);
    m.terrain.rows[0].count = 2;
    const uint64_t second = m.terrain.rows[0].node_offset(1);
    const auto start = spawn(m, morvek_core::math::Math());
    ASSERT_FALSE(start.ok());
    EXPECT_EQ(start.error(), "Missing asset bytes " + std::to_string(second) + "+16, length " +
                                 std::to_string(m.terrain.bytes.size()));
}

}  // namespace
}  // namespace morvek_pc::morvek2
