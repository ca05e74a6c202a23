// The stage-surface tree: its shape, its casts against a brute-force
// search, shelter, the triangle tests and the stored form of a hit.
#include "pc/visuals/surfaces/surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <tuple>
#include <random>

#include "assets/codec.h"
#include "pc/visuals/mesh/stage.h"
#include "tests/support/codec_checks.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace codec = morvek_assets::codec;
using morvek_pc::visuals::surfaces::closest;
using morvek_pc::visuals::surfaces::intersect;
using morvek_pc::visuals::surfaces::Node;
using morvek_pc::visuals::surfaces::Surfaces;
using morvek_test::VertexBuilder;
using Point = Surfaces::Point;
using Hit = Surfaces::Hit;

// Thin triangles side by side along X, triangle i at x = 10 i, so that
// their keys on X rise with i.
std::vector<rm::Vertex> row_of(size_t count) {
    // Each triangle is 1 wide with a gap of 9 before the next, so no two overlap on X and a half's
    // bounds tell exactly which triangles it holds.
    VertexBuilder b;
    for (size_t i = 0; i < count; ++i) {
        const float x = 10.0f * float(i);
        b.triangle({x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1});
    }
    return b.build();
}

// The x of a triangle of row_of, back from its first corner.
size_t row_index(const rm::Triangle& t) { return size_t(t[0].position[0] / 10.0f); }

// A floor of two triangles, (0..100, 0, 0..100), flags 1 and 2; a roof of
// two at y -200 over x 0..50; a wall in the plane x = -1000.
std::vector<rm::Vertex> sheltered_floor() {
    // The floor's diagonal x = z is an edge of both triangles. Points with x > z lie in the one
    // with flags 1 and points with z > x in the one with flags 2, so (75, 25) and (25, 75) tell
    // them apart while (50, 50) meets both.
    return VertexBuilder()
        .flags(1)
        .triangle({0, 0, 0}, {100, 0, 0}, {100, 0, 100})
        .flags(2)
        .triangle({0, 0, 0}, {100, 0, 100}, {0, 0, 100})
        .flags(4)
        .quad({0, -200, 0}, {50, -200, 0}, {50, -200, 100}, {0, -200, 100})
        .flags(8)
        .quad({-1000, -50, -100}, {-1000, 50, -100}, {-1000, 50, 200}, {-1000, -50, 200})
        .build();
}

TEST(SurfacesTree, LeavesOfTwelveAndTheUpperHalfFirst) {
    const Surfaces one = Surfaces::make(row_of(12));
    ASSERT_EQ(one.nodes.size(), 1u);
    EXPECT_EQ(one.nodes[0].triangles, (Node::Range{0, 12}));
    // skip is the index at which a walk goes on when it leaves a node's subtree. For a lone leaf
    // that is 1, the size of the array, which ends the walk.
    EXPECT_EQ(one.nodes[0].skip, 1u);
    EXPECT_EQ(one.nodes[0].min, (Point{0, 0, 0}));
    // The last triangle starts at x = 110 and is 1 wide, hence 111; the box is tight, with no
    // margin even on the flat Y axis.
    EXPECT_EQ(one.nodes[0].max, (Point{111, 0, 1}));

    const Surfaces split = Surfaces::make(row_of(13));
    ASSERT_EQ(split.nodes.size(), 3u);
    // An inner node holds no triangles itself, which its empty range shows. Its first child always
    // follows it directly, so only skip has to be stored.
    EXPECT_EQ(split.nodes[0].triangles, (Node::Range{0, 0}));
    EXPECT_EQ(split.nodes[0].skip, 3u);
    // 13 / 2 rounds down to 6, so the upper part gets seven triangles and the lower six. The upper
    // part is node 1, though its triangles come later in the array.
    EXPECT_EQ(split.nodes[1].triangles, (Node::Range{6, 13}));
    EXPECT_EQ(split.nodes[1].skip, 2u);
    EXPECT_EQ(split.nodes[2].triangles, (Node::Range{0, 6}));
    EXPECT_EQ(split.nodes[2].skip, 3u);
    // Split on X: the first child holds the seven largest keys.
    ASSERT_EQ(split.triangles.size(), 13u);
    // Checks only which half a triangle fell into, since the order inside a leaf is left open.
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(row_index(split.triangles[i]) >= 6, i >= 6) << i;
    // The lowest triangle of the upper part is number 6, at x = 60; the highest of the lower part
    // is number 5, reaching 50 + 1 = 51.
    EXPECT_EQ(split.nodes[1].min[0], 60.0f);
    EXPECT_EQ(split.nodes[2].max[0], 51.0f);
}

TEST(SurfacesTree, TiedExtentsSplitOnZ) {
    // X and Z extents equal (the row spread along both): Z is taken.
    VertexBuilder b;
    // Z rises while X falls, from 120 at i = 0 to 0 at i = 12, so both extents are 121 and the two
    // axes would sort the triangles in opposite orders.
    for (int i = 0; i < 13; ++i) {
        const float f = 10.0f * float(i);
        b.triangle({120 - f, 0, f}, {121 - f, 0, f}, {120 - f, 0, f + 1});
    }
    const Surfaces s = Surfaces::make(b.build());
    ASSERT_EQ(s.nodes.size(), 3u);
    // Split on Z, the upper part holds i = 6 to 12, with z from 60 to 120. A split on X would put
    // i = 0 to 6 there instead, with z from 0 to 60, and fail.
    for (size_t i = 6; i < 13; ++i) EXPECT_GE(s.triangles[i][0].position[2], 60.0f) << i;
}

TEST(SurfacesTree, IncompleteTrianglesEmptyMeshesAndFlags) {
    std::vector<rm::Vertex> seven = row_of(3);
    // Seven vertices make two triangles and one vertex left over, index 6, which belongs to no
    // triangle but is still read for the flags.
    seven.resize(7);
    seven[6].flags = rm::SNOW;
    // FOLIAGE keeps this vertex's WATER out of the union as well. The rule works per vertex: the
    // next one, in the same triangle, still adds its FOG.
    seven[0].flags = rm::FOLIAGE | rm::WATER;
    seven[1].flags = rm::FOG;
    const Surfaces two = Surfaces::make(seven);
    EXPECT_EQ(two.triangles.size(), 2u);
    // The dropped vertex counts; the foliage vertex's bits do not.
    EXPECT_EQ(two.flags, rm::SNOW | rm::FOG);

    const Surfaces empty = Surfaces::make({});
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_TRUE(empty.triangles.empty());
    EXPECT_FALSE(empty.cast({0, -10, 0}, {0, 10, 0}));
    EXPECT_FALSE(empty.blocked({0, -10, 0}, {0, 10, 0}));
    // There is no root node to take a top from here, so the empty tree has to answer without one:
    // nothing can shelter the point.
    EXPECT_TRUE(empty.exposed({0, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(Surfaces::make(std::vector<rm::Vertex>(2)).nodes.empty());
}

TEST(SurfacesCast, TableOfSegments) {
    const Surfaces floor = Surfaces::make(sheltered_floor());
    // A water sheet over part of the floor whose first vertex alone carries
    // WATER, and one whose other vertices alone do.
    std::vector<rm::Vertex> sheets = VertexBuilder()
                                         .triangle({0, -5, 0}, {100, -5, 0}, {0, -5, 100})
                                         .triangle({0, -3, 0}, {0, -3, 100}, {100, -3, 0})
                                         .triangle({0, 0, 0}, {100, 0, 0}, {0, 0, 100})
                                         .build();
    // Vertices 0 to 2 are the sheet at y -5, 3 to 5 the one at y -3 and 6 to 8 the ground. A
    // triangle's mask test and the flags of its hit both come from its first vertex, so only the
    // sheet at -5 counts as water.
    sheets[0].flags = rm::WATER;
    sheets[4].flags = sheets[5].flags = rm::WATER;
    sheets[6].flags = 1;
    const Surfaces water = Surfaces::make(sheets);

    // tree is a reference, so the trees must outlive the table; a triangle whose first vertex has
    // a bit of mask is passed over.
    struct Case {
        const char* name;
        const Surfaces& tree;
        Point from, to;
        uint32_t mask;
        std::optional<Hit> expected;
    };
    // Fractions run from 0 at the start to 1 at the end. From y -10 to 10 the sheet at -5 is met
    // after 5 of 20, so 0.25, and the one at -3 after 7 of 20, so 0.35. Y grows downwards, and the
    // normal's sign follows the side the segment comes from, not the winding.
    const Case cases[] = {
        {"down the middle", floor, {75, -10, 25}, {75, 10, 25}, 0, Hit{{75, 0, 25}, {0, -1, 0}, 0.5f, 1}},
        {"up from below: the normal faces the start", floor, {75, 10, 25}, {75, -10, 25}, 0,
         Hit{{75, 0, 25}, {0, 1, 0}, 0.5f, 1}},
        {"the other winding", floor, {25, -10, 75}, {25, 10, 75}, 0, Hit{{25, 0, 75}, {0, -1, 0}, 0.5f, 2}},
        {"the start on the surface", floor, {75, 0, 25}, {75, 10, 25}, 0, Hit{{75, 0, 25}, {0, -1, 0}, 0, 1}},
        {"the end on the surface", floor, {75, -10, 25}, {75, 0, 25}, 0, Hit{{75, 0, 25}, {0, -1, 0}, 1, 1}},
        {"an outer edge", floor, {100, -10, 50}, {100, 10, 50}, 0, Hit{{100, 0, 50}, {0, -1, 0}, 0.5f, 1}},
        {"a corner", floor, {0, -10, 0}, {0, 10, 0}, 0, Hit{{0, 0, 0}, {0, -1, 0}, 0.5f, 1}},
        {"the shared edge: the first in node order", floor, {50, -10, 50}, {50, 10, 50}, 0,
         Hit{{50, 0, 50}, {0, -1, 0}, 0.5f, 1}},
        {"the roof before the floor", floor, {25, -300, 50}, {25, 10, 50}, 0,
         Hit{{25, -200, 50}, {0, -1, 0}, 100.0f / 310.0f, 4}},
        {"beside the floor", floor, {150, -10, 50}, {150, 10, 50}, 0, std::nullopt},
        {"a zero-length segment", floor, {75, 0, 25}, {75, 0, 25}, 0, std::nullopt},
        {"in the floor's plane", floor, {-10, 0, 25}, {110, 0, 25}, 0, std::nullopt},
        {"too short to reach", floor, {75, -10, 25}, {75, -1, 25}, 0, std::nullopt},
        {"water seen without a mask", water, {25, -10, 25}, {25, 10, 25}, 0,
         Hit{{25, -5, 25}, {0, -1, 0}, 0.25f, rm::WATER}},
        {"water by its first vertex is passed", water, {25, -10, 25}, {25, 10, 25}, rm::WATER,
         Hit{{25, -3, 25}, {0, -1, 0}, 0.35f, 0}},
        {"a mask of another bit", water, {25, -10, 25}, {25, 10, 25}, rm::FOLIAGE,
         Hit{{25, -5, 25}, {0, -1, 0}, 0.25f, rm::WATER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = c.tree.cast_excluding(c.from, c.to, c.mask);
        ASSERT_EQ(hit.has_value(), c.expected.has_value());
        if (hit) {
            for (int a = 0; a < 3; ++a) {
                // The point is allowed rounding error but the normal is not, as every surface here
                // faces along an axis. A component of -0 still equals 0.
                EXPECT_NEAR(hit->point[a], c.expected->point[a], 1e-4f) << a;
                EXPECT_EQ(hit->normal[a], c.expected->normal[a]) << a;
            }
            EXPECT_NEAR(hit->fraction, c.expected->fraction, 1e-6f);
            EXPECT_EQ(hit->flags, c.expected->flags);
        }
        if (c.mask == 0) { EXPECT_EQ(c.tree.cast(c.from, c.to), hit); }
        // Holds for the masked rows too, since both sides of the comparison take no mask.
        EXPECT_EQ(c.tree.blocked(c.from, c.to), c.tree.cast(c.from, c.to).has_value());
    }
    // blocked ignores every mask: only the masked sheet lies in reach.
    EXPECT_TRUE(water.blocked({25, -10, 25}, {25, -4, 25}));
    // The segment ends at y -4, beyond the sheet at -5 but short of the one at -3, so once the
    // water is passed over nothing is left to hit.
    EXPECT_FALSE(water.cast_excluding({25, -10, 25}, {25, -4, 25}, rm::WATER));
}

// Every triangle in input order, the first hit kept unless a strictly
// nearer one follows.
std::optional<Hit> every_triangle(std::span<const rm::Vertex> mesh, const Point& from, const Point& to,
                                  uint32_t mask) {
    std::optional<Hit> best;
    // The bound drops one or two vertices left at the end, as the tree does.
    for (size_t i = 0; i + 3 <= mesh.size(); i += 3) {
        const rm::Triangle t{mesh[i], mesh[i + 1], mesh[i + 2]};
        if (t[0].flags & mask) continue;
        const auto hit = intersect(t, from, to);
        // Strictly nearer, so of two equal fractions the earlier in input order stays. The tree
        // keeps the first in node order instead; the two agree on the random mesh below because
        // its triangles are not built to share edges.
        if (hit && (!best || hit->fraction < best->fraction)) best = hit;
    }
    return best;
}

TEST(SurfacesCast, EqualsTestingEveryTriangle) {
    // The generator's numbers are fixed by the standard, but what uniform_real_distribution makes
    // of them is not, so the mesh may differ between standard libraries. The checks therefore rest
    // on rules that hold for any mesh and on wide bounds for the number of hits.
    std::mt19937 random(274);
    std::uniform_real_distribution<float> place(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> size(-150.0f, 150.0f);
    std::vector<rm::Vertex> mesh;
    const uint32_t kinds[] = {0, rm::WATER, rm::FOLIAGE, rm::SCENERY};
    for (int i = 0; i < 2000; ++i) {
        const Point c{place(random), place(random), place(random)};
        const uint32_t flags = kinds[random() % 4];
        for (int k = 0; k < 3; ++k) {
            rm::Vertex v;
            // Corners lie within 150 of the centre on each axis, small against the 2000 wide
            // space, so most boxes can be ruled out while neighbours still overlap.
            v.position = {c[0] + size(random), c[1] + size(random), c[2] + size(random)};
            v.flags = flags;
            mesh.push_back(v);
        }
    }
    const Surfaces tree = Surfaces::make(mesh);
    // The tree's own invariants.
    size_t covered = 0;
    for (size_t n = 0; n < tree.nodes.size(); ++n) {
        const Node& node = tree.nodes[n];
        // A skip always points forward and at most one past the last node, so a walk that follows
        // it cannot loop or leave the array.
        ASSERT_GT(node.skip, n);
        ASSERT_LE(node.skip, tree.nodes.size());
        const size_t count = node.triangles.end - node.triangles.start;
        EXPECT_LE(count, 12u);
        // A node either holds triangles and is a leaf, followed at once by the next subtree, or
        // holds none and has children to skip over.
        EXPECT_EQ(count == 0, node.skip > n + 1);
        covered += count;
        for (size_t t = node.triangles.start; t < node.triangles.end; ++t)
            for (const rm::Vertex& v : tree.triangles[t])
                for (int a = 0; a < 3; ++a) {
                    // A corner outside its leaf's box would let a cast rule out the leaf and lose
                    // a hit.
                    EXPECT_GE(v.position[a], node.min[a]);
                    EXPECT_LE(v.position[a], node.max[a]);
                }
    }
    // Inner nodes add 0, so the leaves alone account for all the triangles put in.
    EXPECT_EQ(covered, 2000u);

    size_t hits = 0;
    for (int i = 0; i < 1000; ++i) {
        const Point from{place(random), place(random), place(random)};
        // Short and long segments, and some along an axis.
        const float reach = (i % 3 == 0) ? 2000.0f : 300.0f;
        std::uniform_real_distribution<float> step(-reach, reach);
        Point to{from[0] + step(random), from[1] + step(random), from[2] + step(random)};
        // Only y changes here, so the box test meets a direction that is 0 on two axes. Every
        // third of these is 2000 long, the others 300.
        if (i % 10 == 0) to = {from[0], from[1] + reach, from[2]};
        SCOPED_TRACE(i);
        const auto nearest = every_triangle(mesh, from, to, 0);
        // Compares every float exactly, so the tree has to arrive at the very values intersect
        // gives for the triangle as it was put in.
        ASSERT_EQ(tree.cast(from, to), nearest);
        ASSERT_EQ(tree.cast_excluding(from, to, rm::WATER | rm::FOLIAGE),
                  every_triangle(mesh, from, to, rm::WATER | rm::FOLIAGE));
        ASSERT_EQ(tree.blocked(from, to), nearest.has_value());
        hits += nearest.has_value();
    }
    // The segments meet something often enough to have tested the search.
    EXPECT_GT(hits, 100u);
    // Enough segments must miss as well, or the comparisons would say little about empty results.
    EXPECT_LT(hits, 900u);
}

TEST(SurfacesExposed, RoofsAboveAndAFarStartForFlatFalls) {
    const Surfaces s = Surfaces::make(sheltered_floor());
    ASSERT_EQ(s.nodes[0].min[1], -200.0f);  // the weather's probes start 100 above
    const Point down{0, 1, 0};
    EXPECT_FALSE(s.exposed({25, -1, 50}, down));  // under the roof
    EXPECT_TRUE(s.exposed({75, -1, 50}, down));   // beside it
    EXPECT_TRUE(s.exposed({25, -300, 50}, down));  // above the top
    // One unit below the roof. The probe still starts above the root's top, so the roof lies
    // between it and the point.
    EXPECT_FALSE(s.exposed({25, -199, 50}, down));
    // A slanting fall passes under the roof's edge.
    EXPECT_TRUE(s.exposed({75, -1, 50}, {0.1f, 1, 0}));
    // Followed back up from y -1 to the roof's -200, the fall shifts by 199 × 0.25 = 49.75, to x =
    // 25.25, which is under the roof. With 0.1 it shifts by 19.9, to x = 55.1, just past the edge
    // at 50.
    EXPECT_FALSE(s.exposed({75, -1, 50}, {0.25f, 1, 0}));
    // Horizontal and upward falls start far along the direction, at the
    // point's own height: the wall at x = -1000 is in the way.
    EXPECT_FALSE(s.exposed({75, -1, 50}, {1, 0, 0}));
    // This fall comes from +X, where nothing stands. For the opposite one the start has to be more
    // than 1075 away, the distance from x = 75 to the wall; at y -1 both run just above the floor
    // without touching it.
    EXPECT_TRUE(s.exposed({75, -1, 50}, {-1, 0, 0}));
}

TEST(SurfacesTriangle, ClosestPoints) {
    const auto corners = VertexBuilder().triangle({0, 0, 0}, {100, 0, 0}, {0, 0, 100}).build();
    const rm::Triangle t{corners[0], corners[1], corners[2]};
    struct Case {
        const char* name;
        Point point, expected;
    };
    // The long edge is x + z = 100. From (100, 0, 100) the nearest point on it is its middle, (50,
    // 0, 50); from (200, 3, -50) the nearest point of both edges that meet there is their common
    // corner.
    const Case cases[] = {
        {"above the interior", {20, -50, 20}, {20, 0, 20}},
        {"on the boundary, from inside the plane", {50, 0, 50}, {50, 0, 50}},
        {"beside an edge", {-10, -5, 50}, {0, 0, 50}},
        {"beyond a corner", {200, 3, -50}, {100, 0, 0}},
        {"beyond the long edge", {100, 0, 100}, {50, 0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point got = closest(t, c.point);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], c.expected[a], 1e-4f) << a;
    }
    // All three edges have length zero, so projecting onto one would divide 0 by 0; the exact
    // comparison would catch a NaN.
    rm::Triangle point = t;
    for (auto& v : point) v.position = {5, -5, 5};
    EXPECT_EQ(closest(point, {40, 40, 40}), (Point{5, -5, 5}));
    // A line: the nearest of its edges, the earlier on a tie.
    rm::Triangle line = t;
    // The corners now lie at x = 0, 100 and 50 on one line, so there is no plane to project onto.
    // x = 30 is on both the first edge and the one back from 50 to 0, and either gives the same
    // point.
    line[2].position = {50, 0, 0};
    const Point on_line = closest(line, {30, -10, 0});
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(on_line[a], (Point{30, 0, 0})[a], 1e-4f) << a;
}

TEST(SurfacesTriangle, ZeroAreaAndParallelSegmentsNeverHit) {
    rm::Triangle flat{};
    flat[0].position = {0, 0, 0};
    flat[1].position = {10, 0, 0};
    flat[2].position = {20, 0, 0};
    // The segment crosses the line through the corners at (5, 0, 0), yet a triangle without area
    // has no normal and gives no hit.
    EXPECT_FALSE(intersect(flat, {5, -1, 0}, {5, 1, 0}));
    rm::Triangle t{};
    t[1].position = {10, 0, 0};
    t[2].position = {0, 0, 10};
    EXPECT_FALSE(intersect(t, {1, 0, 1}, {3, 0, 3}));
    EXPECT_FALSE(intersect(t, {1, 0, 1}, {1, 0, 1}));
    // The same triangle is hit by a segment that crosses its plane, so the two misses above are
    // due to the segments.
    EXPECT_TRUE(intersect(t, {1, -1, 1}, {1, 1, 1}));
}

TEST(SurfacesStage, TheShadowStageWithFog) {
    const auto game = morvek_test::posed_game();
    const auto& math = morvek_test::synthetic_math();
    const auto casters = rm::shadow_stage(game, math, nullptr);
    // An empty stage would make every comparison below hold trivially.
    ASSERT_FALSE(casters.empty());
    const Surfaces s = Surfaces::stage(game, math, nullptr);
    ASSERT_EQ(s.triangles.size(), casters.size() / 3);
    std::vector<rm::Vertex> fogged = casters;
    for (auto& v : fogged) v.flags |= rm::FOG;
    std::vector<rm::Vertex> held;
    for (const auto& t : s.triangles) held.insert(held.end(), t.begin(), t.end());
    // Building the tree reorders the triangles, so both lists are sorted before they are compared.
    // Sorting single vertices compares them as a whole set, duplicates included, and not which
    // three belong together.
    const auto less = [](const rm::Vertex& a, const rm::Vertex& b) {
        return std::tie(a.position, a.flags, a.uv) < std::tie(b.position, b.flags, b.uv);
    };
    std::sort(fogged.begin(), fogged.end(), less);
    std::sort(held.begin(), held.end(), less);
    EXPECT_EQ(held, fogged);
    EXPECT_TRUE(s.flags & rm::FOG);
    // FOG is the only bit added on top of the casters, so SCENERY has to come from them.
    EXPECT_TRUE(s.flags & rm::SCENERY);
}

TEST(SurfacesHit, StoredFormIsSevenWordsAndAVarint) {
    const Hit hit{{1, -2, 3.5f}, {0, -1, 0}, 0.25f, rm::WATER | 1};
    const std::vector<uint8_t> bytes = codec::encode(hit);
    std::vector<uint8_t> expected;
    for (float f : {1.0f, -2.0f, 3.5f, 0.0f, -1.0f, 0.0f, 0.25f}) {
        const uint32_t w = std::bit_cast<uint32_t>(f);
        // Shifting gives the low byte first on any machine, whatever its own byte order.
        for (int i = 0; i < 4; ++i) expected.push_back(uint8_t(w >> (8 * i)));
    }
    // Seven bits a byte, lowest first, the top bit set while more follow: 1 + 0 × 128 + 4 × 16384
    // = 65537, the value of WATER | 1.
    expected.insert(expected.end(), {0x81, 0x80, 0x04});
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(codec::decode<Hit>(bytes).value(), hit);
    morvek_test::expect_truncations_end_early<Hit>(bytes);
    const std::optional<Hit> some = hit;
    // An optional that holds a value costs one byte more than the value itself.
    EXPECT_EQ(codec::encode(some).size(), bytes.size() + 1);
    EXPECT_EQ(codec::decode<std::optional<Hit>>(codec::encode(some)).value(), some);
}

}  // namespace
