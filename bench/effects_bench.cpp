// The effect table's advance of one busy update: a steady table of mixed
// effects (smoke, rings, particles, glows, blood, impacts, explosions,
// embers, a fade) seen from a camera in front of them, every expired effect
// re-spawned before the next update, as actors and props keep spawning them.
// The heap allocations of the steady state are counted, which must be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/allocation_counter.h"
#include "core/effects/effects.h"
#include "tests/support/actor_world.h"


namespace {

using namespace morvek_core;
using effects::Effect;

// The effect of slot i of the steady table, in view at depths 1,000 to 9,000.
Effect template_effect(size_t i, size_t body) {
    const int32_t x = 100 + int32_t(i * 37 % 1800);
    const int32_t z = 1000 + int32_t(i * 131 % 8000);
    const math::Vector3<int32_t> at{x, -500, z};
    constexpr effects::Colour grey{128, 128, 128};
    switch (i % 9) {
        case 0: return effects::smoke::Smoke{at, {1, -3, 0}, 4096, 60, 50, 0, 0};
        case 1: return effects::splash::Splash{{x, 0, z}, 300, 120, 8, 0, 0};
        case 2: return effects::blood::Bleed{at, {2, -12, 1}, {127, 16, 23}, 40, 0};
        case 3: return effects::impact::Flash{i % 2 ? std::optional<size_t>(body) : std::nullopt, {50, 0, 0}, 200, 20, 0};
        case 4: {
            effects::blood::Blood b;
            b.position = at;
            b.velocity = {10, -40, -5};
            b.scale = 9000;
            b.timer = 30;
            b.shade = 128;
            return b;
        }
        case 5: return effects::impact::Impact{std::nullopt, at, 4096, 0, grey, grey, 0, 120, 7, 0, 15};
        case 6: return effects::explosion::Explosion{at, {0, -3, 0}, 0, 4096, 5, 0};
        case 7: {
            effects::explosion::Ember e;
            e.position = at;
            e.velocity = {3, -30, 2};
            e.scale = 4096;
            e.life = 20;
            return e;
        }
        default: return effects::fade::Fade{{255, 255, 255}, 1, 0, 5, 0};
    }
}

struct Busy {
    morvek_test::EffectWorld world;
    size_t live;
    std::vector<Effect> templates;

    explicit Busy(size_t n) : live(n) {
        for (size_t i = 0; i < n; ++i) templates.push_back(template_effect(i, world.body));
        // Warm up: the output lists reach the size of the busiest update.
        for (int k = 0; k < 3000; ++k) update();
    }

    void respawn() {
        for (size_t i = 0; i < live; ++i) {
            auto& slot = world.effects.slots[i];
            if (slot) continue;
            slot = templates[i];
            if (auto* f = std::get_if<effects::fade::Fade>(&*slot)) {
                f->start = int32_t(world.update);
                f->end = int32_t(world.update) + 5;
            }
        }
        // What the steps spawned beyond the table's share is cleared.
        for (size_t i = live; i < effects::Effects::kLive; ++i) world.effects.slots[i].reset();
    }

    void update() {
        respawn();
        const auto status = world.tick();
        if (!status.ok()) std::abort();
    }
};

void BM_EffectAdvance(benchmark::State& state) {
    Busy busy(size_t(state.range(0)));
    const uint64_t before = morvek_bench::allocations.load();
    uint64_t updates = 0;
    size_t records = 0;
    for (auto _ : state) {
        busy.update();
        records += busy.world.effects.billboards.size();
        ++updates;
    }
    const uint64_t allocated = morvek_bench::allocations.load() - before;
    state.counters["allocations_per_update"] = double(allocated) / double(updates ? updates : 1);
    state.counters["billboards_per_update"] = double(records) / double(updates ? updates : 1);
    state.counters["per_effect"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    if (allocated != 0) state.SkipWithError("the steady state allocates");
}
BENCHMARK(BM_EffectAdvance)->Arg(50)->Arg(200);

}  // namespace
