// The scenery's packet count of one update on a synthetic full stage: about
// 2,000 faces on 100 objects around a camera that turns and moves, with
// the drawing record's effects and sample; and building the construction.
#include <benchmark/benchmark.h>

#include "core/construction.h"
#include "core/drawing.h"
#include "tests/support/math_tables.h"

namespace {

using namespace morvek_core;
using morvek_assets::model::Corner;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::stage::MissionAssets;
using morvek_assets::stage::Parts;
using morvek_assets::stage::Placement;
using math::Matrix;

const math::Math& tables() {
    static const math::Math m = math::Math::create(morvek_test::synthetic_math_tables()).value();
    return m;
}

// A wall of 6 × 5 vertices, 2,000 units square, with 20 unlit faces: quads
// and triangles of every kind.
Geometry wall(uint32_t seed) {
    Geometry g;
    for (int16_t row = 0; row < 5; ++row)
        for (int16_t column = 0; column < 6; ++column)
            g.vertices.push_back({int16_t(column * 400 - 1000), int16_t(row * 500 - 2000), int16_t((column * row * 37) % 200)});
    for (uint16_t row = 0; row < 4; ++row)
        for (uint16_t column = 0; column < 5; ++column) {
            const uint16_t a = uint16_t(row * 6 + column);
            const uint8_t kind = uint8_t((seed + row * 5 + column) & 7);
            Face f;
            f.mode = uint8_t(0x20 | (kind << 2));
            f.flags = 1;
            const std::vector<uint16_t> corners =
                (kind & 2) ? std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 6), uint16_t(a + 7)}
                           : std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 6)};
            for (uint16_t v : corners) {
                Corner c;
                c.vertex = v;
                f.corners.push_back(c);
            }
            g.faces.push_back(f);
        }
    return g;
}

struct Stage {
    MissionAssets assets;
    scene::Scene scene;
    construction::Construction construction;
    drawing::Drawing drawing;
    effects::Effects effects;
    int32_t counter = 0;

    Stage() {
        Parts objects, map;
        for (uint32_t i = 0; i < 10; ++i) {
            Part p;
            p.number = int16_t(i);
            p.geometry = {wall(i)};
            objects.push_back(p);
        }
        // 60 placed objects and 40 map parts, spread over about 50,000 units.
        std::vector<Placement> placements;
        uint32_t s = 12345;
        auto next = [&s] {
            s = s * 1103515245u + 12345u;
            return (s >> 16) & 0x7FFF;
        };
        for (uint32_t i = 0; i < 60; ++i) {
            const int32_t x = int32_t(next() % 50000) - 25000;
            const int32_t z = int32_t(next() % 50000) - 25000;
            const int32_t yaw = int32_t(next() % 4096);
            placements.push_back({i % 10, i >= 10, {x, -int32_t(next() % 3000), z}, yaw});
        }
        for (uint32_t i = 0; i < 40; ++i) {
            Part p;
            p.parent = -int16_t(100 + next() % 100);
            p.offset = {int16_t(int32_t(next() % 5000) - 2500), 0, int16_t(int32_t(next() % 5000) - 2500)};
            p.geometry = {wall(i + 3)};
            map.push_back(p);
        }
        assets.objects = std::make_shared<const Parts>(std::move(objects));
        assets.map = std::make_shared<const Parts>(std::move(map));
        assets.placements = std::move(placements);
        assets.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(
            morvek_assets::stage::NumberedModels{{drawing::kShadowModel, {wall(0)}}, {drawing::kHookModel, {wall(1)}}});
        construction = construction::Construction::create(assets, scene, tables()).value();

        for (int i = 0; i < 6; ++i) effects.shadows.push_back({0, {i * 300, 0, 2000 + i * 500}, {0, 0, 0}, 1024});
        effects.wires.resize(1);
        effects.wires[0].segments.resize(12);
        Matrix hook;
        hook.translation = {0, -500, 3000};
        effects.wires[0].drawn_hook = std::pair{hook, false};
        effects.drawings.resize(40);
        effects.fades.resize(1);
        effects.texture_moves.resize(4);
    }

    // One update's budget, the camera circling the middle of the stage.
    uint32_t update() {
        const int16_t yaw = int16_t((counter * 23) & 4095);
        camera::Camera cam;
        cam.position = {(counter * 97) % 8000 - 4000, -1500, (counter * 61) % 8000 - 4000};
        cam.view.rotation = tables().rotate_yxz({0, yaw, 0});
        cam.view.translation = cam.view.apply_large({-cam.position.x, -cam.position.y, -cam.position.z});

        drawing.step = drawing::Step::Normal;
        drawing.bytes = 0;
        drawing.far = true;
        drawing.bytes += construction.packets(assets, scene, cam, drawing.subdivision).value();
        (void)drawing.effects(effects, assets, tables(), cam.view);
        drawing.finish(counter);
        scene.finish_tick();
        ++counter;
        return drawing.bytes;
    }
};

void BM_StageUpdate(benchmark::State& state) {
    Stage stage;
    uint64_t bytes = 0;
    uint64_t updates = 0;
    for (auto _ : state) {
        bytes += stage.update();
        ++updates;
    }
    state.SetItemsProcessed(int64_t(updates));
    state.counters["bytes_per_update"] = double(bytes) / double(updates ? updates : 1);
}
BENCHMARK(BM_StageUpdate);

// The 100 objects of one select, all visible, counted without the far stop.
void BM_NearestBucketCount(benchmark::State& state) {
    const Geometry g = wall(5);
    Matrix m;
    m.translation = {0, 500, 2600};
    uint32_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (int i = 0; i < 100; ++i) total += packets::kGameSubdivision.count(g, m, 2).value();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    state.counters["bytes"] = total;
}
BENCHMARK(BM_NearestBucketCount);

void BM_ConstructionCreate(benchmark::State& state) {
    const Stage stage;
    for (auto _ : state) {
        scene::Scene scene;
        benchmark::DoNotOptimize(construction::Construction::create(stage.assets, scene, tables()).value());
    }
}
BENCHMARK(BM_ConstructionCreate);

}  // namespace
