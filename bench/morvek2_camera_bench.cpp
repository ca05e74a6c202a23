// The second game's camera once per world step and its visibility tests once
// per effect and object: the eye segment's clip with all 34 samples clear,
// the wall push with all eight walks, the two view tests, and whole frames
// following on open ground, in first person and in the worst stealth frame
// (all seven candidates blocked). None of it may allocate.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/allocations.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/camera/geometry.h"
#include "core/morvek2/visibility.h"
#include "core/random.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace camera = morvek_core::morvek2::camera;
namespace visibility = morvek_core::morvek2::visibility;
namespace math = morvek_core::math;
namespace random = morvek_core::random;
using V = math::Vector3<int32_t>;

using Stage = morvek_test::CameraWorld;

void check_no_allocations(benchmark::State& state, uint64_t before) {
    if (morvek_bench::allocations.load() != before) state.SkipWithError("allocates");
}

void BM_Morvek2CameraClipClear(benchmark::State& state) {
    Stage stage(morvek_test::CameraGround::Open);
    const camera::Context context = stage.context();
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        V start{0, 0, 0}, near{100, -1850, -1000}, far{100, -1850, -3000};
        auto clipped = camera::Camera::clip(0, start, near, far, context);
        if (!clipped.ok() || clipped->fraction != 4096) std::abort();
        benchmark::DoNotOptimize(clipped);
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2CameraClipClear);

void BM_Morvek2CameraAvoidWalls(benchmark::State& state) {
    // Walls on both z sides: the four corner walks run too.
    Stage stage(morvek_test::CameraGround::Corridor);
    const camera::Context context = stage.context();
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        V point{0, -100, 0};
        if (!camera::geometry::avoid_walls(point, 1000, context).ok()) std::abort();
        benchmark::DoNotOptimize(point);
    }
    check_no_allocations(state, before);
}
BENCHMARK(BM_Morvek2CameraAvoidWalls);

void BM_Morvek2ViewEffect(benchmark::State& state) {
    const visibility::View view = morvek_test::camera_view();
    const math::Math& math = morvek_test::synthetic_math();
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 397) % 8000;
        benchmark::DoNotOptimize(view.effect({x - 4000, -800, 6000}, 5, math));
    }
}
BENCHMARK(BM_Morvek2ViewEffect);

void BM_Morvek2ViewObject(benchmark::State& state) {
    const visibility::View view = morvek_test::camera_view();
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 397) % 8000;
        benchmark::DoNotOptimize(view.object({x - 4000, -800, 9000}, 1000));
    }
}
BENCHMARK(BM_Morvek2ViewObject);

// Whole frames: the actor walks and turns, the camera follows it.
void frames(benchmark::State& state, morvek_test::CameraGround ground, int16_t action, uint16_t buttons,
            bool block_stealth) {
    Stage stage(ground);
    stage.random = random::Random{7};
    if (block_stealth)
        for (auto& entry : stage.tables.second_setups)
            for (auto& set : entry) set[3][2] = -9000;  // every far eye beyond the yard
    camera::Camera cam = camera::Camera::make(stage.tables);
    camera::Focus actor = morvek_test::camera_focus(action);
    actor.buttons = buttons;
    camera::Target target;
    int step = 0;
    auto frame = [&] {
        ++step;
        actor.position.z = (step % 200 < 100 ? step % 100 : 100 - step % 100) * 20;
        actor.angles.y = int16_t((step * 7) % 512 - 256);
        target.actor = actor;
        target.focus = actor.position;
        // The stealth frame is framed afresh each time.
        if (block_stealth) cam.mode = 0;
        if (!cam.advance(target, stage.context(), stage.random).ok()) std::abort();
    };
    for (int k = 0; k < 50; ++k) frame();
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(cam.view);
    }
    check_no_allocations(state, before);
}

void BM_Morvek2CameraFollow(benchmark::State& state) {
    frames(state, morvek_test::CameraGround::Open, 0x000, 0, false);
}
BENCHMARK(BM_Morvek2CameraFollow);

void BM_Morvek2CameraFirstPerson(benchmark::State& state) {
    frames(state, morvek_test::CameraGround::Open, 0x000, 0x0400, false);
}
BENCHMARK(BM_Morvek2CameraFirstPerson);

void BM_Morvek2CameraStealthAllBlocked(benchmark::State& state) {
    frames(state, morvek_test::CameraGround::Yard, 0x921, 0, true);
}
BENCHMARK(BM_Morvek2CameraStealthAllBlocked);

}  // namespace
