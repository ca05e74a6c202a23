// The stage props' advance of one update on a full stage (200 props of every
// kind, half of them asleep far from the camera), the snow of a snowfall
// stage in the effect advance, and one lightning bolt and one hanging rope
// per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/allocations.h"
#include "core/effects/effects.h"
#include "core/misc/misc.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;

void check(const morvek_assets::Status& status) {
    if (status.ok()) return;
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::abort();
}
namespace kind = morvek_assets::misc::kind;
using morvek_test::EffectWorld;
using morvek_test::kFloorX;
using morvek_test::StageProps;

// 200 props as a busy stage holds them: within 9,000 of the camera target
// 4 bursting fires, 4 smoke vents, 8 doors, 3 gates (the executable has 11
// door and 3 gate rows), a snowfall, 20 lamps, 10 sprite fires and 49
// ambient sounds; the same again 40,000 units further away, asleep.
morvek_assets::misc::Misc full_stage() {
    StageProps stage;
    stage.misc.sprites = {{9, 4096}, {10, 8192}};
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t k = i % 100;
        const int32_t far = i < 100 ? 0 : 40000;
        // 2,000 apart: no two bodies touch.
        const std::array<int32_t, 3> at{(k % 10) * 2000, -200, 3000 + (k / 10) * 2000 + far};
        if (k < 4)
            stage.spawn(at, kind::Plain{});
        else if (k < 8)
            stage.spawn(at, kind::Parameters{{100, 100}});
        else if (k < 16)
            stage.door(at, int16_t(k * 100), 600);
        else if (k < 19)
            stage.gate(at, 0, 300);
        else if (k < 20)
            stage.spawn(at, kind::Snowfall{});
        else if (k < 40)
            stage.spawn(at, kind::Sprite{uint64_t(k % 2)});
        else if (k < 50)
            stage.spawn(at, kind::Value{4096});
        else
            stage.spawn(at, kind::Triple{uint8_t(k % 4), 30, 90});
    }
    return stage.misc;
}

void BM_MiscAdvance(benchmark::State& state) {
    EffectWorld world;
    world.camera.reference = {9000, 0, 12000};
    world.place(full_stage());
    // Awake and settled: the props near the camera hold their bodies.
    for (int k = 0; k < 40; ++k)
        check(world.run_update());
    uint64_t updates = 0;
    for (auto _ : state) {
        if ((updates & 7) == 0) {
            // What the props spawned is cleared now and then, as the effect
            // advance would retire it.
            state.PauseTiming();
            for (auto& slot : world.effects.slots) slot.reset();
            state.ResumeTiming();
        }
        world.effects.begin_tick();
        ++world.update;
        misc::World w = world.world_context();
        check(world.props.advance(int32_t(world.update), w, true));
        ++updates;
    }
    size_t awake = 0;
    for (const auto& o : world.props.objects) awake += !o.dormant;
    state.counters["awake"] = double(awake);
}
BENCHMARK(BM_MiscAdvance);

// About 40 flakes alive, as a snowfall stage keeps them, in the effect
// advance; fallen flakes are put back. With 0 flakes: the advance's own cost.
void BM_SnowAdvance(benchmark::State& state) {
    const int32_t flakes = int32_t(state.range(0));
    EffectWorld world;
    world.camera_target = {kFloorX, -3000, 3000};
    const auto flake = [](int32_t i) {
        return effects::snow::Snow{{kFloorX - 900 + i * 45, -6000 + i * 70, 1000 + i * 150}, {3, 60, -2}, 0, -14000, 4096};
    };
    for (int32_t i = 0; i < flakes; ++i) world.effects.slots[size_t(2 * i + 1)] = flake(i);
    const uint64_t before = morvek_bench::allocations.load();
    uint64_t updates = 0;
    for (auto _ : state) {
        check(world.tick());
        for (int32_t i = 0; i < flakes; ++i)
            if (!world.effects.slots[size_t(2 * i + 1)]) world.effects.slots[size_t(2 * i + 1)] = flake(i);
        ++updates;
    }
    state.counters["allocations_per_update"] =
        double(morvek_bench::allocations.load() - before) / double(updates ? updates : 1);
}
BENCHMARK(BM_SnowAdvance)->Arg(0)->Arg(40);

void BM_Lightning(benchmark::State& state) {
    EffectWorld world;
    const effects::View view = world.view();
    for (auto _ : state) {
        world.effects.begin_tick();
        benchmark::DoNotOptimize(
            world.effects.lightning({0, -2000, 2000}, {300, 0, 4000}, 0xFFFFFFu, world.math, view, world.random));
    }
}
BENCHMARK(BM_Lightning);

void BM_Wire(benchmark::State& state) {
    EffectWorld world;
    const effects::View view = world.view();
    for (auto _ : state) {
        world.effects.begin_tick();
        benchmark::DoNotOptimize(world.effects.wire({0, -2000, 2000}, {300, 0, 4500}, world.math, view));
    }
}
BENCHMARK(BM_Wire);

}  // namespace
