// Mesh preparation at mission load: damped subdivision of a 3,000-vertex
// part by three levels (192,000 vertices out), curved smoothing of the same
// part at four segments with skin influences, and one influence blend.
#include <benchmark/benchmark.h>

#include <limits>

#include "pc/visuals/refine.h"
#include "pc/visuals/smooth.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace refine = morvek_pc::visuals::refine;
namespace smooth = morvek_pc::visuals::smooth;
using morvek_pc::visuals::appearance::skin::Influence;

// 1,000 triangles: 2 × 25 × (21 − 1).
morvek_test::meshes::Mesh part() { return morvek_test::meshes::random_closed(1, 21, 25); }

std::vector<Influence> influences(size_t count) {
    std::vector<Influence> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back({{uint8_t(k % 15), uint8_t((k / 7) % 15), uint8_t((k / 3) % 15), 0}, {0.5f, 0.3f, 0.2f, 0}});
    return out;
}

void RefineThreeLevels(benchmark::State& state) {
    const auto source = part();
    auto source_influences = influences(source.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = source;
        auto skin = source_influences;
        state.ResumeTiming();
        size_t budget = 1 << 20;
        refine::refine(mesh, 3, 0.035f, budget, false, skin);
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["vertices_out"] = double(source.size() * 64);
}
BENCHMARK(RefineThreeLevels)->Unit(benchmark::kMillisecond);

void CurveFourSegments(benchmark::State& state) {
    const auto source = part();
    auto source_influences = influences(source.size());
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = source;
        auto skin = source_influences;
        state.ResumeTiming();
        smooth::curve_skinned(mesh, true, 4, 0.7f, std::numeric_limits<float>::infinity(), skin);
        benchmark::DoNotOptimize(mesh.data());
    }
}
BENCHMARK(CurveFourSegments)->Unit(benchmark::kMillisecond);

void InfluenceBlend(benchmark::State& state) {
    // Nine distinct joints, so the table sorts nine entries.
    const std::array<Influence, 3> three{Influence{{0, 1, 2, 3}, {0.4f, 0.3f, 0.2f, 0.1f}},
                                         Influence{{4, 5, 6, 0}, {0.5f, 0.3f, 0.2f, 0}},
                                         Influence{{7, 8, 1, 0}, {0.6f, 0.25f, 0.15f, 0}}};
    std::array<float, 3> factors{0.25f, 0.35f, 0.4f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(factors);
        benchmark::DoNotOptimize(Influence::blend(three, factors));
    }
}
BENCHMARK(InfluenceBlend);

}  // namespace
