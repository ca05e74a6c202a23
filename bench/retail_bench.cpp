// The retail harness: its file work, reading a recording observation by
// observation (10,000 records of one 2 KiB patch after the snapshot; a
// one-hour recording holds 108,000 fields), and the tape save's streamed
// digest of a 200 MiB recording with its memory peak; the state comparison
// of a full-cast kit state (every item slot in use) beside one update of
// that game; and a whole check of a mirror recording, in updates a second.
// The second game's comparison runs twice an update (before and after the
// display step) on a 40-actor World, beside one step of that World: no
// slower (Release, one core, load about 22: 17.5–25 µs beside 33–65 µs; 44–46
// beside 34–36 before bones and frames were compared in place).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/retail/check.h"
#include "pc/retail/compare.h"
#include "pc/retail/morvek2.h"
#include "pc/retail/observation.h"
#include "pc/retail/tape.h"
#include "core/morvek2/world/step.h"
#include "core/morvek2/world/world.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/peak_memory.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_assets::Bytes;
namespace retail = morvek_pc::retail;

constexpr size_t kObservations = 10000;
constexpr size_t kPatch = 2048;
constexpr size_t kRecordingBytes = size_t(200) << 20;

void BM_RetailReaderNext(benchmark::State& state) {
    const morvek_test::TempDir dir;
    morvek_test::RetailRecording recording;
    recording.snapshot({.field = 1}, Bytes(size_t(2) << 20, 0));
    for (size_t i = 0; i < kObservations; ++i) {
        // Patches away from the clock and seed words, each its own bytes.
        const auto offset = uint32_t(0x100000 + (i * 4096) % 0x80000);
        recording.record({.field = uint32_t(2 + i), .observed = i},
                         morvek_test::RetailRecording::patches({{offset, Bytes(kPatch, uint8_t(i))}}));
    }
    if (!recording.write(dir / "run.ram.gz")) state.SkipWithError("cannot write the recording");
    size_t read = 0;
    for (auto _ : state) {
        auto reader = retail::observation::Reader::open(dir / "run.ram.gz");
        if (!reader.ok()) {
            state.SkipWithError(reader.error().c_str());
            break;
        }
        for (;;) {
            auto next = reader->next();
            if (!next.ok()) {
                state.SkipWithError(next.error().c_str());
                return;
            }
            if (!*next) break;
            ++read;
        }
    }
    state.SetItemsProcessed(int64_t(read));
}
BENCHMARK(BM_RetailReaderNext)->Unit(benchmark::kMillisecond);

retail::tape::Tape scenario_tape() {
    retail::tape::Tape tape;
    retail::tape::Mission mission;
    mission.entry_field = 1;
    mission.updates = {{.field = 2}};
    tape.missions = {mission};
    return tape;
}

void BM_RetailTapeSaveDigest(benchmark::State& state) {
    const morvek_test::TempDir dir;
    {
        std::ofstream archive(dir / "archive.json");
        archive << R"({"fields":100,"input_sha256":"abc"})";
        std::ofstream out(dir / "run.ram.gz", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + i / 7);
        for (size_t n = 0; n < kRecordingBytes; n += block.size()) out.write(block.data(), std::streamsize(block.size()));
    }
    const auto save = [&]() -> std::string {
        std::filesystem::remove(dir / "replay.json");
        retail::tape::Tape tape = scenario_tape();
        const auto saved = tape.save(dir / "archive.json", dir / "run.ram.gz", dir / "replay.json", true);
        return saved.ok() ? "" : saved.error();
    };
    const auto peak = morvek_test::peak_in_child(save, uint64_t(1) << 30);
    if (!peak.finished || !peak.answer.empty()) state.SkipWithError(peak.answer.c_str());
    state.counters["rss_growth_mb"] = double(peak.growth) / 1e6;
    for (auto _ : state) {
        const std::string failure = save();
        if (!failure.empty()) state.SkipWithError(failure.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRecordingBytes));
}
BENCHMARK(BM_RetailTapeSaveDigest)->Unit(benchmark::kMillisecond)->Iterations(5);

// The full-cast kit a second into play, every item slot holding a pickup.
morvek_core::game::Game busy_game() {
    morvek_core::game::Game game = morvek_test::MissionKit::shared(true);
    for (size_t u = 0; u < 30; ++u) (void)game.step(morvek_test::scripted_pad(u));
    for (auto& item : game.items.items)
        if (item.behavior.empty()) {
            item.behavior.value = morvek_core::items::state::behavior::Pickup{};
            item.collision.size = 40;
        }
    return game;
}

void BM_RetailCompareState(benchmark::State& state) {
    const morvek_core::game::Game game = busy_game();
    Bytes painted;
    morvek_test::RetailMirror::paint(game, painted);
    retail::observation::Ram ram;
    std::copy(painted.begin(), painted.end(), ram.image().begin());
    for (auto _ : state) {
        auto difference = retail::compare::state(game, ram);
        if (difference) state.SkipWithError(difference->c_str());
        benchmark::DoNotOptimize(difference);
    }
    state.counters["actors"] = double(game.roster.live.size());
}
BENCHMARK(BM_RetailCompareState)->Unit(benchmark::kMicrosecond);

// One update of the same game, the yardstick of the comparison: the busy
// state's next ten seconds of play, begun again from it each time. Left to
// run on, the game ends its mission within some thousands of updates and
// then hardly updates at all, so that the figure followed the harness's
// iteration count (34 us over the first 700 updates, 0.07 us over 7 million).
constexpr size_t kYardstickUpdates = 300;

void BM_RetailGameUpdate(benchmark::State& state) {
    const morvek_core::game::Game start = busy_game();
    morvek_core::game::Game game = start;
    size_t u = 0;
    for (auto _ : state) {
        if (u == kYardstickUpdates) {
            state.PauseTiming();
            game = start;
            u = 0;
            state.ResumeTiming();
        }
        const auto stepped = game.step(morvek_test::scripted_pad(30 + u++));
        if (!stepped.ok()) state.SkipWithError(stepped.error().c_str());
    }
}
BENCHMARK(BM_RetailGameUpdate)->Unit(benchmark::kMicrosecond);

constexpr size_t kCheckedUpdates = 3000;

void BM_RetailCheck(benchmark::State& state) {
    const morvek_test::MissionKit kit;
    const auto assets = kit.game_assets();
    if (!assets.ok()) {
        state.SkipWithError(assets.error().c_str());
        return;
    }
    morvek_test::RetailRam start = morvek_test::RetailRam::of(morvek_test::MissionKit::shared());
    start.seed = 0x5EED;
    morvek_test::MirrorOptions options;
    options.updates = kCheckedUpdates;
    options.pad = morvek_test::scripted_pad;
    const auto mirror = morvek_test::mirror_run(*assets, start, options);
    const morvek_test::TempDir dir;
    if (!mirror.recording.write(dir / "mirror.ram.gz")) state.SkipWithError("cannot write the recording");
    for (auto _ : state) {
        // The summary goes to standard output: away from the figures.
        std::ofstream sink("/dev/null");
        auto* kept = std::cout.rdbuf(sink.rdbuf());
        const auto checked = retail::check(*assets, dir / "mirror.ram.gz", retail::Coverage::Scenario, 0, std::nullopt);
        std::cout.rdbuf(kept);
        if (!checked.ok()) state.SkipWithError(checked.error().c_str());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mirror.pads.size()));
}
BENCHMARK(BM_RetailCheck)->Unit(benchmark::kMillisecond)->Iterations(2);

// The large area cut to 40 actors (the player and 39 placed), stepped for a
// second so its actors move and its slots touch.
struct Morvek2Stretch {
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::World world;
};
morvek_assets::Result<Morvek2Stretch> morvek2_stretch() {
    const morvek_test::Morvek2Area area = morvek_test::large_area();
    auto layout = morvek_test::large_layout(area);
    layout.actors.resize(39);
    Morvek2Stretch s{MORVEK_TRY(area.assets()), MORVEK_TRY(area.world(layout))};
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    for (int i = 0; i < 30; ++i) MORVEK_TRY(s.world.step(0, s.assets, sink));
    return s;
}

void BM_RetailMorvek2StateTwice(benchmark::State& state) {
    auto stretch = morvek2_stretch();
    if (!stretch.ok()) {
        state.SkipWithError(stretch.error().c_str());
        return;
    }
    Bytes painted;
    morvek_test::Morvek2Mirror::paint(stretch->world, painted);
    retail::observation::Ram ram;
    std::copy(painted.begin(), painted.end(), ram.image().begin());
    if (const auto difference = retail::morvek2::state(stretch->world, ram, false)) {
        state.SkipWithError(difference->c_str());
        return;
    }
    state.counters["actors"] = double(stretch->world.agents.size());
    state.counters["slots"] = double(stretch->world.collision.live().size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(retail::morvek2::state(stretch->world, ram, false));
        benchmark::DoNotOptimize(retail::morvek2::state(stretch->world, ram, false));
    }
}
BENCHMARK(BM_RetailMorvek2StateTwice)->Unit(benchmark::kMicrosecond);

void BM_RetailMorvek2WorldStep(benchmark::State& state) {
    auto stretch = morvek2_stretch();
    if (!stretch.ok()) {
        state.SkipWithError(stretch.error().c_str());
        return;
    }
    morvek_core::morvek2::world::controls::HarnessEvents sink;
    for (auto _ : state) {
        auto frame = stretch->world.step(0, stretch->assets, sink);
        if (!frame.ok()) {
            state.SkipWithError(frame.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_RetailMorvek2WorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
