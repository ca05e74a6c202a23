// The second game's effect updates that run in every world step: a full
// pool's worth of sprite groups (62 groups of 8 particles, half of them on
// screen, every fourth group lighting the frame) and 20 point sprays. Ages
// are put back each iteration so the groups never finish; nothing may
// allocate once the frame's lists have room. Measured at load 20-23 (one
// core, median of five), against the 33 us a world update may take: the
// sprite groups 17.6 us (53%; 23.7 us before their projection stopped
// composing whole matrices), twenty sprays 3.7 us (11%), twenty falling
// blood effects 13.5 us (41%), ten papers and ten leaf showers 5.4 us (16%),
// the whole pool update of 62 mixed entries 10.2 us (31%), and an insertion
// scanning a full pool of ribbons 21 ns. At load 10-12 (one core, medians of
// three, two runs): one explosion 0.83-1.04 us, one splash 0.79-0.86 us, one
// blood spurt 0.34-0.48 us, and the ground shadows of 61 characters, made
// and tested for the screen, 3.1-3.4 us a frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "bench/allocations.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/effects/shadow.h"
#include "tests/support/math_tables.h"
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

// Twenty blood effects of four drops falling over the enclosed floor, where
// each falling drop probes twice a frame (the most a frame asks); the drops
// are put back each iteration so they always fall.
void BM_Morvek2BloodTwentyFalling(benchmark::State& state) {
    auto scene = morvek_test::effects_scene();
    morvek_test::BloodStage stage;
    const auto view = morvek_test::BloodStage::view_over(morvek_test::kBloodEnclosedX);
    std::vector<effects::blood::Blood> start(kSprays);
    for (size_t i = 0; i < start.size(); ++i) {
        effects::blood::Blood& b = start[i];
        b.lifetime = 180;
        b.gravity = 3;
        for (size_t k = 0; k < effects::blood::kDrops; ++k)
            b.drops[k] = {{morvek_test::kBloodEnclosedX + int32_t(i * 40 + k * 10), -2000, morvek_test::kBloodZ},
                          0, {int16_t(k), 8, 0}, effects::blood::State::Falling, 40, {}, 0, 0};
    }
    std::vector<effects::blood::Blood> bloods = start;
    effects::Frame frame;
    frame.sprites.reserve(kSprays * effects::blood::kDrops * 2);
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        frame.sprites.clear();
        bloods = start;
        for (effects::blood::Blood& b : bloods)
            if (!b.update(scene, view, stage.collision, stage.cursor, frame).ok()) std::abort();
        benchmark::DoNotOptimize(frame.sprites.data());
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2BloodTwentyFalling);

// Ten papers (the four kinds in turn, past their delays) and ten leaf
// showers, each drawing its eight quads.
void BM_Morvek2PaperAndLeavesTen(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    morvek_core::random::Random random(7);
    std::vector<effects::paper::Paper> papers;
    std::vector<effects::paper::Leaves> leaves;
    for (size_t i = 0; i < 10; ++i) {
        papers.push_back(
            effects::paper::Paper::create({int32_t(i) * 100, -1500, 4000}, effects::paper::Kind(i % 4), math, random));
        papers.back().count = 5;
        leaves.push_back(effects::paper::Leaves::create({int32_t(i) * 100, -3000, 6000}, {40, 8, -24}, random));
        leaves.back().count = 5;
    }
    const auto paper_start = papers;
    const auto leaves_start = leaves;
    std::vector<effects::surface::Quad> quads;
    quads.reserve(20 * effects::paper::kPieces);
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        quads.clear();
        papers = paper_start;
        leaves = leaves_start;
        for (effects::paper::Paper& p : papers) benchmark::DoNotOptimize(p.update(math, quads));
        for (effects::paper::Leaves& l : leaves) benchmark::DoNotOptimize(l.update(math, quads));
        benchmark::DoNotOptimize(quads.data());
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2PaperAndLeavesTen);

// The world step's whole effect update: a full pool of 62 entries of every
// kind (sprites, points, blood over the floor, a pool, ripples, ribbons,
// paper and leaves), put back each iteration.
void BM_Morvek2EffectsFullPoolUpdate(benchmark::State& state) {
    using Kind = morvek_test::PoolKind;
    const std::vector<Kind> every = {Kind::Sprites, Kind::Points, Kind::Blood,  Kind::Pool,
                                     Kind::Ripple,  Kind::Ribbon, Kind::Paper, Kind::Leaves};
    std::vector<Kind> kinds;
    for (size_t i = 0; i < effects::kPoolCapacity; ++i) kinds.push_back(every[i % every.size()]);
    const effects::Effects start = morvek_test::effect_pool(kinds);
    effects::Effects pool = start;
    auto scene = morvek_test::effects_scene();
    morvek_test::BloodStage stage;
    const auto view = morvek_test::effects_view();
    const auto& math = morvek_test::synthetic_math();
    for (auto _ : state) {
        pool = start;
        auto frame = pool.update(scene, view, stage.collision, stage.cursor, math);
        if (!frame.ok()) std::abort();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Morvek2EffectsFullPoolUpdate);

// A full pool whose only entry that is not a ribbon is the newest: every
// insertion scans the whole pool before it evicts.
void BM_Morvek2EffectsInsertLongestScan(benchmark::State& state) {
    effects::Effects pool;
    for (size_t i = 0; i + 1 < effects::kPoolCapacity; ++i) pool.effects.emplace_back(effects::ribbon::Ribbon{});
    pool.effects.emplace_back(effects::points::Points{});
    const effects::points::Points spray;
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        if (!pool.insert(spray).ok()) std::abort();
        benchmark::DoNotOptimize(pool.effects.data());
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2EffectsInsertLongestScan);

// The bursts of a fight, one call each into an empty pool: an explosion's
// six entries and 96 draws, a splash's nine entries and 240 draws, and a
// blood spurt.
morvek_assets::morvek2::effects::Rules spread_rules() {
    morvek_assets::morvek2::effects::Rules r;
    for (size_t k = 0; k < r.spread.size(); ++k) {
        r.spread[k] = {int32_t(k) + 1, -int32_t(k), 2 * int32_t(k), 16 - int32_t(k)};
        r.spread_shift[k] = 0xFFFFFF20u | uint32_t(k % 3);
    }
    return r;
}

template <class Spawn>
void spawn_each_iteration(benchmark::State& state, Spawn spawn) {
    effects::Effects pool;
    pool.effects.reserve(effects::kPoolCapacity);
    morvek_core::random::Random random;
    random.seed = 0x1234567;
    for (auto _ : state) {
        pool.effects.clear();
        if (!spawn(pool, random).ok()) std::abort();
        benchmark::DoNotOptimize(pool.effects.data());
    }
}

void BM_Morvek2SpawnExplosion(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    spawn_each_iteration(state, [&](effects::Effects& pool, morvek_core::random::Random& random) {
        return pool.explosion({100, -200, 3000}, false, math, random);
    });
}
BENCHMARK(BM_Morvek2SpawnExplosion);

void BM_Morvek2SpawnSplash(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    spawn_each_iteration(state, [&](effects::Effects& pool, morvek_core::random::Random& random) {
        return pool.splash({100, -200, 3000}, 512, math, random);
    });
}
BENCHMARK(BM_Morvek2SpawnSplash);

void BM_Morvek2SpawnBlood(benchmark::State& state) {
    const auto& math = morvek_test::synthetic_math();
    const auto rules = spread_rules();
    spawn_each_iteration(state, [&](effects::Effects& pool, morvek_core::random::Random& random) {
        return pool.blood({{100, -200, 3000}, 100, 300, 20}, math, rules, random);
    });
}
BENCHMARK(BM_Morvek2SpawnBlood);

// Ground shadows as the render builder asks for them: 61 characters in a
// ring around the camera, feet apart by their stride, each shadow made and
// tested for the screen every frame.
void BM_Morvek2ShadowsSixtyOne(benchmark::State& state) {
    constexpr size_t kCharacters = 61;
    const auto& math = morvek_test::synthetic_math();
    std::array<std::array<morvek_core::morvek2::world::Foot, 2>, kCharacters> feet{};
    for (size_t i = 0; i < kCharacters; ++i) {
        const int32_t x = int32_t(i % 11) * 400 - 2000;
        const int32_t z = int32_t(i / 11) * 600 + (i % 3 == 0 ? -4000 : 2000);
        const int32_t stride = int32_t(i % 5) * 60;
        feet[i] = {morvek_core::morvek2::world::Foot{{x, -20, z}, 0},
                   morvek_core::morvek2::world::Foot{{x + stride, 0, z + 40}, 0}};
    }
    morvek_core::math::Matrix camera;
    camera.translation = {0, 800, 0};
    for (auto _ : state) {
        size_t shown = 0;
        for (const auto& pair : feet) {
            const auto shadow = morvek_core::morvek2::effects::shadow::Shadow::create(pair, 120, math);
            if (shadow && morvek_core::morvek2::effects::shadow::Shadow::visible(*shadow, camera, 20000)) ++shown;
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_Morvek2ShadowsSixtyOne);

}  // namespace
