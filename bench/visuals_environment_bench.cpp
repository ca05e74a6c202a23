// Environment visuals at a stage load and per displayed frame.
// Water: the flags and curving of a 50,000-vertex stage mesh with two
// waterfalls at the finest detail and the spray edges of that stage (both
// waited for at a stage load), and the spray of 32 edges in range (per
// frame, against the 33 ms frame).
#include <benchmark/benchmark.h>

#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/settings/water.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/water.h"
#include "tests/support/material_builder.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace stage_water {

namespace water = morvek_pc::visuals::water;
using morvek_pc::render_mesh::Vertex;

// Material 1 the built-in waterfall texture, 2 a plain floor.
std::vector<morvek_pc::visuals::models::Material> materials() {
    return {morvek_test::own_material("5c0f6524170fbf682675e1f2e19ec80c", morvek_test::image(2, 2)),
            morvek_test::own_material("00000000000000000000000000000000", morvek_test::image(2, 2))};
}

// A level floor of 100-unit squares, and two sheets 2,000 tall of 10 × 10
// squares (600 vertices each) hanging from it: 50,004 vertices in all.
std::vector<Vertex> stage() {
    morvek_test::VertexBuilder b;
    b.material(2);
    for (int i = 0; i < 8134; ++i) {
        const float x = float(i % 100) * 100, z = float(i / 100) * 100;
        b.quad({x, 0, z}, {x + 100, 0, z}, {x + 100, 0, z + 100}, {x, 0, z + 100});
    }
    b.material(1);
    for (const float z0 : {-3000.0f, -9000.0f})
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 10; ++col) {
                const float x = float(col) * 200, y = -2000 + float(row) * 200;
                b.quad({x, y, z0}, {x + 200, y, z0}, {x + 200, y + 200, z0}, {x, y + 200, z0});
            }
    return b.build();
}

morvek_pc::settings::water::Water finest() {
    morvek_pc::settings::water::Water w;
    w.enabled = true;
    w.detail = 2;
    w.spray = 100;
    return w;
}

void WaterPrepareStage(benchmark::State& state) {
    const auto source = stage();
    const auto mats = materials();
    const auto rules = water::rules({}, false);
    size_t out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = source;
        uint64_t budget = morvek_pc::visuals::models::kWaterBudget;
        state.ResumeTiming();
        water::prepare(mesh, mats, rules, finest(), budget);
        benchmark::DoNotOptimize(mesh.data());
        out = mesh.size();
    }
    state.counters["in"] = double(source.size());
    state.counters["out"] = double(out);
}
BENCHMARK(WaterPrepareStage)->Unit(benchmark::kMillisecond);

std::vector<Vertex> prepared() {
    auto mesh = stage();
    uint64_t budget = morvek_pc::visuals::models::kWaterBudget;
    water::prepare(mesh, materials(), water::rules({}, false), finest(), budget);
    return mesh;
}

void WaterSprayCreate(benchmark::State& state) {
    const auto mesh = prepared();
    size_t edges = 0;
    for (auto _ : state) {
        const auto spray = water::Spray::create(mesh);
        edges = spray.edges.size();
        benchmark::DoNotOptimize(spray.edges.data());
    }
    state.counters["vertices"] = double(mesh.size());
    state.counters["edges"] = double(edges);
}
BENCHMARK(WaterSprayCreate)->Unit(benchmark::kMillisecond);

void WaterSprayFrame(benchmark::State& state) {
    // 40 side edges 1,000 long within reach, of which 32 are drawn.
    water::Spray spray;
    for (int k = 0; k < 40; ++k)
        spray.edges.push_back({{float(200 * k), -1000, 3000}, {float(200 * k), 0, 3000}, false});
    const glm::mat4 camera(1.0f);
    const auto settings = finest();
    float time = 0;
    size_t vertices = 0;
    for (auto _ : state) {
        const auto g = spray.geometry(time, camera, settings);
        vertices = g.vertices.size();
        benchmark::DoNotOptimize(g.vertices.data());
        time += 1.0f / 60.0f;
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(WaterSprayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace stage_water

}  // namespace
