// The benchmark's own cost, which must not disturb what it measures: one
// frame's recording (with the allocations it makes once the lists are
// reserved at the scene start), a scene's fifteen summaries over 420
// measured frames, and the publication of a 22-pass tuning report.
#include <benchmark/benchmark.h>

#include <sstream>

#include "bench/allocations.h"
#include "pc/renderer/timing.h"
#include "pc/host/benchmark.h"
#include "tests/support/benchmark_timer.h"
#include "tests/support/renderer_frames.h"
#include "tests/support/test_paths.h"

namespace {

namespace benchmark_run = morvek_pc::host::benchmark;
using morvek_pc::performance::CpuFrame;

// Makes a run from default settings and a made-up adapter, so the name in the report does not
// depend on the machine. Both callers pass 8 seconds and record 480 frames, which is 60 per
// second.
benchmark_run::Run bench_run(morvek_test::RecordedRenderer& f, uint16_t seconds) {
    benchmark_run::Options o;
    o.seconds = seconds;
    morvek_pc::gpu::AdapterInfo adapter;
    adapter.name = "Bench adapter";
    adapter.backend = morvek_pc::gpu::Backend::Gl;
    return benchmark_run::Run::make({}, o, {}, f.renderer, adapter, {1280, 720}, "Original assets");
}

// Derives all the times from the frame number, so runs see the same data. The values repeat after
// 97 frames and v stays between 0 and about 16.6: frame 100 gives v = 0.519 and a third value of
// 16.519.
CpuFrame bench_frame(uint64_t i) {
    const float v = float(i % 97) * 0.173f;
    return {v, v * 0.5f, 16.0f + v, v * 2.0f, 0.0f, v * 0.25f, v * 0.125f};
}

void BM_RecordFrame(benchmark::State& state) {
    morvek_test::RecordedRenderer f;
    benchmark_run::Run run = bench_run(f, 8);
    morvek_pc::renderer::timing::Timer timer =
        morvek_test::scripted_timer(0, 0, {1, 2, 3, 4}, std::array<float, 8>{1, 1, 1, 1, 1, 1, 1, 1});
    uint64_t allocations = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.start_scene("Scene", "Original assets");
        // Read after start_scene, so what the scene start reserves is not counted, just what the
        // 480 recordings allocate.
        const uint64_t before = morvek_bench::allocations.load();
        state.ResumeTiming();
        for (uint64_t frame = 1; frame <= 480; ++frame) {
            run.frames = frame;
            timer.result_frame = frame;
            // The counter stays one ahead of the frame whose result is ready: result 1 goes with
            // counter 2.
            timer.frame_counter = frame + 1;
            run.record(bench_frame(frame), &timer);
        }
        state.PauseTiming();
        allocations += morvek_bench::allocations.load() - before;
        frames += 480;
        // Emptied while the clock is stopped, so the clearing does not count towards the frame
        // time.
        run.cpu_frames.clear();
        run.gpu_passes.clear();
        run.gpu_scene.clear();
        state.ResumeTiming();
    }
    // An inverted rate is time divided by frames: 480 frames in 48 µs would show as 100 ns. The
    // benchmark's own time column is for a whole scene.
    state.counters["time_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // An average per scene of 480 frames, so one allocation in each frame would read as 480.
    state.counters["allocations_per_scene"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

// Each iteration records a fresh scene with the clock stopped, then times finish_scene alone.
void BM_FinishScene(benchmark::State& state) {
    morvek_test::RecordedRenderer f;
    benchmark_run::Run run = bench_run(f, 8);
    morvek_pc::renderer::timing::Timer timer =
        morvek_test::scripted_timer(0, 0, {1, 2, 3, 4}, std::array<float, 8>{1, 1, 1, 1, 1, 1, 1, 1});
    for (auto _ : state) {
        state.PauseTiming();
        run.report.scenes.clear();
        run.start_scene("Scene", "Original assets");
        for (uint64_t frame = 1; frame <= 480; ++frame) {
            run.frames = frame;
            timer.result_frame = frame;
            // The first and last stages vary with periods of 13 and 7, so the pair repeats after
            // 91 frames and the summaries get spread-out samples: frame 100 gives 9 and 2.
            timer.stages = {float(frame % 13), 2, 3, float(frame % 7)};
            run.record(bench_frame(frame), &timer);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(run.finish_scene("rooftops"));
    }
}
BENCHMARK(BM_FinishScene)->Unit(benchmark::kMicrosecond);

void BM_PublishTuningReport(benchmark::State& state) {
    benchmark_run::Report report;
    report.adapter = "Bench adapter";
    report.backend = "Gl";
    report.frames_per_scene = 300;
    benchmark_run::SceneResult scene;
    scene.quality = "Trial 2 \u00b7 Local shadow maps \u2264 1024";
    scene.id = "rooftops";
    scene.frame = {240, 16.6f, 16.5f, 18.1f, 19.3f};
    for (size_t pass = 0; pass < 22; ++pass) {
        for (size_t s = 0; s < 5; ++s) report.scenes.push_back(scene);
        // Five scenes are pushed before each trial, so pass * 5 is the index of the trial's first
        // scene: pass 3 covers scenes 15 to 19. The 22 passes make 110 scenes.
        report.trials.push_back({pass * 5, 5, "Local shadows \u2264 4", pass % 2 == 0, 0.25f, "Initial measurement"});
    }
    report.selected_trial = 20;
    report.recommendation = morvek_pc::settings::library::Auto{};
    const morvek_test::TempDir dir;
    const std::filesystem::path file = dir / "report.json";
    std::ostringstream out;
    for (auto _ : state) {
        // Empties the stream, or its text would grow with each iteration.
        out.str({});
        benchmark::DoNotOptimize(report.publish(file, out));
    }
    // Taken after the loop, so this extra rendering of the text is not timed.
    state.counters["document_bytes"] = double(report.text().size());
}
BENCHMARK(BM_PublishTuningReport)->Unit(benchmark::kMillisecond);

}  // namespace
