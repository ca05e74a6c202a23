// The tile-mission forms of a full retail mission (ten characters with
// 64-waypoint routes, 64 ornaments): the memory-card image both ways and the
// binary form the save states carry. None runs per update; the editor's
// opening decodes some 150 missions.
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "assets/trial/mission.h"

namespace {

using namespace morvek_assets;
using trial::mission::Mission;

Mission full_mission() {
    Mission m = Mission::create(4, trial::mission::Objective::EliminateEnemies, 30).value();
    m.title = "\u9ed2\u5fcd\u8005\u306e\u8a66\u7df4";
    m.author = "Bench";
    for (int i = 0; i < 10; ++i) m.records.push_back({300 + i, "Name" + std::to_string(i)});
    m.placements.resize(10, trial::mission::Placement{30, {3, 3}, {}});
    m.placements[0].kind = 0;
    for (auto& p : m.placements)
        for (int16_t k = 0; k < 64; ++k) p.route.push_back({{int16_t(k % 32), int16_t(k / 2)}, int16_t(k % 4), 1});
    for (size_t i = 0; i < 64; ++i) m.map[i * 16].ornament = uint8_t(i);
    return m;
}

void BM_TrialMissionDecode(benchmark::State& state) {
    const Bytes image = full_mission().encode().value();
    for (auto _ : state) {
        auto m = Mission::decode(image);
        if (!m.ok()) state.SkipWithError(m.error().c_str());
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_TrialMissionDecode)->Unit(benchmark::kMicrosecond);

void BM_TrialMissionEncode(benchmark::State& state) {
    const Mission m = full_mission();
    for (auto _ : state) {
        auto image = m.encode();
        if (!image.ok()) state.SkipWithError(image.error().c_str());
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_TrialMissionEncode)->Unit(benchmark::kMicrosecond);

void BM_TrialMissionBinaryWrite(benchmark::State& state) {
    const Mission m = full_mission();
    for (auto _ : state) {
        Bytes b = codec::encode(m);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_TrialMissionBinaryWrite)->Unit(benchmark::kMicrosecond);

void BM_TrialMissionBinaryRead(benchmark::State& state) {
    const Bytes b = codec::encode(full_mission());
    for (auto _ : state) {
        auto m = codec::decode<Mission>(b);
        if (!m.ok()) state.SkipWithError(m.error().c_str());
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_TrialMissionBinaryRead)->Unit(benchmark::kMicrosecond);

}  // namespace
