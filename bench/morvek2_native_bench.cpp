// ---- Randomizer runs and snapshots of the native campaign ------------------
// `Active::replenish` runs after every gameplay update of a run with
// unlimited items: its cost is a share of the session's update budget.
// `Playback::snapshot` and its serialisation over the world fixture's busy
// World: the first cost of a save state and of every rewind frame. The
// borrowed snapshot copies no World; beside it the same bytes from a deep
// copy of the playback (its session included), which is what a copying
// snapshot would pay.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/randomizer.h"
#include "tests/support/morvek2_campaign.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace native = morvek_pc::morvek2::native;

void BM_Morvek2RandomizerReplenish(benchmark::State& state) {
    morvek_core::morvek2::world::World world = morvek_test::busy_world();
    native::randomizer::Active active;
    active.run.document.rules.infinite_items = true;
    active.plan.inventory.assign(native::randomizer::kLoadoutEntries, native::randomizer::kUnlimited);
    if (!world.player()) {
        state.SkipWithError("The busy world has no player");
        return;
    }
    for (auto _ : state) {
        world.player()->inventory.counts[4] = 1;
        active.replenish(world);
        benchmark::DoNotOptimize(world.player()->inventory.counts[4]);
    }
}
BENCHMARK(BM_Morvek2RandomizerReplenish);

}  // namespace

namespace {

namespace campaign = morvek_pc::morvek2::native::campaign;

campaign::Playback busy_playback() {
    campaign::Playback p = morvek_test::randomizer_playback();
    auto& session = std::get<campaign::content::Gameplay>(p.content.value).session;
    session.world = morvek_test::busy_world();
    return p;
}

// Each iteration's snapshot bytes of the playback `take` gives.
template <class Take>
void snapshot_bytes(benchmark::State& state, Take take) {
    const campaign::Playback p = busy_playback();
    size_t bytes = 0;
    for (auto _ : state) {
        if (!take(p, bytes)) {
            state.SkipWithError("The snapshot was refused");
            break;
        }
    }
    state.counters["bytes"] = double(bytes);
}

bool serialise(const campaign::Playback& p, size_t& bytes) {
    auto taken = p.snapshot();
    if (!taken.ok()) return false;
    const auto encoded = campaign::state::serialise(taken.value());
    bytes = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
    return true;
}

void BM_Morvek2CampaignSnapshotBorrowed(benchmark::State& state) { snapshot_bytes(state, serialise); }
BENCHMARK(BM_Morvek2CampaignSnapshotBorrowed);

void BM_Morvek2CampaignSnapshotDeepCopy(benchmark::State& state) {
    snapshot_bytes(state, [](const campaign::Playback& p, size_t& bytes) {
        const campaign::Playback copy = p;  // the World and the assets with it
        return serialise(copy, bytes);
    });
}
BENCHMARK(BM_Morvek2CampaignSnapshotDeepCopy);

}  // namespace
