// Secondary motion: one tick of the springs through the drawn parts of a
// crowd and from 256 ready inputs, the poses of a displayed frame, the
// built-in rule table read once per model build, the deformation of posed
// vertices, the recording of a posed part and the culling bounds of 30
// posed characters.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/game/game.h"
#include "pc/visuals/mesh/model_set.h"
#include "pc/visuals/motion.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/posing.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_set_fake.h"
#include "tests/support/posing_frame.h"

namespace {

namespace motion = morvek_pc::visuals::motion;
namespace posing = morvek_pc::visuals::posing;
namespace ip = morvek_pc::visuals::interpolation;
using morvek_core::game::Game;
using morvek_core::math::Matrix;

// Every rule made here covers 100 units along the y axis from its start, so hair(20, 10) runs from
// 20 to 120 and overlaps its neighbours in the lists below.
motion::BoundRule hair(float start, float limit) {
    return {motion::Rule{.kind = motion::Kind::Hair, .axis = {0, 1, 0}, .start = start, .end = start + 100,
                         .anchor = {0, 50, 0}, .limit = limit, .materials = {}},
            std::nullopt};
}

// Four rules on every geometry.
struct RuledModels : morvek_test::FakeModelSet {
    std::vector<motion::BoundRule> bound{hair(0, 8), hair(20, 10), hair(40, 12), hair(60, 14)};
    std::optional<std::span<const motion::BoundRule>> motion_rules(morvek_pc::visuals::models::Identity id) const override {
        // Identity 0 has no rules. Any other identity gets a view into this object's own vector,
        // so the model set must outlive whatever holds the span.
        if (id == 0) return std::nullopt;
        return std::span<const motion::BoundRule>(bound);
    }
};

// The posed game with 40 more copies of the player, all shown: more drawn
// parts with rules than an update takes.
Game crowd() {
    Game g = morvek_test::posed_game();
    // Cloned before the loop, as a reference into the roster could dangle once the pushes below
    // make the slots reallocate.
    const auto model = g.player_actor().clone();
    for (size_t i = 0; i < 40; ++i) {
        auto a = model.clone();
        a.id = 100 + i;
        g.roster.slots.push_back(std::move(a));
        // The slot is pushed first, so size() - 1 is the new copy's index. The live and visible
        // lists must name that same index.
        g.roster.live.push_back(g.roster.slots.size() - 1);
        g.visible_actors.push_back(g.roster.slots.size() - 1);
    }
    return g;
}

const morvek_pc::settings::motion::Motion kOn{.hair = true, .cloth = true, .equipment = true, .strength = 100,
                                               .response = 50, .wind = 40};

// Input i belongs to actor i / 4 and rule i % 4, so input 5 is rule 1 of actor 1. Its x shifts by
// 30 on every other group of four ticks and its y follows tick % 7: for i = 5, tick 0 gives (5, 0)
// and tick 4 gives (35, 4).
std::vector<motion::Input> inputs(uint64_t tick) {
    std::vector<motion::Input> out;
    for (size_t i = 0; i < motion::Motion::kMaxSprings; ++i)
        out.push_back({ip::Part{ip::part::Actor{i / 4, i, 900, false}}, i % 4, 1,
                       {float(i) + 30.0f * float((tick / 4) % 2), float(tick % 7), 0}, 10});
    return out;
}

void BM_SpringTick(benchmark::State& state) {
    Game g = crowd();
    const RuledModels models;
    motion::Motion m;
    // One tick runs before the timing, so the first pass over an empty Motion isn't measured and
    // the counter has springs to report.
    m.tick(g, models, nullptr, kOn);
    state.counters["springs"] = double(m.springs.size());
    for (auto _ : state) {
        ++g.tick;
        m.tick(g, models, nullptr, kOn);
        benchmark::DoNotOptimize(m.springs.size());
    }
}
BENCHMARK(BM_SpringTick)->Unit(benchmark::kMicrosecond);

void BM_SpringUpdate(benchmark::State& state) {
    // Two input sets swapped tick by tick, so the anchors keep moving.
    const std::vector<motion::Input> even = inputs(0), odd = inputs(4);
    motion::Motion m;
    uint64_t tick = 0;
    for (auto _ : state) {
        ++tick;
        // Tick 1 takes the odd set. From then on each update moves every anchor by 30 in x and 4
        // in y, back or forth.
        m.update(tick, tick % 2 ? odd : even, kOn);
        benchmark::DoNotOptimize(m.springs.size());
    }
    state.counters["springs"] = double(m.springs.size());
}
BENCHMARK(BM_SpringUpdate)->Unit(benchmark::kMicrosecond);

void BM_SpringSample(benchmark::State& state) {
    motion::Motion m;
    // Thirty ticks of moving anchors give the springs a history before timing. The loop then
    // samples that one state, as no update runs between samples.
    for (uint64_t t = 1; t <= 30; ++t) m.update(t, inputs(t), kOn);
    for (auto _ : state) {
        auto poses = m.sample(0.4f);
        benchmark::DoNotOptimize(poses.size());
    }
    state.counters["springs"] = double(m.springs.size());
}
BENCHMARK(BM_SpringSample)->Unit(benchmark::kMicrosecond);

void BM_BuiltinRules(benchmark::State& state) {
    const morvek_pc::visuals::pack::Pack empty;
    for (auto _ : state) {
        auto table = motion::rules(empty, false);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_BuiltinRules)->Unit(benchmark::kMicrosecond);

void BM_DeformVertex(benchmark::State& state) {
    const std::vector<motion::BoundRule> rules{hair(0, 8), hair(20, 10), hair(40, 12), hair(60, 14)};
    // One offset for each of the four rules, in the same order.
    const motion::Offsets offsets{{{1, 0, 2}, {0, -3, 1}, {2, 2, 0}, {-1, 0, -1}}};
    Matrix m;
    m.rotation = morvek_core::math::kIdentityRotation;
    m.translation = {100, 200, 300};
    const auto d = motion::Deformation::create(rules, offsets, m);
    std::vector<morvek_pc::render_mesh::Vertex> vertices(4096);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Less the matrix translation, y runs from 0 to 159, which reaches into the span of all
        // four rules. At y 10 only the first rule's span applies; at y 90 all four overlap.
        vertices[i].position = {100.0f + float(i % 17), 200.0f + float(i % 160), 300.0f};
        vertices[i].normal = {0, 0, 1};
    }
    for (auto _ : state) {
        // A fresh copy each iteration starts every pass from the same vertices. Its cost is part
        // of the measured time.
        auto copy = vertices;
        for (auto& v : copy) benchmark::DoNotOptimize(d->vertex(v));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
}
BENCHMARK(BM_DeformVertex)->Unit(benchmark::kMicrosecond);

void BM_PosingPush(benchmark::State& state) {
    const auto source = morvek_test::source(morvek_test::rest_line(300));
    const std::vector<motion::BoundRule> rules{hair(0, 8), hair(20, 10)};
    const auto d = motion::Deformation::create(rules, motion::Offsets{{{1, 0, 0}, {0, 1, 0}, {}, {}}},
                                               Matrix::identity());
    auto frame = posing::Frame::create(64 << 20, 1 << 16);
    size_t pushed = 0;
    for (auto _ : state) {
        // Clearing after 1000 parts keeps the frame from growing with the iteration count. The
        // output offset restarts with it, so the last part begins at 999 * 300 = 299700. The clear
        // is timed too, spread over the pushes.
        if (pushed == 1000) {
            frame.clear();
            pushed = 0;
        }
        benchmark::DoNotOptimize(frame.push(source, Matrix::identity(), &*d, pushed * 300));
        ++pushed;
    }
}
BENCHMARK(BM_PosingPush)->Unit(benchmark::kNanosecond);

// 30 characters of 15 parts of 130 vertices each, two rules per part.
void BM_PosedBounds(benchmark::State& state) {
    std::vector<morvek_pc::render_mesh::Vertex> part(130);
    for (size_t i = 0; i < part.size(); ++i) part[i].position = {float(i), float(i % 13), -float(i % 7)};
    // All the parts share this one source; only their matrix, deformation and output offset
    // differ.
    const auto source = std::make_shared<const posing::Source>(posing::Source::create(part, {}));
    const std::vector<motion::BoundRule> rules{hair(0, 8), hair(20, 10)};
    const auto d = motion::Deformation::create(rules, motion::Offsets{{{1, 0, 0}, {0, 1, 0}, {}, {}}},
                                               Matrix::identity());
    auto frame = posing::Frame::create(64 << 20, 1 << 16);
    std::vector<morvek_pc::render_mesh::Vertex> output;
    for (int character = 0; character < 30; ++character)
        for (int p = 0; p < 15; ++p) {
            Matrix m;
            m.translation = {1000 * character, -100 * p, 0};
            // The offset is read before the insert, so it names the place where this part's 130
            // vertices are about to land. Parts 0, 3, 6, 9 and 12 of each character carry the
            // deformation; the other ten pass null.
            frame.push(source, m, p % 3 == 0 ? &*d : nullptr, output.size());
            output.insert(output.end(), part.begin(), part.end());
        }
    for (auto _ : state) {
        // One character's range at a time, as the culling asks.
        for (size_t c = 0; c < 30; ++c) {
            // A character's 15 parts lie together because the character loop is the outer one, so
            // each range is 1950 vertices long: character 2 covers 3900 up to, but not including,
            // 5850. The part and vertex counts here must match those in the loops above.
            auto b = frame.bounds(output, c * 15 * 130, (c + 1) * 15 * 130);
            benchmark::DoNotOptimize(b);
        }
    }
    state.counters["parts"] = double(frame.parts.size());
}
BENCHMARK(BM_PosedBounds)->Unit(benchmark::kMicrosecond);

}  // namespace
