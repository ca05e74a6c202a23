// The second game's static stage: the far terrain rebuilt only when its key
// changes, the scenery objects drawn as plain models, and the sky layers
// drawn around the camera.
#include "pc/morvek2/native/render/scenery.h"

#include <gtest/gtest.h>

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/render/background.h"
#include "pc/morvek2/native/render/builder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/math_tables.h"
#include "tests/support/mesh_builder.h"

// Named: the unity build joins test files.
namespace morvek2_scenery_test {

namespace render = morvek_pc::morvek2::native::render;
namespace scenery = render::scenery;
namespace background = render::background;
namespace rm = morvek_pc::render_mesh;
namespace level = morvek_assets::morvek2::level;
namespace objects = level::objects;
namespace environment = morvek_core::morvek2::environment;
using morvek_core::math::Matrix;
using morvek_pc::visuals::models::Meshes;

// One triangle of the given flags and colour around (0, 0, 0).
morvek_test::meshes::PartMesh triangle(uint32_t flags = 0, std::array<float, 3> colour = {0.5f, 0.5f, 0.5f}) {
    std::vector<rm::Vertex> corners(3);
    const std::array<std::array<float, 3>, 3> at{{{-50, 0, 100}, {50, 0, 100}, {0, -80, 300}}};
    for (size_t i = 0; i < 3; ++i) {
        corners[i].position = at[i];
        corners[i].flags = flags;
        corners[i].color = colour;
    }
    return morvek_test::meshes::part_mesh(std::move(corners));
}

// The mesh keyed by the part where it is stored: the identity is the
// address of its geometry.
void add(Meshes& meshes, const morvek_assets::model::Part& stored, const morvek_pc::visuals::models::Mesh& mesh) {
    meshes.meshes[morvek_pc::visuals::models::identity(stored.geometry)] = mesh;
}

// ---- Far terrain ----------------------------------------------------------

// A map piece and two static models, a code static between them.
struct Stage {
    level::Level level;
    Meshes meshes;

    Stage() {
        const auto piece = triangle();
        level.scenery = level::Parts{piece.part};
        level.object_models = level::Parts{triangle().part};
        level.objects.statics = {objects::Static{{100, 0, 500}, {0, 0, 0}, objects::Model{0}},
                                 objects::Static{{0, 0, 0}, {0, 0, 0}, objects::Code{7}},
                                 objects::Static{{-100, 0, 800}, {0, 0, 0}, objects::Model{0}}};
        level.draw_distance = 8000;
        add(meshes, (*level.scenery)[0], piece.mesh);
        add(meshes, (*level.object_models)[0], triangle().mesh);
    }
};

class GlTerrain : public morvek_test::GlTest {};

TEST_F(GlTerrain, RebuildsOnlyWhenAVisibleStaticTurnsOrTheBakedFogChanges) {
    morvek_test::LitFrame frame(adapter(), {32, 32}, {});
    auto& renderer = frame.renderer;
    renderer.graphics.fog = false;
    renderer.graphics.post.enabled = true;
    renderer.graphics.post.fog_tint = 0;
    renderer.graphics.post.haze = 0;
    const Stage stage;
    std::vector<int16_t> table{10, 20, 30};
    scenery::Terrain terrain;
    morvek_pc::renderer::Mesh mesh;
    const auto prepare = [&] {
        const scenery::Static scene{stage.level, stage.meshes, std::span<const int16_t>(table),
                                    morvek_test::synthetic_math()};
        const auto rebuilt = terrain.prepare(scene, Matrix{}, renderer, mesh);
        EXPECT_TRUE(rebuilt.ok()) << rebuilt.error();
        return rebuilt.ok() && *rebuilt;
    };
    EXPECT_TRUE(prepare());
    ASSERT_TRUE(terrain.key);
    EXPECT_EQ(terrain.key->rotations, (std::vector<int16_t>{10, 30}));
    EXPECT_FALSE(prepare());
    // The code static shows nothing: its entry is not in the key.
    table[1] = 99;
    EXPECT_FALSE(prepare());
    table[2] = 31;
    EXPECT_TRUE(prepare());
    EXPECT_FALSE(prepare());
    // Haze bakes fog only while post-processing is on.
    renderer.graphics.post.haze = 40;
    EXPECT_TRUE(prepare());
    EXPECT_TRUE(terrain.key->baked_fog);
    EXPECT_FALSE(prepare());
    renderer.graphics.post.enabled = false;
    renderer.graphics.post.haze = 0;
    EXPECT_TRUE(prepare());  // the fog is no longer baked
    renderer.graphics.post.haze = 40;
    EXPECT_FALSE(prepare());
    terrain.invalidate();
    EXPECT_TRUE(prepare());
}

TEST(Morvek2Scenery, TheStaticSceneryDrawsPiecesAtTenTimesTheirPositionAndTheStatics) {
    Stage stage;
    const auto piece = triangle();
    morvek_assets::model::Part moved = piece.part;
    moved.offset = {30, 0, -40};
    stage.level.scenery = level::Parts{moved};
    add(stage.meshes, (*stage.level.scenery)[0], piece.mesh);
    for (const bool with_statics : {false, true}) {
        render::Builder b;
        const scenery::Static scene{stage.level, stage.meshes, std::nullopt, morvek_test::synthetic_math()};
        ASSERT_TRUE(scene.draw(b, with_statics).ok());
        ASSERT_EQ(b.scenery.size(), with_statics ? 9u : 3u);
        EXPECT_EQ(b.scenery[0].position, (std::array<float, 3>{-50 + 300, 0, 100 - 400}));
        EXPECT_TRUE(b.scenery[0].flags & rm::SCENERY);
        if (with_statics) {
            EXPECT_EQ(b.scenery[3].position, (std::array<float, 3>{-50 + 100, 0, 100 + 500}));
        }
    }
}

TEST(Morvek2Scenery, DistantObjectsLeaveOutPosedOnesAndModelsThatAreNotThere) {
    const level::Parts models{triangle().part, morvek_assets::model::Part{}};
    std::vector<environment::Object> list(5);
    list[0].bounds = 0;
    list[1].bounds = 0;  // posed by the environment
    list[2].bounds = 1;  // a model without geometry
    list[3].bounds = 7;  // past the list
    list[4].bounds = 0;
    std::vector<environment::scenery::Model> posed(2);
    posed[0].source = environment::scenery::source::Dynamic{1};
    posed[1].source = environment::scenery::source::Static{4};
    const auto kept = scenery::distant_objects(list, models, posed);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].index, 0u);
    EXPECT_EQ(kept[1].index, 4u);
    EXPECT_EQ(kept[1].object, &list[4]);
}

// ---- Sky ------------------------------------------------------------------

// `triangle`'s corners in the other order: clockwise as a camera at the
// origin looking along +z sees it, so that such a camera sees its front.
morvek_test::meshes::PartMesh sky_triangle(uint32_t flags, std::array<float, 3> colour) {
    auto shape = triangle(flags, colour);
    std::swap(shape.mesh.vertices[1], shape.mesh.vertices[2]);
    return shape;
}

struct Sky {
    level::background::Background background;
    Meshes meshes;
    morvek_test::meshes::PartMesh shape = sky_triangle(rm::TEXTURED | rm::SCENERY | rm::FOG, {0.5f, 0.25f, 0.0f});

    Sky(size_t layers, bool backdrop) {
        for (size_t i = 0; i < layers; ++i) background.layers.push_back({shape.part, 0, false});
        if (backdrop) background.backdrop = shape.part;
        for (const auto& layer : background.layers) add(meshes, layer.part, shape.mesh);
        if (backdrop) add(meshes, *background.backdrop, shape.mesh);
    }
    std::vector<morvek_pc::render_effects::Geometry> draw(const Matrix& camera, uint64_t tick,
                                                          const level::shading::Shading& shading = {}) const {
        return background::geometry(background, shading, meshes, camera, morvek_test::synthetic_math(), tick);
    }
};

TEST(Morvek2Background, OneGeometryPerLayerThenTheBackdrop) {
    EXPECT_EQ(Sky(2, false).draw(Matrix{}, 0).size(), 2u);
    const auto with_backdrop = Sky(1, true).draw(Matrix{}, 0);
    ASSERT_EQ(with_backdrop.size(), 2u);
    ASSERT_EQ(with_backdrop[1].vertices.size(), 3u);
    // The backdrop is drawn 1024 times its size around the origin.
    float far_z = 0;
    for (const auto& v : with_backdrop[1].vertices) far_z = std::max(far_z, v.position[2]);
    EXPECT_FLOAT_EQ(far_z, 300.0f * 1024.0f);
}

TEST(Morvek2Background, ARotatingLayerTurnsHalfAUnitATick) {
    Sky spinning(1, false);
    spinning.background.layers[0].spins = true;
    Sky turned(1, false);
    turned.background.layers[0].yaw = 4;
    Sky still(1, false);
    const auto at7 = spinning.draw(Matrix{}, 7);
    EXPECT_EQ(at7[0].vertices, turned.draw(Matrix{}, 0)[0].vertices);
    EXPECT_NE(at7[0].vertices, spinning.draw(Matrix{}, 0)[0].vertices);
    EXPECT_EQ(spinning.draw(Matrix{}, 0)[0].vertices, still.draw(Matrix{}, 7)[0].vertices);
}

TEST(Morvek2Background, TheSkyFollowsTheCameraAsAnUnlitSky) {
    Sky sky(1, false);
    level::shading::Shading ramp;
    for (size_t i = 0; i < 256; ++i) ramp.entries[i] = {uint8_t(255 - i), uint8_t(i), 0};
    // A camera standing at (1000, -200, 3000) looking along +z.
    const Matrix camera{morvek_core::math::kIdentityRotation, {-1000, 200, -3000}};
    const auto drawn = sky.draw(camera, 0, ramp);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 3u);
    const auto& v = drawn[0].vertices[0];
    EXPECT_EQ(v.position, (std::array<float, 3>{-50 + 1000, -200, 100 + 3000}));
    EXPECT_EQ(v.flags, rm::TEXTURED | rm::SKY | rm::UNLIT);
    // Red 0.5 of a textured corner is entry 64: (191, 64, 0) ÷ 128.
    EXPECT_EQ(v.color, (std::array<float, 3>{191.0f / 128.0f, 64.0f / 128.0f, 0.0f}));
    ASSERT_EQ(drawn[0].batches.size(), 1u);
    EXPECT_EQ(drawn[0].batches[0].blend, render::kOpaque);
}

TEST(Morvek2Background, ATranslucentLayerBlendsByItsRate) {
    Sky sky(1, false);
    for (auto& v : sky.shape.mesh.vertices) {
        v.flags |= rm::TRANSLUCENT;
        v.page = 2u << render::kRateShift;
    }
    add(sky.meshes, sky.background.layers[0].part, sky.shape.mesh);
    const auto drawn = sky.draw(Matrix{}, 0);
    ASSERT_EQ(drawn[0].batches.size(), 1u);
    EXPECT_EQ(drawn[0].batches[0].blend, render::kSubtract);
}

// A one-sided face the camera sees from behind draws nothing, so it is
// left out; which face that is follows the eye, not the way the camera
// looks (a layer follows the eye, so its choice never changes; the
// backdrop's changes as the eye crosses its plane). A double-sided face
// stays either way.
TEST(Morvek2Background, OneSidedFacesSeenFromBehindAreLeftOut) {
    const auto& math = morvek_test::synthetic_math();
    const Matrix ahead{morvek_core::math::kIdentityRotation, {0, 0, 0}};
    const Matrix turned{math.rotate_yxz({300, 1500, 0}), {0, 0, 0}};
    // Standing 400,000 along +z, beyond the backdrop's plane (at 300 × 1024
    // at its nearest corners, 100 × 1024).
    const Matrix beyond{morvek_core::math::kIdentityRotation, {0, 0, -400000}};
    struct Case {
        const char* name;
        bool backdrop;
        bool reversed;  // wound the other way round
        uint32_t flags;
        const Matrix& camera;
        bool kept;
    };
    const Case cases[] = {
        {"layer, front", false, false, 0, ahead, true},
        {"layer, back", false, true, 0, ahead, false},
        {"layer, back, camera turned", false, true, 0, turned, false},
        {"layer, front, camera turned", false, false, 0, turned, true},
        {"layer, back, double-sided", false, true, rm::DOUBLE_SIDED, ahead, true},
        {"backdrop, front", true, false, 0, ahead, true},
        {"backdrop, front seen from beyond", true, false, 0, beyond, false},
        {"backdrop, back seen from beyond", true, true, 0, beyond, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sky sky(c.backdrop ? 0 : 1, c.backdrop);
        sky.shape = c.reversed ? triangle(c.flags) : sky_triangle(c.flags, {0.5f, 0.5f, 0.5f});
        add(sky.meshes, c.backdrop ? *sky.background.backdrop : sky.background.layers[0].part, sky.shape.mesh);
        const auto drawn = sky.draw(c.camera, 0);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].vertices.size(), c.kept ? 3u : 0u);
    }
}

TEST(Morvek2Background, SourcesNameEachLayerAndTheBackdrop) {
    level::Level stage;
    stage.index = 5;
    stage.background = Sky(2, true).background;
    const auto sources = background::sources(stage);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].key, "morvek2/map5/sky0/0");
    EXPECT_EQ(sources[1].key, "morvek2/map5/sky1/0");
    EXPECT_EQ(sources[2].key, "morvek2/map5/background/0");
    for (const auto& s : sources) EXPECT_EQ(s.kind, morvek_pc::visuals::catalog::kOther);
}

}  // namespace morvek2_scenery_test
