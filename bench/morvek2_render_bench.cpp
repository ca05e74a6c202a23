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

// ---- The session's model set ----------------------------------------------
// What a player waits for when an area starts (the whole set of the
// fixture's assets with four rigs, on Mesa), and the loose items of a full
// display frame (64 entries).

#include <string>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

morvek_pc::settings::Graphics model_set_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    return graphics;
}

void Morvek2RenderModelSet(benchmark::State& state) {
    std::string why_not;
    const auto* gl = morvek_test::gl_device(morvek_pc::gpu::Profile::Full, &why_not);
    if (!gl) {
        state.SkipWithError(("no GL device: " + why_not).c_str());
        return;
    }
    auto assets = morvek_test::render_assets();
    // Four rigs: the fixture's two and two more of fifteen parts.
    for (const char* name : {"guard", "captain"})
        assets.rigs.emplace(name, morvek_assets::morvek2::characters::Rig{.parts = morvek_test::render_rig(15),
                                                                          .vram = morvek_test::stage_vram()});
    const auto world = morvek_test::render_world(assets);
    auto renderer = morvek_pc::renderer::Renderer::create(gl->adapter, {64, 64},
                                                          morvek_pc::gpu::TextureFormat::Rgba8Unorm, *assets.level.vram);
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error().c_str());
        return;
    }
    const auto graphics = model_set_graphics();
    for (auto _ : state) {
        auto models = render::Models::create(assets, world, graphics, *renderer);
        if (!models.ok()) state.SkipWithError(models.error().c_str());
        benchmark::DoNotOptimize(models);
    }
}
BENCHMARK(Morvek2RenderModelSet)->Unit(benchmark::kMillisecond);

void Morvek2RenderLooseItems(benchmark::State& state) {
    namespace items = morvek_core::morvek2::items;
    auto assets = morvek_test::render_assets();
    auto world = morvek_test::render_world(assets);
    render::Models models;
    std::vector<render::ModelSource> list;
    for (const auto& [number, parts] : assets.items.models)
        for (auto& s : render::sources("items/" + std::to_string(number), parts, 4)) list.push_back(std::move(s));
    models.items = render::build(assets.items.vram, std::move(list), model_set_graphics()).value();
    for (size_t i = 0; i < 64; ++i) {
        items::State state_of;
        switch (i % 4) {
            case 0: state_of = items::pickup::Pickup{.item = 7}; break;
            case 1: state_of = items::projectile::Projectile{.rotation = {0, int16_t(i * 64), 0}}; break;
            case 2: state_of = items::arrow::Arrow{.flame = true}; break;
            default: state_of = items::mine::Mine{}; break;
        }
        std::visit([&](auto& item) {
            if constexpr (requires { item.transform; }) item.transform.translation = {int32_t(i * 50), 0, 3000};
            if constexpr (requires { item.flight; }) item.flight.position = {int32_t(i * 50), 0, 3000};
        }, state_of);
        world.items.entries.push_back(items::Entry{.model = i, .state = std::move(state_of)});
    }
    render::Builder b;
    for (auto _ : state) {
        b.mesh.clear();
        b.surfaces.clear();
        const auto drawn = models.loose_items(world, assets, world.scene, b);
        benchmark::DoNotOptimize(drawn.ok());
        benchmark::DoNotOptimize(b.mesh.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(Morvek2RenderLooseItems);

}  // namespace
