// The benchmark windows: their texts as tables, then the drawing on a
// headless GUI: where the windows sit, how wide the idle one grows, the two
// requests its buttons store and the cancel button's one frame.
#include "pc/host/benchmark/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/gui_harness.h"

namespace morvek_pc::host::benchmark {
namespace {

using morvek_test::GuiHarness;

// The 480 frames here are the total that the progress text divides by. The tuner is left unset, so
// the running window shows no quality line until a test adds one.
Run plain_run(uint64_t scene_index, uint64_t frames) {
    Run run;
    run.report.frames_per_scene = 480;
    run.scene_index = scene_index;
    run.frames = frames;
    run.title = "Village lights";
    return run;
}

// Distribution's fields run samples, mean, p50, p95, p99. The median repeats the mean and p99
// repeats p95, so a scene is fully set by the five arguments. The sample count is an argument for
// the GPU alone, because a count of 0 changes how its cell reads.
SceneResult bench_scene(float mean, float frame_p95, float cpu_p95, uint64_t gpu_samples, float gpu_p95) {
    SceneResult s;
    s.quality = "Modern Ultra";
    s.title = "Village lights";
    s.id = "village-lights";
    s.frame = {420, mean, mean, frame_p95, frame_p95};
    s.cpu_work = {420, 3, 3, cpu_p95, cpu_p95};
    s.gpu = {gpu_samples, 9, 9, gpu_p95, gpu_p95};
    return s;
}

TEST(BenchmarkTexts, ProgressAndStatusFollowTheRun) {
    struct Case {
        uint64_t scene_index, frames;
        const char* progress;
        const char* status;
    };
    // The scene index counts from 0 and is shown from 1, so index 4 reads "Scene 5". Frame 60
    // still belongs to the warm-up and frame 61 is the first one measured; the first two rows hold
    // that boundary from both sides.
    const Case cases[] = {
        {0, 60, "Scene 1 \u00b7 60 / 480 frames", texts::kWarmingUp},
        {0, 61, "Scene 1 \u00b7 61 / 480 frames", texts::kMeasuring},
        {0, 0, "Scene 1 \u00b7 0 / 480 frames", texts::kWarmingUp},
        {4, 480, "Scene 5 \u00b7 480 / 480 frames", texts::kMeasuring},
    };
    for (const Case& c : cases) {
        // The name is qualified because inside a TEST body a plain Run finds the member function
        // testing::Test::Run first.
        const benchmark::Run run = plain_run(c.scene_index, c.frames);
        EXPECT_EQ(texts::progress(run), c.progress);
        EXPECT_EQ(texts::status(run.frames), c.status) << c.frames;
    }
    // The table above compares the status with the constant itself, so the wording is pinned once
    // here. The std::string makes this a comparison of characters, not of pointers.
    EXPECT_EQ(std::string(texts::kMeasuring), "Measuring CPU and GPU \u00b7 fixed 60 Hz presentation path");
}

TEST(BenchmarkTexts, ReportLines) {
    Report report;
    report.adapter = "llvmpipe (LLVM 15.0.6, 256 bits)";
    report.backend = "Gl";
    report.size = {1280, 720};
    EXPECT_EQ(texts::adapter(report), "llvmpipe (LLVM 15.0.6, 256 bits) \u00b7 Gl \u00b7 1280 \u00d7 720");
    EXPECT_EQ(texts::target(60), "60 FPS");
    EXPECT_EQ(texts::target(120), "120 FPS");
    settings::library::Auto chosen;
    chosen.quality = "Selectively tuned Ultra";
    EXPECT_EQ(texts::recommendation(chosen), "Auto-optimised: Selectively tuned Ultra");

    // The fields are first scene, scene count, change, accepted, budget excess and reason. The
    // first scene is 10, yet no expected text below contains it: the number shown comes from the
    // index argument.
    const tuning::Trial post{10, 5, "Post-processing off", true, 0.1f, "Reduced time over budget by at least 3%"};
    EXPECT_EQ(texts::trial(post, 2, 2), "Selected \u00b7 3. Post-processing off: Reduced time over budget by at least 3%");
    // Index 2 is shown as 3. The "Selected" prefix needs the third argument to equal the index, so
    // 0 leaves it out here, just as an empty optional does below.
    EXPECT_EQ(texts::trial(post, 2, 0), "3. Post-processing off: Reduced time over budget by at least 3%");
    EXPECT_EQ(texts::trial(post, 0, std::nullopt), "1. Post-processing off: Reduced time over budget by at least 3%");
}

TEST(BenchmarkTexts, SceneRows) {
    struct Case {
        const char* name;
        SceneResult scene;
        texts::SceneRow row;
    };
    // 1000 / 16 is 62.5 and prints as 62, and 18.125 prints as 18.12: exact ties go to the even
    // digit. 12.345f is stored slightly above 12.345, so it gives 12.35. "Unavailable" follows the
    // sample count and not the figure: 0 samples with a p95 of 7 read so, while 1 sample of 0
    // reads "0.00". A mean of 0 still gives a finite rate.
    const Case cases[] = {
        {"timed", bench_scene(16.0f, 18.125f, 4.5f, 420, 9.999f),
         {"Modern Ultra\nVillage lights", "62", "18.12", "4.50", "10.00"}},
        {"no GPU samples", bench_scene(33.4f, 40.0f, 12.345f, 0, 7.0f),
         {"Modern Ultra\nVillage lights", "30", "40.00", "12.35", "Unavailable"}},
        {"a mean of 0", bench_scene(0.0f, 0.0f, 0.0f, 1, 0.0f),
         {"Modern Ultra\nVillage lights", "1000000", "0.00", "0.00", "0.00"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts::scene_row(c.scene), c.row) << c.name;
}

// One frame's drawing of the state, with what show returned.
struct Window {
    GuiHarness gui;
    Benchmarks state;
    // One entry is added for each call of show, whichever harness call drew the frame. Sweeps,
    // clicks and text captures add entries too, so a test that checks exact results clears the
    // list first.
    std::vector<bool> results;

    Window(float width, float height) : gui(width, height) { state.description = "Run fixed camera paths."; }
    // The returned callable holds a pointer to this object, so it must not outlive the Window or
    // be used after the Window has moved.
    GuiHarness::Body body() {
        return [this] { results.push_back(state.show(*gui.context())); };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    // Where a button of the window first reacts to the mouse.
    ImVec2 button(const char* window, const char* label) {
        const GuiHarness::Sweep sweep = gui.sweep(window, body());
        // The window is looked up after the sweep, whose frames have drawn it by then. The
        // button's id is derived from the window as well as the label, so the same label in
        // another window is a different button.
        const ImGuiWindow* w = gui.window(window);
        return sweep.at(GuiHarness::id(w, label)).at;
    }
};

TEST(BenchmarkWindow, TheRunningWindowAtTheTopLeftCancelsInOneFrame) {
    Window w(1280, 720);
    w.state.open = true;  // the running window replaces the idle one
    w.state.run = plain_run(0, 61);
    w.frames(2);
    const ImGuiWindow* running = w.gui.window(texts::kRunningTitle);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->Pos.x, 16.0f);
    EXPECT_EQ(running->Pos.y, 16.0f);
    EXPECT_TRUE(running->Active);
    // ImGui keeps a window's record after it stops being drawn. A null pointer means the idle
    // window was never made, and a record that is not Active means it was not drawn this frame;
    // both count as absent.
    const ImGuiWindow* idle = w.gui.window(texts::kIdleTitle);
    EXPECT_TRUE(idle == nullptr || !idle->Active);
    // ImGui's log shows the title and a button in brackets.
    EXPECT_EQ(w.gui.text(w.body()),
              "Performance benchmark\nVillage lights\nScene 1 \u00b7 61 / 480 frames\n"
              "Measuring CPU and GPU \u00b7 fixed 60 Hz presentation path\n[ Cancel (Esc) ]\n");

    const ImVec2 cancel = w.button(texts::kRunningTitle, texts::kCancel);
    // Finding the button drew frames of its own, and their results would otherwise come before the
    // ones compared below.
    w.results.clear();
    w.gui.click(cancel, w.body());
    w.frames(1);
    // The last entry is from the extra frame after the click. It is false again, so one click
    // reports the cancel once and a caller need not filter repeats.
    EXPECT_EQ(w.results, (std::vector<bool>{false, false, true, false}));

    // With the tuner, its label in the strong style under the title.
    w.state.run->tuner = tuning::Tuner::make({1, 4}, 60, false);
    // Frame 60 is the last of the warm-up, so the status line changes along with the added quality
    // line.
    w.state.run->frames = 60;
    EXPECT_EQ(w.gui.text(w.body()),
              "Performance benchmark\nVillage lights\nModern Ultra\nScene 1 \u00b7 60 / 480 frames\n"
              "Warming up (excluded from results)\n[ Cancel (Esc) ]\n");
}

TEST(BenchmarkWindow, TheIdleWindowsWidthAndItsTwoRequests) {
    // The width stops at 520 on a wide display and is otherwise the display's width less 32: 400 -
    // 32 = 368. Only the first element names std::tuple; the type of the braced one is taken from
    // it.
    for (const auto& [width, height, expected] : {std::tuple{1280.0f, 720.0f, 520.0f}, {400.0f, 300.0f, 368.0f}}) {
        Window w(width, height);
        w.state.open = true;
        w.frames(3);
        const ImGuiWindow* idle = w.gui.window(texts::kIdleTitle);
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->Size.x, expected) << width;
        EXPECT_LE(idle->Size.y, height - 64) << width;
    }

    Window w(1280, 720);
    w.state.open = true;
    w.state.target_fps = 0;
    const std::string text = w.gui.text(w.body());
    // Drawing the window writes to the state: a target of 0 comes back as 60, and the combo in the
    // captured text shows that same value.
    EXPECT_EQ(w.state.target_fps, 60);
    // The log shows buttons in brackets and the combo's choice in braces.
    EXPECT_EQ(text, "Benchmarks\nRun fixed camera paths.\n" + std::string(texts::kExclusions) +
                        "\n[ Benchmark current graphics ]\n{ 60 FPS } [ Auto-optimise graphics ]\n" +
                        texts::kOptimisation + "\n")
        << "without a report the window ends after the optimisation note";

    Options pending;
    // The 3 seconds mark the old request. If the click edited the pending options instead of
    // storing new ones, the 3 would survive and the comparison with a default Options would fail.
    pending.seconds = 3;
    w.state.request = pending;
    w.gui.click(w.button(texts::kIdleTitle, texts::kCurrentGraphics), w.body());
    EXPECT_EQ(w.state.request, Options{}) << "replaces the pending one, 8 seconds a scene";

    w.state.target_fps = 120;
    w.gui.click(w.button(texts::kIdleTitle, texts::kAutoOptimise), w.body());
    Options automatic;
    automatic.automatic = true;
    automatic.target_fps = 120;
    automatic.seconds = 5;
    // The whole request is compared, so the fields not set above must hold their defaults. The
    // target comes from the combo's state, and the tuning run asks for 5 seconds a scene instead
    // of the default 8.
    EXPECT_EQ(w.state.request, automatic);
    // The idle window's buttons speak through the stored request alone. The result of show stays
    // false in every frame so far, since true is what the cancel button reports.
    EXPECT_EQ(w.results, std::vector<bool>(w.results.size(), false));

    // The close button clears `open`.
    ImGuiWindow* idle = w.gui.window(texts::kIdleTitle);
    // The close button has no visible label. ImGui derives its id from the string "#CLOSE" within
    // the window's own id.
    const ImGuiID close = idle->GetID("#CLOSE");
    const GuiHarness::Sweep sweep = w.gui.sweep(texts::kIdleTitle, w.body());
    ASSERT_TRUE(sweep.contains(close));
    w.gui.click(sweep.at(close).at, w.body());
    EXPECT_FALSE(w.state.open);
}

TEST(BenchmarkWindow, AReportOfACancelledTuningRun) {
    Window w(1280, 720);
    w.state.open = true;
    Report report;
    report.adapter = "Bench adapter";
    report.backend = "Gl";
    report.size = {1280, 720};
    report.artwork = "Original assets";
    report.cancelled = "Cancelled by user";
    report.scenes = {bench_scene(16.0f, 18.0f, 4.0f, 0, 0.0f)};
    report.trials = {{0, 1, "Modern Ultra", true, 0.5f, "Initial measurement"},
                     {1, 1, "Post-processing off", true, 0.1f, "Reduced time over budget by at least 3%"}};
    // The selection is an index into the trials, counted from 0, so this picks the second one,
    // shown as number 2 once the section is open.
    report.selected_trial = 1;
    w.state.report = report;
    const std::string text = w.gui.text(w.body());
    // After the separator (the log's dashes): the report, the closed
    // decisions, the table (the log's bars between cells) and the footnote.
    const std::string tail = std::string(texts::kOptimisation) + "\n" + std::string(32, '-') +
                             "\nBench adapter \u00b7 Gl \u00b7 1280 \u00d7 720\nOriginal assets\nCancelled by user\n" +
                             texts::kTimes +
                             "\n### Tuning decisions ###\n"
                             "| Quality / scene | FPS | Frame p95 | CPU p95 | GPU p95 |\n"
                             "| Modern Ultra\nVillage lights | 62 | 18.00 | 4.00 | Unavailable |\n" +
                             texts::kFootnote + "\n";
    // Only the end of the text is compared, since the part above the optimisation note does not
    // depend on the report. The FPS cell reads 62 from a mean of 16 ms, and the GPU cell
    // "Unavailable" from its 0 samples.
    EXPECT_TRUE(text.ends_with(tail)) << text;
    EXPECT_EQ(text.find("Auto-optimised: "), std::string::npos);
    EXPECT_EQ(text.find("Selected \u00b7 "), std::string::npos) << "the section starts closed";

    // The reason in yellow: one run of glyphs in (255, 255, 0).
    w.frames(1);
    bool yellow = false;
    // ImGui's draw data describes the last rendered frame and stays valid until the next one
    // begins, so it is read before anything else is drawn.
    const ImDrawData* drawn = ImGui::GetDrawData();
    for (int l = 0; l < drawn->CmdListsCount; ++l)
        for (const ImDrawVert& v : drawn->CmdLists[l]->VtxBuffer) yellow |= v.col == IM_COL32(255, 255, 0, 255);
    EXPECT_TRUE(yellow);

    // Opened, the decisions list the selected trial.
    w.gui.click(w.button(texts::kIdleTitle, texts::kTuningDecisions), w.body());
    const std::string opened = w.gui.text(w.body());
    EXPECT_NE(opened.find("1. Modern Ultra: Initial measurement\n"
                          "Selected \u00b7 2. Post-processing off: Reduced time over budget by at least 3%\n"),
              std::string::npos)
        << opened;

    // A finished tuning run's recommendation.
    w.state.report->cancelled.reset();
    // The expected text puts the recommendation and its note directly after the line on times,
    // with no cancel reason left between them.
    w.state.report->recommendation = settings::library::Auto{};
    w.state.report->recommendation->quality = "Selectively tuned Ultra";
    w.state.report->recommendation->note = "Target met.";
    const std::string recommended = w.gui.text(w.body());
    EXPECT_NE(recommended.find(std::string(texts::kTimes) + "\nAuto-optimised: Selectively tuned Ultra\nTarget met.\n"),
              std::string::npos)
        << recommended;
}

// The table at the idle window's default width: every name and figure
// stays inside its column, none cut short.
TEST(BenchmarkWindow, TheTableFitsItsTextsInEachColumn) {
    Window w(1280, 720);
    w.state.open = true;
    Report report;
    // Each scene fills different columns. With 0 GPU samples this one puts the word "Unavailable"
    // in the GPU column, while the other brings seven-character figures such as 1234.56.
    SceneResult lanterns = bench_scene(16.0f, 18.0f, 4.0f, 0, 0.0f);
    lanterns.quality = "Current graphics";
    lanterns.title = "Village: lanterns and characters";
    SceneResult garden = bench_scene(1000.0f, 1234.56f, 1000.0f, 420, 1234.56f);
    garden.quality = "Selectively tuned Ultra";
    garden.title = "Garden: vegetation and water";
    report.scenes = {lanterns, garden};
    w.state.report = report;
    w.frames(3);
    const ImGuiWindow* idle = w.gui.window(texts::kIdleTitle);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Size.x, 520.0f);
    // TableFindByID reads ImGui's current context, so the harness's context is made current for
    // the lookup and cleared afterwards. The table belongs to that context and stays readable
    // while no further frame is drawn.
    w.gui.make_current();
    const ImGuiTable* table = ImGui::TableFindByID(GuiHarness::id(idle, "##benchmark-scenes"));
    ImGui::SetCurrentContext(nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ColumnsCount, int(texts::kColumns.size()));
    for (int c = 0; c < table->ColumnsCount; ++c) {
        const ImGuiTableColumn& column = table->Columns[c];
        // ImGui records the right edge of the scrolling cells and that of the header apart, so
        // each is held against the column's clip edge. A value beyond it would mean cut text.
        EXPECT_LE(column.ContentMaxXUnfrozen, column.ClipRect.Max.x) << texts::kColumns[size_t(c)];
        EXPECT_LE(column.ContentMaxXHeadersUsed, column.ClipRect.Max.x) << texts::kColumns[size_t(c)];
    }
}

// A 22-pass report: the decisions and the table scroll inside their
// regions of at most 160 and 260 points.
TEST(BenchmarkWindow, LongReportsScrollInTheirRegions) {
    // The display is tall enough that the window's own limit, its height less 64, leaves room for
    // both regions at full size.
    Window w(1280, 2000);
    w.state.open = true;
    Report report;
    for (size_t pass = 0; pass < 22; ++pass) {
        for (size_t s = 0; s < 5; ++s) report.scenes.push_back(bench_scene(16.0f, 18.0f, 4.0f, 420, 9.0f));
        // Each pass owns five scenes in a row: pass 21 starts at scene 105 and ends with the last
        // of the 110 rows.
        report.trials.push_back({pass * 5, 5, "Local shadows \u2264 4", true, 0.25f, "Initial measurement"});
    }
    w.state.report = report;
    w.gui.click(w.button(texts::kIdleTitle, texts::kTuningDecisions), w.body());
    w.frames(2);
    std::vector<float> heights;
    for (const ImGuiWindow* child : w.gui.children(w.gui.window(texts::kIdleTitle))) heights.push_back(child->Size.y);
    // Sorting makes the comparison independent of the order in which the child windows are listed.
    // Exact heights show that both regions reached their limits; shorter content would leave them
    // smaller.
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(heights, (std::vector<float>{160.0f, 260.0f}));
}

}  // namespace
}  // namespace morvek_pc::host::benchmark
