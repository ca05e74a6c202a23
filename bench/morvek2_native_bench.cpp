// ---- Randomizer runs and snapshots of the native campaign ------------------
// `Active::replenish` runs after every gameplay update of a run with
// unlimited items: its cost is a share of the session's update budget.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/morvek2/native/randomizer.h"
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
