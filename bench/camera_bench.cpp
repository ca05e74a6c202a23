// The camera's update in its follow mode, as every update of a mission runs
// it: an actor walking and turning on the floor, the default pose's ray cast
// behind it, the floor guard's probes either side of the eye and both
// smoothers stepping. The steady state must not allocate.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/allocations.h"
#include "core/camera/camera.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/mission_kit.h"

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

// The camera's step on the kit's full-cast mission: its terrain, scene and
// camera tables, after 300 updates of the mission with the player running
// and turning. The player then walks back and forth from where it stands,
// turning as it goes, and only the camera steps. The steady state must not
// allocate.
void BM_CameraAdvanceMission(benchmark::State& state) {
    const morvek_test::MissionKit kit(true);
    auto game = kit.game(0x5EED);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    // The kit's tables leave the smoothers at rest: give them the speeds of
    // the follow benchmark above, so the camera moves.
    game->camera.smoothing = {camera::Smooth{2, 60, 0, {}}, camera::Smooth{3, 40, 0, {}}};
    for (uint64_t update = 0; update < 300; ++update)
        if (!game->step(update % 120 < 90 ? 0x1000 : 0x2000).ok()) std::abort();
    camera::Focus focus = camera::Focus::of(game->player_actor());
    const camera::Context context{game->assets.terrain, game->cursor, game->math, game->body_tables, game->scene};
    int step = 0;
    const auto advance = [&] {
        ++step;
        focus.position.z += step % 200 < 100 ? -20 : 20;
        focus.rotation[1] = int16_t((step * 7) % 512 - 256);
        return game->camera.advance(focus, 0, context);
    };
    for (int k = 0; k < 100; ++k)
        if (!advance().ok()) std::abort();
    const uint64_t before = morvek_bench::allocations.load();
    uint64_t updates = 0;
    for (auto _ : state) {
        const auto status = advance();
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(game->camera.view);
        ++updates;
    }
    const uint64_t allocated = morvek_bench::allocations.load() - before;
    state.counters["allocations_per_update"] = double(allocated) / double(updates ? updates : 1);
    if (allocated != 0) state.SkipWithError("the steady state allocates");
}
BENCHMARK(BM_CameraAdvanceMission);

}  // namespace
