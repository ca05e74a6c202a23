// Melee within the actor pass: one Attack-state update with its hit-volume
// placement and the clash check, the stance and run handlers, and the
// assisted target choice over a 30-actor roster.
#include <benchmark/benchmark.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kCast = 30;

// The hero (the player) in the middle of a cast of guards in front of it.
struct Fight {
    t::ActorWorld world;
    size_t hero = 0;

    Fight() {
        world.roster.slots.reserve(kCast + 1);
        hero = world.spawn(t::kHeroKind, {t::kFloorX, 0, 9000}).value();
        for (size_t i = 0; i < kCast - 1; ++i) {
            const size_t g = world.spawn(t::kGuardKind, {200 + int32_t(i % 6) * 300, 0, 6500 + int32_t(i / 6) * 400})
                                 .value();
            world.actor(g).attribute = 0;
        }
        world.actor(hero).attribute |= actor::kWeaponDrawn;
    }
    actor::Actor& h() { return world.actor(hero); }
};

template <class F>
bool run(benchmark::State& state, const morvek_assets::Result<F>& r) {
    if (r.ok()) return true;
    state.SkipWithError(r.error().c_str());
    return false;
}

void BM_MeleeAttackUpdate(benchmark::State& state) {
    Fight f;
    auto ctx = f.world.context();
    if (!run(state, f.h().enter(ctx, 0x0700, 1))) return;
    // Counts 3 to 7 of the cut: the volumes are placed, then checked for a clash.
    int16_t c = 3;
    for (auto _ : state) {
        f.h().motion.count = c;
        auto actx = f.world.action_context();
        if (!run(state, f.h().attack_control(ctx, actx, 0))) return;
        c = c == 7 ? 3 : int16_t(c + 1);
        if (c == 3) f.world.scene.finish_tick();
    }
}
BENCHMARK(BM_MeleeAttackUpdate);

void BM_MeleeEngage(benchmark::State& state) {
    Fight f;
    auto ctx = f.world.context();
    if (!run(state, f.h().enter(ctx, 0x0501, 1))) return;
    f.h().moveset_variant = true;
    int16_t c = 1;
    for (auto _ : state) {
        f.h().motion.count = c;
        c = int16_t((c + 1) % 30);
        auto actx = f.world.action_context();
        if (!run(state, f.h().engage(ctx, actx, 0, 0, 0, 0))) return;
    }
}
BENCHMARK(BM_MeleeEngage);

void BM_MeleeChase(benchmark::State& state) {
    Fight f;
    auto ctx = f.world.context();
    if (!run(state, f.h().enter(ctx, 0x0600, 1))) return;
    f.h().pad.held = actor::button::kUp;
    int16_t c = 1;
    for (auto _ : state) {
        f.h().motion.count = c;
        c = int16_t((c + 1) % 24);
        auto actx = f.world.action_context();
        f.world.intelligence.voices.clear();
        if (!run(state, f.h().chase(ctx, actx, actor::button::kUp, 0, 0, 0))) return;
    }
}
BENCHMARK(BM_MeleeChase);

void BM_MeleeSelectTarget(benchmark::State& state) {
    Fight f;
    auto ctx = f.world.context();
    size_t found = 0;
    for (auto _ : state) {
        const auto chosen = f.h().select_melee_target(ctx, f.world.roster, false);
        if (!run(state, chosen)) return;
        found += chosen.value().has_value();
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) state.SkipWithError("no candidate in front of the hero");
}
BENCHMARK(BM_MeleeSelectTarget);

}  // namespace
