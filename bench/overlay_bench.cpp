// The overlay host per displayed frame, on SDL's off-screen window and
// llvmpipe: an update whose small layout stays the same (the copy kept), one
// whose layout changes every frame (the copy replaced), and the draw of a
// settings-sized window over a 1280 × 720 frame, beside BM_DrawOverlay; and
// one frame of the in-game layout, and one with the tile-mission editor
// open; and, headless, the settings window's row
// widgets and rewind timeline.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "bench/headless_gui.h"
#include "pc/debug/debug.h"
#include "pc/level_editor/editor.h"
#include "pc/gpu/context.h"
#include "pc/randomizer/menu.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/menu.h"
#include "pc/settings_rows/rows.h"
#include "pc/visuals/pack/artwork.h"
#include "pc/online/download.h"
#include "pc/online/updates.h"
#include "pc/performance/performance.h"
#include "pc/settings_window/overlay/page.h"
#include "pc/settings_window/overlay/rewind.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/settings/settings.h"
#include "pc/touch/overlay.h"
#include "pc/trial/editor.h"
#include "pc/host/benchmark.h"
#include "pc/window/overlay.h"
#include "tests/support/gpu_device.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace overlay = morvek_pc::window::overlay;
using morvek_pc::renderer::Renderer;

// Times GUI frames in two kinds of surroundings. The overlay and layout benchmarks share one
// hidden SDL window with its renderer and overlay, built by the first call that needs it, and they
// skip with the stored error if that build failed. The headless ones draw with ImGui alone,
// pairing NewFrame with Render in each iteration. The monitor benchmarks first fill the
// performance histories from a clock advanced by hand, so their data does not depend on real time.
// The studio benchmark sits among them but runs on the shared window.
struct Host {
    SDL_Window* window = nullptr;
    // Filled in the order declared, each step using what came before; an empty optional shows
    // where building stopped.
    std::optional<gpu::Instance> instance;
    std::optional<Renderer> renderer;
    std::optional<overlay::Overlay> overlay;
    // The message of the first step that failed. It stays empty when overlay holds a value.
    std::string why_not;
};

// One window of 1280 × 720 for every benchmark of the program.
Host& host() {
    // The lambda runs once, so a failed build is remembered and not tried again by the next
    // benchmark. The host is never deleted, so its members' destructors do not run at program
    // exit.
    static Host* made = [] {
        auto* h = new Host;
        // Set before SDL starts its video subsystem, which is when SDL chooses the driver. The
        // last argument 1 replaces a value from the caller's environment, while the 0 on the next
        // line keeps one.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        morvek_test::pin_software_driver();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            h->why_not = SDL_GetError();
            return h;
        }
        gpu::Instance::prepare_window();
        h->window = SDL_CreateWindow("Morvek", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!h->window) {
            h->why_not = SDL_GetError();
            return h;
        }
        auto instance = gpu::Instance::window(h->window);
        if (!instance) {
            h->why_not = instance.error();
            return h;
        }
        h->instance.emplace(std::move(*instance));
        auto renderer = Renderer::create(h->instance->adapter(), {1280, 720}, gpu::TextureFormat::Rgba8Unorm, {});
        if (!renderer) {
            h->why_not = renderer.error();
            return h;
        }
        h->renderer.emplace(std::move(*renderer));
        // The overlay gets the same texture format as the renderer above; change both together.
        auto o = overlay::Overlay::create(h->window, *h->renderer, gpu::TextureFormat::Rgba8Unorm);
        if (!o) {
            h->why_not = o.error();
            return h;
        }
        h->overlay.emplace(std::move(*o));
        return h;
    }();
    return *made;
}

// Gives the shared host, or marks the benchmark as skipped and returns null, on which callers must
// return at once. Testing the overlay is enough: it is built last, so its presence means that the
// window, instance and renderer exist too.
Host* ready(benchmark::State& state) {
    Host& h = host();
    if (!h.overlay) {
        state.SkipWithError(("no overlay: " + h.why_not).c_str());
        return nullptr;
    }
    return &h;
}

// The settings window of BM_DrawOverlay: a heading, 12 sliders, 8 check
// boxes, a combo and buttons.
void settings_window() {
    // Static because ImGui keeps no copy of these values: the widgets read and write them through
    // the pointers on every frame.
    static float values[12] = {};
    static bool checks[8] = {};
    static int choice = 0;
    ImGui::SetNextWindowPos({100, 80});
    ImGui::SetNextWindowSize({520, 560});
    ImGui::Begin("Settings");
    ImGui::Text("Graphics");
    for (int i = 0; i < 12; ++i) {
        ImGui::SetNextItemWidth(overlay::kSliderWidth);
        // ImGui derives a widget's identity from its label, so the number keeps the 12 sliders
        // apart, as it does for the check boxes below.
        ImGui::SliderFloat(("Value " + std::to_string(i)).c_str(), &values[i], 0, 1);
    }
    for (int i = 0; i < 8; ++i) ImGui::Checkbox(("Switch " + std::to_string(i)).c_str(), &checks[i]);
    // Items are separated by a null character and the list ends at an empty item. The literal's
    // own terminator after the last \0 supplies that end.
    ImGui::Combo("Preset", &choice, "Original\0Modern\0Custom\0");
    ImGui::Button("Apply");
    ImGui::SameLine();
    ImGui::Button("Cancel");
    ImGui::End();
}

// Runs one small layout through the overlay's update in both modes. Only the second line of text
// depends on changing, so the difference between the two results is the cost of a picture that
// differs from the last one.
void update_with(benchmark::State& state, bool changing) {
    Host* h = ready(state);
    if (!h) return;
    morvek_pc::settings::menu::Menu menu;
    overlay::Record record;
    uint64_t frame = 0;
    const overlay::Layout layout = [&](ImGuiContext&, const overlay::Frame&, overlay::Extras&, overlay::Outcome&) {
        ImGui::SetNextWindowPos({20, 20});
        ImGui::SetNextWindowSize({220, 90});
        ImGui::Begin("Status", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("Mission 3 · Normal");
        if (changing)
            ImGui::Text("Frame %llu", static_cast<unsigned long long>(frame));
        else
            ImGui::Text("Frame");
        ImGui::End();
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, {}, layout));
        // The layout captures frame by reference, so this step changes the text of the next
        // update. When changing is false the layout never reads it.
        ++frame;
    }
}

void BM_OverlayUpdateIdle(benchmark::State& state) { update_with(state, false); }
BENCHMARK(BM_OverlayUpdateIdle)->Unit(benchmark::kMicrosecond);

void BM_OverlayUpdateChanging(benchmark::State& state) { update_with(state, true); }
BENCHMARK(BM_OverlayUpdateChanging)->Unit(benchmark::kMicrosecond);

// The kept copy of a settings-sized window painted over the frame.
void BM_OverlayDrawSettings(benchmark::State& state) {
    Host* h = ready(state);
    if (!h) return;
    // Builds the window's picture outside the timed loop, which then calls only draw. The repeats
    // let ImGui settle sizes that it knows only after a first frame.
    for (int i = 0; i < 3; ++i) h->overlay->custom(h->window, *h->renderer, [](ImGuiContext&) { settings_window(); });
    gpu::TextureDescriptor d;
    d.label = "Frame";
    d.size = {1280, 720, 1};
    d.usage = gpu::TextureUsage::RenderAttachment;
    // A texture of the window's size stands in for the frame, so nothing has to be presented.
    const auto target = h->renderer->device.create_texture(d).create_view();
    for (auto _ : state) h->overlay->draw(*h->renderer, target);
    // Waiting after the loop keeps the device's remaining work out of the timing, and lets it
    // finish before target goes out of scope.
    h->renderer->device.poll(gpu::PollMode::Wait);
}
BENCHMARK(BM_OverlayDrawSettings)->Unit(benchmark::kMicrosecond);

// One frame of the in-game layout (CPU time per displayed frame): the
// benchmark window over a 22-pass tuning report, the tools strip and the
// touch controls, the rest of the windows closed.
void BM_LayoutFrame(benchmark::State& state) {
    Host* h = ready(state);
    if (!h) return;
    namespace benchmark_run = morvek_pc::host::benchmark;
    benchmark_run::Benchmarks benchmarks;
    benchmarks.open = true;
    benchmarks.description = "Run fixed camera paths through lights, architecture, vegetation and water.";
    benchmark_run::Report report;
    report.adapter = "Bench adapter";
    report.backend = "Gl";
    report.size = {1280, 720};
    report.artwork = "Original assets";
    benchmark_run::SceneResult scene;
    scene.quality = "Trial 2 \u00b7 Local shadow maps \u2264 1024";
    scene.title = "Village lights";
    scene.frame = {240, 16.6f, 16.5f, 18.1f, 19.3f};
    scene.gpu = {240, 9.0f, 9.0f, 10.2f, 11.0f};
    for (size_t pass = 0; pass < 22; ++pass) {
        // Five scenes per pass give 110 in all, and a trial names its slice by first index and
        // count. Pass 20, for example, starts at scene 100 and covers 100 to 104. Adding or
        // removing scenes here means changing both numbers in the trial.
        for (size_t s = 0; s < 5; ++s) report.scenes.push_back(scene);
        report.trials.push_back({pass * 5, 5, "Local shadows \u2264 4", pass % 2 == 0, 0.25f, "Initial measurement"});
    }
    // Has to stay below the 22 trials pushed above.
    report.selected_trial = 20;
    report.recommendation = morvek_pc::settings::library::Auto{};
    // Copied only once the report is complete, since later changes to the local would not reach
    // the benchmark window.
    benchmarks.report = report;
    morvek_pc::randomizer::menu::Editor randomizer;
    morvek_pc::touch::Overlay touch;
    morvek_pc::settings::Settings settings;
    settings.touch.visibility = morvek_pc::touch::Visibility::Always;
    morvek_pc::settings::menu::Menu menu;
    // The record is given the address of settings, so settings is declared first and outlives it.
    overlay::Record record{&settings};
    // Builds the inputs afresh for each update, so this small cost is part of the timed frame.
    // They hold pointers to the locals above, which is how the state of the windows lasts from one
    // frame to the next.
    const auto extras = [&] {
        overlay::Extras e;
        e.benchmarks = &benchmarks;
        e.randomizer = overlay::Extras::Randomizer{&randomizer, nullptr, nullptr, true, true};
        e.touch = overlay::Extras::Touch{&touch, morvek_pc::touch::kModePlay, false, false};
        return e;
    };
    // Untimed updates take the first-use work, such as laying out windows that ImGui has not seen
    // before, out of the measurement.
    for (int i = 0; i < 3; ++i) ::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras());
    for (auto _ : state) benchmark::DoNotOptimize(::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras()));
}
BENCHMARK(BM_LayoutFrame)->Unit(benchmark::kMicrosecond);

// One frame of the in-game layout with the tile-mission editor open on its
// Terrain tab: the whole-screen window over the textured 32 × 32 map (its
// tile pictures registered in the first frame), the rest closed.
void BM_LayoutTrialEditor(benchmark::State& state) {
    Host* h = ready(state);
    if (!h) return;
    const morvek_assets::game::GameAssets& disc = morvek_test::trial_disc();
    // Declared before the editor, so the folder that holds its file is removed only after the
    // editor is gone. Each run starts with a new folder and so without saved trials.
    morvek_test::TempDir dir;
    auto editor = morvek_pc::trial::Editor::create(dir / "trials.json").value();
    // The editor needs the game's assets before it can show a map; on failure there is nothing to
    // time, and the error becomes the skip message.
    if (const auto entered = editor.enter(disc); !entered.ok()) {
        state.SkipWithError(entered.error().c_str());
        return;
    }
    editor.tab = morvek_pc::trial::Tab::Terrain;
    morvek_pc::settings::Settings settings;
    morvek_pc::settings::menu::Menu menu;
    overlay::Record record{&settings};
    const auto extras = [&] {
        overlay::Extras e;
        e.trial = overlay::Extras::Trial{&editor, &disc, nullptr};
        return e;
    };
    for (int i = 0; i < 3; ++i) ::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras());
    // Checked after the warm-up because the tile pictures are registered while drawing. Without
    // them the figure would describe a cheaper window than the one meant.
    if (editor.textures.empty() || !editor.open) state.SkipWithError("the editor shows no tile pictures");
    for (auto _ : state) benchmark::DoNotOptimize(::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras()));
}
BENCHMARK(BM_LayoutTrialEditor)->Unit(benchmark::kMicrosecond);

}  // namespace

// The settings window's controls in a headless GUI context (no painting):
// one frame of the row widgets of the "Lighting" page, one of the rewind
// timeline, and one of the page body and one of the whole window on
// "Lighting" and on "Experiment" with 30 inventory slots.
namespace headless {

namespace menu = morvek_pc::settings::menu;
namespace settings_overlay = morvek_pc::settings::overlay;

using Gui = morvek_bench::HeadlessGui;

void BM_RowWidgetsLighting(benchmark::State& state) {
    const morvek_pc::settings::Settings settings;
    const morvek_pc::debug::Debug tools = morvek_pc::debug::Debug::defaults();
    // Built once outside the loop, so the result covers drawing the rows and not making the list.
    const std::vector<menu::Row> rows = menu::rows(menu::Page::Lighting, settings, tools, false);
    menu::Menu state_menu;
    const std::vector<uint32_t> samples = {1, 2, 4, 8};
    std::vector<settings_overlay::Edit> edits;
    // The ImGui calls below work on the current context, so this object has to exist before the
    // first NewFrame.
    Gui gui;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(720, 700));
        ImGui::Begin("Rows");
        for (size_t i = 0; i < rows.size(); ++i) {
            // The row's index goes into the identity of its widgets, so two rows with equal labels
            // or controls do not clash. Each PushID needs its PopID before the next row.
            ImGui::PushID(static_cast<int>(i));
            // Passing both ends of the text means that the label needs no terminating null.
            ImGui::TextUnformatted(rows[i].label.data(), rows[i].label.data() + rows[i].label.size());
            ImGui::SameLine(200);
            settings_overlay::widget(gui.context(), rows[i], state_menu, samples, edits);
            ImGui::PopID();
        }
        ImGui::End();
        ImGui::Render();
        // Drops what the widgets reported but keeps the capacity, so the list neither grows over
        // the run nor allocates again each frame.
        edits.clear();
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_RowWidgetsLighting)->Unit(benchmark::kMicrosecond);

void BM_RewindTimeline(benchmark::State& state) {
    settings_overlay::rewind::TimelineStatus status;
    // The positions keep the order oldest, export start, current, latest: 1000, 1200, 1500, 1900.
    // The playhead is thus 500 steps into a range of 900, with the export running from 1200 to the
    // very end.
    status.oldest = 1000;
    status.latest = status.export_end = 1900;
    status.export_start = 1200;
    status.current = 1500;
    status.recorded_graphics = true;
    // The loop does not move current itself, so the cost is that of drawing a playing timeline and
    // not of playback.
    status.playing = true;
    std::vector<settings_overlay::Edit> edits;
    Gui gui;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(640, 300));
        ImGui::Begin("Timeline");
        settings_overlay::rewind::timeline(gui.context(), status, edits);
        ImGui::End();
        ImGui::Render();
        edits.clear();
    }
}
BENCHMARK(BM_RewindTimeline)->Unit(benchmark::kMicrosecond);

// One frame of the page body on a page, in a window of the settings
// window's size.
void page_frame(benchmark::State& state, menu::Page page, const morvek_pc::debug::Debug& tools) {
    const morvek_pc::settings::Settings settings;
    menu::Menu state_menu;
    // The page is the only menu state set here; the caller passes tools that suit it.
    state_menu.page = page;
    const std::vector<uint32_t> samples = {1, 2, 4, 8};
    std::vector<settings_overlay::Edit> edits;
    morvek_pc::online::ui::Repaint repaint;
    // No check is started: the benchmark changes no setting.
    morvek_pc::online::updates::Updates updates("https://127.0.0.1:9/releases");
    // The page's inputs require both objects. They are made outside the loop, as is the repaint
    // state, so their construction is not timed.
    morvek_pc::online::download::Downloads downloads(
        morvek_pc::online::artwork::release(morvek_pc::online::artwork::Artwork::Dravel),
        morvek_pc::online::artwork::release(morvek_pc::online::artwork::Artwork::Morvek2), "https://127.0.0.1:9/p");
    Gui gui;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(900, 700));
        ImGui::Begin("Settings");
        // Filled by position, so the order has to follow the struct's declaration. It refers to
        // the same edits that are cleared at the end of each iteration.
        settings_overlay::PageInputs in{state_menu, settings, edits,   morvek_pc::settings::runtime::Runtime::Main,
                                        tools,      false,    12,      {},
                                        720,        nullptr,  nullptr, samples,
                                        repaint,    updates,  downloads};
        settings_overlay::page_body(gui.context(), in);
        ImGui::End();
        ImGui::Render();
        edits.clear();
    }
}

void BM_PageBodyLighting(benchmark::State& state) {
    page_frame(state, menu::Page::Lighting, morvek_pc::debug::Debug::defaults());
}
BENCHMARK(BM_PageBodyLighting)->Unit(benchmark::kMicrosecond);

void BM_PageBodyExperiment(benchmark::State& state) {
    morvek_pc::debug::Debug tools = morvek_pc::debug::Debug::defaults();
    // The remainder keeps the name lookup inside its table even if that has fewer than 30 entries;
    // names then repeat, while the slot number i stays unique. The amount runs from 0 to 8 and
    // starts over, so slot 10 holds 1.
    for (size_t i = 0; i < 30; ++i)
        tools.inventory.push_back({morvek_pc::debug::kInventoryNames[i % morvek_pc::debug::kInventoryNameCount], i,
                                   uint8_t(i % 9)});
    page_frame(state, menu::Page::Experiment, tools);
    // Published beside the time, so that a result can be read against the number of slots drawn.
    state.counters["slots"] = double(tools.inventory.size());
}
BENCHMARK(BM_PageBodyExperiment)->Unit(benchmark::kMicrosecond);

// One whole frame of the settings window, open on a page.
void window_frame(benchmark::State& state, menu::Page page, const morvek_pc::debug::Debug& tools) {
    const morvek_pc::settings::Settings settings;
    menu::Menu state_menu;
    // Unlike page_frame, no Begin or End is called here: show draws the window itself and is
    // handed the menu that says it is open.
    state_menu.open = true;
    state_menu.page = page;
    const std::vector<uint32_t> samples = {1, 2, 4, 8};
    Gui gui;
    for (auto _ : state) {
        ImGui::NewFrame();
        // The list comes back by value, so making and freeing it belongs to the timed frame,
        // whereas page_frame reuses one list.
        std::vector<settings_overlay::Edit> edits =
            settings_overlay::show(gui.context(), state_menu, samples, 12, settings, tools,
                                   morvek_pc::settings::runtime::Runtime::Main, false, nullptr, nullptr);
        ImGui::Render();
        benchmark::DoNotOptimize(edits);
    }
}

void BM_SettingsWindowLighting(benchmark::State& state) {
    window_frame(state, menu::Page::Lighting, morvek_pc::debug::Debug::defaults());
}
BENCHMARK(BM_SettingsWindowLighting)->Unit(benchmark::kMicrosecond);

void BM_SettingsWindowExperiment(benchmark::State& state) {
    morvek_pc::debug::Debug tools = morvek_pc::debug::Debug::defaults();
    // The same 30 slots as in BM_PageBodyExperiment, so the two results can be set side by side:
    // page body alone, and whole window.
    for (size_t i = 0; i < 30; ++i)
        tools.inventory.push_back({morvek_pc::debug::kInventoryNames[i % morvek_pc::debug::kInventoryNameCount], i,
                                   uint8_t(i % 9)});
    window_frame(state, menu::Page::Experiment, tools);
    state.counters["slots"] = double(tools.inventory.size());
}
BENCHMARK(BM_SettingsWindowExperiment)->Unit(benchmark::kMicrosecond);

}  // namespace headless

// The frame-time monitor: one presented frame's record into full histories,
// and the report's snapshot of them.
namespace monitor {

using morvek_pc::performance::CpuFrame;
using morvek_pc::performance::GpuSample;
using morvek_pc::performance::Performance;

// 301 frames recorded: every history full.
Performance full(std::chrono::steady_clock::time_point& now, uint64_t& sequence) {
    Performance p;
    // The <= gives kHistory + 1 calls. A value taken from the gap between two calls has none at
    // the first, and the extra call makes up for it.
    for (size_t i = 0; i <= morvek_pc::performance::kHistory; ++i) {
        // Steps run from 16,667 to 16,667 + 97 × 12 = 17,831 microseconds, about 60 down to 56
        // frames a second, so the histories hold varied values. Both now and sequence are
        // references, and the caller carries on from where they end.
        now += std::chrono::microseconds(16667 + 97 * (i % 13));
        p.record_at(now, CpuFrame{1.5f, 2.5f, 0, 3, float(i % 7), 4, 1}, GpuSample{++sequence, {1, 2, 3, 4}, std::array<float, 8>{}});
    }
    return p;
}

void BM_MonitorRecordAt(benchmark::State& state) {
    std::chrono::steady_clock::time_point now{};
    uint64_t sequence = 0;
    Performance p = full(now, sequence);
    for (auto _ : state) {
        // Advances the same artificial clock that full left behind, so time keeps rising without a
        // wait.
        now += std::chrono::microseconds(16667);
        // The number goes up before use, so each GPU sample has one that no earlier sample had.
        p.record_at(now, CpuFrame{1.5f, 2.5f, 0, 3, 0.5f, 4, 1}, GpuSample{++sequence, {1, 2, 3, 4}, std::array<float, 8>{}});
        benchmark::DoNotOptimize(p.cpu.size());
    }
}
BENCHMARK(BM_MonitorRecordAt)->Unit(benchmark::kNanosecond);

void BM_MonitorSnapshot(benchmark::State& state) {
    std::chrono::steady_clock::time_point now{};
    uint64_t sequence = 0;
    // Const, so every iteration takes its snapshot from the same histories.
    const Performance p = full(now, sequence);
    for (auto _ : state) {
        nlohmann::json snapshot = p.diagnostic_snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["cpu_rows"] = double(p.cpu.size());
}
BENCHMARK(BM_MonitorSnapshot)->Unit(benchmark::kMicrosecond);

// One frame of the in-game layout with the Level Studio workspace open and
// idle: the side panel's snapshot, the window and the end-of-frame commit.
void BM_LayoutStudio(benchmark::State& state) {
    Host* h = ready(state);
    if (!h) return;
    morvek_test::StudioWorkspace workspace;
    auto& editor = workspace.editor;
    // An empty tables means that the editor has no mission loaded, and the loop would time
    // something other than the workspace.
    if (!editor.tables) return state.SkipWithError("the workspace did not enter");
    editor.active = true;
    morvek_pc::settings::Settings settings;
    morvek_pc::settings::menu::Menu menu;
    overlay::Record record{&settings};
    const auto extras = [&] {
        overlay::Extras e;
        e.studio = overlay::Extras::Studio{&editor, &morvek_test::studio_disc()};
        return e;
    };
    for (int i = 0; i < 3; ++i) ::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras());
    for (auto _ : state) benchmark::DoNotOptimize(::morvek_pc::window::overlay::update(*h->overlay, h->window, *h->renderer, menu, record, extras()));
    // Nothing edits the mission here. An entry in the undo list would mean that the end-of-frame
    // commit had taken an idle frame for a change, and the time would include that work.
    if (!editor.history.undo.empty()) state.SkipWithError("an idle frame made an undo state");
}
BENCHMARK(BM_LayoutStudio)->Unit(benchmark::kMicrosecond);

// The "Performance" window over three full histories with GPU timing on,
// every frame it is shown (the breakdown closed, as it starts).
void BM_PerformanceWindow(benchmark::State& state) {
    auto now = std::chrono::steady_clock::time_point{};
    uint64_t sequence = 0;
    Performance p = full(now, sequence);
    morvek_bench::HeadlessGui gui;
    bool open = true;
    for (auto _ : state) {
        ImGui::NewFrame();
        p.show(gui.context(), open, true, true, false);
        ImGui::Render();
    }
    // The number of rows behind the plotted GPU history, to confirm that the window was drawn over
    // full data.
    state.counters["gpu_scene_rows"] = double(p.gpu_scene.size());
}
BENCHMARK(BM_PerformanceWindow)->Unit(benchmark::kMicrosecond);

}  // namespace monitor
