// The clip import the hero's options share, against a shared list of 4,000
// humanoid clips: finding the last one (the whole equality search), and
// appending a clip that equals none (the search, then the list made the
// game's own). The list is put back outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kClips = 4000;

std::shared_ptr<const morvek_assets::stage::Clips> shared_list() {
    auto clips = std::make_shared<morvek_assets::stage::Clips>();
    for (size_t i = 0; i < kClips; ++i) clips->push_back(t::humanoid_clip(int16_t(1000 + i % 8), 20, 10));
    // Same ids, different keys: the search compares contents, not ids.
    for (size_t i = 0; i < kClips; ++i) clips->at(i).root.front().value[0] = int16_t(i);
    return clips;
}

void BM_ImportClip(benchmark::State& state) {
    const bool append = state.range(0) != 0;
    const t::MissionKit kit;
    auto made = kit.game(1);
    if (!made.ok()) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    game::Game game = std::move(made).value();
    const auto shared = shared_list();
    auto clip = shared->back();
    if (append) clip.root.front().value[0] = -1;
    for (auto _ : state) {
        state.PauseTiming();
        game.assets.motions = shared;
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.import_clip(clip));
    }
}
BENCHMARK(BM_ImportClip)->ArgName("append")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
