// The GL backend on Mesa's software rasterizer: one small draw per case on a
// 64 x 64 target, checking the conventions the renderer's numbers rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "assets/format.h"
#include "pc/gpu/bindings.h"
#include "pc/renderer/geometry.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
using morvek_assets::format;
using morvek_test::Pixels;
using morvek_test::Target;
using ::testing::HasSubstr;

constexpr std::string_view kPositionVertex = R"(
#ifdef MORVEK_VERTEX
layout(location = 0) in vec3 position;
void vertex() { gl_Position = vec4(position, 1.0); }
#endif
)";

const std::vector<gpu::VertexBufferLayout> kPositions{
    {12, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}};

// A triangle over the whole target at depth z.
std::vector<float> full_screen(float z = 0.5f) { return {-1, -1, z, 3, -1, z, -1, 3, z}; }

// Two triangles over x0..x1, y0..y1 (clip space) at depth z.
std::vector<float> rectangle(float x0, float y0, float x1, float y1, float z = 0.5f) {
    return {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
}

struct PipelineOptions {
    std::string fragment = "fragment";
    std::vector<gpu::ColorTargetState> targets{{gpu::TextureFormat::Rgba8Unorm}};
    std::vector<gpu::VertexBufferLayout> buffers = kPositions;
    std::optional<gpu::DepthStencilState> depth;
    uint32_t samples = 1;
    std::vector<gpu::BindGroupLayout> groups;
    gpu::CullMode cull = gpu::CullMode::None;
};

class GlBackend : public morvek_test::GlTest {
protected:
    gpu::ShaderModule module(std::string_view fragment_text, std::string label = "Test module") const {
        return device().create_shader_module(
            {std::move(label), {{"vertex", std::string(kPositionVertex)}, {"fragment", std::string(fragment_text)}}});
    }

    gpu::RenderPipeline pipeline(const gpu::ShaderModule& module, const PipelineOptions& o,
                                 std::string label = "Test pipeline") const {
        gpu::RenderPipelineDescriptor d;
        d.label = std::move(label);
        d.layout = device().create_pipeline_layout({"Test layout", o.groups});
        d.vertex = {module, "vertex", o.buffers};
        d.depth_stencil = o.depth;
        d.cull_mode = o.cull;
        d.multisample.count = o.samples;
        if (!o.targets.empty()) d.fragment = gpu::FragmentState{module, o.fragment, o.targets};
        return device().create_render_pipeline(d);
    }

    gpu::Buffer buffer(const std::vector<float>& values, uint32_t usage = gpu::BufferUsage::Vertex) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
        return device().create_buffer({"Test vertices", values.size() * 4, usage | gpu::BufferUsage::CopyDst},
                                      {bytes, values.size() * 4});
    }

    void render(const gpu::RenderPassDescriptor& pass_descriptor, const std::function<void(gpu::RenderPass&)>& draw,
                const std::function<void()>& before_submit = {}) const {
        auto encoder = device().create_command_encoder("Test frame");
        {
            auto pass = encoder.begin_render_pass(pass_descriptor);
            draw(pass);
        }
        auto commands = encoder.finish();
        if (before_submit) before_submit();
        device().queue().submit(commands);
    }

    // One draw of `vertices` (three floats each) with `pipeline` into `target`.
    void draw(const Target& target, const gpu::RenderPipeline& pipeline, const std::vector<float>& vertices,
              gpu::Color clear = {}) const {
        auto positions = buffer(vertices);
        render({"Test pass", {target.attachment(clear)}, std::nullopt}, [&](gpu::RenderPass& pass) {
            pass.set_pipeline(pipeline);
            pass.set_vertex_buffer(0, positions);
            pass.draw(uint32_t(vertices.size() / 3));
        });
    }

    gpu::Texture texture(const std::string& label, gpu::Extent3d size, gpu::TextureFormat format,
                         uint32_t usage) const {
        gpu::TextureDescriptor d;
        d.label = label;
        d.size = size;
        d.format = format;
        d.usage = usage;
        return device().create_texture(d);
    }

    gpu::Texture depth_texture(uint32_t samples = 1) const {
        gpu::TextureDescriptor d;
        d.label = "Depth";
        d.size = {Target::kSize, Target::kSize, 1};
        d.format = gpu::TextureFormat::Depth32Float;
        d.sample_count = samples;
        d.usage = gpu::TextureUsage::RenderAttachment;
        return device().create_texture(d);
    }

    std::vector<uint8_t> read_buffer(const gpu::Buffer& source) const {
        auto staging =
            device().create_buffer({"Staging", source.size(), gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
        auto encoder = device().create_command_encoder("Read buffer");
        encoder.copy_buffer_to_buffer(source, 0, staging, 0, source.size());
        device().queue().submit(encoder.finish());
        staging.map_read();
        device().poll(gpu::PollMode::Wait);
        std::vector<uint8_t> out(staging.mapped().begin(), staging.mapped().end());
        staging.unmap();
        return out;
    }
};

constexpr std::string_view kWhite = R"(
#ifdef MORVEK_FRAGMENT
layout(location = 0) out vec4 colour;
void fragment() { colour = vec4(1.0); }
#endif
)";

// Fragment entry points of one colour each.
constexpr std::string_view kColours = R"(
#ifdef MORVEK_FRAGMENT
layout(location = 0) out vec4 colour;
void red() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
void green() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
void blue() { colour = vec4(0.0, 0.0, 1.0, 1.0); }
#endif
)";

constexpr std::array<uint8_t, 4> kLit{255, 255, 255, 255};
constexpr std::array<uint8_t, 4> kClear{0, 0, 0, 0};

TEST_F(GlBackend, RowZeroIsTheTopOfThePicture) {
    Target target(device());
    draw(target, pipeline(module(kWhite), {}), {-1, 0, 0.5f, 3, 0, 0.5f, -1, 2, 0.5f});
    const Pixels pixels = target.read();
    pixels.write_png("gpu_upper_half");
    for (uint32_t y : {0u, 15u, 31u}) EXPECT_TRUE(pixels.near(20, y, kLit)) << "row " << y;
    for (uint32_t y : {32u, 48u, 63u}) EXPECT_TRUE(pixels.near(20, y, kClear)) << "row " << y;
}

TEST_F(GlBackend, ClipDepthRunsZeroToOne) {
    const auto shaders = module(kColours);
    PipelineOptions options;
    options.depth = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Less, {}};
    options.fragment = "green";
    const auto green = pipeline(shaders, options);
    options.fragment = "blue";
    const auto blue = pipeline(shaders, options);
    Target target(device());
    const auto depth = depth_texture().create_view();
    // The largest depth below 1 passes `less` against a depth of 1; with
    // clip depth -1 to 1 it would round to 1 and fail.
    auto far = buffer(full_screen(0.99999994f));
    auto middle = buffer(rectangle(0, -1, 1, 1, 0.5f));
    auto near = buffer(rectangle(0, -1, 1, 1, 0.0f));
    render({"Depth", {target.attachment()}, gpu::RenderPassDepthAttachment{depth}}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(green);
        pass.set_vertex_buffer(0, far);
        pass.draw(3);
        pass.set_vertex_buffer(0, middle);
        pass.draw(6);
        pass.set_pipeline(blue);
        pass.set_vertex_buffer(0, near);
        pass.draw(6);
    });
    const Pixels pixels = target.read();
    EXPECT_TRUE(pixels.near(10, 32, {0, 255, 0, 255}));
    EXPECT_TRUE(pixels.near(50, 32, {0, 0, 255, 255}));
}

TEST_F(GlBackend, ClockwiseInThePictureIsFrontFacing) {
    constexpr std::string_view kFacing = R"(
#ifdef MORVEK_FRAGMENT
layout(location = 0) out vec4 colour;
void fragment() { colour = gl_FrontFacing ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";
    const auto facing = pipeline(module(kFacing), {});
    // Picture points (8, 8), (56, 8), (8, 56): right, then down-left.
    const std::vector<float> clockwise{-0.75f, 0.75f, 0.5f, 0.75f, 0.75f, 0.5f, -0.75f, -0.75f, 0.5f};
    const std::vector<float> counter{-0.75f, 0.75f, 0.5f, -0.75f, -0.75f, 0.5f, 0.75f, 0.75f, 0.5f};
    for (const auto& [name, vertices, expected] :
         {std::tuple{"clockwise", clockwise, std::array<uint8_t, 4>{0, 255, 0, 255}},
          std::tuple{"counter-clockwise", counter, std::array<uint8_t, 4>{255, 0, 0, 255}}}) {
        Target target(device());
        draw(target, facing, vertices);
        EXPECT_TRUE(target.read().near(16, 16, expected)) << name;
    }
    // Culling back faces drops the counter-clockwise triangle alone, and the
    // next pipeline of the pass that does not cull draws it again.
    PipelineOptions culling;
    culling.cull = gpu::CullMode::Back;
    const auto culled = pipeline(module(kFacing), culling, "Culling pipeline");
    for (const auto& [name, vertices, expected] :
         {std::tuple{"clockwise", clockwise, std::array<uint8_t, 4>{0, 255, 0, 255}},
          std::tuple{"counter-clockwise", counter, kClear}}) {
        Target target(device());
        draw(target, culled, vertices);
        EXPECT_TRUE(target.read().near(16, 16, expected)) << name << ", culled";
    }
    Target target(device());
    auto back = buffer(counter);
    render({"Culled, then not", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_vertex_buffer(0, back);
        pass.set_pipeline(culled);
        pass.draw(3);
        pass.set_pipeline(facing);
        pass.draw(3);
    });
    EXPECT_TRUE(target.read().near(16, 16, {255, 0, 0, 255}));
}

TEST_F(GlBackend, UnsignedAttributesKeepTheirBits) {
    namespace geometry = morvek_pc::renderer::geometry;
    constexpr std::string_view kWords = R"(
#ifdef MORVEK_VERTEX
layout(location = 0) in vec3 position;
layout(location = 3) in uint page;
layout(location = 4) in uint palette;
layout(location = 5) in uint flags;
layout(location = 6) in uint material;
flat out uvec4 words;
void vertex() { gl_Position = vec4(position, 1.0); words = uvec4(flags, material, page, palette); }
#endif
#ifdef MORVEK_FRAGMENT
flat in uvec4 words;
layout(location = 0) out uvec4 colour;
void fragment() { colour = words; }
#endif
)";
    const auto shaders = device().create_shader_module({"Words", {{"words", std::string(kWords)}}});
    PipelineOptions options;
    options.targets = {{gpu::TextureFormat::Rgba32Uint}};
    options.buffers = geometry::vertex_layouts();
    const auto words = pipeline(shaders, options);
    const auto vertices = morvek_test::VertexBuilder()
                              .flags(0x80000001u)
                              .material(0xFFFFFFFFu)
                              .page(0xDEADBEEFu, 0x00010000u)
                              .triangle({-1, -1, 0.5f}, {3, -1, 0.5f}, {-1, 3, 0.5f})
                              .build();
    auto buffers = geometry::Buffers::create(device(), vertices);
    Target target(device(), gpu::TextureFormat::Rgba32Uint);
    render({"Words", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(words);
        buffers.bind(pass);
        pass.draw(3);
    });
    const Pixels pixels = target.read();
    EXPECT_EQ(pixels.word(7, 9, 0), 0x80000001u);
    EXPECT_EQ(pixels.word(7, 9, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixels.word(7, 9, 2), 0xDEADBEEFu);
    EXPECT_EQ(pixels.word(7, 9, 3), 0x00010000u);
}

TEST_F(GlBackend, SixteenBitWordsAreFetchedExactly) {
    const std::string kFetch = format(R"(
#ifdef MORVEK_FRAGMENT
layout(binding = {}) uniform usampler2D words;
layout(location = 0) out uvec4 colour;
void fragment() {{ colour = uvec4(texelFetch(words, ivec2(gl_FragCoord.xy) % ivec2(4, 2), 0).r); }}
#endif
)",
                                      gpu::bindings::texture_unit(0, 0));
    const std::array<uint16_t, 8> values{1, 0x7FFF, 0x8000, 0xFFFF, 2, 0x1234, 0xFFFE, 0};
    auto words = texture("Texture words", {4, 2, 1}, gpu::TextureFormat::R16Uint,
                         gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
    device().queue().write_texture({words}, {reinterpret_cast<const uint8_t*>(values.data()), 16}, {0, 8, 2},
                                   {4, 2, 1});
    auto layout = device().create_bind_group_layout(
        {"Scene bindings", {{0, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Uint}}}});
    auto group = device().create_bind_group({"Words", layout, {{0, words.create_view()}}});
    PipelineOptions options;
    options.targets = {{gpu::TextureFormat::R32Uint}};
    options.groups = {layout};
    const auto fetch = pipeline(module(kFetch), options);
    Target target(device(), gpu::TextureFormat::R32Uint);
    auto positions = buffer(full_screen());
    render({"Fetch", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(fetch);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, positions);
        pass.draw(3);
    });
    const Pixels pixels = target.read();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(pixels.word(x, y), values[(y % 2) * 4 + x % 4]) << "(" << x << ", " << y << ")";
}

TEST_F(GlBackend, FreshResourcesReadAsZero) {
    // Leave something behind in memory the driver may hand out again.
    {
        std::vector<float> junk(1024, 123.0f);
        auto used = buffer(junk, gpu::BufferUsage::CopySrc);
        device().poll(gpu::PollMode::Wait);
    }
    auto fresh = device().create_buffer({"Fresh", 4096, gpu::BufferUsage::CopySrc});
    const auto bytes = read_buffer(fresh);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 4096);
    for (const auto format : {gpu::TextureFormat::Rgba16Float, gpu::TextureFormat::R32Uint}) {
        auto t = texture("Fresh", {64, 8, 1}, format, gpu::TextureUsage::CopySrc);
        const auto pixels = morvek_test::read_texture(device(), t);
        EXPECT_EQ(size_t(std::count(pixels.bytes.begin(), pixels.bytes.end(), 0)), pixels.bytes.size())
            << gpu::format_name(format);
    }
}

TEST_F(GlBackend, BlendModesGiveTheConsoleFormulas) {
    // The foreground comes from a uniform written after the pass was recorded
    // and before it was submitted: queue writes land first.
    const std::string kForeground = format(R"(
#ifdef MORVEK_FRAGMENT
layout(std140, binding = {}) uniform Camera {{ vec4 foreground; }};
layout(location = 0) out vec4 colour;
void fragment() {{ colour = foreground; }}
#endif
)",
                                           gpu::bindings::uniform_block(0, 0));
    using F = gpu::BlendFactor;
    using O = gpu::BlendOperation;
    struct Case {
        const char* name;
        gpu::BlendState blend;
        double constant;
        std::array<double, 4> expected;
    };
    // Background (0.6, 0.4, 0.2, 1), foreground (0.2, 0.4, 0.8, 0.5).
    const gpu::BlendComponent keep_alpha{F::One, F::Zero, O::Add};
    const std::vector<Case> cases{
        {"1: half and half", {{F::Constant, F::Constant, O::Add}, keep_alpha}, 0.5, {0.4, 0.4, 0.5, 0.5}},
        {"2: sum", {{F::One, F::One, O::Add}, keep_alpha}, 0.5, {0.8, 0.8, 1.0, 0.5}},
        {"3: difference", {{F::One, F::One, O::ReverseSubtract}, keep_alpha}, 0.5, {0.4, 0.0, 0.0, 0.5}},
        {"4: quarter added", {{F::Constant, F::One, O::Add}, keep_alpha}, 0.25, {0.65, 0.5, 0.4, 0.5}},
        {"5: alpha",
         {{F::SrcAlpha, F::OneMinusSrcAlpha, O::Add}, {F::One, F::OneMinusSrcAlpha, O::Add}},
         0.5,
         {0.4, 0.4, 0.5, 1.0}},
        {"min", {{F::One, F::One, O::Min}, {F::One, F::One, O::Min}}, 0.5, {0.2, 0.4, 0.2, 0.5}},
        {"max", {{F::One, F::One, O::Max}, {F::One, F::One, O::Max}}, 0.5, {0.6, 0.4, 0.8, 1.0}},
    };
    auto layout = device().create_bind_group_layout(
        {"Camera layout", {{0, gpu::ShaderStage::Fragment, gpu::BufferBindingLayout{}}}});
    auto camera = device().create_buffer({"Camera", 256, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    auto group = device().create_bind_group({"Camera group", layout, {{0, gpu::BufferBinding{camera}}}});
    const auto shaders = module(kForeground);
    auto positions = buffer(full_screen());
    for (const auto& c : cases) {
        PipelineOptions options;
        options.targets = {{gpu::TextureFormat::Rgba8Unorm, c.blend}};
        options.groups = {layout};
        const auto blended = pipeline(shaders, options, c.name);
        Target target(device());
        render(
            {"Blend", {target.attachment({0.6, 0.4, 0.2, 1.0})}, std::nullopt},
            [&](gpu::RenderPass& pass) {
                pass.set_pipeline(blended);
                pass.set_bind_group(0, group);
                pass.set_blend_constant({c.constant, c.constant, c.constant, 1.0});
                pass.set_vertex_buffer(0, positions);
                pass.draw(3);
            },
            [&] {
                const std::array<float, 4> foreground{0.2f, 0.4f, 0.8f, 0.5f};
                device().queue().write_buffer(camera, 0, {reinterpret_cast<const uint8_t*>(foreground.data()), 16});
            });
        std::array<uint8_t, 4> expected{};
        for (size_t i = 0; i < 4; ++i) expected[i] = uint8_t(c.expected[i] * 255.0 + 0.5);
        EXPECT_TRUE(target.read().near(30, 30, expected)) << c.name;
    }
}

TEST_F(GlBackend, FourSamplesResolveToTheirMean) {
    ASSERT_TRUE(device().format_flags(gpu::TextureFormat::Rgba8Unorm).allows_samples(4));
    Target samples(device(), gpu::TextureFormat::Rgba8Unorm, 4);
    Target resolved(device());
    PipelineOptions options;
    options.samples = 4;
    const auto white = pipeline(module(kWhite), options);
    // The right edge runs through the middle of column 10.
    auto positions = buffer(rectangle(-1, -1, 10.5f / 32 - 1, 1));
    auto attachment = samples.attachment();
    attachment.resolve_target = resolved.view();
    attachment.store = gpu::StoreOp::Discard;
    render({"Multisampled", {attachment}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(white);
        pass.set_vertex_buffer(0, positions);
        pass.draw(6);
    });
    const Pixels pixels = resolved.read();
    EXPECT_TRUE(pixels.near(9, 20, kLit));
    EXPECT_TRUE(pixels.near(10, 20, {128, 128, 128, 128}));
    EXPECT_TRUE(pixels.near(11, 20, kClear));
}

TEST_F(GlBackend, ComputeWritesAreSeenByTheNextDraw) {
    const std::string kFill = format(R"(
#ifdef MORVEK_COMPUTE
layout(std430, binding = {}) buffer Positions {{ vec4 positions[]; }};
layout(local_size_x = 3) in;
const vec4 kCorners[3] = vec4[3](vec4(-1, 1, 0.5, 1), vec4(1, 1, 0.5, 1), vec4(-1, -1, 0.5, 1));
void fill() {{ positions[gl_LocalInvocationID.x] = kCorners[gl_LocalInvocationID.x]; }}
#endif
#ifdef MORVEK_VERTEX
layout(location = 0) in vec4 position;
void vertex() {{ gl_Position = position; }}
#endif
)",
                                     gpu::bindings::storage_block(0, 0));
    const auto shaders =
        device().create_shader_module({"Positions", {{"fill", kFill}, {"white", std::string(kWhite)}}});
    auto storage_layout = device().create_bind_group_layout(
        {"Posing", {{0, gpu::ShaderStage::Compute, gpu::BufferBindingLayout{gpu::BufferBindingType::Storage}}}});
    auto positions = device().create_buffer(
        {"Mesh poses", 64, gpu::BufferUsage::Storage | gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    auto group = device().create_bind_group({"Posing", storage_layout, {{0, gpu::BufferBinding{positions}}}});
    auto fill = device().create_compute_pipeline(
        {"Fill", device().create_pipeline_layout({"Posing", {storage_layout}}), shaders, "fill"});
    PipelineOptions options;
    options.buffers = {{16, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x4, 0, 0}}}};
    const auto white = pipeline(shaders, options);
    Target target(device());
    auto encoder = device().create_command_encoder("Posed frame");
    {
        auto pass = encoder.begin_compute_pass("Character posing");
        pass.set_pipeline(fill);
        pass.set_bind_group(0, group);
        pass.dispatch_workgroups(1);
    }
    {
        auto pass = encoder.begin_render_pass({"Scene", {target.attachment()}, std::nullopt});
        pass.set_pipeline(white);
        pass.set_vertex_buffer(0, positions);
        pass.draw(3);
    }
    device().queue().submit(encoder.finish());
    const Pixels pixels = target.read();
    EXPECT_TRUE(pixels.near(3, 3, kLit));
    EXPECT_TRUE(pixels.near(60, 60, kClear));
}

TEST_F(GlBackend, StorageTexturesAreReadAfterTheComputePass) {
    const std::string kShaders = format(R"(
#ifdef MORVEK_COMPUTE
layout(binding = {}, r32f) uniform writeonly image2DArray layers;
layout(local_size_x = 4, local_size_y = 4) in;
void fill() {{
    int layer = int(gl_WorkGroupID.z);
    imageStore(layers, ivec3(gl_LocalInvocationID.xy, layer), vec4(0.25 * float(layer + 1)));
}}
#endif
#ifdef MORVEK_FRAGMENT
layout(binding = {}) uniform sampler2DArray layers;
layout(location = 0) out vec4 colour;
void fragment() {{ colour = vec4(texelFetch(layers, ivec3(1, 2, 1), 0).r); }}
#endif
)",
                                        gpu::bindings::image_unit(0, 0), gpu::bindings::texture_unit(0, 0));
    const auto shaders = module(kShaders, "Layers");
    auto layers =
        texture("Layers", {4, 4, 2}, gpu::TextureFormat::R32Float,
                gpu::TextureUsage::StorageBinding | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopySrc);
    auto write_layout = device().create_bind_group_layout(
        {"Write layers",
         {{0, gpu::ShaderStage::Compute,
           gpu::StorageTextureBindingLayout{gpu::StorageTextureAccess::WriteOnly, gpu::TextureFormat::R32Float,
                                            gpu::TextureViewDimension::D2Array}}}});
    auto read_layout = device().create_bind_group_layout(
        {"Read layers",
         {{0, gpu::ShaderStage::Fragment,
           gpu::TextureBindingLayout{gpu::TextureSampleType::UnfilterableFloat, gpu::TextureViewDimension::D2Array}}}});
    const auto view = layers.create_view();
    ASSERT_EQ(view.dimension(), gpu::TextureViewDimension::D2Array);
    auto write_group = device().create_bind_group({"Write layers", write_layout, {{0, view}}});
    auto read_group = device().create_bind_group({"Read layers", read_layout, {{0, view}}});
    auto fill = device().create_compute_pipeline(
        {"Fill layers", device().create_pipeline_layout({"Write layers", {write_layout}}), shaders, "fill"});
    PipelineOptions options;
    options.groups = {read_layout};
    const auto sample = pipeline(shaders, options);
    auto readback =
        device().create_buffer({"Layers", 2 * 4 * 256, gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
    auto positions = buffer(full_screen());
    Target target(device());
    auto encoder = device().create_command_encoder("Layers");
    {
        auto pass = encoder.begin_compute_pass("Fill layers");
        pass.set_pipeline(fill);
        pass.set_bind_group(0, write_group);
        pass.dispatch_workgroups(1, 1, 2);
    }
    encoder.copy_texture_to_buffer({layers}, {readback, {0, 256, 4}}, {4, 4, 2});
    {
        auto pass = encoder.begin_render_pass({"Sample layers", {target.attachment()}, std::nullopt});
        pass.set_pipeline(sample);
        pass.set_bind_group(0, read_group);
        pass.set_vertex_buffer(0, positions);
        pass.draw(3);
    }
    device().queue().submit(encoder.finish());
    EXPECT_TRUE(target.read().near(5, 5, {128, 128, 128, 128}));
    readback.map_read();
    device().poll(gpu::PollMode::Wait);
    const auto bytes = readback.mapped();
    ASSERT_EQ(bytes.size(), 2048u);
    for (uint32_t layer = 0; layer < 2; ++layer)
        for (uint32_t y = 0; y < 4; ++y) {
            float value = 0;
            std::memcpy(&value, bytes.data() + (layer * 4 + y) * 256 + 3 * 4, 4);
            EXPECT_EQ(value, 0.25f * float(layer + 1)) << "layer " << layer << ", row " << y;
        }
    readback.unmap();
}

TEST_F(GlBackend, TimestampsRunForward) {
    ASSERT_EQ(device().queue().timestamp_period(), 1.0f);
    auto set = device().create_query_set({"Frame timing", 2});
    auto resolved =
        device().create_buffer({"Timestamps", 256, gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc});
    const auto white = pipeline(module(kWhite), {});
    auto positions = buffer(full_screen());
    Target target(device());
    auto encoder = device().create_command_encoder("Timed frame");
    encoder.write_timestamp(set, 0);
    {
        auto pass = encoder.begin_render_pass({"Timed", {target.attachment()}, std::nullopt});
        pass.set_pipeline(white);
        pass.set_vertex_buffer(0, positions);
        pass.draw(3);
        pass.write_timestamp(set, 1);
    }
    encoder.resolve_query_set(set, 0, 2, resolved, 0);
    device().queue().submit(encoder.finish());
    const auto bytes = read_buffer(resolved);
    uint64_t first = 0, second = 0;
    std::memcpy(&first, bytes.data(), 8);
    std::memcpy(&second, bytes.data() + 8, 8);
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

TEST_F(GlBackend, ViewportAndScissorLimitTheDraw) {
    const auto white = pipeline(module(kWhite), {});
    auto positions = buffer(full_screen());
    struct Case {
        const char* name;
        std::function<void(gpu::RenderPass&)> limit;
        std::array<bool, 3> lit;  // at (10, 10), (50, 10), (10, 50)
    };
    const std::vector<Case> cases{
        {"viewport, left half", [](gpu::RenderPass& p) { p.set_viewport(0, 0, 32, 64, 0, 1); }, {true, false, true}},
        {"scissor, top left", [](gpu::RenderPass& p) { p.set_scissor_rect(0, 0, 32, 32); }, {true, false, false}},
    };
    for (const auto& c : cases) {
        Target target(device());
        render({"Limited", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
            pass.set_pipeline(white);
            c.limit(pass);
            pass.set_vertex_buffer(0, positions);
            pass.draw(3);
        });
        const Pixels pixels = target.read();
        const std::array<std::pair<uint32_t, uint32_t>, 3> probes{{{10, 10}, {50, 10}, {10, 50}}};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(pixels.near(probes[i].first, probes[i].second, c.lit[i] ? kLit : kClear))
                << c.name << ", probe " << i;
    }
}

TEST_F(GlBackend, DepthBiasConstantAndSlope) {
    const auto shaders = module(kColours);
    const auto flat = rectangle(-1, -1, 1, 1, 0.5f);
    // Depth 0.25 at the left edge to 0.75 at the right.
    const std::vector<float> tilted{-1, -1, 0.25f, 1, -1, 0.75f, 1, 1, 0.75f, -1, -1, 0.25f, 1, 1, 0.75f, -1, 1, 0.25f};
    struct Case {
        const char* name;
        std::vector<float> quad;
        gpu::DepthBiasState bias;
        bool green_wins;
    };
    const std::vector<Case> cases{
        {"no bias, equal depth", flat, {0, 0.0f}, false},
        {"constant -2", flat, {-2, 0.0f}, true},
        {"constant +2", flat, {2, 0.0f}, false},
        {"slope -2 on a flat quad", flat, {0, -2.0f}, false},
        {"slope -2 on a tilted quad", tilted, {0, -2.0f}, true},
        {"constant -2 and slope -2 (casters)", tilted, {-2, -2.0f}, true},
    };
    const auto depth = depth_texture().create_view();
    for (const auto& c : cases) {
        PipelineOptions options;
        options.fragment = "red";
        options.depth = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Less, {}};
        const auto red = pipeline(shaders, options);
        options.fragment = "green";
        options.depth->bias = c.bias;
        const auto green = pipeline(shaders, options);
        auto positions = buffer(c.quad);
        Target target(device());
        render({"Bias", {target.attachment()}, gpu::RenderPassDepthAttachment{depth}}, [&](gpu::RenderPass& pass) {
            pass.set_vertex_buffer(0, positions);
            pass.set_pipeline(red);
            pass.draw(6);
            pass.set_pipeline(green);
            pass.draw(6);
        });
        const std::array<uint8_t, 4> expected =
            c.green_wins ? std::array<uint8_t, 4>{0, 255, 0, 255} : std::array<uint8_t, 4>{255, 0, 0, 255};
        EXPECT_TRUE(target.read().near(40, 30, expected)) << c.name;
    }
}

TEST_F(GlBackend, BaseInstanceAndBaseVertex) {
    constexpr std::string_view kTinted = R"(
#ifdef MORVEK_VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 tint;
out vec4 shade;
void vertex() { gl_Position = vec4(position, 1.0); shade = tint; }
#endif
#ifdef MORVEK_FRAGMENT
in vec4 shade;
layout(location = 0) out vec4 colour;
void fragment() { colour = shade; }
#endif
)";
    const auto shaders = device().create_shader_module({"Tinted", {{"tinted", std::string(kTinted)}}});
    PipelineOptions options;
    options.buffers = {kPositions[0], {16, gpu::VertexStepMode::Instance, {{gpu::VertexFormat::Float32x4, 0, 1}}}};
    const auto tinted = pipeline(shaders, options);
    auto tints = buffer({1, 0, 0, 1, 0, 1, 0, 1});
    // Corners of the left half, then of the right half.
    auto corners = buffer({-1, -1, 0.5f, 0, -1, 0.5f, 0, 1, 0.5f, -1, 1, 0.5f,  //
                           0,  -1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f, 0,  1, 0.5f});
    const std::array<uint16_t, 6> indices{0, 1, 2, 0, 2, 3};
    auto index_buffer = device().create_buffer({"Indices", 12, gpu::BufferUsage::Index | gpu::BufferUsage::CopyDst},
                                               {reinterpret_cast<const uint8_t*>(indices.data()), 12});
    const std::array<uint8_t, 4> green{0, 255, 0, 255};
    {
        Target target(device());
        render({"Instanced", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
            pass.set_pipeline(tinted);
            pass.set_vertex_buffer(0, corners);
            pass.set_vertex_buffer(1, tints);
            pass.draw(3, 1, 0, 1);
        });
        EXPECT_TRUE(target.read().near(4, 60, green)) << "draw with first instance 1";
    }
    {
        Target target(device());
        render({"Indexed", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
            pass.set_pipeline(tinted);
            pass.set_vertex_buffer(0, corners);
            pass.set_vertex_buffer(1, tints);
            pass.set_index_buffer(index_buffer, gpu::IndexFormat::Uint16);
            pass.draw_indexed(6, 1, 0, 4, 1);
        });
        const Pixels pixels = target.read();
        EXPECT_TRUE(pixels.near(48, 30, green)) << "indexed draw with base vertex 4, first instance 1";
        EXPECT_TRUE(pixels.near(16, 30, kClear)) << "indexed draw with base vertex 4";
    }
}

TEST_F(GlBackend, ViewsSelectLayers) {
    const std::string kFetch = format(R"(
#ifdef MORVEK_FRAGMENT
layout(binding = {}) uniform sampler2DArray layers;
layout(location = 0) out vec4 colour;
void fragment() {{ colour = texelFetch(layers, ivec3(0, 0, 0), 0); }}
#endif
)",
                                      gpu::bindings::texture_unit(0, 0));
    auto layout = device().create_bind_group_layout(
        {"Layers",
         {{0, gpu::ShaderStage::Fragment,
           gpu::TextureBindingLayout{gpu::TextureSampleType::Float, gpu::TextureViewDimension::D2Array}}}});
    PipelineOptions options;
    options.groups = {layout};
    const auto fetch = pipeline(module(kFetch), options);
    auto positions = buffer(full_screen());
    const uint32_t usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst |
                           gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    auto layered = texture("Shadow faces", {2, 2, 3}, gpu::TextureFormat::Rgba8Unorm, usage);
    auto single = texture("Single", {2, 2, 1}, gpu::TextureFormat::Rgba8Unorm, usage);
    // Layer k of the layered texture is (40 k, 0, 0, 255); the single one blue.
    for (uint32_t k = 0; k < 3; ++k) {
        const std::array<uint8_t, 16> texels{uint8_t(40 * k), 0, 0, 255, uint8_t(40 * k), 0, 0, 255,
                                             uint8_t(40 * k), 0, 0, 255, uint8_t(40 * k), 0, 0, 255};
        device().queue().write_texture({layered, 0, {0, 0, k}}, texels, {0, 8, 2}, {2, 2, 1});
    }
    const std::array<uint8_t, 16> blue{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    device().queue().write_texture({single}, blue, {0, 8, 2}, {2, 2, 1});
    struct Case {
        const char* name;
        gpu::TextureView view;
        std::array<uint8_t, 4> expected;
    };
    const std::vector<Case> cases{
        {"all layers", layered.create_view(), {0, 0, 0, 255}},
        {"layers 1 and 2",
         layered.create_view({"Layers 1-2", gpu::TextureViewDimension::D2Array, 0, {}, 1, 2}),
         {40, 0, 0, 255}},
        {"layer 2 as an array",
         layered.create_view({"Layer 2", gpu::TextureViewDimension::D2Array, 0, {}, 2, 1}),
         {40 * 2, 0, 0, 255}},
        {"one layer forced to an array",
         single.create_view({"Forced", gpu::TextureViewDimension::D2Array}),
         {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        auto group = device().create_bind_group({"Layers", layout, {{0, c.view}}});
        Target target(device());
        render({"Fetch layer", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
            pass.set_pipeline(fetch);
            pass.set_bind_group(0, group);
            pass.set_vertex_buffer(0, positions);
            pass.draw(3);
        });
        EXPECT_TRUE(target.read().near(1, 1, c.expected)) << c.name;
    }
    // A one-layer view of layer 1 as a render attachment leaves layer 0 alone.
    auto layer_one = layered.create_view({"Layer 1", gpu::TextureViewDimension::D2, 0, {}, 1, 1});
    render({"Clear layer 1", {{layer_one, std::nullopt, gpu::LoadOp::Clear, {0, 1, 0, 1}}}, std::nullopt},
           [](gpu::RenderPass&) {});
    auto readback =
        device().create_buffer({"Layers", 3 * 2 * 256, gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
    auto encoder = device().create_command_encoder("Read layers");
    encoder.copy_texture_to_buffer({layered}, {readback, {0, 256, 2}}, {2, 2, 3});
    device().queue().submit(encoder.finish());
    readback.map_read();
    device().poll(gpu::PollMode::Wait);
    const auto bytes = readback.mapped();
    ASSERT_EQ(bytes.size(), 1536u);
    EXPECT_EQ(bytes[0 * 512 + 1], 0) << "layer 0 green";
    EXPECT_EQ(bytes[1 * 512 + 1], 255) << "layer 1 green";
    EXPECT_EQ(bytes[2 * 512 + 0], 80) << "layer 2 red";
    readback.unmap();
}

TEST_F(GlBackend, OneDepthTextureComparedAndLoaded) {
    const std::string kShadow = format(R"(
#ifdef MORVEK_FRAGMENT
layout(binding = {}) uniform sampler2DShadow compared;
layout(binding = {}) uniform sampler2D loaded;
layout(location = 0) out vec4 colour;
void fragment() {{
    colour = vec4(texture(compared, vec3(0.5, 0.5, 0.2)), texture(compared, vec3(0.5, 0.5, 0.3)),
                  texelFetch(loaded, ivec2(1, 1), 0).r, 1.0);
}}
#endif
)",
                                       gpu::bindings::texture_unit(0, 0), gpu::bindings::loaded_texture_unit(0, 0));
    auto map = texture("Sun map", {4, 4, 1}, gpu::TextureFormat::Depth32Float,
                       gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
    const std::vector<float> depths(16, 0.25f);
    device().queue().write_texture({map}, {reinterpret_cast<const uint8_t*>(depths.data()), 64}, {0, 16, 4}, {4, 4, 1});
    gpu::TextureBindingLayout depth_binding{gpu::TextureSampleType::Depth};
    depth_binding.sampler = 1;
    depth_binding.loaded = true;
    auto layout = device().create_bind_group_layout(
        {"Shadow lighting",
         {{0, gpu::ShaderStage::Fragment, depth_binding},
          {1, gpu::ShaderStage::Fragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}}}});
    gpu::SamplerDescriptor comparison;
    comparison.label = "Shadow sampler";
    comparison.compare = gpu::CompareFunction::Less;
    auto group = device().create_bind_group(
        {"Shadow lighting", layout, {{0, map.create_view()}, {1, device().create_sampler(comparison)}}});
    PipelineOptions options;
    options.groups = {layout};
    const auto shadow = pipeline(module(kShadow), options);
    auto positions = buffer(full_screen());
    Target target(device());
    render({"Shadow", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(shadow);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, positions);
        pass.draw(3);
    });
    // 0.2 < 0.25 passes, 0.3 does not; the loaded depth is 0.25.
    EXPECT_TRUE(target.read().near(8, 8, {255, 0, 64, 255}));
}

TEST_F(GlBackend, ErrorsNameTheObjects) {
    morvek_test::GpuErrors errors(device());
    auto camera = device().create_buffer({"Camera", 256, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    const std::array<uint8_t, 16> bytes{};
    device().queue().write_buffer(camera, 248, bytes);
    EXPECT_THAT(errors.take(), ::testing::ElementsAre(HasSubstr("Buffer \"Camera\"")));

    // The fault is in an entry point: a stage holds only what its entry
    // point reaches.
    auto broken = device().create_shader_module(
        {"Scene materials and lighting",
         {{"constants", "const bool LIGHTING_ENABLED = true;\n"},
          {"scene program", "void vertex() {\n  int x = ;\n}\n"}}});
    const auto refused = pipeline(broken, {}, "opaque");
    const auto messages = errors.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("\"Scene materials and lighting\""));
    EXPECT_THAT(messages[0], HasSubstr("scene program:2("));
    EXPECT_THAT(messages[0], HasSubstr("\"opaque\""));
    EXPECT_FALSE(refused.valid());

    // A block the layout does not fill is refused, named.
    const std::string unbound = format(R"(
#ifdef MORVEK_FRAGMENT
layout(std140, binding = {}) uniform Lighting {{ vec4 sun; }};
layout(location = 0) out vec4 colour;
void fragment() {{ colour = sun; }}
#endif
)",
                                       gpu::bindings::uniform_block(1, 0));
    pipeline(module(unbound), {}, "scenery");
    EXPECT_THAT(errors.take(),
                ::testing::ElementsAre(::testing::AllOf(HasSubstr("Lighting"), HasSubstr("\"scenery\""))));
}

TEST_F(GlBackend, AdapterReportsTheContext) {
    const auto& report = adapter().report();
    EXPECT_EQ(report.info.backend, gpu::Backend::Gl);
    EXPECT_THAT(report.info.name, HasSubstr("llvmpipe"));
    EXPECT_EQ(report.info.device_type, gpu::DeviceType::Cpu);
    EXPECT_FALSE(report.info.driver.empty());
    const uint32_t timestamps = gpu::Feature::TimestampQuery | gpu::Feature::TimestampQueryInsideEncoders |
                                gpu::Feature::TimestampQueryInsidePasses;
    EXPECT_EQ(report.features & timestamps, timestamps);
    const auto& hdr = adapter().format_flags(gpu::TextureFormat::Rgba16Float);
    EXPECT_TRUE(hdr.renderable && hdr.blendable && hdr.filterable && hdr.resolvable);
    EXPECT_EQ(hdr.sample_counts, (std::vector<uint32_t>{1, 4}));
    EXPECT_TRUE(adapter().format_flags(gpu::TextureFormat::Depth32Float).renderable);
    const auto& pair = adapter().format_flags(gpu::TextureFormat::Rg16Float);
    EXPECT_TRUE(pair.renderable && pair.filterable);
    EXPECT_FALSE(adapter().format_flags(gpu::TextureFormat::R16Uint).filterable);
    EXPECT_FALSE(adapter().format_flags(gpu::TextureFormat::R16Uint).blendable);

    // The full profile: the default limits, reported as requested.
    auto full = adapter().request_device({"Morvek renderer", 0, gpu::Limits{}});
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->limits(), gpu::Limits{});
    gpu::Limits beyond = adapter().limits();
    beyond.max_color_attachments += 1;
    auto refused = adapter().request_device({"Morvek renderer", 0, beyond});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("max_color_attachments"));
}

// A triangle over the whole target from the vertex index alone.
constexpr std::string_view kCorners = R"(
#ifdef MORVEK_VERTEX
void vertex() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.5, 1.0); }
#endif
)";

TEST_F(GlBackend, DrawsWithoutVertexBuffers) {
    const auto shaders = device().create_shader_module(
        {"Full screen", {{"corners", std::string(kCorners)}, {"white", std::string(kWhite)}}});
    PipelineOptions options;
    options.buffers = {};
    const auto full = pipeline(shaders, options);
    Target target(device());
    render({"Post", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(full);
        pass.draw(3);
    });
    const Pixels pixels = target.read();
    EXPECT_TRUE(pixels.near(0, 0, kLit));
    EXPECT_TRUE(pixels.near(63, 63, kLit));
}

// Built beside: a pipeline draws as one built at once (its first draw waits
// for the link), a list replayed beside leaves the device's own state
// alone, and a refused program is reported once its work is done, named.
TEST_F(GlBackend, PipelinesBuiltBesideDrawAndReportTheirFaults) {
    ASSERT_TRUE(device().can_build_beside());
    const auto shaders = device().create_shader_module(
        {"Full screen beside", {{"corners", std::string(kCorners)}, {"white", std::string(kWhite)}}});
    PipelineOptions options;
    options.buffers = {};
    device().build_beside(true);
    const auto full = pipeline(shaders, options);
    device().build_beside(false);
    EXPECT_TRUE(full.valid());

    Target beside_target(device());
    auto encoder = device().create_command_encoder("Beside");
    {
        auto pass = encoder.begin_render_pass({"Beside", {beside_target.attachment()}, std::nullopt});
        pass.set_pipeline(full);
        pass.draw(3);
        pass.end();
    }
    device().submit_beside(encoder.finish());
    const uint64_t mark = device().build_mark();
    while (!device().built(mark)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(beside_target.read().near(5, 5, kLit)) << "the list drew on the builder's context";

    Target target(device());
    render({"Post", {target.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(full);
        pass.draw(3);
    });
    EXPECT_TRUE(target.read().near(63, 63, kLit));

    morvek_test::GpuErrors errors(device());
    auto broken = device().create_shader_module(
        {"Broken beside", {{"scene program", "void vertex() {\n  int x = ;\n}\n"}}});
    device().build_beside(true);
    const auto refused = pipeline(broken, {}, "opaque");
    device().build_beside(false);
    const uint64_t refused_mark = device().build_mark();
    while (!device().built(refused_mark)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto messages = errors.take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("\"Broken beside\""));
    EXPECT_THAT(messages[0], HasSubstr("scene program:2("));
    // Its draws are dropped.
    Target untouched(device());
    render({"Refused", {untouched.attachment()}, std::nullopt}, [&](gpu::RenderPass& pass) {
        pass.set_pipeline(refused);
        pass.draw(3);
    });
    EXPECT_TRUE(untouched.read().near(5, 5, {0, 0, 0, 0}));
}

class GlDownlevel : public morvek_test::DownlevelGlTest {};

TEST_F(GlDownlevel, ReportsTheReducedTable) {
    const auto& limits = adapter().limits();
    EXPECT_EQ(limits, gpu::Limits::gl_reduced(limits));
    EXPECT_EQ(limits.max_storage_buffers_per_shader_stage, 0u);
    EXPECT_EQ(limits.max_color_attachments, 4u);
    EXPECT_FALSE(adapter().downlevel().compute_shaders);
    EXPECT_EQ(adapter().format_flags(gpu::TextureFormat::Rgba8Unorm).sample_counts, std::vector<uint32_t>{1});
    auto refused = adapter().request_device({"Morvek renderer", 0, gpu::Limits{}});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("max_dynamic_storage_buffers_per_pipeline_layout"));
}

// What the reduced OpenGL limits forbid, refused through the error handler.
void expect_downlevel_refusals(const gpu::Device& device) {
    const auto storage_layout = [&] {
        device.create_bind_group_layout(
            {"Material table",
             {{0, gpu::ShaderStage::Fragment, gpu::BufferBindingLayout{gpu::BufferBindingType::ReadOnlyStorage}}}});
    };
    const auto compute = [&] {
        auto shaders = device.create_shader_module({"Posing", {{"posing", "void main_posing() {}\n"}}});
        device.create_compute_pipeline(
            {"Character posing", device.create_pipeline_layout({"Posing", {}}), shaders, "main_posing"});
    };
    const auto multisampled = [&] {
        gpu::TextureDescriptor d;
        d.label = "Depth";
        d.size = {64, 64, 1};
        d.format = gpu::TextureFormat::Depth32Float;
        d.sample_count = 4;
        d.usage = gpu::TextureUsage::RenderAttachment;
        device.create_texture(d);
    };
    const auto fifth_attachment = [&] {
        std::vector<Target> targets;
        for (int i = 0; i < 5; ++i) targets.emplace_back(device);
        std::vector<gpu::RenderPassColorAttachment> attachments;
        for (const auto& t : targets) attachments.push_back(t.attachment());
        auto encoder = device.create_command_encoder("Decals");
        encoder.begin_render_pass({"Decal coverage", attachments, std::nullopt});
    };
    const auto wide_stride = [&] {
        PipelineOptions o;
        o.buffers = {{256, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}};
        gpu::RenderPipelineDescriptor d;
        d.label = "opaque";
        d.layout = device.create_pipeline_layout({"Scene and effects", {}});
        auto shaders = device.create_shader_module({"Scene", {{"vertex", std::string(kPositionVertex)}}});
        d.vertex = {shaders, "vertex", o.buffers};
        d.depth_stencil = gpu::DepthStencilState{};
        device.create_render_pipeline(d);
    };
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> cases{
        {"a storage binding", storage_layout, "storage buffers"},
        {"a compute pipeline", compute, "no compute"},
        {"a 4-sample texture", multisampled, "4 samples"},
        {"a fifth colour attachment", fifth_attachment, "5 colour attachments"},
        {"a 256-byte vertex stride", wide_stride, "stride 256"},
    };
    for (const auto& [name, call, expected] : cases) {
        morvek_test::GpuErrors errors(device);
        call();
        EXPECT_THAT(errors.messages(), ::testing::ElementsAre(HasSubstr(expected))) << name;
    }
}

TEST_F(GlDownlevel, RefusesWhatItsLimitsForbid) { expect_downlevel_refusals(device()); }

TEST(RecordingDownlevel, RefusesWhatItsLimitsForbid) {
    morvek_test::RecordingDevice recording(morvek_test::downlevel_report());
    expect_downlevel_refusals(recording.device);
}

}  // namespace
