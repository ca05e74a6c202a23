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

// The visual environment and the lighting: one tick's advance replaying 16
// contacts and 200 blood events (per update), a 30-tick catch-up after a
// jump, and the frame's source selection over 300 candidates (per display
// frame).
#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/lighting.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/renderer_frames.h"

namespace {

namespace env = morvek_pc::morvek2::native::render::environment;
namespace fx = morvek_core::morvek2::effects;

constexpr uint64_t kEnvironmentTick = 1000;

// 30 ticks of 16 contacts each and 200 blood events, half of them pools.
morvek_pc::morvek2::native::contact::History busy_contact_history() {
    morvek_pc::morvek2::native::contact::History h;
    for (uint64_t t = kEnvironmentTick - 29; t <= kEnvironmentTick; ++t) {
        fx::Frame frame;
        for (int32_t i = 0; i < 16; ++i) {
            const morvek_core::math::Vector3<int32_t> at{i * 100, 0, int32_t(t)};
            if (i % 3 == 0) frame.contacts.push_back(fx::contact::Spark{at, i % 2 == 0});
            if (i % 3 == 1) frame.contacts.push_back(fx::contact::Splash{at, int16_t(i * 200)});
            if (i % 3 == 2) frame.contacts.push_back(fx::contact::Ripple{at, i * 10});
        }
        h.record(t, frame);
    }
    for (uint64_t i = 0; i < 200; ++i) {
        fx::surface::Quad q;
        q.mark = i % 2 ? fx::surface::Mark::Pool : fx::surface::Mark::Splat;
        q.sprite = uint8_t(i % 5);
        q.position = {int32_t(i) * 300, 0, 0};
        q.corners = {{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}}};
        h.blood.marks.emplace_back(i + 1, i + 1, morvek_pc::morvek2::native::contact::blood::Phase::Appeared, q);
    }
    h.blood.sequence = 200;
    return h;
}

morvek_pc::settings::Graphics busy_graphics() {
    morvek_pc::settings::Graphics g;
    g.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    g.effects.sparks = g.effects.splashes = g.effects.leaves = true;
    g.blood.death = g.blood.ground = morvek_pc::settings::blood::Style::Modern;
    return g;
}

void Morvek2EnvironmentAdvance(benchmark::State& state) {
    const uint64_t behind = uint64_t(state.range(0));
    morvek_test::VisualStage stage;
    morvek_test::RecordedRenderer r;
    env::Environment e =
        env::Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures).value();
    const auto history = busy_contact_history();
    const auto g = busy_graphics();
    const env::Inputs in = stage.inputs(kEnvironmentTick, &history);
    e.advance(in, g);
    for (auto _ : state) {
        // Back by `behind` ticks, every blood event not yet replayed.
        e.last_tick = e.contact.last_tick = e.blood.runoff_tick = kEnvironmentTick - behind;
        e.footprints.begun = kEnvironmentTick - behind;
        e.blood_cursor = 0;
        e.contact.ripples.clear();
        e.advance(in, g);
        benchmark::DoNotOptimize(e.blood.pools.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Morvek2EnvironmentAdvance)->ArgName("behind")->Arg(1)->Arg(1000);

void Morvek2LightingNamedSources(benchmark::State& state) {
    namespace lighting = morvek_pc::morvek2::native::render::lighting;
    lighting::Lighting l;
    for (int i = 0; i < 100; ++i) {
        const float x = float((i * 7919) % 20000) - 10000.0f;
        l.lamps.push_back({"Lamp", {0, {x, -300, float(i) * 50}, {1, 0.8f, 0.6f}, 12000, false}});
        l.fires.push_back({-x, -400, float(i) * 70});
        l.emitters.push_back({"Explosion", {0, {x, 0, -x}, {1, 0.43f, 0.12f}, 9000, false}});
    }
    l.transients = {{"Spark", {0, {0, 0, 0}, {1, 1, 1}, 500, false}}};
    morvek_pc::settings::Lighting s;
    s.enabled = true;
    for (auto _ : state) {
        lighting::Point reference{100, 0, 200};
        const auto sources = l.named_sources(s, reference);
        benchmark::DoNotOptimize(sources.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 300);
}
BENCHMARK(Morvek2LightingNamedSources);

}  // namespace
