// The game view on the kit mission under SDL's off-screen driver (an EGL
// window on llvmpipe): the whole set-up from the window to the first frame
// ready, and one drawn and presented 1280 × 720 frame, with the renderer's
// GPU timer where the device has timestamps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <functional>
#include <iostream>
#include <sstream>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/controls/controls.h"
#include "pc/debug/debug.h"
#include "pc/debug/overlay.h"
#include "pc/debug/terrain.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"
#include "pc/window/diagnostics/recent_inputs.h"
#include "pc/window/savestate/state.h"
#include "pc/window/view/view.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"

namespace {

namespace view = morvek_pc::window::view;
namespace platform = morvek_pc::host::platform;

struct Once : platform::Handler {
    std::function<void(platform::ActiveEventLoop&)> body;
    void resumed(platform::ActiveEventLoop& loop) override {
        body(loop);
        loop.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop& loop) override { loop.exit(); }
    void exiting(platform::ActiveEventLoop&) override {}
};

struct Kit {
    morvek_test::MissionKit kit{true};
    morvek_assets::game::GameAssets assets = kit.game_assets().value();
    morvek_core::game::Game game = kit.game(1).value();
};
const Kit& kit() {
    static const auto* k = new Kit;
    return *k;
}

// Runs `body` inside an event loop on the off-screen driver.
void in_loop(benchmark::State& state, const std::function<void(platform::ActiveEventLoop&)>& body) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    morvek_test::pin_software_driver();
    auto loop = platform::EventLoop::create();
    if (!loop) return state.SkipWithError(loop.error().c_str());
    Once handler;
    handler.body = body;
    if (const auto ran = loop->run(handler); !ran) state.SkipWithError(ran.error().c_str());
}

void BM_ViewCreate(benchmark::State& state) {
    const Kit& k = kit();
    in_loop(state, [&](platform::ActiveEventLoop& loop) {
        std::ostringstream quiet;
        auto* saved = std::cout.rdbuf(quiet.rdbuf());
        for (auto _ : state) {
            auto made = view::View::create(loop, k.assets, k.game, {});
            if (!made) {
                state.SkipWithError(made.error().c_str());
                break;
            }
            made->finish().ok();
        }
        std::cout.rdbuf(saved);
    });
}
BENCHMARK(BM_ViewCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ViewDraw(benchmark::State& state) {
    const Kit& k = kit();
    in_loop(state, [&](platform::ActiveEventLoop& loop) {
        std::ostringstream quiet;
        auto* saved = std::cout.rdbuf(quiet.rdbuf());
        morvek_pc::settings::Settings settings;
        settings.vsync = false;
        auto made = view::View::create(loop, k.assets, k.game, settings);
        std::cout.rdbuf(saved);
        if (!made) return state.SkipWithError(made.error().c_str());
        view::View& v = *made;
        v.renderer.timing = v.renderer.timer.has_value();
        const morvek_pc::debug::Debug debug = morvek_pc::debug::Debug::defaults();
        const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
        morvek_pc::campaign::Campaign shown;
        shown.game = k.game;
        shown.screen = playing;
        // The first frames build the pipelines they use.
        for (int i = 0; i < 3; ++i)
            if (!v.draw(k.game, playing, debug)) return state.SkipWithError("the warm-up frame failed");
        double render_ms = 0, surface_ms = 0, gpu_ms = 0;
        uint64_t gpu_samples = 0;
        for (auto _ : state) {
            const auto drawn = v.draw(k.game, playing, debug);
            if (!drawn || !*drawn) {
                state.SkipWithError(drawn ? "no frame" : drawn.error().c_str());
                break;
            }
            render_ms += (*drawn)->first;
            surface_ms += (*drawn)->second;
            if (v.renderer.timer && v.renderer.timer->has_results()) {
                float sum = 0;
                for (const float stage : v.renderer.timer->stages) sum += stage;
                gpu_ms += sum;
                ++gpu_samples;
            }
        }
        (void)v.finish();
        const double n = double(state.iterations());
        state.counters["render_ms"] = n ? render_ms / n : 0;
        state.counters["surface_ms"] = n ? surface_ms / n : 0;
        state.counters["gpu_ms"] = gpu_samples ? gpu_ms / double(gpu_samples) : 0;
    });
}
BENCHMARK(BM_ViewDraw)->Unit(benchmark::kMillisecond)->UseRealTime();


// The displayed frame's CPU side as the shell runs it: the per-frame update,
// then the draw's recording and submission with the GUI over it.
void frame_bench(benchmark::State& state, bool draw) {
    const Kit& k = kit();
    in_loop(state, [&](platform::ActiveEventLoop& loop) {
        std::ostringstream quiet;
        auto* saved = std::cout.rdbuf(quiet.rdbuf());
        morvek_pc::settings::Settings settings;
        settings.vsync = false;
        settings.show_fps = true;
        auto made = view::View::create(loop, k.assets, k.game, settings);
        std::cout.rdbuf(saved);
        if (!made) return state.SkipWithError(made.error().c_str());
        view::View& v = *made;
        v.interpolation = true;
        v.reset_interpolation(k.game);
        morvek_pc::debug::Debug debug = morvek_pc::debug::Debug::defaults();
        const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
        morvek_pc::campaign::Campaign shown;
        shown.game = k.game;
        shown.screen = playing;
        const std::optional<std::string> results;
        for (int i = 0; i < 3; ++i) {
            v.update(shown, settings, debug, results, false, false, 60, 0.5f, false);
            if (!v.draw(k.game, playing, debug)) return state.SkipWithError("the warm-up frame failed");
        }
        double update_ms = 0, render_ms = 0;
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            v.update(shown, settings, debug, results, false, false, 60, 0.5f, false);
            update_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (!draw) continue;
            const auto drawn = v.draw(k.game, playing, debug);
            if (!drawn || !*drawn) {
                state.SkipWithError(drawn ? "no frame" : drawn.error().c_str());
                break;
            }
            render_ms += (*drawn)->first;
        }
        (void)v.finish();
        const double n = double(state.iterations());
        state.counters["update_ms"] = n ? update_ms / n : 0;
        state.counters["render_ms"] = n ? render_ms / n : 0;
    });
}

void BM_ViewFrame(benchmark::State& state) { frame_bench(state, true); }
BENCHMARK(BM_ViewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewUpdate(benchmark::State& state) { frame_bench(state, false); }
BENCHMARK(BM_ViewUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The cosmetic tick the shell runs after every update, every cosmetic
// system off but the sky clock.
void BM_CosmeticTickQuiet(benchmark::State& state) {
    const Kit& k = kit();
    in_loop(state, [&](platform::ActiveEventLoop& loop) {
        std::ostringstream quiet;
        auto* saved = std::cout.rdbuf(quiet.rdbuf());
        auto made = view::View::create(loop, k.assets, k.game, {});
        std::cout.rdbuf(saved);
        if (!made) return state.SkipWithError(made.error().c_str());
        morvek_pc::settings::Settings settings;
        settings.graphics.sky.enabled = true;
        settings.graphics.sky.speed = 60;
        const morvek_pc::debug::Debug debug = morvek_pc::debug::Debug::defaults();
        for (auto _ : state) made->cosmetic_tick(k.game, settings, debug);
        (void)made->finish();
    });
}
BENCHMARK(BM_CosmeticTickQuiet)->Unit(benchmark::kNanosecond);

// A made view of the kit mission, its start-up lines kept off the output.
void with_kit_view(benchmark::State& state, const std::function<void(view::View&)>& body,
                   const morvek_pc::settings::Settings& settings = {}) {
    const Kit& k = kit();
    in_loop(state, [&](platform::ActiveEventLoop& loop) {
        std::ostringstream quiet;
        auto* saved = std::cout.rdbuf(quiet.rdbuf());
        auto made = view::View::create(loop, k.assets, k.game, settings);
        std::cout.rdbuf(saved);
        if (!made) return state.SkipWithError(made.error().c_str());
        body(*made);
        (void)made->finish();
    });
}

// A new mission into the view: everything that follows the mission.
void BM_ViewReload(benchmark::State& state) {
    with_kit_view(state, [&](view::View& v) {
        const morvek_pc::settings::Settings settings;
        for (auto _ : state) {
            if (const auto reloaded = v.reload(kit().game, settings); !reloaded.ok()) {
                state.SkipWithError(reloaded.error().c_str());
                break;
            }
            (void)v.finish();
        }
    });
}
BENCHMARK(BM_ViewReload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The settings applied again unchanged (nothing to rebuild), and with one
// post-processing value alternating (the renderer's configuration only).
void BM_ViewSettings(benchmark::State& state) {
    const bool alternate = state.range(0) != 0;
    with_kit_view(state, [&](view::View& v) {
        morvek_pc::settings::Settings settings[2];
        settings[1].graphics.post.contrast = uint16_t(settings[0].graphics.post.contrast + 10);
        size_t at = 0;
        for (auto _ : state) {
            if (alternate) at ^= 1;
            if (const auto applied = v.settings(settings[at], kit().game); !applied.ok()) {
                state.SkipWithError(applied.error().c_str());
                break;
            }
        }
    });
}
BENCHMARK(BM_ViewSettings)->Arg(0)->Arg(1)->ArgName("post_change")->Unit(benchmark::kMicrosecond)->UseRealTime();

// The view's own share of a rewind update or a save state: its cosmetic
// state captured from the kit mission's view.
void BM_ViewCaptureState(benchmark::State& state) {
    with_kit_view(state, [&](view::View& v) {
        for (auto _ : state) benchmark::DoNotOptimize(v.capture_state());
    });
}
BENCHMARK(BM_ViewCaptureState)->Unit(benchmark::kMicrosecond)->UseRealTime();

namespace savestate = morvek_pc::window::savestate;

// The payload of a save state as the shell makes it on the kit mission,
// with the view's state; `game_bytes` is the game's own share of it.
savestate::State kit_payload(view::View& v) {
    savestate::State made;
    made.game = kit().game;
    made.view = v.capture_state();
    return made;
}

void BM_PayloadWrite(benchmark::State& state) {
    with_kit_view(state, [&](view::View& v) {
        const savestate::State payload = kit_payload(v);
        size_t bytes = 0;
        for (auto _ : state) {
            auto written = payload.bytes();
            bytes = written.size();
            benchmark::DoNotOptimize(written);
        }
        state.counters["bytes"] = double(bytes);
        state.counters["game_bytes"] = double(morvek_assets::codec::encode(payload.game).size());
    });
}
BENCHMARK(BM_PayloadWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PayloadRead(benchmark::State& state) {
    with_kit_view(state, [&](view::View& v) {
        const std::vector<uint8_t> bytes = kit_payload(v).bytes();
        for (auto _ : state) {
            auto read = savestate::State::read(bytes);
            if (!read) {
                state.SkipWithError(read.error().c_str());
                break;
            }
            benchmark::DoNotOptimize(read);
        }
        state.counters["bytes"] = double(bytes.size());
    });
}
BENCHMARK(BM_PayloadRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Once per update in the shell: the queue of recent inputs for reports.
void BM_RecentInputsRecord(benchmark::State& state) {
    morvek_core::game::Game game = kit().game;
    morvek_pc::window::diagnostics::RecentInputs recent;
    for (auto _ : state) {
        ++game.tick;
        recent.record(game, 0x0010);
        benchmark::DoNotOptimize(recent);
    }
}
BENCHMARK(BM_RecentInputsRecord)->Unit(benchmark::kNanosecond);

// The free camera's flight, every frame of a window that has it on.
void BM_FreeCameraAdvance(benchmark::State& state) {
    morvek_pc::controls::Controls controls;
    controls.held_keys.insert(morvek_pc::controls::bindings::Key::KeyW);
    controls.held_keys.insert(morvek_pc::controls::bindings::Key::KeyD);
    morvek_pc::debug::camera::Camera camera;
    for (auto _ : state) {
        camera.advance(controls, 1.0f / 60, 12000.0f);
        benchmark::DoNotOptimize(camera);
    }
}
BENCHMARK(BM_FreeCameraAdvance)->Unit(benchmark::kNanosecond);

// One floor pick, a click's or a studio frame's: over the kit mission's
// collision floor, and over 20,000 surfaces (a large stage's) with the
// ray meeting the last.
void BM_TerrainPick(benchmark::State& state) {
    namespace terrain = morvek_pc::debug::terrain;
    std::vector<terrain::Surface> surfaces;
    if (state.range(0) == 0) {
        auto listed = terrain::surfaces(kit().game);
        if (!listed) return state.SkipWithError(listed.error().c_str());
        surfaces = std::move(*listed);
    } else {
        std::vector<morvek_assets::terrain::Node> nodes;
        for (int16_t n = 0; n < 1250; ++n) {
            const auto x = int16_t(n % 50 * 40), z = int16_t(n / 50 * 40);
            nodes.push_back({0, 0, {x, z, int16_t(x + 39), int16_t(z + 39)}, 0, 0xFFFF});
        }
        auto map = morvek_assets::terrain::AreaMap::from_nodes({{0, nodes}});
        if (!map) return state.SkipWithError(map.error().c_str());
        surfaces = terrain::surfaces(*map).value();
    }
    // The kit's floor spans x 0 to 63,999 and z -64,000 to -1; the made
    // one x 0 to 19,999 and z 0 to 9,999, its last cell at the far corner.
    const terrain::Point origin = state.range(0) == 0 ? terrain::Point{10000, -20000, -10000}
                                                      : terrain::Point{19990, -5000, 9990};
    const terrain::Point down{0, 1, 0};
    size_t hits = 0;
    for (auto _ : state) hits += terrain::pick(surfaces, origin, down).has_value();
    if (hits == 0) state.SkipWithError("the ray met no floor");
    state.counters["surfaces"] = double(surfaces.size());
}
BENCHMARK(BM_TerrainPick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The free camera as the game's view, once a frame while it flies.
void BM_SourceView(benchmark::State& state) {
    morvek_pc::debug::camera::Camera camera{{12000, -1500, -30000}, 0.7f, -0.3f, 43.6f};
    for (auto _ : state) {
        camera.yaw += 1e-6f;
        auto view = camera.source_view();
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_SourceView);

// The light markers of 64 sources, once a frame while markers show.
void BM_LightMarkers(benchmark::State& state) {
    std::vector<morvek_pc::lighting::Source> sources(64);
    for (size_t i = 0; i < sources.size(); ++i) {
        sources[i].label = "Fire";
        sources[i].light.position = {float(i % 8) * 600.0f - 2100.0f, -400.0f, 3000.0f + float(i / 8) * 700.0f};
        sources[i].light.color = {1.0f, 0.6f, 0.2f};
    }
    const glm::mat4 camera = morvek_pc::debug::camera::Camera{}.matrix(16.0f / 9.0f);
    for (auto _ : state) {
        auto drawn = morvek_pc::debug::overlay::light_markers(camera, 16.0f / 9.0f, sources, 4);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_LightMarkers)->Unit(benchmark::kMicrosecond);


double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A settings change that rebuilds the model set, as the settings window
// applies it: the change asked for between two frames (the built set put
// in, update and draw of the playing screen), then frames until the new
// set draws and two more. The set is built beside the window.
// Rows: 0 Original to Cinematic, 1 smooth models, 2 model detail, 3
// character detail, 4 Cinematic's model rows alone (its renderer rows
// left as they were). Counters, milliseconds: `worst_frame` the longest
// frame of the change, `model_work` the longest time one frame spent
// asking for the change and putting the new set in, `until_new` from the
// ask to the new set's first frame, `frame` a frame with nothing
// changing; `worst_extra_frames` how many frames at 30 a second the
// longest lasts beyond `frame`.
morvek_pc::settings::Settings models_changed(morvek_pc::settings::Settings s, int64_t row) {
    switch (row) {
        case 0: s.graphics = morvek_pc::settings::presets::preset(2); break;
        case 1: s.graphics.smooth_models = !s.graphics.smooth_models; break;
        case 2: s.graphics.model_detail = 2; break;
        case 3: s.graphics.models.characters = 2; break;
        default: {
            const morvek_pc::settings::Graphics c = morvek_pc::settings::presets::preset(2);
            morvek_pc::settings::Graphics& g = s.graphics;
            g.model_detail = c.model_detail;
            g.smooth_models = c.smooth_models;
            g.models = c.models;
            g.water.detail = c.water.detail;
            g.water.enabled = c.water.enabled;
            g.effects.leaves = c.effects.leaves;
            g.effects.scatter = c.effects.scatter;
            g.motion = c.motion;
            g.weather.baked_snow = c.weather.baked_snow;
            break;
        }
    }
    return s;
}

void BM_ViewModelsChange(benchmark::State& state) {
    const Kit& k = kit();
    morvek_pc::settings::Settings base;
    base.vsync = false;
    with_kit_view(state, [&](view::View& v) {
        v.complete();
        const morvek_pc::debug::Debug debug = morvek_pc::debug::Debug::defaults();
        morvek_pc::debug::Debug shown_debug = debug;
        const morvek_pc::campaign::Screen playing = morvek_pc::campaign::screen::Playing{};
        morvek_pc::campaign::Campaign shown;
        shown.game = k.game;
        shown.screen = playing;
        const std::optional<std::string> results;
        morvek_pc::settings::Settings in_force = base;
        double installing = 0;
        auto frame = [&]() -> bool {
            const auto started = std::chrono::steady_clock::now();
            if (!v.install_built(k.game).ok()) return false;
            installing = ms_since(started);
            v.update(shown, in_force, shown_debug, results, false, false, 60, 0.5f, false);
            const auto drawn = v.draw(k.game, playing, debug);
            return drawn && *drawn;
        };
        for (int i = 0; i < 3; ++i)
            if (!frame()) return state.SkipWithError("the warm-up frame failed");
        const morvek_pc::settings::Settings changed = models_changed(base, state.range(0));
        double worst = 0, model_work = 0, until_new = 0, normal = 0;
        for (auto _ : state) {
            for (const morvek_pc::settings::Settings* next : {&changed, &std::as_const(base)}) {
                const auto before = v.models.generation;
                const auto asked = std::chrono::steady_clock::now();
                in_force = *next;
                bool first = true;
                int after = 0;
                for (int frames = 0; after < 3; ++frames) {
                    if (frames > 3000) return state.SkipWithError("the new set never drew");
                    const auto started = std::chrono::steady_clock::now();
                    double asking = 0;
                    if (first) {
                        const auto applied = v.settings(in_force, k.game, view::ModelRebuild::Beside);
                        if (!applied.ok())
                            return state.SkipWithError(applied.error().c_str());
                        asking = ms_since(started);
                        first = false;
                    }
                    if (!frame()) return state.SkipWithError("a frame failed");
                    const double ms = ms_since(started);
                    if (next == &changed) {
                        worst = std::max(worst, ms);
                        model_work = std::max(model_work, asking + installing);
                    }
                    if (v.models.generation != before) {
                        if (after == 0 && next == &changed) until_new = ms_since(asked);
                        ++after;
                    }
                }
            }
            const auto started = std::chrono::steady_clock::now();
            if (!frame()) return state.SkipWithError("a frame failed");
            normal = ms_since(started);
        }
        constexpr double kFrame = 1000.0 / 30.0;
        state.counters["worst_frame"] = worst;
        state.counters["model_work"] = model_work;
        state.counters["until_new"] = until_new;
        state.counters["frame"] = normal;
        state.counters["worst_extra_frames"] = std::max(0.0, worst - normal) / kFrame;
    }, base);
}
BENCHMARK(BM_ViewModelsChange)
    ->DenseRange(0, 4)
    ->ArgName("row")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
