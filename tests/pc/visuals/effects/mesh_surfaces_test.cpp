// Model faces as depth-sorted surfaces: where a part's drawn faces end, the
// blend of each face, the depth rule and the model set's deformed mesh.
#include "pc/visuals/effects/mesh_surfaces.h"

#include <gtest/gtest.h>

#include "tests/support/model_files.h"
#include "tests/support/model_set_fake.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;
namespace model = morvek_assets::model;
using morvek_core::math::Matrix;

// A camera looking along +z from 1,000 units behind the origin.
Matrix camera() {
    Matrix m;
    m.translation = {0, 0, 1000};
    return m;
}

// Corner z values chosen so that the arithmetic shift differs from
// truncation for negative products.
model::Geometry square(std::array<int16_t, 4> z) {
    model::Geometry g;
    g.vertices = morvek_test::square_vertices(10);
    for (size_t i = 0; i < 4; ++i) g.vertices[i][2] = z[i];
    return g;
}

model::Face triangle(bool translucent, std::optional<uint16_t> page, bool lit = false) {
    model::Face f = morvek_test::polygon_face(page ? 1 : 0, {0, 1, 2}, lit);
    f.translucent = translucent;
    if (page) f.texture = morvek_assets::model::Texture{*page, 0x40};
    return f;
}

std::vector<fx::Surface> run(const model::Geometry& g, bool translucent_only, const Matrix& part = Matrix{},
                             const Matrix& view = camera(), const rm::ModelSet* models = nullptr) {
    std::vector<fx::Surface> out;
    fx::mesh_surfaces(out, std::span<const model::Geometry>(&g, 1), part, view, translucent_only, true, models);
    return out;
}

TEST(MeshSurfaces, BlendAndTheTranslucentOnlyFilter) {
    struct Case {
        bool translucent;
        std::optional<uint16_t> page;
        bool translucent_only;
        std::optional<uint8_t> blend;  // none: no surface
    };
    const Case cases[] = {
        {true, std::nullopt, true, 1},  // untextured translucent
        {true, 0x40, true, 3},          // code 2
        {true, 0x00, false, 1},
        {true, 0x60 | 0x1F, false, 4},  // only bits 5 and 6 count
        {false, 0x40, true, std::nullopt},
        {false, 0x40, false, 0},
        {false, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.translucent << " " << c.page.value_or(0xFFFF) << " " << c.translucent_only);
        model::Geometry g = square({0, 0, 0, 0});
        g.faces = {triangle(c.translucent, c.page)};
        const auto out = run(g, c.translucent_only);
        ASSERT_EQ(out.size(), c.blend ? 1u : 0u);
        if (!c.blend) continue;
        EXPECT_EQ(out[0].blend, *c.blend);
        EXPECT_EQ(out[0].vertices.size(), 3u);
        EXPECT_EQ(bool(out[0].vertices[0].flags & rm::TRANSLUCENT), c.translucent);
        EXPECT_TRUE(out[0].vertices[0].flags & rm::FOG);
    }
}

TEST(MeshSurfaces, TheFirstLitFaceEndsItsPart) {
    model::Geometry first = square({0, 0, 0, 0});
    first.faces = {triangle(true, std::nullopt), triangle(false, std::nullopt), triangle(true, std::nullopt, true),
                   triangle(true, std::nullopt)};
    model::Geometry second = square({0, 0, 0, 0});
    second.faces = {triangle(true, 0x20)};
    const std::vector<model::Geometry> parts{first, second};
    std::vector<fx::Surface> out;
    fx::mesh_surfaces(out, parts, Matrix{}, camera(), false, true, nullptr);
    ASSERT_EQ(out.size(), 3u);  // two of the first part, then the second part's
    EXPECT_EQ(out[0].blend, 1);
    EXPECT_EQ(out[1].blend, 0);
    EXPECT_EQ(out[2].blend, 2);
}

TEST(MeshSurfaces, AQuadIsOneSurfaceAtTheMeanOfItsCorners) {
    model::Geometry g = square({-3, 5, 7, -1});
    g.faces = {morvek_test::polygon_face(2, {0, 1, 2, 3})};
    g.faces[0].translucent = true;
    // Half-strength viewing row: the corners' depths are -6144 >> 12 = -2,
    // 2, 3 and -1 plus the translation (truncation would give -1 and 0).
    Matrix view = camera();
    view.rotation[2] = {0, 0, 2048};
    Matrix part;
    part.translation = {0, 0, 100};
    const auto out = run(g, true, part, view);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertices.size(), 6u);
    // The part's translation through the view: 100 × 0.5 + 1,000.
    EXPECT_FLOAT_EQ(out[0].depth, 1050.0f + 0.5f);
}

// The frame draws every effect surface through the world's camera: a face
// stands where its part puts it in the world, the camera only orders it.
TEST(MeshSurfaces, VerticesStandInTheWorldAndTheCameraGivesTheDepth) {
    model::Geometry g = square({0, 0, 0, 0});
    g.faces = {triangle(false, std::nullopt)};
    Matrix part;
    part.translation = {500, -20, 300};
    const auto out = run(g, false, part);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].vertices.size(), 3u);
    for (const auto& v : out[0].vertices) {
        EXPECT_NEAR(v.position[0], 500.0f, 10.0f);
        EXPECT_NEAR(v.position[1], -20.0f, 10.0f);
        EXPECT_FLOAT_EQ(v.position[2], 300.0f);
    }
    EXPECT_FLOAT_EQ(out[0].depth, 1300.0f);
}

TEST(MeshSurfaces, AFaceWithoutTrianglesStillGivesASurface) {
    model::Geometry g;
    g.vertices = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    g.faces = {triangle(true, std::nullopt)};
    const auto out = run(g, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].vertices.empty());
    EXPECT_FLOAT_EQ(out[0].depth, 1001.0f);
}

TEST(MeshSurfaces, TheDeformedMeshReplacesThePartOnlyWhenTheSetHoldsIt) {
    model::Geometry g = square({0, 0, 0, 0});
    g.faces = {triangle(true, std::nullopt), triangle(true, std::nullopt)};
    morvek_test::FakeModelSet models;
    const auto vertex = [](float y, float z, uint32_t flags, uint32_t page) {
        rm::Vertex v;
        v.position = {0, y, z};
        v.flags = flags;
        v.page = page;
        return v;
    };
    models.triangles = {vertex(0, 10, rm::TRANSLUCENT, 0x20), vertex(0, 20, 0, 0), vertex(30, 33, 0, 0),
                        vertex(0, 0, 0, 0x20),                vertex(0, 0, 0, 0),  vertex(0, 0, 0, 0)};
    Matrix view = camera();
    view.rotation[2] = {0, 2048, 2048};

    // Declined: the plain path draws both faces.
    EXPECT_EQ(run(g, true, Matrix{}, view, &models).size(), 2u);

    models.claimed = -10;
    auto out = run(g, true, Matrix{}, view, &models);
    ASSERT_EQ(out.size(), 1u);  // the opaque triangle lacks the required flag
    EXPECT_EQ(out[0].blend, 2);
    EXPECT_EQ(out[0].vertices, std::vector<rm::Vertex>(models.triangles.begin(), models.triangles.begin() + 3));
    // Mean of (y + z) / 2 + 1,000: (5 + 10 + 31.5) / 3 + 1,000.
    EXPECT_FLOAT_EQ(out[0].depth, (5.0f + 10.0f + 31.5f) / 3.0f + 1000.0f);

    out = run(g, false, Matrix{}, view, &models);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].blend, 0);  // not TRANSLUCENT: opaque whatever its page
    EXPECT_FLOAT_EQ(out[1].depth, 1000.0f);
    // Fog passed on; the translucent-only mask; blended triangles kept.
    using Call = std::tuple<bool, uint32_t, bool>;
    EXPECT_EQ(models.calls, (std::vector<Call>{{true, rm::TRANSLUCENT, true}, {true, rm::TRANSLUCENT, true},
                                               {true, 0u, true}}));
}

}  // namespace
