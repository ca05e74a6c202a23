// Renderer construction and scene shader assembly on Mesa. Compiles are
// cold: Mesa's shader cache is switched off before its first context (run
// this program on its own, or with MESA_SHADER_CACHE_DISABLE=true), and
// every iteration uses a new device, whose program cache starts empty.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/mesa.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/frame_camera.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/pipelines.h"
#include "pc/renderer/renderer.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shadows.h"
#include "pc/renderer/sky.h"
#include "pc/renderer/sun.h"
#include "tests/support/gpu_device.h"
#include "tests/support/texture_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace renderer = morvek_pc::renderer;
using renderer::pipelines::Options;

const gpu::Adapter* mesa(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    return gl ? &gl->adapter : nullptr;
}

Options all_on() { return {3, 2, 2, true, true, true, true, true, true, true, true, true}; }

void BM_RendererNew(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    const auto vram = morvek_test::patterned_vram();
    for (auto _ : state) {
        auto made = renderer::Renderer::create(*adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, vram);
        if (!made) state.SkipWithError(made.error().c_str());
        made->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_RendererNew)->Unit(benchmark::kMillisecond);

void BM_OptionsModuleText(benchmark::State& state) {
    const Options options = state.range(0) ? all_on() : Options::startup();
    const gpu::ShaderSource piece{"blood composite", renderer::scene_program::blood_composite()};
    for (auto _ : state) {
        auto pieces = options.source(false, true, piece);
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_OptionsModuleText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Module and the twenty pipelines (weather on), compiled and linked.
void BM_SceneCompileAndLink(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    const Options options = state.range(0) ? all_on() : Options::startup();
    for (auto _ : state) {
        state.PauseTiming();
        auto device = adapter->request_device({"Bench", 0, adapter->limits()});
        if (!device) {
            state.SkipWithError(device.error().c_str());
            return;
        }
        const auto queue = device->queue();
        gpu::TextureDescriptor words;
        words.label = "Texture words";
        words.size = {1024, 512, 1};
        words.format = gpu::TextureFormat::R16Uint;
        words.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
        const auto vram = device->create_texture(words);
        const auto materials = renderer::materials::Materials::create(*device, queue, {});
        const auto shadows = renderer::shadows::Shadows::create(*device, vram, materials.layout(), false);
        const auto layout = device->create_pipeline_layout(
            {"Scene and effects", {renderer::scene_bindings(*device), shadows.layout(), materials.layout()}});
        state.ResumeTiming();
        const auto module = options.shader(*device, false);
        const auto set = renderer::pipelines::create(*device, gpu::TextureFormat::Rgba8Unorm, layout, module, 1, true);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_SceneCompileAndLink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One displayed frame's camera work on the CPU: the view-projection, the
// camera record with both inversions (rain haze asks for the rays), its
// float list, the sun's projection and the sky quad.
void BM_FrameCameraWork(benchmark::State& state) {
    morvek_pc::settings::Graphics graphics;
    graphics.sky.enabled = true;
    graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    morvek_pc::visuals::sky::Daylight daylight;
    daylight.direction = {0.3f, -0.8f, 0.52f};
    morvek_core::math::Matrix camera;
    camera.rotation = {{{3547, 0, -2048}, {0, 4096, 0}, {2048, 0, 3547}}};
    camera.translation = {-1500, 800, 12000};
    const glm::vec3 light(-daylight.direction[0], -daylight.direction[1], -daylight.direction[2]);
    for (auto _ : state) {
        const glm::mat4 matrix = renderer::game_camera(camera, 16.0f / 9.0f);
        const auto record = renderer::Camera::make(
            matrix, {graphics, {1920, 1080}, true, std::nullopt, &daylight, 1.5f, false, false});
        auto values = record.values();
        const glm::mat4 sun = renderer::sun::matrix(graphics.lighting.directional, matrix, light);
        const auto sky = renderer::sky::geometry(matrix);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(sun);
        benchmark::DoNotOptimize(sky);
    }
}
BENCHMARK(BM_FrameCameraWork)->Unit(benchmark::kNanosecond);

}  // namespace
