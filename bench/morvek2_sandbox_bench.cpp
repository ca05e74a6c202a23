// A second-game map in the main game's engine: opening the sandbox disc's
// map and building its game (the wait before the first frame), the
// open-floor search over a map of 20,000 nodes, and an update of the
// sandbox game beside one of the kit's mission.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "assets/executable.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/morvek2_disc/voices.h"
#include "pc/session/options.h"
#include "tests/support/acm_writer.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"

namespace {

namespace t = morvek_test;
using morvek_pc::morvek2::Sandbox;

// The main kit with every stage's cast, so that the guards' donors resolve.
const morvek_assets::game::GameAssets* main_assets() {
    // Built on the first call and kept until the program ends, so the pointer handed out stays
    // valid and the kit is opened once for both benchmarks that use it. A failure is kept as well:
    // the error text is dropped, and each later call returns null without trying again.
    static const auto assets = [] {
        t::MissionKit kit;
        kit.other_appearances[4] = {t::kGuardKind, 17, morvek_pc::morvek2::voices::kSpeaker};
        // Starts at 5 so that the entry just written for stage 4, with its extra kind and speaker,
        // is not overwritten.
        for (size_t stage = 5; stage < morvek_assets::executable::kSoundStages; ++stage)
            kit.other_appearances[stage] = {t::kGuardKind};
        auto made = kit.game_assets();
        return made.ok() ? std::optional(std::move(made).value()) : std::nullopt;
    }();
    return assets ? &*assets : nullptr;
}

// Reads the map anew at each call: BM_SandboxOpenAndLoad wants that inside its timing, while
// BM_SandboxStep calls it once before its loop.
morvek_assets::Result<Sandbox> guarded_map() {
    return Sandbox::read(t::Morvek2Sandbox::shared().input(), "/discs/morvek2.cue", std::nullopt,
                         t::kSandboxSequence, t::kGuardKind);
}

void BM_SandboxOpenAndLoad(benchmark::State& state) {
    // Fetched before the loop, so that building the kit is not part of the measured wait.
    const auto* assets = main_assets();
    if (!assets) {
        state.SkipWithError("the kit does not open");
        return;
    }
    const morvek_pc::session::Options options;
    for (auto _ : state) {
        auto sandbox = guarded_map();
        if (!sandbox.ok()) {
            state.SkipWithError(sandbox.error().c_str());
            return;
        }
        // The sandbox and the game are locals of the loop body, so their destruction is timed
        // along with the opening.
        auto game = sandbox->load(*assets, options);
        if (!game.ok()) {
            state.SkipWithError(game.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(game->player);
    }
}
BENCHMARK(BM_SandboxOpenAndLoad)->Unit(benchmark::kMillisecond);

// 50 × 50 cells of eight floor strips each, and a square drawn over the
// last strip only: every node is a candidate of the same area, and all but
// the last are refused, so each is probed.
void BM_SandboxSpawn(benchmark::State& state) {
    constexpr uint32_t kColumns = 50, kRows = 50, kStrips = 8;
    constexpr int16_t kCell = 160, kStrip = kCell / int16_t(kStrips);
    std::vector<std::vector<morvek_assets::terrain::Node>> cells;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t c = 0; c < kColumns; ++c) {
            // The product is unsigned, so for columns under 25 the subtraction wraps, and the
            // narrowing brings the negative value back: column 0 gives -4000, column 49 gives 7840
            // - 4000 = 3840.
            const int16_t x = int16_t(c * kCell - 4000), z = int16_t(r * kCell - 4000);
            auto& cell = cells.emplace_back();
            // Strips are 160 / 8 = 20 wide and end one short of the next, so neighbours share no
            // edge: in column 0 the first spans -4000 to -3981 and the second starts at -3980.
            for (int16_t k = 0; k < int16_t(kStrips); ++k)
                cell.push_back(t::flat_node(int16_t(x + k * kStrip), z, int16_t(x + (k + 1) * kStrip - 1),
                                            int16_t(z + kCell - 1), 0));
        }
    morvek_assets::stage::MissionAssets mission;
    auto map = morvek_assets::terrain::AreaMap::from_grid({{-4000, -4000}, kColumns, kRows, kCell}, cells);
    if (!map.ok()) {
        state.SkipWithError(map.error().c_str());
        return;
    }
    mission.terrain = std::move(map).value();
    // Rows are the outer loop, so this is strip 7 of the last column in the last row, x from 3980
    // to 3999. It refers into cells, which must stay unchanged while it is read.
    const auto& last = cells.back().back();
    morvek_assets::model::Geometry square;
    const int16_t x0 = int16_t(last.x_min() * 10 + 10), x1 = int16_t(last.x_max() * 10 - 10);
    const int16_t z0 = int16_t(last.z_min() * 10 + 10), z1 = int16_t(last.z_max() * 10 - 10);
    // Listed row by row, not round the edge; the face's corners below pick them by index, so the
    // two orders belong together.
    square.vertices = {{x0, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}};
    morvek_assets::model::Face face;
    face.flags = 1;
    face.corners = {{.vertex = 0}, {.vertex = 1}, {.vertex = 2}, {.vertex = 3}};
    square.faces = {face};
    morvek_assets::model::Part part;
    part.geometry = {square};
    mission.map = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{part});
    const morvek_core::math::Math math;
    for (auto _ : state) {
        auto start = morvek_pc::morvek2::spawn(mission, math);
        if (!start.ok()) {
            state.SkipWithError(start.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(start->x);
    }
    state.counters["nodes"] = double(kColumns * kRows * kStrips);
}
BENCHMARK(BM_SandboxSpawn)->Unit(benchmark::kMillisecond);

// Argument 0: the kit's mission; 1: the sandbox map with its guards in
// their second-game models.
void BM_SandboxStep(benchmark::State& state) {
    const auto* assets = main_assets();
    if (!assets) {
        state.SkipWithError("the kit does not open");
        return;
    }
    morvek_pc::session::Options options;
    options.mission = t::MissionKit::kMission;
    // A placeholder, since the result needs a value before the branch is chosen; both branches
    // replace it.
    morvek_assets::Result<morvek_core::game::Game> game = morvek_assets::fail("not built");
    if (state.range(0) == 0) {
        game = options.load(*assets);
    } else {
        auto sandbox = guarded_map();
        if (!sandbox.ok()) {
            state.SkipWithError(sandbox.error().c_str());
            return;
        }
        // The sandbox is destroyed at the end of this block, before the first step, so the game
        // must not point into it.
        game = sandbox->load(*assets, options);
    }
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    uint64_t update = 0;
    // Updates 0 to 299 run untimed to get past the start of the game. The timed loop carries on
    // with the same counter at 300, so the scripted input has no jump and both arguments get the
    // same pads.
    for (; update < 300; ++update)
        if (auto stepped = game->step(t::scripted_pad(update)); !stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    for (auto _ : state) {
        auto stepped = game->step(t::scripted_pad(update++));
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    }
    // kIsRate divides by the measured time: 6,000 iterations in 2 seconds show as 3,000 updates a
    // second.
    state.counters["updates"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SandboxStep)->Arg(0)->Arg(1);

}  // namespace
