// ---- The native campaign's playback ------------------------------------------
// `Playback::step` on a gameplay content beside `Session::step` alone on the
// same area (the shared session disc's first area: the player and one
// guard): the difference is the playback's own work (the settings handed to
// the session, the death hold's early returns, the bookkeeping). Its bare
// cost is measured on the same content while a death hold waits with the
// world frozen, where the step does nothing else. `load_current` of that
// gameplay sequence is what a player waits for between areas.
#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/morvek2_world.h"

namespace {

using morvek_pc::morvek2::native::Session;
using morvek_pc::morvek2::native::campaign::Playback;
namespace content = morvek_pc::morvek2::native::campaign::content;

constexpr size_t kArea = morvek_test::kSessionSequences[0];

std::optional<Playback> playback_at(benchmark::State& state, size_t sequence) {
    auto p = Playback::create(morvek_test::CampaignDisc::shared().input(), true, sequence, 2, 7, std::nullopt,
                              std::nullopt);
    if (!p.ok()) {
        state.SkipWithError(p.error().c_str());
        return std::nullopt;
    }
    return std::move(p).value();
}

std::optional<Playback> gameplay(benchmark::State& state) {
    auto p = playback_at(state, kArea);
    if (!p) return std::nullopt;
    auto session = Session::load(morvek_test::CampaignDisc::shared().input(), kArea, 7);
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return std::nullopt;
    }
    p->content.value = content::Gameplay{std::move(session).value()};
    return p;
}

// Runs `update` once per iteration; the first failure ends the run.
template <class F>
void updates(benchmark::State& state, F update) {
    for (auto _ : state) {
        auto result = update();
        if (!result.ok()) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["updates/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Morvek2PlaybackGameplayStep(benchmark::State& state) {
    if (auto p = gameplay(state)) updates(state, [&] { return p->step(0); });
}
BENCHMARK(BM_Morvek2PlaybackGameplayStep);

void BM_Morvek2PlaybackSessionStepAlone(benchmark::State& state) {
    auto p = gameplay(state);
    if (!p) return;
    Session& session = std::get<content::Gameplay>(p->content.value).session;
    updates(state, [&] { return session.step(0); });
}
BENCHMARK(BM_Morvek2PlaybackSessionStepAlone);

void BM_Morvek2PlaybackStepOwnCost(benchmark::State& state) {
    auto p = gameplay(state);
    if (!p) return;
    p->hold.wait_after_death = true;
    p->hold.pending = morvek_pc::morvek2::native::campaign::death::Pending{
        p->run, morvek_core::morvek2::campaign::destination::MissionFailed{}};
    updates(state, [&] { return p->step(0); });
}
BENCHMARK(BM_Morvek2PlaybackStepOwnCost);

void BM_Morvek2PlaybackLoadGameplay(benchmark::State& state) {
    auto p = playback_at(state, kArea);
    if (!p) return;
    p->loadout = morvek_pc::morvek2::native::campaign::Loadout{1};
    for (auto _ : state) {
        p->run.carry.inventory[0] = 0;  // the area asks for its starting inventory again
        const auto loaded = p->load_current();
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(p->content);
    }
}
BENCHMARK(BM_Morvek2PlaybackLoadGameplay)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The hosted first-game stage's audio -------------------------------------
// `dravel::Audio::step` once per director update, the only per-update work of
// a hosted stage's audio besides the content's tick: the update's sound
// requests heard by the focus (8 of them, at the player) into the pending
// list with the stage bank, and no music event.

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
