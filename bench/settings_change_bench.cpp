// A settings change as the window lives it, one row class of the settings
// window at a time: the change asked for between two frames, then frames
// until the new look is installed (a look with new shadow map sizes has
// them drawn a face a frame before) and two more (the first frames with a
// new look make what was not warmed). Route 0 changes at once on the
// window's thread (`configure`); route 1 prepares the change beside it
// (`configure_beside`, `advance` before each frame). Each row and route
// runs once: its first change is cold when Mesa's shader cache starts
// empty, and the same change made again afterwards is warm. The routes
// start from different filtering so that neither reuses the other's
// programs. Run on its own with a fresh cache:
//
//     MESA_SHADER_CACHE_DIR=$(mktemp -d) morvek_bench --benchmark_filter=BM_SettingsChange
//
// Counters, milliseconds: `worst_frame` the longest frame of the change
// (settings work and drawing), `settings_work` the longest time one frame
// spent in `configure` or `advance`, `until_new` from the ask to the new
// look; `_warm` the same for the change made again; `frame` a frame with
// nothing changing; `worst_extra_frames` how many frames at 30 a second
// the longest frame lasts beyond `frame`. A frame waits for its own
// drawing only, as a shown one does, not for the work beside it. The other
// GL benchmarks switch Mesa's cache off for the program they make: run
// this one on its own, or it refuses. MORVEK_BENCH_FRAMES=1 prints each
// frame's settings work and drawing on standard error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/mesa.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/presets.h"
#include "tests/support/texture_files.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace renderer = morvek_pc::renderer;
namespace rm = morvek_pc::render_mesh;
using morvek_pc::settings::Graphics;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Rows: 0 dynamic lighting, 1 weather (rain), 2 water, 3 post-processing,
// 4 surface detail, 5 four samples, 6 the preset "Cinematic" with the
// route's filtering.
Graphics changed(Graphics g, int64_t row) {
    if (row == 6) {
        Graphics cinematic = morvek_pc::settings::presets::preset(2);
        cinematic.bilinear = g.bilinear;
        cinematic.mipmaps = g.mipmaps;
        return cinematic;
    }
    switch (row) {
        case 0: g.lighting.enabled = true; break;
        case 1: g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain; break;
        case 2: g.water.enabled = !g.water.enabled; break;
        case 3: g.post.enabled = true; break;
        case 4: g.surface_detail = 2; break;
        default: g.samples = 4; break;
    }
    return g;
}

struct Change {
    double worst_frame = 0;
    double settings_work = 0;
    double until_new = 0;
};

struct Scene {
    renderer::Renderer& r;
    renderer::Mesh stage;
    gpu::TextureView target;
    glm::mat4 camera = renderer::game_camera(morvek_core::math::Matrix::identity(), 16.0f / 9.0f);

    // A shown frame waits for its own drawing, not for work beside it.
    void draw() {
        const std::array<renderer::Mesh*, 1> casters{&stage};
        // A flame over the floor, so that shadows draw when lighting is on.
        const std::array<morvek_pc::lighting::Light, 1> lights{{{20, {0, 400, 1300}, {1.0f, 0.7f, 0.4f}, 1000, true}}};
        (void)r.draw_lit(target, camera, {{&stage}, {}, {}}, nullptr, lights, casters);
        r.device.poll(gpu::PollMode::Queue);
    }
    // Frames until the renderer holds `g`, then two more.
    Change change(const Graphics& g, bool beside) {
        Change c;
        const auto asked = Clock::now();
        bool asking = true;
        int after = 0;
        while (after < 2) {
            const auto frame = Clock::now();
            if (asking) {
                beside ? r.configure_beside(g) : r.configure(g);
                asking = false;
            } else {
                r.advance();
            }
            const double work = ms_since(frame);
            c.settings_work = std::max(c.settings_work, work);
            draw();
            c.worst_frame = std::max(c.worst_frame, ms_since(frame));
            if (std::getenv("MORVEK_BENCH_FRAMES"))
                std::fprintf(stderr, "frame %s work %.1f draw %.1f\n", r.configuring() ? "old" : "new", work,
                             ms_since(frame) - work);
            if (!r.configuring()) {
                if (after == 0) c.until_new = ms_since(asked);
                ++after;
            }
        }
        return c;
    }
};

void BM_SettingsChange(benchmark::State& state) {
    if (const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE"); off && std::string(off) == "true") {
        state.SkipWithError("needs Mesa's shader cache: run with MESA_SHADER_CACHE_DIR set to an empty folder");
        return;
    }
    // The other GL benchmarks turn the cache off for cold compiles; this one
    // measures the window's use of it.
    setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const int64_t row = state.range(0);
    const bool beside = state.range(1) != 0;
    auto made = renderer::Renderer::create(gl->adapter, {320, 180}, gpu::TextureFormat::Rgba8Unorm,
                                           morvek_test::patterned_vram());
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    renderer::Renderer& r = *made;
    morvek_test::VertexBuilder b;
    for (int t = 0; t < 600; ++t) {
        const float x = float(t % 30) * 40 - 600, z = float(t / 30) * 40 + 1000;
        b.flags(rm::SCENERY | (t % 2 ? rm::WATER : 0)).color({0.5f, 0.5f, 0.5f});
        b.triangle({x, 500, z}, {x + 40, 500, z}, {x, 500, z + 40});
    }
    gpu::TextureDescriptor d;
    d.label = "Capture";
    d.size = {320, 180, 1};
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    Scene scene{r, r.upload(b.build()), r.device.create_texture(d).create_view()};
    Graphics base = r.graphics;
    base.bilinear = beside;
    base.mipmaps = false;
    r.configure(base);
    scene.draw();
    Change cold, warm;
    double frame = 0;
    for (auto _ : state) {
        cold = scene.change(changed(base, row), beside);
        (void)scene.change(base, beside);
        warm = scene.change(changed(base, row), beside);
        const auto start = Clock::now();
        scene.draw();
        frame = ms_since(start);
    }
    state.counters["worst_frame"] = cold.worst_frame;
    state.counters["settings_work"] = cold.settings_work;
    state.counters["until_new"] = cold.until_new;
    state.counters["worst_frame_warm"] = warm.worst_frame;
    state.counters["settings_work_warm"] = warm.settings_work;
    state.counters["frame"] = frame;
    // How many frames at 30 a second the longest frame of the change holds
    // beyond a normal one.
    constexpr double kFrame = 1000.0 / 30.0;
    state.counters["worst_extra_frames"] = std::max(0.0, cold.worst_frame - frame) / kFrame;
    state.counters["worst_extra_frames_warm"] = std::max(0.0, warm.worst_frame - frame) / kFrame;
}
BENCHMARK(BM_SettingsChange)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"row", "beside"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
