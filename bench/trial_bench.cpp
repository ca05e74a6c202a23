// The tile-mission forms of a full retail mission (ten characters with
// 64-waypoint routes, 64 ornaments): the memory-card image both ways and the
// binary form the save states carry. None runs per update; the editor's
// opening decodes some 150 missions. Then what opening the editor and
// starting a tile mission read: the editor's tables (the SHA-256 of its
// 555,008-byte executable first), a small theme and the collision map of a
// full map of mixed kinds with 64 ornaments, the stage built from it, the
// whole tile-mission load, an editing stroke repairing ten full routes, the
// user's library of 128 missions, and surface edits of a large area map.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assets/codec.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "assets/terrain/editing.h"
#include "assets/trial/editing.h"
#include "assets/trial/mission.h"
#include "assets/trial/tables.h"
#include "assets/trial/terrain.h"
#include "assets/trial/theme.h"
#include "bench/headless_gui.h"
#include "core/game/trial/state.h"
#include "pc/trial/library.h"
#include "pc/trial/menu.h"
#include "pc/trial/status.h"
#include "tests/support/acm_writer.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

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

void BM_TrialTablesLoad(benchmark::State& state) {
    morvek_test::DravelDisc game;
    morvek_test::TrialFiles().install(game);
    const auto opened = game.open(game.files());
    if (!opened.ok()) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto tables = trial::Tables::load(*opened);
        if (!tables.ok()) state.SkipWithError(tables.error().c_str());
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_TrialTablesLoad)->Unit(benchmark::kMillisecond);

morvek_test::FakeAssets theme_files() {
    morvek_test::FakeAssets assets;
    for (const auto& [path, bytes] : morvek_test::TrialFiles().volume) assets.files[path] = bytes;
    return assets;
}

void BM_TrialThemeLoad(benchmark::State& state) {
    const auto assets = theme_files();
    for (auto _ : state) {
        auto theme = trial::Theme::load(assets, 0);
        if (!theme.ok()) state.SkipWithError(theme.error().c_str());
        benchmark::DoNotOptimize(theme);
    }
}
BENCHMARK(BM_TrialThemeLoad)->Unit(benchmark::kMillisecond);

// Every kind in runs, variants turning, an ornament every 16 cells.
Mission mixed_map() {
    Mission m = Mission::create(0, trial::mission::Objective::ReachLord, 0).value();
    const uint8_t grounds[] = {morvek_test::kTrialGround, 1, morvek_test::kTrialLedge2, 3, 4, morvek_test::kTrialRamp1,
                               6, morvek_test::kTrialWall, morvek_test::kTrialPit, morvek_test::kTrialWater};
    const uint8_t ornaments[] = {morvek_test::kTrialPlain, morvek_test::kTrialCover, morvek_test::kTrialBlock,
                                 morvek_test::kTrialShading};
    for (size_t i = 0; i < m.map.size(); ++i) {
        // Runs of equal ground, so that merging has work.
        m.map[i].ground = uint8_t(grounds[(i / 3 + i / 96) % 10] | ((i % 4) << 6));
        m.map[i].ornament = i % 16 == 5 ? ornaments[(i / 16) % 4] : 0xFF;
    }
    return m;
}

void BM_TrialCollision(benchmark::State& state) {
    const trial::Theme theme = trial::Theme::load(theme_files(), 0).value();
    const Mission m = mixed_map();
    if (auto ok = theme.validate(m); !ok.ok()) {
        state.SkipWithError(ok.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto map = theme.collision(m);
        if (!map.ok()) state.SkipWithError(map.error().c_str());
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_TrialCollision)->Unit(benchmark::kMillisecond);

void BM_TrialStageBuild(benchmark::State& state) {
    const trial::Theme theme = trial::Theme::load(theme_files(), 0).value();
    const trial::Tables tables = morvek_test::TrialFiles().tables();
    const Mission m = mixed_map();
    for (auto _ : state) {
        random::Random random(1);
        auto terrain = theme.build(m, tables, random);
        if (!terrain.ok()) state.SkipWithError(terrain.error().c_str());
        benchmark::DoNotOptimize(terrain);
    }
}
BENCHMARK(BM_TrialStageBuild)->Unit(benchmark::kMillisecond);

void BM_TrialLoad(benchmark::State& state) {
    morvek_test::DravelDisc disc;
    const morvek_test::MissionDisc common;
    common.plant(disc, common.assets());
    const morvek_test::TrialFiles files;
    files.install(disc);
    const auto written = disc.files();
    const auto game = disc.open(written);
    if (!game.ok()) {
        state.SkipWithError(game.error().c_str());
        return;
    }
    const trial::Tables tables = trial::Tables::load(*game).value();
    const trial::Theme theme = trial::Theme::load(*game, 0).value();
    const Mission m = mixed_map();
    for (auto _ : state) {
        random::Random random(1);
        auto assets = stage::MissionAssets::load_trial(*game, tables, theme, m, 0, random);
        if (!assets.ok()) state.SkipWithError(assets.error().c_str());
        benchmark::DoNotOptimize(assets);
    }
}
BENCHMARK(BM_TrialLoad)->Unit(benchmark::kMillisecond);

// Ten characters with 64-waypoint routes over open ground; each stroke paints
// a cell no route crosses, so every route is walked whole.
void BM_TrialPaintRepair(benchmark::State& state) {
    const trial::Theme theme = trial::Theme::load(theme_files(), 0).value();
    Mission m = Mission::create(0, trial::mission::Objective::EliminateEnemies, 30).value();
    for (auto& c : m.map) c = {morvek_test::kTrialGround, 0xFF};
    m.placements.resize(10, trial::mission::Placement{30, {0, 0}, {}});
    m.placements[0].kind = 0;
    for (size_t p = 0; p < m.placements.size(); ++p) {
        const int16_t row = int16_t(2 * p);
        m.placements[p].point = {0, row};
        for (int16_t k = 0; k < 64; ++k) {
            const int16_t x = k < 32 ? k : int16_t(63 - k);
            const int16_t facing = k == 31 ? 2 : k < 31 ? 1 : 3;
            m.placements[p].route.push_back({{x, int16_t(k < 32 ? row : row + 1)}, facing, 0});
        }
    }
    bool wall = false;
    for (auto _ : state) {
        wall = !wall;
        auto s = trial::editing::paint(m, theme, 5, 25, false, wall ? morvek_test::kTrialLedge2 : morvek_test::kTrialGround);
        if (!s.ok()) state.SkipWithError(s.error().c_str());
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_TrialPaintRepair)->Unit(benchmark::kMicrosecond);

void BM_TrialLibraryLoad(benchmark::State& state) {
    morvek_test::TempDir dir;
    morvek_pc::trial::library::Library library;
    const Bytes image = Mission::create(4, trial::mission::Objective::EliminateEnemies, 30).value().encode().value();
    library.missions.assign(128, image);
    library.draft = image;
    if (auto s = library.write(dir / "trials.json"); !s.ok()) {
        state.SkipWithError(s.error().c_str());
        return;
    }
    for (auto _ : state) {
        auto l = morvek_pc::trial::library::Library::load(dir / "trials.json");
        if (!l.ok()) state.SkipWithError(l.error().c_str());
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_TrialLibraryLoad)->Unit(benchmark::kMillisecond);

// 1,000 edits within the first `rows` layers of the 4,095-layer map: the
// work follows the rows rebuilt, not the map's size.
void BM_TerrainEdited(benchmark::State& state) {
    const terrain::AreaMap map = morvek_test::layered_map();
    const uint64_t rows = uint64_t(state.range(0));
    std::vector<terrain::editing::SurfaceEdit> edits;
    for (uint64_t i = 0; i < 1000; ++i) {
        const uint64_t row = i % rows, surface = i / rows;
        if (surface >= map.rows[row].count) break;
        terrain::Node n = map.node(map.rows[row].node_offset(surface)).value();
        n.division ^= 0x0001;  // stays in its layer
        edits.push_back({row, surface, n});
    }
    for (auto _ : state) {
        auto out = map.edited(edits);
        if (!out.ok()) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.counters["edits"] = double(edits.size());
}
BENCHMARK(BM_TerrainEdited)->Arg(63)->Arg(1000)->Unit(benchmark::kMillisecond);

// The palette pictures of a theme of 64 textured ground tiles, each a
// 64 × 64 picture of the theme's pack: once per theme load.
void BM_TrialPalettePixels(benchmark::State& state) {
    trial::Theme theme = trial::Theme::load(theme_files(), 0).value();
    trial::Tile ground = theme.tiles.at(morvek_test::kTrialGround);
    theme.tiles.assign(64, ground);
    for (size_t t = 0; t < 64; ++t) theme.tiles[t].textures[0] = int16_t(t % theme.images.size());
    size_t texels = 0;
    for (auto _ : state) {
        for (size_t t = 0; t < theme.tiles.size(); ++t) {
            auto image = morvek_pc::trial::palette::pixels(theme, t);
            if (!image) state.SkipWithError("no picture");
            texels += image->rgba.size() / 4;
            benchmark::DoNotOptimize(image);
        }
    }
    state.counters["texels"] = benchmark::Counter(double(texels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrialPalettePixels)->Unit(benchmark::kMillisecond);

// The running tile mission's status area laid out in a frame of its own
// (the objective line, the keys and a note), as the overlay adds it to
// every displayed frame.
void BM_TrialStatusArea(benchmark::State& state) {
    morvek_bench::HeadlessGui gui;
    const morvek_assets::trial::mission::Mission mission =
        morvek_assets::trial::mission::Mission::create(0, morvek_assets::trial::mission::Objective{}, 30).value();
    morvek_core::game::trial::State running;
    running.notice = morvek_core::game::trial::Notice{"Spotted!", 30};
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(640, 8), ImGuiCond_Always, ImVec2(0.5f, 0));
        ImGui::Begin("status", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        morvek_pc::trial::status(gui.context(), mission, false, running, true);
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
}
BENCHMARK(BM_TrialStatusArea)->Unit(benchmark::kMicrosecond);

}  // namespace
