// Floor queries per second on a synthetic 4,095-row area map: every row is an
// indexed layer of 4 x 4 surfaces over the same 1,000 x 1,000 terrain units,
// one layer every 4 height units, so a query crosses a few layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/terrain.h"
#include "tests/support/acm_writer.h"

namespace {

using namespace morvek_core::terrain;
using V = Vector3<int32_t>;

const AreaMap& shared_map() {
    static const AreaMap map = morvek_test::layered_map();
    return map;
}

std::vector<V> points(bool walk) {
    std::vector<V> out;
    uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF; };
    V p{5000, 0, 5000};
    for (int i = 0; i < 4096; ++i) {
        if (walk) {
            p.x = std::clamp<int32_t>(p.x + int32_t(next() % 61) - 30, 0, 9999);
            p.z = std::clamp<int32_t>(p.z + int32_t(next() % 61) - 30, 0, 9999);
            p.y = std::clamp<int32_t>(p.y + int32_t(next() % 41) - 20, -80000, 80000);
        } else {
            p = {int32_t(next() % 10000), int32_t(next() % 160000) - 80000, int32_t(next() % 10000)};
        }
        out.push_back(p);
    }
    return out;
}

// One cursor that follows a walking actor.
void BM_TerrainLevelWalking(benchmark::State& state) {
    const AreaMap& map = shared_map();
    const auto path = points(true);
    Cursor cursor(map);
    size_t i = 0;
    for (auto _ : state) {
        auto r = level(map, cursor, path[i++ & 4095], uint16_t(state.range(0)));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainLevelWalking)->Arg(0)->Arg(kRaisedStart)->Arg(0x19);

// A fresh cursor per query at scattered points: the search walks the layers
// from the first one.
void BM_TerrainLevelScattered(benchmark::State& state) {
    const AreaMap& map = shared_map();
    const auto spots = points(false);
    size_t i = 0;
    for (auto _ : state) {
        Cursor cursor(map);
        auto r = level(map, cursor, spots[i++ & 4095], 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainLevelScattered);

void BM_TerrainProbe(benchmark::State& state) {
    const AreaMap& map = shared_map();
    const auto path = points(true);
    Cursor cursor(map);
    size_t i = 0;
    for (auto _ : state) {
        auto r = vector(map, cursor, path[i++ & 4095], 150, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TerrainProbe);

}  // namespace
