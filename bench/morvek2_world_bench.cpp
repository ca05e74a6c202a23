// Second-game world records: the AI part of a save state and of every
// rewind frame (64 agents in their running states and the AI system), and
// building a new agent, which the world does for every actor it creates.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/codec.h"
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

}  // namespace
