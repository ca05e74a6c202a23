// The rewind history on the kit's full-cast mission, the hero standing
// before the guards (the run of `BM_KitReplayStanding`), 300 updates in:
// each update's frame captured, finished and pushed (`seconds` 30, with an
// input), timed apart from the update in thread CPU time as
// `BM_RewindFrame` does; then scrubbing one position back and forth and
// jumping 450 positions over the full 30 seconds.
#include <benchmark/benchmark.h>
#include <time.h>

#include <functional>
#include <vector>

#include "bench/allocations.h"
#include "bench/median.h"
#include "core/game/game.h"
#include "pc/rewind/history.h"
#include "pc/window/savestate/state.h"
#include "tests/support/mission_kit.h"

namespace {

using morvek_core::game::Game;
using morvek_pc::rewind::History;

// The thread's own processor time: on a busy machine the wall clock would
// count other programs' turns on the core.
double now_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

morvek_pc::window::savestate::LiveState live(const Game& game) {
    morvek_pc::window::savestate::LiveState s{std::cref(game), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    s.options.mission = 1;
    return s;
}

Game standing_game() {
    Game game = morvek_test::MissionKit::shared(true);
    for (uint32_t i = 0; i < 300; ++i)
        if (!game.step(0).ok()) break;
    return game;
}

morvek_assets::Status record(History& history, const Game& game) {
    const auto state = live(game);
    history.recorder.begin();
    MORVEK_TRY(state.capture(history.recorder));
    morvek_pc::rewind::Snapshot frame = MORVEK_TRY(history.recorder.finish());
    morvek_pc::rewind::recording::Input input;
    input.pad = 0;
    return history.push(game.tick, 30, std::move(frame), std::move(input));
}

// Per update: the update, then the frame recorded. Counters: the medians of
// the update and of the record over the last 900 updates, their ratio, the
// history's `used` and the heap the history holds (measured), the seconds
// held.
void BM_RewindRecordStanding(benchmark::State& state) {
    Game game = standing_game();
    History history;
    std::vector<double> updates, records;
    morvek_bench::live_bytes = 0;
    morvek_bench::counting = true;
    for (auto _ : state) {
        const double before = now_us();
        auto status = game.step(0);
        const double between = now_us();
        if (status.ok()) status = record(history, game);
        const double after = now_us();
        if (!status.ok()) {
            morvek_bench::counting = false;
            state.SkipWithError(status.error().c_str());
            return;
        }
        updates.push_back(between - before);
        records.push_back(after - between);
        if (updates.size() > 900) {
            updates.erase(updates.begin());
            records.erase(records.begin());
        }
        state.SetIterationTime((after - between) / 1e6);
    }
    morvek_bench::counting = false;
    const double update = morvek_bench::median(updates);
    const double frame = morvek_bench::median(records);
    state.counters["update_us"] = update;
    state.counters["record_us"] = frame;
    state.counters["record_per_update"] = update > 0 ? frame / update : 0;
    state.counters["used_MiB"] = double(history.used) / double(1 << 20);
    state.counters["heap_MiB"] = double(morvek_bench::live_bytes.load()) / double(1 << 20);
    state.counters["seconds_held"] = double(history.ticks(game.tick)) / 30.0;
    state.counters["frame_bytes"] = double(history.newest.data.size());
}
BENCHMARK(BM_RewindRecordStanding)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A history of 30 seconds of the standing run.
History full_history(benchmark::State& state) {
    Game game = standing_game();
    History history;
    for (int i = 0; i < 901; ++i) {
        auto status = game.step(0);
        if (status.ok()) status = record(history, game);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
    }
    return history;
}

// One position back and forth in the middle of the history.
void BM_RewindScrub(benchmark::State& state) {
    History history = full_history(state);
    const size_t middle = history.entries.size() / 2;
    (void)history.snapshot(middle);
    size_t at = middle;
    for (auto _ : state) {
        at = at == middle ? middle + 1 : middle;
        auto shown = history.snapshot(at);
        if (!shown.ok()) {
            state.SkipWithError(shown.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(*shown);
    }
}
BENCHMARK(BM_RewindScrub)->Unit(benchmark::kMicrosecond);

// 450 positions back from the newest frame with nothing kept: a walk of 450
// deltas.
void BM_RewindJump(benchmark::State& state) {
    History history = full_history(state);
    const size_t target = history.entries.size() - 1 - 450;
    for (auto _ : state) {
        history.cache.reset();
        history.spare.reset();
        auto shown = history.snapshot(target);
        if (!shown.ok()) {
            state.SkipWithError(shown.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(*shown);
    }
}
BENCHMARK(BM_RewindJump)->Unit(benchmark::kMicrosecond);

}  // namespace
