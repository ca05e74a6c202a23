// The actor pass of a busy stage (30 actors: the player, guards on their
// loops, an archer) per update, and its parts: the contact steps (terrain,
// body, shadow) for the whole cast and the draw preparation of one visible
// 15-part actor with packet counting. A blade trail's own draw is measured
// with the trail record (BM_TrailDraw).
#include <benchmark/benchmark.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kCast = 30;

bool warm(benchmark::State& state, t::BusyStage& stage) {
    for (int i = 0; i < 120; ++i) {
        const auto ran = stage.step();
        if (!ran.ok()) {
            state.SkipWithError(ran.error().c_str());
            return false;
        }
    }
    return true;
}

void per_actor(benchmark::State& state) {
    state.counters["per_actor"] = benchmark::Counter(double(state.iterations() * kCast),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StageActorPass(benchmark::State& state) {
    t::BusyStage stage;
    if (!warm(state, stage)) return;
    for (auto _ : state) {
        const auto ran = stage.step();
        if (!ran.ok()) {
            state.SkipWithError(ran.error().c_str());
            return;
        }
    }
    per_actor(state);
}
BENCHMARK(BM_StageActorPass);

// Terrain contact, body contact and shadow of every actor; the collision
// pass they read is not timed.
void BM_StageContactSteps(benchmark::State& state) {
    t::BusyStage stage;
    if (!warm(state, stage)) return;
    t::ActorWorld& w = stage.world;
    auto ctx = w.context();
    for (auto _ : state) {
        state.PauseTiming();
        w.effects.shadows.clear();
        if (!w.collision.compute(w.scene).ok()) std::abort();
        state.ResumeTiming();
        for (const size_t id : w.roster.live) {
            actor::Actor& a = *w.roster.slots[id];
            const auto center = a.collision_center(ctx);
            if (!center.ok()) continue;
            const bool ok = a.terrain_contact(ctx, *center, id == w.player).ok() &&
                            a.body_contact(ctx, *center).ok() && a.shadow(ctx, w.items, w.roster, w.update).ok();
            if (!ok) {
                state.SkipWithError("contact step failed");
                return;
            }
        }
        ++w.update;
    }
    per_actor(state);
}
BENCHMARK(BM_StageContactSteps);

void BM_PrepareDrawVisible15Parts(benchmark::State& state) {
    t::ActorWorld w;
    const size_t id = w.spawn(t::kDrawnKind, {t::kFloorX, 0, 5000}).value();
    actor::Actor& a = w.actor(id);
    for (auto _ : state) {
        w.drawing.bytes = 0;
        if (!a.prepare_draw(w.scene, w.camera.view, true, w.drawing, w.assets).ok()) std::abort();
        benchmark::DoNotOptimize(w.drawing.bytes);
        w.scene.finish_tick();
    }
}
BENCHMARK(BM_PrepareDrawVisible15Parts);

}  // namespace
