// A benchmark run: its settings, the frame recording with warm-up and GPU
// sequence numbers and the scene summaries; the driver's scenes and passes
// are tested on the kit beside it.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <optional>

#include "pc/settings/presets.h"
#include "pc/window/host.h"
#include "tests/support/benchmark_timer.h"
#include "tests/support/gpu_device.h"
#include "tests/support/renderer_frames.h"

namespace {

using morvek_test::scripted_timer;

using morvek_pc::performance::CpuFrame;
using morvek_pc::settings::Settings;
using morvek_pc::settings::weather::WeatherMode;
namespace benchmark = morvek_pc::host::benchmark;
namespace presets = morvek_pc::settings::presets;

morvek_pc::gpu::AdapterInfo adapter() {
    morvek_pc::gpu::AdapterInfo a;
    a.name = "Test adapter";
    a.backend = morvek_pc::gpu::Backend::Gl;
    return a;
}

// Every run here gets the same adapter and a size of 640 by 480. The renderer is passed by
// reference and Run::make changes it, by switching its timing on, so tests that call this
// repeatedly must set the flag again where they depend on it.
benchmark::Run make_run(morvek_test::RecordedRenderer& f, benchmark::Options options, const Settings& current = {}) {
    return benchmark::Run::make(std::any(7), std::move(options), current, f.renderer, adapter(), {640, 480},
                                "Original assets");
}

// Four fields carry the work, so the default of 2 ms gives 8 ms in the scene summary. The 9.0 must
// stay out of that sum: a result of 17 would mean it had been counted.
CpuFrame cpu(float interval, float work = 2.0f) { return {work, 0.5f, interval, work, 9.0f, work, work}; }

TEST(BenchmarkRun, TheSettingsItDrawsWith) {
    morvek_test::RecordedRenderer f;
    Settings current;
    // These values differ from what a run sets for itself, so each check shows either that the
    // player's choice was kept (asset pack, weather) or that it was overridden (FPS display,
    // vsync, volume, pause on lost focus).
    current.graphics.asset_pack = false;
    current.graphics.weather.mode = WeatherMode::Snow;
    current.graphics.weather.amount = 33;
    current.show_fps = true;
    current.vsync = true;
    current.volume = 80;
    current.pause_on_defocus = false;
    current.graphics.samples = 8;
    f.renderer.sample_counts = {1, 4};
    f.renderer.timing = false;

    benchmark::Options tuned;
    tuned.automatic = true;
    tuned.target_fps = 60;
    const benchmark::Run a = make_run(f, tuned, current);
    morvek_pc::settings::Graphics ultra = presets::preset(9);
    ultra.asset_pack = false;
    ultra.weather = current.graphics.weather;
    // The renderer supports 1 and 4 samples, so the expected preset is rounded down by hand in the
    // same way before all the graphics are compared.
    ultra.samples = ultra.samples >= 4 ? 4 : 1;
    EXPECT_EQ(a.settings.graphics.weather, current.graphics.weather);
    EXPECT_FALSE(a.settings.graphics.asset_pack);
    EXPECT_TRUE(a.settings.sharp_text);
    EXPECT_FALSE(a.settings.show_fps);
    EXPECT_FALSE(a.settings.vsync);
    EXPECT_TRUE(a.settings.pause_on_defocus);
    EXPECT_EQ(a.settings.volume, 0);
    ASSERT_TRUE(a.tuner);
    EXPECT_EQ(a.tuner->sample_counts, (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(a.tuner->target_fps, 60);
    EXPECT_TRUE(f.renderer.timing);
    // The run remembers the earlier state of the timing switch, false here, besides turning it on.
    // The offscreen case at the end checks the same field with true.
    EXPECT_FALSE(a.timing_before);
    EXPECT_EQ(a.report.graphics, a.settings.graphics);
    EXPECT_EQ(a.report.backend, "Gl");
    EXPECT_EQ(a.report.adapter, "Test adapter");
    EXPECT_EQ(a.report.size, (std::array<uint32_t, 2>{640, 480}));
    // No length was given, so this also fixes the default: 8 seconds of 60 frames.
    EXPECT_EQ(a.report.frames_per_scene, 480u);
    EXPECT_EQ(a.report.artwork, "Original assets");
    EXPECT_FALSE(a.target);
    EXPECT_EQ(a.settings.graphics, ultra);

    // Presets: sharp text only for 8-12, the weather mode kept for them.
    for (const auto& [preset, sharp, mode] : std::vector<std::tuple<uint16_t, bool, WeatherMode>>{
             {10, true, WeatherMode::Snow}, {7, false, presets::preset(7).weather.mode}, {8, true, WeatherMode::Snow},
             {12, true, WeatherMode::Snow}}) {
        benchmark::Options o;
        o.preset = preset;
        const benchmark::Run p = make_run(f, o, current);
        EXPECT_EQ(p.settings.sharp_text, sharp) << preset;
        // Preset 7 brings its own weather mode, while 8, 10 and 12 keep the player's snow. The
        // asset pack choice survives in both groups.
        EXPECT_EQ(p.settings.graphics.weather.mode, mode) << preset;
        EXPECT_FALSE(p.settings.graphics.asset_pack) << preset;
        EXPECT_FALSE(p.tuner);
        EXPECT_EQ(p.label(), presets::builtin_names[preset]);
    }

    // Multisampling: the largest supported count not above the configured one.
    for (const auto& [configured, expected] : std::vector<std::pair<uint32_t, uint32_t>>{{8, 4}, {4, 4}, {2, 1}, {1, 1}}) {
        // With 1 and 4 supported, a setting of 8 becomes 4, and 2 drops to 1 instead of rising to
        // 4.
        current.graphics.samples = configured;
        EXPECT_EQ(make_run(f, {}, current).settings.graphics.samples, expected) << configured;
    }
    EXPECT_EQ(make_run(f, {}, current).label(), "Current graphics");

    // Offscreen: a target of the window size.
    benchmark::Options off;
    off.offscreen = true;
    f.renderer.timing = true;
    const benchmark::Run o = make_run(f, off, current);
    EXPECT_TRUE(o.target);
    EXPECT_TRUE(o.report.offscreen);
    EXPECT_TRUE(o.timing_before);
}

TEST(BenchmarkRun, RecordingSkipsTheWarmUpAndCountsEachGpuSampleOnce) {
    morvek_test::RecordedRenderer f;
    benchmark::Options o;
    o.seconds = 2;
    benchmark::Run run = make_run(f, o);
    run.start_scene("Rooftops", "Original assets");
    const std::array<float, 8> columns = {1, 1, 1, 1, 1, 1, 1, 1};
    // Two seconds make 120 frames in four stretches: warm-up up to 60, one late result at 61, new
    // results from 62 to 100, then the same result repeated. Only the third stretch should add GPU
    // samples.
    for (uint64_t frame = 1; frame <= 120; ++frame) {
        run.frames = frame;
        std::optional<morvek_pc::renderer::timing::Timer> timer;
        if (frame == 61)
            // Frame 58's sample resolves late: begun in the warm-up.
            timer = scripted_timer(58, 61, {1, 1, 1, 1}, columns);
        else if (frame >= 62 && frame <= 100)
            timer = scripted_timer(frame - 1, frame, {1, 2, 3, 4}, frame % 2 ? std::optional(columns) : std::nullopt);
        else if (frame > 100)
            timer = scripted_timer(99, frame, {5, 5, 5, 5});  // the same sample again and again
        else
            timer = scripted_timer(frame > 2 ? frame - 2 : 0, frame, {9, 9, 9, 9}, columns);
        // The interval equals the frame number, so the median computed later shows which frames
        // were kept. The GPU values also differ by stretch, so a sample taken from the wrong one
        // would change the statistics.
        run.record(cpu(float(frame)), &*timer);
        // Frame 60 still belongs to the warm-up and 61 is the first to count; the two checks hold
        // that border from both sides.
        if (frame == 60) {
            EXPECT_TRUE(run.cpu_frames.empty());
        }
        if (frame == 61) {
            EXPECT_EQ(run.cpu_frames.size(), 1u);
        }
    }
    EXPECT_EQ(run.cpu_frames.size(), 60u);
    // The last warm-up frame leaves the sequence number at 60, so result 58 arriving at frame 61
    // is too old. Frames 62 to 100 then deliver results 61 to 99, which makes 39, and the repeats
    // of 99 are not newer.
    EXPECT_EQ(run.gpu_passes.size(), 39u);  // samples 61 to 99
    EXPECT_EQ(run.gpu_scene.size(), 19u);   // the odd frames 63 to 99 carried columns
    EXPECT_EQ(run.last_gpu_sequence, 99u);

    ASSERT_TRUE(run.finish_scene("rooftops"));
    ASSERT_EQ(run.report.scenes.size(), 1u);
    const benchmark::SceneResult& s = run.report.scenes[0];
    EXPECT_EQ(s.quality, "Current graphics");
    EXPECT_EQ(s.title, "Rooftops");
    EXPECT_EQ(s.frame.samples, 60u);
    // The 60 kept intervals run from 61 to 120, and the 30th of them is 90. Counting the warm-up
    // would pull the median down to 60.
    EXPECT_EQ(s.frame.p50_ms, 90.0f);  // frames 61 to 120
    EXPECT_EQ(s.cpu_work.p50_ms, 8.0f);
    EXPECT_EQ(s.present_wait.mean_ms, 0.5f);
    EXPECT_EQ(s.gpu.samples, 39u);
    // The four passes of a counted sample add up to 1 + 2 + 3 + 4 = 10 ms. The repeated result
    // would have given 20 and the warm-up results 36.
    EXPECT_EQ(s.gpu.p99_ms, 10.0f);
    EXPECT_EQ(s.gpu_passes[2].mean_ms, 3.0f);
    EXPECT_EQ(s.gpu_scene[7].samples, 19u);
    // Closing a scene empties the sample lists, so that the timings of one scene cannot leak into
    // the next.
    EXPECT_TRUE(run.cpu_frames.empty() && run.gpu_passes.empty() && run.gpu_scene.empty());

    // Without a timer nothing reaches the GPU columns; no frame, no scene.
    run.start_scene("Garden", "Original assets");
    // A scene without recorded frames is refused and adds nothing to the report; the driver
    // depends on this to notice that the game was not visible.
    EXPECT_FALSE(run.finish_scene("garden"));
    EXPECT_EQ(run.report.scenes.size(), 1u);
    for (uint64_t frame = 1; frame <= 120; ++frame) {
        run.frames = frame;
        run.record(cpu(1.0f), nullptr);
    }
    ASSERT_TRUE(run.finish_scene("garden"));
    EXPECT_EQ(run.report.scenes[1].gpu, benchmark::Distribution{});
}

// On Mesa: the renderer's own timer, switched on by the run, yields samples
// the run takes once each.
class BenchmarkRunOnGl : public morvek_test::GlTest {};

TEST_F(BenchmarkRunOnGl, TheRealTimerIsSwitchedOnAndEachSampleCountedOnce) {
    auto made = morvek_pc::renderer::Renderer::create(adapter(), {64, 64}, morvek_pc::gpu::TextureFormat::Rgba8Unorm, {});
    ASSERT_TRUE(made.ok()) << made.error();
    morvek_pc::renderer::Renderer renderer = std::move(*made);
    morvek_test::fail_on_gpu_errors(renderer.device);
    ASSERT_TRUE(renderer.timer);
    renderer.timing = false;
    benchmark::Options o;
    o.offscreen = true;
    benchmark::Run run = benchmark::Run::make({}, o, Settings{}, renderer, adapter().info(), {64, 64}, "Original assets");
    EXPECT_TRUE(renderer.timing);
    EXPECT_EQ(run.report.backend, "Gl");
    EXPECT_EQ(run.report.adapter, adapter().info().name);
    ASSERT_TRUE(run.target);
    run.start_scene("Rooftops", "Original assets");
    // The last warm-up frame, then measured frames drawn into the target.
    run.frames = 60;
    ASSERT_TRUE(renderer.draw_lit(*run.target, glm::mat4(1.0f), {}, nullptr, {}, {}).ok());
    run.record(cpu(16.0f), &*renderer.timer);
    EXPECT_EQ(run.last_gpu_sequence, renderer.timer->frame_counter);
    std::vector<uint64_t> seen;
    for (int i = 0; i < 10; ++i) {
        ++run.frames;
        ASSERT_TRUE(renderer.draw_lit(*run.target, glm::mat4(1.0f), {}, nullptr, {}, {}).ok());
        const uint64_t result = renderer.timer->result_frame;
        // Works out independently which results the run ought to take. It has to happen before
        // record, which moves last_gpu_sequence forward. Results arrive some frames late and one
        // may be seen twice, so the expected count is the number of new ones and not ten.
        if (result > run.last_gpu_sequence && (seen.empty() || result != seen.back())) seen.push_back(result);
        run.record(cpu(16.0f), &*renderer.timer);
    }
    EXPECT_EQ(run.cpu_frames.size(), 10u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(run.gpu_passes.size(), seen.size());
    EXPECT_EQ(run.gpu_scene.size(), seen.size());
    EXPECT_EQ(run.last_gpu_sequence, seen.back());
    ASSERT_TRUE(run.finish_scene("rooftops"));
    EXPECT_EQ(run.report.scenes[0].gpu.samples, seen.size());
    // Real GPU times depend on the device, so only the number of samples is compared exactly.
    EXPECT_GE(run.report.scenes[0].gpu.p50_ms, 0.0f);
}

}  // namespace
