// The HD-pack template of the kit's full-cast mission: the whole export into
// a new folder (what a user waits for) and the texture-usage collection
// alone.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/asset_export/export.h"
#include "pc/asset_export/usage.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"

namespace {

namespace exports = morvek_pc::visuals::exports;

void BM_TemplateExport(benchmark::State& state) {
    const auto& game = morvek_test::MissionKit::shared(true);
    const morvek_test::TempDir dir;
    std::ostringstream summary;
    // Catches what the export prints, which would otherwise mix with the benchmark's report; the
    // label below is cut from it.
    auto* const saved = std::cout.rdbuf(summary.rdbuf());
    size_t run = 0;
    for (auto _ : state) {
        // Each iteration gets its own folder, run0 to run2, so none writes over an earlier export.
        const auto status = exports::write(game, dir / morvek_assets::format("run{}", run++));
        if (!status.ok()) state.SkipWithError(status.error().c_str());
    }
    // Must happen before `summary` is destroyed, or std::cout would keep a dangling buffer. A
    // return from inside the loop would skip it.
    std::cout.rdbuf(saved);
    // Cuts at the first " to ", so the label comes from the first export; if there is none, the
    // whole text is used.
    state.SetLabel(summary.str().substr(0, summary.str().find(" to ")));
}
BENCHMARK(BM_TemplateExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextureUsageCollect(benchmark::State& state) {
    const auto& game = morvek_test::MissionKit::shared(true);
    // Worked out once outside the loop, so only the collection is timed.
    const auto regions = exports::texture_regions(game.assets);
    for (auto _ : state) {
        auto details = exports::usage::collect(game, regions);
        if (!details.ok()) state.SkipWithError(details.error().c_str());
        benchmark::DoNotOptimize(details);
    }
}
BENCHMARK(BM_TextureUsageCollect)->Unit(benchmark::kMillisecond);

}  // namespace
