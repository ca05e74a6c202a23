// The showcase scene set-ups, once per clip start: the tracking demo is
// dominated by its 90 settling updates on the kit mission.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/game/game.h"
#include "pc/window/demo/remake.h"
#include "pc/window/demo/setups.h"
#include "tests/support/mission_kit.h"

namespace {

using morvek_core::game::Game;

// The kit's game with two sword guards.
const Game& two_guards() {
    static const Game game = [] {
        morvek_test::MissionKit kit;
        kit.set_sword_guards(2);
        auto made = kit.game();
        if (!made.ok()) std::abort();
        return std::move(made).value();
    }();
    return game;
}

template <auto Setup>
void BM_DemoSetup(benchmark::State& state) {
    const Game& start = two_guards();
    for (auto _ : state) {
        state.PauseTiming();
        Game game = start;
        morvek_pc::demo::presentation::Scene scene;
        state.ResumeTiming();
        if (!Setup(game, scene).ok()) {
            state.SkipWithError("the set-up failed");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoSetup<morvek_pc::window::demo::behavior::setup>)->Name("BM_DemoBehaviorSetup")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoSetup<morvek_pc::window::demo::tracking::setup>)->Name("BM_DemoTrackingSetup")->Unit(benchmark::kMillisecond);

// The plant boxes of a stage of 500 model instances ranked and framed.
void BM_DemoPlantSearch(benchmark::State& state) {
    namespace remake = morvek_pc::window::demo::remake;
    std::vector<remake::Box> boxes;
    for (int i = 0; i < 500; ++i) {
        const float x = float((i * 7919) % 40000 - 20000), z = float((i * 104729) % 40000 - 20000);
        boxes.push_back({{x - 300, -2500, z - 300}, {x + 300, 0, z + 300}});
    }
    for (auto _ : state) {
        const auto sorted = remake::nearest(boxes, {1234, -50, -4321});
        morvek_pc::demo::presentation::Scene scene;
        if (!remake::frame_plants(morvek_pc::demo::remake::Feature::TreeVariation, sorted, scene).ok()) {
            state.SkipWithError("no plant");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoPlantSearch)->Unit(benchmark::kMillisecond);

}  // namespace
