// The actor update's own share: control for a cast of 30 idle actors per
// update (commands, terrain checks, dispatch, entry, integration; hidden
// actors sample no pose), the same cast in view with its poses sampled, and
// building one actor from its definition.
#include <benchmark/benchmark.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kCast = 30;

void populate(t::ActorWorld& world) {
    world.commands = {{1, {0x2000, 0x8000}}, {2, {0x0080, 0x0080}}, {3, {0x0040, 0}}};
    const int16_t kinds[] = {t::kCitizenKind, t::kGuardKind, t::kStoryKind};
    for (size_t i = 0; i < kCast; ++i) {
        const auto id = world.spawn(kinds[i % 3], {100 + int32_t(i % 6) * 300, 0, 1000 + int32_t(i / 6) * 1500});
        if (!id.ok()) std::abort();
    }
    // Idle actors only: no fidget starts while the bench runs.
    for (auto& a : world.roster.slots) a->moveset_variant = true;
    world.player = kCast;  // no actor is the player
}

void control_cast(benchmark::State& state, bool in_view) {
    t::ActorWorld world;
    populate(world);
    // Far behind the eye every actor fails its visibility test.
    if (!in_view) world.camera.view.translation.z = 30000;
    auto ctx = world.context();
    for (auto _ : state) {
        for (size_t id : world.roster.live) {
            actor::Actor& a = *world.roster.slots[id];
            a.pad.update(0);
            auto actx = world.action_context();
            auto ran = a.control(ctx, world.commands, {}, actx);
            if (!ran.ok()) {
                state.SkipWithError(ran.error().c_str());
                return;
            }
        }
        world.scene.finish_tick();
    }
    state.counters["per_actor"] =
        benchmark::Counter(double(state.iterations() * kCast), benchmark::Counter::kIsRate |
                                                                   benchmark::Counter::kInvert);
}

void BM_ActorControlIdleHidden(benchmark::State& state) { control_cast(state, false); }
BENCHMARK(BM_ActorControlIdleHidden);

void BM_ActorControlIdleInView(benchmark::State& state) { control_cast(state, true); }
BENCHMARK(BM_ActorControlIdleInView);

void BM_ActorFromDefinition(benchmark::State& state) {
    t::ActorWorld world;
    auto ctx = world.context();
    const size_t length = world.scene.models.size();
    for (auto _ : state) {
        auto made = actor::Actor::create(0, t::kHeroKind, {t::kFloorX, 0, 3000}, 0, ctx);
        if (!made.ok()) {
            state.SkipWithError(made.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(made);
        (void)world.collision.remove(world.scene, made->models[0]);
        world.scene.models.resize(length);
    }
}
BENCHMARK(BM_ActorFromDefinition);

}  // namespace
