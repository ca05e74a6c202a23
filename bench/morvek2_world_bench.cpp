// Encoding and decoding the second game's stage-side world records, which
// make up most of a rewind frame besides the agents: busy values of all of
// them together, and an effect pool holding its full 62 entries.
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "bench/record_codec.h"
#include "tests/support/morvek2_world.h"

namespace {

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
