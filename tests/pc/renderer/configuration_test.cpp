// The configuration key and the rebuild of exactly what it says changed.
#include "pc/renderer/configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include "pc/gpu/backend.h"
#include "pc/renderer/geometry.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/material_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace configuration = morvek_pc::renderer::configuration;
namespace settings = morvek_pc::settings;
namespace recording = morvek_pc::gpu::recording;
using configuration::Facts;
using configuration::Key;
using morvek_pc::renderer::Renderer;
using morvek_pc::renderer::Size;
using settings::Graphics;
using settings::blood::Style;
using settings::weather::WeatherMode;
using TF = gpu::TextureFormat;

// The label under which the scene's shader module is logged. built compares it whole, so if the
// renderer's label changed, the checks that expect no new module would still pass and only those
// that expect one would fail.
constexpr const char* kModule = "Scene materials and lighting";

// A renderer on a recording adapter, whose log of created objects lets a test tell what a change
// of settings built. The constructor marks the log once the renderer is made, so counts start at
// zero and leave out the objects made at startup.
struct Rig {
    explicit Rig(const gpu::AdapterReport& report = morvek_test::default_report())
        : recorder(recording::open(report)) {
        auto made = Renderer::create(recorder.adapter, {64, 48}, TF::Rgba8Unorm, {});
        EXPECT_TRUE(made.ok()) << made.error();
        renderer = std::move(*made);
        mark();
    }
    // Remembers the log's present length as the point from which built and built_any count. A test
    // that measures several changes has to mark before each one, or the counts add up.
    void mark() { from = recorder.log->creations.size(); }
    // Creations since the last mark with this kind and label.
    size_t built(const std::string& kind, const std::string& label = "") const {
        // An empty label matches any label, so built("render pipeline") counts all pipelines since
        // the mark. The comparison yields a bool, which adds 0 or 1 to the sum.
        size_t n = 0;
        const auto& all = recorder.log->creations;
        for (size_t i = from; i < all.size(); ++i)
            n += all[i].kind == kind && (label.empty() || all[i].label == label);
        return n;
    }
    // Counts whatever its kind or label, so a zero here is stronger than a zero from built:
    // nothing at all was created since the mark.
    size_t built_any() const { return recorder.log->creations.size() - from; }
    // The format the scene is drawn into, read off the opaque pipeline's first target: Rgba16Float
    // while post-processing is on, the surface format passed to Renderer::create otherwise.
    TF colour_target() const { return renderer.pipelines.opaque.object()->targets[0].format; }

    // Declared before the renderer, since the constructor's body needs its adapter to make the
    // renderer. Members are destroyed in reverse order, so the log also outlives the renderer that
    // writes to it.
    recording::Recorder recorder;
    Renderer renderer;
    size_t from = 0;
};

// The default report with the same sample counts written into all its formats, so that a count is
// usable for colour and depth alike or for neither.
gpu::AdapterReport with_sample_counts(std::vector<uint32_t> counts) {
    auto report = morvek_test::default_report();
    for (auto& flags : report.formats) flags.sample_counts = counts;
    return report;
}

// A look that turns every optional component on.
Graphics everything() {
    // Shadows, source size and occlusion stay at their defaults, and the Key tests rely on these
    // when they expect wet_lighting and occlusion from this look. The sample count stays at one;
    // with four, wet lighting and the blood composite would be off.
    Graphics g;
    g.post.enabled = true;
    g.weather.mode = WeatherMode::Rain;
    g.lighting.enabled = true;
    g.lighting.heat_shimmer = 50;
    g.blood.death = Style::Modern;
    return g;
}

// Device facts written out by hand, so that Key::derive can be tested without a renderer. The
// sample list holds 4, so a look with four samples keeps them and does not fall back to one.
const Facts kFull{{1, 2, 4}, true, false};

TEST(Configure, SettingsInForceOrFogBuildNothing) {
    Rig t;
    // Default settings are the ones a new renderer already has in force, so the key comes out
    // unchanged and there is nothing to build.
    t.renderer.configure(Graphics{});
    EXPECT_EQ(t.built_any(), 0u);
    // Fog distance, exposure and the texture switch are no part of what objects are built from.
    // They must still reach renderer.graphics, which the last check compares, or the change would
    // be lost without any rebuild to show it.
    Graphics fog;
    fog.fog_distance = 40;
    fog.exposure = 120;
    fog.textures = false;
    t.renderer.configure(fog);
    EXPECT_EQ(t.built_any(), 0u);
    EXPECT_EQ(t.renderer.graphics, fog);
}

TEST(Configure, MipmapsBuildAModuleAndAPipelineSetOnly) {
    Rig t;
    // Handles copied before the change. Comparing them afterwards tells a replaced object from a
    // kept one, which the creation counts alone do not show.
    const auto old_module = t.renderer.scene_module;
    const auto old_depth = t.renderer.depth_view;
    Graphics g;
    g.mipmaps = true;
    t.renderer.configure(g);
    EXPECT_EQ(t.built("shader module", kModule), 1u);
    EXPECT_EQ(t.built("render pipeline", "depth_only"), 1u);
    EXPECT_EQ(t.built("texture", "Depth"), 0u);
    EXPECT_NE(t.renderer.scene_module, old_module);
    EXPECT_EQ(t.renderer.depth_view, old_depth);
    // The installed pipelines must draw with the module the renderer now holds. A new module
    // beside pipelines of the old one would pass the counts above and fail here.
    EXPECT_EQ(t.renderer.pipelines.opaque.object()->fragment_module, t.renderer.scene_module.object());
    // The same settings a second time: the key now equals the one in force, so a repeated
    // configure costs no object.
    t.mark();
    t.renderer.configure(g);
    EXPECT_EQ(t.built_any(), 0u);
}

TEST(Configure, ResizeBuildsTheDepthAttachmentOnly) {
    Rig t;
    // The size goes into the attachments and not into shader text or pipeline state, so just the
    // depth texture is replaced. At one sample there is no multisampled colour texture to make
    // with it.
    t.renderer.resize({128, 96});
    EXPECT_EQ(t.built("texture", "Depth"), 1u);
    EXPECT_EQ(t.built("shader module"), 0u);
    EXPECT_EQ(t.built("render pipeline"), 0u);
    EXPECT_EQ(t.renderer.size, (Size{128, 96}));
    EXPECT_EQ(t.renderer.depth_view.texture().size().width, 128u);
    EXPECT_FALSE(t.renderer.msaa_view.has_value());
}

// A count the adapter does not list falls back to one sample, not to the nearest lower count: 8
// asked of {1, 2, 4} gives 1, not 4. The derived key then equals the startup key, and so nothing
// is built.
TEST(Configure, UnusableSampleCountFallsBackToOne) {
    Rig t(with_sample_counts({1, 2, 4}));
    ASSERT_THAT(t.renderer.sample_counts, ::testing::ElementsAre(1, 2, 4));
    Graphics g;
    g.samples = 8;
    t.renderer.configure(g);
    EXPECT_EQ(t.built_any(), 0u);
    EXPECT_EQ(t.renderer.samples, 1u);
    // Two values are kept apart: graphics holds the request, 8, and samples holds the count in
    // force, 1. Attachments must be made from the second, which the resize below checks.
    EXPECT_EQ(t.renderer.graphics.samples, 8u);
    t.renderer.resize({32, 32});
    EXPECT_EQ(t.renderer.depth_view.texture().sample_count(), 1u);
    EXPECT_FALSE(t.renderer.msaa_view.has_value());

    // The sample count is state of the pipelines and attachments but not of the shader text here,
    // so going from 1 to 4 makes new pipelines and textures while the scene module stays.
    g.samples = 4;
    t.mark();
    t.renderer.configure(g);
    EXPECT_EQ(t.built("shader module"), 0u);
    EXPECT_EQ(t.built("render pipeline", "depth_only"), 1u);
    EXPECT_EQ(t.built("texture", "Depth"), 2u);  // depth and multisampled colour
    EXPECT_EQ(t.renderer.samples, 4u);
    ASSERT_TRUE(t.renderer.msaa_view.has_value());
    EXPECT_EQ(t.renderer.msaa_view->texture().sample_count(), 4u);
    EXPECT_EQ(t.renderer.msaa_view->texture().format(), TF::Rgba8Unorm);
    EXPECT_EQ(t.renderer.pipelines.opaque.object()->multisample.count, 4u);
}

TEST(Configure, PostProcessingBuildsKeepsRebuildsAndDropsTheChain) {
    Rig t;
    Graphics g;
    g.post.enabled = true;
    t.renderer.configure(g);
    EXPECT_EQ(t.colour_target(), TF::Rgba16Float);
    EXPECT_EQ(t.built("shader module", kModule), 1u);  // hdr is an option
    // The depth texture is made again although its size and sample count are unchanged: turning
    // post-processing on replaces it, and so does turning it off at the end of this test.
    EXPECT_EQ(t.built("texture", "Depth"), 1u);
    EXPECT_EQ(t.built("shader module", "HDR finishing and depth resolve"), 1u);
    ASSERT_TRUE(t.renderer.post.has_value());
    // This reference serves only until the chain is next rebuilt. The later checks go through
    // renderer.post again, because a rebuild replaces what it holds.
    const auto& chain = *t.renderer.post;
    EXPECT_EQ(chain.size, (Size{64, 48}));
    EXPECT_EQ(chain.scene_view().texture().format(), TF::Rgba16Float);
    EXPECT_EQ(chain.scene_view().texture().size().width, 64u);
    // Occlusion is on by default, the heat off without lights.
    EXPECT_TRUE(chain.occlusion_stage.has_value());
    EXPECT_FALSE(chain.heat.has_value());
    EXPECT_FALSE(chain.resolve.has_value());
    // Kept to show that the next change leaves the chain's scene texture in place, not merely one
    // of equal size.
    const auto first_scene = chain.scene_view();

    // Values the chain only reads each frame keep it.
    t.mark();
    g.post.bloom = 80;
    g.post.vignette = 40;
    // Occlusion stays above zero here, so its stage remains and just its strength changes. It is
    // the step to 0 further down that alters what the chain consists of.
    g.post.occlusion = 70;
    t.renderer.configure(g);
    EXPECT_EQ(t.built_any(), 0u);
    EXPECT_EQ(t.renderer.post->scene_view(), first_scene);

    // A switch the chain is built for rebuilds it.
    t.mark();
    // Zero means no occlusion stage, so the chain is made again without it. The depth attachment
    // belongs to the renderer and is left alone.
    g.post.occlusion = 0;
    t.renderer.configure(g);
    EXPECT_EQ(t.built("shader module", "HDR finishing and depth resolve"), 1u);
    EXPECT_EQ(t.built("texture", "Depth"), 0u);
    EXPECT_FALSE(t.renderer.post->occlusion_stage.has_value());
    t.mark();
    // The heat stage needs both a shimmer above zero and lighting switched on. Both are set before
    // the one configure, so the chain is rebuilt a single time.
    g.lighting.heat_shimmer = 60;
    g.lighting.enabled = true;
    t.renderer.configure(g);
    EXPECT_EQ(t.built("shader module", "Flame heat plumes"), 1u);
    EXPECT_TRUE(t.renderer.post->heat.has_value());

    // A resize rebuilds it at the new size.
    t.mark();
    // The chain's textures follow the surface size, so they are made anew at 100 by 30, while the
    // scene module, which does not depend on the size, is kept.
    t.renderer.resize({100, 30});
    EXPECT_EQ(t.built("shader module", kModule), 0u);
    EXPECT_EQ(t.renderer.post->size, (Size{100, 30}));
    EXPECT_EQ(t.renderer.post->scene_view().texture().size().width, 100u);
    EXPECT_EQ(t.renderer.post->depth_view().texture().size().height, 30u);

    // Off drops it and the scene draws into the surface format again.
    t.mark();
    // Default settings also undo the lighting and shimmer set above. The scene's pipelines have to
    // be rebuilt, as their colour target goes back from Rgba16Float to the surface format.
    t.renderer.configure(Graphics{});
    EXPECT_FALSE(t.renderer.post.has_value());
    EXPECT_EQ(t.colour_target(), TF::Rgba8Unorm);
    EXPECT_EQ(t.built("render pipeline", "depth_only"), 1u);
    EXPECT_EQ(t.built("texture", "Depth"), 1u);
}

// With four samples the depth texture is multisampled, and occlusion reads it through a resolve
// step. With one sample there is no such step, as the test above checks.
TEST(Configure, MultisampledOcclusionResolvesTheRenderersDepth) {
    Rig t(with_sample_counts({1, 4}));
    Graphics g;
    g.post.enabled = true;
    g.samples = 4;
    t.renderer.configure(g);
    ASSERT_TRUE(t.renderer.post.has_value());
    ASSERT_TRUE(t.renderer.post->resolve.has_value());
    // The resolve step binds one resource, the depth view. It has to be the view the renderer
    // holds now: the change to four samples replaced the depth texture, so a chain made before
    // that replacement would be bound to the old one.
    const auto& group = *t.renderer.post->resolve->group.object();
    ASSERT_EQ(group.resources.size(), 1u);
    EXPECT_EQ(group.resources[0].view, t.renderer.depth_view.object());
    EXPECT_EQ(t.renderer.depth_view.texture().sample_count(), 4u);
}

TEST(Configure, ReducedClassBuildsNoForwardWeatherPipeline) {
    auto report = morvek_test::downlevel_report();
    Rig t(report);
    // This flag stands for the reduced class. link_matrix at the end of the tests uses the same
    // flag to expect no wet-lighting or blood-cache modules.
    ASSERT_TRUE(t.renderer.gl);
    Graphics g = everything();
    g.samples = 4;
    t.renderer.configure(g);
    EXPECT_FALSE(t.renderer.pipelines.scenery_weather.has_value());
    // Key::create takes its device facts from the renderer itself. The look asks for rain, modern
    // blood and four samples, yet the key denies the blood cache and wet lighting and comes back
    // with one sample.
    const Key key = Key::create(t.renderer, g, t.renderer.size);
    EXPECT_FALSE(key.blood_cache);
    EXPECT_FALSE(key.wet_lighting);
    EXPECT_EQ(key.samples, 1u);

    // With several samples on a full device the forward-weather pipeline is there.
    Rig full(with_sample_counts({1, 4}));
    full.renderer.configure(g);
    EXPECT_TRUE(full.renderer.pipelines.scenery_weather.has_value());
}

TEST(Configure, MaterialsFollowSurfaceDetailPackAndUpscale) {
    Rig t;
    auto& materials = t.renderer.materials;
    // One material is bound and flushed under the startup settings first, so that the table has
    // contents laid out the old way when the number of layers changes.
    materials.bind(morvek_test::own_material("a", morvek_test::image(4, 4)));
    ASSERT_TRUE(materials.flush(t.renderer.device, t.renderer.queue, 0).ok());
    Graphics g;
    g.surface_detail = 2;
    t.renderer.configure(g);
    // Surface detail 2 gives three layers a page, and materials flushed with another layout have
    // to be laid out again. configure only flags this through relayout_needed.
    EXPECT_EQ(materials.layers_per_page(), 3u);
    EXPECT_TRUE(materials.relayout_needed());
    g.upscale = 4;
    g.asset_pack = false;
    t.renderer.configure(g);
    EXPECT_EQ(materials.upscale(), 4u);
    EXPECT_FALSE(materials.use_pack());
}

// Rain with lighting, shadows, post-processing and a source size: the look
// the wet-surface lighting needs.
Graphics wet_look() {
    // The settings made here are those that WetLightingExistsOnlyUnderItsKey takes away one at a
    // time. The sample count is left at one, since wet lighting is not built for four.
    Graphics g;
    g.post.enabled = true;
    g.weather.mode = WeatherMode::Rain;
    g.lighting.enabled = true;
    g.lighting.shadows = true;
    g.lighting.source_size = 100;
    return g;
}

TEST(Configure, WetLightingIsBuiltInItsOrderWithItsPipelines) {
    Rig t;
    t.renderer.configure(wet_look());
    ASSERT_TRUE(t.renderer.wet_lighting.has_value());
    const auto& w = *t.renderer.wet_lighting;
    // configure makes the layouts and pipelines but not the textures they draw into; those are
    // still empty until something is drawn.
    EXPECT_FALSE(w.targets.has_value());
    // Layouts, pipeline layouts, the module, then the five pipelines in
    // their order, after the scene's own objects.
    std::vector<std::string> order;
    for (const auto& c : t.recorder.log->creations) {
        // The nine labels that belong to wet lighting. No shader module is logged under any of
        // them, so the expected list fixes the order of the two bind group layouts, two pipeline
        // layouts and five pipelines, and says nothing of the module's place.
        static const std::set<std::string> wet{"Prepared wet surfaces",  "Shadow source geometry",
                                               "Screen shadow preparation", "Wet surface lighting",
                                               "prepare_screen_shadows", "deferred_sky",
                                               "deferred_material",      "deferred_fallback",
                                               "deferred_light"};
        // Kind and label are joined so that a layout and a pipeline cannot be mistaken for each
        // other. ElementsAre wants the exact list, so an object made twice fails as surely as one
        // left out.
        if (wet.count(c.label)) order.push_back(c.kind + " " + c.label);
    }
    EXPECT_THAT(order, ::testing::ElementsAre(
                           "bind group layout Prepared wet surfaces", "bind group layout Shadow source geometry",
                           "pipeline layout Screen shadow preparation", "pipeline layout Wet surface lighting",
                           "render pipeline prepare_screen_shadows", "render pipeline deferred_sky",
                           "render pipeline deferred_material", "render pipeline deferred_fallback",
                           "render pipeline deferred_light"));
    // Both layouts: unfilterable 2-D textures of the fragment stage.
    using Sample = gpu::TextureSampleType;
    // Collects the sample types in binding order and checks on the way what all entries share.
    // std::get throws if an entry is not a texture, so a sampler or buffer slipped into a layout
    // fails the test too.
    const auto types = [](const gpu::BindGroupLayout& layout) {
        std::vector<Sample> out;
        for (const auto& e : layout.object()->entries) {
            const auto& texture = std::get<gpu::TextureBindingLayout>(e.type);
            EXPECT_EQ(e.visibility, gpu::ShaderStage::Fragment);
            EXPECT_EQ(texture.view_dimension, gpu::TextureViewDimension::D2);
            EXPECT_FALSE(texture.multisampled);
            out.push_back(texture.sample_type);
        }
        return out;
    };
    const auto F = Sample::UnfilterableFloat;
    // The types must suit the textures that are bound. The geometry layout's float, unsigned
    // integer, float matches the formats Rgba16Float, Rgba32Uint, Rgba16Float of the prepared
    // targets below; an integer format can be read only through an integer binding.
    EXPECT_EQ(types(w.surfaces_layout), (std::vector<Sample>{F, Sample::Uint, F, F, F}));
    EXPECT_EQ(types(w.geometry_layout), (std::vector<Sample>{F, Sample::Uint, F}));

    // What one pipeline should look like. An empty depth means no depth state at all, the pair
    // holds the compare function and whether depth is written, and a null group_3 means the
    // pipeline uses the scene's own layout.
    struct Expected {
        const gpu::RenderPipeline* pipeline;
        const char* vertex;
        std::vector<TF> targets;
        std::optional<std::pair<gpu::CompareFunction, bool>> depth;
        bool mesh;
        const gpu::BindGroupLayout* group_3;
    };
    // The sky, material and fallback pipelines fill the same three targets under the same depth
    // test, so the nearest of their surfaces ends up in all three. Blending is checked to be off,
    // as it would mix values of different surfaces and is not possible for Rgba32Uint.
    const std::vector<TF> prepared{TF::Rgba16Float, TF::Rgba32Uint, TF::Rgba16Float};
    const auto less = std::pair{gpu::CompareFunction::Less, true};
    const Expected expected[] = {
        {&w.prepare_pipeline, "deferred_vertex", {TF::Rgba8Unorm, TF::Rgba8Unorm}, std::nullopt, false,
         &w.geometry_layout},
        {&w.sky_pipeline, "vertex", prepared, less, true, nullptr},
        {&w.material_pipeline, "vertex", prepared, less, true, nullptr},
        {&w.fallback_pipeline, "vertex", prepared, less, true, nullptr},
        {&w.light_pipeline, "deferred_vertex", {TF::Rgba16Float}, std::pair{gpu::CompareFunction::Always, false},
         false, &w.surfaces_layout},
    };
    // Taken from one pipeline and compared with all five below, so the whole set is known to come
    // from a single module, the one whose text has screen shadows switched on.
    const auto wet_module = w.light_pipeline.object()->fragment_module;
    EXPECT_THAT(morvek_pc::renderer::pipelines::text(wet_module->pieces),
                ::testing::HasSubstr("const bool SCREEN_SHADOWS = true;"));
    for (const auto& e : expected) {
        const auto& p = *e.pipeline->object();
        SCOPED_TRACE(p.label);
        EXPECT_EQ(p.vertex_entry, e.vertex);
        // The label doubles as the name of the fragment entry point, so renaming an entry point in
        // the shader means renaming the pipeline's label and the list of labels above with it.
        EXPECT_EQ(p.fragment_entry, p.label);
        EXPECT_EQ(p.fragment_module, wet_module);
        EXPECT_EQ(p.multisample.count, 1u);
        ASSERT_EQ(p.targets.size(), e.targets.size());
        for (size_t i = 0; i < e.targets.size(); ++i) {
            EXPECT_EQ(p.targets[i].format, e.targets[i]);
            EXPECT_FALSE(p.targets[i].blend.has_value());
            EXPECT_EQ(p.targets[i].write_mask, gpu::ColorWrite::All);
        }
        // An assertion and not an expectation, since the block below reads the depth state and
        // must not do so when the pipeline has none.
        ASSERT_EQ(p.depth_stencil.has_value(), e.depth.has_value());
        if (e.depth) {
            EXPECT_EQ(p.depth_stencil->format, TF::Depth32Float);
            EXPECT_EQ(p.depth_stencil->depth_compare, e.depth->first);
            EXPECT_EQ(p.depth_stencil->depth_write_enabled, e.depth->second);
        }
        EXPECT_EQ(p.buffers.empty(), !e.mesh);
        // The mesh pipelines draw with the scene's layout; the full-screen
        // ones add their group 3.
        if (e.group_3) {
            // Groups 1 and 2 must be the very layouts of the renderer's shadows and materials, so
            // that the bind groups made for the scene also fit the full-screen pipelines. Group 3
            // is the one that differs between those two.
            ASSERT_EQ(p.layout->groups.size(), 4u);
            EXPECT_EQ(p.layout->groups[1], t.renderer.shadows.layout().object());
            EXPECT_EQ(p.layout->groups[2], t.renderer.materials.layout().object());
            EXPECT_EQ(p.layout->groups[3], e.group_3->object());
        } else {
            EXPECT_EQ(p.layout, t.renderer.scene_layout.object());
        }
    }
}

TEST(Configure, WetLightingExistsOnlyUnderItsKey) {
    struct Case {
        const char* name;
        gpu::AdapterReport report;
        void (*change)(Graphics&);
        bool built;
    };
    // Apart from the first, each case departs from a look that does build wet lighting, so a false
    // result is due to that one change. The four-sample case needs a report that lists 4: without
    // it the count would fall back to one and wet lighting would be built after all.
    const Case cases[] = {
        {"the rain look", morvek_test::default_report(), [](Graphics&) {}, true},
        {"other weather", morvek_test::default_report(), [](Graphics& g) { g.weather.mode = WeatherMode::Snow; }, true},
        {"four samples", with_sample_counts({1, 4}), [](Graphics& g) { g.samples = 4; }, false},
        {"the reduced class", morvek_test::downlevel_report(), [](Graphics&) {}, false},
        {"original weather", morvek_test::default_report(),
         [](Graphics& g) { g.weather.mode = WeatherMode::Original; }, false},
        {"no post-processing", morvek_test::default_report(), [](Graphics& g) { g.post.enabled = false; }, false},
        {"no shadows", morvek_test::default_report(), [](Graphics& g) { g.lighting.shadows = false; }, false},
        {"no source size", morvek_test::default_report(), [](Graphics& g) { g.lighting.source_size = 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that no wet lighting is left over from the case before and
        // the creation count starts at zero.
        Rig t(c.report);
        Graphics g = wet_look();
        c.change(g);
        t.renderer.configure(g);
        EXPECT_EQ(t.renderer.wet_lighting.has_value(), c.built);
        // The log is checked as well as the member, which rules out pipelines that are built and
        // then thrown away.
        EXPECT_EQ(t.built("render pipeline", "deferred_light"), c.built ? 1u : 0u);
    }
}

TEST(Configure, WetLightingIsDroppedKeptAndRebuiltWithThePipelineSet) {
    Rig t;
    Graphics g = wet_look();
    t.renderer.configure(g);
    ASSERT_TRUE(t.renderer.wet_lighting.has_value());
    // The light pipeline serves as the mark of the whole set: an equal handle later means the set
    // was kept, a different one that it was rebuilt.
    const auto first = t.renderer.wet_lighting->light_pipeline;
    // Fog and a resize keep it.
    t.mark();
    // Neither fog nor size is part of the wet pipelines, so both changes go by without a new
    // module.
    g.fog_distance = 30;
    t.renderer.configure(g);
    t.renderer.resize({80, 40});
    EXPECT_EQ(t.built("shader module", kModule), 0u);
    ASSERT_TRUE(t.renderer.wet_lighting.has_value());
    EXPECT_EQ(t.renderer.wet_lighting->light_pipeline, first);
    // A new pipeline set builds it anew, from the new module's options.
    t.mark();
    // Mipmaps change the filtering option, which is written into the shader text as a constant.
    // Wet lighting has its own module with the same constant, so it has to be rebuilt with the
    // scene, or the two would filter materials differently.
    g.mipmaps = true;
    t.renderer.configure(g);
    EXPECT_EQ(t.built("render pipeline", "deferred_material"), 1u);
    ASSERT_TRUE(t.renderer.wet_lighting.has_value());
    EXPECT_NE(t.renderer.wet_lighting->light_pipeline, first);
    EXPECT_THAT(morvek_pc::renderer::pipelines::text(
                    t.renderer.wet_lighting->material_pipeline.object()->fragment_module->pieces),
                ::testing::HasSubstr("const float MATERIAL_FILTERING = 2.0;"));
    // Post-processing off drops it.
    t.mark();
    // Turning post-processing off makes a new scene pipeline set too, but the key no longer asks
    // for wet lighting. The zero count shows that it is dropped without first being built once
    // more.
    g.post.enabled = false;
    t.renderer.configure(g);
    EXPECT_FALSE(t.renderer.wet_lighting.has_value());
    EXPECT_EQ(t.built("render pipeline", "deferred_light"), 0u);
}

TEST(Key, FollowsTheSettingsMemberByMember) {
    // Key::derive works from facts, settings and size alone, so this needs no device. The look
    // turns on every optional part, which lets the later blocks show what each change takes away.
    const Key base = Key::derive(kFull, everything(), {8, 8});
    EXPECT_TRUE(base.post_processing);
    EXPECT_TRUE(base.occlusion);
    EXPECT_TRUE(base.heat_shimmer);
    EXPECT_TRUE(base.blood_composite);
    EXPECT_TRUE(base.blood_cache);
    EXPECT_TRUE(base.wet_lighting);
    EXPECT_TRUE(base.options.hdr);
    EXPECT_TRUE(base.options.weather);
    EXPECT_TRUE(base.options.rain);
    EXPECT_TRUE(base.options.coarse_shadows);
    EXPECT_FALSE(base.options.weather_pipeline);  // one sample
    EXPECT_TRUE(base.options.adaptive_shadows);

    Graphics g;
    // Default settings must give exactly the startup options. This is what lets the first
    // configure of a new renderer with default settings build nothing.
    const Key plain = Key::derive(kFull, g, {8, 8});
    EXPECT_EQ(plain.options, morvek_pc::renderer::pipelines::Options::startup());
    // The settings pile up in g from here on. Bilinear gives filtering 1; with mipmaps added it
    // becomes 2 although bilinear is still set, so mipmaps take precedence.
    g.bilinear = true;
    EXPECT_EQ(Key::derive(kFull, g, {8, 8}).options.filtering, 1);
    g.mipmaps = true;
    EXPECT_EQ(Key::derive(kFull, g, {8, 8}).options.filtering, 2);
    // The sky alone switches the lighting code on in the shader, though lighting itself is still
    // off in these settings. Flame motion is not carried along with it.
    g.sky.enabled = true;
    EXPECT_TRUE(Key::derive(kFull, g, {8, 8}).options.lighting);
    EXPECT_FALSE(Key::derive(kFull, g, {8, 8}).options.flame_motion);

    Graphics four = everything();
    // Four samples trade one way of drawing for another: the forward weather pipeline comes in,
    // while coarse shadows, wet lighting and the blood composite go. The blood cache does not
    // depend on the sample count and stays.
    four.samples = 4;
    const Key sampled = Key::derive(kFull, four, {8, 8});
    EXPECT_TRUE(sampled.options.weather_pipeline);
    EXPECT_FALSE(sampled.options.coarse_shadows);
    EXPECT_FALSE(sampled.wet_lighting);
    EXPECT_FALSE(sampled.blood_composite);
    EXPECT_TRUE(sampled.blood_cache);

    // Post-processing off: all that rests on it reads off.
    Graphics plain_post = everything();
    plain_post.post.enabled = false;
    const Key off = Key::derive(kFull, plain_post, {8, 8});
    // One expression for eight members: a single one left on makes it true and fails the check.
    // Settings such as rain and modern blood are still asked for here, so the key itself has to
    // turn them off.
    EXPECT_FALSE(off.post_processing || off.occlusion || off.heat_shimmer || off.blood_composite || off.blood_cache ||
                 off.wet_lighting || off.options.hdr || off.options.coarse_shadows);
}

TEST(Key, BloodCompositeNeedsEveryCondition) {
    // Each entry breaks one condition of the composite. The changes are plain function pointers,
    // which a lambda converts to only if it captures nothing, so all they work on comes in through
    // the parameters.
    const struct {
        const char* name;
        void (*change)(Graphics&, Facts&);
    } cases[] = {
        {"no coverage", [](Graphics&, Facts& f) { f.coverage_supported = false; }},
        {"four samples", [](Graphics& g, Facts&) { g.samples = 4; }},
        {"no post-processing", [](Graphics& g, Facts&) { g.post.enabled = false; }},
        {"original weather, no lights, no sky",
         [](Graphics& g, Facts&) {
             // Weather, lights and sky are alternatives, so all three have to go at once for this
             // condition to fail. The loop further down shows that any one of them is enough.
             g.weather.mode = WeatherMode::Original;
             g.lighting.enabled = false;
             g.sky.enabled = false;
         }},
        {"no modern blood", [](Graphics& g, Facts&) { g.blood.death = Style::OriginalHd; }},
    };
    Graphics g = everything();
    Facts f = kFull;
    // The untouched look must give the composite, or the cases below would pass for the wrong
    // reason.
    ASSERT_TRUE(Key::derive(f, g, {8, 8}).blood_composite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, so that one change does not carry over into the next.
        Graphics changed = g;
        Facts facts = f;
        c.change(changed, facts);
        EXPECT_FALSE(Key::derive(facts, changed, {8, 8}).blood_composite);
    }
    // Any one of weather, lights and sky is enough; so is modern ground blood.
    for (int which = 0; which < 3; ++which) {
        // Exactly one of the three is on in each round: snow for 0, lights for 1, sky for 2.
        Graphics one = g;
        one.weather.mode = which == 0 ? WeatherMode::Snow : WeatherMode::Original;
        one.lighting.enabled = which == 1;
        one.sky.enabled = which == 2;
        EXPECT_TRUE(Key::derive(f, one, {8, 8}).blood_composite) << which;
    }
    Graphics ground = g;
    // Modern blood is needed in one place only: with the death style back to Original, the ground
    // style carries the condition alone.
    ground.blood.death = Style::Original;
    ground.blood.ground = Style::Modern;
    EXPECT_TRUE(Key::derive(f, ground, {8, 8}).blood_composite);
}

// Two fixtures, one for the full and one for the downlevel GL adapter. The separate class names
// let a test of the same name, such as CompileMatrixLinks, run on both.
class GlConfigure : public morvek_test::GlTest {};
class DownlevelGlConfigure : public morvek_test::DownlevelGlTest {};

TEST_F(GlConfigure, FourSamplesGiveAMultisampleViewAndTwoFallBack) {
    auto made = Renderer::create(adapter(), {64, 64}, TF::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    // Installed before the first configure, so that an error raised while objects are being made
    // fails the test and not just one raised while drawing.
    morvek_test::fail_on_gpu_errors(r.device);
    Graphics g;
    g.samples = 4;
    r.configure(g);
    EXPECT_EQ(r.samples, 4u);
    ASSERT_TRUE(r.msaa_view.has_value());
    EXPECT_EQ(r.msaa_view->texture().sample_count(), 4u);
    EXPECT_EQ(r.depth_view.texture().sample_count(), 4u);
    EXPECT_TRUE(r.pipelines.opaque.valid());
    // This test expects an adapter that offers four samples but not two, so asking for 2 falls
    // back to one and the multisampled view from the step before must go.
    g.samples = 2;
    r.configure(g);
    EXPECT_EQ(r.samples, 1u);
    EXPECT_FALSE(r.msaa_view.has_value());
    EXPECT_EQ(r.depth_view.texture().sample_count(), 1u);
    r.device.poll(gpu::PollMode::Wait);
}

// The shader modules the members of a set draw with.
std::set<const gpu::detail::ShaderModuleObject*> modules_of(const morvek_pc::renderer::pipelines::Pipelines& set) {
    // Object addresses serve as identities here and are never read through. A result with a single
    // element means that the whole set was made from one module; two elements would mean a mix of
    // old and new.
    std::set<const gpu::detail::ShaderModuleObject*> out;
    const auto add = [&](const gpu::RenderPipeline& p) {
        // Members that hold no pipeline are passed over. Only the vertex stage's module is
        // collected.
        if (p) out.insert(p.object()->vertex_module.get());
    };
    for (const auto* p : {&set.opaque, &set.scenery, &set.depth_only, &set.ground_blood, &set.snow_blood,
                          &set.background_plain, &set.scenery_plain})
        add(*p);
    if (set.scenery_weather) add(*set.scenery_weather);
    for (const auto* blends : {&set.layered, &set.overlay})
        for (const auto& p : *blends) add(p);
    return out;
}

// Changes asked for while one is prepared beside replace it; until the
// last is made and warmed, every frame draws with the whole old set.
TEST_F(GlConfigure, ChangesPreparedBesideKeepTheOldSetUntilTheLastAskedIsInstalled) {
    auto made = Renderer::create(adapter(), {64, 64}, TF::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    ASSERT_TRUE(r.device.can_build_beside());
    const Graphics before = r.graphics;
    // The bare address stays meaningful as long as the old set is installed, which is the time
    // during which the loop compares against it.
    const auto* old_module = r.scene_module.object().get();
    Graphics lit;
    lit.lighting.enabled = true;
    Graphics wet;
    wet.water.enabled = true;
    // The change is asked for and not yet in force: graphics still tells what frames are drawn
    // with, while target_graphics tells what was last asked for.
    r.configure_beside(lit);
    EXPECT_TRUE(r.configuring());
    EXPECT_EQ(r.target_graphics(), lit);
    // The second request replaces the first before it is finished. The two looks differ in
    // lighting and water, so the constants checked at the end tell which of them was installed.
    r.configure_beside(wet);
    EXPECT_EQ(r.target_graphics(), wet);
    size_t calls = 0;
    while (r.configuring()) {
        // Checked before each advance. Settings and pipelines must change together, in the call
        // that ends configuring; a loop round that saw new settings with old pipelines, or a mixed
        // set, would fail here.
        EXPECT_EQ(r.graphics, before);
        EXPECT_EQ(modules_of(r.pipelines), std::set{old_module});
        r.advance();
        ++calls;
        // Leaves time for the work going on beside this thread, so that the loop does not spin
        // through a great many calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r.graphics, wet);
    const gpu::detail::ShaderModuleObject* new_module = r.scene_module.object().get();
    EXPECT_EQ(modules_of(r.pipelines), std::set{new_module});
    // The module's first piece holds the constants written from the options. Water on and lighting
    // off means the later request was used and nothing of the replaced one was mixed in.
    const std::string& constants = r.scene_module.object()->pieces.at(0).text;
    EXPECT_NE(constants.find("const bool WATER_ENABLED = true;"), std::string::npos) << constants;
    EXPECT_NE(constants.find("const bool LIGHTING_ENABLED = false;"), std::string::npos) << constants;
    // One member warmed on this thread per call.
    EXPECT_GE(calls, Renderer::warm_up_count(r.pipelines));
    r.device.poll(gpu::PollMode::Wait);
}

// A change prepared beside makes its objects a part a call, so that no
// frame makes them all: the scene set as it is asked for, the attachments
// on the next call, what draws with them on the one after; installed, it
// holds what the same change made at once holds.
TEST_F(GlConfigure, AChangePreparedBesideMakesItsObjectsAPartACall) {
    Graphics g;
    g.samples = 4;
    g.post.enabled = true;
    g.lighting.enabled = true;
    auto made = Renderer::create(adapter(), {64, 64}, TF::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    ASSERT_TRUE(r.device.can_build_beside());
    r.configure_beside(g);
    ASSERT_TRUE(r.building);
    // A reference into the change being prepared. It lives only as long as r.building does, which
    // is why that is asserted again after each advance and why p is not used once settle has run.
    const auto& p = *r.building->prepared;
    EXPECT_TRUE(p.module && p.pipelines);
    // Attachments and post-processing come in later calls because they cost time of their own, and
    // the chain needs the attachments it draws with to exist first.
    EXPECT_FALSE(p.attachments);
    EXPECT_FALSE(p.post);
    r.advance();
    ASSERT_TRUE(r.building);
    ASSERT_TRUE(p.attachments);
    EXPECT_TRUE(p.attachments->msaa);
    EXPECT_FALSE(p.post);
    r.advance();
    ASSERT_TRUE(r.building);
    // Two questions in one: whether the post-processing part has been reached, and whether it
    // holds a chain. A look without post-processing would reach the part and hold none.
    EXPECT_TRUE(p.post && *p.post);
    // By now the list of steps has been filled in, with at least one step for each pipeline to be
    // warmed.
    EXPECT_TRUE(r.building->steps.size() >= Renderer::warm_up_count(*p.pipelines));
    // Runs what is left of the change to its end in one go, so that the results can be compared.
    r.settle();
    EXPECT_FALSE(r.configuring());

    // A second renderer takes the same look through configure. Whatever the stepwise way left out
    // or made differently shows up as a difference between the two.
    auto at_once = Renderer::create(adapter(), {64, 64}, TF::Rgba8Unorm, {});
    ASSERT_TRUE(at_once.ok()) << at_once.error();
    at_once->configure(g);
    EXPECT_EQ(r.graphics, at_once->graphics);
    EXPECT_EQ(r.samples, at_once->samples);
    EXPECT_EQ(r.msaa_view.has_value(), at_once->msaa_view.has_value());
    EXPECT_EQ(r.depth_view.texture().sample_count(), at_once->depth_view.texture().sample_count());
    EXPECT_EQ(r.post.has_value(), at_once->post.has_value());
    EXPECT_EQ(morvek_pc::renderer::pipelines::text(r.scene_module.object()->pieces),
              morvek_pc::renderer::pipelines::text(at_once->scene_module.object()->pieces));
    r.device.poll(gpu::PollMode::Wait);
    at_once->device.poll(gpu::PollMode::Wait);
}

// A look prepared beside draws the pixels of the same look made at once:
// its warm-up draws (the rain look's wet lighting and blood composition
// among them, whose targets they make) leave nothing behind in the frame.
TEST_F(GlConfigure, ALookPreparedBesideDrawsAsOneMadeAtOnce) {
    Graphics lit;
    lit.lighting.enabled = true;
    lit.water.enabled = true;
    lit.post.enabled = true;
    Graphics rain = lit;
    rain.weather.mode = WeatherMode::Rain;
    rain.lighting.shadows = true;
    rain.lighting.source_size = 100;
    rain.blood.death = Style::Modern;
    // The plain lit look covers the common pipelines, and the rain look adds wet lighting and the
    // blood composite, whose warm-up draws go to targets of their own.
    for (const Graphics& g : {lit, rain}) {
        const bool wet = g.weather.mode == WeatherMode::Rain;
        const auto draw = [&](bool beside) {
            // A new frame and renderer for each picture, so the two ways of changing the look
            // start from the same state and share nothing.
            morvek_test::LitFrame frame(adapter(), {96, 64}, morvek_test::stage_vram());
            morvek_test::fail_on_gpu_errors(frame.renderer.device);
            auto stage = frame.renderer.upload(morvek_test::synthetic_stage());
            if (beside) {
                frame.renderer.configure_beside(g);
                while (frame.renderer.configuring()) frame.renderer.advance();
            } else {
                frame.renderer.configure(g);
            }
            EXPECT_EQ(frame.renderer.graphics, g);
            // Makes sure that the rain look really has the parts whose warm-up is in question, and
            // the lit look does not. Without this, equal pictures could mean that neither way
            // built them.
            EXPECT_EQ(frame.renderer.wet_lighting.has_value(), wet);
            EXPECT_EQ(frame.renderer.blood_composite.has_value(), wet);
            return frame.draw(morvek_test::stage_camera(96.0f / 64), {{&stage}, {}, {}});
        };
        const auto at_once = draw(false);
        const auto beside = draw(true);
        EXPECT_EQ(beside.bytes, at_once.bytes) << "rain: " << wet;
        // Two blank pictures would be equal as well. If all bytes were like the first, the count
        // would equal the size, so this demands at least one that differs.
        EXPECT_NE(std::count(at_once.bytes.begin(), at_once.bytes.end(), at_once.bytes[0]),
                  ptrdiff_t(at_once.bytes.size()))
            << "the frame shows something";
    }
}

// A change to Cinematic needs shadow maps of new sizes: the frames of the
// old look draw them a face at a time (none draws two whole), the look is
// installed with every face it casts into already drawn, and once settled
// its picture is the one of the same look made at once.
TEST_F(GlConfigure, CinematicsShadowMapsAreDrawnAFaceAFrameBesideAndGiveTheAtOncePicture) {
    namespace shadows = morvek_pc::renderer::shadows;
    const Graphics cinematic = settings::presets::preset(2);
    // The test rests on this preset casting shadows; if the preset changed, it should stop here
    // and not pass without having drawn any.
    ASSERT_TRUE(cinematic.lighting.enabled && cinematic.lighting.shadows);
    const std::array<morvek_pc::lighting::Light, 1> lights{{{20, {0, 400, 3000}, {1.0f, 0.7f, 0.4f}, 1000, true}}};
    const glm::mat4 camera = morvek_test::stage_camera(96.0f / 64);
    // Counts the faces whose state is set, that is, those already drawn into the given set of
    // shadow maps. It is used on the maps being prepared and on those in force.
    const auto drawn_faces = [](const shadows::Shadows& s) {
        uint32_t n = 0;
        for (uint32_t f = 0; f < shadows::kFaces; ++f) n += s.state(f).has_value();
        return n;
    };
    const auto run = [&](const Graphics& look, bool beside) {
        morvek_test::LitFrame frame(adapter(), {96, 64}, morvek_test::stage_vram());
        Renderer& r = frame.renderer;
        morvek_test::fail_on_gpu_errors(r.device);
        auto stage = r.upload(morvek_test::synthetic_stage());
        const std::vector<morvek_pc::renderer::Mesh*> casters{&stage};
        const morvek_pc::renderer::SceneMeshes scene{{&stage}, {}, {}};
        const Graphics before = r.graphics;
        (void)frame.draw(camera, scene, nullptr, casters, lights);
        if (beside) {
            r.configure_beside(look);
            uint32_t staged = 0;
            uint32_t frames = 0;
            while (r.configuring()) {
                // A frame drawn while the change is under way must still use the old look, even
                // though the same call also draws a face of the new shadow maps.
                EXPECT_EQ(r.graphics, before);
                EXPECT_TRUE(r.draw_lit(frame.view, camera, scene, nullptr, lights, casters).ok());
                r.device.poll(gpu::PollMode::Queue);
                if (r.building->shadows) {
                    // Between two of these counts lie one advance and one drawn frame, so the
                    // number may rise by one at most: from 2 it may go to 3, but not to 4.
                    const uint32_t now = drawn_faces(*r.building->shadows);
                    EXPECT_LE(now, staged + 1) << "frame " << frames;
                    staged = now;
                }
                r.advance();
                ++frames;
            }
            EXPECT_GE(staged, 2u) << "the sun and a light's faces were drawn beside";
            // The maps in force hold just as many drawn faces as were counted beside, so the
            // prepared maps were taken over as they are and not started afresh.
            EXPECT_EQ(drawn_faces(r.shadows), staged);
            EXPECT_TRUE(r.shadows.state(shadows::kSunFace).has_value());
        } else {
            r.configure(look);
        }
        EXPECT_EQ(r.graphics, look);
        morvek_test::Pixels shown;
        // Both ways draw three more frames with the new look before the picture is compared, so
        // that what is spread over several frames has caught up.
        for (int settle = 0; settle < 3; ++settle) shown = frame.draw(camera, scene, nullptr, casters, lights);
        return shown;
    };
    const auto at_once = run(cinematic, false);
    const auto beside = run(cinematic, true);
    EXPECT_EQ(beside.bytes, at_once.bytes);
    // The counterpart: the same look without shadows has to give another picture. If it did not,
    // the equality above would say nothing about the shadow maps.
    Graphics unshadowed = cinematic;
    unshadowed.lighting.shadows = false;
    EXPECT_NE(run(unshadowed, false).bytes, at_once.bytes) << "the picture shows the shadows";
}

// A player changes the look several times, each change prepared beside
// while frames draw with the look before it, and a renderer made after one
// that did so changes its look beside too: every frame draws, and each
// look is installed in turn. The driver faulted in the second renderer's
// frames when its draws beside ran on the context that had served the
// first renderer's.
TEST_F(GlConfigure, LooksChangedBesideOneAfterAnotherInOneProcessKeepDrawing) {
    Graphics lit;
    lit.lighting.enabled = true;
    lit.post.enabled = true;
    Graphics rain;
    rain.weather.mode = WeatherMode::Rain;
    // Each look differs from the one before it, and the list ends with the default settings, so
    // the way back is taken beside as well.
    const std::vector<Graphics> looks{lit, rain, settings::presets::preset(2), Graphics{}};
    const std::array<morvek_pc::lighting::Light, 1> lights{{{20, {0, 400, 3000}, {1.0f, 0.7f, 0.4f}, 1000, true}}};
    // The frame and its renderer are made inside the loop and gone by its end, so the second round
    // starts in a process where a renderer has already come and gone.
    for (int renderer = 0; renderer < 2; ++renderer) {
        morvek_test::LitFrame frame(adapter(), {96, 64}, morvek_test::stage_vram());
        Renderer& r = frame.renderer;
        morvek_test::fail_on_gpu_errors(r.device);
        ASSERT_TRUE(r.device.can_build_beside());
        auto stage = r.upload(morvek_test::synthetic_stage());
        const std::array<morvek_pc::renderer::Mesh*, 1> casters{&stage};
        const glm::mat4 camera = morvek_test::stage_camera(96.0f / 64);
        for (const Graphics& g : looks) {
            r.configure_beside(g);
            // A shown frame waits for its own drawing only.
            do {
                // The loop advances first and tests afterwards, so at least one frame is drawn for
                // each look even if the change finishes on the first call.
                r.advance();
                ASSERT_TRUE(r.draw_lit(frame.view, camera, {{&stage}, {}, {}}, nullptr, lights, casters).ok());
                r.device.poll(gpu::PollMode::Queue);
            } while (r.configuring());
            EXPECT_EQ(r.graphics, g) << "renderer " << renderer;
        }
        // Drawn with the last look of the list, the default one, to show that drawing still gives
        // a picture after all the changes and not merely no error.
        const auto shown = frame.draw(camera, {{&stage}, {}, {}});
        EXPECT_NE(std::count(shown.bytes.begin(), shown.bytes.end(), shown.bytes[0]), ptrdiff_t(shown.bytes.size()))
            << "renderer " << renderer << " shows something";
    }
}

// Every built-in preset and toggles over it.
std::vector<Graphics> compile_matrix() {
    std::vector<Graphics> looks;
    for (uint16_t p = 0; p < settings::presets::kBuiltins; ++p) {
        const Graphics base = settings::presets::preset(p);
        // Each preset adds thirteen looks: itself, three weathers, four samples, post-processing
        // flipped, shadowed lighting, surface detail, three magnifications, water and flame
        // motion. Two presets would give 26. Many of them share an option set, which link_matrix
        // sorts out.
        looks.push_back(base);
        for (const auto mode : {WeatherMode::Rain, WeatherMode::Rainstorm, WeatherMode::Snow}) {
            Graphics g = base;
            g.weather.mode = mode;
            looks.push_back(g);
        }
        // Each toggle starts again from the preset, so the looks differ from it in one respect and
        // the toggles do not pile up.
        Graphics g = base;
        g.samples = 4;
        looks.push_back(g);
        g = base;
        // Flipped and not set, so that a look with and one without post-processing come from each
        // preset, whichever way the preset has it.
        g.post.enabled = !base.post.enabled;
        looks.push_back(g);
        g = base;
        g.lighting.enabled = true;
        g.lighting.shadows = true;
        g.lighting.source_size = 100;
        looks.push_back(g);
        g = base;
        g.surface_detail = 2;
        looks.push_back(g);
        for (uint16_t mode = 1; mode <= 3; ++mode) {
            g = base;
            g.magnification = mode;
            looks.push_back(g);
        }
        g = base;
        g.water.enabled = true;
        looks.push_back(g);
        g = base;
        g.lighting.enabled = true;
        g.lighting.flame_motion = 50;
        looks.push_back(g);
    }
    return looks;
}

// Links the scene module of every distinct option set of the matrix, and
// its wet-lighting and blood-cache modules where the key builds them; equal
// option sets are linked once. Pipelines are not kept: a few hundred
// linked programs held at once cost gigabytes under the sanitizers, and
// Mesa's shader cache already serves a text linked before.
void link_matrix(const gpu::Adapter& adapter) {
    auto made = Renderer::create(adapter, {64, 64}, TF::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    Renderer& r = *made;
    morvek_test::fail_on_gpu_errors(r.device);
    // Facts read from the real device, so the keys ask for just what this adapter would be given
    // by the renderer.
    const Facts facts = Facts::of(r);
    const auto& device = r.device;
    // The blood-cache module reads a fourth bind group besides the scene's. A pipeline layout
    // numbers its groups by their place in the list, so this one has to come last, as group 3,
    // after scene, shadows and materials.
    const auto group3 = device.create_bind_group_layout(
        {"Appended piece",
         {{0, gpu::ShaderStage::Fragment,
           gpu::TextureBindingLayout(gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2Array, false, 1)},
          {1, gpu::ShaderStage::Fragment, gpu::SamplerBindingLayout{}}}});
    const auto cache_layout = device.create_pipeline_layout(
        {"Scene and appended piece",
         {morvek_pc::renderer::scene_bindings(device), r.shadows.layout(), r.materials.layout(), group3}});
    auto streams = morvek_pc::renderer::geometry::vertex_layouts();
    // The cached blood vertex shader takes one more input at location 9: an unsigned integer a
    // vertex, in a buffer of its own with a stride of four bytes. It goes after the scene's
    // streams, whose slots therefore keep their numbers.
    auto with_location_9 = streams;
    with_location_9.push_back({4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}});
    // Creates one pipeline to have the driver link the two entry points, checks that it is valid
    // and lets it go at once. Targets are taken in order, so the first format belongs to fragment
    // output 0.
    const auto link = [&](const gpu::PipelineLayout& layout, const gpu::ShaderModule& module, const char* vertex,
                          const char* fragment, std::vector<TF> targets, std::vector<gpu::VertexBufferLayout> buffers,
                          uint32_t samples = 1) {
        gpu::RenderPipelineDescriptor d;
        d.label = fragment;
        d.layout = layout;
        d.vertex = {module, vertex, std::move(buffers)};
        gpu::FragmentState state{module, fragment, {}};
        for (const auto format : targets) state.targets.emplace_back(format);
        d.fragment = std::move(state);
        d.depth_stencil = gpu::DepthStencilState{TF::Depth32Float, true, gpu::CompareFunction::Less, {}};
        d.multisample = {samples, ~0u};
        EXPECT_TRUE(device.create_render_pipeline(d).valid()) << fragment;
    };
    // Distinct module texts of each kind.
    std::set<std::string> scene, wet, cache;
    const auto text = [](const gpu::ShaderModule& module) {
        return morvek_pc::renderer::pipelines::text(module.object()->pieces);
    };

    std::vector<Key> linked;
    for (const auto& look : compile_matrix()) {
        const Key key = Key::derive(facts, look, {64, 64});
        // Options alone are compared. The first look to give an option set supplies the sample
        // count and target for it, and a later look that differs just in those is skipped.
        if (std::find_if(linked.begin(), linked.end(), [&](const Key& k) { return k.options == key.options; }) !=
            linked.end())
            continue;
        linked.push_back(key);
        SCOPED_TRACE(linked.size());
        // The scene module through its opaque pipeline (and the forward
        // weather one where the key asks for it), at the key's target.
        const auto module = key.options.shader(device, r.gl);
        scene.insert(text(module));
        // The target has to agree with the module, which is written for HDR or for the surface
        // format; the key decides both.
        const TF target = configuration::colour_format(key, r.surface_format);
        link(r.scene_layout, module, "vertex", "opaque", {target}, streams, key.samples);
        if (key.options.weather_pipeline && !r.gl)
            link(r.scene_layout, module, "vertex", "scenery_weather", {target}, streams, key.samples);
        // The wet-lighting and blood-cache modules where the key builds them,
        // each distinct text once (many option sets share one).
        if (key.wet_lighting) {
            const auto module = key.options.wet_shader(device, r.gl, key.options.coarse_shadows);
            // insert reports whether the text is new, so a module that several option sets share
            // is linked the first time and skipped after that.
            if (wet.insert(text(module)).second)
                link(r.scene_layout, module, "vertex", "deferred_material",
                     {TF::Rgba16Float, TF::Rgba32Uint, TF::Rgba16Float}, streams);
        }
        if (key.blood_cache) {
            const auto module = key.options.blood_cache_shader(device, r.gl);
            if (cache.insert(text(module)).second)
                link(cache_layout, module, "cached_blood_vertex", "cached_blood", {TF::Rgba8Unorm}, with_location_9);
        }
        // Lets the device finish with one option set before the next is begun, so that work and
        // released programs do not pile up over the whole matrix.
        r.device.poll(gpu::PollMode::Wait);
    }
    std::cout << "[ linked   ] " << linked.size() << " option sets: " << scene.size() << " scene, " << wet.size()
              << " wet and " << cache.size() << " blood-cache modules\n";
    // One preset alone gives thirteen looks, so more distinct scene modules than that means that
    // the presets differ in their shader options too.
    EXPECT_GT(scene.size(), 13u);
    // Guards the matrix itself: on a full device it must reach at least one wet-lighting and one
    // blood-cache module, and on the reduced class none, since their keys never ask for them.
    EXPECT_EQ(!wet.empty(), !r.gl);
    EXPECT_EQ(!cache.empty(), !r.gl);
}

// Run on both adapters because the shader texts are made with r.gl as an argument, so a text that
// links on one class tells nothing certain about the other.
TEST_F(GlConfigure, CompileMatrixLinks) { link_matrix(adapter()); }
TEST_F(DownlevelGlConfigure, CompileMatrixLinks) { link_matrix(adapter()); }

}  // namespace
