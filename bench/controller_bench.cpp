// The enemy controller: the six-guard and the 30-guard stages of the actor
// world, per update. `BM_ControllerPass` runs only the controller for every
// actor as the game's actor pass builds it (taken out and restored);
// `BM_ControllerUpdate` the controller alone, on the actor in its slot;
// `BM_ControllerStage` the whole update with contacts and control.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "core/ai/controller.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

// Updates run untimed before each measurement, so that it starts from a stage already in motion
// and not from the spawn.
constexpr int kWarmUp = 300;

// Runs whole updates through the stage. On a failed step the error is already recorded, and the
// caller must return without entering its loop.
bool warm(t::GuardStage& stage, benchmark::State& state) {
    for (int i = 0; i < kWarmUp; ++i) {
        if (auto stepped = stage.step(); !stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return false;
        }
    }
    return true;
}

void per_guard(benchmark::State& state, size_t guards) {
    state.counters["guards"] = double(guards);
    // A rate that is inverted gives time per guard and update: 1000 iterations with 6 guards in 60
    // ms are 6000 shares of 10 microseconds each.
    state.counters["per_guard"] = benchmark::Counter(double(state.iterations()) * double(guards),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ControllerPass(benchmark::State& state) {
    t::GuardStage stage(size_t(state.range(0)));
    if (!warm(stage, state)) return;
    t::ActorWorld& world = stage.world;
    for (auto _ : state) {
        // Taken once per update, before the actors run, so all of them see the same input.
        const uint16_t pad = stage.pad();
        for (size_t id : world.roster.live) {
            if (auto ran = world.think(id, pad); !ran.ok()) {
                state.SkipWithError(ran.error().c_str());
                return;
            }
        }
        // The stage's own step is not called in this loop, so the update count has to be advanced
        // by hand.
        ++world.update;
    }
    per_guard(state, stage.guards.size());
}
BENCHMARK(BM_ControllerPass)->Arg(6)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_ControllerUpdate(benchmark::State& state) {
    t::GuardStage stage(size_t(state.range(0)));
    if (!warm(stage, state)) return;
    t::ActorWorld& world = stage.world;
    // A reference, so the controllers below are given the hero's values as they stand when each is
    // built. Only the height is looked up once, ahead of the loop, which keeps the character
    // lookup out of the time.
    const actor::Actor& hero = world.actor(stage.hero);
    const int16_t height = hero.character(world.assets).value()->height();
    auto ctx = world.context();
    for (auto _ : state) {
        // Only the guards are updated here, whereas BM_ControllerPass goes through the whole live
        // roster.
        for (size_t id : stage.guards) {
            actor::Actor& a = world.actor(id);
            // The arguments are matched by position alone, and several neighbours are plain
            // integers that could be swapped without a compile error. Keep them in step with the
            // controller's declaration.
            ai::Controller controller{nullptr,
                                      stage.hero,
                                      hero.root_model,
                                      hero.position,
                                      hero.rotation[1],
                                      actor::code(hero.motion.action),
                                      height,
                                      hero.active_item,
                                      hero.status,
                                      a,
                                      world.roster,
                                      world.items,
                                      world.intelligence,
                                      world.commands,
                                      ctx,
                                      int32_t(world.update),
                                      0,
                                      a.attribute};
            if (auto ran = controller.update(); !ran.ok()) {
                state.SkipWithError(ran.error().c_str());
                return;
            }
        }
        ++world.update;
    }
    per_guard(state, stage.guards.size());
}
BENCHMARK(BM_ControllerUpdate)->Arg(6)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_ControllerStage(benchmark::State& state) {
    t::GuardStage stage(size_t(state.range(0)));
    if (!warm(stage, state)) return;
    for (auto _ : state) {
        // The step does the complete update itself, the same call that the warm-up makes, so
        // nothing is advanced by hand here. The difference from the other two benchmarks shows
        // what the rest of the update costs.
        if (auto stepped = stage.step(); !stepped.ok()) {
            state.SkipWithError(stepped.error().c_str());
            return;
        }
    }
    per_guard(state, stage.guards.size());
}
BENCHMARK(BM_ControllerStage)->Arg(6)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
