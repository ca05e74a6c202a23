// The Level Studio workspace where a user feels it: the undo snapshot and
// comparison an idle studio pays every frame (a large project: 1,024 cells,
// 256 characters with routes, 512 scenery entries, 64 events and 32 MiB of
// shared custom audio), and a save into a library of 20 projects (the
// "Save" button: the commit, the validation and the library's atomic
// write); one idle frame of the studio window at 1280 × 720, and one with
// the events page open on a long cue queue; one frame of the map view and
// of the 3-D overlay; one Paint call of a stroke; the Assets and Projects
// pages at their limits, a large project imported and the garden example
// built; a campaign map's Map view and 3D view frame over 20,000 surfaces
// and 256 characters with the pointer inside, and the open of a campaign
// map already read; the campaign bounds the Map view once measured every
// frame, its frame with the terrain edit limit used up, a preview's
// scenery built into the mission, and the round trip a "projects" showcase
// clip checks.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "bench/headless_gui.h"
#include "pc/demo/studio.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui/events.h"
#include "pc/visuals/models/models.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "tests/support/mission_kit.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace {

namespace project = morvek_pc::level_editor::project;
namespace studio = morvek_test::studio;
using morvek_assets::trial::mission::Placement;

project::Project large_project() {
    project::Project p = studio::tile_project();
    p.mission.limits.characters = 256;
    p.mission.placements.resize(2);
    for (int16_t i = 0; p.mission.placements.size() < 256; ++i) {
        const int16_t x = int16_t(i % 30), z = int16_t(i / 30);
        p.mission.placements.push_back(Placement{studio::kGuardKind, {x, z}, {{{x, z}, 1, 0}, {{x, int16_t(z + 1)}, 3, 2}}});
    }
    for (int i = 0; i < 512; ++i) studio::add_scenery(p).position = {i * 100, 0, -i * 100};
    for (int i = 0; i < 64; ++i) studio::add_event(p, project::triggers::AfterTicks{uint32_t(i * 30)});
    // Just under the 32 MiB a custom asset may hold.
    auto wav = morvek_pc::level_editor::custom::Asset::import("ambience.wav", morvek_pc::level_editor::custom::Kind::Audio,
                                                              studio::wav_file(16 * 1024 * 1024 - 64));
    if (wav.ok()) p.assets.emplace(wav->data.id(), std::move(wav).value());
    return p;
}

void BM_StudioHistoryCommitUnchanged(benchmark::State& state) {
    morvek_pc::level_editor::Editor e = morvek_pc::level_editor::Editor::create("unused.json");
    e.project = large_project();
    if (e.project.assets.empty()) return state.SkipWithError("the WAV did not import");
    for (auto _ : state) {
        e.snapshot();
        benchmark::DoNotOptimize(e.commit());
    }
    if (!e.history.undo.empty()) state.SkipWithError("an unchanged project made an undo state");
}
BENCHMARK(BM_StudioHistoryCommitUnchanged)->Unit(benchmark::kMicrosecond);

void BM_StudioSaveTwentyProjects(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    e.library.projects.assign(19, studio::tile_project());
    if (!e.save(false).ok()) return state.SkipWithError("the first save failed");
    for (auto _ : state) {
        const morvek_assets::Status saved = e.save(false);
        if (!saved.ok()) return state.SkipWithError(saved.error().c_str());
    }
    state.counters["projects"] = double(e.library.projects.size());
}
BENCHMARK(BM_StudioSaveTwentyProjects)->Unit(benchmark::kMillisecond);

// The snapshot, the window's layout and the commit of each idle frame.
void idle_frames(benchmark::State& state, morvek_pc::level_editor::Editor& e) {
    e.active = true;
    morvek_bench::HeadlessGui gui;
    const auto frame = [&] {
        ImGui::NewFrame();
        benchmark::DoNotOptimize(e.show(gui.context(), morvek_test::studio_disc()));
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    if (!e.history.undo.empty()) state.SkipWithError("an idle frame made an undo state");
}

void BM_StudioIdleFrame(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    idle_frames(state, e);
}
BENCHMARK(BM_StudioIdleFrame)->Unit(benchmark::kMicrosecond);

// One studio frame with the "Events & audio" page open on the first of 64
// events of 128 cues each, every cue kind in turn.
void BM_StudioEventsPage(benchmark::State& state) {
    namespace ui_events = morvek_pc::level_editor::ui::events;
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    std::vector<project::Cue> cues;
    for (size_t i = 0; i < 128; ++i)
        cues.push_back({uint32_t(i), ui_events::action_default(i % std::size(ui_events::kMenuLabels), e.project.assets)});
    for (int i = 0; i < 64; ++i) studio::add_event(e.project, project::triggers::AfterTicks{uint32_t(i * 30)}).cues = cues;
    e.tab = 3;
    idle_frames(state, e);
}
BENCHMARK(BM_StudioEventsPage)->Unit(benchmark::kMicrosecond);

}  // namespace

// The Assets page over 128 assets (64 textures, 64 models): descriptions
// come from the decoded forms, decoded once before the loop.
void BM_StudioAssetsPage(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    e.active = true;
    for (uint32_t i = 1; i <= 64; ++i) {
        studio::add_png(e.project, i, 2);
        studio::add_obj(e.project, i);
    }
    morvek_bench::HeadlessGui gui;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::Begin("assets");
        e.custom_assets(gui.context());
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["assets"] = double(e.project.assets.size());
}
BENCHMARK(BM_StudioAssetsPage)->Unit(benchmark::kMicrosecond);

// Importing a project file of about 64 MiB (two 32 MiB audio files): the
// decode, the validation and the library copy of the previous work.
void BM_StudioImportLargeProject(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    project::Project p = studio::tile_project();
    for (const size_t samples : {16 * 1024 * 1024 - 64, 16 * 1024 * 1024 - 66}) {
        auto wav = morvek_pc::level_editor::custom::Asset::import(
            "ambience.wav", morvek_pc::level_editor::custom::Kind::Audio, studio::wav_file(samples));
        if (!wav.ok()) return state.SkipWithError(wav.error().c_str());
        p.assets.emplace(wav->data.id(), std::move(wav).value());
    }
    const auto file = p.encode();
    if (!file.ok()) return state.SkipWithError(file.error().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        e.library.projects.clear();
        state.ResumeTiming();
        const morvek_assets::Status imported = e.import(*file, morvek_test::studio_disc());
        if (!imported.ok()) return state.SkipWithError(imported.error().c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file->size()));
    state.counters["MiB"] = double(file->size()) / 1048576.0;
}
BENCHMARK(BM_StudioImportLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// One Projects page frame over a library of 128 projects.
void BM_StudioProjectsPage(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    e.active = true;
    e.library.projects.assign(128, studio::tile_project());
    morvek_bench::HeadlessGui gui;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::Begin("projects");
        e.projects(gui.context(), morvek_test::studio_disc());
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["rows"] = double(e.library.projects.size());
}
BENCHMARK(BM_StudioProjectsPage)->Unit(benchmark::kMicrosecond);

// The garden example built with its scenery libraries already held, as a
// second studio clip builds it between clips.
void BM_StudioMixedExample(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    morvek_test::add_example_sources(e);
    for (auto _ : state) {
        auto built = e.mixed_example(morvek_test::studio_disc());
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_StudioMixedExample)->Unit(benchmark::kMillisecond);

namespace {

// The central view alone, hosted in a window 930 × 600 as the studio lays
// it out at 1280 × 720, the pointer over the map.
void view_frames(benchmark::State& state, morvek_pc::level_editor::Editor& e) {
    morvek_bench::HeadlessGui gui;
    ImGui::GetIO().MousePos = ImVec2(800, 400);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(350, 80));
        ImGui::SetNextWindowSize(ImVec2(930, 600));
        ImGui::Begin("##bench-view", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollWithMouse);
        e.viewport(gui.context());
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}

// Every cell a tile with an ornament, at zoom 1 (the whole map) and 12.
void BM_StudioMapViewFrame(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.theme) return state.SkipWithError("the workspace did not enter");
    e.map_view = true;
    e.map_zoom = float(state.range(0));
    for (size_t i = 0; i < e.project.mission.map.size(); ++i)
        e.project.mission.map[i] = {uint8_t((i % 4) * 64 + i % 3), uint8_t(i % 2 ? 10 : 0xFF)};
    view_frames(state, e);
}
BENCHMARK(BM_StudioMapViewFrame)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

// The 3-D overlay with 256 markers and routes and 16 region boxes, the
// camera over the map.
void BM_StudioOverlayFrame(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.theme) return state.SkipWithError("the workspace did not enter");
    e.project = large_project();
    e.map_view = false;
    e.tab = 3;
    e.selected_actor = 5;
    e.project.events.resize(16);
    for (auto& event : e.project.events)
        event.trigger = project::triggers::Enter{{6000, -8000, -14000}, {12000, 2000, -8000}};
    e.camera = {{33000, -28000, -6000}, 3.1415927f, -0.72f, 55.0f};
    view_frames(state, e);
}
BENCHMARK(BM_StudioOverlayFrame)->Unit(benchmark::kMicrosecond);

// One Paint call of a stroke across the map with the largest brush (each
// paints 64 cells under the editing rules), as a stroke makes one a frame.
void BM_StudioPaintStroke(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.theme) return state.SkipWithError("the workspace did not enter");
    e.tool = 1;
    e.brush = 8;
    int16_t x = 0;
    for (auto _ : state) {
        e.rotation = uint8_t((e.rotation + 1) % 4);
        e.use_cell(x, 16);
        x = int16_t((x + 1) % 32);
    }
    if (!e.status.empty()) state.SkipWithError(e.status.c_str());
}
BENCHMARK(BM_StudioPaintStroke)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A 200 × 100 grid of 1-metre surfaces, every other one a ramp, with 256
// characters on it, the pointer over the middle with "Patrol" on the
// Terrain tab (the surface pick and the character markers both run); the
// first `edits` surfaces of every other row edited.
void campaign_view_frames(benchmark::State& state, bool map_view, size_t edits) {
    namespace campaign = morvek_pc::level_editor::campaign;
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!w.open_campaign().ok()) return state.SkipWithError("the campaign map did not open");
    auto cache = std::make_shared<campaign::Cache>(*e.campaign_cache);
    cache->nodes.clear();
    for (int16_t z = 0; z < 100; ++z)
        for (int16_t x = 0; x < 200; ++x)
            cache->nodes[{uint64_t(z), uint64_t(x)}] = morvek_assets::terrain::Node{
                int16_t(-(x % 7) * 10), int16_t(x % 2 ? -20 : 0),
                {int16_t(x * 100), int16_t(z * 100), int16_t(x * 100 + 99), int16_t(z * 100 + 99)},
                uint16_t(x % 2 ? 0x4001 : 0x0001), 0xFFFF};
    e.campaign_cache = cache;
    auto& actors = e.project.campaign->actors;
    actors.resize(256, actors.front());
    for (size_t i = 0; i < actors.size(); ++i)
        actors[i].spawn.position = {int32_t(i % 16) * 12000, 0, int32_t(i / 16) * 6000};
    for (const auto& [key, node] : cache->nodes) {
        if (e.project.campaign->terrain.size() >= edits) break;
        if (key[0] % 2 != 0) continue;
        morvek_assets::terrain::Node raised = node;
        raised.y = int16_t(raised.y - 50);
        e.project.campaign->terrain.push_back({key, node, raised, false});
    }
    e.tab = 0;
    e.tool = 3;
    e.map_view = map_view;
    e.camera = {{100000, -60000, -40000}, 0.0f, -0.6f, 55.0f};
    morvek_bench::HeadlessGui gui;
    ImGui::GetIO().MousePos = ImVec2(640, 360);
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("view", nullptr, ImGuiWindowFlags_NoDecoration);
        e.campaign_viewport(gui.context());
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    if (e.map_view && e.hover_point == e.project.campaign->start) state.SkipWithError("the pointer found no surface");
    state.counters["surfaces"] = double(cache->nodes.size());
}
void BM_StudioCampaignViewFrame(benchmark::State& state) { campaign_view_frames(state, state.range(0) == 1, 0); }
BENCHMARK(BM_StudioCampaignViewFrame)->ArgName("map")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// "Campaign maps": the open of a source already read, the open project
// an untouched campaign project (so nothing is saved).
void BM_StudioCampaignOpen(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    if (!w.open_campaign().ok()) return state.SkipWithError("the campaign map did not open");
    for (auto _ : state) {
        const morvek_assets::Status opened = w.editor.open_campaign(
            morvek_test::studio_disc(), w.editor.campaign_cache->source, morvek_test::kStudioCampaignName);
        if (!opened.ok()) return state.SkipWithError(opened.error().c_str());
    }
}
BENCHMARK(BM_StudioCampaignOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One page or window of the studio drawn alone in a window, as the frame
// draws it: the page's own cost, the window around it left out.
template <class Draw>
void page_frames(benchmark::State& state, Draw draw) {
    morvek_bench::HeadlessGui gui;
    const auto frame = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(540, 700));
        ImGui::Begin("page");
        draw(gui.context());
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
}

// The Environment page of the workspace's new mission: its Lighting section
// (0) or its Weather section with the preview control (1), the preset
// menu's match against the thirteen presets included.
void BM_StudioEnvironmentPage(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    e.environment_page = uint8_t(state.range(0));
    e.project.graphics.weather.mode = morvek_pc::settings::weather::WeatherMode::Rain;
    page_frames(state, [&](ImGuiContext& context) { e.environment(context); });
    if (e.command) state.SkipWithError("an idle page asked for a weather preview");
}
BENCHMARK(BM_StudioEnvironmentPage)->ArgName("weather")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The limits window over the large project (256 characters with routes, 512
// scenery entries, 64 events, one shared 32 MiB asset): every count taken
// afresh, the snapshot and the commit of an unchanged frame.
void BM_StudioLimitsWindow(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    e.project = large_project();
    e.limits_open = true;
    page_frames(state, [&](ImGuiContext& context) { e.limits_window(context); });
    if (!e.history.undo.empty()) state.SkipWithError("an unchanged frame made an undo state");
}
BENCHMARK(BM_StudioLimitsWindow)->Unit(benchmark::kMicrosecond);

namespace level_editor = morvek_pc::level_editor;

// What the Map view measured every frame before it kept the bounds: every
// corner of the 20,000 surfaces.
void BM_StudioCampaignBounds(benchmark::State& state) {
    morvek_pc::level_editor::campaign::Cache cache;
    for (int16_t z = 0; z < 100; ++z)
        for (int16_t x = 0; x < 200; ++x)
            cache.nodes[{uint64_t(z), uint64_t(x)}] = morvek_assets::terrain::Node{
                int16_t(-(x % 7) * 10), int16_t(x % 2 ? -20 : 0),
                {int16_t(x * 100), int16_t(z * 100), int16_t(x * 100 + 99), int16_t(z * 100 + 99)},
                uint16_t(x % 2 ? 0x4001 : 0x0001), 0xFFFF};
    for (auto _ : state) benchmark::DoNotOptimize(level_editor::campaign_view::bounds(cache));
}
BENCHMARK(BM_StudioCampaignBounds)->Unit(benchmark::kMicrosecond);

// The Map view frame with the project's terrain edit limit used up (8,192
// edited surfaces): each surface finds its edit in one walk.
void BM_StudioCampaignEditedMapFrame(benchmark::State& state) { campaign_view_frames(state, true, 8192); }
BENCHMARK(BM_StudioCampaignEditedMapFrame)->Unit(benchmark::kMicrosecond);

// A preview's scenery: 512 disc entries over the area's models and 64
// custom entries of four distinct OBJ models, built into the kit mission's
// assets (each rebuild the user waits for pays it once).
void BM_StudioAddScenery(benchmark::State& state) {
    morvek_test::StudioWorkspace w;
    auto& e = w.editor;
    if (!e.tables) return state.SkipWithError("the workspace did not enter");
    morvek_test::add_example_sources(e);
    const level_editor::assets::Source* source = e.scenery_sources.find(project::Game::Morvek, 0);
    if (!source) return state.SkipWithError("the library did not load");
    std::vector<uint64_t> parts;
    for (size_t i = 0; i < source->part_list().size(); ++i)
        if (!source->part_list()[i].geometry.empty()) parts.push_back(i);
    for (int i = 0; i < 512; ++i)
        studio::add_scenery(e.project, project::Game::Morvek, 0, parts[size_t(i) % parts.size()]).position = {i * 100, 0,
                                                                                                         -i * 100};
    std::vector<std::string> models;
    for (size_t n = 1; n <= 4; ++n) models.push_back(studio::add_obj(e.project, n * 64));
    for (int i = 0; i < 64; ++i) studio::add_custom_scenery(e.project, models[size_t(i) % 4], 1000);
    morvek_test::MissionKit kit;
    const auto mission = kit.mission_assets(0);
    if (!mission.ok()) return state.SkipWithError(mission.error().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        morvek_assets::stage::MissionAssets assets = mission.value();
        state.ResumeTiming();
        auto built = e.add_scenery(assets, morvek_test::studio_disc());
        if (!built.ok()) return state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_StudioAddScenery)->Unit(benchmark::kMillisecond);

// The one heavy frame of a "projects" studio clip: the open garden example
// encoded, decoded and compared at H. It falls on a displayed frame, so it
// should stay within 16 ms.
void BM_StudioShowcaseRoundTrip(benchmark::State& state) {
    using Feature = morvek_pc::demo::studio::Feature;
    auto e = morvek_pc::level_editor::Editor::for_showcase();
    morvek_test::add_example_sources(e);
    if (const auto entered = e.enter(morvek_test::studio_disc()); !entered.ok())
        return state.SkipWithError(entered.error().c_str());
    if (const auto loaded = e.load_showcase(morvek_test::studio_disc()); !loaded.ok())
        return state.SkipWithError(loaded.error().c_str());
    e.prepare_showcase(Feature::Projects);
    constexpr uint64_t kTotal = 240;
    for (uint64_t frame = 1; frame < kTotal / 2; ++frame)
        if (const auto done = e.showcase_frame(Feature::Projects, frame, kTotal); !done.ok())
            return state.SkipWithError(done.error().c_str());
    for (auto _ : state) {
        const auto done = e.showcase_frame(Feature::Projects, kTotal / 2, kTotal);
        if (!done.ok()) return state.SkipWithError(done.error().c_str());
    }
}
BENCHMARK(BM_StudioShowcaseRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
