// The rewind history on the kit's full-cast mission, the hero standing
// before the guards (the run of `BM_KitReplayStanding`), 300 updates in:
// each update's frame captured, finished and pushed (`seconds` 30, with an
// input), timed apart from the update in thread CPU time as
// `BM_RewindFrame` does; then scrubbing one position back and forth and
// jumping 450 positions over the full 30 seconds; the 30 seconds exported
// to a recording file and imported again.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <functional>
#include <vector>

#include "bench/allocations.h"
#include "bench/median.h"
#include "bench/standing.h"
#include "core/game/game.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/window/replay.h"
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

// The thread's minor page faults so far: on this kind of machine each one
// costs more than a few kilobytes of copying.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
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

// The bytes of the last recorded frame its delta skipped (moved from the
// frame before) and the number of moves.
size_t skipped = 0;
size_t moves = 0;

// The capture's share of the last record, in µs.
double captured_us = 0;

// `input`: what the window's update records, taken before the update.
morvek_assets::Status record(History& history, const Game& game, morvek_pc::rewind::recording::Input input = {}) {
    const double start = now_us();
    const auto state = live(game);
    history.recorder.begin();
    MORVEK_TRY(state.capture(history.recorder));
    morvek_pc::rewind::Snapshot frame = MORVEK_TRY(history.recorder.finish());
    captured_us = now_us() - start;
    skipped = 0;
    const auto made = history.recorder.moves(frame.data, history.newest.data);
    moves = made.size();
    for (const auto& move : made) skipped += move.n;
    return history.push(game.tick, 30, std::move(frame), std::move(input));
}

// With key frames, as the window records: the whole frame where the
// history needs a key or `key` (a change from outside the update) asks for
// one, else the window's part of the frame alone.
bool keyed = false;  // the last record was a key
morvek_assets::Status record_keyed(History& history, const Game& game, bool key,
                                   morvek_pc::rewind::recording::Input input) {
    keyed = key || history.needs_key(game.tick);
    if (keyed) return record(history, game, std::move(input));
    const double start = now_us();
    history.parts.begin();
    MORVEK_TRY(morvek_pc::window::capture_part(live(game), history.parts));
    morvek_pc::rewind::Snapshot part = MORVEK_TRY(history.parts.finish());
    captured_us = now_us() - start;
    return history.push_part(game.tick, 30, std::move(part), std::move(input));
}

// The window's replay of the updates between keys.
morvek_pc::window::GameReplayer standing_replayer;

// Per update: the update, then the frame recorded, with the video memory's
// stamps as its writers set them (argument 1) or every band's renewed each
// update (0: the cost of an image written all over, which is what every
// record paid before the capture knew what changed); or (2) as 1 with key
// frames: whole every fourth update and after the hero was kept up from
// outside the update, the window's part alone between. With 2,
// `record_us` is the mean of the records (the cost per update amortised
// over a key and the updates between, which a median would hide) and
// `record_per_update` that mean over the update's median; `key_record_us`
// and `part_record_us` are the two kinds' medians. `mean_record_us` is the
// mean for every argument. Counters: the medians
// of the update and of the record over the last 900 updates, their ratio,
// the history's `used` and the heap the history holds (measured), the
// seconds held; the capture's median and the push's (the rest of each
// record: the delta to the frame before, the charges, the eviction),
// the last frame's bytes, those its delta skipped, its moves and the
// delta's bytes; the minor page faults a record took once the history was
// full, on average, and the medians of the record and of its capture over
// those records alone (most of the 900 above go into a history still
// growing, each taking new memory for its entry).
void BM_RewindRecordStanding(benchmark::State& state) {
    Game game = standing_game();
    const bool stamped = state.range(0) != 0;
    const bool keys = state.range(0) == 2;
    History history;
    history.replayer = &standing_replayer;
    std::vector<double> updates, records, captures, pushes;
    std::vector<bool> kinds;  // of `records`: a key
    // Once the history holds its 30 seconds: each push also evicts one.
    std::vector<double> full_records, full_captures;
    long faults = 0, full = 0;
    morvek_bench::live_bytes = 0;
    morvek_bench::counting = true;
    for (auto _ : state) {
        if (!stamped) (void)game.assets.vram.pixels.all();
        const auto input = morvek_pc::window::played_input(game, 0);
        const double before = now_us();
        auto status = game.step(0);
        const double stepped = now_us();
        // Outside both timings; with keys a change from outside the update.
        const bool kept = game.player_actor().health < game.player_actor().max_health;
        morvek_bench::keep_hero_up(game);
        if (!morvek_bench::in_play(state, game)) {
            morvek_bench::counting = false;
            return;
        }
        const long faulted = minor_faults();
        const double between = now_us();
        if (status.ok()) status = keys ? record_keyed(history, game, kept, input) : record(history, game, input);
        const double after = now_us();
        // Only once the history holds its 30 seconds: before, each record
        // takes new memory for the entry it adds.
        if (history.entries.size() > 900) {
            faults += minor_faults() - faulted;
            ++full;
            full_records.push_back(after - between);
            full_captures.push_back(captured_us);
        }
        if (!status.ok()) {
            morvek_bench::counting = false;
            state.SkipWithError(status.error().c_str());
            return;
        }
        updates.push_back(stepped - before);
        records.push_back(after - between);
        kinds.push_back(!keys || keyed);
        captures.push_back(captured_us);
        pushes.push_back(after - between - captured_us);
        if (updates.size() > 900) {
            updates.erase(updates.begin());
            records.erase(records.begin());
            kinds.erase(kinds.begin());
            captures.erase(captures.begin());
            pushes.erase(pushes.begin());
        }
        state.SetIterationTime((after - between) / 1e6);
    }
    morvek_bench::counting = false;
    const double update = morvek_bench::median(updates);
    double mean = 0;
    std::vector<double> key_records, part_records;
    for (size_t i = 0; i < records.size(); ++i) {
        mean += records[i];
        (kinds[i] ? key_records : part_records).push_back(records[i]);
    }
    mean = records.empty() ? 0 : mean / double(records.size());
    const double frame = keys ? mean : morvek_bench::median(records);
    state.counters["mean_record_us"] = mean;
    state.counters["key_record_us"] = key_records.empty() ? 0 : morvek_bench::median(key_records);
    state.counters["part_record_us"] = part_records.empty() ? 0 : morvek_bench::median(part_records);
    state.counters["keys_per_update"] = records.empty() ? 0 : double(key_records.size()) / double(records.size());
    state.counters["update_us"] = update;
    state.counters["record_us"] = frame;
    state.counters["capture_us"] = morvek_bench::median(captures);
    state.counters["push_us"] = morvek_bench::median(pushes);
    state.counters["record_per_update"] = update > 0 ? frame / update : 0;
    state.counters["faults_per_record"] = full > 0 ? double(faults) / double(full) : 0;
    state.counters["full_record_us"] = morvek_bench::median(full_records);
    state.counters["full_capture_us"] = morvek_bench::median(full_captures);
    state.counters["used_MiB"] = double(history.used) / double(1 << 20);
    state.counters["heap_MiB"] = double(morvek_bench::live_bytes.load()) / double(1 << 20);
    state.counters["seconds_held"] = double(history.ticks(game.tick)) / 30.0;
    state.counters["frame_bytes"] = double(history.newest.data.size());
    state.counters["skipped_bytes"] = double(skipped);
    state.counters["moves"] = double(moves);
    state.counters["delta_bytes"] = history.entries.empty() || !history.entries.back().delta
                                        ? 0.0
                                        : double(history.entries.back().delta->memory());
}
BENCHMARK(BM_RewindRecordStanding)->Arg(1)->Arg(0)->Arg(2)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The record that first meets every band of the video memory unchanged
// after the whole image was written (a stage's pictures loading): it makes
// each band's form. Per iteration the image is written over, one update
// recorded with its bands raw, then the update whose record is timed.
void BM_RewindBandForms(benchmark::State& state) {
    Game game = standing_game();
    History history;
    for (auto _ : state) {
        (void)game.assets.vram.pixels.all();
        auto status = game.step(0);
        if (status.ok()) status = record(history, game);
        if (status.ok()) status = game.step(0);
        const double before = now_us();
        if (status.ok()) status = record(history, game);
        const double after = now_us();
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
        state.SetIterationTime((after - before) / 1e6);
    }
}
BENCHMARK(BM_RewindBandForms)->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A history of 30 seconds of the standing run, every frame whole or (`keys`)
// with key frames.
History full_history(benchmark::State& state, bool keys = false) {
    Game game = standing_game();
    History history;
    history.replayer = &standing_replayer;
    for (int i = 0; i < 901; ++i) {
        const auto input = morvek_pc::window::played_input(game, 0);
        auto status = game.step(0);
        const bool kept = game.player_actor().health < game.player_actor().max_health;
        morvek_bench::keep_hero_up(game);
        if (status.ok()) status = keys ? record_keyed(history, game, kept, input) : record(history, game, input);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            break;
        }
    }
    return history;
}

// One position back and forth in the middle of the history; the Keys
// variants over a history with key frames, where a position between keys
// is replayed (back and forth between a key and the entry after it, both
// stay kept). `On`: one position further each time, over 64 positions
// from the middle and then from the middle again.
void scrub(benchmark::State& state, bool keys, bool on = false) {
    History history = full_history(state, keys);
    const size_t middle = history.entries.size() / 2;
    (void)history.snapshot(middle);
    size_t at = middle;
    for (auto _ : state) {
        if (on)
            at = at + 1 < middle + 64 ? at + 1 : middle;
        else
            at = at == middle ? middle + 1 : middle;
        auto shown = history.snapshot(at);
        if (!shown.ok()) {
            state.SkipWithError(shown.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(*shown);
    }
}
void BM_RewindScrub(benchmark::State& state) { scrub(state, false); }
BENCHMARK(BM_RewindScrub)->Unit(benchmark::kMicrosecond);
void BM_RewindScrubKeys(benchmark::State& state) { scrub(state, true); }
BENCHMARK(BM_RewindScrubKeys)->Unit(benchmark::kMicrosecond);
void BM_RewindScrubOn(benchmark::State& state) { scrub(state, false, true); }
BENCHMARK(BM_RewindScrubOn)->Unit(benchmark::kMicrosecond);
void BM_RewindScrubOnKeys(benchmark::State& state) { scrub(state, true, true); }
BENCHMARK(BM_RewindScrubOnKeys)->Unit(benchmark::kMicrosecond);

// 450 positions back from the newest frame with nothing kept: a walk of 450
// deltas.
void jump(benchmark::State& state, bool keys) {
    History history = full_history(state, keys);
    // With keys: a position between keys, the farthest from its key.
    size_t target = history.entries.size() - 1 - 450;
    if (keys)
        while (target + 1 < history.entries.size() && !history.entries[target + 1].key()) ++target;
    for (auto _ : state) {
        history.cache.reset();
        history.spare.reset();
        history.replayed.reset();
        auto shown = history.snapshot(target);
        if (!shown.ok()) {
            state.SkipWithError(shown.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(*shown);
    }
}
void BM_RewindJump(benchmark::State& state) { jump(state, false); }
BENCHMARK(BM_RewindJump)->Unit(benchmark::kMicrosecond);
void BM_RewindJumpKeys(benchmark::State& state) { jump(state, true); }
BENCHMARK(BM_RewindJumpKeys)->Unit(benchmark::kMicrosecond);

// The whole 30 seconds exported to a recording file, and the file imported.
// The export's frames are gathered, then encoded on the file worker. With
// entries between keys the window's thread only copies what the gather
// reads and the worker replays; `window_ms` is what the window waits for
// (the copy, or the whole gather), `gather_ms` the gather wherever it runs
// and `window_share` the gather's part of the export. Counter: the file's
// MiB.
void export_history(benchmark::State& state, bool keys) {
    History history = full_history(state, keys);
    const std::pair<uint64_t, uint64_t> interval{history.entries.front().tick, history.entries.back().tick};
    size_t size = 0;
    double gathering = 0, encoding = 0, window = 0;
    for (auto _ : state) {
        const double start = now_us();
        // What the window's thread does: the copy the job gathers from, or
        // with no entry between keys the gather itself.
        std::optional<History> pending = history.detached_for(interval);
        const double detached_at = now_us();
        auto gathered = (pending ? *pending : history).gather(interval, "{}", "kit");
        const double gathered_at = now_us();
        window += (pending ? detached_at : gathered_at) - start;
        if (!gathered.ok()) {
            state.SkipWithError(gathered.error().c_str());
            break;
        }
        auto file = History::encode(*gathered);
        encoding += now_us() - gathered_at;
        gathering += gathered_at - start;
        if (!file.ok()) {
            state.SkipWithError(file.error().c_str());
            break;
        }
        size = file->size();
        benchmark::DoNotOptimize(*file);
    }
    state.counters["file_MiB"] = double(size) / double(1 << 20);
    state.counters["gather_ms"] = gathering / 1000.0 / double(state.iterations());
    state.counters["window_share"] = gathering / (gathering + encoding);
    state.counters["window_ms"] = window / 1000.0 / double(state.iterations());
}
void BM_RewindExport(benchmark::State& state) { export_history(state, false); }
BENCHMARK(BM_RewindExport)->Unit(benchmark::kMillisecond);
// With key frames: every frame between keys replayed and its delta packed
// again.
void BM_RewindExportKeys(benchmark::State& state) { export_history(state, true); }
BENCHMARK(BM_RewindExportKeys)->Unit(benchmark::kMillisecond);

void BM_RewindImport(benchmark::State& state) {
    History history = full_history(state);
    const auto file = history.export_for({history.entries.front().tick, history.entries.back().tick}, "{}", "kit");
    if (!file.ok()) {
        state.SkipWithError(file.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto imported = History::import_for(*file, "kit");
        if (!imported.ok()) {
            state.SkipWithError(imported.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(imported->first);
    }
    state.counters["file_MiB"] = double(file->size()) / double(1 << 20);
    state.counters["frames"] = double(history.entries.size());
}
BENCHMARK(BM_RewindImport)->Unit(benchmark::kMillisecond);

// The most work a file within the limits can ask of an import: a resource
// of 512 MiB and as many frames of 512 MiB as the 96 MiB memory total lets
// their zero deltas take, each delta and the resource decompressed once.
void BM_RewindImportLargest(benchmark::State& state) {
    namespace rec = morvek_pc::rewind::recording;
    const std::vector<uint8_t> zeros(rec::kMostContent, 0);
    const morvek_pc::rewind::Resource resource = morvek_pc::rewind::Resource::create(zeros, true);
    rec::Recording recording;
    recording.game = "kit";
    recording.base.assign(size_t(1) << 20, 0);
    recording.resources.push_back(resource);
    size_t memory = recording.base.size() + resource.stored.size() + 24;
    const morvek_pc::rewind::Delta delta{resource.stored, rec::kMostContent};
    // The first frame is the resource alone; the others' deltas unpack to
    // 512 MiB each.
    recording.frames.push_back(rec::Frame{1, std::nullopt, 0, std::nullopt, {rec::Part{rec::SharedPart{0, 0}}}});
    while (memory + 2 * delta.block.size() < rec::kMostMemory) {
        recording.frames.push_back(
            rec::Frame{recording.frames.size() + 1, std::nullopt, rec::kMostContent, delta, {}});
        memory += delta.block.size();
    }
    recording.frames.push_back(rec::Frame{recording.frames.size() + 1, std::nullopt, recording.base.size(), delta, {}});
    const auto container = morvek_pc::savestate::encode(recording);
    if (!container.ok()) {
        state.SkipWithError(container.error().c_str());
        return;
    }
    std::vector<uint8_t> file(rec::kMagic.begin(), rec::kMagic.end());
    file.insert(file.end(), container->begin(), container->end());
    for (auto _ : state) {
        auto imported = History::import_for(file, "kit");
        if (!imported.ok()) {
            state.SkipWithError(imported.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(imported->first);
    }
    state.counters["file_MiB"] = double(file.size()) / double(1 << 20);
    state.counters["frames"] = double(recording.frames.size());
    state.counters["unpacked_GiB"] = double(recording.frames.size()) * double(rec::kMostContent) / double(1 << 30);
}
BENCHMARK(BM_RewindImportLargest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
