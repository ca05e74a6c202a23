// The offline campaign recorder over a synthetic kit tape, with a stand-in
// encoder that discards the frames: the pre-roll's simulation speed (video
// frames of recorded time per second, nothing drawn) and the drawn frames
// per second at 3840 × 2160 on Mesa's software rasterizer, both in the
// optimised build's event loop on SDL's off-screen driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "pc/host/platform.h"
#include "pc/window/retail/recorder.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"
#include "tests/support/retail_recording.h"

namespace {

namespace retail = morvek_pc::window::retail;
namespace platform = morvek_pc::host::platform;
using Clock = std::chrono::steady_clock;

const morvek_assets::game::GameAssets& kit_assets() {
    static const morvek_test::MissionKit kit(true);
    static const morvek_assets::game::GameAssets assets = kit.game_assets().value();
    return assets;
}

// Times the frames from `from` to `to` (the recorder's `frame`) and ends
// the loop there.
struct Timed : platform::Handler {
    retail::Recorder& recorder;
    uint64_t from, to;
    std::optional<Clock::time_point> began;
    double seconds = 0;
    Timed(retail::Recorder& r, uint64_t f, uint64_t t) : recorder(r), from(f), to(t) {}
    void resumed(platform::ActiveEventLoop& l) override { recorder.resumed(l); }
    void window_event(platform::ActiveEventLoop& l, platform::WindowId w, const platform::WindowEvent& e) override {
        recorder.window_event(l, w, e);
    }
    void device_event(platform::ActiveEventLoop&, platform::DeviceId, const platform::DeviceEvent&) override {}
    void about_to_wait(platform::ActiveEventLoop& l) override {
        if (!began && recorder.frame >= from) began = Clock::now();
        if (recorder.frame >= to) {
            seconds = std::chrono::duration<double>(Clock::now() - *began).count();
            l.exit();
            return;
        }
        recorder.about_to_wait(l);
    }
    void exiting(platform::ActiveEventLoop& l) override { recorder.exiting(l); }
};

// One recording of the tape from `start`, timed from frame `from` to `to`;
// the seconds, or none with the benchmark skipped.
std::optional<double> timed_run(benchmark::State& state, const morvek_pc::retail::tape::Tape& tape, uint64_t start,
                                uint64_t from, uint64_t to) {
    morvek_test::TempDir dir;
    auto made = retail::Recorder::create(kit_assets(), "kit.cue", tape, dir / "bench.mp4", start, std::nullopt);
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return std::nullopt;
    }
    auto loop = platform::EventLoop::create();
    if (!loop.ok()) {
        state.SkipWithError(loop.error().c_str());
        return std::nullopt;
    }
    Timed timed(**made, from, to);
    const auto ran = loop->run(timed);
    if (!ran.ok() || (*made)->error) {
        state.SkipWithError(ran.ok() ? (*made)->error->c_str() : ran.error().c_str());
        return std::nullopt;
    }
    return timed.seconds;
}

morvek_test::ScopedEnv bench_env() {
    morvek_test::pin_software_driver();
    return morvek_test::ScopedEnv({{"MORVEK_FFMPEG", MORVEK_FAKE_FFMPEG},
                                   {"MORVEK_FAKE_FFMPEG_MODE", "discard"},
                                   {"MORVEK_SETTINGS", std::nullopt},
                                   {"SDL_VIDEODRIVER", "offscreen"}});
}

// 3,000 updates of the full-cast mission replayed before the start frame.
void BM_RecorderPreRoll(benchmark::State& state) {
    const auto env = bench_env();
    static const auto tape = morvek_test::retail_kit_tape(kit_assets(), 3000, morvek_test::kFirstStage);
    const uint64_t start = retail::total_frames(tape) - 1;
    for (auto _ : state) {
        const auto seconds = timed_run(state, tape, start, 0, start);
        if (!seconds) return;
        state.SetIterationTime(*seconds);
    }
    state.counters["video_fps"] =
        benchmark::Counter(double(start) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecorderPreRoll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Frames of the mission at the full size, drawn after the first five (the
// programs are made by then), through the read-back into the discarding
// encoder.
void BM_RecorderDrawnFrames(benchmark::State& state) {
    const auto env = bench_env();
    static const auto tape = morvek_test::retail_kit_tape(kit_assets(), 30, morvek_test::kFirstStage);
    constexpr uint64_t kFrom = 25, kTo = 37;
    for (auto _ : state) {
        const auto seconds = timed_run(state, tape, kFrom - 5, kFrom, kTo);
        if (!seconds) return;
        state.SetIterationTime(*seconds);
    }
    state.counters["fps"] =
        benchmark::Counter(double(kTo - kFrom) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecorderDrawnFrames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
