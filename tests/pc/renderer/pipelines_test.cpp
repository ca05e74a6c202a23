// Scene shader assembly and the scene pipelines.
#include "pc/renderer/pipelines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/bindings.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/materials/data.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/scene_program.h"
#include "tests/support/gpu_device.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace pipelines = morvek_pc::renderer::pipelines;
namespace data = morvek_pc::renderer::materials::data;
namespace recording = morvek_pc::gpu::recording;
using morvek_assets::format;
using pipelines::Options;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The value `name` is declared with.
std::string value_of(const std::string& text, const std::string& name) {
    // The leading space stops a name from matching the tail of a longer one, and the trailing " =
    // " stops it from matching a longer name's beginning. For SHADOW_FILTER_TAPS, the text "const
    // uint SHADOW_FILTER_TAPS = 32u;" yields "32u".
    const std::string key = " " + name + " = ";
    const size_t at = text.find(key);
    // A missing constant comes back as readable text, so the caller's comparison fails with a
    // clear message.
    if (at == std::string::npos) return "(absent)";
    const size_t start = at + key.size();
    // Without a closing semicolon the length becomes huge, and substr cuts it at the end of the
    // text.
    return text.substr(start, text.find(';', start) - start);
}

// Compares the whole text, so the order, spacing, line breaks and number spelling of the constants
// are fixed here. A constant added to the shader must be added to this string too; the next test
// looks up single values and would not notice it.
TEST(SceneConstants, StartUpLines) {
    EXPECT_EQ(Options::startup().constants(false),
              "const bool COARSE_SHADOWS = false; const uint SHADOW_BOUND_TILE = 32u;\n"
              "const bool CACHED_RAIN = true; const bool FLAME_MOTION = false; const bool ADAPTIVE_SHADOWS = true; "
              "const bool FILTER_MATERIALS = false; const bool LIGHTING_ENABLED = false; "
              "const bool SURFACE_DETAIL = false; const bool PARALLAX_ENABLED = false; const bool HDR_ENABLED = false; "
              "const bool WEATHER_ENABLED = false; const bool RAIN_ENABLED = false; const bool WATER_ENABLED = false;\n"
              "const uint MAX_SCENE_LIGHTS = 256u; const uint MAX_LIGHTS = 16u; const uint SHADOW_FACES = 49u; "
              "const uint SHADOW_FILTER_SAMPLES = 32u; const uint SHADOW_FILTER_TAPS = 16u; "
              "const uint SHADOW_FILTER_GROUP = 8u; const uint MAX_MIPS = 13u; const float SHADOW_NEAR = 20; "
              "const float RELIEF_GRADIENT_RANGE = 32; const float MATERIAL_MAGNIFICATION = 0.0; "
              "const float MATERIAL_FILTERING = 0.0;\n");
}

// Each case changes the start-up options and lists just the constants that should answer to the
// change, so unrelated constants can be added without touching the table.
TEST(SceneConstants, FollowTheOptions) {
    struct Case {
        const char* name;
        Options options;
        // Passed to constants(); true asks for the reduced GL form of the text.
        bool gl;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // Works on a fresh copy of the start-up options, so one case's change cannot leak into
    // another.
    auto with = [](auto change) {
        Options o = Options::startup();
        change(o);
        return o;
    };
    // Parallax belongs to detail 2 alone: detail 3 keeps surface detail but expects parallax off,
    // so a test of "2 or more" would be wrong. Either magnification or filtering above zero turns
    // FILTER_MATERIALS on. Turning adaptive shadows off raises the taps from 16 to 32. The reduced
    // class overrides the options: coarse shadows are requested there, yet COARSE_SHADOWS and
    // CACHED_RAIN must both be false.
    const Case cases[] = {
        {"detail 1", with([](Options& o) { o.detail = 1; }), false,
         {{"SURFACE_DETAIL", "true"}, {"PARALLAX_ENABLED", "false"}}},
        {"detail 2", with([](Options& o) { o.detail = 2; }), false,
         {{"SURFACE_DETAIL", "true"}, {"PARALLAX_ENABLED", "true"}}},
        {"detail 3", with([](Options& o) { o.detail = 3; }), false,
         {{"SURFACE_DETAIL", "true"}, {"PARALLAX_ENABLED", "false"}}},
        {"no filtering", with([](Options& o) { o.magnification = 0, o.filtering = 0; }), false,
         {{"FILTER_MATERIALS", "false"}, {"MATERIAL_MAGNIFICATION", "0.0"}, {"MATERIAL_FILTERING", "0.0"}}},
        {"magnification only", with([](Options& o) { o.magnification = 3; }), false,
         {{"FILTER_MATERIALS", "true"}, {"MATERIAL_MAGNIFICATION", "3.0"}}},
        {"filtering only", with([](Options& o) { o.filtering = 2; }), false,
         {{"FILTER_MATERIALS", "true"}, {"MATERIAL_FILTERING", "2.0"}}},
        {"fixed shadows", with([](Options& o) { o.adaptive_shadows = false; }), false,
         {{"ADAPTIVE_SHADOWS", "false"}, {"SHADOW_FILTER_TAPS", "32u"}}},
        {"coarse shadows", with([](Options& o) { o.coarse_shadows = true; }), false,
         {{"COARSE_SHADOWS", "true"}, {"CACHED_RAIN", "true"}}},
        {"reduced class", with([](Options& o) { o.coarse_shadows = true; }), true,
         {{"COARSE_SHADOWS", "false"}, {"CACHED_RAIN", "false"}}},
        {"switches",
         with([](Options& o) {
             o.lighting = o.hdr = o.weather = o.rain = o.water = o.flame_motion = true;
         }),
         false,
         {{"LIGHTING_ENABLED", "true"},
          {"HDR_ENABLED", "true"},
          {"WEATHER_ENABLED", "true"},
          {"RAIN_ENABLED", "true"},
          {"WATER_ENABLED", "true"},
          {"FLAME_MOTION", "true"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = c.options.constants(c.gl);
        for (const auto& [name, value] : c.values) EXPECT_EQ(value_of(text, name), value) << name;
    }
}

// Checks the list of pieces first and the joined text second, since GLSL needs a name declared
// before it is used and the joining order decides that.
TEST(SceneAssembly, PiecesInTheirOrder) {
    const auto pieces = Options::startup().source(false, true, {"caller", "void caller_piece() {}\n"});
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].name, "scene constants");
    // The first piece must be the constants text unchanged, because the later pieces are written
    // against those names.
    EXPECT_EQ(pieces[0].text, Options::startup().constants(false));
    EXPECT_EQ(pieces[2].name, "caller");
    // The caller's text gains a newline in front, so it starts on its own line whatever the piece
    // before it ends with. The last piece starts with one as well.
    EXPECT_EQ(pieces[2].text, "\nvoid caller_piece() {}\n");
    EXPECT_EQ(pieces[3].text.substr(0, 1), "\n");
    const auto text = pipelines::text(pieces);
    // Constants come first, then uniform blocks, then functions; the caller's piece has to land
    // before coarse_box_visibility.
    const std::vector<std::string> order{
        "COARSE_SHADOWS = ",      "CACHED_RAIN = ",         "MAX_SCENE_LIGHTS = ",    "uniform CameraBlock",
        "uniform LightingBlock",  "void vertex()",          "void scenery_weather()", "Material materials[];",
        "bool has_material(",     "Surface detail",         "float point_depth(",     "void caller_piece()",
        "coarse_box_visibility(",
    };
    // Each search starts where the previous marker was found, so a marker that occurs just once
    // and too early is reported as missing. The message gives the position the search began from.
    size_t at = 0;
    for (const auto& marker : order) {
        const size_t found = text.find(marker, at);
        ASSERT_NE(found, std::string::npos) << marker << " after position " << at;
        at = found;
    }
}

// Assembles both forms of the scene text and checks that each declares its own resources and none
// of the other's. The reduced form reads shadow depths and materials from textures; the full form
// uses a storage buffer for the material table.
TEST(SceneAssembly, ReducedClassReadsDepthCopiesAndTheTableTexture) {
    // Expected bindings are computed with the GL layer's own numbering, so this test follows a
    // change of that numbering but still catches shader text that disagrees with it.
    const auto unit = [](uint32_t group, uint32_t binding) { return gpu::bindings::texture_unit(group, binding); };
    const auto gl = pipelines::text(Options::startup().source(true, false, {"none", ""}));
    EXPECT_THAT(gl, HasSubstr(format("layout(binding = {}) uniform sampler2DArray point_depths;", unit(1, 5))));
    EXPECT_THAT(gl, HasSubstr(format("layout(binding = {}) uniform sampler2DArray shelter_depths;", unit(1, 6))));
    EXPECT_THAT(gl, HasSubstr(format("layout(binding = {}) uniform usampler2D material_data;", unit(2, 2))));
    EXPECT_THAT(gl, Not(HasSubstr("shadow_map_texels")));
    EXPECT_THAT(gl, Not(HasSubstr("materials[")));
    EXPECT_EQ(value_of(gl, "CACHED_RAIN"), "false");
    const auto full = pipelines::text(Options::startup().source(false, true, {"none", ""}));
    EXPECT_THAT(full, Not(HasSubstr("point_depths")));
    // The shadow map is read here through the loaded_texture_unit number of its group and binding,
    // not the texture_unit number used for the other samplers.
    EXPECT_THAT(full, HasSubstr(format("layout(binding = {}) uniform sampler2DArray shadow_map_texels;",
                                       gpu::bindings::loaded_texture_unit(1, 1))));
    EXPECT_THAT(full, HasSubstr(format("layout(std430, binding = {}) readonly buffer MaterialTable",
                                       gpu::bindings::storage_block(2, 2))));
    EXPECT_THAT(full, HasSubstr(format("layout(binding = {}) uniform sampler2DArray coarse_shadows;", unit(1, 9))));
}

// The recording device keeps the pieces a module was made from, so the text can be read back
// without a GL context. The downlevel report makes this the reduced class, which is why
// material_data is expected.
TEST(SceneAssembly, ModuleFormFollowsTheDevice) {
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto module = Options::startup().shader(reduced.device, true);
    EXPECT_EQ(module.label(), "Scene materials and lighting");
    const auto text = pipelines::text(module.object()->pieces);
    EXPECT_THAT(text, HasSubstr("material_data"));
    EXPECT_THAT(text, HasSubstr("void blood_coverage()"));
    const auto wet = pipelines::text(Options::startup().wet_shader(reduced.device, true, true).object()->pieces);
    // The last argument of wet_shader sets SCREEN_SHADOWS and nothing else on this line: the step
    // stays 4 in both texts. The newlines in the pattern require the declaration to fill a line of
    // its own.
    EXPECT_THAT(wet, HasSubstr("\nconst bool SCREEN_SHADOWS = true; const int SCREEN_SHADOW_STEP = 4;\n"));
    const auto dry = pipelines::text(Options::startup().wet_shader(reduced.device, true, false).object()->pieces);
    EXPECT_THAT(dry, HasSubstr("\nconst bool SCREEN_SHADOWS = false; const int SCREEN_SHADOW_STEP = 4;\n"));
    const auto cache = pipelines::text(Options::startup().blood_cache_shader(reduced.device, true).object()->pieces);
    EXPECT_THAT(cache, HasSubstr("void cached_snow_blood()"));
}

// A scene layout on a recording device, as the renderer makes it.
struct RecordedScene {
    // Declared before the renderer, so it exists when the constructor uses it and is destroyed
    // after the renderer that was made from it.
    morvek_test::RecordingDevice r;
    morvek_pc::renderer::Renderer renderer;
    RecordedScene() {
        auto made = morvek_pc::renderer::Renderer::create(r.recorder.adapter, {64, 64},
                                                          gpu::TextureFormat::Rgba8Unorm, {});
        // A fatal assertion cannot be used in a constructor, so a failure is recorded here and the
        // renderer stays default-constructed.
        EXPECT_TRUE(made.ok()) << made.error();
        if (made) renderer = std::move(*made);
    }
};

// Lists the render pipelines logged from index `from` onwards, in creation order. Callers take the
// log's size beforehand, so pipelines the renderer made for itself do not appear; creations of
// other kinds are skipped.
std::vector<std::string> pipeline_labels(const recording::Log& log, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < log.creations.size(); ++i)
        if (log.creations[i].kind == "render pipeline") out.push_back(log.creations[i].label);
    return out;
}

// Fixes the creation order as well as the labels. Repeated names are expected: a run of an opaque
// entry, four translucent and one alpha holds one pipeline per blend index, and the list has three
// such runs.
TEST(ScenePipelines, CreatedInOrderWithTheirLabels) {
    RecordedScene scene;
    const auto& r = scene.renderer;
    for (const bool weather : {false, true}) {
        SCOPED_TRACE(weather);
        // Taken anew in each round, so the second round does not see the first round's pipelines.
        const size_t from = scene.r.log().creations.size();
        const auto set = pipelines::create(r.device, gpu::TextureFormat::Rgba8Unorm, r.scene_layout, r.scene_module,
                                           1, weather);
        std::vector<std::string> expected{"opaque"};
        // Weather adds a single pipeline, right after the first opaque one: 36 labels without it
        // and 37 with it.
        if (weather) expected.push_back("scenery_weather");
        for (const char* label : {"scenery", "opaque", "translucent", "translucent", "translucent", "translucent",
                                  "alpha", "background_opaque", "translucent", "translucent", "translucent",
                                  "translucent", "alpha", "depth_only", "snow_blood", "ground_blood",
                                  "background_plain", "scenery_plain", "background_replaced", "model_plain",
                                  "background_opaque covering", "background_plain covering",
                                  "background_replaced covering", "scenery_replaced", "effect_opaque",
                                  "effect_translucent", "effect_translucent", "effect_translucent", "effect_translucent",
                                  "effect_alpha", "interface_depth", "model_plain culled", "scenery culled",
                                  "scenery_plain culled", "scenery_replaced culled"})
            expected.push_back(label);
        EXPECT_EQ(pipeline_labels(scene.r.log(), from), expected);
        // The optional member must be empty without weather, so users of the set have to check it
        // before use.
        EXPECT_EQ(set.scenery_weather.has_value(), weather);
    }
}

// Reads back the recorded description of each pipeline in a table and compares it with a row of
// expected state. The format and the sample count of 4 differ from the Rgba8Unorm target and
// single sample used elsewhere here, so a value fixed inside create() would show up.
TEST(ScenePipelines, States) {
    RecordedScene scene;
    const auto& r = scene.renderer;
    const auto set = pipelines::create(r.device, gpu::TextureFormat::Rgba16Float, r.scene_layout, r.scene_module, 4,
                                       true);
    using gpu::BlendFactor;
    using gpu::BlendOperation;
    using gpu::CompareFunction;
    // One row of expected state. No colour pair means blending is off; the operation applies to
    // the colour channels only, as alpha is checked separately below.
    struct Expected {
        std::string name;
        // Points into the set, which therefore has to outlive the table.
        const gpu::RenderPipeline* pipeline;
        std::string entry;
        CompareFunction compare;
        bool write;
        int32_t bias;
        std::optional<std::pair<BlendFactor, BlendFactor>> colour;
        BlendOperation operation = BlendOperation::Add;
        gpu::CullMode cull = gpu::CullMode::None;
    };
    // Each pair is the source factor, then the destination factor. Constant takes its value from
    // the blend constant, which is set while drawing and is not part of these pipelines. With a
    // constant of 0.5, a source of 0.8 over 0.4 gives 0.4 + 0.2 = 0.6 under kHalf. With 0.25,
    // kQuarter gives 0.2 + 0.4 = 0.6.
    const std::pair kHalf{BlendFactor::Constant, BlendFactor::Constant};
    const std::pair kAdd{BlendFactor::One, BlendFactor::One};
    const std::pair kQuarter{BlendFactor::Constant, BlendFactor::One};
    const std::pair kAlpha{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
    // Solid surfaces compare with Less and write depth, while the overlay and blood pipelines use
    // LessEqual and leave depth alone. The covering trio shares entries with background pipelines
    // and differs in writing depth. ReverseSubtract takes the source from the destination, so 0.3
    // drawn over 0.8 leaves 0.5. The weather row dereferences the optional, which is filled
    // because the set was created with weather on.
    std::vector<Expected> table{
        {"opaque", &set.opaque, "opaque", CompareFunction::Less, true, 0, std::nullopt},
        {"scenery", &set.scenery, "scenery", CompareFunction::Less, true, 0, std::nullopt},
        {"scenery_weather", &*set.scenery_weather, "scenery_weather", CompareFunction::Less, true, 0, std::nullopt},
        {"depth_only", &set.depth_only, "depth_only", CompareFunction::Less, true, 1, std::nullopt},
        {"ground_blood", &set.ground_blood, "ground_blood", CompareFunction::LessEqual, false, -2, kAlpha},
        {"snow_blood", &set.snow_blood, "snow_blood", CompareFunction::LessEqual, false, -2, kAlpha},
        {"overlay 0", &set.overlay[0], "background_opaque", CompareFunction::LessEqual, false, 0, std::nullopt},
        {"overlay 1", &set.overlay[1], "translucent", CompareFunction::LessEqual, false, 0, kHalf},
        {"overlay 3", &set.overlay[3], "translucent", CompareFunction::LessEqual, false, 0, kAdd,
         BlendOperation::ReverseSubtract},
        {"overlay 5", &set.overlay[5], "alpha", CompareFunction::LessEqual, false, 0, kAlpha},
        {"background_plain", &set.background_plain, "background_plain", CompareFunction::LessEqual, false, 0,
         std::nullopt},
        {"scenery_plain", &set.scenery_plain, "scenery_plain", CompareFunction::Less, true, 0, std::nullopt},
        {"background_replaced", &set.background_replaced, "background_replaced", CompareFunction::LessEqual, false,
         0, std::nullopt},
        {"model_plain", &set.model_plain, "model_plain", CompareFunction::Less, true, 0, std::nullopt},
        {"covering_opaque", &set.covering_opaque, "background_opaque", CompareFunction::LessEqual, true, 0,
         std::nullopt},
        {"covering_plain", &set.covering_plain, "background_plain", CompareFunction::LessEqual, true, 0, std::nullopt},
        {"covering_replaced", &set.covering_replaced, "background_replaced", CompareFunction::LessEqual, true, 0,
         std::nullopt},
        {"interface_depth", &set.interface_depth, "interface_depth", CompareFunction::Always, true, 0, std::nullopt},
    };
    // The solid members that cull back faces, through the entries of those
    // that do not.
    for (const auto& [name, member, entry] :
         {std::tuple{"model_plain culled", &set.model_plain_culled, "model_plain"},
          std::tuple{"scenery culled", &set.scenery_culled, "scenery"},
          std::tuple{"scenery_plain culled", &set.scenery_plain_culled, "scenery_plain"},
          std::tuple{"scenery_replaced culled", &set.scenery_replaced_culled, "scenery_replaced"}})
        table.push_back({name, member, entry, CompareFunction::Less, true, 0, std::nullopt, BlendOperation::Add,
                         gpu::CullMode::Back});
    // The layered set and the effect set: one state per blend index, the
    // effect set's through its own entries.
    const std::array<std::optional<std::pair<BlendFactor, BlendFactor>>, 6> blends{std::nullopt, kHalf, kAdd, kAdd,
                                                                                   kQuarter, kAlpha};
    // Adds twelve rows, six for each set. Index 0 is opaque and the one index that writes depth, 5
    // uses the alpha entry, and 1 to 4 share the translucent entry and differ in blend state.
    // Indices 2 and 3 have the same factors and are told apart by the operation. For example,
    // "effect 3" expects the entry effect_translucent, One and One, ReverseSubtract and no depth
    // write.
    for (const auto& [name, members, prefix] :
         {std::tuple{"layered", &set.layered, ""}, std::tuple{"effect", &set.effect, "effect_"}})
        for (size_t m = 0; m < blends.size(); ++m)
            table.push_back({format("{} {}", name, m), &(*members)[m],
                             format("{}{}", prefix, m == 0 ? "opaque" : m == 5 ? "alpha" : "translucent"),
                             CompareFunction::LessEqual, m == 0, -2, blends[m],
                             m == 3 ? BlendOperation::ReverseSubtract : BlendOperation::Add});
    const auto layouts = morvek_pc::renderer::geometry::vertex_layouts();
    for (const auto& e : table) {
        SCOPED_TRACE(e.name);
        const auto& p = *e.pipeline->object();
        // Stops the whole test, since an invalid pipeline's remaining fields would only add noise
        // to the report.
        ASSERT_TRUE(p.valid);
        EXPECT_EQ(p.vertex_entry, "vertex");
        EXPECT_EQ(p.fragment_entry, e.entry);
        EXPECT_EQ(p.topology, gpu::PrimitiveTopology::TriangleList);
        EXPECT_EQ(p.cull_mode, e.cull);
        EXPECT_EQ(p.multisample.count, 4u);
        EXPECT_EQ(p.multisample.mask, ~0u);
        ASSERT_TRUE(p.depth_stencil.has_value());
        EXPECT_EQ(p.depth_stencil->format, gpu::TextureFormat::Depth32Float);
        EXPECT_EQ(p.depth_stencil->depth_compare, e.compare);
        EXPECT_EQ(p.depth_stencil->depth_write_enabled, e.write);
        // Smaller depth wins under Less and LessEqual, so a bias of -2 pulls a surface laid on
        // another one towards the viewer, and the 1 of depth_only pushes its depth away.
        EXPECT_EQ(p.depth_stencil->bias.constant, e.bias);
        EXPECT_EQ(p.depth_stencil->bias.slope_scale, 0.0f);
        ASSERT_EQ(p.buffers.size(), 2u);
        // Two vertex streams feed these pipelines. The strides are written out as numbers, so
        // changing either vertex structure has to be acknowledged here.
        EXPECT_EQ(p.buffers[0].array_stride, 24u);
        EXPECT_EQ(p.buffers[1].array_stride, 40u);
        EXPECT_EQ(p.buffers[1].attributes.size(), layouts[1].attributes.size());
        // This pipeline has no colour target, so the loop moves on before the checks that read
        // targets[0].
        if (e.entry == "depth_only") {
            EXPECT_TRUE(p.targets.empty());
            continue;
        }
        ASSERT_EQ(p.targets.size(), 1u);
        EXPECT_EQ(p.targets[0].format, gpu::TextureFormat::Rgba16Float);
        // The interface's depth member keeps the colour it draws over.
        EXPECT_EQ(p.targets[0].write_mask, e.entry == "interface_depth" ? 0u : uint32_t(gpu::ColorWrite::All));
        // Fatal, because the lines below dereference the blend state on the strength of the row
        // having a colour pair.
        ASSERT_EQ(p.targets[0].blend.has_value(), e.colour.has_value());
        if (!e.colour) continue;
        const auto& blend = *p.targets[0].blend;
        EXPECT_EQ(blend.color.src_factor, e.colour->first);
        EXPECT_EQ(blend.color.dst_factor, e.colour->second);
        EXPECT_EQ(blend.color.operation, e.operation);
        EXPECT_EQ(blend.alpha.src_factor, BlendFactor::One);
        // With the alpha pair, coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 × 0.5 = 0.75. For
        // the other blends the source alpha simply replaces the target's.
        EXPECT_EQ(blend.alpha.dst_factor,
                  e.colour == kAlpha ? BlendFactor::OneMinusSrcAlpha : BlendFactor::Zero);
        EXPECT_EQ(blend.alpha.operation, BlendOperation::Add);
    }
}

// Options that set every constant both ways, with the three close-up
// modes and every detail level.
std::vector<Options> covering_options() {
    // The values are positional, so inserting or moving a member of Options changes what these
    // lines mean. The last two entries hold opposite booleans in every position, which alone gives
    // each switch both values.
    return {
        Options::startup(),
        Options{3, 2, 2, true, true, true, true, true, true, true, true, true},
        Options{1, 1, 1, true, false, true, false, true, false, true, false, true},
        Options{2, 0, 2, false, true, false, true, false, true, false, true, false},
    };
}

// Every module variant's pipelines, as their owners build them.
void build_every_variant(const morvek_pc::renderer::Renderer& r, const Options& options) {
    // Links the scene sets and then each appended piece's entry points for one set of options.
    // Failures are recorded without stopping, so one run reports every variant that does not link.
    const auto& device = r.device;
    const auto scene_module = options.shader(device, r.gl);
    // The first set is kept while the second is made, so the back end
    // shares its programs and only the weather pipeline is linked anew.
    std::vector<pipelines::Pipelines> sets;
    for (const bool weather : {false, true}) {
        // The reference is good for this round only: adding the second set may move the first one
        // in memory.
        const auto& set = sets.emplace_back(pipelines::create(device, gpu::TextureFormat::Rgba8Unorm, r.scene_layout,
                                                              scene_module, 1, weather));
        EXPECT_TRUE(set.opaque.valid());
        // The weather pipeline is absent in the first round, so it must not be dereferenced then.
        if (weather) {
            EXPECT_TRUE(set.scenery_weather->valid());
        }
    }
    // The blood entry points take a third vertex buffer holding one 32-bit unsigned integer per
    // vertex at shader location 9. It is added to a copy, because the deferred entries are built
    // with the plain two streams.
    auto streams = morvek_pc::renderer::geometry::vertex_layouts();
    auto with_location_9 = streams;
    with_location_9.push_back({4, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Uint32, 0, 9}}});
    // Group 3 of each appended piece, as its owner lays it out.
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    // On the reduced class the deferred lighting passes, which read no
    // materials, get an empty group 2 to stay within its 16 textures.
    auto with_group_3 = [&](std::vector<gpu::BindGroupLayoutEntry> entries, bool materials = true) {
        // A layout's position in the list is its group number. The materials layout is therefore
        // replaced by an empty one instead of being left out, which would move the appended piece
        // from group 3 to group 2.
        const auto third = device.create_bind_group_layout({"Appended piece", std::move(entries)});
        const auto second = materials ? r.materials.layout() : device.create_bind_group_layout({"No materials", {}});
        return device.create_pipeline_layout(
            {"Scene and appended piece", {morvek_pc::renderer::scene_bindings(device), r.shadows.layout(), second, third}});
    };
    // Declares a float texture that is read without a filtering sampler.
    const auto unfiltered = TextureBindingLayout(TextureSampleType::UnfilterableFloat);
    // The float, unsigned integer, float order matches the three target formats that
    // blood_coverage is built with below.
    const auto composite_layout = with_group_3({{0, kFragment, unfiltered},
                                                {1, kFragment, TextureBindingLayout(TextureSampleType::Uint)},
                                                {2, kFragment, unfiltered}});
    // Five textures in place of three. The last argument drops the materials on the reduced class
    // and keeps them on the full one.
    const auto wet_layout = with_group_3({{0, kFragment, unfiltered},
                                          {1, kFragment, TextureBindingLayout(TextureSampleType::Uint)},
                                          {2, kFragment, unfiltered},
                                          {3, kFragment, unfiltered},
                                          {4, kFragment, unfiltered}},
                                         !r.gl);
    // Unlike the other two layouts, this one asks for a filterable array texture and a sampler to
    // go with it.
    const auto cache_layout = with_group_3(
        {{0, kFragment, TextureBindingLayout(TextureSampleType::Float, gpu::TextureViewDimension::D2Array, false, 1)},
         {1, kFragment, gpu::SamplerBindingLayout{}}});
    // The lambda below captures this pointer by reference, so a build uses whichever layout was
    // assigned last. Moving a build call across one of the assignments changes the layout it is
    // linked with.
    const gpu::PipelineLayout* layout = &composite_layout;
    // Makes one pipeline with both stages from the same module, and expects it to be valid.
    // Targets get a format but no blend state, as linking is what matters here.
    auto build = [&](const gpu::ShaderModule& module, const std::string& vertex, const std::string& fragment,
                     std::vector<gpu::TextureFormat> targets, std::vector<gpu::VertexBufferLayout> buffers,
                     bool depth) {
        SCOPED_TRACE(vertex + " / " + fragment);
        gpu::RenderPipelineDescriptor d;
        d.label = fragment;
        d.layout = *layout;
        d.vertex = {module, vertex, std::move(buffers)};
        gpu::FragmentState state{module, fragment, {}};
        for (const auto format : targets) state.targets.emplace_back(format);
        d.fragment = std::move(state);
        // Passes without depth leave the state empty instead of using one that always passes.
        if (depth)
            d.depth_stencil = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Less, {}};
        EXPECT_TRUE(device.create_render_pipeline(d).valid());
    };
    using F = gpu::TextureFormat;
    // The three targets that the deferred scene entries write together.
    const std::vector<F> prepared{F::Rgba16Float, F::Rgba32Uint, F::Rgba16Float};
    // Uses the three-stream layout and renders without depth, unlike the two composites after it.
    build(scene_module, "blood_vertex", "blood_coverage", {F::R16Float, F::R32Uint, F::Rgba16Float}, with_location_9,
          false);
    build(scene_module, "blood_vertex", "blood_composite", {F::Rgba8Unorm}, with_location_9, true);
    build(scene_module, "blood_vertex", "snow_blood_composite", {F::Rgba8Unorm}, with_location_9, true);
    // The screen shadow switch is a constant in the module's text, so each value needs a module
    // and links of its own.
    for (const bool screen_shadows : {false, true}) {
        const auto wet = options.wet_shader(device, r.gl, screen_shadows);
        // These two passes read the five textures of group 3 and take no vertex buffers, so
        // deferred_vertex gets no per-vertex input.
        layout = &wet_layout;
        build(wet, "deferred_vertex", "prepare_screen_shadows", {F::Rgba8Unorm, F::Rgba8Unorm}, {}, false);
        build(wet, "deferred_vertex", "deferred_light", {F::Rgba16Float}, {}, false);
        // Back to the layout without group 3: these entries draw scene geometry from the usual two
        // streams.
        layout = &r.scene_layout;
        build(wet, "vertex", "deferred_sky", prepared, streams, true);
        build(wet, "vertex", "deferred_material", prepared, streams, true);
        build(wet, "vertex", "deferred_fallback", prepared, streams, true);
    }
    // Has to be assigned before the two cache builds, which would otherwise link against the scene
    // layout.
    layout = &cache_layout;
    const auto cache = options.blood_cache_shader(device, r.gl);
    build(cache, "cached_blood_vertex", "cached_blood", {F::Rgba8Unorm}, with_location_9, true);
    build(cache, "cached_blood_vertex", "cached_snow_blood", {F::Rgba8Unorm}, with_location_9, true);
}

// The two fixtures supply different adapters, so the same variants are linked once on the full
// class and once on the reduced one.
class GlPipelines : public morvek_test::GlTest {};
class DownlevelGlPipelines : public morvek_test::DownlevelGlTest {};

// Runs the four option sets through build_every_variant; each makes two scene sets and 15 further
// pipelines.
TEST_F(GlPipelines, EveryVariantLinks) {
    auto made = morvek_pc::renderer::Renderer::create(adapter(), {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    // Installed before the variants are built, so a GPU error counts as a failure even if the
    // pipeline claims to be valid.
    morvek_test::fail_on_gpu_errors(made->device);
    // Confirms the adapter really gives the full class; otherwise this test would repeat the
    // downlevel one.
    EXPECT_FALSE(made->gl);
    for (const auto& options : covering_options()) build_every_variant(*made, options);
}

TEST_F(DownlevelGlPipelines, EveryVariantLinks) {
    auto made = morvek_pc::renderer::Renderer::create(adapter(), {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    morvek_test::fail_on_gpu_errors(made->device);
    // The reduced class must be in use here, since build_every_variant takes the shader form and
    // the group 2 layout from this flag.
    EXPECT_TRUE(made->gl);
    for (const auto& options : covering_options()) build_every_variant(*made, options);
}

// glslangValidator is stricter than Mesa about what GLSL 4.50 allows.
TEST(SceneShaderText, PassesGlslang) {
    // One module's text: the piece appended to the scene, and the entry points to check for each
    // stage.
    struct Variant {
        const char* name;
        gpu::ShaderSource piece;
        std::vector<std::string> vertex;
        std::vector<std::string> fragment;
    };
    namespace program = morvek_pc::renderer::scene_program;
    // Names of functions in the shader text. An entry missing from these lists is not checked by
    // this test.
    const std::vector<std::string> scene_fragments{
        "opaque",      "scenery",         "translucent",    "alpha",           "depth_only",
        "ground_blood", "snow_blood",     "scenery_weather", "blood_coverage", "blood_composite",
        "snow_blood_composite", "background_replaced", "model_plain", "effect_opaque", "effect_translucent",
        "effect_alpha"};
    const std::vector<std::string> wet_fragments{"prepare_screen_shadows", "deferred_material", "deferred_fallback",
                                                 "deferred_sky", "deferred_light"};
    // The dry variant lists just the lighting pass and its vertex stage; the other deferred
    // entries are checked through the wet text.
    const Variant variants[] = {
        {"scene", {"blood composite", program::blood_composite()}, {"vertex", "blood_vertex"}, scene_fragments},
        {"wet", {"wet lighting", program::wet_lighting(true)}, {"vertex", "deferred_vertex"}, wet_fragments},
        {"dry", {"wet lighting", program::wet_lighting(false)}, {"deferred_vertex"}, {"deferred_light"}},
        {"cache", {"blood cache", program::blood_cache()}, {"cached_blood_vertex"}, {"cached_blood", "cached_snow_blood"}},
    };
    // The GL layer asks a context for 128 texture units (two per binding of
    // every group); glslang's defaults allow 80.
    const auto defaults = morvek_test::run({"glslangValidator", "-c"});
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    std::string limits = defaults.out;
    const std::string units = "MaxCombinedTextureImageUnits 80";
    // Checked before the replacement below: if the line is worded differently, find returns npos
    // and replace would throw.
    ASSERT_NE(limits.find(units), std::string::npos);
    limits.replace(limits.find(units), units.size(),
                   format("MaxCombinedTextureImageUnits {}", gpu::bindings::kTextureUnits));
    const auto config = (morvek_test::output_dir() / "gl_layer_limits.conf").string();
    {
        // The inner scope closes the file, so its contents are on disk before the validator runs.
        std::ofstream out(config);
        out << limits;
    }
    // Every stage text as a file named after what it holds, checked in one
    // run (glslang names the failing file).
    const auto folder = morvek_test::output_dir() / "scene_stages";
    std::filesystem::create_directories(folder);
    // The tool takes its limits from the argument with the .conf suffix; the stage files are
    // appended after it.
    std::vector<std::string> command{"glslangValidator", config};
    const auto covering = covering_options();
    for (const auto& variant : variants)
        for (const bool gl : {false, true})
            for (size_t look = 0; look < covering.size(); ++look) {
                const auto& options = covering[look];
                // The two flags are always opposite here, so the reduced form and the full form
                // are the two combinations checked.
                const auto pieces = options.source(gl, !gl, variant.piece);
                for (const auto& [stage, flag, entries] :
                     {std::tuple{"vert", gpu::ShaderStage::Vertex, variant.vertex},
                      std::tuple{"frag", gpu::ShaderStage::Fragment, variant.fragment}})
                    for (const auto& entry : entries) {
                        // The suffix tells the validator which stage it is reading. Variant, form,
                        // option set and entry all go into the name, so no file overwrites
                        // another: for example, scene-gl-options0-vertex.vert.
                        const auto path = folder / format("{}-{}-options{}-{}.{}", variant.name, gl ? "gl" : "full", look,
                                                          entry, stage);
                        // The stream closes at the end of each round, before the command is run.
                        std::ofstream out(path);
                        for (const auto& part : gpu::stage_texts(pieces, flag, entry)) out << part;
                        command.push_back(path.string());
                    }
            }
    const auto run = morvek_test::run(command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Guards against a loop that quietly checks next to nothing. The variants hold 18, 7, 2 and 3
    // entries, 30 in total; two forms and four option sets make 240 files, plus the tool and its
    // limits file.
    EXPECT_GT(command.size(), 180u);
}

// Each stage of the scene module holds its own entry point and no other's
// (a GL driver would otherwise work through every one at each link).
TEST(SceneShaderText, EachStageDefinesOnlyItsEntryPoint) {
    namespace program = morvek_pc::renderer::scene_program;
    const std::vector<std::string> vertices{"vertex", "blood_vertex"};
    const std::vector<std::string> fragments{
        "opaque",          "scenery",          "translucent",     "alpha",          "depth_only",
        "ground_blood",    "snow_blood",       "scenery_weather", "background_opaque", "background_plain",
        "scenery_plain",   "blood_coverage",   "blood_composite", "snow_blood_composite",
        "background_replaced", "model_plain", "effect_opaque", "effect_translucent", "effect_alpha"};
    for (const bool gl : {false, true}) {
        // The blood composite is appended because several names in the lists, such as blood_vertex
        // and blood_coverage, come from that piece.
        const auto pieces = Options::startup().source(gl, !gl, {"blood composite", program::blood_composite()});
        for (const auto& [flag, entries] :
             {std::pair{gpu::ShaderStage::Vertex, vertices}, std::pair{gpu::ShaderStage::Fragment, fragments}})
            for (const auto& entry : entries) {
                std::string text;
                // The stage text arrives in parts, and is joined so that a search sees the whole
                // of it.
                for (const auto& part : gpu::stage_texts(pieces, flag, entry)) text += part;
                // Looks for all 21 names in every stage text, and expects a definition exactly
                // when the name is the entry asked for. The "void " in front keeps vertex from
                // matching blood_vertex, and the bracket behind keeps scenery from matching
                // scenery_weather. Vertex names are searched in fragment texts too, and the other
                // way round.
                for (const auto& names : {vertices, fragments})
                    for (const auto& other : names)
                        EXPECT_EQ(text.find("void " + other + "(") != std::string::npos, other == entry)
                            << entry << ", " << other;
            }
    }
}

}  // namespace
