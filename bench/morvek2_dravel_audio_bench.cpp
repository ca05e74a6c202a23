// ---- The hosted first-game stage's audio -------------------------------------
// `dravel::Audio::step` once per director update, the only per-update work of
// a hosted stage's audio besides the content's tick: the update's sound
// requests heard at the focus (8 of them, at the player) into the pending
// list with the stage bank, and no music event.
#include <benchmark/benchmark.h>

#include "pc/morvek2/native/dravel.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace {

void BM_Morvek2DravelAudioStep(benchmark::State& state) {
    morvek_core::morvek2::world::dravel::Director director;
    director.game = morvek_test::MissionKit::shared();
    auto audio = morvek_pc::morvek2::native::dravel::Audio::create(morvek_test::kit_stage_source(), director.game);
    if (!audio.ok()) {
        state.SkipWithError(audio.error().c_str());
        return;
    }
    const auto& player = director.game.player_actor();
    director.game.effects.sounds.assign(8, {player.position, 1});
    const morvek_pc::morvek2::native::dravel::Hearing hearing{player.position, 0};
    for (auto _ : state) {
        const auto stepped = audio->step(director, hearing);
        if (!stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(audio->pending.data());
    }
    state.counters["sounds/update"] = double(audio->pending.size());
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Morvek2DravelAudioStep);

}  // namespace
