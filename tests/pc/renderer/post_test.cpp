// The post-processing chain: its targets, switches, passes and parameter
// blocks on the recording device, the flame plumes it picks, its programs
// under glslang, and its pixels on Mesa.
#include "pc/renderer/post.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include <glm/gtc/packing.hpp>
#include <glm/matrix.hpp>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/bindings.h"
#include "pc/gpu/recording.h"
#include "pc/renderer/scene_program.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace post = morvek_pc::renderer::post;
namespace heat = morvek_pc::renderer::post::heat;
namespace recording = morvek_pc::gpu::recording;
namespace settings = morvek_pc::settings;
using morvek_assets::format;
using morvek_pc::lighting::Light;
using morvek_pc::renderer::Size;
using settings::Graphics;
using TF = gpu::TextureFormat;

// Reads the size of the texture behind the view and not of a mip level. The two agree for the
// chain's targets, which have one level.
Size size_of(const gpu::TextureView& view) {
    const auto s = view.texture().size();
    return {s.width, s.height};
}

// The texture bound at a binding of a group.
const gpu::detail::ViewObject& bound_view(const gpu::BindGroup& group, uint32_t binding) {
    // Searches the group's resources for the binding number. The binding must hold a texture view,
    // since the pointer is dereferenced. The reference stays valid as long as the group keeps the
    // view.
    for (const auto& r : group.object()->resources)
        if (r.binding == binding) return *r.view;
    throw std::runtime_error("no such binding");
}

// Makes the scene's depth, which is handed to the chain from outside. TextureBinding is needed
// because the passes read it in shaders, and samples above 1 makes it multisampled.
gpu::TextureView depth_attachment(const gpu::Device& device, Size size, uint32_t samples) {
    gpu::TextureDescriptor d;
    d.label = "Depth";
    d.size = {size.width, size.height, 1};
    d.format = TF::Depth32Float;
    d.sample_count = samples;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    return device.create_texture(d).create_view();
}

// Sets two of the three settings that heat depends on. The third, the light count, stays at its
// default, which is enough for heat to be built.
Graphics with_heat(Graphics g = {}) {
    g.lighting.enabled = true;
    g.lighting.heat_shimmer = 100;
    return g;
}

// Returns the first source piece of the fragment module, where the chain's generated constants
// stand. at throws when a module has no pieces.
const std::string& module_text(const gpu::RenderPipeline& pipeline) {
    return pipeline.object()->fragment_module->pieces.at(0).text;
}

// Copies the bytes into real floats, so the source needs no alignment. Left-over bytes that do not
// fill a float are dropped.
std::vector<float> floats(std::span<const uint8_t> bytes) {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// ---------------------------------------------------------------------------
// Builders shared with the frame feedback

TEST(Post, TargetsAreSingleSampleAttachmentsThatShadersRead) {
    morvek_test::RecordingDevice r;
    const auto view = post::target(r.device, {40, 30}, TF::Rgba16Float);
    const auto& d = view.texture().descriptor();
    EXPECT_EQ(d.label, "Post-processing target");
    EXPECT_EQ(d.size.width, 40u);
    EXPECT_EQ(d.size.height, 30u);
    EXPECT_EQ(d.mip_level_count, 1u);
    EXPECT_EQ(d.sample_count, 1u);
    EXPECT_EQ(d.format, TF::Rgba16Float);
    // Both usages are needed because a pass draws into a target and a later one samples it.
    // CopySrc is absent, which is why the pixel tests read targets back by drawing them.
    EXPECT_EQ(d.usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
}

TEST(Post, PassPipelinesDrawAFullScreenTriangleWithOrWithoutDepth) {
    morvek_test::RecordingDevice r;
    const auto layout = r.device.create_bind_group_layout({"Pass inputs", {}});
    // One module holds both stages, separated by the preprocessor, so the pipeline can take its
    // vertex and its fragment entry from the same source.
    const auto module = r.device.create_shader_module(
        {"Pass", {{"pass", "#ifdef MORVEK_VERTEX\nvoid vertex() {}\n#else\nvoid shade() {}\n#endif\n"}}});
    for (const bool depth : {false, true}) {
        const auto pipeline = post::pipeline(r.device, layout, module, "shade", TF::Rgba8Unorm, depth);
        ASSERT_TRUE(pipeline.valid());
        const auto& p = *pipeline.object();
        EXPECT_EQ(p.label, "Post-processing pass");
        EXPECT_EQ(p.layout->label, "Post-processing pass");
        ASSERT_EQ(p.layout->groups.size(), 1u);
        EXPECT_EQ(p.layout->groups[0], layout.object());
        EXPECT_EQ(p.vertex_entry, "vertex");
        // No vertex buffers: the vertex shader has to build the triangle from the vertex index.
        EXPECT_TRUE(p.buffers.empty());
        EXPECT_EQ(p.fragment_entry, "shade");
        ASSERT_EQ(p.targets.size(), 1u);
        EXPECT_EQ(p.targets[0].format, TF::Rgba8Unorm);
        // Without blending the pass replaces what the target held.
        EXPECT_FALSE(p.targets[0].blend);
        EXPECT_EQ(p.targets[0].write_mask, gpu::ColorWrite::All);
        EXPECT_EQ(p.multisample.count, 1u);
        // Must stop the test on a mismatch, since the lines below read through the optional.
        ASSERT_EQ(p.depth_stencil.has_value(), depth);
        if (depth) {
            EXPECT_EQ(p.depth_stencil->format, TF::Depth32Float);
            EXPECT_TRUE(p.depth_stencil->depth_write_enabled);
            // Together with depth writes, Always makes the pass store its own depth for the pixels
            // it covers, whatever the attachment held before.
            EXPECT_EQ(p.depth_stencil->depth_compare, gpu::CompareFunction::Always);
        }
    }
}

TEST(Post, DepthShaderFillsThePlaceholdersForItsThreeReads) {
    // A minimal shader text with one of the DEPTH_ names to be replaced. The constant and the loop
    // over the samples looked for below are added by depth_shader.
    const std::string text = "uniform DEPTH_TYPE depth_map;\n";
    const struct {
        uint32_t samples;
        // Asks for a read through a sampler instead of a texel load. It matters for one sample
        // only: with four samples both settings give the same texelFetch with a sample index.
        bool sampled;
        const char* type;
        const char* read;
    } cases[] = {
        {4, false, "sampler2DMS", "texelFetch(depth_map, point, i).r"},
        {4, true, "sampler2DMS", "texelFetch(depth_map, point, i).r"},
        {1, true, "sampler2D", "textureLod(depth_map, (vec2(point) + vec2(0.5)) / vec2(textureSize(depth_map, 0)), 0.0).r"},
        {1, false, "sampler2D", "texelFetch(depth_map, point, 0).r"},
    };
    for (const auto& c : cases) {
        const auto out = post::depth_shader(text, c.samples, c.sampled);
        SCOPED_TRACE(out);
        // The constant has to come first, because the code after it uses it.
        EXPECT_TRUE(out.starts_with(format("const int SAMPLE_COUNT = {};", c.samples)));
        EXPECT_THAT(out, ::testing::HasSubstr(format("uniform {} depth_map;", c.type)));
        EXPECT_THAT(out, ::testing::HasSubstr(format("nearest = min(nearest, {});", c.read)));
        // A DEPTH_ name left in the text would be an unknown identifier to the GLSL compiler.
        EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("DEPTH_")));
    }
}

// ---------------------------------------------------------------------------
// Construction on the recording device

TEST(PostChain, TargetSizesFollowTheOutput) {
    // Half and quarter sizes round up, so 1919 gives 960 for occlusion and 480 for heat. The
    // pyramid halves and rounds down, 959, 479, 239, 119. A size never falls below 1, as the 1 x 1
    // output shows.
    morvek_test::RecordingDevice r;
    const struct {
        Size output;
        Size occlusion;
        Size heat;
        std::array<Size, 4> pyramid;
    } cases[] = {
        {{1, 1}, {1, 1}, {1, 1}, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
        {{1919, 1079}, {960, 540}, {480, 270}, {{{959, 539}, {479, 269}, {239, 134}, {119, 67}}}},
        {{64, 48}, {32, 24}, {16, 12}, {{{32, 24}, {16, 12}, {8, 6}, {4, 3}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.width);
        const auto chain = post::Post::create(r.device, TF::Rgba8Unorm, c.output, 1,
                                              depth_attachment(r.device, c.output, 1), with_heat(), false);
        EXPECT_EQ(size_of(chain.scene), c.output);
        EXPECT_EQ(size_of(chain.depth), c.output);
        EXPECT_EQ(chain.scene.texture().format(), TF::Rgba16Float);
        EXPECT_EQ(chain.depth.texture().format(), TF::Depth32Float);
        // The optionals are read on the next lines, so the test stops here if either stage is
        // missing.
        ASSERT_TRUE(chain.occlusion_stage && chain.heat);
        EXPECT_EQ(size_of(chain.occlusion_stage->target), c.occlusion);
        EXPECT_EQ(chain.occlusion_stage->target.texture().format(), TF::Rg16Float);
        EXPECT_EQ(size_of(chain.heat->target), c.heat);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(size_of(chain.pyramid[i]), c.pyramid[i]) << i;
    }
    // Disabled features keep 1 x 1 stand-ins in the finishing group.
    Graphics plain;
    // Heat is already off in the default settings, so switching occlusion off leaves neither of
    // the two stages.
    plain.post.occlusion = 0;
    const auto chain = post::Post::create(r.device, TF::Rgba8Unorm, {1919, 1079}, 1,
                                          depth_attachment(r.device, {1919, 1079}, 1), plain, false);
    EXPECT_FALSE(chain.occlusion_stage || chain.heat || chain.resolve);
    // The finishing group has the same layout whether the features are on or off, so both bindings
    // need a texture even when the shader's constants switch its use off.
    for (const uint32_t binding : {9u, 10u}) {
        const auto& view = bound_view(chain.finish_group, binding);
        EXPECT_EQ(view.width, 1u);
        EXPECT_EQ(view.height, 1u);
    }
}

TEST(PostChain, BuildsInTheOrderWithTheLabels) {
    morvek_test::RecordingDevice r;
    // Four samples together with occlusion, so that the resolve stage is built too and shows up in
    // the list.
    const auto depth = depth_attachment(r.device, {32, 32}, 4);
    Graphics g = with_heat();
    g.post.occlusion = 50;
    // Drops what was logged while the depth attachment was made. From here the log holds the
    // chain's own creations.
    r.log().creations.clear();
    const auto chain = post::Post::create(r.device, TF::Rgba8Unorm, {32, 32}, 4, depth, g, false);
    std::vector<std::string> modules;
    std::vector<std::string> samplers;
    for (const auto& c : r.log().creations) {
        if (c.kind == "shader module") modules.push_back(c.label);
        if (c.kind == "sampler") samplers.push_back(c.label);
    }
    // Four modules for more than four pipelines: the occlusion stage has none of its own, because
    // occlusion_pass is an entry of the finishing module.
    EXPECT_THAT(modules, ::testing::ElementsAre("Resolve nearest scene depth", "Flame heat plumes", "Bloom pyramid",
                                                "HDR finishing and depth resolve"));
    EXPECT_THAT(samplers, ::testing::ElementsAre("Post-processing interpolation", "Unfiltered scene depth"));
    // 128 bytes are the 32 floats of the finishing block, and the 16 bytes of the bloom buffer are
    // one vector. The prepare test below checks their contents float by float.
    EXPECT_EQ(chain.parameters.size(), 128u);
    EXPECT_EQ(chain.bloom_parameters.size(), 16u);
    EXPECT_EQ(chain.parameters.label(), "Post-processing parameters");
    EXPECT_EQ(chain.heat->parameters.size(), 96u);
    // Room for 32 plumes of 32 bytes. It matches the number of flames that heat::plumes keeps at
    // most, so the buffer never has to grow.
    EXPECT_EQ(chain.heat->instances.size(), 1024u);
    EXPECT_EQ(chain.heat->instances.label(), "Visible flame heat plumes");
    // The plumes: one instance buffer of two four-float attributes, added up.
    const auto& p = *chain.heat->pipeline.object();
    EXPECT_EQ(p.label, "Flame heat plumes");
    ASSERT_EQ(p.buffers.size(), 1u);
    // Eight floats make one plume record. It advances by instance, so all the vertices of a plume
    // read the same record.
    EXPECT_EQ(p.buffers[0].array_stride, 32u);
    EXPECT_EQ(p.buffers[0].step_mode, gpu::VertexStepMode::Instance);
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].format, TF::Rgba16Float);
    ASSERT_TRUE(p.targets[0].blend);
    // With a destination factor of One the overlapping plumes add up instead of covering one
    // another.
    EXPECT_EQ(p.targets[0].blend->color.dst_factor, gpu::BlendFactor::One);
    EXPECT_EQ(p.targets[0].blend->alpha.src_factor, gpu::BlendFactor::One);
    // The plumes have no depth attachment. They read the scene depth as a texture instead, at
    // binding 1 of their group.
    EXPECT_FALSE(p.depth_stencil);
    EXPECT_EQ(chain.finish_pipeline.object()->targets[0].format, TF::Rgba8Unorm);
    EXPECT_TRUE(chain.finish_pipeline.object()->depth_stencil);
}

// Follows the depth through the chain. Occlusion decides whether a multisampled depth is resolved
// once into a separate target or read sample by sample in the passes that need it.
TEST(PostChain, SampleCountAndOcclusionDecideTheDepthThePassesRead) {
    morvek_test::RecordingDevice r;
    const auto depth = depth_attachment(r.device, {32, 32}, 4);
    // Without occlusion the finishing pass reads the multisampled depth.
    Graphics g = with_heat();
    g.post.occlusion = 0;
    const auto direct = post::Post::create(r.device, TF::Rgba8Unorm, {32, 32}, 4, depth, g, false);
    EXPECT_FALSE(direct.resolve);
    EXPECT_THAT(module_text(direct.finish_pipeline), ::testing::HasSubstr("const int SAMPLE_COUNT = 4;"));
    EXPECT_THAT(module_text(direct.finish_pipeline), ::testing::HasSubstr("uniform sampler2DMS depth_map;"));
    // Compares addresses, so it has to be the same view object and not merely one of equal size
    // and format.
    EXPECT_EQ(&bound_view(direct.finish_group, 6), depth.object().get());
    EXPECT_THAT(module_text(direct.heat->pipeline), ::testing::HasSubstr("const int SAMPLE_COUNT = 4;"));

    // With occlusion the depth is resolved first and read as one sample.
    g.post.occlusion = 50;
    const auto resolved = post::Post::create(r.device, TF::Rgba8Unorm, {32, 32}, 4, depth, g, false);
    ASSERT_TRUE(resolved.resolve && resolved.occlusion_stage && resolved.heat);
    // The resolved depth is a colour target of one float, not a depth format, since the resolve
    // pass writes it as a colour output.
    EXPECT_EQ(resolved.resolve->target.texture().format(), TF::R32Float);
    EXPECT_EQ(&bound_view(resolved.resolve->group, 0), depth.object().get());
    const auto* single = resolved.resolve->target.object().get();
    // Finishing, occlusion and heat must all read the resolved texture. One that still had the
    // multisampled view bound would not match its sampler2D.
    EXPECT_EQ(&bound_view(resolved.finish_group, 6), single);
    EXPECT_EQ(&bound_view(resolved.occlusion_stage->group, 6), single);
    EXPECT_EQ(&bound_view(resolved.heat->group, 1), single);
    for (const auto* pipeline : {&resolved.finish_pipeline, &resolved.heat->pipeline}) {
        EXPECT_THAT(module_text(*pipeline), ::testing::HasSubstr("const int SAMPLE_COUNT = 1;"));
        EXPECT_THAT(module_text(*pipeline), ::testing::HasSubstr("uniform sampler2D depth_map;"));
    }
    // Only the resolve pass still loops over the four samples.
    EXPECT_THAT(module_text(resolved.resolve->pipeline), ::testing::HasSubstr("const int SAMPLE_COUNT = 4;"));
    // These constants are put in front of the module and fixed when the chain is built. Turning
    // occlusion or heat on or off therefore needs a new chain and not just another prepare.
    EXPECT_THAT(module_text(resolved.finish_pipeline),
                ::testing::StartsWith("const bool HALF_RES_AO = true; const bool HEAT = true;\n"));
}

TEST(PostChain, HeatNeedsShimmerLightsAndALightCount) {
    morvek_test::RecordingDevice r;
    const auto depth = depth_attachment(r.device, {16, 16}, 1);
    const struct {
        const char* name;
        // A plain function pointer; the lambdas in the table convert to it because they capture
        // nothing.
        void (*change)(Graphics&);
        bool heat;
    } cases[] = {
        {"all three", [](Graphics&) {}, true},
        {"no shimmer", [](Graphics& g) { g.lighting.heat_shimmer = 0; }, false},
        {"no lights", [](Graphics& g) { g.lighting.count = 0; }, false},
        {"lighting off", [](Graphics& g) { g.lighting.enabled = false; }, false},
    };
    // Starts from settings that build heat and takes away one condition at a time, so a false
    // result points to that condition.
    for (const auto& c : cases) {
        Graphics g = with_heat();
        c.change(g);
        const auto chain = post::Post::create(r.device, TF::Rgba8Unorm, {16, 16}, 1, depth, g, false);
        EXPECT_EQ(chain.heat.has_value(), c.heat) << c.name;
        // The shader constant must follow the same decision as the stage, or the finishing pass
        // would read a heat target that nothing draws.
        EXPECT_THAT(module_text(chain.finish_pipeline),
                    ::testing::HasSubstr(format("const bool HEAT = {};", c.heat ? "true" : "false")))
            << c.name;
    }
}

// A light at the world point in front of the stage camera.
Light flame_at(float x, float y, float z, float size = 500) {
    // The radius is fixed because the plume tests do not depend on it. The default size of 500
    // gives a plume between the lower and the upper bound of its width.
    Light l;
    l.flame = true;
    l.flame_size = size;
    l.position = {x, y, z};
    l.radius = 2000;
    return l;
}

// Records whole frames and compares the labels of their passes in order. What was built, whether
// plumes were found, and the bloom flag of draw decide together which passes run.
TEST(PostChain, PassesFollowWhatWasBuiltAndTheBloomFlag) {
    morvek_test::RecordingDevice r;
    const auto depth = depth_attachment(r.device, {32, 24}, 4);
    const auto camera = morvek_test::stage_camera(32.0f / 24.0f);
    const auto output = post::target(r.device, {32, 24}, TF::Rgba8Unorm);
    // One flame in front of the stage camera and inside its view, enough for a single plume.
    const std::vector<Light> lights{flame_at(0, 500, 3000)};
    const struct {
        const char* name;
        uint32_t samples;
        uint16_t occlusion;
        // Whether the heat stage is built, while lights decides whether prepare finds a flame. The
        // second case has the stage but no flame, so its pass must be left out.
        bool heat;
        bool lights;
        bool bloom;
        std::vector<std::string> passes;
    } cases[] = {
        {"everything",
         4,
         50,
         true,
         true,
         true,
         {"Scene depth resolve", "Half-resolution ambient occlusion", "Quarter-resolution flame heat",
          "Bloom downsample", "Bloom downsample", "Bloom downsample", "Bloom downsample",
          "Tone, atmosphere and contact shading"}},
        {"no flames in view", 1, 50, true, false, false,
         {"Half-resolution ambient occlusion", "Tone, atmosphere and contact shading"}},
        {"finishing only", 4, 0, false, true, false, {"Tone, atmosphere and contact shading"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics g = c.heat ? with_heat() : Graphics{};
        g.post.occlusion = c.occlusion;
        // The sample count passed in must be that of the depth attachment, so the single-sample
        // case gets an attachment of its own.
        auto chain = post::Post::create(r.device, TF::Rgba8Unorm, {32, 24}, c.samples,
                                        c.samples == 4 ? depth : depth_attachment(r.device, {32, 24}, 1), g, false);
        // Has to come before draw: it counts the plumes, and draw records the heat pass only when
        // there are some.
        chain.prepare(r.device.queue(), camera, g, c.lights ? std::span<const Light>(lights) : std::span<const Light>(),
                      1.5f);
        // Earlier cases share the log, so only passes from this index on belong to the current
        // one.
        const size_t from = r.log().passes.size();
        auto encoder = r.device.create_command_encoder("");
        chain.draw(encoder, output, c.bloom);
        r.device.queue().submit(encoder.finish());
        std::vector<std::string> labels;
        for (size_t i = from; i < r.log().passes.size(); ++i) labels.push_back(r.log().passes[i].label);
        EXPECT_EQ(labels, c.passes);
        // The finishing pass is last and is the one that writes the caller's output, checked by
        // view id.
        const auto& finish = r.log().passes.back();
        ASSERT_EQ(finish.colours.size(), 1u);
        EXPECT_EQ(finish.colours[0].view_id, output.object()->id);
        EXPECT_EQ(finish.colours[0].load, gpu::LoadOp::Clear);
        ASSERT_TRUE(finish.depth);
        // Depth is cleared to the far value 1 before the pass writes its own.
        EXPECT_EQ(finish.depth->load, gpu::LoadOp::Clear);
        EXPECT_EQ(finish.depth->clear, 1.0f);
        if (c.bloom) {
            // Level 0 extracts from the scene, the others blur the level before.
            EXPECT_EQ(r.log().passes[from + 3].colours[0].clear.a, 1.0);
            EXPECT_EQ(&bound_view(chain.bloom_groups[0], 0), chain.scene.object().get());
            // Level 0 reads the full scene and level i reads level i - 1, so the bloom passes must
            // run from the largest level to the smallest.
            for (uint32_t i = 1; i < 4; ++i)
                EXPECT_EQ(&bound_view(chain.bloom_groups[i], 0), chain.pyramid[i - 1].object().get());
        }
    }
}

// ---------------------------------------------------------------------------
// Parameter blocks

TEST(PostChain, PrepareWritesTheFinishingBlockAndTheBloomVector) {
    morvek_test::RecordingDevice r;
    Graphics g = with_heat();
    // The settings are percentages, mostly chosen apart from one another, so that two values
    // swapped in the block would be noticed.
    g.exposure = 120;
    g.post.contrast = 110;
    g.post.saturation = 80;
    g.post.temperature = -30;
    g.post.bloom = 40;
    g.post.occlusion = 60;
    g.post.occlusion_radius = 7;
    g.post.filmic = false;
    g.post.gamma = 90;
    g.post.vignette = 25;
    g.post.sharpen = 10;
    g.post.bloom_threshold = 150;
    auto chain = post::Post::create(r.device, TF::Rgba8Unorm, {40, 30}, 1, depth_attachment(r.device, {40, 30}, 1), g,
                                    false);
    const auto camera = morvek_test::stage_camera(40.0f / 30.0f);
    // The same chain is prepared twice, without and then with a flame. The order matters: the
    // checks after the loop read the plume buffers as the second round left them.
    for (const bool plumes : {false, true}) {
        SCOPED_TRACE(plumes);
        const std::vector<Light> lights{flame_at(0, 500, 3000)};
        chain.prepare(r.device.queue(), camera, g, plumes ? std::span<const Light>(lights) : std::span<const Light>(),
                      2.0f);
        const auto block = floats(recording::contents(chain.parameters));
        ASSERT_EQ(block.size(), 32u);
        // The block carries the inverse of the camera, which lets the shader go from a pixel and
        // its depth back to a point in the world.
        const glm::mat4 inverse = glm::inverse(camera);
        // glm stores its matrices column by column without gaps, so the 16 floats can be walked
        // from the address of the first.
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(block[size_t(i)], (&inverse[0][0])[i]) << i;
        const std::vector<float> rest(block.begin() + 16, block.end());
        // Percentages arrive divided by 100: exposure 120 as 1.2, temperature -30 as -0.3. The
        // occlusion radius goes the other way, 7 to 700. Filmic and the plume flag are 0 or 1, and
        // the output size 40 x 30 is followed by two unused zeros.
        EXPECT_THAT(rest, ::testing::Pointwise(::testing::FloatEq(),
                                               std::vector<float>{1.2f, 1.1f, 0.8f, -0.3f, 0.4f, 0.6f, 700.0f, 0.0f,
                                                                  0.9f, 0.25f, 0.1f, plumes ? 1.0f : 0.0f, 40.0f,
                                                                  30.0f, 0.0f, 0.0f}));
        // The threshold of 150 becomes 1.5 in the first component; the other three stay 0.
        EXPECT_THAT(floats(recording::contents(chain.bloom_parameters)),
                    ::testing::ElementsAre(1.5f, 0.0f, 0.0f, 0.0f));
        // The count falls back to 0 when there are no flames, although the stage and its buffers
        // stay.
        EXPECT_EQ(chain.heat->plume_count, plumes ? 1u : 0u);
    }
    // The plume block: the camera, its right direction and the frame's values.
    const auto block = floats(recording::contents(chain.heat->parameters));
    ASSERT_EQ(block.size(), 24u);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(block[size_t(i)], (&camera[0][0])[i]) << i;
    // The stage camera is not rolled or turned, so its right direction is the world x axis, up to
    // rounding.
    EXPECT_NEAR(block[16], 1.0f, 1e-6f);
    EXPECT_NEAR(block[17], 0.0f, 1e-6f);
    EXPECT_NEAR(block[18], 0.0f, 1e-6f);
    EXPECT_THAT(std::vector<float>(block.begin() + 19, block.end()),
                ::testing::ElementsAre(0.0f, 2.0f, 1.0f, 40.0f, 30.0f));
    // The first record: the light's position, the half width 350, the height 1400 and the phase,
    // followed by two zeros that fill it up to 32 bytes.
    const auto records = floats(recording::contents(chain.heat->instances));
    EXPECT_THAT(std::vector<float>(records.begin(), records.begin() + 8),
                ::testing::Pointwise(::testing::FloatEq(),
                                     std::vector<float>{0, 500, 3000, 350, 1400, heat::phase({0, 500, 3000}), 0, 0}));
}

// ---------------------------------------------------------------------------
// Plumes

TEST(Heat, PlumeSizeFollowsTheFlameWithinItsBounds) {
    // A flame of 500 gives 350, which is 0.7 of its size. At 0 the lower bound of 300 holds, and
    // at 2000 the upper bound of 800 does.
    const auto camera = morvek_test::stage_camera(4.0f / 3.0f);
    const struct {
        float flame;
        float half_width;
    } cases[] = {{0, 300}, {500, 350}, {2000, 800}};
    for (const auto& c : cases) {
        const std::vector<Light> lights{flame_at(100, 400, 4000, c.flame)};
        const auto kept = heat::plumes(camera, lights);
        ASSERT_EQ(kept.size(), 1u) << c.flame;
        EXPECT_EQ(kept[0][3], c.half_width);
        // The height is four times the half width after the bounds have been applied, so it is
        // bounded as well.
        EXPECT_EQ(kept[0][4], 4 * c.half_width);
    }
}

TEST(Heat, OnlyFlamesInFrontAndInViewMakePlumes) {
    const auto camera = morvek_test::stage_camera(4.0f / 3.0f);
    // Placed where a flame would be seen, so the cleared flag is the only possible reason for
    // leaving it out.
    Light plain = flame_at(0, 400, 4000);
    plain.flame = false;
    const struct {
        const char* name;
        Light light;
    } cases[] = {
        {"not a flame", plain},
        {"behind the eye", flame_at(0, 400, -3000)},
        // Centre 600 units up from the light; the eye is at 0.
        {"centre in the eye plane", flame_at(0, 600, 0, 0)},
        {"far to the side", flame_at(60000, 400, 4000)},
    };
    // A list of one light for each case, so no other light can hide a wrong plume.
    for (const auto& c : cases) EXPECT_TRUE(heat::plumes(camera, std::vector<Light>{c.light}).empty()) << c.name;
}

TEST(Heat, TheNearestThirtyTwoAreKept) {
    const auto camera = morvek_test::stage_camera(4.0f / 3.0f);
    std::vector<Light> lights;
    // 40 flames from far to near, with two others that make none.
    for (int i = 0; i < 40; ++i) lights.push_back(flame_at(float(i % 5) * 100, 300, 20000 - float(i) * 300));
    // A flame behind the eye in the middle of the list. It must not use up one of the 32 places.
    lights.insert(lights.begin() + 7, flame_at(0, 300, -500));
    const auto kept = heat::plumes(camera, lights);
    ASSERT_EQ(kept.size(), 32u);
    // The result is sorted from near to far: index 0 is the flame at 8300 and index 31 the one at
    // 17600. The eight farther ones are dropped.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i][2], 20000 - float(39 - i) * 300) << i;
}

TEST(Heat, PhaseDependsOnThePositionOnly) {
    // The same position gives the same phase, so a plume does not jump from frame to frame.
    EXPECT_EQ(heat::phase({1000, -200, 3000}), heat::phase({1000, -200, 3000}));
    for (const auto& p : {std::array<float, 3>{1000, -200, 3000}, std::array<float, 3>{-5000, 0, -7000},
                          std::array<float, 3>{0, 0, 0}}) {
        const float value = heat::phase(p);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, heat::kTwoPi);
        const double raw = 0.0137 * p[0] + 0.0091 * p[1] + 0.0073 * p[2];
        // Reduces the sum to one turn with floor. For (1000, -200, 3000) it is 33.78, less 5 turns
        // about 2.36. For (-5000, 0, -7000) it is -119.6, and floor gives -20 turns and so about
        // 6.06, where truncation would leave a negative phase.
        EXPECT_NEAR(value, raw - std::floor(raw / 6.2831855) * 6.2831855, 1e-4);
    }
    // Two lights at one place shimmer in step.
    const auto kept = heat::plumes(morvek_test::stage_camera(1.0f),
                                   std::vector<Light>{flame_at(50, 300, 3000, 100), flame_at(50, 300, 3000, 900)});
    // The flames differ in size, 100 and 900, but not in place. Both are kept and share a phase,
    // which shows that the size does not enter it.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][5], kept[1][5]);
}

TEST(Heat, RightIsZeroWhenItCannotBeNormalised) {
    // An all-zero matrix has no direction to normalise. The result is a zero vector and not the
    // NaN that a division by its length would give.
    EXPECT_EQ(heat::right(glm::mat4(0.0f)), (std::array<float, 3>{0, 0, 0}));
    // The scale of 2 must be divided out, since the result is a unit vector.
    const auto r = heat::right(glm::mat4(2.0f));
    EXPECT_FLOAT_EQ(r[0], 1.0f);
}

// ---------------------------------------------------------------------------
// Every program variant under glslang

TEST(PostShaders, EveryVariantPassesGlslang) {
    // The tool is optional on the machine that runs the tests. Without it the test is skipped, not
    // failed.
    if (!morvek_test::have_tool("glslangValidator")) GTEST_SKIP() << "no glslangValidator";
    struct Text {
        std::string name;
        std::string text;
        std::vector<std::string> fragments;
    };
    std::vector<Text> texts;
    // Goes through the combinations of switches that generate different text: 16 finishing modules
    // and 4 heat modules, then 2 resolve modules and the bloom module, 23 in all.
    for (const uint32_t samples : {1u, 4u})
        for (const bool sampled : {false, true}) {
            for (const bool ao : {false, true})
                for (const bool heat_on : {false, true})
                    texts.push_back({format("finishing-{}-{}-{}-{}", samples, sampled, ao, heat_on),
                                     post::finishing_module(ao, heat_on, samples, sampled),
                                     {"fragment", "occlusion_pass"}});
            texts.push_back({format("heat-{}-{}", samples, sampled),
                             post::depth_shader(heat::shader(), samples, sampled),
                             {"fragment"}});
        }
    // There is no variant for one sample, because the resolve stage is built only for a
    // multisampled depth.
    for (const uint32_t samples : {2u, 4u}) texts.push_back({format("resolve-{}", samples), post::resolve_shader(samples), {"fragment"}});
    texts.push_back({"bloom", post::bloom_shader(), {"extract", "downsample"}});
    const auto folder = morvek_test::output_dir() / "post_stages";
    std::filesystem::create_directories(folder);
    std::vector<std::string> command{"glslangValidator"};
    for (const auto& t : texts) {
        const std::vector<gpu::ShaderSource> pieces{{t.name, t.text}};
        // A module has one vertex entry, which is checked once, and one or two fragment entries,
        // which are checked as stages of their own.
        std::vector<std::pair<uint32_t, std::string>> stages{{gpu::ShaderStage::Vertex, "vertex"}};
        for (const auto& f : t.fragments) stages.emplace_back(gpu::ShaderStage::Fragment, f);
        for (const auto& [stage, entry] : stages) {
            // The validator takes the stage from the file extension, so vert and frag must match
            // the entry that is written.
            const auto path =
                folder / format("{}-{}.{}", t.name, entry, stage == gpu::ShaderStage::Vertex ? "vert" : "frag");
            // The stream lives inside the loop body and is closed at the end of it, so the file is
            // complete before the validator starts.
            std::ofstream out(path);
            // Writes the pieces as the GPU layer assembles them for this stage and entry, so the
            // tool sees the full text of the stage and not the bare module.
            for (const auto& part : gpu::stage_texts(pieces, stage, entry)) out << part;
            command.push_back(path.string());
        }
    }
    // One process checks all the files. A failure shows the tool's own output, which names the
    // file.
    const auto run = morvek_test::run(command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// ---------------------------------------------------------------------------
// Pixels on Mesa

constexpr Size kFrame{64, 48};

// Writes four vertical bands of colour and depth into the chain's scene and
// the depth it reads, with a 1-pixel column pattern when asked.
constexpr std::string_view kFill = R"glsl(layout(std140, binding = @block(0, 0)) uniform Fill {
    vec4 colours[4];
    vec4 depths;
    vec4 mode;
};
#if defined(MORVEK_VERTEX)
void vertex() {
    int i = gl_VertexID;
    vec2 uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}
#endif
#if defined(MORVEK_FRAGMENT)
layout(location = 0) out vec4 colour;
void fill() {
    int band = min(3, int(gl_FragCoord.x) * 4 / int(mode.x));
    colour = colours[band];
    if (mode.y > 0.0 && (int(gl_FragCoord.x) & 1) == 1) colour = vec4(0.0, 0.0, 0.0, 1.0);
    gl_FragDepth = depths[band];
}
#endif
)glsl";

// The input of a pixel test: four vertical bands, 16 pixels wide in the 64 pixel frame, with a
// colour and a depth for each. The default is black with alpha 0 at the far depth of 1.
struct Bands {
    std::array<std::array<float, 4>, 4> colours{};
    std::array<float, 4> depths{1, 1, 1, 1};
    // When set, the odd pixel columns are drawn black over the band colours.
    bool columns = false;
    // Gives the four bands the same opaque colour and the same depth, for tests in which the
    // position must not matter.
    static Bands flat(std::array<float, 3> c, float depth = 0.5f) {
        Bands b;
        for (auto& colour : b.colours) colour = {c[0], c[1], c[2], 1};
        b.depths = {depth, depth, depth, depth};
        return b;
    }
};

// One chain (occlusion and heat on, one sample) over one depth attachment,
// shared by the suite: each program is linked once.
struct Chain {
    // Kept as a member because run needs the device again for its queue, encoders and readback.
    gpu::Device device;
    gpu::TextureView depth;
    post::Post chain;
    gpu::Buffer fill_values;
    gpu::BindGroup fill_group;
    gpu::RenderPipeline fill;
    gpu::Texture output;

    explicit Chain(const gpu::Device& d) : device(d) {
        // Made before the chain, which binds this view in its groups. The fill pass later draws
        // into the same view, and so feeds the passes that read it.
        depth = depth_attachment(device, kFrame, 1);
        chain = post::Post::create(device, TF::Rgba8Unorm, kFrame, 1, depth, with_heat(), false);
        // 112 bytes are the seven vectors of the Fill block: four colours, the depths and the
        // mode.
        fill_values = device.create_buffer({"Fill", 112, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        const auto layout = device.create_bind_group_layout(
            {"Fill", {{0, gpu::ShaderStage::Fragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)}}});
        fill_group = device.create_bind_group({"Fill", layout, {{0, gpu::BufferBinding(fill_values)}}});
        const auto module = device.create_shader_module(
            {"Fill", {{"fill", morvek_pc::renderer::scene_program::bind(kFill)}}});
        gpu::RenderPipelineDescriptor p;
        p.label = "Fill";
        p.layout = device.create_pipeline_layout({"Fill", {layout}});
        p.vertex = {module, "vertex", {}};
        // Always with depth writes on, so the depth set by the shader is stored unconditionally.
        p.depth_stencil = gpu::DepthStencilState{TF::Depth32Float, true, gpu::CompareFunction::Always, {}};
        // The format has to be that of the chain's scene target. It also holds values above 1,
        // which the bloom and filmic tests need.
        p.fragment = gpu::FragmentState{module, "fill", {{TF::Rgba16Float}}};
        fill = device.create_render_pipeline(p);
        output = device.create_texture({"Output", {kFrame.width, kFrame.height, 1}, 1, 1, gpu::TextureDimension::D2,
                                        TF::Rgba8Unorm,
                                        gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    }

    // The bands drawn, the chain prepared and drawn; the output read back.
    morvek_test::Pixels run(const Bands& bands, const Graphics& g, const glm::mat4& camera = glm::mat4(1.0f),
                            std::span<const Light> lights = {}) {
        // Laid out like the std140 block: colours in 0 to 15, depths in 16 to 19, mode from 20.
        // Whole vectors need no padding, so the array can be uploaded as it is.
        std::array<float, 28> values{};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c) values[size_t(i * 4 + c)] = bands.colours[size_t(i)][size_t(c)];
        for (int i = 0; i < 4; ++i) values[size_t(16 + i)] = bands.depths[size_t(i)];
        // The shader divides by this width to find the band: pixel 40 gives 40 × 4 / 64 = 2.
        values[20] = float(kFrame.width);
        values[21] = bands.columns ? 1.0f : 0.0f;
        device.queue().write_buffer(fill_values, 0, {reinterpret_cast<const uint8_t*>(values.data()), sizeof(values)});
        // Runs before the draws are recorded, because the plume count it finds decides whether
        // there is a heat pass. The time is fixed, so two runs with the same input give the same
        // picture.
        chain.prepare(device.queue(), camera, g, lights, 0.75f);
        auto encoder = device.create_command_encoder("Post test");
        {
            // Fills the scene and the depth in one pass, in the place of the scene drawing that
            // comes before the chain in a real frame.
            auto pass = encoder.begin_render_pass({"Fill", {{chain.scene}}, {{depth, gpu::LoadOp::Clear, 1.0f}}});
            pass.set_pipeline(fill);
            pass.set_bind_group(0, fill_group);
            pass.draw(3);
            pass.end();
        }
        // Bloom is chosen anew for each run by its setting, so tests with and without it can share
        // the chain.
        chain.draw(encoder, output.create_view(), g.post.bloom != 0);
        device.queue().submit(encoder.finish());
        return morvek_test::read_texture(device, output);
    }
};

// A look that leaves colours as they are but for gamma.
Graphics neutral() {
    // The shared chain was built with heat, so the heat settings stay on here. Without lights no
    // plume is drawn and the picture is not warped.
    Graphics g = with_heat();
    g.post.enabled = true;
    g.post.bloom = 0;
    g.post.occlusion = 0;
    g.post.filmic = false;
    return g;
}

// Clamps before rounding, so expected values outside 0 to 1 end up at 0 or 255 like the ones an
// 8-bit target stores.
uint8_t to_byte(double value) { return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }
// The display curve at gamma 100. Linear 0.5 becomes 0.7297, the byte 186 that several tests
// expect.
double encoded(double linear) { return std::pow(linear, 1.0 / 2.2); }

// Half-float texels of an rgba16float target, read by drawing.
std::array<float, 4> half_texel(const morvek_test::Pixels& p, uint32_t x, uint32_t y) {
    std::array<float, 4> out{};
    const uint8_t* at = p.at(x, y);
    // A texel is four half floats, 8 bytes, copied out two bytes at a time and widened.
    for (int c = 0; c < 4; ++c) {
        uint16_t bits = 0;
        std::memcpy(&bits, at + c * 2, 2);
        out[size_t(c)] = glm::unpackHalf1x16(bits);
    }
    return out;
}

class GlPost : public morvek_test::GlTest {
protected:
    // Releases the shared chain when the suite ends. Left to the static pointer, its GPU objects
    // would live until the program exits.
    static void TearDownTestSuite() { shared_.reset(); }
    Chain& rig() {
        // Built by the first test that asks for it. Later tests get the same chain with the
        // targets and parameters of the run before, so a test has to call run before it reads a
        // target.
        if (!shared_) shared_ = std::make_unique<Chain>(device());
        return *shared_;
    }

private:
    static std::unique_ptr<Chain> shared_;
};
std::unique_ptr<Chain> GlPost::shared_;

TEST_F(GlPost, ExtractKeepsWhatLiesAboveTheThresholdWithASoftKnee) {
    Bands bands;
    // The brightest component decides: 2 lies above the threshold of 1, 0.75 inside the soft knee,
    // 0.5 at its lower end, and 1 exactly on the threshold.
    bands.colours = {{{2, 1, 0.5f, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.5f, 0.25f, 0.5f, 1}, {1, 1, 1, 1}}};
    bands.depths = {0.5f, 0.5f, 0.5f, 0.5f};
    Graphics g = neutral();
    g.post.bloom = 50;
    g.post.bloom_threshold = 100;
    rig().run(bands, g);
    const auto level = morvek_test::read_by_drawing(device(), rig().chain.pyramid[0].texture());
    // Band centres of the half-size level, away from the blur's reach.
    for (uint32_t band = 0; band < 4; ++band) {
        // In the half-size level a band is 8 texels wide, so the samples are at x = 4, 12, 20 and
        // 28, in the middle of the height.
        const auto t = half_texel(level, band * 8 + 4, 12);
        const auto& c = bands.colours[band];
        const float b = std::max({c[0], c[1], c[2]});
        // The knee begins 0.5 below the threshold. A brightness of 0.75 is 0.25 into it and gives
        // 0.25² / 2.0001, about 0.031; 1 gives 0.5² / 2.0001, about 0.125. Above the knee the
        // plain excess counts, 2 - 1 = 1.
        const float contribution = band == 0 ? 1.0f : band == 1 ? 0.0625f / 2.0001f : band == 2 ? 0.0f : 0.25f / 2.0001f;
        // The colour is scaled by contribution / brightness, which keeps its hue. For band 0 this
        // is half: (1, 0.5, 0.25).
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t[size_t(k)], c[size_t(k)] * contribution / b, 2.0 / 255) << band << " " << k;
        EXPECT_EQ(t[3], 1.0f);
    }
    EXPECT_NEAR(half_texel(level, 12, 12)[0], 0.0312f, 0.001f);
}

TEST_F(GlPost, AConstantSceneBlursToItselfAtEveryLevel) {
    Graphics g = neutral();
    g.post.bloom = 100;
    g.post.bloom_threshold = 25;
    // A uniform scene comes out of a blur unchanged only when the blur's weights add up to 1, so a
    // wrong sum would drift further with each level.
    rig().run(Bands::flat({0.6f, 0.3f, 0.9f}), g);
    // T = 0.25: the brightest component 0.9 keeps (0.9 - 0.25) / 0.9.
    const float keep = 0.65f / 0.9f;
    for (uint32_t i = 0; i < 4; ++i) {
        const auto level = morvek_test::read_by_drawing(device(), rig().chain.pyramid[i].texture());
        // Checks the texels at the edges too, where the blur reaches outside the level and must
        // not pull in black.
        for (uint32_t y = 0; y < level.height; ++y)
            for (uint32_t x = 0; x < level.width; ++x) {
                const auto t = half_texel(level, x, y);
                // ASSERT ends the test at the first wrong texel, so one error does not print
                // thousands of messages.
                ASSERT_NEAR(t[0], 0.6f * keep, 0.004f) << i << " " << x << ", " << y;
                ASSERT_NEAR(t[1], 0.3f * keep, 0.004f) << i << " " << x << ", " << y;
                ASSERT_NEAR(t[2], 0.9f * keep, 0.004f) << i << " " << x << ", " << y;
            }
    }
}

TEST_F(GlPost, FinishingAppliesItsStepsInOrder) {
    // The expected values fix the order. Exposure, temperature and the filmic curve act on linear
    // light: -50 turns 0.5 into 0.425 red and 0.575 blue before encoding. Saturation and contrast
    // act on the encoded values, the contrast around 0.5. Gamma 150 raises the exponent's divisor
    // from 2.2 to 3.3.
    const struct {
        const char* name;
        void (*change)(Graphics&);
        std::array<float, 3> linear;
        std::array<double, 3> expected;
    } cases[] = {
        {"gamma 100", [](Graphics&) {}, {0.5f, 0.5f, 0.5f}, {0.7297, 0.7297, 0.7297}},
        {"gamma 150", [](Graphics& g) { g.post.gamma = 150; }, {0.5f, 0.25f, 0.1f},
         {std::pow(0.5, 1 / 3.3), std::pow(0.25, 1 / 3.3), std::pow(0.1, 1 / 3.3)}},
        {"saturation 0", [](Graphics& g) { g.post.saturation = 0; }, {0.8f, 0.4f, 0.1f},
         {0.2126 * encoded(0.8) + 0.7152 * encoded(0.4) + 0.0722 * encoded(0.1),
          0.2126 * encoded(0.8) + 0.7152 * encoded(0.4) + 0.0722 * encoded(0.1),
          0.2126 * encoded(0.8) + 0.7152 * encoded(0.4) + 0.0722 * encoded(0.1)}},
        {"temperature -50", [](Graphics& g) { g.post.temperature = -50; }, {0.5f, 0.5f, 0.5f},
         {encoded(0.425), encoded(0.5), encoded(0.575)}},
        {"exposure 200, contrast 150", [](Graphics& g) { g.exposure = 200; g.post.contrast = 150; },
         {0.2f, 0.1f, 0.05f},
         {(encoded(0.4) - 0.5) * 1.5 + 0.5, (encoded(0.2) - 0.5) * 1.5 + 0.5, (encoded(0.1) - 0.5) * 1.5 + 0.5}},
        {"filmic", [](Graphics& g) { g.post.filmic = true; }, {0.5f, 2.0f, 0.0f},
         {encoded(0.5 * (2.51 * 0.5 + 0.03) / (0.5 * (2.43 * 0.5 + 0.59) + 0.14)),
          encoded(2.0 * (2.51 * 2.0 + 0.03) / (2.0 * (2.43 * 2.0 + 0.59) + 0.14)), 0.0}},
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so no setting carries over to the next one.
        Graphics g = neutral();
        c.change(g);
        const auto pixels = rig().run(Bands::flat(c.linear), g);
        // Two pixels far apart: a uniform scene must give a uniform picture. The allowance of 2
        // steps covers the half-float target and the rounding to bytes.
        for (const auto& [x, y] : {std::pair{3u, 5u}, std::pair{40u, 30u}})
            EXPECT_TRUE(pixels.near(x, y, {to_byte(c.expected[0]), to_byte(c.expected[1]), to_byte(c.expected[2]), 255}, 2))
                << c.name << " at " << x << ", " << y;
    }
}

TEST_F(GlPost, VignetteKeepsTheCentreAndBlackensTheCorners) {
    Graphics g = neutral();
    g.post.vignette = 100;
    const auto pixels = rig().run(Bands::flat({0.5f, 0.5f, 0.5f}), g);
    pixels.write_png("post_vignette");
    // The centre keeps 186, the plain encoding of 0.5, so even the full strength does not reach
    // it.
    EXPECT_TRUE(pixels.near(32, 24, {186, 186, 186, 255}, 2));
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{63u, 0u}, std::pair{0u, 47u}, std::pair{63u, 47u}})
        EXPECT_TRUE(pixels.near(x, y, {0, 0, 0, 255}, 2)) << x << ", " << y;
}

// The nearest depth written by the finishing pass, as floats.
morvek_test::Pixels written_depth(const gpu::Device& device, const gpu::TextureView& depth, Size size = kFrame) {
    // The format cannot be filtered, so the layout declares the texture as unfilterable and the
    // shader loads single texels.
    const auto layout = device.create_bind_group_layout(
        {"Read depth",
         {{0, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout(gpu::TextureSampleType::UnfilterableFloat)}}});
    const auto group = device.create_bind_group({"Read depth", layout, {{0, depth}}});
    // Draws the depth into a float colour target and reads that back. The depth texture itself has
    // no CopySrc usage.
    return morvek_test::draw_and_read(
        device, device.create_pipeline_layout({"Read depth", {layout}}), {group},
        format("layout(binding = {}) uniform sampler2D source;\nlayout(location = 0) out vec4 texel;\n"
               "void copy_depth() {{ texel = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }}",
               gpu::bindings::texture_unit(0, 0)),
        "copy_depth", TF::R32Float, size.width, size.height);
}

TEST_F(GlPost, SkyIsNeverDarkenedAndKeepsItsDepth) {
    // A perspective camera over a flat wall, sky in the last band.
    const auto camera = morvek_test::stage_camera(float(kFrame.width) / float(kFrame.height));
    const glm::vec4 wall = camera * glm::vec4(0, 0, 3000, 1);
    // The depth the camera gives a point 3000 units ahead, after the division by w. The wall and
    // the expected distances below both use it.
    const float d = wall.z / wall.w;
    Bands bands = Bands::flat({0.5f, 0.5f, 0.5f}, d);
    // The far value 1 marks the sky. Band 3 covers x from 48 to 63, and so texels 24 to 31 of the
    // half-size target.
    bands.depths[3] = 1.0f;
    Graphics g = neutral();
    g.post.occlusion = 100;
    const auto pixels = rig().run(bands, g, camera);
    // The target is read after the run because the next run of the shared chain overwrites it.
    const auto occlusion = morvek_test::read_by_drawing(device(), rig().chain.occlusion_stage->target.texture());
    // Flat: unoccluded; sky: (1, 0).
    for (const auto& [x, y, sky] : {std::tuple{4u, 12u, false}, std::tuple{20u, 4u, false}, std::tuple{28u, 20u, true}}) {
        // A texel is two half floats: the openness first, 1 for unoccluded, then the distance.
        const uint8_t* t = occlusion.at(x, y);
        uint16_t a = 0, b = 0;
        std::memcpy(&a, t, 2);
        std::memcpy(&b, t + 2, 2);
        EXPECT_NEAR(glm::unpackHalf1x16(a), 1.0f, 0.002f) << x << ", " << y;
        // Sky has no surface, so its distance is stored as exactly 0, which keeps it apart from
        // geometry.
        if (sky) EXPECT_EQ(glm::unpackHalf1x16(b), 0.0f);
        else {
            // From the near-plane point of the pixel's ray.
            const glm::mat4 inverse = glm::inverse(camera);
            // The full-resolution pixel under the half-resolution texel: its
            // centre falls on the corner of four, so any of them.
            float nearest = 1e9f;
            for (const uint32_t px : {x * 2, x * 2 + 1})
                for (const uint32_t py : {y * 2, y * 2 + 1}) {
                    const glm::vec2 ndc = (glm::vec2(float(px), float(py)) + 0.5f) / glm::vec2(64, 48) * 2.0f - 1.0f;
                    auto at = [&](float depth) {
                        // Takes a pixel and a depth back to the world. The y is negated because
                        // pixel rows count downwards and clip space upwards, and the division by w
                        // undoes the perspective.
                        const glm::vec4 p = inverse * glm::vec4(ndc.x, -ndc.y, depth, 1.0f);
                        return glm::vec3(p) / p.w;
                    };
                    // The stored distance is in thousands of units, so it is multiplied by 1000
                    // before it is compared with the length from the near plane to the wall.
                    nearest = std::min(nearest,
                                       std::abs(glm::unpackHalf1x16(b) * 1000.0f - glm::length(at(d) - at(0.0f))));
                }
            // Four units leave room for the half float: values between 2 and 4 have steps of about
            // 0.002, which is 2 units after the scaling.
            EXPECT_LT(nearest, 4.0f) << x << ", " << y;
        }
    }
    for (const auto& [x, y] : {std::pair{8u, 24u}, std::pair{56u, 24u}})
        EXPECT_TRUE(pixels.near(x, y, {186, 186, 186, 255}, 2)) << x << ", " << y;
    const auto depth = written_depth(device(), rig().chain.depth);
    // Compared exactly, because the sky's depth must pass through the finishing pass unchanged.
    // Pixel 60 lies in the sky band, pixel 10 on the wall.
    EXPECT_EQ(std::bit_cast<float>(depth.word(60, 10)), 1.0f);
    EXPECT_NEAR(std::bit_cast<float>(depth.word(10, 10)), d, 1e-6f);
}

TEST_F(GlPost, HeatWarpsOnlySceneryBehindThePlume) {
    const auto camera = morvek_test::stage_camera(float(kFrame.width) / float(kFrame.height));
    // Turns a distance along the view axis into the depth value that the camera would store for
    // it.
    auto depth_of = [&](float z) {
        const glm::vec4 p = camera * glm::vec4(0, 0, z, 1);
        return p.z / p.w;
    };
    // Near scenery on the left half, far on the right; a flame between them
    // at the centre. Columns alternate, so a fraction of a pixel shows.
    Bands bands = Bands::flat({1, 1, 1});
    // The flame stands at 3000, between the left half at 1000, which hides the plume, and the
    // right half at 9000, which is seen through it.
    bands.depths = {depth_of(1000), depth_of(1000), depth_of(9000), depth_of(9000)};
    bands.columns = true;
    Graphics g = neutral();
    g.lighting.heat_shimmer = 100;
    // The reference picture has the same settings but no light. The difference to the second run
    // is therefore due to the plume alone.
    const auto still = rig().run(bands, g, camera);
    const std::vector<Light> lights{flame_at(0, 600, 3000, 2000)};
    const auto shimmering = rig().run(bands, g, camera, lights);
    // Makes sure that a plume was really drawn. Otherwise the check for no change on the near side
    // would hold for the wrong reason.
    EXPECT_EQ(rig().chain.heat->plume_count, 1u);
    still.write_png("post_heat_still");
    shimmering.write_png("post_heat_shimmering");
    int near_changed = 0, far_changed = 0;
    // A window around the middle, 12 columns on either side of x = 32, which leaves out the edges
    // of the frame.
    for (uint32_t y = 4; y < 44; ++y)
        for (uint32_t x = 20; x < 44; ++x) {
            const int change = std::abs(int(still.rgba(x, y)[0]) - int(shimmering.rgba(x, y)[0]));
            // The limits are strict in both directions: more than 2 steps already counts as a
            // change on the near side, while the far side needs more than 10.
            if (x < 32) near_changed += change > 2;
            else far_changed += change > 10;
        }
    // No near pixel may change, not even next to the border, so the warp must not fetch far
    // scenery into near pixels.
    EXPECT_EQ(near_changed, 0);
    // More than 20 of the 480 far pixels; which ones move depends on the phase and the time, so
    // the test does not name them.
    EXPECT_GT(far_changed, 20);
}

// A chain over a flat grey scene at one depth: the finishing pass shows
// the grey under the default look and writes the depth it read.
void check_chain(const gpu::Device& device, uint32_t samples, bool sampled, uint16_t occlusion, bool heat_on) {
    SCOPED_TRACE(format("{} samples, sampled {}, occlusion {}, heat {}", samples, sampled, occlusion, heat_on));
    Graphics g = heat_on ? with_heat() : Graphics{};
    g.post.occlusion = occlusion;
    // The size of the test target that the output is drawn into, which the chain and its depth
    // have to match.
    constexpr Size kSide{morvek_test::Target::kSize, morvek_test::Target::kSize};
    const auto depth = depth_attachment(device, kSide, samples);
    auto chain = post::Post::create(device, TF::Rgba8Unorm, kSide, samples, depth, g, sampled);
    EXPECT_TRUE(chain.finish_pipeline.valid());
    // A resolve stage needs both conditions: several samples to reduce and an occlusion pass that
    // wants a single depth.
    EXPECT_EQ(chain.resolve.has_value(), samples == 4 && occlusion != 0);
    EXPECT_EQ(chain.heat.has_value(), heat_on);
    const auto camera = morvek_test::stage_camera(1.0f);
    // A flame is present even when heat is off, in which case it must have no effect. With heat
    // on, warping a uniform grey changes nothing, so one expected colour serves all the variants.
    const std::vector<Light> lights{flame_at(0, 600, 3000)};
    chain.prepare(device.queue(), camera, g, lights, 0.0f);
    morvek_test::Target output(device);
    auto encoder = device.create_command_encoder("");
    // Clears alone set up the input, a grey of 0.5 and a depth of 0.75, for any sample count and
    // without a pipeline.
    encoder.begin_render_pass({"Clear", {{chain.scene, std::nullopt, gpu::LoadOp::Clear, {0.5, 0.5, 0.5, 1}}},
                               std::nullopt})
        .end();
    encoder.begin_render_pass({"Clear depth", {}, {{depth, gpu::LoadOp::Clear, 0.75f}}}).end();
    // Recorded after both clears in the same encoder, so the chain reads the values they set.
    chain.draw(encoder, output.view(), true);
    device.queue().submit(encoder.finish());
    // The curve, then gamma; no bloom below the threshold; a flat surface
    // is unoccluded.
    const double curve = 0.5 * (2.51 * 0.5 + 0.03) / (0.5 * (2.43 * 0.5 + 0.59) + 0.14);
    // For 0.5 the curve gives about 0.616, and after encoding the byte is 205.
    const uint8_t grey = to_byte(encoded(curve));
    const auto pixels = output.read();
    for (const auto& [x, y] : {std::pair{8u, 8u}, std::pair{40u, 50u}})
        EXPECT_TRUE(pixels.near(x, y, {grey, grey, grey, 255}, 2)) << x << ", " << y;
    const auto written = written_depth(device, chain.depth, kSide);
    // 0.75 is exact in a float, so the depth must come back bit for bit, whichever way it was
    // read.
    EXPECT_EQ(std::bit_cast<float>(written.word(20, 30)), 0.75f);
}

TEST_F(GlPost, EveryDepthReadBuildsAndDraws) {
    // The suite's chain reads single-sample depth by texel load; these read
    // it through the sampler, multisampled, and resolved first.
    check_chain(device(), 1, true, 0, true);
    // Multisampled without occlusion: the finishing and the heat pass loop over the four samples
    // themselves.
    check_chain(device(), 4, false, 0, true);
    // Asks for reading through the sampler, but with four samples and occlusion the depth is
    // resolved first and the passes read the single result.
    check_chain(device(), 4, true, 50, false);
}

class DownlevelGlPost : public morvek_test::DownlevelGlTest {};

// Runs with occlusion and heat both on, so the passes that read depth are all built in their
// sampler form on the downlevel device.
TEST_F(DownlevelGlPost, TheReducedClassReadsDepthThroughTheSampler) { check_chain(device(), 1, true, 35, true); }

}  // namespace

namespace {

// The occlusion of the half-size target at a full-resolution pixel.
float occlusion_at(const morvek_test::Pixels& target, uint32_t x, uint32_t y) {
    // Takes coordinates of the full picture and halves them, so the points in the test can be read
    // off the golden image. The first half float of the texel is the openness.
    uint16_t bits = 0;
    std::memcpy(&bits, target.at(x / 2, y / 2), 2);
    return glm::unpackHalf1x16(bits);
}

// The chain inside the full renderer instead of alone: real geometry with occlusion, bloom and the
// filmic curve, compared with a stored picture.
TEST_F(GlPost, SyntheticStageWithOcclusionBloomAndFilmicGolden) {
    constexpr Size kGolden{320, 240};
    morvek_test::LitFrame frame(adapter(), kGolden, morvek_test::stage_vram());
    Graphics g;
    g.post.enabled = true;
    g.post.occlusion = 100;
    g.post.bloom = 40;
    g.post.filmic = true;
    // Applying the settings builds the chain with its occlusion stage. It has to come before the
    // draw and before the check on the next line.
    frame.renderer.configure(g);
    ASSERT_TRUE(frame.renderer.post && frame.renderer.post->occlusion_stage);
    auto stage = frame.renderer.upload(morvek_test::synthetic_stage());
    const auto pixels = frame.draw(morvek_test::stage_camera(320.0f / 240.0f), {{&stage}, {}, {}});
    const auto occlusion =
        morvek_test::read_by_drawing(device(), frame.renderer.post->occlusion_stage->target.texture());
    // An 8-bit grey copy of the openness, made only so that it can be looked at beside the golden
    // picture. The checks below use the half floats.
    morvek_test::Pixels picture{occlusion.width, occlusion.height, 4, {}};
    for (uint32_t y = 0; y < occlusion.height; ++y)
        for (uint32_t x = 0; x < occlusion.width; ++x) {
            // occlusion_at halves its coordinates, so they are doubled here to reach texel (x, y).
            const uint8_t v = to_byte(occlusion_at(occlusion, x * 2, y * 2));
            picture.bytes.insert(picture.bytes.end(), {v, v, v, 255});
        }
    picture.write_png("post_stage_occlusion");
    // The open floor is unoccluded, the foot of the block darkens, the sky
    // holds (1, 0).
    EXPECT_GE(occlusion_at(occlusion, 60, 220), 0.99f);
    EXPECT_GE(occlusion_at(occlusion, 160, 200), 0.99f);
    // Only upper bounds at the foot of the block: the exact darkness depends on the sampling, and
    // the golden picture covers the look.
    EXPECT_LE(occlusion_at(occlusion, 220, 180), 0.75f);
    EXPECT_LE(occlusion_at(occlusion, 200, 168), 0.75f);
    EXPECT_EQ(occlusion_at(occlusion, 20, 20), 1.0f);
    uint16_t sky_distance = 0;
    // Texel (10, 10) is the one under picture pixel (20, 20), checked just above. The distance is
    // its second half float, 2 bytes in.
    std::memcpy(&sky_distance, occlusion.at(10, 10) + 2, 2);
    EXPECT_EQ(glm::unpackHalf1x16(sky_distance), 0.0f);
    // Comes last, so the narrower checks have already reported when the picture differs.
    EXPECT_TRUE(morvek_test::matches_golden(pixels, "post_stage"));
}

}  // namespace
