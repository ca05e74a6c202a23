// Per-frame effect geometry work on the main thread: sorting a heavy combat
// frame's surfaces into batches, stripping the HUD, asking the effect style
// about every retail sprite of a frame, and painting the enhanced combat
// effects.
#include <benchmark/benchmark.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/allocations.h"
#include "core/game/game.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_effects/style.h"
#include "pc/settings/effects.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/effects/mesh_surfaces.h"
#include "pc/visuals/effects/presented.h"
#include "pc/visuals/effects/world.h"
#include "pc/visuals/mesh/visitors.h"
#include "pc/visuals/models/models.h"
#include "tests/support/mission_kit.h"

namespace {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;

// 2,000 six-vertex patches at scattered depths in three blends, one in
// twenty a ground stain.
std::vector<fx::Surface> combat_surfaces() {
    std::vector<fx::Surface> out(2000);
    // The seed is fixed and the unsigned arithmetic wraps by definition, so each run sorts the
    // same sequence of depths and timings stay comparable.
    uint32_t seed = 12345;
    for (size_t i = 0; i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i].vertices.resize(6);
        for (auto& v : out[i].vertices) v.flags = (i % 20 == 0) ? rm::STAIN | rm::ALPHA : rm::SOFT | rm::ALPHA;
        // The shift leaves 20 bits, so depths run from 0 to just under 16384 in steps of 1/64, and
        // a float holds each of them exactly.
        out[i].depth = float(seed >> 12) / 64.0f;
        // Every third surface gets blend 5 and the others 1, so neighbours in the input often
        // differ in blend. The stain test runs on its own cycle of 20, so stains occur with both
        // values: surface 0 has blend 5 and surface 20 has blend 1.
        out[i].blend = uint8_t(i % 3 == 0 ? 5 : 1);
    }
    return out;
}

// Measures the steady state of a caller that hands its vertex buffer in and takes it back each
// frame. The allocation count taken around the call turns that reuse into a check: growth after
// the first call makes the benchmark report an error instead of a time.
void BM_SurfaceGeometryInto(benchmark::State& state) {
    const auto pristine = combat_surfaces();
    std::vector<rm::Vertex> buffer;
    uint64_t calls = 0, allocated_after_first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The call consumes its surfaces, so each iteration needs a new copy; the copy is made
        // while the clock is paused.
        auto surfaces = pristine;
        state.ResumeTiming();
        const uint64_t before = morvek_bench::allocations.load();
        fx::Geometry g = fx::surface_geometry_into(std::move(surfaces), std::move(buffer));
        const uint64_t made = morvek_bench::allocations.load() - before;
        // The batch list is the result's own and grows once per frame.
        if (calls > 0) allocated_after_first += made > 1 ? made - 1 : 0;
        benchmark::DoNotOptimize(g.batches.data());
        // Takes the vertex storage back for the next call. This must come before g is reset, or
        // the capacity would be lost and the next call would have to allocate again.
        buffer = std::move(g.vertices);
        state.PauseTiming();
        g = {};  // frees the batch list outside the timing
        state.ResumeTiming();
        ++calls;
    }
    if (allocated_after_first != 0) state.SkipWithError("surface_geometry_into allocated after its first call");
    state.counters["surfaces"] = double(pristine.size());
}
BENCHMARK(BM_SurfaceGeometryInto);

// The kit's game with every watched slot busy (shots with their gun
// effects, hit sparks, airborne sprays, blue sparks), 50 blood bursts and
// 32 bolts of 512 points, all before an identity camera.
morvek_core::game::Game busy_combat_game() {
    namespace cfx = morvek_core::effects;
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    // Drops the effects that came with the kit, so the load is exactly what the loops below add.
    game.effects = cfx::Effects{};
    for (int32_t i = 0; i < 200; ++i) {
        // Lays the 200 effects out in 20 columns and 10 rows, each one 10 units deeper than the
        // last. For i = 45 that is column 5, row 2: (-500, -300, 3450).
        const morvek_core::math::Vector3<int32_t> at{(i % 20) * 100 - 1000, (i / 20) * 100 - 500, 3000 + i * 10};
        const std::array<int16_t, 3> velocity{int16_t(i % 7 - 3), int16_t(-5 - i % 5), int16_t(i % 3)};
        // Four kinds take turns, 50 slots each. A gun effect is stored under the same index as its
        // slot, and only the first two kinds set one.
        switch (i % 4) {
            case 0: {
                cfx::impact::Impact shot;
                shot.offset = at;
                // The counter stays between 0 and 2, below the duration of 4. It uses the same i %
                // 3 as the gun part, so a given part is paired with the same counter each time.
                shot.counter = uint8_t(i % 3);
                shot.duration = 4;
                game.effects.slots[size_t(i)] = shot;
                game.effects.gun_effects[size_t(i)] = cfx::GunEffect{cfx::GunPart(i % 3), {4096, 0, 0}};
                break;
            }
            case 1:
                game.effects.slots[size_t(i)] = cfx::blood::Bleed{at, velocity, {200, 20, 20}, 6, 0};
                game.effects.gun_effects[size_t(i)] = cfx::GunEffect{cfx::GunPart::Miss, {0, 0, 4096}};
                break;
            case 2: {
                cfx::blood::Blood spray;
                spray.position = at;
                spray.velocity = velocity;
                // Only i = 2, 6, 10 and so on arrive here, so i % 8 is 2 or 6 and the scale is
                // 8192 or 24576, never zero.
                spray.scale = 4096 * (i % 8);
                game.effects.slots[size_t(i)] = spray;
                break;
            }
            default:
                game.effects.slots[size_t(i)] = cfx::blood::Bleed{at, velocity, {0, 127, 255}, 5, 0};
                break;
        }
    }
    // The bursts share one depth, 2500, in front of all the slot effects, which start at 3000; x
    // runs from 0 to 1960.
    for (int32_t b = 0; b < 50; ++b)
        game.effects.billboards.push_back({std::nullopt, cfx::ImpactImage{2}, {b * 40, 0, 2500}, {9000, 9000}, {}, 0});
    for (int32_t b = 0; b < 32; ++b) {
        cfx::lightning::Bolt bolt;
        bolt.from = {-2000, b * 50 - 800, 6000};
        bolt.to = {2000, b * 50 - 800, 6000};
        // Odd points sit 20 units off the even ones, so the bolt zigzags and no three neighbouring
        // points lie on one line. All bolts together hold 32 × 512 = 16384 points.
        for (int32_t k = 0; k < 512; ++k) bolt.points.push_back({-2000 + k * 8, b * 50 - 800 + (k % 2) * 20, 6000});
        game.effects.bolts.push_back(bolt);
    }
    return game;
}

// Argument 1 runs with the modern blood, lightning, gunfire and sparks switched on, argument 0
// with the original blood and those switches off. The scene is the same for both, so the
// difference in time comes from the style.
void BM_CombatDraw(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    const morvek_core::game::Game game = busy_combat_game();
    fx::style::Style style;
    style.blood.hit = on ? morvek_pc::settings::blood::Style::Modern : morvek_pc::settings::blood::Style::Original;
    style.lightning = style.gunfire = style.sparks = on;
    style.spark_density = 200;
    style.frame_fraction = 0.5f;
    std::vector<fx::Surface> surfaces;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so its own growth falls mostly in the first
        // iteration. The blood list passed to draw is worked out inside the loop and is part of
        // the time.
        surfaces.clear();
        fx::combat::draw(surfaces, game, morvek_core::math::Matrix{}, style,
                         morvek_pc::visuals::death::blood::shown(game.effects, nullptr));
        benchmark::DoNotOptimize(surfaces.data());
    }
    // The vector still holds the last iteration's output here, so this is the count for one frame,
    // not a sum.
    state.counters["surfaces"] = double(surfaces.size());
}
BENCHMARK(BM_CombatDraw)->Arg(1)->Arg(0);

// 30,000 vertices in ordered batches of 300; with a match one triangle in
// ten carries UI.
fx::Geometry hud_geometry(bool match) {
    fx::Geometry g;
    g.vertices.resize(30000);
    // Only the first vertex of a chosen triangle gets the flag: triangle 10 marks vertex 30 and
    // leaves 31 and 32 alone. Batches hold 100 triangles, so with a match each batch contains ten
    // flagged ones.
    for (size_t t = 0; t < 10000; ++t)
        if (match && t % 10 == 0) g.vertices[t * 3].flags = rm::UI;
    // The ranges are half-open and meet end to end, the last being 29700 to 30000, so every vertex
    // belongs to exactly one batch. These numbers have to change together with the vertex count
    // above.
    for (uint32_t b = 0; b < 100; ++b) g.batches.push_back({{b * 300, b * 300 + 300}, uint8_t(b % 6)});
    return g;
}

// Argument 0 has no flagged triangle and so times the search alone; argument 1 adds the work of
// removal.
void BM_RemoveFlag(benchmark::State& state) {
    const bool match = state.range(0) != 0;
    const fx::Geometry pristine = hud_geometry(match);
    fx::Geometry g = pristine;
    for (auto _ : state) {
        state.PauseTiming();
        // hide_ui edits g in place, so both lists are restored before each pass; otherwise later
        // passes would start from geometry already stripped. Assigning into g, rather than making
        // a new object, lets the vectors keep their storage.
        g.vertices = pristine.vertices;
        g.batches = pristine.batches;
        state.ResumeTiming();
        g.hide_ui();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["vertices_after"] = double(g.vertices.size());
}
BENCHMARK(BM_RemoveFlag)->Arg(0)->Arg(1);

void BM_StyleReplaces(benchmark::State& state) {
    namespace cfx = morvek_core::effects;
    // A frame's 600 drawings of every kind in a few colours.
    std::vector<std::pair<cfx::Graphic, cfx::Colour>> drawings;
    const cfx::Colour colours[] = {{255, 10, 10}, {255, 255, 120}, {0, 127, 255}, {128, 128, 128}};
    // Kind and colour both follow i, so the pairs repeat every 12 drawings. Even kinds meet only
    // colours 0 and 2, odd kinds only 1 and 3.
    for (uint32_t i = 0; i < 600; ++i) {
        cfx::Graphic g;
        switch (i % 6) {
            // The cast keeps the low eight bits, so the number starts over after 255: i = 300
            // gives 44.
            case 0: g = cfx::Plain{uint8_t(i), 1}; break;
            case 1: g = cfx::Particle{}; break;
            case 2: g = cfx::BloodImage{uint8_t(i), (i & 1) != 0, uint8_t(i & 2), (i & 4) != 0}; break;
            case 3: g = cfx::ImpactImage{uint8_t(i % 3)}; break;
            case 4: g = cfx::GunParticle{}; break;
            default: g = cfx::SmokeImage{uint8_t(i)}; break;
        }
        drawings.push_back({g, colours[i % 4]});
    }
    fx::style::Style style;
    style.sparks = true;
    style.blood.retain_original = true;
    for (auto _ : state) {
        uint32_t replaced = 0;
        // Summing the answers and handing the total to DoNotOptimize keeps the compiler from
        // dropping the calls as unused.
        for (const auto& [g, c] : drawings) replaced += style.replaces(g, c) ? 1 : 0;
        benchmark::DoNotOptimize(replaced);
    }
    state.counters["drawings"] = double(drawings.size());
}
BENCHMARK(BM_StyleReplaces);

// The kit stage's parts with every drawn face made translucent, seen from
// the kit's start, turned into surfaces by the plain path each frame.
void BM_MeshSurfaces(benchmark::State& state) {
    const auto& game = morvek_test::MissionKit::shared();
    std::vector<std::pair<std::vector<morvek_assets::model::Geometry>, morvek_core::math::Matrix>> parts;
    // The stage is walked once, before the timing. The geometries are copied because their faces
    // are changed next, and the shared kit also serves other benchmarks.
    rm::visit_stage(game, game.math, [&](rm::Geometries geometries, const morvek_core::math::Matrix& matrix) {
        parts.emplace_back(std::vector(geometries.begin(), geometries.end()), matrix);
        for (auto& g : parts.back().first)
            for (auto& face : g.faces) face.translucent = true;
    });
    std::vector<fx::Surface> surfaces;
    for (auto _ : state) {
        surfaces.clear();
        for (const auto& [geometries, matrix] : parts)
            fx::mesh_surfaces(surfaces, geometries, matrix, game.view, true, true, nullptr);
        benchmark::DoNotOptimize(surfaces.data());
    }
    state.counters["parts"] = double(parts.size());
    state.counters["surfaces"] = double(surfaces.size());
}
BENCHMARK(BM_MeshSurfaces);

// 200 world billboards of every textured and untextured kind in front of a
// camera looking along +z, rebuilt as camera-facing quads each frame.
void BM_WorldSprites(benchmark::State& state) {
    namespace cfx = morvek_core::effects;
    // A copy, since the billboards are replaced and the shared kit has to stay as it was.
    auto game = morvek_test::MissionKit::shared();
    game.effects.billboards.clear();
    for (uint32_t i = 0; i < 200; ++i) {
        cfx::Billboard b;
        switch (i % 5) {
            case 0: b.graphic = cfx::Plain{uint8_t(i % 60), 1}; break;
            case 1: b.graphic = cfx::Particle{}; break;
            case 2: b.graphic = cfx::BloodImage{uint8_t(i % 4), (i & 8) != 0, uint8_t(i & 16), (i & 32) != 0}; break;
            case 3: b.graphic = cfx::ImpactImage{uint8_t(i % 5)}; break;
            default: b.graphic = cfx::SmokeImage{uint8_t(i % 2)}; break;
        }
        // The index is unsigned, so it is cast before 1000 is taken off; the first hundred sprites
        // need a negative x. Sprite 0 lies at x -1000, z 500 and sprite 199 at x 990, z 4480.
        b.position = {int32_t(i * 10) - 1000, -200, int32_t(500 + 20 * i)};
        b.scale = {2048, 1024};
        b.colour = {200, 40, 40};
        b.rotation = int32_t(i * 4096 * 7);
        game.effects.billboards.push_back(b);
    }
    const fx::style::Style style;
    std::vector<fx::Surface> surfaces;
    for (auto _ : state) {
        surfaces.clear();
        fx::world::sprites(surfaces, game, morvek_core::math::Matrix{}, style, nullptr);
        benchmark::DoNotOptimize(surfaces.data());
    }
    state.counters["surfaces"] = double(surfaces.size());
}
BENCHMARK(BM_WorldSprites);

// The whole frame's effect geometry into a reused output: the kit's posed
// game with its effect records (0), a heavy frame (1): 200 effect slots,
// 300 drawings, 64 HUD sprites, two ropes, eight trails, and the kit frame
// through a model set holding the player's six-attachment equipment (2).
void BM_BuildPresented(benchmark::State& state) {
    namespace cfx = morvek_core::effects;
    auto game = morvek_test::effects_game();
    // The extra load relies on the kit game having at least one HUD sprite, one wire and a first
    // trail on the player, because each is read without a check and then duplicated.
    if (state.range(0) == 1) {
        for (size_t i = 0; i < 200; ++i) {
            cfx::Billboard b;
            b.graphic = i % 2 ? cfx::Graphic{cfx::Plain{uint8_t(20 + i % 20), 0}} : cfx::Graphic{cfx::SmokeImage{0}};
            b.position = {int32_t(i * 10) - 1000, -200, int32_t(500 + 20 * i)};
            b.scale = {1024, 1024};
            b.colour = {128, 128, 128};
            game.effects.billboards.push_back(b);
        }
        // A third of the drawings are particles. The screen offsets are computed in size_t and
        // wrap below zero; narrowing to int16_t brings the negative value back, so i = 0 gives
        // (-150, -100).
        for (size_t i = 0; i < 300; ++i)
            game.effects.push_drawing(i % 3 ? cfx::Graphic{cfx::Plain{uint8_t(i % 60), 1}} : cfx::Graphic{cfx::Particle{}},
                                      {int16_t(i % 300 - 150), int16_t(i % 200 - 100)}, {4096, 4096},
                                      {128, 100, 90}, int32_t(i * 4096), int16_t(i % 1000));
        // Copied out first, because assign must not be given a reference to an element of the
        // vector it is overwriting.
        const auto sprite = game.hud.sprites.front();
        game.hud.sprites.assign(64, sprite);
        game.effects.wires.push_back(game.effects.wires.front());
        // Also a copy: the loop replaces the trails of the live actors, and the player may be
        // among them.
        const auto trail = game.roster.get(game.player)->trails[0];
        for (size_t index : game.roster.live)
            if (auto* actor = game.roster.get_mut(index)) actor->trails = {trail, trail};
    }
    // Stays empty except for argument 2, and the call below then gets a null pointer. It is
    // declared outside the loop so that the pointer remains valid for the whole run.
    std::optional<morvek_pc::visuals::models::Models> models;
    if (state.range(0) == 2) models.emplace().equipment = morvek_test::kit_equipment();
    const fx::style::Style style;
    fx::Geometry out;
    for (auto _ : state) {
        // The previous frame's output goes in and comes back as the new one, so its storage can be
        // reused; only the first iteration starts from an empty one.
        out = fx::build_presented(std::move(out), game, true, std::nullopt, true, models ? &*models : nullptr,
                                  nullptr, style);
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["vertices"] = double(out.vertices.size());
    state.counters["batches"] = double(out.batches.size());
}
BENCHMARK(BM_BuildPresented)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The contact layer's frame at 1280 × 720: 2,048 particles of every kind,
// 96 ripples and 96 wet marks of 64 vertices in view; then the bursts of 8
// fresh flashes.
morvek_pc::visuals::contact::Contact full_contact_layer() {
    using namespace morvek_pc::visuals::contact;
    Contact c;
    for (size_t i = 0; i < kParticles; ++i) {
        Particle p;
        p.kind = ParticleKind(i % 5);
        // A grid of 64 columns and 32 rows over seven depths. Particle 130 is in column 2, row 2,
        // at (-1780, -520, 3400). The index is cast to int so that the subtraction can go below
        // zero.
        p.position = p.previous = p.origin = {float(int(i % 64) * 60 - 1900), float(int(i / 64) * 40 - 600),
                                              float(3000 + int(i % 7) * 100)};
        p.velocity = {float(i % 7) - 3, float(i % 13), float(i % 5) - 2};
        p.colour = {1, 1, 1};
        p.size = 10;
        p.life = 40;
        c.particles.push_back(p);
    }
    for (size_t i = 0; i < kRipples; ++i) c.ripples.push_back({{float(int(i % 12) * 300 - 1800), 600, float(2000 + i * 40)}, 0.3f, 1});
    rm::Vertex v;
    v.flags = rm::WET_CONTACT;
    // All the marks point to this one vertex list, which is const because a change would show in
    // every mark.
    const auto mark = std::make_shared<const std::vector<rm::Vertex>>(64, v);
    for (size_t i = 0; i < kWetMarks; ++i) c.wet_marks.push_back({mark, 5});
    for (size_t i = 0; i < kFlashes; ++i) c.flashes.push_back({{float(int(i) * 400 - 1400), 0, 4000}, 0});
    return c;
}

glm::mat4 contact_camera() {
    // Projection times view, for column vectors, with depth mapped to 0 to 1. Looking along +z
    // with -y as up puts +x on the right and +y downwards. At depth 3000 the view reaches about
    // 3079 units sideways and 1732 up and down, so the particle grid fits.
    return glm::perspectiveRH_ZO(glm::radians(60.0f), 1280.0f / 720.0f, 10.0f, 100000.0f) *
           glm::lookAtRH(glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0));
}

// The layer is const and the 0.5 fixed, so each iteration builds the same frame. Argument 1 also
// builds the impact geometry and appends it, so its time includes that of argument 0.
void BM_ContactGeometry(benchmark::State& state) {
    const auto c = full_contact_layer();
    morvek_pc::settings::effects::Effects e;
    e.sparks = e.splashes = e.scatter = e.leaves = true;
    e.spark_density = 100;
    const glm::mat4 camera = contact_camera();
    size_t vertices = 0;
    for (auto _ : state) {
        auto g = c.geometry(camera, 0.5f, e);
        if (state.range(0) == 1) g.append(c.impact_geometry(camera, 0.5f, e));
        // Saved in an outer variable because g is gone by the time the counter is set.
        vertices = g.vertices.size();
        benchmark::DoNotOptimize(g.vertices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_ContactGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
