// The scenery's packet count of one update on a synthetic full stage: about
// 2,000 faces on 100 objects around a camera that turns and moves, with
// the drawing record's effects and sample; and building the construction.
#include <benchmark/benchmark.h>

#include "core/construction.h"
#include "core/drawing.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"

namespace {

using namespace morvek_core;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::stage::MissionAssets;
using morvek_assets::stage::Parts;
using morvek_assets::stage::Placement;
using math::Matrix;

const math::Math& tables() { return morvek_test::synthetic_math(); }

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
            const std::vector<uint16_t> corners =
                (kind & 2) ? std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 6), uint16_t(a + 7)}
                           : std::vector<uint16_t>{a, uint16_t(a + 1), uint16_t(a + 6)};
            g.faces.push_back(morvek_test::polygon_face(kind, corners));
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

    // Objects spread over a square `spread` units wide around the origin.
    explicit Stage(int32_t spread = 50000) {
        Parts objects, map;
        for (uint32_t i = 0; i < 10; ++i) {
            Part p;
            p.number = int16_t(i);
            p.geometry = {wall(i)};
            objects.push_back(p);
        }
        // 60 placed objects and 40 map parts.
        std::vector<Placement> placements;
        uint32_t s = 12345;
        auto next = [&s] {
            s = s * 1103515245u + 12345u;
            return (s >> 16) & 0x7FFF;
        };
        auto across = [&next](int32_t width) { return int32_t(int64_t(next()) * width / 32768) - width / 2; };
        for (uint32_t i = 0; i < 60; ++i) {
            const int32_t x = across(spread);
            const int32_t z = across(spread);
            const int32_t yaw = int32_t(next() % 4096);
            placements.push_back({i % 10, i >= 10, {x, -int32_t(next() % 3000), z}, yaw});
        }
        for (uint32_t i = 0; i < 40; ++i) {
            Part p;
            p.parent = -int16_t(100 + next() % 100);
            // Map offsets are scaled by 10.
            p.offset = {int16_t(across(spread / 10)), 0, int16_t(across(spread / 10))};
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

    // The camera of an update, turning and moving about the middle of the stage.
    static camera::Camera camera_at(int32_t counter) {
        const int16_t yaw = int16_t((counter * 23) & 4095);
        camera::Camera cam;
        cam.position = {(counter * 97) % 8000 - 4000, -1500, (counter * 61) % 8000 - 4000};
        cam.view.rotation = tables().rotate_yxz({0, yaw, 0});
        cam.view.translation = cam.view.apply_large({-cam.position.x, -cam.position.y, -cam.position.z});
        return cam;
    }

    // One update's budget.
    uint32_t update() {
        const camera::Camera cam = camera_at(counter);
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
    Stage stage(int32_t(state.range(0)));
    uint64_t bytes = 0;
    uint64_t updates = 0;
    for (auto _ : state) {
        bytes += stage.update();
        ++updates;
    }
    state.SetItemsProcessed(int64_t(updates));
    state.counters["bytes_per_update"] = double(bytes) / double(updates ? updates : 1);
    // How much of the stage the camera path sees, outside the timing.
    size_t seen = 0;
    for (int32_t i = 0; i < 256; ++i) seen += stage.construction.select(Stage::camera_at(i), stage.scene).value().size();
    state.counters["visible_objects"] = double(seen) / 256.0;
}
// Spread over 50,000 units the camera sees a part of the stage; over 12,000
// it sees most of what lies ahead.
BENCHMARK(BM_StageUpdate)->Arg(50000)->Arg(12000);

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

// One body part as the actors draw it, counted on the TMD path: a box of
// five quads, twenty vertices, in view, turning a little each count so that
// no two counts share a matrix; 300 of them make an update of the kit's
// mission with its guards in view.
void BM_TmdPartCount(benchmark::State& state) {
    Geometry g;
    for (int16_t f = 0; f < 5; ++f) {
        const auto first = uint16_t(g.vertices.size());
        for (int16_t c = 0; c < 4; ++c)
            g.vertices.push_back({int16_t((c & 1) * 120 - 60 + f * 7), int16_t((c >> 1) * 200 - 100), int16_t(f * 30 - 60)});
        g.faces.push_back(morvek_test::polygon_face(7, {first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3)}));
    }
    std::vector<Matrix> turns(512);
    for (size_t i = 0; i < turns.size(); ++i) {
        turns[i].rotation = tables().rotate_yxz({0, int16_t(i * 8), 0});
        turns[i].translation = {200, -300, 3000};
    }
    const bool far = state.range(0) != 0;
    uint32_t total = 0;
    size_t i = 0;
    for (auto _ : state) {
        total += packets::draw_tmd(g, turns[i++ % turns.size()], far).value();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g.vertices.size()));
}
BENCHMARK(BM_TmdPartCount)->Arg(0)->Arg(1);

void BM_ConstructionCreate(benchmark::State& state) {
    const Stage stage;
    for (auto _ : state) {
        scene::Scene scene;
        benchmark::DoNotOptimize(construction::Construction::create(stage.assets, scene, tables()).value());
    }
}
BENCHMARK(BM_ConstructionCreate);

}  // namespace
