/*
 * Checks mesh refinement, in which each level splits a triangle into four and moves the points
 * towards their Loop positions, within a damping and a cap. The whole vertex cost is taken from a
 * caller's budget before any work, and a mesh that cannot pay is left as it was. Skin influences,
 * when given, run parallel to the vertices and are split with them. The small meshes have results
 * that can be worked out by hand; the random closed ones check rules that hold for any shape.
 */
#include "pc/visuals/refine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "pc/visuals/smooth.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
namespace meshes = morvek_test::meshes;
using morvek_pc::render_mesh::Vertex;
using morvek_pc::visuals::appearance::skin::Influence;
using morvek_test::VertexBuilder;
using Vec = std::array<float, 3>;

using morvek_test::meshes::same_bytes;

// Neighbouring vertices get different main joints but share joint 14, so blends show both a joint
// that fades out and one that stays. The weights add up to 1.
std::vector<Influence> influences_for(size_t count) {
    std::vector<Influence> out;
    for (size_t k = 0; k < count; ++k) out.push_back({{uint8_t(k % 5), 14, 0, 0}, {0.75f, 0.25f, 0, 0}});
    return out;
}

// Each level multiplies the vertices by four, so the cost is 12 · 4 = 48 for one level, 192 for
// two and 768 for three. Levels above three are treated as three. An empty influence list means an
// unskinned mesh and is accepted, but a list of any other wrong length stops the work before the
// budget is charged.
TEST(Refine, ChargesTheWholeCostFirstOrDoesNothing) {
    const auto tetra = meshes::tetrahedron();  // 12 vertices
    const struct {
        const char* name;
        uint16_t levels;
        size_t budget;
        size_t influence_count;
        size_t vertices;  // 12 when left alone
        size_t budget_after;
    } cases[] = {
        {"level 0", 0, 1000, 12, 12, 1000},
        {"one level, exact budget", 1, 48, 12, 48, 0},
        {"one level, one short", 1, 47, 12, 12, 47},
        {"two levels", 2, 1000, 0, 192, 808},
        {"five levels act as three", 5, 768, 12, 768, 0},
        {"three levels, one short", 3, 767, 0, 12, 767},
        {"a mismatched influence list", 1, 1000, 11, 12, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = tetra;
        auto influences = influences_for(c.influence_count);
        const auto before = influences;
        size_t budget = c.budget;
        refine::refine(mesh, c.levels, 0.05f, budget, false, influences);
        EXPECT_EQ(budget, c.budget_after);
        EXPECT_EQ(mesh.size(), c.vertices);
        if (c.vertices == 12) {
            EXPECT_TRUE(same_bytes(mesh, tetra));
            EXPECT_EQ(influences, before);
        } else {
            EXPECT_EQ(influences.size(), before.empty() ? 0 : c.vertices);
        }
    }
}

// The price is worked out from all vertices, the output from whole triangles. Five vertices at two
// levels cost 5 · 16 = 80, but only the first three form a triangle, which gives 3 · 16 = 48. With
// one or two vertices the mesh ends up empty and the budget is still charged.
TEST(Refine, ShortMeshesArePaidForAndDropTheirTrailingVertices) {
    const auto cube = meshes::cube();
    const struct {
        size_t vertices;
        uint16_t levels;
        size_t out;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {4, 1, 12}, {5, 2, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<Vertex> mesh(cube.begin(), cube.begin() + long(c.vertices));
        auto influences = influences_for(c.vertices);
        size_t budget = 1000;
        refine::refine(mesh, c.levels, 0.05f, budget, false, influences);
        // Shifting by twice the level count is 4 to the power of the levels.
        EXPECT_EQ(budget, 1000 - c.vertices * (size_t{1} << (2 * c.levels)));
        EXPECT_EQ(mesh.size(), c.out);
        EXPECT_EQ(influences.size(), c.out);
    }
}

// The four triangles come out as A AB CA, AB B BC, CA BC C and AB BC CA: one at each corner, then
// the middle one. Other tests here index into this order, which puts the corners at 0, 4 and 8 of
// each twelve.
TEST(Refine, AFlatSquareSplitsAtMidpointsInTheOutputOrder) {
    auto mesh = meshes::flat_square();
    for (size_t k = 0; k < mesh.size(); ++k) {
        mesh[k].flags = uint32_t(k + 1);
        mesh[k].material = uint32_t(10 + k);
        mesh[k].opacity = float(k);
        mesh[k].color = {float(k), 0, 1};
        mesh[k].uv = {float(2 * k), 4};
        mesh[k].normal = {0, 1, 0};
    }
    const auto input = mesh;
    size_t budget = 1 << 20;
    refine::prepare(mesh, 1, 0.05f, budget);
    ASSERT_EQ(mesh.size(), 24u);
    // Triangle (A, B, C) = ((0,0,0), (0,0,1), (1,0,1)).
    const Vec expected[12] = {{0, 0, 0},   {0, 0, 0.5f},   {0.5f, 0, 0.5f}, {0, 0, 0.5f},
                              {0, 0, 1},   {0.5f, 0, 1},   {0.5f, 0, 0.5f}, {0.5f, 0, 1},
                              {1, 0, 1},   {0, 0, 0.5f},   {0.5f, 0, 1},    {0.5f, 0, 0.5f}};
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(mesh[k].position, expected[k]) << k;
    // Second triangle: the diagonal's coplanar Loop point is its midpoint.
    EXPECT_EQ(mesh[12 + 1].position, (Vec{0.5f, 0, 0.5f}));
    EXPECT_EQ(mesh[12 + 5].position, (Vec{1, 0, 0.5f}));
    // Which corner each of the twelve takes its fields from: A B C = 0 1 2.
    const size_t source[12] = {0, 0, 2, 0, 1, 1, 2, 1, 2, 0, 1, 2};
    // A midpoint takes its whole fields from the edge's first-named end: AB from A, BC from B and
    // CA from C. Flags and materials cannot be averaged, and opacity is copied in the same way.
    for (size_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mesh[k].flags, input[source[k]].flags);
        EXPECT_EQ(mesh[k].material, input[source[k]].material);
        EXPECT_EQ(mesh[k].opacity, input[source[k]].opacity);
        EXPECT_EQ(mesh[k].normal, (Vec{0, 1, 0}));  // recomputed: the face's normal
    }
    // Colour and uv are averaged over the edge's ends. The corners' reds are 0, 1 and 2, so AB
    // gets 0.5 and CA gets 1; the u values of B and C are 2 and 4, so BC gets 3.
    EXPECT_EQ(mesh[1].color, (Vec{0.5f, 0, 1}));         // AB
    EXPECT_EQ(mesh[5].uv, (std::array<float, 2>{3, 4}));  // BC
    EXPECT_EQ(mesh[2].color, (Vec{1, 0, 1}));            // CA
    EXPECT_EQ(mesh[0].color, input[0].color);
}

TEST(Refine, MovesTetrahedronCornersTowardsTheirLoopPoints) {
    const auto tetra = meshes::tetrahedron();
    // β = 3/16 for three neighbours: the Loop point of p is 7/16 p + 3/16 of
    // the other three corners, i.e. p/4 here (the corners sum to zero), so
    // an undamped corner would move 3/4 of its distance from the centre.
    const struct {
        const char* name;
        float factor;  // extent 2
        float moved;   // how far each corner moves
    } cases[] = {{"damped", 10.0f, 0.7f * 0.75f * std::sqrt(3.0f)}, {"capped", 0.1f, 0.2f}};
    // The cap is the factor times the mesh's extent. With 10 it is 20 and never reached, so a
    // corner moves 0.7 · 0.75 · √3, about 0.91. With 0.1 it is 0.2, which is less than that and
    // decides the distance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = tetra;
        size_t budget = 1000;
        refine::prepare(mesh, 1, c.factor, budget);
        for (size_t t = 0; t < 4; ++t)
            for (size_t i = 0; i < 3; ++i) {
                const Vec& p = tetra[3 * t + i].position;
                const Vec& q = mesh[12 * t + 4 * i].position;
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                // Straight towards the centre.
                for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p[k] * (1 - c.moved / length), 1e-6);
            }
    }
    // An edge point: 3/8 of its ends and 1/8 of the two opposite corners,
    // damped: the midpoint of (1,1,1)-(1,-1,-1) is (1,0,0); its Loop point is
    // (3/4 - 1/4, 0, 0), so it moves 0.7 · 1/2 inwards.
    auto mesh = tetra;
    size_t budget = 1000;
    refine::prepare(mesh, 1, 10.0f, budget);
    EXPECT_NEAR(mesh[1].position[0], 1 - 0.35f, 1e-6);
    EXPECT_NEAR(mesh[1].position[1], 0, 1e-6);
    EXPECT_NEAR(mesh[1].position[2], 0, 1e-6);
}

// Heights must be the plain means of the edge ends, and corners must keep theirs bit for bit.
TEST(Refine, PreserveHeightKeepsEveryY) {
    const auto sphere = meshes::random_closed(9, 4, 6);
    auto mesh = sphere;
    size_t budget = 1 << 20;
    std::vector<Influence> none;
    refine::refine(mesh, 1, 0.05f, budget, true, none);
    // The same sphere without the flag shows that heights would otherwise move; if they never did,
    // the comparison above would prove nothing.
    auto moved = sphere;
    refine::refine(moved, 1, 0.05f, budget, false, none);
    size_t y_changes = 0;
    for (size_t t = 0; t < sphere.size() / 3; ++t) {
        const float a = sphere[3 * t].position[1], b = sphere[3 * t + 1].position[1], c = sphere[3 * t + 2].position[1];
        const float expected[12] = {a, (a + b) * 0.5f, (c + a) * 0.5f, (a + b) * 0.5f, b, (b + c) * 0.5f,
                                    (c + a) * 0.5f, (b + c) * 0.5f, c, (a + b) * 0.5f, (b + c) * 0.5f, (c + a) * 0.5f};
        for (size_t k = 0; k < 12; ++k) {
            EXPECT_EQ(mesh[12 * t + k].position[1], expected[k]) << t << " " << k;
            if (moved[12 * t + k].position[1] != expected[k]) ++y_changes;
        }
    }
    EXPECT_GT(y_changes, 0u);
    // The three-level shortcut.
    auto three = sphere, direct = sphere;
    auto influences = influences_for(sphere.size()), direct_influences = influences;
    // Both calls draw on the same budget, so what is left must cover 64 times the sphere's
    // vertices twice. If it ran short, a mesh would be left unrefined.
    refine::preserve_height(three, 0.05f, budget, influences);
    refine::refine(direct, 3, 0.05f, budget, true, direct_influences);
    EXPECT_TRUE(same_bytes(three, direct));
    EXPECT_EQ(influences, direct_influences);
}

TEST(Refine, FoldsAreCreases) {
    // A square seen from both sides: every border edge has two faces with
    // opposite normals, so nothing moves and the result is plain midpoint
    // subdivision.
    auto sheet = meshes::flat_square();
    // Swapping the last two corners turns each copy to face the other way while it keeps the same
    // three edges.
    for (size_t t = 0; t < 2; ++t) sheet.insert(sheet.end(), {sheet[3 * t], sheet[3 * t + 2], sheet[3 * t + 1]});
    size_t budget = 1000;
    refine::prepare(sheet, 1, 1.0f, budget);
    ASSERT_EQ(sheet.size(), 48u);
    for (const Vertex& v : sheet) {
        EXPECT_EQ(v.position[1], 0.0f);
        for (size_t k : {0, 2}) EXPECT_EQ(std::fmod(v.position[k], 0.5f), 0.0f) << v.position[k];
    }
    // Two faces folded flat onto each other: their shared edge splits at its
    // midpoint.
    auto pair = meshes::folded_pair();
    // Uses what the sheet left of the budget, 1000 - 48 = 952. Both triangles name the shared edge
    // first, so its midpoint is at index 1 of each twelve.
    refine::prepare(pair, 1, 1.0f, budget);
    EXPECT_EQ(pair[1].position, (Vec{0.5f, 0, 0}));
    EXPECT_EQ(pair[12 + 1].position, (Vec{0.5f, 0, 0}));
}

// A triangle without area still costs and multiplies like any other, 6 · 16 = 96 vertices after
// two levels. It has no direction to normalise, so its normals must come out as zero and not as
// NaN.
TEST(Refine, CoincidentPointsStayButStillMultiply) {
    std::vector<Vertex> mesh = VertexBuilder().triangle({2, -3, 5}, {2, -3, 5}, {2, -3, 5}).build();
    mesh.insert(mesh.end(), mesh.begin(), mesh.end());
    size_t budget = 1000;
    refine::prepare(mesh, 2, 0.5f, budget);
    ASSERT_EQ(mesh.size(), 6u * 16);
    for (const Vertex& v : mesh) {
        EXPECT_EQ(v.position, (Vec{2, -3, 5}));
        EXPECT_EQ(v.normal, (Vec{0, 0, 0}));
    }
}

// Corners keep their influences although their positions move. A midpoint blends its edge's two
// ends half and half, in the same order of twelve as the vertices, so the two lists stay parallel.
TEST(Refine, CornersKeepTheirInfluencesAndMidpointsMixTheirEnds) {
    auto mesh = meshes::tetrahedron();
    auto influences = influences_for(mesh.size());
    const auto before = influences;
    size_t budget = 1000;
    refine::refine(mesh, 1, 0.05f, budget, false, influences);
    ASSERT_EQ(influences.size(), 48u);
    for (size_t t = 0; t < 4; ++t) {
        const Influence& a = before[3 * t];
        const Influence& b = before[3 * t + 1];
        const Influence& c = before[3 * t + 2];
        const Influence ab = Influence::blend({a, b, c}, {0.5f, 0.5f, 0});
        const Influence bc = Influence::blend({a, b, c}, {0, 0.5f, 0.5f});
        const Influence ca = Influence::blend({a, b, c}, {0.5f, 0, 0.5f});
        const Influence expected[12] = {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca};
        for (size_t k = 0; k < 12; ++k) EXPECT_EQ(influences[12 * t + k].key(), expected[k].key()) << t << " " << k;
    }
    // Joint 14 carries 0.25 at both ends, so it stays at 0.25 between them.
    EXPECT_THAT(influences[1].weights, ::testing::ElementsAre(0.375f, 0.375f, 0.25f, 0));
}

// The normals are worked out again from the refined shape. The squared length is compared, which
// is close enough to 1 for a unit vector and needs no root.
TEST(Refine, EveryVertexEndsWithAUnitNormal) {
    auto mesh = meshes::random_closed(4, 5, 7);
    for (Vertex& v : mesh) v.normal = {0, 1, 0};  // replaced: refinement writes zero normals
    size_t budget = 1 << 20;
    refine::prepare(mesh, 2, 0.05f, budget);
    for (const Vertex& v : mesh) {
        const float length2 = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
        EXPECT_NEAR(length2, 1, 1e-5);
    }
}

}  // namespace
