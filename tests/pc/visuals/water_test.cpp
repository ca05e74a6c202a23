// Stage water: the flags and waterfall curving of a mesh, the open edges
// of tall waterfalls, and the spray particles drawn along them.
#include "pc/visuals/water.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "pc/settings/water.h"
#include "pc/visuals/smooth.h"
#include "tests/support/material_builder.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/pack_builder.h"
#include "tests/support/vertex_builder.h"

namespace {
namespace stage_water {

namespace water = morvek_pc::visuals::water;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::settings::water::Water;
using morvek_pc::visuals::models::Material;
using morvek_test::VertexBuilder;
using Mesh = std::vector<rm::Vertex>;
using Point = VertexBuilder::Point;

constexpr char kFall[] = "5c0f6524170fbf682675e1f2e19ec80c";
constexpr char kPool[] = "1f68658396c3266d7ecc51b987a9f15a";
constexpr char kOther[] = "00000000000000000000000000000000";
// A waterfall carries both bits and a plain surface carries WATER alone, so comparing under this
// mask tells the three outcomes apart: 0, WATER or both.
constexpr uint32_t kFalls = rm::WATER | rm::WATERFALL;

// Materials 1 to 4: the built-in waterfall and pool, an unlisted scrolling
// water texture, an unlisted plain one.
std::vector<Material> materials() {
    auto scrolling = morvek_test::scroll({0, 2}, 0, {64, 64});
    scrolling.flag = true;
    // The order here fixes the numbers in the constants below, which count from 1. A vertex with
    // material 0 therefore has no material, and 9 lies past the end of this list; the tests use
    // both.
    return {morvek_test::own_material(kFall, morvek_test::image(2, 2)),
            morvek_test::own_material(kPool, morvek_test::image(2, 2)),
            morvek_test::own_material("11111111111111111111111111111111", morvek_test::image(2, 2), scrolling),
            morvek_test::own_material(kOther, morvek_test::image(2, 2))};
}
constexpr uint32_t kFallMaterial = 1, kPoolMaterial = 2, kScrollMaterial = 3, kPlainMaterial = 4;

Water settings(uint16_t detail) {
    Water w;
    w.enabled = true;
    w.detail = detail;
    return w;
}

// A steep triangle (a wall facing -z) and a level one, of a material.
Mesh steep(uint32_t material, float x = 0, uint32_t flags = 0) {
    // The edges (100, 0, 0) and (0, -100, 0) have the cross product (0, 0, -10000), so the normal
    // has no Y part at all. The offset x only slides the triangle sideways, which keeps several of
    // them from sharing corners.
    return VertexBuilder().material(material).flags(flags).triangle({x, 0, 0}, {x + 100, 0, 0}, {x, -100, 0}).build();
}
Mesh level(uint32_t material) {
    // Here the cross product is (0, -10000, 0): the normal lies wholly along Y, the opposite
    // extreme from the steep triangle.
    return VertexBuilder().material(material).triangle({0, 0, 0}, {100, 0, 0}, {0, 0, 100}).build();
}
Mesh joined(std::vector<Mesh> parts) {
    Mesh out;
    for (const Mesh& m : parts) out.insert(out.end(), m.begin(), m.end());
    return out;
}
// Keeps only the two water bits, so other flags on a vertex cannot disturb the comparison.
std::vector<uint32_t> flags_of(const Mesh& mesh) {
    std::vector<uint32_t> out;
    for (const auto& v : mesh) out.push_back(v.flags & kFalls);
    return out;
}
std::vector<uint32_t> triangle_flags(std::initializer_list<uint32_t> per_triangle) {
    std::vector<uint32_t> out;
    for (uint32_t f : per_triangle) out.insert(out.end(), {f, f, f});
    return out;
}

// A listed texture takes its kind from the rule whatever its slope; only an unlisted scrolling one
// is judged by its face normal. Detail 0 also shows flagging without curving: same vertices, same
// order, budget unspent.
TEST(WaterPrepare, ClassifiesEachTriangleByItsFirstMaterialWithDetailZeroKeepingTheList) {
    const float root3 = 1.7320507764816284f;  // (0, -1, root3) has length 2 exactly
    const Mesh half = VertexBuilder().material(kScrollMaterial).triangle({0, 0, 0}, {1, 0, 0}, {0, root3, 1}).build();
    // Guards the boundary case: if rounding gave a value just beside 0.5, that case would no
    // longer test the limit itself.
    ASSERT_EQ(std::abs(morvek_pc::visuals::smooth::face_normal(half[0], half[1], half[2])[1]), 0.5f);
    // Three points on one line have a zero cross product, so the face has no direction to judge.
    // The case pins down that it counts as a waterfall.
    const Mesh degenerate =
        VertexBuilder().material(kScrollMaterial).triangle({0, 0, 0}, {50, 0, 0}, {100, 0, 0}).build();
    // One entry overrides a built-in texture and the other names a texture without a built-in
    // rule. The same pack goes into each case, and use_pack alone decides whether it has an
    // effect.
    const auto pack = morvek_test::PackBuilder()
                          .water(kPool, water::Kind::Off)
                          .water(kOther, water::Kind::Surface)
                          .build();
    struct Case {
        const char* name;
        Mesh mesh;
        bool use_pack;
        std::vector<uint32_t> flags;
    };
    // In the first case the level waterfall texture stays a waterfall and the steep pool stays a
    // surface, so slope does not override a listed kind. The last three triangles stay unflagged:
    // a plain unlisted texture, no material, and a number past the list.
    const Case cases[] = {
        {"built-in kinds, the steep unlisted scroll falls, plain and none untouched",
         joined({level(kFallMaterial), steep(kPoolMaterial), steep(kScrollMaterial), level(kScrollMaterial),
                 steep(kPlainMaterial), steep(0), steep(9)}),
         false, triangle_flags({kFalls, rm::WATER, kFalls, rm::WATER, 0, 0, 0})},
        {"the pack's off takes a built-in texture out, slope and all", steep(kPoolMaterial), true, {0, 0, 0}},
        {"a pack-only identity adds a rule", steep(kPlainMaterial), true, triangle_flags({rm::WATER})},
        {"the pack unused", joined({steep(kPoolMaterial), steep(kPlainMaterial)}), false,
         triangle_flags({rm::WATER, 0})},
        {"a normal of |Y| 0.5 is a surface", half, false, triangle_flags({rm::WATER})},
        {"a degenerate scrolling face falls", degenerate, false, triangle_flags({kFalls})},
    };
    const auto mats = materials();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = c.mesh;
        // This copies the first vertex, which in most cases belongs to a triangle that does get
        // flagged. A loop that ran over the incomplete triangle would therefore show up as a
        // nonzero last flag.
        mesh.push_back(c.mesh.front());  // a trailing partial triangle stays as it is
        uint64_t budget = 1000;
        water::prepare(mesh, mats, water::rules(pack, c.use_pack), settings(0), budget);
        ASSERT_EQ(mesh.size(), c.mesh.size() + 1);
        EXPECT_EQ(budget, 1000u);
        auto flags = flags_of(mesh);
        EXPECT_EQ(flags.back(), 0u);
        flags.pop_back();
        EXPECT_EQ(flags, c.flags);
        // With the two water bits cleared, each vertex must equal its input at the same index, so
        // prepare may neither reorder the mesh nor alter another field at this detail.
        for (size_t i = 0; i < c.mesh.size(); ++i) {
            auto unflagged = mesh[i];
            unflagged.flags &= ~kFalls;
            EXPECT_EQ(unflagged, c.mesh[i]) << "vertex " << i;
        }
    }
}

// The waterfall `mesh` curved as a group: the sheet, then its normals.
Mesh curved(Mesh mesh, size_t segments) {
    namespace smooth = morvek_pc::visuals::smooth;
    // Both passes work in place and their order matters. The normals are cleared between them so
    // that those left by the first pass do not reach the second, which runs with one segment. The
    // tests compare bytes, so these arguments have to agree with what prepare does.
    smooth::curve(mesh, true, segments, 1.0f, 250.0f);
    for (auto& v : mesh) v.normal = {0, 0, 0};
    smooth::curve(mesh, true, 1, 0.699999988f, std::numeric_limits<float>::infinity());
    return mesh;
}

Mesh flagged(Mesh mesh, uint32_t flags) {
    for (auto& v : mesh) v.flags |= flags;
    return mesh;
}

// Vertices outside waterfalls come first and cost nothing. Waterfall groups follow in the order
// opaque, translucent, additive, whatever the input order, and each is either curved whole or left
// whole.
TEST(WaterPrepare, WaterfallsAreCurvedByGroupInKeyOrderWhileTheBudgetPays) {
    const auto mats = materials();
    const auto rules = water::rules({}, false);
    // Two triangles of mode 0 (96 at detail 1), one translucent, one of
    // mode 1 (48 each).
    const Mesh opaque = joined({steep(kFallMaterial, 0), steep(kFallMaterial, 1000)});
    // Same place and material as the first opaque triangle; only the translucent flag differs, and
    // that alone puts it in another group.
    const Mesh clear = steep(kFallMaterial, 0, rm::TRANSLUCENT);
    Mesh additive = steep(kFallMaterial, 500);
    for (auto& v : additive) v.page = 1u << 5;  // semi-transparency mode 1
    const Mesh pool = level(kPoolMaterial);
    // Input order: mode 1, a pool, translucent mode 0, opaque mode 0.
    const Mesh input = joined({additive, pool, clear, opaque});

    struct Case {
        const char* name;
        uint16_t detail;
        uint64_t budget;
        uint64_t left;
        Mesh expected;
    };
    // A group costs its vertex count after curving: 16 times the input with four segments, 64
    // times with eight. At detail 1 a budget of 60 cannot pay 96 for the opaque group, pays 48 for
    // the translucent one, and the 12 left do not cover the additive one. At detail 2 the cheapest
    // group costs 3 * 64 = 192, so 191 buys nothing, while 64 * 12 = 768 pays for all twelve
    // waterfall vertices exactly.
    const Case cases[] = {
        {"every group paid", 1, 1000, 1000 - 96 - 48 - 48,
         joined({flagged(pool, rm::WATER), curved(flagged(opaque, kFalls), 4), curved(flagged(clear, kFalls), 4),
                 curved(flagged(additive, kFalls), 4)})},
        {"too dear: kept as they are, after the rest, in key order", 2, 191, 191,
         joined({flagged(pool, rm::WATER), flagged(opaque, kFalls), flagged(clear, kFalls), flagged(additive, kFalls)})},
        {"a later group fits what an earlier could not", 1, 60, 12,
         joined({flagged(pool, rm::WATER), flagged(opaque, kFalls), curved(flagged(clear, kFalls), 4),
                 flagged(additive, kFalls)})},
        {"eight segments from detail 2", 2, 64 * 12, 0,
         joined({flagged(pool, rm::WATER), curved(flagged(opaque, kFalls), 8), curved(flagged(clear, kFalls), 8),
                 curved(flagged(additive, kFalls), 8)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = input;
        uint64_t budget = c.budget;
        water::prepare(mesh, mats, rules, settings(c.detail), budget);
        EXPECT_EQ(budget, c.left);
        // The comparison covers the whole mesh in sequence, so a group in the wrong place fails
        // just as a wrong vertex does.
        EXPECT_TRUE(morvek_test::meshes::same_bytes(mesh, c.expected)) << mesh.size() << " vertices";
    }
}

// The cost is 30 * 16 = 480 with four segments and 30 * 64 = 1920 with eight; detail 3 adds
// nothing over detail 2.
TEST(WaterPrepare, AGroupOfThirtyVerticesCosts480AtDetailOneAnd1920Above) {
    Mesh fall;
    // Triangles are 100 wide and placed 200 apart, so no two of them touch, yet they are still
    // charged as one group.
    for (int i = 0; i < 10; ++i) fall = joined({fall, steep(kFallMaterial, float(200 * i))});
    ASSERT_EQ(fall.size(), 30u);
    for (const auto& [detail, cost] : {std::pair<uint16_t, uint64_t>{1, 480}, {2, 1920}, {3, 1920}}) {
        // An exact budget is enough and ends at 0. One less leaves both the budget and the 30
        // vertices as they were, with no part of the group curved.
        for (const uint64_t budget : {cost, cost - 1}) {
            Mesh mesh = fall;
            uint64_t left = budget;
            water::prepare(mesh, materials(), water::rules({}, false), settings(detail), left);
            EXPECT_EQ(left, budget == cost ? 0 : budget) << detail;
            EXPECT_EQ(mesh.size(), budget == cost ? cost : 30u) << detail;
        }
    }
}

// ---- Spray edges --------------------------------------------------------

// A vertical sheet facing -z from x0 to x1, its top at y `top` and its foot
// at y 0, as two triangles sharing the diagonal.
Mesh sheet(float x0, float x1, float top, uint32_t flags = kFalls) {
    // Y grows downward, so a higher top is a more negative number: top -1000 gives a sheet 1000
    // tall.
    return VertexBuilder().flags(flags).quad({x0, top, 0}, {x1, top, 0}, {x1, 0, 0}, {x0, 0, 0}).build();
}
// Swapping the second and third corners turns each triangle's winding round, giving the back of
// the same sheet.
Mesh reversed(Mesh mesh) {
    for (size_t t = 0; t + 3 <= mesh.size(); t += 3) std::swap(mesh[t + 1], mesh[t + 2]);
    return mesh;
}

TEST(WaterSpray, TheOpenSidesAndTheFootOfTallWaterfallsEmit) {
    using water::Edge;
    const Point top_left{0, -1000, 0}, top_right{200, -1000, 0}, foot_right{200, 0, 0}, foot_left{0, 0, 0};
    // Key order: the top left, then the foot left, then the top right; the
    // diagonal is interior and the top level edge does not emit.
    const std::vector<Edge> expected{{foot_left, top_left, false}, {foot_right, foot_left, true},
                                     {top_right, foot_right, false}};
    const Mesh once = sheet(0, 200, -1000);
    EXPECT_EQ(water::Spray::create(once).edges, expected);
    // With the back added, each edge occurs twice at the same place. The sides and foot must still
    // count as open, so a plain count of uses is not enough to call an edge shared.
    EXPECT_EQ(water::Spray::create(joined({once, reversed(once)})).edges, expected);
    // Other triangles count for nothing.
    EXPECT_EQ(water::Spray::create(joined({sheet(0, 200, -1000, rm::WATER), once})).edges, expected);

    struct Case {
        const char* name;
        Mesh mesh;
        size_t edges;
    };
    // Height must exceed 500, so 500 itself gives nothing. Edge length has an inclusive limit of
    // 30: the 29-unit foot goes, but both tall sides remain, leaving 2.
    const Case cases[] = {
        {"500 tall", sheet(0, 200, -500), 0},
        {"501 tall", sheet(0, 200, -501), 3},
        {"a 29-unit foot is dropped", sheet(0, 29, -1000), 2},
        {"a 30-unit foot stays", sheet(0, 30, -1000), 3},
        {"no waterfall", sheet(0, 200, -1000, rm::WATER), 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(water::Spray::create(c.mesh).edges.size(), c.edges) << c.name;
}

TEST(WaterSpray, AFootEdgeMustLieWithinAHundredOfTheLowestPoint) {
    // A second sheet hung below the first by 150, joined at one corner: the
    // first sheet's foot is now 150 above the lowest point.
    const Mesh upper = sheet(0, 200, -1000);
    // The triangle touches the sheet only at (0, 0, 0) and reaches down to y 150. Its own level
    // edge also lies at y 0, so it is no nearer the lowest point than the sheet's foot.
    const Mesh lower = VertexBuilder().flags(kFalls).triangle({0, 0, 0}, {-300, 150, 0}, {-300, 0, 0}).build();
    const auto edges = water::Spray::create(joined({upper, lower})).edges;
    EXPECT_TRUE(std::none_of(edges.begin(), edges.end(), [](const water::Edge& e) { return e.bottom; }));
    // The same sheet alone still has three edges, so it is the piece hanging below that changes
    // the result.
    EXPECT_EQ(water::Spray::create(upper).edges.size(), 3u);
}

// ---- Spray particles ----------------------------------------------------

Water spraying(uint16_t detail = 1, uint16_t flow = 100) {
    Water w = settings(detail);
    w.spray = 100;
    w.flow = flow;
    return w;
}

// Each particle is a quad drawn as two separate triangles, six vertices without an index list.
size_t particles(const morvek_pc::render_effects::Geometry& g) { return g.vertices.size() / 6; }

// At equal length 1000 a side gives 4 particles and a foot 12. Detail 0 lowers the foot to 8,
// detail 2 does not raise it above 12, and an edge one unit long still gives one.
TEST(WaterSpray, ParticlesPerEdgeFollowItsLengthAndTheDetailCap) {
    const glm::mat4 eye(1.0f);  // at the origin looking along +z
    const water::Edge side{{0, -1000, 1000}, {0, 0, 1000}, false};
    const water::Edge foot{{0, 0, 1000}, {1000, 0, 1000}, true};
    const water::Spray sides{{side}}, feet{{foot}};
    EXPECT_EQ(particles(sides.geometry(1.0f, eye, spraying())), 4u);
    EXPECT_EQ(particles(feet.geometry(1.0f, eye, spraying())), 12u);
    EXPECT_EQ(particles(feet.geometry(1.0f, eye, spraying(0))), 8u);
    EXPECT_EQ(particles(water::Spray{{{{0, 0, 1000}, {0, 0, 1001}, false}}}.geometry(1.0f, eye, spraying())), 1u);

    const auto g = feet.geometry(1.0f, eye, spraying(2));
    EXPECT_EQ(particles(g), 12u);
    ASSERT_EQ(g.batches.size(), 1u);
    // All particles share one batch: 12 * 6 = 72 vertices.
    EXPECT_EQ(g.batches[0], (morvek_pc::render_effects::Batch{{0, 72}, 5}));
    for (const auto& v : g.vertices) {
        EXPECT_EQ(v.flags, 18480u);
        EXPECT_EQ(v.color, (std::array<float, 3>{0.649999976f, 0.720000029f, 0.779999971f}));
        EXPECT_GE(v.opacity, 0.0f);
        EXPECT_LE(v.opacity, 0.25f * 100 / 120);
    }
}

TEST(WaterSpray, AParticleAtHalfItsLife) {
    // Particle 0 of edge 0: seed 0, so placed at a with angle 0; at t0 = 0.5
    // its life is 0.5 and its age 0.8.
    const water::Edge side{{100, -1000, 2000}, {100, 0, 2000}, false};
    const auto g = water::Spray{{side}}.geometry(0.25f, glm::mat4(1.0f), spraying(1, 400));
    ASSERT_GE(g.vertices.size(), 6u);
    // Worked through: age 0.8, half size 120 * 0.8 + 12 = 108, and centre x 100 + 144 = 244.
    // Centre y is -1000 + 240 + 115.2 = -644.8, where the squared term pulls the particle down.
    // The quad thus spans x 136 to 352 and y -752.8 to -536.8.
    const float age = 0.5f * 1.60000002f;
    const float half = 120.0f * age + 12.0f;
    const Point centre{100 + 180.0f * age, -1000 + 300.0f * age + 180.0f * (age * age), 2000};
    // Right is +x and up is -y for a camera looking along +z.
    const std::array<Point, 6> corners{{{centre[0] - half, centre[1] + half, 2000},
                                        {centre[0] + half, centre[1] + half, 2000},
                                        {centre[0] - half, centre[1] - half, 2000},
                                        {centre[0] + half, centre[1] + half, 2000},
                                        {centre[0] + half, centre[1] - half, 2000},
                                        {centre[0] - half, centre[1] - half, 2000}}};
    const std::array<std::array<float, 2>, 6> uv{{{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (size_t k = 0; k < 6; ++k) {
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(g.vertices[k].position[axis], corners[k][axis], 0.01f) << k << " " << axis;
        EXPECT_EQ(g.vertices[k].uv, uv[k]);
        EXPECT_FLOAT_EQ(g.vertices[k].opacity, 0.25f * 100 / 360);
    }
}

TEST(WaterSpray, SwitchesRangeAndFlow) {
    const glm::mat4 eye(1.0f);
    const water::Spray near{{{{0, -1000, 1000}, {0, 0, 1000}, false}}};
    Water off = spraying();
    off.enabled = false;
    Water none = spraying();
    none.spray = 0;
    // Switched off, or with a spray of 0, the result has no batch at all, unlike the edge out of
    // range below, which still yields a batch with no vertices.
    for (const Water& w : {off, none}) {
        const auto g = near.geometry(1.0f, eye, w);
        EXPECT_TRUE(g.vertices.empty());
        EXPECT_TRUE(g.batches.empty());
    }
    // Beyond 25,000: one empty batch.
    const water::Spray far{{{{0, -1000, 26000}, {0, 0, 26000}, false}}};
    const auto empty = far.geometry(1.0f, eye, spraying());
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(empty.batches, (std::vector<morvek_pc::render_effects::Batch>{{{0, 0}, 5}}));
    // Flow 0 stands still; flow moves.
    EXPECT_EQ(near.geometry(0.0f, eye, spraying(1, 0)).vertices, near.geometry(37.5f, eye, spraying(1, 0)).vertices);
    EXPECT_NE(near.geometry(0.0f, eye, spraying()).vertices, near.geometry(0.5f, eye, spraying()).vertices);
}

TEST(WaterSpray, OnlyTheThirtyTwoNearestEdgesEmit) {
    // Eight far side edges about x 20,000 listed among 32 near ones about
    // x 1,000, all within reach.
    water::Spray spray;
    for (int k = 0; k < 40; ++k) {
        // Every fifth edge is far, so the first 32 in the list include seven far ones, and taking
        // edges in list order would fail. Near edges run from x 1010 to 1390, far ones from 20000
        // to 23500.
        const float x = k % 5 == 0 ? 20000.0f + 100.0f * float(k) : 1000.0f + 10.0f * float(k);
        spray.edges.push_back({{x, -1000, 0}, {x, 0, 0}, false});
    }
    const auto g = spray.geometry(1.0f, glm::mat4(1.0f), spraying());
    // Each side is 1000 long and gives 4 particles at detail 1, so 32 edges make 128.
    EXPECT_EQ(particles(g), 32u * 4);
    // Drift and size keep a particle within 500 of its edge.
    for (const auto& v : g.vertices) EXPECT_LT(v.position[0], 2000);
}

}  // namespace stage_water
}  // namespace
