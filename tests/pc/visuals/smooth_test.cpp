/*
 * Checks mesh smoothing, which fills in missing normals from the faces around a position and then
 * cuts each whole triangle into segments * segments smaller ones that may bulge. The tests go
 * through one call that takes a normal switch, a segment count, a strength and a cap on how far a
 * point may move. They begin with the position keys, go on to the normals, then to the order and
 * shape of the cut triangles, and end with skinning influences and detail levels. Small hand-built
 * meshes give exact expected values, while closed random ones compare curved, capped and flat
 * results point by point.
 */
#include "pc/visuals/smooth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "tests/support/mesh_builder.h"

namespace {

namespace smooth = morvek_pc::visuals::smooth;
namespace meshes = morvek_test::meshes;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::appearance::skin::Influence;
using morvek_test::VertexBuilder;
using Vec = std::array<float, 3>;

// An infinite cap never limits a point, so these tests see the full curving.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

using morvek_test::meshes::same_bytes;

float distance(const Vec& a, const Vec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(PositionKey, TakesNegativeZeroAsZeroAndKeepsOtherBits) {
    // -0.0f has its sign bit set, so comparing raw bits would split one position in two and open a
    // seam in the averaged normals.
    EXPECT_EQ(smooth::position_key({-0.0f, 0.0f, -0.0f}), (smooth::PositionKey{0, 0, 0}));
    EXPECT_EQ(smooth::position_key({1.0f, -1.0f, 0.5f}), (smooth::PositionKey{0x3F80'0000, 0xBF80'0000, 0x3F00'0000}));
    const float nan = std::bit_cast<float>(0x7FC0'0001u);
    EXPECT_EQ(smooth::position_key({nan, 0, 0})[0], 0x7FC0'0001u);
    // Ordered as unsigned words: negative numbers after positive ones.
    EXPECT_LT(smooth::position_key({1, 0, 0}), smooth::position_key({-1, 0, 0}));
}

TEST(NormalPass, FillsOnlyMissingNormals) {
    // Triangle in the z = 0 plane, facing +z; a fourth corner (no face of
    // its own) trails.
    auto mesh = VertexBuilder().triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).build();
    // With seven vertices the last belongs to no triangle. Without cutting it must survive, which
    // the size check below confirms.
    mesh.push_back(mesh[0]);
    mesh[0].normal = {0.8f, 0, 0};   // squared 0.64: kept
    mesh[1].normal = {0, 0.7f, 0};   // squared 0.49: missing
    mesh[2].normal = {NAN, 0, 0};    // undefined: missing
    mesh[3].normal = {0, 0, -5};     // long but present: kept
    mesh[6].normal = {0, 0, 0};      // trailing: left as it is
    // Neither 0 nor 1 segments cuts anything, so just the normal pass shows.
    for (size_t segments : {0, 1}) {
        SCOPED_TRACE(segments);
        auto out = mesh;
        smooth::curve(out, true, segments, 0.7f, kNoLimit);
        ASSERT_EQ(out.size(), mesh.size());
        for (size_t k = 0; k < mesh.size(); ++k) {
            SCOPED_TRACE(k);
            Vertex expected = mesh[k];
            // A normal counts as missing when its squared length is too small or undefined; the
            // limit lies between 0.49 and 0.64. Corners 4 and 5 were built without a normal, so
            // they are filled too.
            if (k == 1 || k == 2 || k == 4 || k == 5) expected.normal = {0, 0, 1};
            EXPECT_EQ(out[k].normal, expected.normal);
            // The normal has been compared by now; copying it lets the next check cover the
            // remaining fields alone.
            expected.normal = out[k].normal;
            EXPECT_EQ(out[k], expected);
        }
    }
    auto untouched = mesh;
    // Normals off and one segment leave nothing to do. The comparison is by bytes because one
    // normal holds NaN, which is not equal to itself.
    smooth::curve(untouched, false, 1, 0.7f, kNoLimit);
    EXPECT_TRUE(same_bytes(untouched, mesh));
}

TEST(NormalPass, KeepsHardEdgesHard) {
    // Each cube corner takes its own side's normal: the two other sides at
    // that corner are at 90 degrees.
    auto cube = meshes::cube();
    // Sides at 90 degrees have a dot product of 0, below the 0.5 of 60 degrees, so they are left
    // out of each other's average.
    smooth::curve(cube, true, 1, 0.7f, kNoLimit);
    for (size_t t = 0; t < cube.size() / 3; ++t)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(cube[3 * t + i].normal, smooth::face_normal(cube[3 * t], cube[3 * t + 1], cube[3 * t + 2]))
                << "corner " << 3 * t + i;

    // Faces within 60 degrees average: a ridge folded by 40 degrees.
    const float s = std::sin(0.349f), c = std::cos(0.349f);
    auto ridge = VertexBuilder().triangle({0, 0, 0}, {0, 1, 0}, {-c, 0, s}).triangle({0, 0, 0}, {c, 0, s}, {0, 1, 0}).build();
    smooth::curve(ridge, true, 1, 0.7f, kNoLimit);
    // The x parts cancel in the sum (0, 0, 2c), so the shared corner points straight along z.
    EXPECT_NEAR(ridge[0].normal[0], 0, 1e-6);
    EXPECT_NEAR(ridge[0].normal[2], 1, 1e-6);
    EXPECT_NEAR(ridge[2].normal[0], s, 1e-6);  // alone at its position
}

TEST(NormalPass, DegenerateFacesAddNothing) {
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    auto mesh = VertexBuilder()
                    .triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0})   // +z
                    .triangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0})   // no face normal
                    .triangle({0, 0, 0}, {0, 1, 0}, {-c, 0, s})  // tilted by 0.5 rad: within 60 degrees
                    .build();
    smooth::curve(mesh, true, 1, 0.7f, kNoLimit);
    EXPECT_EQ(mesh[3].normal, (Vec{0, 0, 0}));  // a zero own face takes nothing
    const Vec tilted = smooth::face_normal(mesh[6], mesh[7], mesh[8]);
    // The expected normal is the sum of (0, 0, 1) and the tilted face's normal. The face of no
    // area sits at the same position and must add nothing, not even a NaN from dividing by its
    // zero length.
    const Vec expected = smooth::normalized({tilted[0], tilted[1], 1 + tilted[2]});
    for (size_t k : {0, 6})
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(mesh[k].normal[i], expected[i], 1e-6) << k;
}

TEST(Curving, TessellatesInRowOrderWithInterpolatedAttributes) {
    // Corners at (0,0), (4,0) and (0,4): sample V(a, b) lies at (a, b).
    auto mesh = VertexBuilder()
                    .page(11, 12)
                    .flags(0x10)
                    .material(3)
                    .opacity(0.5f)
                    .uv({0, 0}, {8, 0}, {0, 8})
                    .normal({0, 0, 1})
                    .triangle({0, 0, 0}, {4, 0, 0}, {0, 4, 0})
                    .build();
    mesh[1].color = {1, 0, 0};
    mesh[2].page = 99;  // only corner 0's draw fields travel
    // All normals point along z and the strength is full, so an exact z of 0 below shows that a
    // flat triangle does not bulge.
    smooth::curve(mesh, false, 4, 1.0f, kNoLimit);
    ASSERT_EQ(mesh.size(), 16u * 3);
    // The walk goes through a from 0 to 3, and within it through b. Each step emits the upright
    // triangle and then the inverted one if it still fits, so the strips hold 7, 5, 3 and 1
    // triangles. Code that looks up samples by index depends on this order.
    const char* expected[16] = {
        "0,0 1,0 0,1", "1,0 1,1 0,1", "0,1 1,1 0,2", "1,1 1,2 0,2", "0,2 1,2 0,3", "1,2 1,3 0,3",
        "0,3 1,3 0,4", "1,0 2,0 1,1", "2,0 2,1 1,1", "1,1 2,1 1,2", "2,1 2,2 1,2", "1,2 2,2 1,3",
        "2,0 3,0 2,1", "3,0 3,1 2,1", "2,1 3,1 2,2", "3,0 4,0 3,1"};
    for (size_t t = 0; t < 16; ++t) {
        std::string got;
        for (size_t i = 0; i < 3; ++i) {
            const auto& p = mesh[3 * t + i].position;
            // Rounding gives text that can be compared; the two checks after it make sure that
            // rounding did not hide an offset.
            got += (i ? " " : "") + std::to_string(int(std::lround(p[0]))) + "," + std::to_string(int(std::lround(p[1])));
            EXPECT_NEAR(p[0], std::round(p[0]), 1e-6);
            EXPECT_NEAR(p[1], std::round(p[1]), 1e-6);
            EXPECT_EQ(p[2], 0.0f);
        }
        EXPECT_EQ(got, expected[t]) << "triangle " << t;
    }
    for (const Vertex& v : mesh) {
        EXPECT_EQ(v.page, 11u);
        EXPECT_EQ(v.palette, 12u);
        EXPECT_EQ(v.flags, 0x10u);
        EXPECT_EQ(v.material, 3u);
        EXPECT_EQ(v.opacity, 0.5f);
        EXPECT_NEAR(v.normal[2], 1, 1e-6);
        // The uv runs from 0 to 8 over a length of 4, so it is twice the position. The red of
        // corner 1 runs from 0 to 1 and is a quarter of it.
        EXPECT_NEAR(v.uv[0], 2 * v.position[0], 1e-5);
        EXPECT_NEAR(v.uv[1], 2 * v.position[1], 1e-5);
        EXPECT_NEAR(v.color[0], v.position[0] / 4, 1e-6);
    }
}

// When triangles are cut, leftover vertices are dropped: 5 vertices hold one triangle, and 2
// segments make 4 * 3 = 12 vertices of it. Two vertices hold none and leave an empty mesh.
TEST(Curving, CountsWholeTrianglesOnly) {
    const struct {
        size_t vertices, segments, expected;
    } cases[] = {{5, 2, 12}, {3, 3, 27}, {2, 2, 0}, {6, 4, 96}};
    const auto source = meshes::cube();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<Vertex> mesh(source.begin(), source.begin() + long(c.vertices));
        smooth::curve(mesh, true, c.segments, 0.7f, kNoLimit);
        EXPECT_EQ(mesh.size(), c.expected);
    }
}

// Whether every vertex lies in the plane of the input triangle it came from.
void expect_flat(const std::vector<Vertex>& input, const std::vector<Vertex>& output, size_t segments) {
    // Each input triangle yields one unbroken block of this many vertices, so k / per finds the
    // triangle a vertex came from.
    const size_t per = segments * segments * 3;
    ASSERT_EQ(output.size(), input.size() / 3 * per);
    for (size_t k = 0; k < output.size(); ++k) {
        const size_t t = k / per;
        const Vec n = smooth::face_normal(input[3 * t], input[3 * t + 1], input[3 * t + 2]);
        const auto& p = output[k].position;
        const auto& a = input[3 * t].position;
        // The offset from corner a along the face normal is the height above the triangle's plane.
        const float height = n[0] * (p[0] - a[0]) + n[1] * (p[1] - a[1]) + n[2] * (p[2] - a[2]);
        EXPECT_NEAR(height, 0, 1e-5) << "vertex " << k;
    }
}

TEST(Curving, StaysFlatWhereItShould) {
    const auto sphere = meshes::random_closed(3, 4, 6);
    auto flat = sphere;
    smooth::curve(flat, true, 3, 0.0f, kNoLimit);
    expect_flat(sphere, flat, 3);
    auto capped = sphere;
    smooth::curve(capped, true, 3, 0.7f, 0.0f);
    // No strength and no room to move must agree to the last bit, so a cap of 0 may not leave
    // rounding noise behind.
    EXPECT_TRUE(same_bytes(capped, flat));
    auto curved = sphere;
    smooth::curve(curved, true, 3, 0.7f, kNoLimit);
    // Guards the two checks above: this sphere does bulge when it is allowed to, so staying flat
    // there means something.
    EXPECT_FALSE(same_bytes(curved, flat));

    // A lone triangle has only border edges, tilted so no coordinate is 0.
    auto lone = VertexBuilder().triangle({0.1f, 0.2f, 0.3f}, {1.3f, 0.4f, -0.2f}, {0.2f, 1.1f, 0.9f}).build();
    auto out = lone;
    // With no neighbour across any edge there is nothing to curve towards, even at full strength.
    smooth::curve(out, true, 4, 1.0f, kNoLimit);
    expect_flat(lone, out, 4);
}

TEST(Curving, KeepsTheCapDistance) {
    const auto sphere = meshes::random_closed(5, 4, 6);
    auto loose = sphere, capped = sphere, flat = sphere;
    smooth::curve(loose, true, 4, 1.0f, kNoLimit);
    smooth::curve(capped, true, 4, 1.0f, 0.01f);
    // The flat version is the reference. All three meshes have the same sample at index k, so the
    // distance to it is how far curving moved that point.
    smooth::curve(flat, true, 4, 0.0f, kNoLimit);
    size_t at_cap = 0;
    for (size_t k = 0; k < capped.size(); ++k) {
        const float offset = distance(capped[k].position, flat[k].position);
        EXPECT_LE(offset, 0.01f + 1e-6f) << k;
        // A point that would move further than the cap must end exactly at the cap, not be pulled
        // back to flat. The margin up to 0.011 leaves out points too close to the cap to tell.
        if (distance(loose[k].position, flat[k].position) > 0.011f) {
            EXPECT_NEAR(offset, 0.01f, 1e-6f) << k;
            ++at_cap;
        }
    }
    // Without at least one capped point the loop would have proved nothing.
    EXPECT_GT(at_cap, 0u);
}

// Three faces: (A, B, C) facing +z, a second face on A-B and a third at A
// alone that tilts A's position normal along the edge.
std::vector<Vertex> hinge(Vec second_tip) {
    const Vec a{0, 0, 0}, b{1, 0, 0}, c{0.5f, 1, 0};
    // The second face lists the edge as B-A, the opposite way round, as two faces of one surface
    // do.
    return VertexBuilder().triangle(a, b, c).triangle(b, a, second_tip).triangle(a, {-1, 0, 1}, {-1, 1, 0}).build();
}

// The tessellated points of the first triangle on the segment A-B.
size_t points_on_ab(const std::vector<Vertex>& mesh, size_t segments) {
    // Neighbouring small triangles repeat their samples; the set counts each point on the edge
    // once.
    std::set<std::array<float, 2>> on;
    for (size_t k = 0; k < segments * segments * 3; ++k)
        if (mesh[k].position[1] == 0 && mesh[k].position[2] == 0) on.insert({mesh[k].position[0], 0});
    return on.size();
}

TEST(Curving, FoldedAndBorderEdgesStayStraight) {
    const struct {
        const char* name;
        std::vector<Vertex> mesh;
        bool straight;
    } cases[] = {
        {"folded back (dot -0.94)", hinge({0.5f, 0.8f, 0.3f}), true},
        {"a border edge", VertexBuilder().triangle({0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}).triangle({0, 0, 0}, {-1, 0, 1}, {-1, 1, 0}).build(), true},
        {"an open hinge (dot 0.8)", hinge({0.5f, -0.8f, -0.6f}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.mesh;
        smooth::curve(mesh, true, 4, 1.0f, kNoLimit);
        // Four segments put five points on a straight edge, at x 0, 0.25, 0.5, 0.75 and 1. A
        // curved edge lifts inner points off the line y = z = 0, so fewer are counted.
        EXPECT_EQ(points_on_ab(mesh, 4) == 5, c.straight);
    }
}

TEST(Curving, CarriesInfluencesAndRefusesAMismatchedList) {
    auto mesh = meshes::tetrahedron();
    std::vector<Influence> influences;
    // Joint 9 is common to all corners while the first joint differs from corner to corner, so a
    // blend has to merge one joint and keep the others apart.
    for (size_t k = 0; k < mesh.size(); ++k) influences.push_back({{uint8_t(k % 4), 9, 0, 0}, {0.75f, 0.25f, 0, 0}});
    auto short_list = influences;
    short_list.pop_back();
    auto untouched = mesh;
    // One influence too few means the list cannot be matched to the vertices, so the call leaves
    // both mesh and list as they were.
    smooth::curve_skinned(untouched, true, 3, 0.7f, kNoLimit, short_list);
    EXPECT_TRUE(same_bytes(untouched, mesh));
    EXPECT_EQ(short_list.size(), mesh.size() - 1);

    const auto before = influences;
    smooth::curve_skinned(mesh, true, 2, 0.7f, kNoLimit, influences);
    ASSERT_EQ(influences.size(), mesh.size());
    ASSERT_EQ(mesh.size(), 4u * 12);
    // Triangle 0's block: V(0,0) V(1,0) V(0,1) | V(1,0) V(1,1) V(0,1) |
    // V(0,1) V(1,1) V(0,2) | V(1,0) V(2,0) V(1,1).
    EXPECT_EQ(influences[0].key(), before[0].key());   // corner 0
    // Corner 1 is V(2,0), the second vertex of the fourth small triangle: 3 * 3 + 1 = 10.
    EXPECT_EQ(influences[10].key(), before[1].key());  // corner 1
    EXPECT_EQ(influences[8].key(), before[2].key());   // corner 2
    // V(1,0), halfway between corners 0 and 1: joint 9 gathers both.
    EXPECT_THAT(influences[1].joints, ::testing::ElementsAre(0, 1, 9, 0));
    // Joints 0 and 1 each get half of 0.75. Joint 9 gets half of 0.25 from both corners, and the
    // sum stays 1.
    EXPECT_THAT(influences[1].weights, ::testing::ElementsAre(0.375f, 0.375f, 0.25f, 0));
}

// A cube's 12 triangles grow with the square of the segments, so 4 segments give 192. Levels above
// 2 count as 2, as the row for 9 shows.
TEST(Detail, MapsLevelsToSegmentsAndStrength) {
    const struct {
        uint16_t level;
        size_t segments;
        float strength;
        size_t triangles;
    } cases[] = {{0, 1, 0.7f, 12}, {1, 2, 0.35f, 48}, {2, 4, 0.7f, 192}, {9, 4, 0.7f, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(smooth::detail(c.level).segments, c.segments);
        EXPECT_EQ(smooth::detail(c.level).strength, c.strength);
        auto mesh = meshes::cube();
        smooth::prepare(mesh, true, c.level);
        EXPECT_EQ(mesh.size(), c.triangles * 3);
        auto direct = meshes::cube();
        smooth::curve(direct, true, c.segments, c.strength, kNoLimit);
        // Equal bytes tie prepare to the segments and strength that detail reports for the same
        // level.
        EXPECT_TRUE(same_bytes(mesh, direct));
    }
}

}  // namespace
