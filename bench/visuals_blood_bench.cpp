// The cosmetic blood's store and patches. A bloody fight stores a few marks
// per update and the view tests every attached patch each frame, so: a
// retain of a small ground mark with the store at its 8,192 limit (insert
// plus the steady-state trim; under 5 µs), a kind filter over a full store
// (a settings change) and 1,000 patch visibility tests (under 0.2 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "pc/renderer/culling.h"
#include "pc/visuals/blood/blood.h"
#include "tests/support/blood_pages.h"

namespace {

namespace storage = morvek_pc::visuals::blood::storage;
using morvek_test::MarkBuilder;

constexpr size_t kLimit = 8'192;

// A splat-sized ground mark: 24 triangles over one receiver.
storage::Mark small_mark(float tag) {
    static const auto floor = morvek_test::floor_source({0, 0, 0}, 100);
    return MarkBuilder().patch(72, tag).range(floor, 0, 72).build();
}

// 10,000 marks retained in a row, the first 8,192 filling the store and the
// rest each evicting the oldest.
void BM_BloodRetainAtTheLimit(benchmark::State& state) {
    std::vector<storage::Mark> marks;
    for (int i = 0; i < 10'000; ++i) marks.push_back(small_mark(float(i)));
    for (auto _ : state) {
        state.PauseTiming();
        morvek_pc::visuals::blood::Blood blood;
        std::vector<storage::Mark> fresh = marks;
        state.ResumeTiming();
        for (auto& m : fresh) blood.retain(std::move(m), kLimit);
        benchmark::DoNotOptimize(blood.marks.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10'000);
}
BENCHMARK(BM_BloodRetainAtTheLimit)->Unit(benchmark::kMillisecond);

// A full store whose every page holds one death pool among ground marks:
// each page is rebuilt.
void BM_BloodRetainKindOverAFullStore(benchmark::State& state) {
    storage::Marks full;
    for (size_t i = 0; i < kLimit; ++i) {
        const storage::Kind kind =
            i % 64 == 0 ? storage::Kind(storage::kind::Death{false}) : storage::Kind(storage::kind::Ground{});
        storage::Mark m = small_mark(float(i));
        m.kind = kind;
        full.insert(std::move(m), kLimit);
    }
    for (auto _ : state) {
        state.PauseTiming();
        storage::Marks m = full;
        state.ResumeTiming();
        m.retain_kind([](const storage::Kind& k) { return !std::holds_alternative<storage::kind::Death>(k); });
        benchmark::DoNotOptimize(m.count);
    }
}
BENCHMARK(BM_BloodRetainKindOverAFullStore)->Unit(benchmark::kMillisecond);

// 1,000 attached patches of 72 vertices around a camera, half in view.
void BM_BloodPatchVisible1000(benchmark::State& state) {
    std::vector<morvek_pc::visuals::blood::Patch> patches;
    for (int i = 0; i < 1000; ++i) patches.push_back(small_mark(float(i * 10 - 5000)).patches[0]);
    const glm::mat4 projection = glm::perspective(1.0f, 16.0f / 9.0f, 10.0f, 20000.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, -500, -2000), glm::vec3(0, 0, 0), glm::vec3(0, -1, 0));
    const auto frustum = morvek_pc::renderer::culling::Frustum::create(projection * view);
    const glm::mat3 rotation(1.0f);
    for (auto& p : patches) (void)p.bounds();
    for (auto _ : state) {
        int seen = 0;
        for (const auto& p : patches) seen += p.visible(frustum, rotation, glm::vec3(0, 0, 100), nullptr, 0.3f);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_BloodPatchVisible1000)->Unit(benchmark::kMicrosecond);

}  // namespace
