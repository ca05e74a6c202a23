// The second game's guard AI: the sight test (once per 32 frames per guard),
// the ground samples, the last button corrections and steering (once per
// deciding guard per frame). Measured at load 17 (one core, median of
// three): a clear ray over 8000 units 4.0 us, 0.13 us a frame per guard over
// its 32 frames; a test stopped at the cadence 22 ns; a sample pair 76 ns;
// the last corrections 7.5 ns; steering 12 ns. A deciding guard's samples,
// corrections and steering take 96 ns a frame, 0.3% of the 33 us a world
// update may take.
#include <benchmark/benchmark.h>

#include <optional>

#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/steering.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_core::morvek2;
using morvek_test::camera_ground;
using morvek_test::CameraGround;

void run_sight(benchmark::State& state, uint32_t frame) {
    const auto grid = camera_ground(CameraGround::Open);
    ai::sight::Observer observer;
    observer.facing = 2048;
    observer.eye_height = 800;
    observer.notice = 16000;
    ai::sight::Target seen_target;
    seen_target.position = {0, 0, 8000};
    seen_target.height = 900;
    const std::optional<ai::sight::Target> target = seen_target;
    ai::sight::Ranges ranges;
    ranges.standing.recognize = 4000;
    ranges.standing.forget = 20000;
    ai::sight::Context context{grid, morvek_test::synthetic_math(), {}, frame};
    ai::sight::Sight sight;
    terrain::Cursor cursor;
    for (auto _ : state) {
        auto seen = sight.observe(target, observer, context, ranges, cursor);
        benchmark::DoNotOptimize(seen);
    }
}

void BM_Morvek2SightClearRay(benchmark::State& state) { run_sight(state, 0); }
void BM_Morvek2SightOffCadence(benchmark::State& state) { run_sight(state, 1); }

void BM_Morvek2SurroundingsSample(benchmark::State& state) {
    const auto grid = camera_ground(CameraGround::Yard);
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    ai::navigation::Surroundings surroundings;
    terrain::Cursor cursor;
    uint32_t tick = 0;
    for (auto _ : state) {
        auto status = surroundings.sample(guard, tick++, 1000, grid, cursor, morvek_test::synthetic_math());
        benchmark::DoNotOptimize(status);
    }
}

void BM_Morvek2NavigationFinish(benchmark::State& state) {
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    ai::navigation::Surroundings surroundings;
    surroundings.ahead = {-900, 0};
    const ai::navigation::Navigation navigation{guard, surroundings, nullptr, 0, false, true};
    morvek_core::random::Random random(1);
    for (auto _ : state) {
        std::optional<ai::steering::ForcedInput> forced = ai::steering::ForcedInput{0x0080, 1};
        benchmark::DoNotOptimize(navigation.finish(0x0010, forced, random));
        benchmark::DoNotOptimize(forced);
    }
}

void BM_Morvek2Steer(benchmark::State& state) {
    ai::steering::Parameters params;
    params.ahead_height = 0;
    params.yaw = 1000;
    params.turn_speed = 40;
    int32_t dx = 1234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dx);
        auto decision = ai::steering::steer(dx, 5678, params, morvek_test::synthetic_math());
        benchmark::DoNotOptimize(decision);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2SightClearRay);
BENCHMARK(BM_Morvek2SightOffCadence);
BENCHMARK(BM_Morvek2SurroundingsSample);
BENCHMARK(BM_Morvek2NavigationFinish);
BENCHMARK(BM_Morvek2Steer);
