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

// ---- A gameplay frame's geometry and the motion inputs ----------------------
//
// 40 drawn guards of 15 parts behind the cast, each with a sword and a blob
// shadow, drawn as one frame; the motion inputs of an update with no bound
// part (which must return before copying the scene) and with every body
// part bound.

#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/graphics.h"
#include "tests/support/morvek2_world.h"

namespace {

struct CrowdModels {
    morvek_test::CastMeshes meshes;
    render::Models models;

    explicit CrowdModels(const morvek_test::DrawnCast& cast) : meshes(morvek_test::cast_meshes(cast.assets)) {
        models.actors = meshes.actors;
        models.weapons = meshes.weapons;
        models.items = meshes.items;
        models.weapon_names = cast.weapon_names;
    }
};

void Morvek2RenderFrameGeometry(benchmark::State& state) {
    const morvek_test::DrawnCast cast = morvek_test::drawn_cast(40);
    const CrowdModels set(cast);
    morvek_pc::settings::Graphics graphics;
    graphics.fog = false;
    render::Inputs inputs;
    for (auto _ : state) {
        auto g = set.models.geometry(cast.world, cast.assets, cast.frame, graphics, std::move(inputs));
        benchmark::DoNotOptimize(g.ok());
        // The scene drawing hands the buffers back.
        inputs = render::Inputs{};
        if (g.ok()) {
            inputs.mesh = std::move(g->mesh);
            inputs.output = std::move(g->effects.vertices);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cast.world.agents.size()));
}
BENCHMARK(Morvek2RenderFrameGeometry);

void Morvek2RenderMotionInputs(benchmark::State& state) {
    const bool bound = state.range(0) != 0;
    morvek_test::DrawnCast cast = morvek_test::drawn_cast(40);
    const auto session = morvek_pc::morvek2::native::Session::from_parts(
        cast.world, cast.assets, std::make_shared<const morvek_pc::morvek2::native::Bank>());
    cast.assets = session.assets;
    CrowdModels set(cast);
    if (bound) {
        morvek_pc::visuals::motion::BoundRule rule;
        rule.rule.axis = {0, 1, 0};
        rule.rule.end = 10;
        rule.rule.limit = 5;
        for (auto& [name, meshes] : set.models.actors)
            for (const auto& part : session.assets.rigs.at(name)->parts)
                meshes.bound_rules[morvek_pc::visuals::models::identity(part.geometry)] = {rule};
    }
    morvek_pc::settings::motion::Motion motion;
    motion.hair = true;
    for (auto _ : state) {
        auto inputs = set.models.motion_inputs(session, motion);
        benchmark::DoNotOptimize(inputs.ok());
    }
}
BENCHMARK(Morvek2RenderMotionInputs)->ArgName("bound")->Arg(0)->Arg(1);

}  // namespace

// ---- Wounds: one tick over 60 actors, and the frame's blood geometry -------

#include "pc/morvek2/native/render/environment.h"
#include "pc/morvek2/native/render/wounds.h"
#include "pc/settings/blood.h"
#include "pc/visuals/blood/blood.h"

namespace {

// The drawn cast grown to 60 actors as a session, with its model set and
// an environment, wounds and gushes wanted.
struct WoundCrowd {
    morvek_pc::morvek2::native::Session session;
    CrowdModels set;
    render::environment::Environment environment;
    render::wounds::Wounds wounds;
    morvek_pc::settings::blood::Blood settings;

    explicit WoundCrowd(morvek_test::DrawnCast cast)
        : session(morvek_pc::morvek2::native::Session::from_parts(
              cast.world, cast.assets, std::make_shared<const morvek_pc::morvek2::native::Bank>())),
          // The rigs are shared with the session's assets: the body meshes
          // match the parts the walk hands on.
          set(cast) {
        settings.model_stains = true;
        settings.death_gush = 100;
        settings.weapons = true;
    }
};

constexpr size_t kWoundCrowd = 56;  // and the cast's four: 60 actors

// The common tick: nobody hurt, nothing bleeding, so no walk over the
// actors; and a tick in which two guards take a wound.
void Morvek2WoundsTick(benchmark::State& state) {
    const bool wounded = state.range(0) != 0;
    WoundCrowd crowd(morvek_test::wound_cast(kWoundCrowd, false));
    auto& world = crowd.session.world;
    const std::array<size_t, 2> hurt{4, 5};
    for (const size_t slot : hurt) world.agents[slot].actor.state = morvek_core::morvek2::actor::State::Hurt;
    uint32_t t = 100;
    for (auto _ : state) {
        world.tick = ++t;
        crowd.session.contacts.wounds.clear();
        if (wounded)
            for (const size_t slot : hurt) {
                // Falling hit points, with a blood event every tick.
                world.agents[slot].actor.health = int16_t(1000 - int32_t(t % 900));
                crowd.session.contacts.wounds.push_back({slot, world.instances[slot].rig.joints[1], {0, -100, 0}});
            }
        auto status = crowd.wounds.tick(crowd.session, crowd.set.models, crowd.environment, crowd.settings);
        benchmark::DoNotOptimize(status.ok());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Morvek2WoundsTick)->ArgName("wounded")->Arg(0)->Arg(1);

// One frame's blood geometry with 20 coated parts to find in the walk.
void Morvek2WoundsGeometry(benchmark::State& state) {
    WoundCrowd crowd(morvek_test::wound_cast(kWoundCrowd, false));
    const auto& world = crowd.session.world;
    auto& blood = crowd.environment.blood;
    for (size_t slot = 4; slot < 24; ++slot) {
        const auto& instance = world.instances[slot];
        blood.weapons.coatings[render::part_key(world.agents[slot].actor.definition_kind(), instance.rig.root,
                                                instance.rig.joints[1])] = {};
    }
    for (auto _ : state) {
        auto g = render::wounds::geometry(blood, crowd.session, crowd.set.models, nullptr, nullptr, std::nullopt,
                                          std::nullopt, 1.0f);
        benchmark::DoNotOptimize(g.ok());
    }
}
BENCHMARK(Morvek2WoundsGeometry);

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
