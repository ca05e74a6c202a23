// The camera's update in its follow mode, as every update of a mission runs
// it: an actor walking and turning on the floor, the default pose's ray cast
// behind it, the floor guard's probes either side of the eye and both
// smoothers stepping. The steady state must not allocate.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/allocations.h"
#include "core/camera/camera.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;

struct Following {
    morvek_test::EffectWorld world;
    camera::Camera camera;
    camera::Focus focus;
    int step = 0;

    Following() {
        camera.position = {morvek_test::kFloorX, -3000, 8000};
        camera.reference = {morvek_test::kFloorX, -1500, 5000};
        // Aim a little above the actor, the eye 2,400 behind and 900 above.
        camera.tables.base_offsets = {{{0, -200, 0}, {0, -200, -800}, {0, 0, 0}, {0, -900, 3200}}};
        camera.tables.points[0] = {-400, 0, 0};
        camera.tables.points[1] = {400, 0, 0};
        camera.smoothing = {camera::Smooth{2, 60, 0, {}}, camera::Smooth{3, 40, 0, {}}};
        focus.position = {morvek_test::kFloorX, 0, 6000};
        focus.floor = world.floor_node();
        for (int k = 0; k < 100; ++k) update();
    }

    void update() {
        // Back and forth along z, turning as it goes.
        ++step;
        const int phase = step % 200;
        focus.position.z += phase < 100 ? -20 : 20;
        focus.rotation[1] = int16_t((step * 7) % 512 - 256);
        const auto status = camera.advance(focus, 0, world.camera_context());
        if (!status.ok()) std::abort();
    }
};

void BM_CameraFollow(benchmark::State& state) {
    Following following;
    const uint64_t before = morvek_bench::allocations.load();
    uint64_t updates = 0;
    for (auto _ : state) {
        following.update();
        benchmark::DoNotOptimize(following.camera.view);
        ++updates;
    }
    const uint64_t allocated = morvek_bench::allocations.load() - before;
    state.counters["allocations_per_update"] = double(allocated) / double(updates ? updates : 1);
    if (allocated != 0) state.SkipWithError("the steady state allocates");
}
BENCHMARK(BM_CameraFollow);

}  // namespace
