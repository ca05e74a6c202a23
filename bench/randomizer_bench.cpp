// Randomizer documents read whole, as a pasted seed or the setup menu's
// state file is read on a click or at start-up: a seed document of about
// 60 KiB (long blocked sets) and a menu state of about 128 KiB; the
// validation and fingerprint the setup window runs each frame; the
// derivation of one decision's stream.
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
    const config::Document d = long_document(49 * 1024);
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

// What the setup window does twice a frame: the full validation and the
// fingerprint, over a catalog of 300 bodies.
void BM_RandomizerValidateAndFingerprint(benchmark::State& state) {
    Catalog catalog;
    for (int i = 0; i < 300; ++i)
        catalog.entries.push_back({.key = "disc:" + std::to_string(1000 + i),
                                   .name = "Body " + std::to_string(i),
                                   .player = true,
                                   .enemy = true,
                                   .group = Group(i % 5)});
    for (uint64_t m = 0; m < 40; ++m) catalog.stages.emplace_back(m, "Stage " + std::to_string(m));
    config::Document d = config::Document::defaults();
    d.rules.player = config::Player::Models;
    for (int i = 0; i < 300; i += 3) d.rules.enemy_pool.blocked.insert("disc:" + std::to_string(1000 + i));
    const int64_t part = state.range(0);  // 0 both, 1 the validation, 2 the fingerprint
    for (auto _ : state) {
        if (part != 2) benchmark::DoNotOptimize(d.validate(catalog));
        if (part != 1) benchmark::DoNotOptimize(d.fingerprint());
    }
}
BENCHMARK(BM_RandomizerValidateAndFingerprint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One decision's stream and its draw, as a round derives about 130 of them.
void BM_RandomizerStreamDerivation(benchmark::State& state) {
    const config::Document d = config::Document::defaults();
    uint32_t actor = 0;
    for (auto _ : state) benchmark::DoNotOptimize(d.random(7, "enemy-health", actor++).below(301));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RandomizerStreamDerivation);

}  // namespace
