// The tile-mission editor's key presses: an edit and its undo with a full
// undo list, and stepping through a library of 128 missions (each step
// decodes one entry and loads its theme).
#include <benchmark/benchmark.h>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/mission.h"
#include "pc/trial/editor.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace {

using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;
using morvek_pc::trial::Editor;

const morvek_assets::game::GameAssets& disc() { return morvek_test::trial_disc(); }

Editor opened(const morvek_test::TempDir& dir, size_t missions) {
    morvek_pc::trial::library::Library stored;
    for (size_t i = 0; i < missions; ++i) {
        Mission m = Mission::create(0, Objective(i % 5), 30).value();
        m.title = morvek_assets::format("Mission {}", i);
        stored.missions.push_back(m.encode().value());
    }
    (void)stored.write(dir / "trials.json");
    Editor editor = Editor::create(dir / "trials.json").value();
    (void)editor.enter(disc());
    return editor;
}

void BM_TrialEditorEditAndUndo(benchmark::State& state) {
    morvek_test::TempDir dir;
    Editor editor = opened(dir, 0);
    editor.tab = morvek_pc::trial::Tab::Terrain;
    // A full list: 64 states of about 2 KiB of map each.
    for (int i = 0; i < 64; ++i) {
        editor.cursor = {int16_t(i % 32), int16_t(i / 32)};
        editor.brush = uint8_t(i % 2 ? morvek_test::kTrialLedge2 : morvek_test::kTrialWater);
        editor.use_cell(false);
        editor.commit();
    }
    if (editor.undo.size() != 64) state.SkipWithError("the undo list is not full");
    editor.cursor = {5, 20};
    for (auto _ : state) {
        editor.brush = morvek_test::kTrialWall;
        editor.use_cell(false);
        editor.commit();
        editor.undo_edit();
        benchmark::DoNotOptimize(editor.mission);
    }
    state.counters["undo"] = double(editor.undo.size());
}
BENCHMARK(BM_TrialEditorEditAndUndo)->Unit(benchmark::kMicrosecond);

void BM_TrialEditorNextMission(benchmark::State& state) {
    morvek_test::TempDir dir;
    Editor editor = opened(dir, 128);
    if (editor.library.missions.size() != 128) state.SkipWithError("the library did not load");
    // Within the library, where every step decodes an entry (theme 0).
    editor.selection = {morvek_pc::trial::Origin::Library, 0};
    for (auto _ : state) {
        editor.next_mission(1, disc());
        if (editor.selection.origin != morvek_pc::trial::Origin::Library)
            editor.selection = {morvek_pc::trial::Origin::Library, 0};
        benchmark::DoNotOptimize(editor.mission);
    }
}
BENCHMARK(BM_TrialEditorNextMission)->Unit(benchmark::kMicrosecond);

}  // namespace
