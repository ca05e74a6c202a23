// One 256 × 256 frame of the scene program on Mesa: 2,000 textured
// triangles with the start-up options, with filtering and close-up
// magnification, and with lighting and 16 lights in the grid (each frame
// read back, so the figure includes the wait for the GPU). The cold compile
// and link of the module is BM_SceneCompileAndLink (renderer_bench.cpp).
// And the texts one stage of the scene module is compiled from, the
// unreached functions dropped: the pass is paid at a stage's first link on a
// thread, its findings remembered after.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/scene_program.h"
#include "tests/support/gpu_device.h"
#include "tests/support/scene_harness.h"
#include "tests/support/texture_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace mesh = morvek_pc::render_mesh;
using morvek_pc::renderer::pipelines::Options;

// 2,000 overlapping textured triangles in front of the camera, at depths
// from 100 to 300 (clip w), on a 16-bit page of patterned texels.
std::vector<mesh::Vertex> triangles() {
    std::vector<mesh::Vertex> out;
    mesh::Vertex v;
    v.flags = mesh::TEXTURED | mesh::FOG | mesh::DOUBLE_SIDED;
    v.page = 0x100;
    v.color = {0.8f, 0.7f, 0.6f};
    for (uint32_t i = 0; i < 2000; ++i) {
        const float d = 100 + float(i % 200);
        const float x = float(int(i % 7) - 3) * 0.25f, y = float(int(i % 5) - 2) * 0.3f;
        const std::array<std::array<float, 2>, 3> corners{{{x - 0.6f, y - 0.6f}, {x + 0.7f, y - 0.5f}, {x, y + 0.7f}}};
        for (size_t c = 0; c < 3; ++c) {
            v.position = {corners[c][0] * d, corners[c][1] * d, d};
            v.uv = {float(c == 1) * 200, float(c == 2) * 200};
            out.push_back(v);
        }
    }
    return out;
}

void BM_SceneFrame(benchmark::State& state) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string why_not;
    const auto* gl = morvek_test::gl_device(gpu::Profile::Full, &why_not);
    if (!gl) {
        state.SkipWithError(("no GL device: " + why_not).c_str());
        return;
    }
    Options options = Options::startup();
    if (state.range(0) == 1) options.filtering = 2, options.magnification = 2;
    if (state.range(0) == 2) options.lighting = true;
    morvek_test::SceneHarness scene(gl->adapter, options, morvek_test::patterned_vram());
    scene.set_size(256);
    scene.camera().matrix = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0};
    scene.camera().viewport = {1, 16, 0, 0};
    scene.camera().fog = {0, 0, 150, 0.005f};
    scene.camera().fog_color = {0.2f, 0.3f, 0.4f, 0};
    if (state.range(0) == 2) {
        // One cell holding lights 1 to 16 around the triangles.
        std::vector<uint32_t> cells;
        for (uint32_t i = 1; i <= 16; ++i) cells.push_back(i);
        scene.set_light_cells(4, 1, cells);
        auto& l = scene.lighting();
        l.options({0.3f, 1, 16, 1}).grid({-1000, -1000, -1000, 1.0f / 2000}).grid_size({1, 1, 1, 0});
        l.sun_direction({0.3f, -0.8f, -0.5f, 0.7f}).sun_color({1, 0.9f, 0.8f, 0});
        for (uint32_t i = 0; i < 16; ++i)
            l.light(i, {float(int(i % 4) - 2) * 60, float(int(i / 4) - 2) * 60, 150, 400}, {0.6f, 0.5f, 0.4f, 0});
    }
    const auto vertices = triangles();
    // The first draw compiles and links the pipelines.
    benchmark::DoNotOptimize(scene.draw(morvek_test::ScenePass::Opaque, vertices).bytes.data());
    for (auto _ : state) {
        const auto pixels = scene.draw(morvek_test::ScenePass::Opaque, vertices);
        benchmark::DoNotOptimize(pixels.bytes.data());
    }
}
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 0 the vertex stage, 1 the opaque fragment entry of the scene module.
struct SceneStage {
    std::vector<gpu::ShaderSource> pieces;
    uint32_t stage;
    const char* entry;

    explicit SceneStage(const benchmark::State& state)
        : pieces(Options::startup().source(false, true, {"blood composite",
                                                         morvek_pc::renderer::scene_program::blood_composite()})),
          stage(state.range(0) == 1 ? gpu::ShaderStage::Fragment : gpu::ShaderStage::Vertex),
          entry(state.range(0) == 1 ? "opaque" : "vertex") {}
    std::vector<std::string> texts() const { return gpu::stage_texts(pieces, stage, entry); }
};

// After the first call the pass's findings are remembered: what a renderer
// made again pays (the texts' assembly, their digest and the copy).
void BM_SceneStageTexts(benchmark::State& state) {
    const SceneStage scene(state);
    size_t bytes = 0;
    for (auto _ : state) {
        const auto texts = scene.texts();
        bytes = 0;
        for (const auto& t : texts) bytes += t.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SceneStageTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The pass itself over the stage's texts as they come out, the dropped
// bodies already gone: a stage's first link pays this and the reading of
// those bodies.
void BM_UnreachedPass(benchmark::State& state) {
    const auto texts = SceneStage(state).texts();
    for (auto _ : state) benchmark::DoNotOptimize(gpu::drop_unreached(texts));
}
BENCHMARK(BM_UnreachedPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
