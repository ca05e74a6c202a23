// Environment visuals at a stage load and per displayed frame.
// Lamps: the kit stage's emitters built at stage load and their light
// sources each frame.
// Water: the flags and curving of a 50,000-vertex stage mesh with two
// waterfalls at the finest detail and the spray edges of that stage (both
// waited for at a stage load), and the spray of 32 edges in range (per
// frame, against the 33 ms frame). Vegetation: 200 cards among a floor
// rebuilt at foliage 2 and at 4 (canopies and stalks), a stage load's
// share; and a plant variant over 100,000 vertices, per drawn instance.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include <glm/mat4x4.hpp>

#include "core/game/game.h"
#include "pc/settings/water.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/vegetation/botanical.h"
#include "pc/visuals/water.h"
#include "tests/support/material_builder.h"
#include "tests/support/mission_kit.h"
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

// A level floor of 100-unit squares, and two sheets 5,000 tall of 10 × 10
// squares (600 vertices each; curved, their open edges stay over 30 long):
// 50,004 vertices in all.
std::vector<Vertex> stage() {
    morvek_test::VertexBuilder b;
    b.material(2);
    for (int i = 0; i < 8134; ++i) {
        const float x = float(i % 100) * 100, z = float(i / 100) * 100;
        b.quad({x, 0, z}, {x + 100, 0, z}, {x + 100, 0, z + 100}, {x, 0, z + 100});
    }
    b.material(1);
    for (const float z0 : {-3000.0f, -12000.0f})
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 10; ++col) {
                const float x = float(col) * 500, y = -5000 + float(row) * 500;
                b.quad({x, y, z0}, {x + 500, y, z0}, {x + 500, y + 500, z0}, {x, y + 500, z0});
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

namespace stage_vegetation {

namespace vegetation = morvek_pc::visuals::vegetation;
using morvek_pc::render_mesh::Vertex;

// Material 1 a leaves texture, 2 a bamboo texture (stalks in four runs of
// its 16 columns), both opaque green where painted.
std::vector<morvek_pc::visuals::models::Material> materials() {
    morvek_pc::visuals::pixels::Image leaves{16, 16, {}}, stalks{16, 16, {}};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            leaves.pixels.insert(leaves.pixels.end(), {90, 180, 70, 255});
            stalks.pixels.insert(stalks.pixels.end(), {90, 180, 70, uint8_t(x % 4 < 2 ? 255 : 0)});
        }
    return {morvek_test::own_material("06b6b314f7b4dfb80bfd1fdb4ae30c99", leaves),
            morvek_test::own_material("106895afd79ec1151600db3fa47efb3e", stalks)};
}

// 200 upright cards 600 wide and 1,200 tall, two triangles each, every
// fifth of bamboo, among 20,000 plain floor vertices.
std::vector<Vertex> cards() {
    morvek_test::VertexBuilder b;
    b.material(3);
    for (int i = 0; i < 3334; ++i) {
        const float x = float(i % 60) * 100, z = float(i / 60) * 100;
        b.quad({x, 0, z}, {x + 100, 0, z}, {x + 100, 0, z + 100}, {x, 0, z + 100});
    }
    for (int i = 0; i < 200; ++i) {
        const float x = float(i % 20) * 800, z = float(i / 20) * 800;
        b.material(i % 5 == 0 ? 2 : 1).uv({0, 0}, {15, 0}, {15, 15});
        b.quad({x, -1200, z}, {x + 600, -1200, z}, {x + 600, 0, z}, {x, 0, z});
    }
    return b.build();
}

void VegetationPrepareCards(benchmark::State& state) {
    const auto source = cards();
    auto mats = materials();
    mats.push_back(morvek_test::own_material("00000000000000000000000000000000", morvek_test::image(2, 2)));
    const auto rules = vegetation::rules({}, false);
    const auto foliage = uint16_t(state.range(0));
    size_t out = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = source;
        uint64_t budget = morvek_pc::visuals::models::kVegetationBudget;
        state.ResumeTiming();
        vegetation::prepare(mesh, mats, rules, foliage, budget);
        benchmark::DoNotOptimize(mesh.data());
        out = mesh.size();
    }
    state.counters["in"] = double(source.size());
    state.counters["out"] = double(out);
}
BENCHMARK(VegetationPrepareCards)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void VegetationVariantVertices(benchmark::State& state) {
    std::vector<Vertex> tree(100000);
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i].position = {float(i % 100) - 50, -float(i % 997), float(i % 89) - 44};
        tree[i].normal = {0, 0, -1};
    }
    const auto variant = vegetation::botanical::Shape::create(tree).variant(1000, 200, 5000);
    for (auto _ : state) {
        auto posed = tree;
        for (Vertex& v : posed) variant.vertex(v);
        benchmark::DoNotOptimize(posed.data());
    }
    state.counters["vertices"] = double(tree.size());
}
BENCHMARK(VegetationVariantVertices)->Unit(benchmark::kMillisecond);

}  // namespace stage_vegetation

namespace stage_lamps {

namespace lights = morvek_pc::visuals::lights;
using morvek_core::game::Game;

constexpr int kLamps = 40;
constexpr size_t kDoors = 5;  // two leaves each

// The full-cast kit (its 30 guards, the heroes and the story actors) after
// a second of play, with its lantern placed 40 times and five doors whose
// second leaf is the lantern.
Game lamp_stage() {
    morvek_test::MissionKit kit(true);
    constexpr int16_t kLanternRecord = 2;
    for (int i = 1; i < kLamps; ++i)
        kit.disc.con.clone(kLanternRecord, {1000 + 1500 * (i % 8), 0, -2000 - 2500 * (i / 8)}, 256 * i);
    auto game = kit.game(1);
    if (!game.ok()) {
        std::cerr << "lamp stage: " << game.error() << "\n";
        std::abort();
    }
    Game g = std::move(game).value();
    // A second of play: the cast posed and drawn.
    for (int i = 0; i < 30; ++i)
        if (!g.step(0).ok()) std::abort();
    g.assets.misc.edit().hinged = {morvek_assets::misc::Hinged{{0, 1}, 1000}};
    g.misc.objects.clear();
    for (size_t i = 0; i < kDoors; ++i) {
        morvek_core::misc::Object door;
        door.position = {int32_t(2000 * i), 0, -3000};
        door.kind = morvek_assets::misc::kind::HingedPrimary{int16_t(512 * i), 0};
        g.misc.objects.push_back(door);
    }
    return g;
}

const Game& shared_stage() {
    static const Game g = lamp_stage();
    return g;
}

void BM_LampEmittersBuild(benchmark::State& state) {
    const Game& g = shared_stage();
    const morvek_pc::visuals::pack::Pack pack;
    size_t placed = 0;
    for (auto _ : state) {
        auto emitters = lights::Emitters::build(g, pack, false);
        placed = emitters.stage_sources.size();
        benchmark::DoNotOptimize(emitters);
    }
    state.counters["lamps"] = double(placed);
}
BENCHMARK(BM_LampEmittersBuild)->Unit(benchmark::kMillisecond);

void BM_LampSourcesPresented(benchmark::State& state) {
    const Game& g = shared_stage();
    const auto emitters = lights::Emitters::build(g, morvek_pc::visuals::pack::Pack{}, false);
    morvek_pc::visuals::interpolation::Frame frame;
    frame.parts = morvek_pc::visuals::interpolation::Snapshot::create(g).parts;
    size_t count = 0;
    for (auto _ : state) {
        auto sources = emitters.sources_presented(g, &frame);
        count = sources.size();
        benchmark::DoNotOptimize(sources);
    }
    state.counters["sources"] = double(count);
    state.counters["characters"] = double(g.roster.live.size());
}
BENCHMARK(BM_LampSourcesPresented)->Unit(benchmark::kMicrosecond);

}  // namespace stage_lamps

}  // namespace
