// The showcase scene set-ups, once per clip start: the tracking demo is
// dominated by its 90 settling updates on the kit mission.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/game.h"
#include "pc/window/demo/remake.h"
#include "pc/visuals/models/models.h"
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

// The plant search of a stage of 500 model instances: every instance
// visited, the keyed ones boxed from their faces, ranked and framed.
void BM_DemoPlantSearch(benchmark::State& state) {
    namespace remake = morvek_pc::window::demo::remake;
    Game game = two_guards();
    const auto p = game.player_actor().position;
    game.assets.placements.clear();
    for (int i = 0; i < 500; ++i) {
        const int32_t x = (i * 7919) % 40000 - 20000, z = (i * 104729) % 40000 - 20000;
        game.assets.placements.push_back({.part = uint32_t(i % 2), .position = {p.x + x, p.y, p.z + z}});
    }
    const std::string key = "stages/" + game.assets.stage.folder + "/objects/1";
    const std::string_view keys[] = {key};
    const morvek_pc::visuals::models::Models models;
    for (auto _ : state) {
        morvek_pc::demo::presentation::Scene scene;
        if (!remake::stage_plants(morvek_pc::demo::remake::Feature::TreeVariation, keys, game, scene, models, {})
                 .ok()) {
            state.SkipWithError("no plant");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_DemoPlantSearch)->Unit(benchmark::kMillisecond);

}  // namespace
