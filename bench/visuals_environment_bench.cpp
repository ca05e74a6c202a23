// The environment visuals of the kit's stage: the lamps' build at stage
// load and their per-frame light sources.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "core/game/game.h"
#include "pc/visuals/interpolation.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/mission_kit.h"

namespace {

namespace lights = morvek_pc::visuals::lights;
using morvek_core::game::Game;

constexpr int kLamps = 40;
constexpr size_t kDoors = 5;  // two leaves each

// The full-cast kit (its 30 guards, the heroes and the story actors) after
// a second of play, with its lantern placed 40 times and five doors whose
// second leaf is the lantern.
Game lamp_stage() {
    morvek_test::MissionKit kit(true);
    constexpr int16_t kLanternRecord = 2;
    for (int i = 1; i < kLamps; ++i)
        kit.disc.con.clone(kLanternRecord, {1000 + 1500 * (i % 8), 0, -2000 - 2500 * (i / 8)}, 256 * i);
    auto game = kit.game(1);
    if (!game.ok()) {
        std::cerr << "lamp stage: " << game.error() << "\n";
        std::abort();
    }
    Game g = std::move(game).value();
    // A second of play: the cast posed and drawn.
    for (int i = 0; i < 30; ++i)
        if (!g.step(0).ok()) std::abort();
    g.assets.misc.hinged = {morvek_assets::misc::Hinged{{0, 1}, 1000}};
    g.misc.objects.clear();
    for (size_t i = 0; i < kDoors; ++i) {
        morvek_core::misc::Object door;
        door.position = {int32_t(2000 * i), 0, -3000};
        door.kind = morvek_assets::misc::kind::HingedPrimary{int16_t(512 * i), 0};
        g.misc.objects.push_back(door);
    }
    return g;
}

const Game& shared_stage() {
    static const Game g = lamp_stage();
    return g;
}

void BM_LampEmittersBuild(benchmark::State& state) {
    const Game& g = shared_stage();
    const morvek_pc::visuals::pack::Pack pack;
    size_t placed = 0;
    for (auto _ : state) {
        auto emitters = lights::Emitters::build(g, pack, false);
        placed = emitters.stage_sources.size();
        benchmark::DoNotOptimize(emitters);
    }
    state.counters["lamps"] = double(placed);
}
BENCHMARK(BM_LampEmittersBuild)->Unit(benchmark::kMillisecond);

void BM_LampSourcesPresented(benchmark::State& state) {
    const Game& g = shared_stage();
    const auto emitters = lights::Emitters::build(g, morvek_pc::visuals::pack::Pack{}, false);
    morvek_pc::visuals::interpolation::Frame frame;
    frame.parts = morvek_pc::visuals::interpolation::Snapshot::create(g).parts;
    size_t count = 0;
    for (auto _ : state) {
        auto sources = emitters.sources_presented(g, &frame);
        count = sources.size();
        benchmark::DoNotOptimize(sources);
    }
    state.counters["sources"] = double(count);
    state.counters["characters"] = double(g.roster.live.size());
}
BENCHMARK(BM_LampSourcesPresented)->Unit(benchmark::kMicrosecond);

}  // namespace
