// The actor record as save states, rewind frames and renderers use it every
// frame: clone, encode and decode of a 20-part actor with every optional part
// present, and one trail drawing step.
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "core/actor/actor.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace codec = morvek_assets::codec;

constexpr size_t kParts = 20;

void BM_ActorClone(benchmark::State& state) {
    const actor::Actor a = morvek_test::full_actor(kParts);
    for (auto _ : state) {
        actor::Actor copy = a.clone();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ActorClone);

void BM_ActorEncode(benchmark::State& state) {
    const actor::Actor a = morvek_test::full_actor(kParts);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = codec::encode(a);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ActorEncode);

// As a save state writes its roster: into one writer whose buffer has grown.
void BM_ActorEncodeReused(benchmark::State& state) {
    const actor::Actor a = morvek_test::full_actor(kParts);
    codec::Writer w;
    for (auto _ : state) {
        w.bytes.clear();
        codec::write(w, a);
        benchmark::DoNotOptimize(w.bytes.data());
    }
    state.counters["bytes"] = double(w.bytes.size());
}
BENCHMARK(BM_ActorEncodeReused);

void BM_ActorDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = codec::encode(morvek_test::full_actor(kParts));
    for (auto _ : state) {
        auto back = codec::decode<actor::Actor>(bytes);
        if (!back.ok()) state.SkipWithError(back.error().c_str());
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_ActorDecode);

// A swinging blade two levels down the scene tree, moved every update so its
// world frame is rebuilt as in a game.
void BM_TrailDraw(benchmark::State& state) {
    scene::Scene scene;
    math::Matrix body;
    body.translation = {0, -900, 3000};
    const size_t hand = scene.add(scene.add(0, body), math::Matrix::identity());
    morvek_assets::weapon::Hitbox hitbox;
    hitbox.trail_to = {0, -600, 80};
    actor::trail::Trail trail = actor::trail::Trail::make(hand, hitbox);
    const math::Matrix view = math::Matrix::identity();
    int32_t x = 0;
    for (auto _ : state) {
        math::Matrix local;
        local.translation = {x = (x + 7) & 1023, 0, 0};
        scene.models[hand].set_local(local);
        auto cost = trail.draw(scene, view, true);
        benchmark::DoNotOptimize(cost);
    }
}
BENCHMARK(BM_TrailDraw);

}  // namespace
