// The per-frame pass order on the recording device: which passes, with which
// attachments, pipelines and draws, in one submission.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/renderer.h"
#include "pc/visuals/weather/weather.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/material_builder.h"
#include "tests/support/posing_frame.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace rm = morvek_pc::render_mesh;
namespace settings = morvek_pc::settings;
using morvek_pc::renderer::EffectMesh;
using morvek_pc::renderer::Mesh;
using morvek_pc::renderer::Renderer;
using morvek_pc::renderer::SceneMeshes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

struct Frame : morvek_test::RecordedRenderer {
    using RecordedRenderer::RecordedRenderer;

    void configure(const std::function<void(settings::Graphics&)>& change) {
        settings::Graphics g = renderer.graphics;
        change(g);
        renderer.configure(g);
    }

    // Draws and keeps what the frame recorded.
    morvek_assets::Status draw(const SceneMeshes& scene = {}, EffectMesh* effects = nullptr,
                               std::vector<Mesh*> casters = {}) {
        mark();
        return renderer.draw_lit(target, glm::mat4(1.0f), scene, effects, {}, casters);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& p : frame_passes()) out.push_back(p.label);
        return out;
    }
};

std::vector<rm::Vertex> stage_triangles(size_t count, uint32_t flags = rm::SCENERY) {
    morvek_test::VertexBuilder b;
    b.flags(flags);
    for (size_t i = 0; i < count; ++i) b.triangle({float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1});
    return b.build();
}

// Batched scenery goes through the full entry, or the plain one when every
// material of the mesh shades as none, or the replaced one when every one
// reads a replaced image; each culling back faces or not.
long scenery_sets(const std::vector<std::string>& commands) {
    long n = 0;
    for (const char* entry : {"scenery", "scenery_plain", "scenery_replaced"})
        for (const char* culled : {"", " culled"})
            n += std::count(commands.begin(), commands.end(),
                            morvek_assets::format("set pipeline \"{}{}\"", entry, culled));
    return n;
}

TEST(DrawLit, AnEmptyFrameClearsToTheFogColourAndSubmitsOnce) {
    Frame f;
    ASSERT_TRUE(f.draw().ok());
    EXPECT_EQ(f.r.log().submissions.size(), f.submissions + 1);
    const auto passes = f.frame_passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].label, "Scene");
    ASSERT_EQ(passes[0].colours.size(), 1u);
    EXPECT_EQ(passes[0].colours[0].view, "Target");
    EXPECT_EQ(passes[0].colours[0].resolve, "");
    EXPECT_EQ(passes[0].colours[0].load, gpu::LoadOp::Clear);
    const auto clear = passes[0].colours[0].clear;
    EXPECT_EQ((std::array{clear.r, clear.g, clear.b, clear.a}), (std::array{0.0, 0.0, 0.0, 1.0}));
    ASSERT_TRUE(passes[0].depth);
    EXPECT_EQ(passes[0].depth->view, "Depth");
    EXPECT_EQ(passes[0].depth->load, gpu::LoadOp::Clear);
    EXPECT_EQ(passes[0].depth->clear, 1.0f);
    EXPECT_THAT(f.commands(), Not(Contains(::testing::HasSubstr("draw"))));
}

// The sky lies at the far plane and tests depth without writing it: it is
// drawn after the stage's opaque faces, so that it shades only the pixels
// they leave open.
TEST(DrawLit, DaylightClearsToTheSkyAndDrawsTheSkyBehindTheStage) {
    Frame f;
    // The game view stores a sample while the sky is enabled.
    f.configure([](settings::Graphics& g) { g.sky.enabled = true; });
    morvek_pc::visuals::sky::Daylight day;
    day.sky = {0.25f, 0.5f, 0.75f};
    f.renderer.daylight = day;
    Mesh stage = f.renderer.upload(stage_triangles(2));
    ASSERT_TRUE(f.draw({{&stage}, {}, {}}).ok());
    ASSERT_THAT(f.labels(), ElementsAre("Scene visibility", "Scene"));
    const auto clear = f.frame_passes()[1].colours[0].clear;
    EXPECT_EQ((std::array{clear.r, clear.g, clear.b}),
              (std::array{double(0.25f), double(0.5f), double(0.75f)}));
    const auto scene = f.pass("Scene");
    const auto from = [&](auto at, std::string_view prefix) {
        return std::find_if(at, scene.end(), [&](const std::string& c) { return c.starts_with(prefix); });
    };
    // The stage through whichever scenery member fits it, then the sky's
    // two triangles through a background one.
    const auto stage_pipeline = from(scene.begin(), "set pipeline \"scenery");
    ASSERT_NE(stage_pipeline, scene.end());
    const auto stage_draw = from(stage_pipeline, "draw ");
    ASSERT_NE(stage_draw, scene.end());
    EXPECT_EQ(*stage_draw, "draw 6 1 0 0");
    const auto sky_pipeline = from(stage_draw, "set pipeline \"background");
    ASSERT_NE(sky_pipeline, scene.end());
    const auto sky_draw = from(sky_pipeline, "draw ");
    ASSERT_NE(sky_draw, scene.end());
    EXPECT_EQ(*sky_draw, "draw 6 1 0 0");
    EXPECT_EQ(from(scene.begin(), "set pipeline \"background"), sky_pipeline) << "the sky drawn once, after the stage";
}

TEST(DrawLit, ThePrePassRunsForLightingSkyOrWeatherOverVertices) {
    struct Case {
        const char* name;
        std::function<void(settings::Graphics&)> change;
        bool with_stage;
        bool prepass;
    };
    const Case cases[] = {
        {"original weather, lighting and sky off", [](settings::Graphics&) {}, true, false},
        {"lighting on", [](settings::Graphics& g) { g.lighting.enabled = true; }, true, true},
        {"sky on", [](settings::Graphics& g) { g.sky.enabled = true; }, true, true},
        {"rain", [](settings::Graphics& g) { g.weather.mode = settings::weather::WeatherMode::Rain; }, true, true},
        {"lighting on over empty meshes", [](settings::Graphics& g) { g.lighting.enabled = true; }, false, false},
    };
    for (const auto& c : cases) {
        Frame f;
        f.configure(c.change);
        Mesh stage = f.renderer.upload(c.with_stage ? stage_triangles(3) : std::vector<rm::Vertex>{});
        Mesh empty = f.renderer.upload({});
        ASSERT_TRUE(f.draw({{&stage, &empty}, {&empty}, {}}).ok()) << c.name;
        const auto passes = f.frame_passes();
        ASSERT_EQ(passes.size(), c.prepass ? 2u : 1u) << c.name;
        const auto& scene = passes.back();
        EXPECT_EQ(scene.label, "Scene") << c.name;
        EXPECT_EQ(scene.depth->load, c.prepass ? gpu::LoadOp::Load : gpu::LoadOp::Clear) << c.name;
        if (c.prepass) {
            EXPECT_EQ(passes[0].label, "Scene visibility") << c.name;
            EXPECT_TRUE(passes[0].colours.empty()) << c.name;
            EXPECT_EQ(passes[0].depth->load, gpu::LoadOp::Clear) << c.name;
            EXPECT_THAT(f.pass("Scene visibility"),
                        ElementsAre("set pipeline \"depth_only\"", "set bind group 0 \"Scene textures and camera\"",
                                    "set bind group 1 \"Lighting textures\"", ::testing::_,
                                    "set vertex buffer 0 \"Mesh poses\"", "set vertex buffer 1 \"Mesh attributes\"",
                                    "draw 9 1 0 0"))
                << c.name;
        }
        if (!c.with_stage) {
            EXPECT_THAT(f.commands(), Not(Contains(::testing::HasSubstr("vertex buffer")))) << c.name;
        }
    }
}

TEST(DrawLit, MeshesAreDrawnByKindAndHudTrianglesInsideTheScene) {
    Frame f;
    Mesh stage = f.renderer.upload(stage_triangles(2));
    Mesh prop = f.renderer.upload(stage_triangles(1, rm::TEXTURED));
    morvek_pc::render_effects::Geometry g;
    g.vertices = stage_triangles(1, 0);
    const auto hud = stage_triangles(1, rm::UI | rm::SCREEN);
    g.vertices.insert(g.vertices.end(), hud.begin(), hud.end());
    g.batches = {{{0, 6}, 1}};
    EffectMesh effects = f.renderer.upload_effects(g);
    ASSERT_TRUE(f.draw({{&stage, &prop}, {}, {}}, &effects).ok());
    const auto scene = f.pass("Scene");
    const auto draws = std::count_if(scene.begin(), scene.end(), [](const std::string& c) { return c.find("draw") == 0; });
    // Stage whole, prop whole, world opaque, world blended, the HUD's depth,
    // HUD opaque and HUD blended.
    EXPECT_EQ(draws, 7);
    // The HUD's own depth first, over its triangle alone, under a viewport
    // of its own that the HUD's colour no longer has.
    const auto depth = std::find(scene.begin(), scene.end(), "set pipeline \"interface_depth\"");
    ASSERT_NE(depth, scene.end());
    ASSERT_GE(std::distance(scene.begin(), depth), 1);
    EXPECT_EQ(*std::prev(depth), "set viewport 0 0 64 64");
    const auto after = std::find_if(depth, scene.end(), [](const std::string& c) { return c.find("draw") == 0; });
    ASSERT_NE(after, scene.end());
    EXPECT_EQ(*after, "draw 3 1 3 0");
    EXPECT_EQ(*std::next(after), "set viewport 0 0 64 64");
    // The untextured stage shades as no material: the plain scenery entry,
    // culling back faces as no face is double-sided.
    EXPECT_THAT(scene, Contains("set pipeline \"scenery_plain culled\""));
    EXPECT_THAT(scene, Contains("draw 6 1 0 0"));
    EXPECT_THAT(scene, Contains("draw 3 1 3 0"));
    EXPECT_EQ(std::count(scene.begin(), scene.end(), "set blend constant 0.5 0.5 0.5 1"), 2);
}

// The backgrounds lie at the far plane: drawn after the opaque faces and
// tested against their depth, they shade only what nothing covers.
TEST(DrawLit, BackgroundsAreDrawnAfterTheStageAndTheCharacters) {
    Frame f;
    Mesh stage = f.renderer.upload(stage_triangles(1));
    Mesh hero = f.renderer.upload(stage_triangles(1, rm::TEXTURED));
    morvek_pc::render_effects::Geometry sky;
    sky.vertices = stage_triangles(1, rm::SKY | rm::UNLIT);
    sky.batches = {{{0, 3}, 0}};
    EffectMesh layer = f.renderer.upload_effects(sky);
    ASSERT_TRUE(f.draw({{&stage}, {&hero}, {&layer}}).ok());
    const auto scene = f.pass("Scene");
    const auto last = [&](const std::string& command) {
        return size_t(scene.rend() - std::find(scene.rbegin(), scene.rend(), command)) - 1;
    };
    const size_t background = last("set pipeline \"background_plain\"");
    ASSERT_LT(background, scene.size());
    EXPECT_LT(last("set pipeline \"scenery_plain culled\""), background);
    // The character's own entry, after the one the pass opens with.
    EXPECT_LT(last("set pipeline \"model_plain culled\""), background);
    EXPECT_TRUE(std::any_of(scene.begin() + long(background), scene.end(),
                            [](const std::string& c) { return c.starts_with("draw "); }));
}

// The last background layer with solid faces is drawn first, writing its
// depth, and the layers before it after it, so that they shade only what
// it leaves uncovered; the layers' depths are pinned by the viewport while
// they draw and the viewport is whole again after. With nothing drawn
// before that layer, or with post-processing (which reads the depth), the
// layers keep their order.
TEST(DrawLit, TheLastSolidBackgroundLayerIsDrawnBeforeTheLayersItCovers) {
    struct Layer {
        uint32_t flags;
        uint8_t blend;
    };
    constexpr Layer kSolid{0, 0};
    constexpr Layer kAlpha{rm::ALPHA, 5};
    struct Case {
        const char* name;
        std::vector<Layer> layers;
        bool post;
        bool covering;
    };
    const Case cases[] = {
        {"two solid layers", {kSolid, kSolid}, false, true},
        {"a blended layer after them", {kSolid, kSolid, kAlpha}, false, true},
        {"a blended layer before a solid one", {kAlpha, kSolid}, false, true},
        {"one solid layer", {kSolid}, false, false},
        {"a solid layer under a blended one", {kSolid, kAlpha}, false, false},
        {"post-processing", {kSolid, kSolid}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        if (c.post) f.configure([](settings::Graphics& g) { g.post.enabled = true; });
        std::vector<EffectMesh> layers;
        for (const Layer& l : c.layers) {
            morvek_pc::render_effects::Geometry sky;
            sky.vertices = stage_triangles(1, rm::SKY | rm::UNLIT | l.flags);
            sky.batches = {{{0, 3}, l.blend}};
            layers.push_back(f.renderer.upload_effects(sky));
        }
        SceneMeshes meshes;
        for (EffectMesh& l : layers) meshes.effects.push_back(&l);
        ASSERT_TRUE(f.draw(meshes).ok());
        const auto scene = f.pass("Scene");
        const auto first = std::find(scene.begin(), scene.end(), "set pipeline \"background_plain covering\"");
        const auto viewport = [](const std::string& s) { return s.starts_with("set viewport"); };
        const auto viewports = std::count_if(scene.begin(), scene.end(), viewport);
        const auto draws = [&](auto from) {
            return std::count_if(from, scene.end(), [](const std::string& s) { return s.starts_with("draw "); });
        };
        if (!c.covering) {
            EXPECT_EQ(first, scene.end());
            EXPECT_EQ(viewports, 0);
            continue;
        }
        ASSERT_NE(first, scene.end());
        EXPECT_EQ(std::count(scene.begin(), scene.end(), *first), 1);
        // Three pinned depths from before it, then the whole range again
        // once every layer is drawn.
        EXPECT_EQ(viewports, 4);
        EXPECT_LT(std::find_if(scene.begin(), scene.end(), viewport), first);
        EXPECT_EQ(draws(std::find_if(scene.rbegin(), scene.rend(), viewport).base()), 0);
        // Every layer's one draw comes after it, the covering one's first.
        EXPECT_EQ(draws(first), long(c.layers.size()));
        EXPECT_TRUE(std::next(first) != scene.end() && std::next(first)->starts_with("draw "));
        for (const char* other : {"set pipeline \"background_plain\"", "set pipeline \"alpha\""})
            EXPECT_EQ(std::find(scene.begin(), first, other), first) << other;
    }
}

// Each background takes the narrowest entry that draws it as the general
// one does: without material lookups when every material shades as none,
// without the texture-memory path when every one reads a replaced image
// (upscaled texels are the materials' own), else the general entry (an
// untextured face has no material at all). The stage beside it takes its
// own entries by the same rule.
TEST(DrawLit, EachMeshTakesTheNarrowestEntryThatDrawsItTheSame) {
    struct Case {
        const char* name;
        uint16_t upscale;
        bool untextured_face;
        const char* stage;
        const char* background;
        uint32_t stage_face = 0;  // a flag of the stage's second face
    };
    // The stage's faces are one-sided, so its entries cull back faces
    // unless a face is double-sided.
    const Case cases[] = {
        {"texture memory as it is", 1, false, "scenery_plain culled", "background_plain"},
        {"upscaled", 2, false, "scenery_replaced culled", "background_replaced"},
        {"upscaled, one face untextured", 2, true, "scenery culled", "background_opaque"},
        {"one face double-sided", 1, true, "scenery_plain", "background_plain", rm::DOUBLE_SIDED},
        {"upscaled, one face double-sided", 2, true, "scenery", "background_opaque", rm::DOUBLE_SIDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.configure([&](settings::Graphics& g) { g.upscale = c.upscale; });
        const auto faces = [&](uint32_t flags, uint32_t second = 0) {
            morvek_test::VertexBuilder b;
            b.page(morvek_test::kCheckerPage, 0).uv({0, 0}, {15, 0}, {0, 15}).flags(flags | rm::TEXTURED);
            b.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
            if (c.untextured_face) b.flags(flags | second).triangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
            return b.build();
        };
        Mesh stage = f.renderer.upload(faces(rm::SCENERY, c.stage_face));
        ASSERT_TRUE(stage.batched);
        morvek_pc::render_effects::Geometry sky;
        sky.vertices = faces(rm::SKY | rm::UNLIT);
        sky.batches = {{{0, uint32_t(sky.vertices.size())}, 0}};
        EffectMesh layer = f.renderer.upload_effects(sky);
        ASSERT_TRUE(f.draw({{&stage}, {}, {&layer}}).ok());
        const auto scene = f.pass("Scene");
        EXPECT_THAT(scene, Contains(morvek_assets::format("set pipeline \"{}\"", c.stage)));
        EXPECT_THAT(scene, Contains(morvek_assets::format("set pipeline \"{}\"", c.background)));
        EXPECT_EQ(scenery_sets(scene), 1);
    }
}

// A mesh that is not plain scenery takes the body's entry while its
// vertices carry no flag that entry leaves out, else the general one.
TEST(DrawLit, AMeshTakesTheBodysEntryOnlyWithTheBodysFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        const char* entry;
    };
    // A body none of whose faces is double-sided culls back faces.
    const Case cases[] = {
        {"textured, fogged", rm::TEXTURED | rm::FOG | rm::BAKED_FOG, "model_plain culled"},
        {"double-sided, unlit", rm::DOUBLE_SIDED | rm::UNLIT, "model_plain"},
        {"a stain", rm::TEXTURED | rm::STAIN, "opaque"},
        {"a weapon's metal", rm::TEXTURED | rm::WEAPON_METAL, "opaque"},
        {"seen through walls", rm::XRAY, "opaque"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        auto vertices = stage_triangles(2, rm::TEXTURED);
        vertices.back().flags = c.flags;
        Mesh body = f.renderer.upload(vertices);
        ASSERT_FALSE(body.batched);
        ASSERT_TRUE(f.draw({{}, {&body}, {}}).ok());
        const auto scene = f.pass("Scene");
        const auto set = std::find(scene.rbegin(), scene.rend(), morvek_assets::format("set pipeline \"{}\"", c.entry));
        ASSERT_NE(set, scene.rend());
        EXPECT_TRUE(std::any_of(scene.rbegin(), set, [](const std::string& s) { return s.starts_with("draw "); }));
        // The pass opens with the general entry; only a body sets its own.
        EXPECT_EQ(std::count(scene.begin(), scene.end(), "set pipeline \"model_plain\"") +
                      std::count(scene.begin(), scene.end(), "set pipeline \"model_plain culled\""),
                  std::string_view(c.entry).starts_with("model_plain") ? 1 : 0);
    }
}

TEST(DrawLit, FourSamplesResolveTheSceneIntoTheTarget) {
    Frame f;
    f.configure([](settings::Graphics& g) { g.samples = 4; });
    ASSERT_TRUE(f.renderer.msaa_view);
    ASSERT_TRUE(f.draw().ok());
    const auto passes = f.frame_passes();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].colours[0].view, f.renderer.msaa_view->label());
    EXPECT_EQ(passes[0].colours[0].resolve, "Target");
}

TEST(DrawLit, PostProcessingTakesTheSceneAndLeavesItsDepthToTheHud) {
    Frame f;
    f.configure([](settings::Graphics& g) {
        g.post.enabled = true;
        g.post.occlusion = 0;
        g.post.bloom = 0;
    });
    ASSERT_TRUE(f.renderer.post);
    morvek_pc::render_effects::Geometry g;
    g.vertices = stage_triangles(1, rm::UI | rm::SCREEN);
    g.batches = {{{0, 3}, 1}};
    EffectMesh hud = f.renderer.upload_effects(g);
    ASSERT_TRUE(f.draw({}, &hud).ok());
    const auto passes = f.frame_passes();
    std::vector<std::string> labels;
    for (const auto& p : passes) labels.push_back(p.label);
    EXPECT_THAT(labels, ElementsAre("Scene", "Tone, atmosphere and contact shading",
                                    "Unprocessed HUD and inspection overlays"));
    EXPECT_EQ(passes[0].colours[0].view_id, f.renderer.post->scene_view().object()->id);
    EXPECT_EQ(passes[1].colours[0].view, "Target");
    EXPECT_EQ(passes[2].colours[0].view, "Target");
    ASSERT_TRUE(passes[2].depth);
    EXPECT_EQ(passes[2].depth->view_id, f.renderer.post->depth_view().object()->id);
    EXPECT_EQ(passes[2].depth->load, gpu::LoadOp::Load);
    // Where the HUD lies, the world's depth gives way to its own.
    EXPECT_THAT(f.pass("Unprocessed HUD and inspection overlays"), Contains("set pipeline \"interface_depth\""));
}

TEST(DrawLit, PosingIsDispatchedOnceBeforeThePasses) {
    Frame f;
    f.configure([](settings::Graphics& g) { g.lighting.enabled = true; });
    const morvek_test::Axes identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    auto built = morvek_test::PosingFrameBuilder()
                     .part(morvek_test::source(morvek_test::rest_line(6)), morvek_test::placement(identity, {}), 0)
                     .build(1 << 20);
    rm::Indexed list;
    list.vertices = built.output;
    list.indices = {0, 1, 2, 3, 4, 5};
    list.pose = built.frame;
    Mesh characters = f.renderer.upload({});
    f.renderer.update_indexed_mesh(characters, list);
    ASSERT_TRUE(f.draw({{}, {&characters}, {}}, nullptr, {&characters, &characters}).ok());
    const auto commands = f.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "begin compute pass \"Character posing\""), 1);
    EXPECT_EQ(commands.front(), "begin compute pass \"Character posing\"");
    EXPECT_THAT(f.pass("Scene"), Contains("set index buffer \"Dynamic geometry\""));
    EXPECT_THAT(f.pass("Scene"), Contains("draw indexed 6 1 0 0 0"));
    // Nothing waits on the next frame.
    ASSERT_TRUE(f.draw({{}, {&characters}, {}}).ok());
    EXPECT_THAT(f.commands(), Not(Contains("begin compute pass \"Character posing\"")));
}

TEST(DrawLit, AFlushErrorIsReturnedBeforeAnythingIsRecorded) {
    Frame f;
    f.renderer.bind_material(morvek_test::own_material("x", morvek_test::image(8192, 1)));
    const auto drawn = f.draw();
    ASSERT_FALSE(drawn.ok());
    EXPECT_EQ(drawn.error(), morvek_pc::renderer::materials::kMipError);
    EXPECT_EQ(f.r.log().submissions.size(), f.submissions);
    EXPECT_TRUE(f.frame_passes().empty());
}

// The wet-surface path: a rain look with its deferred lighting over the
// synthetic stage, seen by the stage camera; each row takes one condition
// away.
namespace wet = morvek_pc::renderer::wet_lighting;

struct WetFrame : Frame {
    Mesh stage;
    explicit WetFrame(morvek_pc::renderer::Size size = {64, 64}) : Frame(size) {
        configure([](settings::Graphics& g) {
            g.post.enabled = true;
            g.post.occlusion = 0;
            g.post.bloom = 0;
            g.weather.mode = settings::weather::WeatherMode::Rain;
            g.lighting.enabled = true;
            g.lighting.shadows = true;
            g.lighting.source_size = 100;
        });
        renderer.weather = {.wetness = 0.6f};
        stage = renderer.upload(morvek_test::synthetic_stage());
    }
    glm::mat4 camera() const {
        return morvek_test::stage_camera(float(renderer.size.width) / float(renderer.size.height));
    }
    morvek_assets::Status draw_wet(const SceneMeshes& scene, const glm::mat4& view_projection) {
        mark();
        return renderer.draw_lit(target, view_projection, scene, nullptr, {}, {});
    }
    bool ran() const {
        const auto l = labels();
        return std::find(l.begin(), l.end(), wet::kMaterialsPass) != l.end() ||
               std::find(l.begin(), l.end(), wet::kVisibilityPass) != l.end();
    }
};

TEST(DrawLit, TheWetPathRunsOnlyUnderAllItsConditions) {
    struct Case {
        const char* name;
        // Changes the frame and gives the scenery list and the camera.
        std::function<std::pair<std::vector<Mesh*>, glm::mat4>(WetFrame&, std::vector<Mesh>&)> setup;
        bool runs;
    };
    using Setup = std::pair<std::vector<Mesh*>, glm::mat4>;
    const Case cases[] = {
        {"every condition", [](WetFrame& f, std::vector<Mesh>&) { return Setup{{&f.stage}, f.camera()}; }, true},
        // An orthographic view has no eye point to cast rays from.
        {"invalid rays",
         [](WetFrame& f, std::vector<Mesh>&) {
             return Setup{{&f.stage}, glm::scale(glm::mat4(1.0f), {1 / 4000.0f, -1 / 4000.0f, 1 / 10000.0f})};
         },
         false},
        // With lighting on, only meshes without vertices leave the pre-pass out.
        {"no pre-pass",
         [](WetFrame& f, std::vector<Mesh>& extra) {
             extra.push_back(f.renderer.upload({}));
             return Setup{{&extra[0]}, f.camera()};
         },
         false},
        {"a zero sample sum",
         [](WetFrame& f, std::vector<Mesh>&) {
             f.renderer.weather = {.wetness = 0.4f, .puddles = -0.4f, .time = 1.0f};
             return Setup{{&f.stage}, f.camera()};
         },
         false},
        {"a mesh that is not batched",
         [](WetFrame& f, std::vector<Mesh>& extra) {
             extra.push_back(f.renderer.upload(stage_triangles(1, rm::TEXTURED)));
             return Setup{{&f.stage, &extra[0]}, f.camera()};
         },
         false},
        {"no plain batch in view",
         [](WetFrame& f, std::vector<Mesh>&) {
             return Setup{{&f.stage}, f.camera() * glm::translate(glm::mat4(1.0f), {0, 0, -20000})};
         },
         false},
        {"only unlit batches",
         [](WetFrame& f, std::vector<Mesh>& extra) {
             auto unlit = morvek_test::synthetic_stage();
             for (auto& v : unlit) v.flags |= rm::UNLIT;
             extra.push_back(f.renderer.upload(unlit));
             return Setup{{&extra[0]}, f.camera()};
         },
         false},
        {"no wet lighting",
         [](WetFrame& f, std::vector<Mesh>&) {
             f.configure([](settings::Graphics& g) { g.post.enabled = false; });
             return Setup{{&f.stage}, f.camera()};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WetFrame f;
        std::vector<Mesh> extra;
        extra.reserve(2);
        const auto [scenery, camera] = c.setup(f, extra);
        ASSERT_TRUE(f.draw_wet({scenery, {}, {}}, camera).ok());
        EXPECT_EQ(f.ran(), c.runs);
        const auto scene = f.pass("Scene");
        EXPECT_EQ(std::count(scene.begin(), scene.end(), "set pipeline \"deferred_light\""), c.runs ? 1 : 0);
        // The forward scenery is drawn unless the wet path drew it.
        const bool batched =
            std::any_of(scenery.begin(), scenery.end(), [](const Mesh* m) { return m->count > 0 && m->batched; });
        EXPECT_EQ(scenery_sets(scene) > 0, batched && !c.runs);
    }
}

TEST(DrawLit, TheWetPathDrawsTheSurfacesThenTheShadowsThenLightsThemInTheScene) {
    WetFrame f;
    morvek_pc::visuals::sky::Daylight day;
    f.renderer.daylight = day;
    // Unlit scenery takes the forward fallback; batched characters are drawn
    // in the scene as ever.
    Mesh unlit = f.renderer.upload(stage_triangles(2, rm::SCENERY | rm::UNLIT));
    Mesh characters = f.renderer.upload(stage_triangles(1));
    ASSERT_TRUE(f.draw_wet({{&f.stage, &unlit}, {&characters}, {}}, f.camera()).ok());
    // After the shadow passes.
    auto labels = f.labels();
    labels.erase(labels.begin(), std::find(labels.begin(), labels.end(), "Scene visibility"));
    EXPECT_THAT(labels, ElementsAre("Scene visibility", wet::kMaterialsPass, wet::kVisibilityPass, "Scene",
                                        "Tone, atmosphere and contact shading"));
    ASSERT_TRUE(f.renderer.wet_lighting->targets);
    const auto& t = *f.renderer.wet_lighting->targets;
    auto passes = f.frame_passes();
    passes.erase(passes.begin(), std::find_if(passes.begin(), passes.end(), [](const auto& p) {
                     return p.label == "Scene visibility";
                 }));

    // The three surfaces cleared to zero over the pre-pass's depth.
    const auto& materials = passes[1];
    ASSERT_EQ(materials.colours.size(), 3u);
    const gpu::TextureView* surfaces[] = {&t.diffuse, &t.geometry, &t.emission};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(materials.colours[i].view_id, surfaces[i]->object()->id) << i;
        EXPECT_EQ(materials.colours[i].load, gpu::LoadOp::Clear) << i;
        const auto clear = materials.colours[i].clear;
        EXPECT_EQ((std::array{clear.r, clear.g, clear.b, clear.a}), (std::array{0.0, 0.0, 0.0, 0.0})) << i;
    }
    ASSERT_TRUE(materials.depth);
    EXPECT_EQ(materials.depth->view_id, f.renderer.depth_view.object()->id);
    EXPECT_EQ(materials.depth->load, gpu::LoadOp::Load);
    // The sky first, then each batch by its class.
    std::vector<std::string> drawn;
    for (const auto& command : f.pass(wet::kMaterialsPass))
        if (command.starts_with("set pipeline") || command.starts_with("draw")) drawn.push_back(command);
    std::vector<std::string> expected{"set pipeline \"deferred_sky\"", "draw 6 1 0 0"};
    for (const auto& batch : f.stage.batches) {
        expected.push_back("set pipeline \"deferred_material\"");
        expected.push_back(morvek_assets::format("draw {} 1 {} 0", batch.end - batch.start, batch.start));
    }
    expected.push_back("set pipeline \"deferred_fallback\"");
    expected.push_back("draw 6 1 0 0");
    EXPECT_EQ(drawn, expected);

    // The point visibility over the geometry at a quarter of the size.
    const auto& visibility = passes[2];
    ASSERT_EQ(visibility.colours.size(), 2u);
    EXPECT_EQ(visibility.colours[0].view_id, t.shadow_a.object()->id);
    EXPECT_EQ(visibility.colours[1].view_id, t.shadow_b.object()->id);
    EXPECT_FALSE(visibility.depth);
    EXPECT_THAT(f.pass(wet::kVisibilityPass),
                ElementsAre("set pipeline \"prepare_screen_shadows\"",
                            "set bind group 0 \"Scene textures and camera\"", "set bind group 1 \"Lighting textures\"",
                            ::testing::_, "set bind group 3 \"Shadow source geometry\"", "draw 3 1 0 0"));

    // In the scene: the light pass after the extra effects, no sky, no
    // batched scenery, the characters.
    const auto scene = f.pass("Scene");
    const auto light = std::find(scene.begin(), scene.end(), "set pipeline \"deferred_light\"");
    ASSERT_NE(light, scene.end());
    EXPECT_EQ(*(light + 1), "set bind group 3 \"Prepared wet surfaces\"");
    EXPECT_EQ(*(light + 2), "draw 3 1 0 0");
    EXPECT_THAT(scene, Not(Contains("draw 6 1 0 0")));
    EXPECT_EQ(scenery_sets(scene), 1);
    // The light's triangle and the character's.
    EXPECT_EQ(std::count(scene.begin(), scene.end(), "draw 3 1 0 0"), 2);
}

TEST(DrawLit, WetTargetsFollowTheSizeAndThePipelinesStay) {
    using morvek_pc::renderer::Size;
    EXPECT_EQ(wet::screen_shadow_size({1280, 721}), (Size{320, 181}));
    EXPECT_EQ(wet::screen_shadow_size({1, 1}), (Size{1, 1}));
    EXPECT_EQ(wet::screen_shadow_size({8, 5}), (Size{2, 2}));
    WetFrame f({1280, 721});
    ASSERT_TRUE(f.draw_wet({{&f.stage}, {}, {}}, f.camera()).ok());
    ASSERT_TRUE(f.renderer.wet_lighting->targets);
    const auto sizes = [](const wet::Targets& t) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto* v : {&t.diffuse, &t.geometry, &t.emission, &t.shadow_a, &t.shadow_b})
            out.emplace_back(v->texture().size().width, v->texture().size().height);
        return out;
    };
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_THAT(sizes(*f.renderer.wet_lighting->targets),
                ElementsAre(P{1280, 721}, P{1280, 721}, P{1280, 721}, P{320, 181}, P{320, 181}));
    EXPECT_EQ(f.renderer.wet_lighting->targets->geometry.texture().format(), gpu::TextureFormat::Rgba32Uint);
    // A second frame of the same size keeps them.
    const auto first = f.renderer.wet_lighting->targets->geometry;
    ASSERT_TRUE(f.draw_wet({{&f.stage}, {}, {}}, f.camera()).ok());
    EXPECT_EQ(f.renderer.wet_lighting->targets->geometry, first);
    // After a resize the next frame makes them anew; the pipelines stay.
    const auto light = f.renderer.wet_lighting->light_pipeline;
    f.renderer.resize({96, 50});
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {96, 50, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    f.target = f.renderer.device.create_texture(d).create_view();
    ASSERT_TRUE(f.draw_wet({{&f.stage}, {}, {}}, f.camera()).ok());
    EXPECT_EQ(f.renderer.wet_lighting->light_pipeline, light);
    EXPECT_THAT(sizes(*f.renderer.wet_lighting->targets),
                ElementsAre(P{96, 50}, P{96, 50}, P{96, 50}, P{24, 13}, P{24, 13}));
}

using morvek_pc::renderer::Weather;
using settings::weather::WeatherMode;

TEST(FrameLighting, TheDirectionalSettingsLightAFrameWithoutDaylight) {
    settings::Graphics g;
    g.lighting.directional = {200, 1, 90, 30, 30, 2048};
    g.lighting.ambient = 40;
    g.lighting.sky_tint = 25;
    const auto f = morvek_pc::renderer::frame_lighting(g, nullptr, {}, 2.5f, 0.016f);
    // Azimuth 90, elevation 30: toward +x and up (negative y).
    EXPECT_NEAR(f.sun_direction[0], 0.8660254f, 1e-5f);
    EXPECT_NEAR(f.sun_direction[1], -0.5f, 1e-5f);
    EXPECT_NEAR(f.sun_direction[2], 0.0f, 1e-4f);
    EXPECT_EQ(f.sun_strength, 0.5f);
    EXPECT_EQ(f.ambient, 0.4f);
    EXPECT_EQ(f.ambient_tint, 0.25f);
    EXPECT_FALSE(f.settings.enabled);
    EXPECT_EQ(f.time, 2.5f);
    EXPECT_EQ(f.elapsed, 0.016f);
    // The colours: neutral, a cool moon, a warm sun.
    const std::pair<uint16_t, std::array<float, 3>> colours[] = {
        {0, {1.0f, 1.0f, 1.0f}}, {1, {0.65f, 0.78f, 1.0f}}, {2, {1.0f, 0.85f, 0.65f}}};
    for (const auto& [colour, expected] : colours) {
        g.lighting.directional.color = colour;
        EXPECT_EQ(morvek_pc::renderer::frame_lighting(g, nullptr, {}, 0, std::nullopt).sun_color, expected) << colour;
    }
}

TEST(FrameLighting, ADaylightSampleLightsTheFrame) {
    settings::Graphics g;
    morvek_pc::visuals::sky::Daylight day;
    day.direction = {0, -1, 0};
    day.color = {0.9f, 0.8f, 0.7f};
    day.intensity = 1.25f;
    day.ambient = 0.3f;
    day.shade = 0.15f;
    day.day = 0.75f;
    const auto f = morvek_pc::renderer::frame_lighting(g, &day, {}, 0, std::nullopt);
    EXPECT_TRUE(f.settings.enabled);
    EXPECT_EQ(f.sun_direction, day.direction);
    EXPECT_EQ(f.sun_color, day.color);
    EXPECT_EQ(f.sun_strength, 1.25f);
    EXPECT_EQ(f.ambient, 0.3f);
    EXPECT_EQ(f.ambient_tint, 0.15f);
    EXPECT_EQ(f.daylight, 0.75f);
}

// A sample's wetness, puddles, snow and time.
Weather sampled(const std::array<float, 4>& v, uint32_t mode) {
    Weather w;
    w.wetness = v[0];
    w.puddles = v[1];
    w.snow = v[2];
    w.time = v[3];
    w.mode = mode;
    return w;
}

TEST(FrameLighting, PrecipitationFollowsTheWeather) {
    struct Case {
        const char* name;
        WeatherMode mode;
        uint16_t quality;
        std::array<float, 4> sample;  // wetness, puddles, snow, time
        std::array<float, 4> rain;
        float fall;
        uint32_t shelter;
    };
    const Case cases[] = {
        {"original", WeatherMode::Original, 2, {1, 1, 1, 1}, {0, 0, 0, 0}, 0, 1},
        {"rain falling", WeatherMode::Rain, 0, {0.5f, 0, 0, 0}, {0.8f, 0.8f * 0.5f, 0.9f, 0.6f}, 380, 256},
        {"rain not falling", WeatherMode::Rain, 1, {0, 0, 0, 0}, {0.8f, 0.8f * 0.5f, 0.9f, 0.6f}, 380, 1},
        {"rainstorm", WeatherMode::Rainstorm, 1, {0, 0, 0, 0}, {0.8f, 0.8f * 0.5f, 0.9f, 0.6f}, 380, 512},
        {"snow", WeatherMode::Snow, 5, {0, 0, 0.2f, 0}, {0, 0, 0.9f, 0.6f}, 36, 1024},
        {"blizzard", WeatherMode::Blizzard, 1, {0, 0, 0, 0}, {0, 0, 0.9f, 0.6f}, 36, 1},
    };
    for (const auto& c : cases) {
        settings::Graphics g;
        g.weather.mode = c.mode;
        g.weather.quality = c.quality;
        g.weather.amount = 80;
        g.weather.haze = 50;
        g.weather.reflections = 90;
        g.weather.snow_drift = 60;
        g.motion.wind = 30;
        const auto f = morvek_pc::renderer::frame_lighting(g, nullptr, sampled(c.sample, 3), 0, std::nullopt);
        EXPECT_EQ(f.rain, c.rain) << c.name;
        EXPECT_EQ(f.fall_speed, c.fall) << c.name;
        EXPECT_EQ(f.shelter_size, c.shelter) << c.name;
        const std::array<float, 3> down{0, 1, 0};
        EXPECT_EQ(f.precipitation, c.mode == WeatherMode::Original ? down : g.weather.direction()) << c.name;
        EXPECT_EQ(f.weather, (std::array<float, 4>{c.sample[0], c.sample[2], c.sample[3], c.sample[1]})) << c.name;
        EXPECT_EQ(f.weather_code, 3u) << c.name;
        EXPECT_EQ(f.sway, 0.3f) << c.name;
    }
}

TEST(FrameLighting, SnowLiesOnBloodOnlyWithSnowAndNoRain) {
    struct Case {
        const char* name;
        WeatherMode mode;
        uint16_t drift;
        std::array<float, 4> sample;
        bool snow;
    };
    const Case cases[] = {
        {"snowing", WeatherMode::Snow, 65, {0, 0, 0.5f, 0}, true},
        {"no drift", WeatherMode::Snow, 0, {0, 0, 0.5f, 0}, false},
        {"raining mode", WeatherMode::Rain, 65, {0, 0, 0.5f, 0}, false},
        {"no snow in the sample", WeatherMode::Snow, 65, {0, 0, 0, 0}, false},
        {"rain in the sample", WeatherMode::Snow, 65, {0.1f, 0, 0.5f, 0}, false},
        {"rain components cancelling", WeatherMode::Snow, 65, {0.25f, -0.25f, 0.5f, 0}, true},
    };
    for (const auto& c : cases) {
        settings::Graphics g;
        g.weather.mode = c.mode;
        g.weather.snow_drift = c.drift;
        EXPECT_EQ(morvek_pc::renderer::snow_on_blood(g, sampled(c.sample, 0)), c.snow) << c.name;
    }
}

TEST(FrameLighting, TheShaderAndTheChecksReadOneSample) {
    morvek_pc::visuals::weather::WeatherSample sample;
    sample.wetness = 0.5f;
    sample.puddles = 0.25f;
    sample.snow = 0.75f;
    sample.time = 3.0f;
    sample.flash = 0.4f;
    const Weather w = Weather::of(sample);
    settings::Graphics g;
    g.weather.mode = WeatherMode::Snow;
    const auto f = morvek_pc::renderer::frame_lighting(g, nullptr, w, 0, std::nullopt);
    EXPECT_EQ(f.weather, (std::array<float, 4>{0.5f, 0.75f, 3.0f, 0.25f}));
    EXPECT_EQ(f.flash, 0.4f);
    // The checks on the CPU read the same wetness, puddles and snow: the
    // shelter resolution follows any of them, snow on blood needs the
    // other two at 0.
    EXPECT_EQ(f.shelter_size, 512u);
    EXPECT_FALSE(morvek_pc::renderer::snow_on_blood(g, w));
    EXPECT_TRUE(morvek_pc::renderer::snow_on_blood(g, Weather{.snow = 0.75f}));
    EXPECT_EQ(morvek_pc::renderer::frame_lighting(g, nullptr, Weather{.puddles = 0.25f}, 0, std::nullopt).shelter_size,
              512u);
}

}  // namespace
