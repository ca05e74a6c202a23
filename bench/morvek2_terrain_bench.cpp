// Second-game terrain queries: a floor query answered by the cursor's
// remembered rectangle, a fresh search through a cell of 64 surfaces, the
// imported-stage branch, a 5000-unit sight segment, a 12-step traversal and
// the actor's five-query probe. These run several times per actor per update.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/terrain/terrain.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_core::morvek2::terrain;
using morvek_core::math::Vector3;

// 64 surfaces stacked 10 apart, each shape 01 with one sub-cell open, so a
// search from the top goes through most of the list.
Collision layered_cell() {
    std::vector<morvek_assets::terrain::Node> surfaces;
    for (int i = 0; i < 64; ++i)
        surfaces.push_back(morvek_test::flat_node(0, 0, 100, 100, int16_t(i * 10 - 640), morvek_test::kPlainFloor,
                                                  i == 63 ? 0xFFFF : 0xFFFE));
    return morvek_test::stage_grid({.cells = {surfaces}});
}

void BM_Morvek2LevelCachedShortcut(benchmark::State& state) {
    const Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Flat);
    Cursor cursor;
    (void)level(grid, cursor, {500, -100, 500}, Lookup::Cached);
    for (auto _ : state) {
        auto answer = level(grid, cursor, {500, -100, 500}, Lookup::Cached);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2LevelCachedShortcut);

void BM_Morvek2LevelFresh64(benchmark::State& state) {
    const Collision grid = layered_cell();
    Cursor cursor;
    for (auto _ : state) {
        auto answer = level(grid, cursor, {100, -7000, 100}, Lookup::Fresh);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2LevelFresh64);

void BM_Morvek2LevelImported(benchmark::State& state) {
    const Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
    Cursor cursor;
    for (auto _ : state) {
        auto answer = level(grid, cursor, {500, -100, 500}, Lookup::Cached);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2LevelImported);

void BM_Morvek2Segment5000(benchmark::State& state) {
    // Eight cells of 1000 units in a row, so the walk crosses into new cells.
    morvek_test::StageGrid row{.columns = 8};
    for (int c = 0; c < 8; ++c)
        row.cells.push_back({morvek_test::flat_node(int16_t(c * 100), 0, int16_t(c * 100 + 100), 100, 0,
                                                    morvek_test::kPlainFloor)});
    const Collision wide = morvek_test::stage_grid(row);
    const auto& math = morvek_test::synthetic_math();
    Cursor cursor;
    for (auto _ : state) {
        auto answer = segment(wide, cursor, {100, -100, 500}, {5000, 0, 0}, math);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2Segment5000);

void BM_Morvek2Traverse12(benchmark::State& state) {
    const Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Flat);
    const auto& math = morvek_test::synthetic_math();
    Cursor cursor;
    for (auto _ : state) {
        Vector3<int32_t> point{100, -100, 100};
        auto answer = traverse(grid, cursor, point, {100, 0, 60}, 12, math);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2Traverse12);

void BM_Morvek2ProbeSample(benchmark::State& state) {
    const Collision grid = morvek_test::terrain_stage(morvek_test::TerrainStage::Flat);
    morvek_assets::morvek2::collision::Rules rules;
    rules.group_pairs = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    Cursor cursor;
    probe::Probe p;
    for (auto _ : state) {
        auto done = p.sample(grid, cursor, rules, {1000, -100, 1000}, 150, false, false);
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2ProbeSample);

}  // namespace
