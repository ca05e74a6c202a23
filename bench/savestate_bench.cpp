// Save states: the container's encode and decode of the kit's full-cast
// state, a slot save as the key press runs it (snapshot, container, atomic
// write), a rebuilt rewind frame read back, and a same-scene restore of the
// kind rewind playback makes once per displayed frame, all without the view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "pc/savestate/container.h"
#include "pc/window/application.h"
#include "pc/window/savestate/state.h"
#include "tests/support/application_builder.h"
#include "tests/support/test_paths.h"

namespace {

namespace container = morvek_pc::savestate;
using morvek_pc::window::Application;
namespace savestate = morvek_pc::window::savestate;

// The kit's full-cast mission after a second of play, or none with the
// benchmark skipped.
std::unique_ptr<Application> playing(benchmark::State& state, morvek_test::ApplicationBuilder& b) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    auto built = b.build();
    (void)quiet;
    if (!built.ok()) {
        state.SkipWithError(built.error().c_str());
        return nullptr;
    }
    auto app = std::move(built).value();
    if (const auto started = morvek_test::start_playing(*app); !started.ok()) {
        state.SkipWithError(started.error().c_str());
        return nullptr;
    }
    for (int i = 0; i < 30; ++i) app->play.game_tick(0x1000);
    return app;
}

void BM_SavestateEncode(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing(state, b);
    if (!app) return;
    const auto live = app->play.snapshot().value();
    size_t payload = live.bytes().size();
    size_t file = 0;
    for (auto _ : state) {
        auto bytes = container::encode(live).value();
        file = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * payload));
    state.counters["payload_bytes"] = double(payload);
    state.counters["file_bytes"] = double(file);
}
BENCHMARK(BM_SavestateEncode)->Unit(benchmark::kMillisecond);

void BM_SavestateDecode(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing(state, b);
    if (!app) return;
    const auto live = app->play.snapshot().value();
    const auto bytes = container::encode(live).value();
    for (auto _ : state) {
        auto decoded = container::decode<savestate::State>(bytes);
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * live.bytes().size()));
}
BENCHMARK(BM_SavestateDecode)->Unit(benchmark::kMillisecond);

// A rebuilt rewind frame read back: the state's own bytes, no container.
void BM_RewindFrameRead(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing(state, b);
    if (!app) return;
    const auto frame = app->play.snapshot().value().bytes();
    for (auto _ : state) {
        auto read = savestate::State::read(frame);
        if (!read.ok()) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * frame.size()));
    state.counters["frame_bytes"] = double(frame.size());
}
BENCHMARK(BM_RewindFrameRead)->Unit(benchmark::kMicrosecond);

// The key press to the notice.
void BM_SlotSave(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    morvek_test::TempDir states;
    b.env.set("MORVEK_STATES", states.path().string());
    auto app = playing(state, b);
    if (!app) return;
    for (auto _ : state) {
        auto notice = app->play.state_action(false);
        benchmark::DoNotOptimize(notice);
    }
}
BENCHMARK(BM_SlotSave)->Unit(benchmark::kMillisecond);

// A rewind restore inside the scene: the decoded state's copy made outside
// the timing, its restore timed.
void BM_SameSceneRestore(benchmark::State& state) {
    morvek_test::ApplicationBuilder b(true);
    auto app = playing(state, b);
    if (!app) return;
    const auto decoded = container::decode<savestate::State>(container::encode(app->play.snapshot().value()).value());
    if (!decoded.ok()) {
        state.SkipWithError(decoded.error().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        savestate::State copy = *decoded;
        state.ResumeTiming();
        const auto restored = app->play.restore_snapshot(std::move(copy), true);
        if (!restored.ok()) {
            state.SkipWithError(restored.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_SameSceneRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
