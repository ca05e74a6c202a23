// The tile-mission editor's key presses: an edit and its undo with a full
// undo list, and stepping through a library of 128 missions (each step
// decodes one entry and loads its theme). Then one frame of its window in
// a headless GUI (the layout, no painting): the Terrain tab's 1,024 cells,
// and the Missions tab over 128 library entries, each decoded per frame.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "assets/format.h"
#include "bench/headless_gui.h"
#include "assets/game/game_assets.h"
#include "assets/trial/mission.h"
#include "pc/startup/dialogs.h"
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

// Dialogs that are never shown: no frame here opens one.
struct NoDialogs final : morvek_pc::startup::Dialogs {
    void message_box(std::string_view, std::string_view, morvek_pc::startup::BoxLevel) override {}
    using morvek_pc::startup::Dialogs::open_file;
    morvek_assets::Result<std::optional<std::filesystem::path>> open_file(
        std::string_view, std::span<const morvek_pc::startup::FileFilter>) override {
        return std::optional<std::filesystem::path>();
    }
    morvek_assets::Result<std::optional<std::filesystem::path>> save_file(
        std::string_view, const morvek_pc::startup::FileFilter&, std::string_view) override {
        return std::optional<std::filesystem::path>();
    }
};

// One frame of the open editor's window, laid out and not painted.
void editor_frame(morvek_bench::HeadlessGui& gui, Editor& editor, NoDialogs& dialogs) {
    ImGui::NewFrame();
    benchmark::DoNotOptimize(editor.show(gui.context(), disc(), dialogs));
    ImGui::Render();
}

void editor_frames(benchmark::State& state, morvek_pc::trial::Tab tab, size_t missions) {
    morvek_test::TempDir dir;
    Editor editor = opened(dir, missions);
    if (editor.library.missions.size() != missions) state.SkipWithError("the library did not load");
    editor.open = true;
    editor.tab = tab;
    // A map of mixed kinds, each cell its own tile.
    for (size_t i = 0; i < editor.mission->map.size(); ++i)
        editor.mission->map[i].ground = uint8_t((i % 10) | ((i % 4) << 6));
    NoDialogs dialogs;
    morvek_bench::HeadlessGui gui;
    for (int i = 0; i < 3; ++i) editor_frame(gui, editor, dialogs);
    for (auto _ : state) editor_frame(gui, editor, dialogs);
    state.counters["vertices"] = double(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
}

void BM_TrialEditorTerrainFrame(benchmark::State& state) { editor_frames(state, morvek_pc::trial::Tab::Terrain, 0); }
BENCHMARK(BM_TrialEditorTerrainFrame)->Unit(benchmark::kMicrosecond);

void BM_TrialEditorMissionsFrame(benchmark::State& state) {
    editor_frames(state, morvek_pc::trial::Tab::Missions, 128);
}
BENCHMARK(BM_TrialEditorMissionsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
