// CPU cost of the GPU layer: recording and replaying draws on Mesa, one
// submission of a frame's 40 passes, the per-frame attribute check of an
// animated mesh, and the vertex-list binary form.
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "pc/gpu/recording.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/geometry.h"
#include "tests/support/gpu_device.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace geometry = morvek_pc::renderer::geometry;
using morvek_pc::render_mesh::Vertex;

// One text serves both stages: each half is compiled only under its own macro, and the entry
// points, vertex and fragment, must match the names the pipeline descriptor gives. The input at
// location 0 is the one attribute the vertex layout declares.
constexpr std::string_view kShaders = R"(
#ifdef MORVEK_VERTEX
layout(location = 0) in vec3 position;
void vertex() { gl_Position = vec4(position, 1.0); }
#endif
#ifdef MORVEK_FRAGMENT
layout(location = 0) out vec4 colour;
void fragment() { colour = vec4(1.0); }
#endif
)";

// A 4 x 4 target, a pipeline and a buffer of degenerate triangles: the
// driver's rasterizer does next to nothing, so the figures are the layer's
// and the driver's CPU work per call.
struct Scene {
    gpu::Device device;
    gpu::TextureView target;
    gpu::RenderPipeline pipeline;
    gpu::Buffer positions;

    explicit Scene(const gpu::Device& d) : device(d) {
        gpu::TextureDescriptor t;
        t.label = "Scene";
        t.size = {4, 4, 1};
        t.usage = gpu::TextureUsage::RenderAttachment;
        // Only the view is kept; the texture handle is a temporary that ends with this statement.
        target = device.create_texture(t).create_view();
        auto module = device.create_shader_module({"Bench", {{"bench", std::string(kShaders)}}});
        gpu::RenderPipelineDescriptor p;
        p.label = "opaque";
        p.layout = device.create_pipeline_layout({"Scene and effects", {}});
        // The stride of 12 is three 4-byte floats, so positions are tightly packed and the
        // attribute starts at offset 0.
        p.vertex = {module, "vertex", {{12, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}}};
        p.fragment = gpu::FragmentState{module, "fragment", {{gpu::TextureFormat::Rgba8Unorm}}};
        pipeline = device.create_render_pipeline(p);
        // Nine floats are three vertices of three components, 9 x 4 = 36 bytes, the size given to
        // the buffer twice below. All three corners fall on the origin, so the triangle has no
        // area. A draw of more than three vertices would need a larger buffer.
        const std::vector<float> zeros(9, 0.0f);
        positions = device.create_buffer({"Mesh poses", 36, gpu::BufferUsage::Vertex},
                                         {reinterpret_cast<const uint8_t*>(zeros.data()), 36});
    }

    // Records one pass into the caller's encoder; nothing is submitted here. The pass object is
    // local, so it is destroyed on return, before the caller begins another pass or finishes the
    // encoder.
    void pass(gpu::CommandEncoder& encoder, int draws) const {
        auto pass = encoder.begin_render_pass({"Scene", {{target, std::nullopt, gpu::LoadOp::Load}}, std::nullopt});
        pass.set_pipeline(pipeline);
        pass.set_vertex_buffer(0, positions);
        for (int i = 0; i < draws; ++i) pass.draw(3);
    }
};

// On null the state is already marked as skipped with the reason, so the caller only has to return
// before its loop. The pointer refers into the object the test support handed out; callers do not
// own it.
const gpu::Device* mesa(benchmark::State& state) {
    std::string why_not;
    const auto* gl = morvek_test::gl_device(gpu::Profile::Full, &why_not);
    if (!gl) state.SkipWithError(("no GL device: " + why_not).c_str());
    return gl ? &gl->device : nullptr;
}

void BM_RecordAndReplayDraws(benchmark::State& state) {
    const auto* device = mesa(state);
    if (!device) return;
    // Built before the loop, so creating the texture, shaders and pipeline is not timed.
    const Scene scene(*device);
    const int draws = int(state.range(0));
    for (auto _ : state) {
        auto encoder = device->create_command_encoder("Draws");
        scene.pass(encoder, draws);
        device->queue().submit(encoder.finish());
        // Waiting inside the loop charges each iteration with its own submission, instead of
        // letting work pile up into later ones.
        device->poll(gpu::PollMode::Wait);
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(BM_RecordAndReplayDraws)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameOfFortyPasses(benchmark::State& state) {
    const auto* device = mesa(state);
    if (!device) return;
    const Scene scene(*device);
    for (auto _ : state) {
        auto encoder = device->create_command_encoder("Lit frame");
        // The passes share one encoder and one submission: 40 x 4 = 160 draws, with the pipeline
        // and vertex buffer set again in each pass.
        for (int i = 0; i < 40; ++i) scene.pass(encoder, 4);
        device->queue().submit(encoder.finish());
        device->poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_FrameOfFortyPasses)->Unit(benchmark::kMicrosecond);

// The division drops a remainder: a count of 100000 gives 33333 triangles. Each triangle moves one
// unit along x, while flags, colour, texture coordinates and page are set once for all of them.
std::vector<Vertex> animated_mesh(size_t count) {
    morvek_test::VertexBuilder builder;
    builder.flags(morvek_pc::render_mesh::TEXTURED).color({1, 1, 1}).uv({0, 0}, {32, 0}, {0, 32}).page(0x1234, 0x40);
    for (size_t i = 0; i < count / 3; ++i) builder.triangle({float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1});
    return builder.build();
}

void BM_UpdateAttributesUnchanged(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    const auto vertices = animated_mesh(size_t(state.range(0)));
    auto buffers = geometry::Buffers::create(r.device, vertices);
    // A first call with the same vertices, left untimed, so that the timed calls compare against
    // data already seen.
    buffers.update_attributes(r.device, r.device.queue(), vertices);
    for (auto _ : state) {
        buffers.update_attributes(r.device, r.device.queue(), vertices);
        benchmark::DoNotOptimize(buffers.attributes_copy.data());
    }
    // Counts the vertices really built, not the argument, which need not be a multiple of three.
    state.SetItemsProcessed(state.iterations() * int64_t(vertices.size()));
}
BENCHMARK(BM_UpdateAttributesUnchanged)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_VertexListEncode(benchmark::State& state) {
    const auto vertices = animated_mesh(30000);
    size_t bytes = 0;
    for (auto _ : state) {
        // The result lives for one iteration, so its allocation and release are part of the
        // figure.
        auto encoded = morvek_assets::codec::encode(vertices);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_VertexListEncode)->Unit(benchmark::kMicrosecond);

void BM_VertexListDecode(benchmark::State& state) {
    const auto encoded = morvek_assets::codec::encode(animated_mesh(30000));
    for (auto _ : state) {
        auto decoded = morvek_assets::codec::decode<std::vector<Vertex>>(encoded);
        benchmark::DoNotOptimize(decoded);
    }
    // The rate is in encoded bytes, as in the encoding benchmark, so the two can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * int64_t(encoded.size()));
}
BENCHMARK(BM_VertexListDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
