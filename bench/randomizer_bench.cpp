// Randomizer documents read whole, as a pasted seed or the setup menu's
// state file is read on a click or at start-up: a seed document of about
// 60 KiB (long blocked sets) and a menu state of about 128 KiB.
#include <benchmark/benchmark.h>

#include <string>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/randomizer/config.h"
#include "pc/randomizer/generate.h"
#include "pc/randomizer/menu.h"

namespace {

using namespace morvek_pc::randomizer;
namespace codec = morvek_assets::codec;

// A document whose blocked sets fill about `bytes` of pretty text.
config::Document long_document(size_t bytes) {
    config::Document d;
    for (uint64_t n = 0; codec::pretty(codec::to_json(d)).size() < bytes; n += 64)
        for (uint64_t k = n; k < n + 64; ++k) {
            d.rules.blocked_stages.insert(k * 7919);
            d.rules.blocked_items.insert(k);
            d.rules.enemy_pool.blocked.insert("disc:body-" + std::to_string(k));
        }
    return d;
}

void BM_RandomizerReadDocument60KiB(benchmark::State& state) {
    const std::string text = codec::pretty(codec::to_json(long_document(60 * 1024)));
    for (auto _ : state) {
        auto read = codec::read_json<config::Document>(std::string_view(text));
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_RandomizerReadDocument60KiB)->Unit(benchmark::kMicrosecond);

void BM_RandomizerReadSaved128KiB(benchmark::State& state) {
    const config::Document d = long_document(64 * 1024 - 512);
    const menu::Saved saved{generate::Run{d, 3}, generate::Run{d, 9}};
    const std::string text = codec::pretty(codec::to_json(saved));
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        auto read = codec::read_json<menu::Saved>(bytes);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_RandomizerReadSaved128KiB)->Unit(benchmark::kMicrosecond);

}  // namespace
