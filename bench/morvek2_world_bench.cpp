// Second-game world records in a save state and every rewind frame: the AI
// part (64 agents in their running states and the AI system), building a new
// agent, which the world does for every actor it creates, and the stage-side
// records (busy values of all of them together, and an effect pool holding
// its full 62 entries); a main-game stage imported into the second game's
// assets, and the floor query on such a stage, which every actor makes five
// times per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/codec.h"
#include "bench/record_codec.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/terrain/dravel.h"
#include "core/morvek2/world/assets.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

namespace {


namespace codec = morvek_assets::codec;
using namespace morvek_core::morvek2::ai;

struct AiState {
    std::vector<runtime::Agent> agents;
    runtime::System system;
    MORVEK_FIELDS(agents, system)
};

AiState sixty_four_agents() {
    AiState s;
    const std::vector<behavior::Active> states = morvek_test::every_active_state();
    for (size_t i = 0; i < 64; ++i) s.agents.push_back(morvek_test::agent_in(states[i % states.size()]));
    s.system = runtime::System::create({{9000, 6000, 12000}, {4000, 3000, 8000}});
    s.system.global.radar = status::ki::Nearby{40};
    s.system.reinforcements.alive = {true, false, true};
    return s;
}

void BM_Morvek2AiEncode64Agents(benchmark::State& state) {
    const AiState ai = sixty_four_agents();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = codec::encode(ai);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2AiEncode64Agents);

void BM_Morvek2AiDecode64Agents(benchmark::State& state) {
    const auto bytes = codec::encode(sixty_four_agents());
    for (auto _ : state) {
        auto decoded = codec::decode<AiState>(bytes);
        if (!decoded.ok()) state.SkipWithError("refused");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Morvek2AiDecode64Agents);

void BM_Morvek2AgentNew(benchmark::State& state) {
    const morvek_core::morvek2::actor::Actor actor = morvek_test::ai_actor();
    const auto waypoints = morvek_test::ai_waypoints();
    for (auto _ : state) {
        auto agent = runtime::Agent::create(actor, 3, 4000, waypoints);
        benchmark::DoNotOptimize(agent);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2AgentNew);


namespace m2 = morvek_core::morvek2;

// The stage records as the world holds them, in its order.
struct StageRecords {
    m2::tutorial::Training training = morvek_test::busy_training();
    m2::audio::Audio audio = morvek_test::busy_audio();
    m2::effects::Effects effects = morvek_test::busy_effects();
    m2::camera::Camera camera = morvek_test::busy_camera();
    m2::environment::Environment environment = morvek_test::busy_environment();
    m2::terrain::Cursor cursor = morvek_test::busy_cursor();
    m2::physics::Water water = morvek_test::busy_water();
    m2::terrain::probe::Options terrain_options = morvek_test::busy_probe_options();
    m2::hud::Hud hud = morvek_test::busy_hud();
    m2::mission::Mission mission = morvek_test::busy_mission();

    MORVEK_FIELDS(training, audio, effects, camera, environment, cursor, water, terrain_options, hud, mission)
    bool operator==(const StageRecords&) const = default;
};

// 62 entries cycling through the busy pool's kinds.
m2::effects::Effects full_pool() {
    const m2::effects::Effects busy = morvek_test::busy_effects();
    m2::effects::Effects full = busy;
    full.effects.clear();
    for (size_t i = 0; i < m2::effects::kPoolCapacity; ++i)
        full.effects.push_back(busy.effects[i % busy.effects.size()]);
    return full;
}

using morvek_bench::decode_bench;
using morvek_bench::encode_bench;

void BM_Morvek2StageRecordsEncode(benchmark::State& state) { encode_bench(state, StageRecords{}); }
void BM_Morvek2StageRecordsDecode(benchmark::State& state) { decode_bench(state, StageRecords{}); }
void BM_Morvek2FullEffectPoolEncode(benchmark::State& state) { encode_bench(state, full_pool()); }
void BM_Morvek2FullEffectPoolDecode(benchmark::State& state) { decode_bench(state, full_pool()); }

// The kit's mission (its full cast) on the area fixture's assets: 0.134 ms
// (median of three, as below).
void BM_Morvek2ImportStage(benchmark::State& state) {
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared(true);
    auto area = morvek_test::Morvek2Area{}.assets();
    if (!area.ok()) {
        state.SkipWithError(area.error().c_str());
        return;
    }
    for (auto _ : state) {
        morvek_core::morvek2::world::assets::Assets a = *area;
        auto status = a.import_stage(game);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(a);
    }
}

// Scattered points over the layered map (4,095 layers of 16 surfaces over
// the same 1,000 x 1,000 tenths; argument 0) or the kit's stage (1), with
// water bottoms 4,000 down. On one core, load 7-15 on 15 cores: 15 to 24 us
// a query on the layered map (six runs; each cell lists thousands of
// surfaces for the query to walk), 0.08 us on the kit's stage (median of
// three).
void BM_Morvek2ImportedFloorQuery(benchmark::State& state) {
    namespace terrain = morvek_core::morvek2::terrain;
    const bool kit = state.range(0) != 0;
    auto grid = terrain::Collision::from_dravel(kit ? morvek_test::MissionKit::shared().assets.terrain
                                                    : morvek_test::layered_map());
    if (!grid.ok() || !grid->set_dravel_water_depth(4000).ok()) {
        state.SkipWithError("imported terrain");
        return;
    }
    std::vector<morvek_core::math::Vector3<int32_t>> points;
    uint32_t seed = 7;
    const auto next = [&] { return int32_t((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF); };
    for (int i = 0; i < 4096; ++i)
        points.push_back(kit ? morvek_core::math::Vector3<int32_t>{next() * 2 % 64000, -(next() % 2000), -(next() * 2 % 64000)}
                             : morvek_core::math::Vector3<int32_t>{next() % 10000, next() % 160000 - 80000, next() % 10000});
    terrain::Cursor cursor;
    size_t i = 0;
    for (auto _ : state) {
        auto answer = terrain::dravel::level(*grid, cursor, points[i++ & 4095], terrain::Lookup::Cached);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_Morvek2ImportStage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Morvek2ImportedFloorQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Morvek2StageRecordsEncode);
BENCHMARK(BM_Morvek2StageRecordsDecode);
BENCHMARK(BM_Morvek2FullEffectPoolEncode);
BENCHMARK(BM_Morvek2FullEffectPoolDecode);
