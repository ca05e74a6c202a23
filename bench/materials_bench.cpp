// The material manager and the configuration rebuild. CPU figures run on
// the recording device (it keeps every uploaded byte, so uploads cost a
// copy); the compile figures run on Mesa with its shader cache off, like
// the renderer benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/mesa.h"
#include "pc/renderer/configuration.h"
#include "pc/renderer/materials.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/material_builder.h"
#include "tests/support/texture_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace renderer = morvek_pc::renderer;
namespace materials = renderer::materials;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::settings::Graphics;

// Region entries over the patterned image: 64 pictures of 32 x 32 on
// pages 0 to 15.
materials::Materials with_regions(const morvek_test::RecordingDevice& r, const materials::Vram& vram) {
    // Sixteen pages with four offsets each give the 64 entries. The inner loop steps along a
    // diagonal: i = 3 on page 5 registers the picture at (96, 96) with the page value 5 | 256 =
    // 261. Page numbers stay below 16, so they cannot run into the bit set by 2 << 7.
    auto m = materials::Materials::create(r.device, r.device.queue(), vram);
    for (uint16_t page = 0; page < 16; ++page)
        for (uint16_t i = 0; i < 4; ++i)
            m.register_variant({uint16_t(page | (2 << 7)), 0, uint16_t(i * 32), uint16_t(i * 32), 32, 32}, 0);
    return m;
}

// The image handed to update is a separate object with the same contents as the one the materials
// were created from, so this times the case where there is nothing new to find.
void BM_MaterialsUpdateUnchanged(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    const auto vram = morvek_test::patterned_vram();
    auto m = with_regions(r, vram);
    const auto same = vram;
    for (auto _ : state) m.update(same);
}
BENCHMARK(BM_MaterialsUpdateUnchanged);

void BM_MaterialsUpdateChanged(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    const auto a = morvek_test::patterned_vram();
    auto b = a;
    // XOR with a non-zero constant changes every word, for example 0x0000 to 0x5555, so the two
    // images differ everywhere.
    for (auto& word : b.pixels.all()) word ^= 0x5555;
    auto m = with_regions(r, a);
    bool flip = false;
    for (auto _ : state) {
        // The materials were created from a, so the first pass must send b; after that the two
        // alternate. Sending one image repeatedly would leave just the first pass with a change.
        m.update(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_MaterialsUpdateChanged);

void BM_Annotate(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    auto m = materials::Materials::create(r.device, r.device.queue(), morvek_test::patterned_vram());
    std::vector<rm::Vertex> stage(100'000);
    for (size_t i = 0; i < stage.size(); ++i) {
        // Three consecutive vertices share a face number, and with it a page. 100,000 is not a
        // multiple of three, so the last face, 33,333, has a single vertex.
        const size_t face = i / 3;
        auto& v = stage[i];
        v.flags = rm::TEXTURED | rm::FOG;
        v.page = uint32_t((face % 16) | (2 << 7));
        // The remainder keeps both coordinates within 0 to 249. Face 1 gets (7, 13), (12, 16) and
        // (17, 19). Some faces wrap: face 35 has u values 245, 0 and 5, so it spans nearly the
        // whole range.
        v.uv = {float((face * 7 + (i % 3) * 5) % 250), float((face * 13 + (i % 3) * 3) % 250)};
    }
    // This untimed call lets the materials meet every face once, so work done on first sight stays
    // out of the loop.
    m.annotate(stage);
    for (auto _ : state) {
        // annotate gets a fresh copy with material cleared, so each pass starts from the same
        // input whatever an earlier call wrote. The copy and the clearing are part of the measured
        // time.
        auto vertices = stage;
        for (auto& v : vertices) v.material = 0;
        m.annotate(vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(stage.size()));
}
BENCHMARK(BM_Annotate)->Unit(benchmark::kMillisecond);

materials::Materials thousand(const morvek_test::RecordingDevice& r) {
    auto m = materials::Materials::create(r.device, r.device.queue(), {});
    for (uint32_t i = 0; i < 1000; ++i) {
        // Sides cycle through 16, 32 and 64, so the set mixes sizes: 334 materials of side 16 and
        // 333 of each other size.
        const uint32_t side = 16u << (i % 3);
        m.bind(morvek_test::own_material(std::to_string(i), morvek_test::image(side, side, morvek_test::Alpha::Mixed)));
    }
    // There is no benchmark state here to report an error through, so a failed setup ends the
    // process instead of letting a half-prepared set be timed.
    if (!m.flush(r.device, r.device.queue(), 0)) std::abort();
    return m;
}

void BM_MaterialsRelayout(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    auto m = thousand(r);
    for (auto _ : state) {
        // Every entry dirty and the atlas laid out afresh.
        m.set_pack({}, {});
        auto flushed = m.flush(r.device, r.device.queue(), 0);
        if (!flushed) state.SkipWithError(flushed.error().c_str());
    }
}
BENCHMARK(BM_MaterialsRelayout)->Unit(benchmark::kMillisecond);

// Rebinds the names "0" to "9" out of the thousand that are already flushed, then flushes.
// Building the ten images and binding them is timed along with the flush.
void BM_MaterialsIncrementalFlush(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    auto m = thousand(r);
    uint8_t seed = 0;
    for (auto _ : state) {
        // The seed wraps from 255 to 0, which still differs from the value before it, so
        // consecutive passes never ask for the same seed.
        ++seed;
        for (uint32_t i = 0; i < 10; ++i) {
            // This must stay the same formula as in thousand(), so that each name keeps its size
            // and just the contents are replaced. The ten images come to 4 x 256 + 3 x 1024 + 3 x
            // 4096 = 16,384 pixels.
            const uint32_t side = 16u << (i % 3);
            m.bind(morvek_test::own_material(std::to_string(i),
                                             morvek_test::image(side, side, morvek_test::Alpha::Mixed, seed)));
        }
        auto flushed = m.flush(r.device, r.device.queue(), 0);
        if (!flushed) state.SkipWithError(flushed.error().c_str());
    }
}
BENCHMARK(BM_MaterialsIncrementalFlush)->Unit(benchmark::kMicrosecond);

// The load a user notices: a thousand opaque materials prepared afresh with
// surface detail off (two layers) and on (relief for every level).
void BM_MaterialsFlushSurfaceDetail(benchmark::State& state) {
    morvek_test::RecordingDevice r;
    auto m = materials::Materials::create(r.device, r.device.queue(), {});
    Graphics graphics;
    graphics.surface_detail = uint16_t(state.range(0));
    // The setting is applied before the first bind and flush, so the untimed preparation and the
    // timed ones run under the same configuration.
    m.configure(graphics);
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t side = 16u << (i % 3);
        m.bind(morvek_test::own_material(std::to_string(i), morvek_test::image(side, side)));
    }
    if (!m.flush(r.device, r.device.queue(), 0)) std::abort();
    for (auto _ : state) {
        m.set_pack({}, {});
        auto flushed = m.flush(r.device, r.device.queue(), 0);
        if (!flushed) state.SkipWithError(flushed.error().c_str());
    }
    state.SetLabel(state.range(0) ? "surface detail on" : "surface detail off");
}
BENCHMARK(BM_MaterialsFlushSurfaceDetail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConfigureUnchanged(benchmark::State& state) {
    auto recorder = gpu::recording::open(morvek_test::default_report());
    auto made = renderer::Renderer::create(recorder.adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, {});
    if (!made) return state.SkipWithError(made.error().c_str());
    // A copy, so that the argument does not alias the renderer's own settings while configure
    // runs.
    const Graphics g = made->graphics;
    for (auto _ : state) made->configure(g);
}
BENCHMARK(BM_ConfigureUnchanged);

const gpu::Adapter* mesa(benchmark::State& state) {
    // The result points into the object that the helper returned, so the caller does not own it.
    // On null the callers return before their loop without adding a message of their own.
    const auto* gl = morvek_bench::mesa(state);
    return gl ? &gl->adapter : nullptr;
}

void BM_ConfigureMipmapsToggled(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    auto made = renderer::Renderer::create(*adapter, {1280, 720}, gpu::TextureFormat::Rgba8Unorm, {});
    if (!made) return state.SkipWithError(made.error().c_str());
    Graphics g = made->graphics;
    for (auto _ : state) {
        // Flipping the value before each call means configure never gets the same setting twice in
        // a row. The four iterations make two changes in each direction.
        g.mipmaps = !g.mipmaps;
        made->configure(g);
        // Waiting inside the loop charges the device's outstanding work to the change that caused
        // it.
        made->device.poll(gpu::PollMode::Wait);
    }
}
BENCHMARK(BM_ConfigureMipmapsToggled)->Unit(benchmark::kMillisecond)->Iterations(4);

// The scene module of each built-in preset, with post-processing available,
// linked through its pipeline set.
void BM_PresetModuleLink(benchmark::State& state) {
    const auto* adapter = mesa(state);
    if (!adapter) return;
    auto made = renderer::Renderer::create(*adapter, {64, 64}, gpu::TextureFormat::Rgba8Unorm, {});
    if (!made) return state.SkipWithError(made.error().c_str());
    const auto preset = morvek_pc::settings::presets::preset(uint16_t(state.range(0)));
    // The facts are read from a renderer made on this adapter, so the derived key suits what the
    // device supports. Deriving it stays outside the loop.
    const renderer::configuration::Facts facts{made->sample_counts, made->coverage_supported, made->gl};
    const auto key = renderer::configuration::Key::derive(facts, preset, {64, 64});
    for (auto _ : state) {
        const auto module = key.options.shader(made->device, made->gl);
        // Format, layout, sample count and the weather choice must agree with the key that
        // produced the module. The weather pipeline is left out on GL even when the key asks for
        // it.
        const auto set = renderer::pipelines::create(made->device, renderer::configuration::colour_format(key, made->surface_format),
                                                     made->scene_layout, module, key.samples,
                                                     key.options.weather_pipeline && !made->gl);
        benchmark::DoNotOptimize(set.opaque.valid());
        made->device.poll(gpu::PollMode::Wait);
    }
}
// DenseRange includes both ends, so this runs 13 presets, 0 to 12; a further preset needs a higher
// limit here.
BENCHMARK(BM_PresetModuleLink)->DenseRange(0, 12)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
