// The motion player: one actor's update (sampled play and publishing into the
// scene), world matrices straight from a pose, and sampling one track.
#include <benchmark/benchmark.h>

#include "core/motion/motion.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"

namespace {

using namespace morvek_core;
using morvek_test::ClipBuilder;
using morvek_test::key;
using morvek_test::Track;

// Shared by walk() and body(), so the clip has one bone track for each part of the actor.
constexpr size_t kParts = 20;
// Matches the time of the last key in track(), 9 * 10 = 90; change the two together.
constexpr int16_t kDuration = 90;

const motion::Basis& basis() { return morvek_test::synthetic_math_tables().motion_basis; }

// Ten keys, one every ten frames, each part and axis on its own curve.
Track track(size_t part) {
    Track keys;
    for (int16_t k = 0; k < 10; ++k) {
        // The remainder keeps v within -200..199, so v * 2 still fits int16_t. Part 3 at k = 4
        // gives 451 % 400 - 200 = -149, stored as key(40, -149, -298, 149).
        const int16_t v = int16_t((k * 37 + int(part) * 101) % 400 - 200);
        keys.push_back(key(int16_t(k * 10), v, int16_t(v * 2), int16_t(-v)));
    }
    return keys;
}

motion::Clip walk() {
    ClipBuilder b(1);
    // Seed 99 lies outside the bone indices 0..19, so the root gets a curve of its own.
    b.duration(kDuration).root(track(99));
    for (size_t j = 0; j < kParts; ++j) b.bone(track(j));
    return b.build();
}

std::vector<morvek_assets::model::Part> body() { return morvek_test::part_chain(kParts, {0, -120, 10}); }

void BM_MotionUpdate(benchmark::State& state) {
    const std::vector<motion::Clip> clips = {walk()};
    const auto& math = morvek_test::synthetic_math();
    scene::Scene scene;
    motion::Motion m = motion::Motion::create(body()).value();
    const auto models = m.pose.bind(scene, 0, math);
    // A skip before the loop makes it run zero times, so no return is needed.
    if (!m.select_clip(0, clips).ok()) state.SkipWithError("no clip");
    for (auto _ : state) {
        auto count = m.play_sampled(clips, basis(), true, motion::sample);
        auto published = m.pose.publish(scene, models, math, m.mask, clips[0].bones.size());
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(published);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MotionUpdate);

void BM_PoseMatrices(benchmark::State& state) {
    const std::vector<motion::Clip> clips = {walk()};
    const auto& math = morvek_test::synthetic_math();
    motion::Motion m = motion::Motion::create(body()).value();
    // The pose is filled once, untimed; select_clip must succeed before step runs.
    if (!m.select_clip(0, clips).ok() || !m.step(clips, basis()).ok()) state.SkipWithError("no pose");
    const math::Matrix root{math.rotate_yxz({0, 700, 0}), {12000, -40, -3000}};
    for (auto _ : state) benchmark::DoNotOptimize(m.pose.matrices(math, root));
    // One item is a whole pose, not one part's matrix.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseMatrices);

void BM_SampleTrack(benchmark::State& state) {
    const Track keys = track(3);
    int16_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(motion::sample(keys, t, kDuration, basis()));
        // Cycles through 0..90 inclusive, so the timing averages times on a key and times between
        // keys.
        t = t == kDuration ? 0 : int16_t(t + 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleTrack);

}  // namespace
