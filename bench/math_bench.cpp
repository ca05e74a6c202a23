// Fixed-point math, the scene tree's world frames and the collision pass.
#include <benchmark/benchmark.h>

#include "core/collision.h"
#include "core/math/math.h"
#include "core/scene.h"
#include "tests/support/math_tables.h"

namespace {

using namespace morvek_core;
using math::Matrix;
using math::Vector3;

const math::Math& tables() { return morvek_test::synthetic_math(); }

// Inputs cycle through a small ring so the loop is not one constant.
template <class T, size_t N = 256>
struct Ring {
    std::array<T, N> items{};
    size_t at = 0;
    // The mask replaces a remainder, which works only when N is a power of two: with 256 items,
    // call 257 masks 256 to 0 and starts over. An N of 100 would give the mask 99 and never reach
    // item 4. The reference is valid as long as the ring lives.
    const T& next() { return items[at++ & (N - 1)]; }
};

Ring<Vector3<int16_t>> angles() {
    Ring<Vector3<int16_t>> r;
    uint32_t s = 1;
    for (auto& a : r.items) {
        // A linear congruential step in unsigned arithmetic, where overflow wraps by definition.
        // The fixed seed gives every run and every benchmark the same inputs.
        s = s * 1103515245u + 12345u;
        // The casts keep the low 16 bits of each shift, covering the whole signed range. The first
        // state, 0x41C67EA6, gives (16838, -14722, 32422). The middle component shares eight bits
        // with each neighbour, so the three are not independent.
        a = {int16_t(s >> 16), int16_t(s >> 8), int16_t(s)};
    }
    return r;
}

Ring<Vector3<int32_t>> points() {
    Ring<Vector3<int32_t>> r;
    uint32_t s = 7;
    for (auto& p : r.items) {
        s = s * 1103515245u + 12345u;
        // The ranges are -500000 to 548575 for x, -2000 to 2095 for y and -450000 to 449999 for z.
        // The small y lets BM_Direction narrow it to 16 bits without loss.
        p = {int32_t(s >> 12) - 500000, int32_t(s >> 20) - 2000, int32_t(s % 900000) - 450000};
    }
    return r;
}

void BM_RotateYxz(benchmark::State& state) {
    const auto& m = tables();
    auto in = angles();
    for (auto _ : state) benchmark::DoNotOptimize(m.rotate_yxz(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RotateYxz);

void BM_Compose(benchmark::State& state) {
    const auto& m = tables();
    auto in = angles();
    auto at = points();
    Ring<Matrix> mats;
    // All three rings hold 256 items, so each matrix takes its own angle and its own point.
    for (auto& x : mats.items) x = Matrix{m.rotate_yxz(in.next()), at.next()};
    // Two matrices are consumed per pass, so the ring yields 128 distinct pairs before it repeats.
    for (auto _ : state) benchmark::DoNotOptimize(Matrix::compose(mats.next(), mats.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compose);

void BM_Transform(benchmark::State& state) {
    const auto& m = tables();
    auto in = angles();
    const Matrix mat{m.rotate_yxz({100, 200, 300}), {1000, 2000, 3000}};
    // The matrix is fixed and the angle ring merely supplies 16-bit vectors, so the cost of
    // building rotations stays out of this figure.
    for (auto _ : state) benchmark::DoNotOptimize(mat.transform(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Transform);

void BM_Atan2(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    for (auto _ : state) {
        const auto& p = in.next();
        benchmark::DoNotOptimize(m.atan2(p.x, p.z));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Atan2);

void BM_Direction(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    for (auto _ : state) {
        const auto& p = in.next();
        benchmark::DoNotOptimize(m.direction(p.x, p.z, int16_t(p.y)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Direction);

// This benchmark, BM_LengthWide and BM_VectorDistance each build the same ring of points, so their
// figures can be compared directly.
void BM_Length(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    for (auto _ : state) benchmark::DoNotOptimize(m.length(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Length);

void BM_LengthWide(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    for (auto _ : state) benchmark::DoNotOptimize(m.length_wide(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LengthWide);

void BM_VectorDistance(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    for (auto _ : state) benchmark::DoNotOptimize(m.vector_distance(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorDistance);

void BM_Normalize(benchmark::State& state) {
    const auto& m = tables();
    auto in = angles();
    for (auto _ : state) benchmark::DoNotOptimize(m.normalized_components(in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Normalize);

void BM_VectorRotation(benchmark::State& state) {
    const auto& m = tables();
    auto in = points();
    // Each pass takes two neighbouring points from the ring, as BM_Compose does with its matrices.
    for (auto _ : state) benchmark::DoNotOptimize(m.vector_rotation(in.next(), in.next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorRotation);

// 64 models: the root and three actors of 21 parts each, every part hung
// from part (p - 1) / 2 of its actor (up to six levels deep).
struct Tree {
    scene::Scene scene;
    // Starts with the root, model 0, which the scene already has. Parts are appended in creation
    // order, so a parent comes before its children in this list.
    std::vector<size_t> nodes{0};
    Tree() {
        const auto& m = tables();
        for (int actor = 0; actor < 3; ++actor) {
            std::vector<size_t> parts;
            for (int p = 0; p < 21; ++p) {
                // Part 0 hangs from the scene root, and the condition also keeps the lookup away
                // from the still empty list. For the others the parent index is smaller than p, so
                // it already exists: part 20 hangs from 9, then 4, 1 and 0, which with the root
                // makes six levels.
                const auto parent = p == 0 ? size_t{0} : parts[size_t(p - 1) / 2];
                const Matrix local = p == 0 ? Matrix{m.rotate_yxz({0, int16_t(actor * 900), 0}), {actor * 3000, 0, 0}}
                                            : Matrix{m.rotate_yxz({int16_t(p * 40), 0, int16_t(p * 25)}), {0, -120, 30}};
                parts.push_back(scene.add(parent, local));
            }
            nodes.insert(nodes.end(), parts.begin(), parts.end());
        }
        // Asks for every world frame once, so that the first computation happens before any
        // timing.
        for (size_t n : nodes) (void)scene.world(n);
    }
};

// Every part moves every update: the whole tree is recomputed once.
void BM_SceneWorldAllChanged(benchmark::State& state) {
    Tree t;
    for (auto _ : state) {
        // Clearing tick marks a model as moved. The loop starts at 1 and leaves the root alone.
        for (size_t n = 1; n < t.scene.models.size(); ++n) t.scene.models[n].tick = 0;
        // Parents are queried before their children, so a child finds its parent's frame already
        // renewed and each frame is worked out once.
        for (size_t n : t.nodes) benchmark::DoNotOptimize(t.scene.world(n));
        t.scene.finish_tick();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(t.nodes.size()));
    state.counters["models"] = double(t.scene.models.size());
}
BENCHMARK(BM_SceneWorldAllChanged);

// Nothing moved: every query walks to the root and returns the cache.
void BM_SceneWorldCached(benchmark::State& state) {
    Tree t;
    for (auto _ : state) {
        for (size_t n : t.nodes) benchmark::DoNotOptimize(t.scene.world(n));
        t.scene.finish_tick();
    }
    // Counts node queries, 64 per pass, as BM_SceneWorldAllChanged does, so the two rates compare
    // per node.
    state.SetItemsProcessed(state.iterations() * int64_t(t.nodes.size()));
}
BENCHMARK(BM_SceneWorldCached);

// 160 slots (the table doubled once), boxes spread so some pairs touch.
void BM_CollisionCompute160(benchmark::State& state) {
    scene::Scene scene;
    collision::Collision c;
    std::vector<size_t> models;
    for (int i = 0; i < 160; ++i) {
        // Every fourth model hangs from the root and the next three each hang from the one before,
        // giving 40 chains of four. Positions are local to the parent; the remainder folds them
        // back, so i = 51 gets x = 20247 - 20000 = 247.
        const size_t m = scene.add(i % 4 == 0 ? std::optional<size_t>(0) : std::optional<size_t>(models.back()),
                                   Matrix{{}, {(i * 397) % 20000, -(i % 7) * 100, (i * 211) % 20000}});
        models.push_back(m);
        const size_t s = c.insert(scene, m).value();
        c.slots[s].extent = {400, 800, 400};
        c.slots[s].kind = int16_t(i);
    }
    const bool report = state.range(0) != 0;
    int64_t contacts = 0;
    for (auto _ : state) {
        // Marks just the head of each chain as moved, 40 models in all; the three below are
        // affected through their parents.
        for (size_t i = 0; i < models.size(); i += 4) scene.models[models[i]].tick = 0;
        benchmark::DoNotOptimize(c.compute(scene));
        // Results are read after compute has run for this pass. Each model is drained until an
        // empty result comes back, and contacts adds up over all passes, hence the division by the
        // iteration count below.
        if (report)
            for (int i = 0; i < 160; ++i)
                while (auto r = c.result(scene, models[size_t(i)], false, 0).value()) ++contacts;
        scene.finish_tick();
    }
    // One item is a whole pass over the table, not a single slot.
    state.SetItemsProcessed(state.iterations());
    if (report) state.counters["contacts/pass"] = double(contacts) / double(state.iterations());
    state.counters["slots"] = double(c.slots.size());
}
// Argument 1: every slot then reads all its contacts, as the actors do.
BENCHMARK(BM_CollisionCompute160)->Arg(0)->Arg(1);

}  // namespace
