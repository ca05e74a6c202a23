// Locomotion: 30 guards walking their patrols (steering, the walking handler
// and its terrain queries inside their control) on a 4,095-layer map, one
// player running an obstacle course, and the worst case of letting go of a
// ledge (4,096 ledge tests).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;
using namespace actor::button;

constexpr size_t kCast = 30;

void BM_LocomotionPatrolCast(benchmark::State& state) {
    t::ActorWorld world;
    world.use_terrain(t::layered_map());
    for (size_t i = 0; i < kCast; ++i) {
        const int32_t x = 500 + int32_t(i % 6) * 1000, z = 500 + int32_t(i / 6) * 1000;
        const auto id = world.spawn(t::kGuardKind, {x, -90000, z});
        if (!id.ok()) std::abort();
        const std::array<std::array<int32_t, 4>, 3> points{
            {{x + 3000, 0, z, 0}, {x + 3000, 0, z + 3000, 0}, {x, 0, z + 3000, 0}}};
        world.actor(*id).patrol = actor::patrol::Patrol::make(points, world.actor(*id).position);
    }
    world.player = 0;  // the first guard hears the others' footsteps
    auto ctx = world.context();
    for (auto _ : state) {
        for (size_t id : world.roster.live) {
            actor::Actor& a = *world.roster.slots[id];
            const auto mask = a.patrol_input(world.math, 200);
            if (!mask.ok()) {
                state.SkipWithError(mask.error().c_str());
                return;
            }
            a.pad.update(*mask);
            auto actx = world.action_context();
            auto ran = a.control(ctx, world.commands, a.position, actx);
            if (!ran.ok()) {
                state.SkipWithError(ran.error().c_str());
                return;
            }
        }
        world.scene.finish_tick();
    }
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations() * kCast),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocomotionPatrolCast);

void BM_LocomotionObstacleCourse(benchmark::State& state) {
    const std::vector<std::pair<uint16_t, int>> course{{kUp, 12},       {kUp | kCross, 1}, {kUp, 25},
                                                       {0, 10},         {kCircle, 6},      {kCircle | kUp, 8},
                                                       {kCircle | kCross, 1}, {0, 15},     {kDown, 10},
                                                       {kUp | kLeft, 20}, {kCross, 1},     {0, 30}};
    std::vector<uint16_t> pads;
    for (const auto& [mask, n] : course) pads.insert(pads.end(), size_t(n), mask);
    t::ActorWorld world;
    if (!world.spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).ok()) std::abort();
    {
        actor::Actor& hero = world.actor(0);
        hero.attribute &= uint16_t(~actor::kWeaponDrawn);
        auto ctx = world.context();
        if (!hero.enter(ctx, 0x0000, 1).ok()) std::abort();
    }
    const auto start = world.save();
    size_t i = 0;
    for (auto _ : state) {
        if (i == pads.size()) {
            state.PauseTiming();
            if (!world.restore(start).ok()) std::abort();
            i = 0;
            state.ResumeTiming();
        }
        auto ran = world.step({{0, pads[i++]}});
        if (!ran.ok()) {
            state.SkipWithError(ran.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_LocomotionObstacleCourse);

void BM_LocomotionLedgeRelease(benchmark::State& state) {
    t::ActorWorld world;
    world.use_terrain(t::release_terrain());
    if (!world.spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).ok()) std::abort();
    actor::Actor& a = world.actor(0);
    auto ctx = world.context();
    if (!a.enter(ctx, 0x0A00, 1).ok()) std::abort();
    for (auto _ : state) {
        a.position = {1200, -90000, 5200};
        a.rotation[1] = 0x0400;
        a.map.height = 1;
        auto answer = a.hang(ctx, kDown, world.player);
        if (answer.ok()) {
            state.SkipWithError("the release found its floor");
            return;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_LocomotionLedgeRelease)->Unit(benchmark::kMillisecond);

}  // namespace
