// Locomotion: 30 guards walking their patrols (steering, the walking handler
// and its terrain queries inside their control) on a 4,095-layer map, the
// walking and running handlers of that cast on their own, one player running
// the obstacle course, and the worst case of letting go of a ledge (4,096
// ledge tests).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;
using namespace actor::button;

constexpr size_t kCast = 30;

// The cast on the layered map, each guard on a square patrol.
void patrol_cast(t::ActorWorld& world) {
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
}

// One update of the cast: each guard's patrol pad, then its whole control.
morvek_assets::Status patrol_update(t::ActorWorld& world, actor::Context& ctx) {
    for (size_t id : world.roster.live) {
        actor::Actor& a = *world.roster.slots[id];
        const uint16_t mask = MORVEK_TRY(a.patrol_input(world.math, 200));
        a.pad.update(mask);
        auto actx = world.action_context();
        (void)MORVEK_TRY(a.control(ctx, world.commands, a.position, actx));
    }
    world.scene.finish_tick();
    return {};
}

void BM_LocomotionPatrolCast(benchmark::State& state) {
    t::ActorWorld world;
    patrol_cast(world);
    auto ctx = world.context();
    for (auto _ : state) {
        const auto ran = patrol_update(world, ctx);
        if (!ran.ok()) {
            state.SkipWithError(ran.error().c_str());
            return;
        }
    }
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations() * kCast),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocomotionPatrolCast);

// The walking and running handlers alone, with their terrain queries: the
// patrol cast above, brought into its walk by a second of whole control
// steps, then only each actor's handler (the walk's, or the normal state's,
// which runs) on its latched pad.
void BM_LocomotionWalkRunHandlers(benchmark::State& state) {
    t::ActorWorld world;
    patrol_cast(world);
    auto ctx = world.context();
    for (int update = 0; update < 30; ++update)
        if (!patrol_update(world, ctx).ok()) std::abort();
    size_t walking = 0;
    for (auto _ : state) {
        walking = 0;
        for (size_t id : world.roster.live) {
            actor::Actor& a = *world.roster.slots[id];
            auto actx = world.action_context();
            const bool walks = a.status == actor::state::State::Walk;
            walking += walks ? 1 : 0;
            auto answer = walks ? a.walk(ctx, actx, a.pad.held, a.position.x, a.position.z)
                                : a.normal(ctx, actx, a.pad.held, 0, a.position.x, a.position.z);
            if (!answer.ok()) {
                state.SkipWithError(answer.error().c_str());
                return;
            }
            benchmark::DoNotOptimize(answer);
        }
    }
    state.counters["walking"] = double(walking);
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations() * kCast),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocomotionWalkRunHandlers);

// The course's segments one after the other, each update the stage's actor
// pass and the item pass; a finished segment goes back to its start.
void BM_LocomotionObstacleCourse(benchmark::State& state) {
    const std::vector<t::CourseSegment> segments = t::course_segments();
    std::vector<std::unique_ptr<t::ActorWorld>> worlds;
    std::vector<std::vector<uint8_t>> starts;
    std::vector<std::vector<uint16_t>> pads;
    for (const t::CourseSegment& c : segments) {
        worlds.push_back(std::make_unique<t::ActorWorld>());
        if (!t::start_segment(*worlds.back(), c).ok()) std::abort();
        starts.push_back(worlds.back()->save());
        pads.push_back(c.unrolled());
    }
    size_t segment = 0, i = 0;
    for (auto _ : state) {
        if (i == pads[segment].size()) {
            state.PauseTiming();
            if (!worlds[segment]->restore(starts[segment]).ok()) std::abort();
            segment = (segment + 1) % segments.size();
            i = 0;
            state.ResumeTiming();
        }
        const auto ran = t::course_step(*worlds[segment], pads[segment][i++]);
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
