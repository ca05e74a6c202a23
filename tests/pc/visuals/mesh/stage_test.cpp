/*
 * Checks how model faces become lists of triangle vertices, from one face up to the whole static
 * stage and its shadow casters. The first tests pin down the split into triangles, colour scaling,
 * flags and rounding of a single face; the next ones show which faces the visible and the caster
 * form keep and when a model set replaces them. The stage tests then rely on vertex counts: each
 * kit model gives three vertices when only its opaque triangle is drawn and six when both are.
 */
#include "pc/visuals/mesh/stage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/model_set_fake.h"

namespace {

namespace rm = morvek_pc::render_mesh;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_core::math::Matrix;
using ::testing::ElementsAre;

// Four corners pass 2 to polygon_face and three pass 0, so the same points serve as a quad or a
// triangle. The points run row by row, not around the outline.
Geometry square(const std::vector<uint16_t>& corners) {
    Geometry g;
    g.vertices = morvek_test::square_vertices(10);
    g.faces.push_back(morvek_test::polygon_face(corners.size() == 4 ? 2 : 0, corners));
    return g;
}

std::vector<std::array<float, 3>> positions(const std::vector<rm::Vertex>& vertices) {
    std::vector<std::array<float, 3>> out;
    for (const auto& v : vertices) out.push_back(v.position);
    return out;
}

using FakeModels = morvek_test::FakeModelSet;

TEST(AppendFace, CollinearFirstCornersAddNothing) {
    Geometry g;
    // Corners 0, 1 and 2 lie on one line but corner 3 does not. The whole quad is dropped on its
    // first three corners, although its second triangle 1, 3, 2 would have an area.
    g.vertices = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 5, 0}};
    g.faces.push_back(morvek_test::polygon_face(2, {0, 1, 2, 3}));
    std::vector<rm::Vertex> out;
    rm::append_face(out, g, g.faces[0], Matrix{}, true);
    EXPECT_TRUE(out.empty());
}

TEST(AppendFace, QuadGivesTwoTrianglesInCornerOrder) {
    const Geometry g = square({0, 1, 2, 3});
    std::vector<rm::Vertex> out;
    rm::append_face(out, g, g.faces[0], Matrix{}, true);
    // Corners a, b, c, d split into a, b, c and b, d, c. With the points in rows this gives both
    // halves the same winding.
    const std::array<float, 3> c0{-10, -10, 0}, c1{10, -10, 0}, c2{-10, 10, 0}, c3{10, 10, 0};
    EXPECT_THAT(positions(out), ElementsAre(c0, c1, c2, c1, c3, c2));
}

TEST(AppendFace, ColoursFlagsAndTextureWords) {
    Geometry g = square({0, 1, 2});
    Face textured = g.faces[0];
    textured.texture = morvek_assets::model::Texture{0x1234, 0x5678};
    textured.translucent = true;
    textured.double_sided = true;
    for (auto& c : textured.corners) {
        // A textured face treats 128 as full colour, 128 / 128 = 1. The plain face further down
        // divides by 255, so there the same 128 becomes about 0.502.
        c.colour = {128, 128, 128};
        c.uv = {200, 17};
    }
    std::vector<rm::Vertex> out;
    rm::append_face(out, g, textured, Matrix{}, true);
    ASSERT_EQ(out.size(), 3u);
    const rm::Vertex& v = out[0];
    EXPECT_EQ(v.color, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(v.uv, (std::array<float, 2>{200, 17}));
    EXPECT_EQ(v.page, 0x1234u);
    EXPECT_EQ(v.palette, 0x5678u);
    EXPECT_EQ(v.flags, rm::TEXTURED | rm::TRANSLUCENT | rm::DOUBLE_SIDED | rm::FOG);
    EXPECT_EQ(v.material, 0u);
    EXPECT_EQ(v.normal, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(v.opacity, 1.0f);

    Face plain = g.faces[0];
    for (auto& c : plain.corners) c.colour = {255, 0, 128};
    out.clear();
    // With the last argument false the FOG bit is left out, and a face without texture or other
    // properties ends up with no flags at all.
    rm::append_face(out, g, plain, Matrix{}, false);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].color, (std::array<float, 3>{1, 0, 128.0f / 255.0f}));
    EXPECT_NEAR(out[0].color[2], 0.50196f, 1e-5);
    EXPECT_EQ(out[0].page, 0u);
    EXPECT_EQ(out[0].palette, 0u);
    EXPECT_EQ(out[0].flags, 0u);
}

TEST(AppendFace, TheTransformFloorsAndTranslates) {
    Geometry g;
    g.vertices = {{1, 0, 0}, {-1, 0, 0}, {0, 4096, 0}};
    g.faces.push_back(morvek_test::polygon_face(0, {0, 1, 2}));
    Matrix m;
    // Rotation entries are fixed point with 4096 as one, so 2048 halves x. The results 0.5 and
    // -0.5 must become 0 and -1, which is rounding down; rounding toward zero would give 0 for
    // both.
    m.rotation = {{{2048, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};
    std::vector<rm::Vertex> out;
    rm::append_face(out, g, g.faces[0], m, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].position[0], 0.0f);
    EXPECT_EQ(out[1].position[0], -1.0f);

    m.translation = {5, -6, 7};
    out.clear();
    rm::append_face(out, g, g.faces[0], m, true);
    // The y row is one, so 4096 stays 4096 and the translation is added in whole units: 4096 - 6 =
    // 4090.
    EXPECT_EQ(out[2].position, (std::array<float, 3>{5, 4090, 7}));
}

TEST(DrawTmdFaces, EndsBeforeTheFirstLitFace) {
    Geometry g = square({0, 1, 2});
    g.faces.push_back(morvek_test::polygon_face(0, {1, 3, 2}, true));
    // This unlit face follows the lit one and is not counted: the list is cut at the first lit
    // face, not filtered, so the size is 1 and not 2.
    g.faces.push_back(morvek_test::polygon_face(0, {1, 3, 2}));
    EXPECT_EQ(rm::draw_tmd_faces(g).size(), 1u);
    // With its flags cleared, face 0 itself ends the list, so nothing is left and the caster below
    // gets no vertices either.
    g.faces[0].flags = 0;
    EXPECT_TRUE(rm::draw_tmd_faces(g).empty());

    std::vector<rm::Vertex> out;
    rm::append_caster(out, std::span<const Geometry>(&g, 1), Matrix{}, nullptr);
    EXPECT_TRUE(out.empty());
}

TEST(AppendGeometry, VisibleFormDropsSemiTransparentFacesCasterKeepsThem) {
    const Geometry g = morvek_test::kit_geometry(50);
    const std::span<const Geometry> list(&g, 1);
    std::vector<rm::Vertex> visible, caster;
    rm::append_geometry(visible, list, Matrix{}, nullptr);
    rm::append_caster(caster, list, Matrix{}, nullptr);
    // The kit geometry holds an opaque triangle followed by a translucent one. The visible form
    // takes the first and adds FOG; the caster takes both without it.
    ASSERT_EQ(visible.size(), 3u);
    ASSERT_EQ(caster.size(), 6u);
    EXPECT_EQ(visible[0].flags, rm::FOG);
    EXPECT_EQ(caster[0].flags, 0u);
    EXPECT_EQ(caster[3].flags, rm::TRANSLUCENT);
}

TEST(AppendGeometry, TheModelSetIsAskedFirst) {
    FakeModels models;
    models.claimed = 50;
    const Geometry claimed = morvek_test::kit_geometry(50);
    const Geometry other = morvek_test::kit_geometry(60);
    std::vector<rm::Vertex> out;
    rm::append_geometry(out, std::span<const Geometry>(&claimed, 1), Matrix{}, &models);
    rm::append_caster(out, std::span<const Geometry>(&claimed, 1), Matrix{}, &models);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](const rm::Vertex& v) { return v.material == 77; }));
    rm::append_geometry(out, std::span<const Geometry>(&other, 1), Matrix{}, &models);
    EXPECT_EQ(out.size(), 9u);
    EXPECT_EQ(out.back().material, 0u);
    // The model set is also asked about tag 60, which it declines, so that geometry falls back to
    // its own faces with material 0. The first value is true for append_geometry and false for
    // append_caster, matching their use of fog.
    EXPECT_THAT(models.calls, ElementsAre(std::make_tuple(true, 0u, false), std::make_tuple(false, 0u, false),
                                          std::make_tuple(true, 0u, false)));
}

// The tag of a kit geometry's triangle, read back from its first vertex.
int tag_of(const std::vector<rm::Vertex>& mesh, size_t triangle) {
    // The largest coordinate stands for the tag, so a move shifts the reading: tag 500 moved by 10
    // in x reads as 510.
    const auto& p = mesh[3 * triangle].position;
    return int(std::max({std::abs(p[0]), std::abs(p[1]), std::abs(p[2])}));
}

TEST(Stage, MapAndStaticPlacementsWithSceneryEverywhere) {
    const auto game = morvek_test::posed_game();
    const auto& math = morvek_test::synthetic_math();
    const auto visible = rm::stage(game, math, nullptr);
    const auto caster = rm::shadow_stage(game, math, nullptr);
    // Map part, placements 0 and 3 (1 and 2 move): one opaque triangle each
    // in the visible stage, both triangles in the casters.
    ASSERT_EQ(visible.size(), 9u);
    ASSERT_EQ(caster.size(), 18u);
    for (const auto& v : visible) EXPECT_EQ(v.flags & (rm::SCENERY | rm::FOG | rm::TRANSLUCENT), rm::SCENERY | rm::FOG);
    for (const auto& v : caster) {
        EXPECT_TRUE(v.flags & rm::SCENERY);
        EXPECT_FALSE(v.flags & rm::FOG);
    }
    EXPECT_EQ(std::count_if(caster.begin(), caster.end(), [](const rm::Vertex& v) { return v.flags & rm::TRANSLUCENT; }),
              9);
    // The map part's corner (tag, 0, 0) moved by ten times (1, -2, 3).
    EXPECT_EQ(visible[0].position, (std::array<float, 3>{510, -20, 30}));
    // Placement 0 (model 600, facing 0) at (10000, 0, 0), placement 3 at
    // (10003, -3, 3) turned by 768.
    EXPECT_EQ(visible[3].position, (std::array<float, 3>{10600, 0, 0}));
    Matrix turned;
    turned.rotation = math.rotate_yxz({0, 768, 0});
    turned.translation = {10003, -3, 3};
    // Model 603 has its first corner at (603, 0, 0). Sending it through the matrix turns it before
    // moving it, and the result can be compared without a tolerance.
    const auto corner = turned.transform({603, 0, 0});
    EXPECT_EQ(visible[6].position, (std::array<float, 3>{float(corner.x), float(corner.y), float(corner.z)}));
}

TEST(Stage, WithoutATileMissionEveryPlacementIsStatic) {
    auto game = morvek_test::posed_game();
    game.assets.trial_setup.reset();
    const auto visible = rm::stage(game, morvek_test::synthetic_math(), nullptr);
    // Five triangles: the map part and placements 0 to 3, as no setup marks 1 and 2 as moving now.
    // Vertex 9 opens the fourth triangle, placement 2, which is drawn even at a height of
    // 1,000,000.
    ASSERT_EQ(visible.size(), 15u);
    EXPECT_EQ(visible[9].position[1], 1000000.0f);
}

TEST(Stage, AMissingObjectModelSkipsThePlacement) {
    auto game = morvek_test::posed_game();
    const auto whole = rm::stage(game, morvek_test::synthetic_math(), nullptr);
    game.assets.placements.edit()[0].part = 99;
    const auto visible = rm::stage(game, morvek_test::synthetic_math(), nullptr);
    ASSERT_EQ(visible.size(), 6u);
    // With placement 0 gone, placement 3 moves up from vertex 6 to vertex 3 and is otherwise
    // unchanged.
    EXPECT_EQ(visible[3], whole[6]);
}

TEST(Stage, APartTheModelSetDrawsHasNoDiscFaces) {
    const auto game = morvek_test::posed_game();
    FakeModels models;
    models.claimed = 600;
    const auto visible = rm::stage(game, morvek_test::synthetic_math(), &models);
    // The model set's three vertices take the place of the three of model 600, so the total stays
    // 9 and placement 3 still starts at vertex 6.
    ASSERT_EQ(visible.size(), 9u);
    EXPECT_EQ(visible[3].material, 77u);
    EXPECT_TRUE(visible[3].flags & rm::SCENERY);
    EXPECT_EQ(tag_of(visible, 0), 510);
    EXPECT_EQ(visible[6].material, 0u);
}

}  // namespace
