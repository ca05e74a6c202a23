// The cosmetic blood's store and patches. A bloody fight stores a few marks
// per update and the view tests every attached patch each frame, so: a
// retain of a small ground mark with the store at its 8,192 limit (insert
// plus the steady-state trim; under 5 µs), a kind filter over a full store
// (a settings change) and 1,000 patch visibility tests (under 0.2 ms). Each
// update also places the parts blood follows (60 parts over 40 actors) and
// builds the receivers of a busy stage (20 moving objects, 10 doors): each
// under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <set>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "core/game/game.h"
#include "pc/renderer/culling.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/blood/body.h"
#include "tests/support/blood_pages.h"
#include "tests/support/mission_kit.h"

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

// The posed kit game grown to 40 drawn actors of five parts each, 20
// moving placed objects and 10 doors of two leaves.
morvek_core::game::Game busy_stage() {
    morvek_core::game::Game g = morvek_test::posed_game();
    const morvek_core::actor::Actor model = g.roster.get(g.roster.live[1])->clone();
    while (g.roster.live.size() < 40) {
        morvek_core::actor::Actor a = model.clone();
        a.id = g.roster.slots.size();
        for (auto& node : a.models) {
            g.scene.models.push_back(morvek_core::scene::Model{});
            node = g.scene.models.size() - 1;
        }
        g.roster.slots.push_back(std::move(a));
        g.roster.live.push_back(g.roster.slots.size() - 1);
        g.visible_actors.push_back(g.roster.slots.size() - 1);
    }
    auto& assets = g.assets;
    const auto placed = assets.placements[1];
    assets.placements.clear();
    assets.trial_setup->marked.clear();
    for (int32_t i = 0; i < 20; ++i) {
        auto p = placed;
        p.position = {1000 * i, -10, 500};
        p.facing = 100 * i;
        assets.placements.push_back(p);
        assets.trial_setup->marked.push_back(uint64_t(i));
    }
    const auto door = g.misc.objects[0];
    g.misc.objects.clear();
    for (int32_t i = 0; i < 10; ++i) {
        auto d = door;
        d.position = {2000 * i, -100, -3000};
        d.angle = int16_t(100 * i);
        g.misc.objects.push_back(d);
    }
    return g;
}

void BM_BloodTransforms60PartsOf40Actors(benchmark::State& state) {
    const morvek_core::game::Game g = busy_stage();
    std::vector<morvek_pc::visuals::interpolation::Part> drawn;
    morvek_pc::visuals::appearance::visit_parts(g, false, nullptr, nullptr,
                                                [&](const auto& key, auto, const auto&) { drawn.push_back(key); });
    std::set<morvek_pc::visuals::interpolation::Part> wanted;
    for (size_t i = 0; i < drawn.size() && wanted.size() < 60; i += 3)
        wanted.insert(morvek_pc::visuals::blood::body::normalised(drawn[i]));
    if (wanted.size() < 60) state.SkipWithError("fewer than 60 parts drawn");
    for (auto _ : state) {
        auto out = morvek_pc::visuals::blood::body::transforms(g, nullptr, nullptr, false, wanted);
        if (!out || out->size() != wanted.size()) state.SkipWithError("parts missing");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BloodTransforms60PartsOf40Actors)->Unit(benchmark::kMicrosecond);

void BM_BloodReceivers20ObjectsAnd10Doors(benchmark::State& state) {
    const morvek_core::game::Game g = busy_stage();
    const morvek_pc::visuals::surfaces::Surfaces stage;
    for (auto _ : state) {
        auto out = morvek_pc::visuals::blood::Receivers::build(g, nullptr, stage);
        if (!out || out->list.size() != 40) state.SkipWithError("receivers missing");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BloodReceivers20ObjectsAnd10Doors)->Unit(benchmark::kMicrosecond);

}  // namespace
