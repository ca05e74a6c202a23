// Smooth motion between updates: the capture after an update of a game of
// 30 actors of 16 parts with two carried attachments each (both walks), the
// sample of a displayed frame between two such snapshots, one part's blend,
// and the history's binary form.
#include <benchmark/benchmark.h>

#include <chrono>

#include "assets/codec.h"
#include "core/game/game.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "tests/support/mission_kit.h"

namespace {

namespace ip = morvek_pc::visuals::interpolation;
using morvek_core::game::Game;
using morvek_core::math::Matrix;

// 30 actors of 16 parts give 480 body parts, before the attachments they carry.
constexpr size_t kCast = 30;
constexpr size_t kParts = 16;

// The posed game with 30 shown actors of a 16-part body, each holding two
// items and nothing sheathed.
Game cast_game() {
    Game g = morvek_test::posed_game();
    // The models are copied into a new object, so replacing one body here leaves the table the
    // posed game came with unchanged.
    auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(g.assets.character_models());
    morvek_assets::stage::Parts parts(kParts);
    for (auto& p : parts) p.geometry = {morvek_test::kit_geometry(1)};
    (*bodies)[morvek_test::kPosedModels[0]] = parts;
    g.assets.models = bodies;

    // Cloned before the roster is emptied: the assignment below resets every slot, and each cast
    // member is made from this template.
    const auto model = g.player_actor().clone();
    g.roster.slots.assign(kCast, std::nullopt);
    g.roster.live.clear();
    g.visible_actors.clear();
    for (size_t i = 0; i < kCast; ++i) {
        auto a = model.clone();
        // The id, the slot index and the entries in the live and visible lists must all be the
        // same number.
        a.id = i;
        a.weapons[2].reset();
        a.weapons[3].reset();
        // A clone still lists its template's scene models. Both lists are emptied and refilled
        // together, so entry k of each describes part k and no two actors share a model.
        a.models.clear();
        a.part_matrices.edit().clear();
        for (size_t k = 0; k < kParts; ++k) {
            g.scene.models.push_back(morvek_core::scene::Model{});
            // The index of the model just appended; appending leaves the earlier indices valid.
            a.models.push_back(g.scene.models.size() - 1);
            // Spread out by actor and by part: part 3 of actor 2 sits at (2000, -300, 0).
            a.part_matrices.edit().push_back(Matrix{morvek_core::math::kIdentityRotation,
                                             {int32_t(1000 * i), int32_t(-100 * k), 0}});
        }
        // One bit per part: 16 parts give 0xFFFF. The shift needs kParts to stay below 32.
        a.render_mask = (1u << kParts) - 1;
        a.position = {int32_t(1000 * i), 0, 0};
        g.roster.slots[i] = std::move(a);
        g.roster.live.push_back(i);
        g.visible_actors.push_back(i);
    }
    // The old player index belonged to the replaced roster; slot 0 is now filled.
    g.player = 0;
    return g;
}

// Two consecutive snapshots of the cast, the later one moved and turned.
ip::History moving_pair() {
    const Game g = cast_game();
    ip::History h;
    ip::Snapshot then = ip::Snapshot::create(g);
    // A copy has the same part and root keys, so each entry has its counterpart in the other
    // snapshot.
    ip::Snapshot now = then;
    now.tick = then.tick + 1;
    // A turn of about 5.7 degrees around y, with 4096 as one: 405 / 4096 is about 0.099.
    const auto turn = morvek_core::math::Rotation{{{4076, 0, 405}, {0, 4096, 0}, {-405, 0, 4076}}};
    for (auto& [key, m] : now.parts) {
        // Only the rotation is taken from the product, so each part turns in place and its
        // translation changes by the next line alone.
        m.rotation = Matrix::compose(Matrix{turn, {}}, m).rotation;
        m.translation.x += 40;
    }
    for (auto& [owner, root] : now.roots) root.x += 40;
    now.view.translation.z += 30;
    // Recorded oldest first, which leaves the later snapshot as the current one.
    h.record(std::move(then));
    h.record(std::move(now));
    return h;
}

void BM_InterpolationCapture(benchmark::State& state) {
    const Game g = cast_game();
    size_t parts = 0;
    for (auto _ : state) {
        // The snapshot is destroyed within the iteration, so the time includes freeing it.
        const ip::Snapshot s = ip::Snapshot::create(g);
        parts = s.parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.counters["parts"] = double(parts);
}
BENCHMARK(BM_InterpolationCapture)->Unit(benchmark::kMicrosecond);

void BM_InterpolationSample(benchmark::State& state) {
    const ip::History h = moving_pair();
    const uint64_t tick = h.current->tick;
    for (auto _ : state) {
        auto frame = h.sample(tick, 0.5f);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["parts"] = double(h.current->parts.size());
}
BENCHMARK(BM_InterpolationSample)->Unit(benchmark::kMicrosecond);

void BM_InterpolationBlend(benchmark::State& state) {
    const Matrix a{morvek_core::math::kIdentityRotation, {100, 200, 300}};
    // A 45 degree turn around y (2896 / 4096 is about 0.707), moved by 40 in x and 30 in z.
    const Matrix b{{{{2896, 0, 2896}, {0, 4096, 0}, {-2896, 0, 2896}}}, {140, 200, 330}};
    float t = 0.25f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ip::blend(a, b, t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InterpolationBlend)->Unit(benchmark::kNanosecond);

void BM_InterpolationHistoryWrite(benchmark::State& state) {
    const ip::History h = moving_pair();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = morvek_assets::codec::encode(h);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_InterpolationHistoryWrite)->Unit(benchmark::kMicrosecond);

void BM_InterpolationHistoryRead(benchmark::State& state) {
    // Encoded once before the loop, so only decoding and releasing the result are timed.
    const auto bytes = morvek_assets::codec::encode(moving_pair());
    for (auto _ : state) {
        auto back = morvek_assets::codec::decode<ip::History>(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_InterpolationHistoryRead)->Unit(benchmark::kMicrosecond);

}  // namespace
