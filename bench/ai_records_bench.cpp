// Encoding and decoding the enemy controller's mission-wide record and the
// combat record, which travel in every rewind frame and save state: a busy
// update's worth of queued voices and life requests.
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "bench/record_codec.h"
#include "core/actor/combat.h"
#include "core/ai/intelligence.h"

namespace {

using namespace morvek_core;
namespace codec = morvek_assets::codec;

ai::Intelligence busy_intelligence() {
    ai::Intelligence in;
    in.alert = 450;
    in.strain = 1200;
    in.found = 3;
    in.sight = {5400, -900};
    in.detection = actor::sight::Detection::Glimpse;
    for (int i = 0; i < 8; ++i) {
        audio::Listener ears{{12000, -800, -34000}, 2048, std::nullopt};
        if (i % 2) ears.camera = int16_t(-300);
        in.voices.push_back({uint64_t(i + 1), int16_t(i % 16), {15000 + i * 700, -1000, -30000 - i * 450}, ears});
    }
    return in;
}

actor::combat::Combat busy_combat() {
    actor::combat::Combat c;
    c.death_voice = 6;
    c.dismemberment.enabled = true;
    for (int i = 0; i < 4; ++i) c.request_life(size_t(i + 2), int16_t(100 - 30 * i), 100);
    return c;
}

using morvek_bench::decode_bench;
using morvek_bench::encode_bench;

void BM_IntelligenceEncode(benchmark::State& state) { encode_bench(state, busy_intelligence()); }
void BM_IntelligenceDecode(benchmark::State& state) { decode_bench(state, busy_intelligence()); }
void BM_CombatEncode(benchmark::State& state) { encode_bench(state, busy_combat()); }
void BM_CombatDecode(benchmark::State& state) { decode_bench(state, busy_combat()); }
BENCHMARK(BM_IntelligenceEncode);
BENCHMARK(BM_IntelligenceDecode);
BENCHMARK(BM_CombatEncode);
BENCHMARK(BM_CombatDecode);

}  // namespace
