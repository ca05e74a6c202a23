// The frame's dynamic light choice, run once per drawn frame on the main
// thread: the main game's collectors over a busy table, the selection, the
// spark clusters and the shadow slots.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/effects/effects.h"
#include "core/game/game.h"
#include "core/misc/misc.h"
#include "pc/lighting/dravel.h"
#include "pc/lighting/select.h"
#include "pc/lighting/shadows.h"
#include "pc/visuals/contact/sparks.h"
#include "pc/settings/graphics.h"

namespace {

namespace fx = morvek_core::effects;
namespace lighting = morvek_pc::lighting;

// Shared by the source-gathering and selection benchmarks so both run under the same switches;
// fields not set here keep their defaults.
morvek_pc::settings::Lighting lit() {
    morvek_pc::settings::Lighting s;
    s.enabled = true;
    s.count = 16;
    s.fires = true;
    s.lamps = true;
    return s;
}

// Positions come from the index alone, so each run gets the same layout. The modulo wraps them
// into 0 to 49999: lamp 30 lands at x 51000 % 50000 = 1000 and z 93000 % 50000 = 43000. The x
// values first repeat after 500 lamps, so the 300 used below all stand apart.
std::vector<lighting::Source> lamps(size_t n) {
    std::vector<lighting::Source> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back({"Lamp", lighting::Light{0, {float(i * 1700 % 50000), -800, float(i * 3100 % 50000)},
                                               {1, 0.8f, 0.6f}, 6000, false}});
    return out;
}

// 200 slots of explosions and embers, 40 burning props, a player.
morvek_core::game::Game busy() {
    morvek_core::game::Game game;
    for (size_t i = 0; i < fx::Effects::kLive; ++i) {
        const fx::explosion::Explosion e{{int32_t(i * 997 % 60000), 0, int32_t(i * 1931 % 60000)}, {}, 0,
                                         int32_t(i * 409), uint8_t(i % 20), uint8_t(i % 3)};
        // Odd slots hold an ember built around the same record that even slots hold bare, so the
        // table is split evenly between the two variant types.
        if (i % 2)
            game.effects.slots[i].emplace(std::in_place_type<fx::explosion::Ember>, fx::explosion::Ember{e});
        else
            game.effects.slots[i].emplace(std::in_place_type<fx::explosion::Explosion>, e);
    }
    for (int i = 0; i < 40; ++i) {
        morvek_core::misc::Object o;
        // The props run along a diagonal from the origin to x 58500, z -46800.
        o.position = {i * 1500, 0, -i * 1200};
        o.kind = morvek_assets::misc::kind::Plain{};
        o.dormant = false;
        game.misc.objects.push_back(o);
    }
    return game;
}

void BM_DravelSources(benchmark::State& state) {
    const morvek_core::game::Game game = busy();
    const auto settings = lit();
    const std::vector<lighting::Source> steady = lamps(64);
    for (auto _ : state) {
        auto out = lighting::dravel::sources(game, settings, lighting::Point{30000, 0, 30000}, std::nullopt, steady);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DravelSources)->Unit(benchmark::kMicrosecond);

void BM_Select300(benchmark::State& state) {
    const auto settings = lit();
    const std::vector<lighting::Source> all = lamps(300);
    for (auto _ : state) {
        state.PauseTiming();
        // The selection takes its candidates by rvalue, so a fresh set is built for each
        // iteration, with the timer paused to keep copying 300 sources out of the result. The
        // three groups get 200, 90 and 10 lamps.
        lighting::Candidates candidates{{all.begin(), all.begin() + 200}, {all.begin() + 200, all.begin() + 290},
                                        {all.begin() + 290, all.end()}};
        state.ResumeTiming();
        auto out = lighting::select(settings, {25000, 0, 25000}, lighting::Point{1, 2, 3}, std::move(candidates));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Select300)->Unit(benchmark::kMicrosecond);

void BM_SparkSources(benchmark::State& state) {
    const morvek_core::game::Game game;
    std::vector<morvek_pc::visuals::contact::Particle> particles(2048);
    for (size_t i = 0; i < particles.size(); ++i) {
        auto& p = particles[i];
        p.kind = morvek_pc::visuals::contact::ParticleKind::Spark;
        // A grid of 64 columns by 32 rows, 300 apart. The row relies on integer division before
        // the cast: particle 200 is column 8, row 3, at x 2400, z 900.
        p.position = {float(i % 64) * 300, -200, float(i / 64) * 300};
        p.previous = p.position;
        p.colour = {1, 0.6f, 0.2f};
        p.life = 0.5f;
        // Ages run from 0 to 0.36, below the life of 0.5, so no particle has outlived its span.
        p.age = float(i % 10) * 0.04f;
    }
    for (auto _ : state) {
        auto out = lighting::sparks::sources(game, 0.5f, 100, {particles, 0.5f});
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SparkSources)->Unit(benchmark::kMicrosecond);

void BM_ShadowSelection(benchmark::State& state) {
    std::vector<lighting::Light> lights;
    for (size_t i = 0; i < 256; ++i)
        lights.push_back({0, {float(i % 16) * 4000, 0, float(i / 16) * 4000}, {1, 1, 1}, 6000, false});
    lighting::shadows::Selection selection;
    // One untimed update comes first, so the loop measures repeat calls on a selection that has
    // already seen these lights, not its first call.
    selection.update(lights, 256, 8, 1.0f / 60);
    for (auto _ : state) {
        auto out = selection.update(lights, 256, 8, 1.0f / 60);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ShadowSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
