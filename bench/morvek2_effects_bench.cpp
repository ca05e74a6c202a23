// The second game's effect updates that run in every world step: a full
// pool's worth of sprite groups (62 groups of 8 particles, half of them on
// screen, every fourth group lighting the frame) and 20 point sprays. Ages
// are put back each iteration so the groups never finish; nothing may
// allocate once the frame's lists have room. Measured at load 14.8 (one core,
// median of three): the full pool 27.9 us (85% of the 33 us a world update
// may take), twenty sprays 3.9 us (12%).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/allocations.h"
#include "core/morvek2/effects.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace effects = morvek_core::morvek2::effects;
namespace sprites = effects::sprites;
namespace points = effects::points;

constexpr size_t kGroups = 62;
constexpr size_t kSprays = 20;

void check_no_allocations(benchmark::State& state, uint64_t before) {
    if (morvek_bench::allocations.load() != before) state.SkipWithError("allocates");
}

std::vector<sprites::Sprites> full_pool() {
    std::vector<sprites::Sprites> groups;
    for (size_t i = 0; i < kGroups; ++i) {
        // Even groups ahead of the camera, odd ones behind it.
        const int32_t z = i % 2 == 0 ? 3000 + int32_t(i) * 40 : -3000;
        sprites::Sprites s = sprites::Sprites::create(uint8_t(12 + i % 4), {int32_t(i) * 10 - 300, -200, z}, 8, 32);
        s.frames = sprites::frame_range(12, 15);
        s.size = {{{512, 512}, {1024, 1024}}};
        s.fade = {-2, -2, -2};
        if (i % 4 == 0) s.emission = effects::Emission::Flame;
        const sprites::Motion motions[] = {sprites::motion::Plain{}, sprites::motion::Smoke{},
                                           sprites::motion::Disperse{}, sprites::motion::Burst{}};
        s.motion = motions[i % 4];
        for (size_t k = 0; k < s.particles.size(); ++k) {
            s.particles[k].offset = {int16_t(k * 20), int16_t(-int(k) * 10), int16_t(k * 15)};
            s.particles[k].age = int16_t(k);
        }
        groups.push_back(s);
    }
    return groups;
}

void BM_Morvek2SpritesFullPool(benchmark::State& state) {
    auto scene = morvek_test::effects_scene();
    const auto view = morvek_test::effects_view();
    std::vector<sprites::Sprites> groups = full_pool();
    std::vector<int32_t> rotations(16, 0);
    effects::Frame frame;
    frame.sprites.reserve(kGroups * 8);
    frame.emitters.reserve(kGroups * 8);
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        frame.sprites.clear();
        frame.emitters.clear();
        for (sprites::Sprites& s : groups) {
            for (size_t k = 0; k < s.particles.size(); ++k) s.particles[k].age = int16_t(k);
            auto alive = s.update(scene, view, rotations, frame.sprites, frame.emitters);
            if (!alive.ok()) std::abort();
        }
        benchmark::DoNotOptimize(frame.sprites.data());
    }
    check_no_allocations(state, before);
    state.counters["drawn"] = double(frame.sprites.size());
}
BENCHMARK(BM_Morvek2SpritesFullPool);

void BM_Morvek2PointsTwentySprays(benchmark::State& state) {
    auto scene = morvek_test::effects_scene();
    const auto view = morvek_test::effects_view();
    std::vector<points::Points> sprays(kSprays);
    for (size_t i = 0; i < kSprays; ++i) {
        points::Points& p = sprays[i];
        p.origin = {int32_t(i) * 50 - 500, -300, 2000};
        p.lifetime = 24;
        p.gravity = 2;
        p.blood = i % 2 == 0;
        for (size_t n = 0; n < points::kPoints; ++n) p.particles[n].velocity = {int16_t(n), -4, int16_t(n % 3)};
    }
    std::vector<points::Drawing> drawings;
    drawings.reserve(kSprays * points::kPoints);
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        drawings.clear();
        for (points::Points& p : sprays) {
            p.age = 0;
            if (!p.update(scene, view, drawings).ok()) std::abort();
        }
        benchmark::DoNotOptimize(drawings.data());
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2PointsTwentySprays);

}  // namespace
