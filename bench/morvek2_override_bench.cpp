// The second game's body overrides as the native hosts call them: the
// player's `sync_optional` and the cutscene's `sync` with nothing changed
// (every host frame), a full rebuild of the player between two library
// bodies (the hitch of a settings change), `Custom::same_resources` of two
// distinct equal model-folder packs (a save state's reuse test), and the
// player override's capture into a rewind frame, unchanged since the last
// frame (its share of every rewind frame).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/story.h"
#include "pc/rewind/capture.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pixels.h"
#include "tests/support/body_builder.h"
#include "tests/support/morvek2_world.h"

namespace {

using morvek_pc::morvek2::native::Session;
using morvek_pc::visuals::appearance::library::Body;
using morvek_pc::visuals::appearance::library::Library;
using morvek_pc::visuals::pack::Pack;
namespace models = morvek_pc::morvek2::native::models;
namespace native_story = morvek_pc::morvek2::native::story;

// "disc:RUNNER" and "disc:WALKER", two 15-part bodies.
const Library& library() {
    static const Library made = [] {
        Library l;
        for (const char* key : {"disc:RUNNER", "disc:WALKER"}) {
            l.index[key] = l.bodies.size();
            l.bodies.push_back(morvek_test::library_body(key, 15));
        }
        return l;
    }();
    return made;
}

morvek_pc::settings::Settings wearing(std::string body) {
    morvek_pc::settings::Settings out;
    out.player_model = std::move(body);
    return out;
}

std::optional<Session> wearable(benchmark::State& state) {
    auto loaded = Session::load(morvek_test::SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
    if (!loaded.ok()) {
        state.SkipWithError(loaded.error().c_str());
        return std::nullopt;
    }
    if (const auto made = morvek_test::wearable_player(*loaded); !made.ok()) {
        state.SkipWithError(made.error().c_str());
        return std::nullopt;
    }
    return std::move(loaded).value();
}

// Allocations per iteration while the loop ran.
void count_allocations(benchmark::State& state, uint64_t before) {
    const uint64_t made = morvek_bench::allocations.load() - before;
    state.counters["allocations/iter"] = state.iterations() ? double(made) / double(state.iterations()) : 0.0;
}

void BM_Morvek2PlayerOverrideSyncUnchanged(benchmark::State& state) {
    auto s = wearable(state);
    if (!s) return;
    const auto settings = wearing("disc:RUNNER");
    if (const auto first = models::Override::sync_optional(*s, nullptr, library(), nullptr, settings); !first.ok())
        return state.SkipWithError(first.error().c_str());
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        auto synced = models::Override::sync_optional(*s, nullptr, library(), nullptr, settings);
        if (!synced.ok() || *synced) return state.SkipWithError("The unchanged override rebuilt");
        benchmark::DoNotOptimize(synced);
    }
    count_allocations(state, before);
}
BENCHMARK(BM_Morvek2PlayerOverrideSyncUnchanged);

void BM_Morvek2StoryOverrideSyncUnchanged(benchmark::State& state) {
    auto loaded = native_story::Story::load(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                            morvek_test::kStoryEvent, 7);
    if (!loaded.ok()) return state.SkipWithError(loaded.error().c_str());
    native_story::Story story = std::move(loaded).value();
    const auto settings = wearing("disc:RUNNER");
    if (const auto first = models::story::Override::sync(story, 0, library(), nullptr, settings); !first.ok())
        return state.SkipWithError(first.error().c_str());
    const uint64_t before = morvek_bench::allocations.load();
    for (auto _ : state) {
        auto synced = models::story::Override::sync(story, 0, library(), nullptr, settings);
        if (!synced.ok() || *synced) return state.SkipWithError("The unchanged override rebuilt");
        benchmark::DoNotOptimize(synced);
    }
    count_allocations(state, before);
}
BENCHMARK(BM_Morvek2StoryOverrideSyncUnchanged);

// Each iteration puts the other body on the player: a new motion, parts,
// colliders, the idle and the pose.
void BM_Morvek2PlayerOverrideRebuild(benchmark::State& state) {
    auto s = wearable(state);
    if (!s) return;
    const std::array<morvek_pc::settings::Settings, 2> bodies{wearing("disc:RUNNER"), wearing("disc:WALKER")};
    size_t turn = 0;
    for (auto _ : state) {
        auto synced = models::Override::sync_optional(*s, nullptr, library(), nullptr, bodies[turn++ % 2]);
        if (!synced.ok()) return state.SkipWithError(synced.error().c_str());
        if (!*synced) return state.SkipWithError("The player was not rebuilt");
    }
    state.counters["scene nodes"] = double(s->world.scene.models.size());
}
BENCHMARK(BM_Morvek2PlayerOverrideRebuild)->Unit(benchmark::kMicrosecond);

// A model folder of one body with fifteen part meshes and a 256 × 256 skin.
std::shared_ptr<const Pack> runner_folder() {
    Pack pack;
    pack.player_models["Runner"] = morvek_test::body("Runner");
    for (size_t i = 0; i < 15; ++i) pack.models["player/Runner/" + std::to_string(i)] = {};
    pack.images["skin"] = std::make_shared<const morvek_pc::visuals::pixels::Image>(
        morvek_pc::visuals::pixels::Image{256, 256, std::vector<uint8_t>(256 * 256 * 4, 7)});
    return std::make_shared<const Pack>(std::move(pack));
}

void BM_Morvek2CustomSameResourcesDistinctPacks(benchmark::State& state) {
    const std::optional<models::Custom> a = models::Custom{"Runner", runner_folder()};
    const std::optional<models::Custom> b = models::Custom{"Runner", runner_folder()};
    for (auto _ : state) {
        auto same = models::Custom::same_resources(a, b);
        if (!same.ok() || !*same) return state.SkipWithError("The equal packs differ");
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_Morvek2CustomSameResourcesDistinctPacks)->Unit(benchmark::kMicrosecond);

// A worn body with a custom body of the model folder kept beside it: the
// original, the pack and the voices all shared by the frame.
void BM_Morvek2PlayerOverrideCaptureUnchanged(benchmark::State& state) {
    auto s = wearable(state);
    if (!s) return;
    if (const auto worn = models::Override::sync_optional(*s, nullptr, library(), nullptr, wearing("disc:RUNNER"));
        !worn.ok())
        return state.SkipWithError(worn.error().c_str());
    models::Override o = s->player_model;
    o.custom = models::Custom{"Runner", runner_folder()};
    morvek_pc::rewind::capture::Recorder recorder;
    recorder.begin();
    if (const auto first = o.capture(recorder); !first.ok()) return state.SkipWithError(first.error().c_str());
    auto frame = recorder.finish();
    if (!frame.ok()) return state.SkipWithError(frame.error().c_str());
    size_t bytes = 0;
    for (auto _ : state) {
        recorder.begin();
        if (const auto captured = o.capture(recorder); !captured.ok())
            return state.SkipWithError(captured.error().c_str());
        bytes = recorder.data.bytes.size();
        benchmark::DoNotOptimize(recorder.data.bytes.data());
    }
    state.counters["frame bytes"] = double(bytes);
}
BENCHMARK(BM_Morvek2PlayerOverrideCaptureUnchanged);

}  // namespace
