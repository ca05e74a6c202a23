// The second game's render builder, which runs every display frame: one
// model of 2,000 triangles drawn as stage scenery (style 2) and through the
// indexed ramp path (style 4), each with the depth cue off and on, and the
// posed, grounded parts of a 15-part rig.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pc/morvek2/native/render/builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
using morvek_core::math::Matrix;
using morvek_test::meshes::PartMesh;

// A sheet of `triangles` triangles over a grid of shared corners, from 1,000
// to 7,000 units ahead, so part of it lies past a cue starting at 3,200.
PartMesh sheet(size_t triangles, float scale = 1.0f, int16_t number = 0, int16_t parent = -1) {
    const size_t columns = 20;
    const size_t rows = triangles / (2 * columns);
    std::vector<rm::Vertex> corners;
    for (size_t r = 0; r <= rows; ++r)
        for (size_t c = 0; c <= columns; ++c) {
            rm::Vertex v;
            v.position = {(float(c) - 10.0f) * 100.0f * scale, 300.0f * scale,
                          (1000.0f + float(r) * 6000.0f / float(rows)) * scale};
            v.color = {0.5f, 0.4f, 0.3f};
            v.flags = (r + c) % 2 ? rm::TEXTURED : 0;
            corners.push_back(v);
        }
    std::vector<std::array<uint32_t, 3>> list;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t a = r * uint32_t(columns + 1) + c, b = a + 1, d = a + uint32_t(columns + 1), e = d + 1;
            list.push_back({a, b, d});
            list.push_back({b, e, d});
        }
    return morvek_test::meshes::part_mesh(std::move(corners), std::move(list), number, parent);
}

void Morvek2RenderDeformedModel(benchmark::State& state) {
    const auto style = uint8_t(state.range(0));
    const bool cue = state.range(1) != 0;
    const PartMesh model = sheet(2000);
    morvek_pc::visuals::models::Meshes meshes;
    model.add_to(meshes);
    const auto identity = morvek_pc::visuals::models::identity(model.part.geometry);
    // The frame's lists come back from the last frame with their capacity.
    render::Builder b;
    if (cue) b.depth_cue = 200;  // 3,200 world units
    for (auto _ : state) {
        b.scenery.clear();
        b.surfaces.clear();
        b.mesh.clear();
        b.deformed_model(meshes, identity, Matrix::identity(), style, nullptr);
        benchmark::DoNotOptimize(b.mesh.vertices.data());
        benchmark::DoNotOptimize(b.scenery.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(Morvek2RenderDeformedModel)->ArgNames({"style", "cue"})->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1});

void Morvek2RenderParts(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    constexpr size_t kRig = 15;
    std::vector<PartMesh> rig;
    rig.reserve(kRig);
    for (size_t i = 0; i < kRig; ++i) rig.push_back(sheet(80, 0.02f, int16_t(i), int16_t(i == 0 ? -1 : (i - 1) / 2)));
    morvek_pc::visuals::models::Meshes meshes;
    std::vector<morvek_assets::model::Part> parts;
    for (auto& p : rig) {
        p.add_to(meshes);
        parts.push_back(std::move(p.part));
    }
    const Matrix root{math.rotate_yxz({0, 700, 0}), {500, 1200, 4000}};
    render::Builder b;
    for (auto _ : state) {
        b.mesh.clear();
        const auto drawn = b.parts(meshes, parts, kRig, root, math, true);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.mesh.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRig));
}
BENCHMARK(Morvek2RenderParts);

}  // namespace

// ---- The camera pass of a gameplay frame ------------------------------------
//
// The scene drawing's per-frame cost a player sees: `update_dynamic` and
// `draw_camera` of the synthetic stage with 40 actors of 15 box parts each
// (indexed, 180 triangles an actor), a weapon block each, a blob quad each
// and a sky layer, at 1280 × 720 on llvmpipe; beside it the main game's
// frame of the kit's full cast at the same size (its characters refilled,
// then the lit draw). Both wait for the GPU each frame.

#include "assets/morvek2/level.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/scene.h"
#include "pc/render_mesh/characters.h"
#include "pc/render_mesh/stage.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/renderer.h"
#include "tests/support/lit_frame.h"
#include "bench/mesa.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"

namespace {

constexpr morvek_pc::renderer::Size kSceneSize{1280, 720};
constexpr size_t kSceneActors = 40;

// An untextured box of six quads around (x, y, z), half extent h.
std::vector<rm::Vertex> box(int16_t x, int16_t y, int16_t z, int16_t h, std::array<uint8_t, 3> colour) {
    morvek_assets::model::Geometry g;
    for (int c = 0; c < 8; ++c)
        g.vertices.push_back({int16_t(x + ((c & 1) ? h : -h)), int16_t(y + ((c & 2) ? h : -h)),
                              int16_t(z + ((c & 4) ? h : -h))});
    const std::array<std::array<uint16_t, 4>, 6> sides{
        {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 6, 2}, {1, 5, 3, 7}, {4, 5, 0, 1}, {2, 3, 6, 7}}};
    for (const auto& side : sides) {
        auto face = morvek_test::polygon_face(0b010, {side[0], side[1], side[2], side[3]});
        for (auto& corner : face.corners) corner.colour = colour;
        g.faces.push_back(face);
    }
    std::vector<rm::Vertex> out;
    rm::append_geometry(out, std::vector<morvek_assets::model::Geometry>{g}, Matrix::identity(), nullptr);
    return out;
}

render::Geometry crowd() {
    render::Geometry g;
    g.scenery = morvek_test::synthetic_stage();
    for (size_t a = 0; a < kSceneActors; ++a) {
        const auto x = int16_t(-1800 + int(a % 8) * 500);
        const auto z = int16_t(1500 + int(a / 8) * 1000);
        for (int16_t part = 0; part < 15; ++part) {
            const auto v = box(int16_t(x + (part % 3) * 60), int16_t(100 + (part / 3) * 90), z, 40, {180, 120, 90});
            for (size_t t = 0; t + 3 <= v.size(); t += 3) g.mesh.extend_triangles({v[t], v[t + 1], v[t + 2]});
        }
        const auto weapon = box(int16_t(x + 150), 300, z, 30, {200, 200, 210});
        g.scenery_objects.insert(g.scenery_objects.end(), weapon.begin(), weapon.end());
        const auto blob = box(x, 595, z, 120, {20, 20, 20});
        g.effects.vertices.insert(g.effects.vertices.end(), blob.begin(), blob.begin() + 6);
    }
    g.effects.batches = {{{0, uint32_t(g.effects.vertices.size())}, 1}};
    morvek_pc::render_effects::Geometry sky;
    sky.vertices = box(0, -1200, 6800, 600, {120, 140, 220});
    sky.batches = {{{0, uint32_t(sky.vertices.size())}, 0}};
    g.background.push_back(std::move(sky));
    return g;
}

void Morvek2RenderScenePass(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    morvek_test::LitFrame frame(gl->adapter, kSceneSize, morvek_test::stage_vram());
    frame.renderer.configure(morvek_pc::settings::Graphics{});
    morvek_assets::morvek2::level::Level level;
    level.draw_distance = 8000;
    const render::Geometry source = crowd();
    render::Geometry first = source;
    render::SceneDrawing scene = render::SceneDrawing::create(first, frame.renderer, level);
    const glm::mat4 clip = render::game_projection(Matrix::identity(), 1280.0f / 720.0f);
    for (auto _ : state) {
        state.PauseTiming();
        render::Geometry next = source;
        state.ResumeTiming();
        scene.update_dynamic(next, frame.renderer);
        if (!scene.draw_camera(clip, frame.view, frame.renderer).ok()) return state.SkipWithError("draw failed");
        frame.renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
    state.counters["triangles"] = double(scene.characters.indices.size() / 3 + source.scenery.size() / 3);
}
BENCHMARK(Morvek2RenderScenePass)->Unit(benchmark::kMillisecond);

void Morvek2RenderMainGameFrame(benchmark::State& state) {
    const auto* gl = morvek_bench::mesa(state);
    if (!gl) return;
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    morvek_test::LitFrame frame(gl->adapter, kSceneSize, game.assets.vram);
    frame.renderer.configure(morvek_pc::settings::Graphics{});
    auto stage = frame.renderer.upload(rm::stage(game, game.math, nullptr));
    auto characters = frame.renderer.upload({});
    auto effects = frame.renderer.upload_effects({});
    const glm::mat4 clip = morvek_pc::renderer::game_camera(game.view, 1280.0f / 720.0f);
    size_t triangles = 0;
    for (auto _ : state) {
        std::vector<rm::Vertex> cast = rm::characters(game, nullptr);
        triangles = cast.size() / 3;
        frame.renderer.update_mesh(characters, cast);
        if (!frame.renderer.draw_lit(frame.view, clip, {{&stage}, {&characters}, {}}, &effects, {}, {}).ok())
            return state.SkipWithError("draw failed");
        frame.renderer.device.poll(morvek_pc::gpu::PollMode::Wait);
    }
    state.counters["character_triangles"] = double(triangles);
}
BENCHMARK(Morvek2RenderMainGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
