// Second-game world records in a save state and every rewind frame: the AI
// part (64 agents in their running states and the AI system), building a new
// agent, which the world does for every actor it creates, and the stage-side
// records (busy values of all of them together, and an effect pool holding
// its full 62 entries).
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/codec.h"
#include "bench/record_codec.h"
#include "core/morvek2/ai/runtime.h"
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

}  // namespace

BENCHMARK(BM_Morvek2StageRecordsEncode);
BENCHMARK(BM_Morvek2StageRecordsDecode);
BENCHMARK(BM_Morvek2FullEffectPoolEncode);
BENCHMARK(BM_Morvek2FullEffectPoolDecode);
