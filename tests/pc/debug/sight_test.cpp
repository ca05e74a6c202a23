// Where a line of sight ends among the stage's triangles.
#include "pc/debug/sight.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/vertex_builder.h"

namespace morvek_pc::debug::sight {
namespace {

using Point = Occluders::Point;

// A wall across z = 1000, x and y from -500 to 500, flagged as the given
// kind of scenery.
std::vector<render_mesh::Vertex> wall(uint32_t flags = render_mesh::SCENERY) {
    // The quad becomes two triangles of three vertices each; the trailing vertex test below relies
    // on that layout.
    return morvek_test::VertexBuilder()
        .flags(flags)
        .quad({-500, -500, 1000}, {500, -500, 1000}, {500, 500, 1000}, {-500, 500, 1000})
        .build();
}

TEST(SightOccluders, ALineStopsAtTheFirstWallItMeets) {
    std::vector<render_mesh::Vertex> two_walls = wall();
    // The wall at 1600 is listed second. The case that uses both starts at z = 2000, so it meets
    // the later one first, and an answer taken from list order would wrongly be 1000.
    for (render_mesh::Vertex v : wall()) {
        v.position[2] = 1600;
        two_walls.push_back(v);
    }
    struct Case {
        const char* name;
        std::vector<render_mesh::Vertex> vertices;
        Point start, end, want;
    };
    // The wall stops a line from either side, so the winding of its triangles must not matter. A
    // line that meets nothing returns its own end: stopping at 999, one unit short of the wall,
    // gives 999.
    const Case cases[] = {
        {"through the wall", wall(), {0, 0, 0}, {0, 0, 2000}, {0, 0, 1000}},
        {"from the far side", wall(), {100, -200, 3000}, {100, -200, 0}, {100, -200, 1000}},
        {"the nearer of two", two_walls, {0, 0, 2000}, {0, 0, 0}, {0, 0, 1600}},
        {"short of the wall", wall(), {0, 0, 0}, {0, 0, 999}, {0, 0, 999}},
        {"beside the wall", wall(), {600, 0, 0}, {600, 0, 2000}, {600, 0, 2000}},
        {"foliage stops sight too", wall(render_mesh::SCENERY | render_mesh::FOLIAGE), {0, 0, 0}, {0, 0, 2000},
         {0, 0, 1000}},
        {"no triangles", {}, {0, 0, 0}, {0, 0, 2000}, {0, 0, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Occluders occluders = Occluders::create(c.vertices);
        const Point at = occluders.endpoint(c.start, c.end);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], c.want[k], 0.01f) << k;
    }
}

TEST(SightOccluders, ATrailingVertexOrTwoMakeNoTriangle) {
    std::vector<render_mesh::Vertex> vertices = wall();
    const std::vector<render_mesh::Vertex> first(vertices.begin(), vertices.begin() + 3);
    // Six vertices of the wall's second triangle cut to a trailing two.
    std::vector<render_mesh::Vertex> cut(first);
    // Five vertices in all: one whole triangle and two left over, which must be ignored, not read
    // past the end to complete a third corner.
    cut.push_back(vertices[3]);
    cut.push_back(vertices[4]);
    const Occluders occluders = Occluders::create(cut);
    EXPECT_EQ(occluders, Occluders::create(first));
    // Equality alone would also hold if both sets had come out empty, so the count confirms that
    // the whole triangle was kept.
    EXPECT_EQ(occluders.surfaces.triangles.size(), 1u);
}

}  // namespace
}  // namespace morvek_pc::debug::sight
