// Second-game actors: the motion player's frame on a 15-joint clip, blending
// and not, publishing the pose, and building an actor from its definition.
// Each runs once per actor per update inside the world step.
#include <benchmark/benchmark.h>

#include "core/morvek2/actor.h"
#include "core/morvek2/rig.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_core::morvek2;

actor::Actor humanoid(const actor::Resources& resources) {
    return actor::Actor::with_definition(morvek_test::kHumanoid, morvek_test::kHumanoid,
                                         morvek_test::humanoid_parts(), resources)
        .value();
}

// `blending`: the frame stays in the blend of the 12-blend clip; otherwise
// the walk plays on through its keys.
void advance(benchmark::State& state, bool blending) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    const auto& basis = resources.math.tables().motion_basis;
    actor::Actor a = humanoid(resources);
    const int16_t action = blending ? morvek_test::kBlend : morvek_test::kWalk;
    if (!a.motion.select(action, a.definition_kind(), resources.registry, *resources.clips).ok())
        state.SkipWithError("no clip");
    if (!blending)
        while (a.motion.frame < 0) (void)a.motion.advance(*resources.clips, basis, true);
    for (auto _ : state) {
        if (blending) a.motion.frame = -6;
        auto frame = a.motion.advance(*resources.clips, basis, true);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2MotionAdvance(benchmark::State& state) { advance(state, false); }
BENCHMARK(BM_Morvek2MotionAdvance);

void BM_Morvek2MotionAdvanceBlending(benchmark::State& state) { advance(state, true); }
BENCHMARK(BM_Morvek2MotionAdvanceBlending);

void BM_Morvek2MotionPublish(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    actor::Actor a = humanoid(resources);
    morvek_core::scene::Scene scene;
    const rig::Rig rig = rig::Rig::bind(a, scene, resources.math);
    (void)a.motion.advance(*resources.clips, resources.math.tables().motion_basis, true);
    for (auto _ : state) {
        auto published = a.motion.publish(scene, rig.joints, rig.joints.size(), resources.math);
        benchmark::DoNotOptimize(published);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2MotionPublish);

void BM_Morvek2ActorWithDefinition(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    const auto parts = morvek_test::humanoid_parts();
    for (auto _ : state) {
        auto a = actor::Actor::with_definition(0, morvek_test::kHumanoid, parts, resources);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2ActorWithDefinition);

}  // namespace
