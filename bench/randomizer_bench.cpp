// Randomizer documents read whole, as a pasted seed or the setup menu's
// state file is read on a click or at start-up: a seed document of about
// 60 KiB (long blocked sets) and a menu state of about 128 KiB; the
// validation and fingerprint the setup window runs each frame; the
// derivation of one decision's stream; the plan the setup window draws
// every frame while open; and the randomizer's share of a round's load
// (plan, pickup rerolls, the enemy walk's draws and settings) on the kit's
// full cast, apart from the game's construction; and one frame of the
// open setup window on its Preview tab.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/randomizer/config.h"
#include "pc/randomizer/generate.h"
#include "pc/randomizer/menu.h"
#include "bench/headless_gui.h"
#include "core/game/game.h"
#include "tests/support/mission_kit.h"
#include "tests/support/randomizer_catalog.h"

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

void check(const morvek_assets::Status& status) {
    if (status.ok()) return;
    std::fprintf(stderr, "%s\n", status.error().c_str());
    std::abort();
}

// A library's worth of bodies over every group, and the disc's stages.
Catalog plan_catalog() {
    std::vector<morvek_test::CatalogRow> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({"disc:" + std::to_string(1000 + i), "Body " + std::to_string(i), Group(i % 5)});
    std::vector<Stage> stages;
    for (uint64_t m = 0; m < 11; ++m) stages.emplace_back(m, "Stage " + std::to_string(m));
    return morvek_test::randomizer_catalog(rows, stages);
}

// Every label of the plan draws.
generate::Run open_run() {
    generate::Run run;
    auto& r = run.document.rules;
    r.stages = config::Stages::Tour;
    r.layout = 0;
    r.difficulty.reset();
    r.player = config::Player::Models;
    r.item_types = {6, 12};
    r.keep_grapple = false;
    run.round = 41;
    return run;
}

void BM_RandomizerPlan(benchmark::State& state) {
    const Catalog catalog = plan_catalog();
    const generate::Run run = open_run();
    for (auto _ : state) {
        auto plan = run.plan(catalog);
        if (!plan.ok()) check(morvek_assets::fail(plan.error()));
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_RandomizerPlan)->Unit(benchmark::kMicrosecond);

void BM_RandomizerRoundShare(benchmark::State& state) {
    const morvek_test::MissionKit kit;
    const auto assets = kit.mission_assets(1, 1);
    if (!assets.ok()) check(morvek_assets::fail(assets.error()));
    const morvek_core::game::Game& cast = morvek_test::MissionKit::shared(true);
    const auto library = morvek_test::randomizer_library({{"disc:0", 0}, {"disc:1", 1}, {"disc:16", 16}});
    const Catalog catalog = plan_catalog();
    generate::Run run = open_run();
    run.document.rules.player = config::Player::Protagonists;
    run.document.rules.enemies = config::Enemies::Original;
    run.document.rules.random_facing = true;
    size_t actors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        morvek_core::game::Game game = cast;
        auto mission = assets.value();
        state.ResumeTiming();
        auto plan = run.plan(catalog);
        run.reroll_pickups(mission);
        check(run.enemies(game, library, catalog.entries));
        actors = game.roster.live.size();
        benchmark::DoNotOptimize(plan);
        benchmark::DoNotOptimize(mission);
    }
    state.counters["actors"] = double(actors);
}
BENCHMARK(BM_RandomizerRoundShare)->Unit(benchmark::kMicrosecond);

// One frame of the open setup window on its Preview tab (the page plans
// once, the window's plan line again, both fingerprint) over a catalog of
// 300 entries and 40 stages, a run in progress shown in the banner.
void BM_RandomizerWindowPreviewFrame(benchmark::State& state) {
    std::vector<morvek_test::CatalogRow> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"disc:" + std::to_string(1000 + i), "Body " + std::to_string(i), Group(i % 5)});
    std::vector<Stage> stages;
    for (uint64_t m = 0; m < 40; ++m) stages.emplace_back(m, "Stage " + std::to_string(m));
    const Catalog catalog = morvek_test::randomizer_catalog(rows, stages);
    morvek_bench::HeadlessGui gui;
    menu::Editor editor = menu::Editor::create("/nonexistent/randomizer.json");
    editor.setup = open_run();
    editor.open = true;
    editor.tab = uint8_t(menu::Tab::Preview);
    const generate::Run run = open_run();
    const generate::Plan plan = run.plan(catalog).value();
    for (auto _ : state) {
        ImGui::NewFrame();
        auto event = editor.show(gui.context(), &catalog, menu::Active{&run, &plan}, false);
        ImGui::Render();
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_RandomizerWindowPreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
