// The roster as an update uses it, over a cast of 30 actors: the take and
// restore bracket of every live actor, a nearest query from each, finds, the
// two together as one update's share, and the stored form of the whole
// roster (encode and decode, with its size).
#include <benchmark/benchmark.h>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "core/roster/roster.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;
namespace codec = morvek_assets::codec;

constexpr size_t kCast = 30;

void populate(t::ActorWorld& world) {
    const int16_t kinds[] = {t::kGuardKind, t::kCitizenKind, t::kStoryKind, t::kGuardKind, t::kDogKind};
    for (size_t i = 0; i < kCast; ++i) {
        const auto id = world.spawn(kinds[i % 5], {100 + int32_t(i % 6) * 300, 0, 1000 + int32_t(i / 6) * 1500});
        if (!id.ok()) std::abort();
    }
    for (auto& a : world.roster.slots) a->map.height = 0;
}

bool bracket(roster::Roster& r) {
    for (size_t k = 0; k < r.live.size(); ++k) {
        auto out = r.take(r.live[k]);
        if (!out.ok()) return false;
        benchmark::DoNotOptimize((*out)->position);
        if (!r.restore(std::move(out).value()).ok()) return false;
    }
    return true;
}

size_t nearest_from_each(const roster::Roster& r, const math::Math& math) {
    size_t found = 0;
    for (size_t id : r.live) found += r.nearest(*r.get(id), 3000, math).has_value();
    return found;
}

void BM_RosterBracket(benchmark::State& state) {
    t::ActorWorld world;
    populate(world);
    for (auto _ : state)
        if (!bracket(world.roster)) state.SkipWithError("bracket failed");
}
BENCHMARK(BM_RosterBracket);

void BM_RosterNearestFromEach(benchmark::State& state, bool wide) {
    t::ActorWorld world;
    populate(world);
    world.roster.keep_all_active = wide;
    for (auto _ : state) benchmark::DoNotOptimize(nearest_from_each(world.roster, world.math));
}
BENCHMARK_CAPTURE(BM_RosterNearestFromEach, console_length, false);
BENCHMARK_CAPTURE(BM_RosterNearestFromEach, wide_length, true);

// One update's share: the bracket of every actor plus thirty nearest queries.
void BM_RosterUpdateShare(benchmark::State& state) {
    t::ActorWorld world;
    populate(world);
    for (auto _ : state) {
        if (!bracket(world.roster)) state.SkipWithError("bracket failed");
        benchmark::DoNotOptimize(nearest_from_each(world.roster, world.math));
    }
}
BENCHMARK(BM_RosterUpdateShare);

void BM_RosterFind(benchmark::State& state) {
    t::ActorWorld world;
    populate(world);
    // The last live actor's kind is the worst case; a missing kind walks all.
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.roster.find(t::kDogKind));
        benchmark::DoNotOptimize(world.roster.find(99));
    }
}
BENCHMARK(BM_RosterFind);

void BM_RosterEncode(benchmark::State& state) {
    t::ActorWorld world;
    populate(world);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = codec::encode(world.roster);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_RosterEncode);

void BM_RosterDecode(benchmark::State& state) {
    t::ActorWorld world;
    populate(world);
    const std::vector<uint8_t> bytes = codec::encode(world.roster);
    for (auto _ : state) {
        auto back = codec::decode<roster::Roster>(bytes);
        if (!back.ok()) state.SkipWithError(back.error().c_str());
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_RosterDecode);

}  // namespace
