// The in-game window layout on a headless GUI: which windows a frame's
// extras and the settings window's state let through, the tools strip and
// its clicks, the bindings editor's release of held keys, the touch controls
// and the hidden text.
#include "pc/window/overlay/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/controls/controls.h"
#include "pc/debug/debug.h"
#include "pc/debug/overlay.h"
#include "pc/fonts/text.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/screen.h"
#include "pc/morvek2/menu.h"
#include "pc/randomizer/menu.h"
#include "pc/session/options.h"
#include "pc/settings/library.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings/settings.h"
#include "pc/touch/overlay.h"
#include "pc/trial/editor.h"
#include "pc/window/host.h"
#include "pc/host/benchmark/window.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/kit_front_end.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::window::overlay::layout {
namespace {

using morvek_test::GuiHarness;
using settings::overlay::Edit;

// The layout's world: the settings window's state, the context record and
// the real controls, touch overlay, preset library and benchmark state the
// extras point at.
struct World {
    // Members are built from top to bottom, and the order matters: the directory has to exist
    // before env names files in it, and env has to be set before the controls are created.
    // Destruction runs the other way, so the directory goes last.
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_CONTROLS", (dir / "controls.json").string()},
                                {"MORVEK_M2_CONFIG", (dir / "morvek2-disc.json").string()}}};
    GuiHarness gui{1280, 720};
    settings::Settings settings;
    settings::menu::Menu settings_window;
    // Points at the settings member of this same World, and body() captures this, so a World must
    // not be copied or moved once it is in use.
    Record record{&settings};
    bool hide_text = false;
    controls::Controls controls = controls::Controls::create();
    touch::Overlay touch_overlay;
    settings::library::Manager presets = settings::library::Manager::make(dir / "presets.json");
    benchmark::Benchmarks benchmarks;
    randomizer::menu::Editor randomizer = randomizer::menu::Editor::create(dir / "randomizer.json");
    ::morvek_pc::morvek2::menu::Menu morvek2_menu;
    trial::Editor trial;  // closed unless a row opens it
    session::Options launcher;
    // Called on a fresh Extras in each frame. A test can replace it between frames to change what
    // the window is given, without building a new World.
    std::function<void(Extras&)> arrange = [](Extras&) {};
    std::vector<Outcome> outcomes;  // one a frame

    Extras extras() {
        Extras e;
        e.controls = &controls;
        e.presets = &presets;
        e.benchmarks = &benchmarks;
        // Runs after the defaults are filled in, so a test can add to them or take one away, such
        // as setting benchmarks to null.
        arrange(e);
        return e;
    }
    // The callable that the harness runs once for each frame it needs. Sweeps and clicks take
    // several frames and each adds an outcome, which is why tests clear outcomes before a click
    // and then look through all that follow.
    GuiHarness::Body body() {
        return [this] {
            const Frame frame{hide_text, settings_window, record};
            Extras e = extras();
            Outcome outcome;
            run(*gui.context(), frame, e, outcome);
            outcomes.push_back(std::move(outcome));
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    bool shown(const char* name) {
        // ImGui keeps a window's record after the window stops being drawn, so finding it by name
        // is not enough. Active tells whether it was submitted in the latest frame.
        const ImGuiWindow* w = gui.window(name);
        return w && w->Active;
    }
    bool popup_open() { return !gui.popups().empty(); }
};

TEST(Layout, WhichWindowsTheSettingsWindowLetsThrough) {
    struct Case {
        const char* name;
        bool settings_open;
        bool presets_open;
        bool editor_open;
        bool library, bindings;
    };
    const Case cases[] = {
        {"settings closed", false, true, true, false, false},
        {"settings open", true, true, true, true, true},
        {"settings open, the others closed", true, false, false, false, false},
        {"settings open, the library only", true, true, false, true, false},
        {"settings open, the bindings only", true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.settings_window.open = c.settings_open;
        w.presets.open = c.presets_open;
        w.controls.editor.open = c.editor_open;
        // More than one frame, because ImGui needs a frame or two before a new window or popup has
        // settled.
        w.frames(3);
        EXPECT_EQ(w.shown("Visual presets"), c.library);
        // The bindings editor is recognised by an open popup and not by a window name, so this
        // check relies on no other popup being open in these rows.
        EXPECT_EQ(w.popup_open(), c.bindings);
    }
}

TEST(Layout, AChosenPresetBecomesTheEditThatAppliesIt) {
    World w;
    w.settings_window.open = true;
    w.presets.open = true;
    const GuiHarness::Sweep sweep = w.gui.sweep("Visual presets", w.body());
    const ImGuiWindow* library = w.gui.window("Visual presets");
    // The sweep has run frames of its own and their outcomes are of no interest here, so the count
    // below starts at the click.
    w.outcomes.clear();
    w.gui.click(sweep.at(GuiHarness::id(library, "Ultra")).at, w.body());
    const Edit ultra{Edit::VisualPreset{settings::library::Choice{settings::library::Choice::BuiltIn{9}}}};
    int applied = 0;
    // A comparison adds 1 when it holds. The click spans several frames, and exactly one of them
    // may carry the edit while the others must be empty; a repeated edit would apply the preset
    // twice.
    for (const Outcome& o : w.outcomes) {
        applied += o.edits == std::vector<Edit>{ultra};
        EXPECT_TRUE(o.edits.empty() || o.edits == std::vector<Edit>{ultra});
    }
    EXPECT_EQ(applied, 1);
}

TEST(Layout, TheToolsStripAndWhatHidesIt) {
    struct Case {
        const char* name;
        std::function<void(World&)> arrange;
        // launcher_button is read just for rows where the strip is shown; the others leave the
        // loop before it.
        bool strip, launcher_button;
    };
    const Case cases[] = {
        {"asked for", [](World&) {}, true, true},
        {"not asked for", [](World& w) { w.arrange = [&w](Extras& e) { e.randomizer = {{&w.randomizer}}; }; },
         false, false},
        {"the settings window open", [](World& w) { w.settings_window.open = true; }, false, false},
        {"the randomizer setup open", [](World& w) { w.randomizer.open = true; }, false, false},
        {"the second game's menu window open", [](World& w) { w.morvek2_menu.connecting = true; }, false, false},
        {"the tile-mission editor open", [](World& w) { w.trial.open = true; }, false, false},
        {"the quick launcher open", [](World& w) { w.arrange = [&w](Extras& e) {
             // A given launcher shell does not hide the strip. It takes away the strip's launcher
             // button, which would ask for what is already open.
             e.randomizer = {{&w.randomizer, nullptr, nullptr, true, true}};
             e.launcher = ::morvek_pc::morvek2::menu::launcher::Shell{.options = w.launcher};
         }; },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // The arrangement in which the strip appears. It is set before the row's own function
        // runs, so a row can change the World's state and keep it, or put another arrangement in
        // its place as the second and last rows do.
        w.arrange = [&w](Extras& e) {
            e.randomizer = {{&w.randomizer, nullptr, nullptr, true, true}};
            e.morvek2_menu = &w.morvek2_menu;
            e.trial = Extras::Trial{&w.trial};
        };
        c.arrange(w);
        w.frames(3);
        EXPECT_EQ(w.shown(kToolsStrip), c.strip);
        if (!c.strip) continue;
        const ImGuiWindow* strip = w.gui.window(kToolsStrip);
        EXPECT_EQ(strip->Pos.x, kToolsOffset);
        EXPECT_EQ(strip->Pos.y, kToolsOffset);
        const GuiHarness::Sweep sweep = w.gui.sweep(kToolsStrip, w.body());
        EXPECT_TRUE(sweep.contains(GuiHarness::id(strip, kRandomizerTool)));
        EXPECT_TRUE(sweep.contains(GuiHarness::id(strip, kStudioTool)));
        EXPECT_EQ(sweep.contains(GuiHarness::id(strip, kLauncherTool)), c.launcher_button);
        // The panel's heading appears once.
        const std::string text = w.gui.text(w.body());
        // The first and the last occurrence are at the same place when the heading appears once.
        // They would also agree if it were absent, as both would be npos, so the next check is
        // needed too.
        EXPECT_EQ(text.find("KELVASH TOOLS"), text.rfind("KELVASH TOOLS")) << text;
        EXPECT_NE(text.find("KELVASH TOOLS"), std::string::npos) << text;
    }
}

// Over a front-end page whose picture reaches the strip's corner the strip
// covered the shop's first stock slot (1024 x 768, 1280 x 720) and the
// title's artwork: there it folds into a button below the picture, clear of
// it, whose panel still leads to every tool. Beside a narrower picture it
// stands at its corner.
TEST(Layout, TheToolsStripFoldsBelowAFrontEndPictureItWouldCover) {
    const auto& kit = morvek_test::kit_front_end();
    // A copy, so that the kit shared by other tests is not the one handed to the front end.
    campaign::Campaign campaign = kit.campaign;
    auto made = frontend::Frontend::create(kit.assets, "", campaign, {});
    ASSERT_TRUE(made.ok()) << made.error();
    using Tag = frontend::Page::Tag;
    const struct {
        ImVec2 screen;
        Tag page;
        bool folded;
    } cases[] = {
        {{1024, 768}, Tag::Shop, true},       {{1280, 720}, Tag::Shop, true},    {{1920, 1080}, Tag::Shop, false},
        {{1024, 768}, Tag::Title, true},      {{1920, 1080}, Tag::Title, false}, {{1280, 720}, Tag::Missions, true},
        {{1920, 1080}, Tag::Briefing, true},  {{1024, 768}, Tag::Options, true}, {{2560, 1080}, Tag::Options, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << " x " << c.screen.y << ", page " << int(c.page));
        World w;
        // Set before the first frame, since the strip's place and the picture's both follow from
        // the screen size.
        w.gui.io().DisplaySize = c.screen;
        // The one front end serves all rows; the page tag is what each row changes.
        made->page.tag = c.page;
        w.arrange = [&](Extras& e) {
            e.randomizer = {{&w.randomizer, nullptr, nullptr, true, true}};
            e.frontend = Extras::Frontend{&*made, &campaign};
        };
        w.frames(3);
        ASSERT_TRUE(w.shown(kToolsStrip));
        const ImGuiWindow* strip = w.gui.window(kToolsStrip);
        // The picture's rectangle comes from the same placing function for the given size and
        // page, so the checks follow the real layout and hold no copied coordinates.
        const frontend::screen::Rect picture =
            frontend::screen::place({0, 0, c.screen.x, c.screen.y}, c.page, false).picture;
        const GuiHarness::Sweep sweep = w.gui.sweep(kToolsStrip, w.body());
        if (!c.folded) {
            EXPECT_EQ(strip->Pos.x, kToolsOffset);
            EXPECT_EQ(strip->Pos.y, kToolsOffset);
            // Beside the picture means that the strip's right edge does not pass the picture's
            // left edge. A strip at its usual corner that reached further would cover part of the
            // page.
            EXPECT_LE(strip->Rect().Max.x, picture.left);
            EXPECT_TRUE(sweep.contains(GuiHarness::id(strip, kLauncherTool)));
            continue;
        }
        EXPECT_GE(strip->Rect().Min.y, picture.bottom) << "below the picture";
        // The folded button must also stay on the screen and keep the usual margin below it; the
        // extra 1 allows for rounding. For a height of 768 the limit is 769 less the offset.
        EXPECT_LE(strip->Rect().Max.y, c.screen.y - kToolsOffset + 1);
        // While folded, the tools must not be reachable on the strip itself, just through the
        // button tested next.
        EXPECT_FALSE(sweep.contains(GuiHarness::id(strip, kLauncherTool))) << "folded";
        ASSERT_TRUE(sweep.contains(GuiHarness::id(strip, kToolsButton)));
        w.gui.click(sweep.at(GuiHarness::id(strip, kToolsButton)).at, w.body());
        w.frames(2);
        const std::vector<ImGuiWindow*> popups = w.gui.popups();
        ASSERT_EQ(popups.size(), 1u) << "the click unfolds the panel";
        // The panel is a popup with a window of its own, so its items need a new sweep and their
        // ids are made from that window, not from the strip.
        const GuiHarness::Sweep panel = w.gui.sweep(popups[0]->Name, w.body());
        for (const char* tool : {kRandomizerTool, kStudioTool})
            EXPECT_TRUE(panel.contains(GuiHarness::id(popups[0], tool))) << tool;
        ASSERT_TRUE(panel.contains(GuiHarness::id(popups[0], kLauncherTool)));
        // Cleared again, because the click that unfolded the panel and the sweep over it have
        // added outcomes of their own.
        w.outcomes.clear();
        w.gui.click(panel.at(GuiHarness::id(popups[0], kLauncherTool)).at, w.body());
        w.frames(1);
        int asked = 0;
        for (const Outcome& o : w.outcomes)
            asked += o.menu_action ==
                     ::morvek_pc::morvek2::menu::Action{::morvek_pc::morvek2::menu::Action::OpenLauncher{}};
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(w.gui.popups().empty()) << "a tool's click folds the panel again";
    }
}

TEST(Layout, EachToolClickLandsInItsOutcomeOnce) {
    World w;
    w.arrange = [&w](Extras& e) { e.randomizer = {{&w.randomizer, nullptr, nullptr, true, true}}; };
    // One sweep serves all three clicks. The World collects outcomes and acts on none of them, so
    // asking for the randomizer does not open its window, and the strip stays in place for the
    // next tool.
    const GuiHarness::Sweep sweep = w.gui.sweep(kToolsStrip, w.body());
    const ImGuiWindow* strip = w.gui.window(kToolsStrip);
    struct Case {
        const char* tool;
        std::function<bool(const Outcome&)> asked;
    };
    const Case cases[] = {
        {kRandomizerTool,
         [](const Outcome& o) {
             return o.edits == std::vector<Edit>{Edit{Edit::ToggleRandomizer{}}};
         }},
        {kStudioTool,
         [](const Outcome& o) { return o.studio_command == level_editor::Command{level_editor::Command::Open{}}; }},
        {kLauncherTool,
         [](const Outcome& o) {
             return o.menu_action ==
                    ::morvek_pc::morvek2::menu::Action{::morvek_pc::morvek2::menu::Action::OpenLauncher{}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        w.outcomes.clear();
        w.gui.click(sweep.at(GuiHarness::id(strip, c.tool)).at, w.body());
        // One more frame after the click, so that a request repeated in the following frame would
        // be counted as well.
        w.frames(1);
        int asked = 0, anything = 0;
        for (const Outcome& o : w.outcomes) {
            // asked counts the frames with the expected request and anything those with a request
            // of some kind. Both being 1 means that no other frame asked for something, for
            // instance the studio on the press and the launcher on the release.
            asked += c.asked(o);
            anything += !o.edits.empty() || o.studio_command || o.menu_action;
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(anything, 1) << "nothing else was asked";
    }
}

TEST(Layout, ABindingsEditorFrameLeavesNoKeyHeld) {
    World w;
    w.settings_window.open = true;
    w.controls.editor.open = true;
    w.frames(3);
    // Pressed after the editor's popup is up and checked at once, before another frame runs. This
    // shows that the key does set the 0x1000 button, so the zero at the end means that it was
    // released.
    w.controls.key(controls::bindings::Key::KeyW, true);
    ASSERT_NE(w.controls.buttons() & 0x1000u, 0u) << "W moves forward";
    // Done closes the editor; the frame that closed it releases the key.
    ImGuiWindow* modal = w.gui.popups().back();
    const GuiHarness::Sweep sweep = w.gui.sweep(modal->Name, w.body());
    // The Done button sits in a child window of the popup, and ImGui makes an item's id from the
    // window that holds it, so the id has to be formed with the child and not with the modal.
    const ImGuiWindow* outer = w.gui.children(w.gui.popups().back()).at(0);
    w.gui.click(sweep.at(GuiHarness::id(outer, "Done")).at, w.body());
    EXPECT_FALSE(w.controls.editor.open);
    // Without the release W would stay held after the editor closes, and the player would go on
    // walking with no key pressed.
    EXPECT_EQ(w.controls.buttons() & 0x1000u, 0u);
}

TEST(Layout, TouchControlsOnlyOnRequest) {
    for (const bool requested : {false, true}) {
        SCOPED_TRACE(requested);
        World w;
        // Always visible as far as the settings go, so whether the controls appear depends on the
        // request alone.
        w.settings.touch.visibility = touch::Visibility::Always;
        w.arrange = [&](Extras& e) {
            if (requested) e.touch = Extras::Touch{&w.touch_overlay, touch::kModePlay, false, false};
        };
        w.frames(1);
        // Laying out and painting are checked apart: the overlay's list of controls shows the
        // first, the vertices in the foreground list the second. Neither may happen without a
        // request.
        EXPECT_EQ(w.touch_overlay.controls.empty(), !requested) << "laid out";
        // ImGui's draw list calls work on the current context, so the harness's context has to be
        // made current before the list is read.
        w.gui.make_current();
        EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size > 0, requested) << "painted";
    }
}

TEST(Layout, HiddenTextPaintsNoRunsAndNoLabels) {
    const std::vector<fonts::Text> runs = [] {
        fonts::Text t;
        t.text = "PAUSE";
        t.size = 12;
        t.max_width = 300;
        return std::vector<fonts::Text>{t};
    }();
    const std::vector<debug::overlay::Label> labels = {{"#1 14 HP 60", debug::overlay::kTopLeft, {10, 10}, {1, 1, 1}}};
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        World w;
        w.hide_text = hidden;
        w.arrange = [&](Extras& e) {
            e.text = runs;
            e.labels = labels;
        };
        w.frames(1);
        // Text runs and labels both go to the background list, so a single vertex there would mean
        // that one of them ignored the switch.
        EXPECT_EQ(w.gui.background_vertices() > 0, !hidden);
    }
    // A World with labels and no runs. In the loop above the runs alone would be enough to make
    // the visible case pass, so the labels get a check of their own.
    World w;
    w.arrange = [&](Extras& e) { e.labels = labels; };
    w.frames(1);
    EXPECT_GT(w.gui.background_vertices(), 0) << "labels alone";
}

TEST(Layout, TheBenchmarkWindowsCancelReachesTheOutcome) {
    World w;
    // An existing run is what brings up the running window with its Cancel button; the idle window
    // is asked for through open, as below.
    w.benchmarks.run = benchmark::Run{};
    w.benchmarks.run->report.frames_per_scene = 300;
    const GuiHarness::Sweep sweep = w.gui.sweep(benchmark::texts::kRunningTitle, w.body());
    const ImGuiWindow* running = w.gui.window(benchmark::texts::kRunningTitle);
    w.outcomes.clear();
    w.gui.click(sweep.at(GuiHarness::id(running, benchmark::texts::kCancel)).at, w.body());
    int cancelled = 0;
    for (const Outcome& o : w.outcomes) cancelled += o.benchmark_cancelled;
    // Exactly one frame may report the cancel, although the click itself takes several.
    EXPECT_EQ(cancelled, 1);
    // Without the state nothing is drawn.
    World none;
    none.arrange = [](Extras& e) { e.benchmarks = nullptr; };
    // Marked open, so the absent pointer is the one reason for the window not to appear. The
    // layout has to accept a null pointer here.
    none.benchmarks.open = true;
    none.frames(2);
    EXPECT_FALSE(none.shown(benchmark::texts::kIdleTitle));
}

// The randomizer window: the loading line until the group brings the
// catalog, then its pages and start row.
TEST(Layout, TheRandomizerWindowWaitsForItsCatalog) {
    World w;
    w.randomizer.open = true;
    // Just the editor is given and the catalog is left unset, which is the state in which the
    // loading line is shown.
    w.arrange = [&w](Extras& e) { e.randomizer = {{&w.randomizer}}; };
    w.frames(2);
    ASSERT_TRUE(w.shown(randomizer::menu::kWindowTitle));
    const std::string loading = w.gui.text(w.body());
    EXPECT_NE(loading.find("Loading the full disc catalog"), std::string::npos) << loading;
    // The catalog arrives while the window is already open, as it does after a load. The same
    // World goes on, so the change from the loading line to the pages is tested and not just a
    // window opened with everything ready.
    w.arrange = [&w](Extras& e) {
        e.randomizer = {{&w.randomizer}};
        e.randomizer->catalog = randomizer::Catalog{{}, {{1, "Dojo"}}, randomizer::Source::main_game()};
    };
    w.frames(2);
    const std::string shown = w.gui.text(w.body());
    EXPECT_EQ(shown.find("Loading the full disc catalog"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Start randomized run"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Seed phrase"), std::string::npos) << shown;
    // Closed, none of them is drawn.
    World closed;
    // The editor and the menu are handed over but their open flags are not set. Being given the
    // state must not be enough to draw a window.
    closed.arrange = [&closed](Extras& e) {
        e.randomizer = {{&closed.randomizer}};
        e.morvek2_menu = &closed.morvek2_menu;
    };
    closed.frames(2);
    for (const char* title : {settings::overlay::kWindowTitle, randomizer::menu::kWindowTitle,
                              ::morvek_pc::morvek2::menu::kWindowTitle, ::morvek_pc::morvek2::menu::kConnectTitle,
                              ::morvek_pc::morvek2::menu::kLauncherTitle})
        EXPECT_FALSE(closed.shown(title)) << title;
}

// The shell's notice is drawn over everything (the front end's screens
// too), except while the settings window is open, whose own line has it,
// or while a scene label (the debug overlay's notice line) shows it.
TEST(Layout, TheNoticeIsDrawnOverTheGameUnlessTheSettingsWindowHasIt) {
    struct Case {
        const char* name;
        std::string notice;
        bool settings_open;
        bool hide_text;
        bool drawn;
        // Has a default so that the rows without a scene label can leave it out; an empty string
        // then adds no label at all.
        std::string label = {};
    };
    const Case cases[] = {
        {"a notice", "Saved state 1 \xC2\xB7 M3 \xC2\xB7 tick 90", false, false, true},
        {"over the front end", "Camera bookmark saved", false, true, true},
        {"no notice", "", false, false, false},
        {"the settings window open", "Saved state 1 \xC2\xB7 M3 \xC2\xB7 tick 90", true, false, false},
        {"the scene's labels carry it", "Saved state 1 \xC2\xB7 M3 \xC2\xB7 tick 90", false, false, false,
         "Saved state 1 \xC2\xB7 M3 \xC2\xB7 tick 90"},
        {"another label", "Saved state 1 \xC2\xB7 M3 \xC2\xB7 tick 90", false, false, true, "PAUSED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.settings_window.open = c.settings_open;
        w.hide_text = c.hide_text;
        std::vector<debug::overlay::Label> labels;
        // The rule compares texts: a label with the same text takes the notice's place, while
        // another label such as PAUSED leaves it drawn.
        if (!c.label.empty()) labels.push_back(debug::overlay::Label{c.label});
        w.arrange = [&c, &labels](Extras& e) {
            e.notice = c.notice;
            e.labels = labels;
        };
        w.frames(1);
        w.gui.make_current();
        const std::vector<GuiHarness::Command> drawn = GuiHarness::commands(*ImGui::GetForegroundDrawList());
        size_t quads = 0;
        for (const GuiHarness::Command& command : drawn) quads += command.quads.size();
        // The band and one quad a visible glyph.
        EXPECT_EQ(quads > c.notice.size() / 2, c.drawn) << quads;
        // make_current has left this World's context current, and the World ends with the loop's
        // body, so ImGui is set back to having none.
        ImGui::SetCurrentContext(nullptr);
    }
}

// While the rewind panel is up, the notice (the shell's own or the scene's
// label of it) is drawn above the panel: under it the label was hidden, and
// over it the notice covered the panel's buttons. The settings window's own
// line carries the notice, so no label of it shows round the window either.
TEST(Layout, TheNoticeKeepsClearOfTheRewindPanelAndTheSettingsWindow) {
    const std::string text = "Loaded 286 recorded frames \xC2\xB7 inspect timeline or F3 to resume";
    struct Case {
        const char* name;
        bool labelled;
        bool settings_open;
        bool panel;
    };
    // The first two rows must give the same picture, whether the notice comes from the shell alone
    // or is a label of the scene too. The third has no panel and is finished after the background
    // check.
    for (const Case c : {Case{"the shell's notice over the panel", false, false, true},
                         Case{"the scene's label under the panel", true, false, true},
                         Case{"the label beside the settings window", true, true, false}}) {
        SCOPED_TRACE(c.name);
        World w;
        // The record keeps a pointer to this object, so it has to live for as long as frames are
        // run.
        debug::Debug tools = debug::Debug::defaults();
        if (c.panel)
            tools.rewind_view = debug::RewindView{0, 90, 0, 90, 45, 2, true, false, debug::RewindView::kBackward, 10};
        w.record.debug = &tools;
        w.settings_window.open = c.settings_open;
        std::vector<debug::overlay::Label> labels;
        // The label carries exactly the notice's text; that is how the layout can know it as the
        // same message and leave it out.
        if (c.labelled) labels.push_back(debug::overlay::Label{text, debug::overlay::kAboveHud, {10, 72}});
        w.arrange = [&](Extras& e) {
            e.notice = text;
            e.labels = labels;
        };
        w.frames(2);
        // Labels go to the background list and the notice to the foreground list, so an empty
        // background means that the label was dropped and not drawn twice.
        EXPECT_EQ(w.gui.background_vertices(), 0) << "no label of the notice";
        if (!c.panel) continue;
        const ImGuiWindow* panel = w.gui.window("##rewind-panel");
        ASSERT_TRUE(panel && panel->Active);
        w.gui.make_current();
        size_t quads = 0;
        float lowest = 0;
        for (const GuiHarness::Command& command : GuiHarness::commands(*ImGui::GetForegroundDrawList()))
            for (const GuiHarness::Quad& quad : command.quads) {
                ++quads;
                // Screen y grows downward, so the largest bottom edge among the quads is the
                // lowest point of the notice and its band.
                lowest = std::max(lowest, quad.max.y);
            }
        // Needed beside the next check: with nothing drawn, lowest would stay 0 and count as above
        // the panel.
        EXPECT_GT(quads, text.size() / 2) << "the notice is drawn";
        EXPECT_LE(lowest, panel->Pos.y) << "above the panel's top";
        ImGui::SetCurrentContext(nullptr);
    }
}

// An earlier notice's label (a saved state, then a screenshot's notice the
// window's status line carries) and a prompt line stood at the left edge
// behind the settings window, a few letters showing: with the window open
// they stand beside it, at their own height; a label of the scene stays
// where the scene puts it.
TEST(Layout, AnEarlierNoticeStandsBesideTheSettingsWindow) {
    const std::string earlier = "Saved state 1 \xC2\xB7 M1 \xC2\xB7 tick 390";
    const std::string prompt = "TELEPORT  Click a floor \xC2\xB7 Esc: cancel";
    // Each its own colour, to find its glyphs.
    const std::vector<debug::overlay::Label> labels = {
        {earlier, debug::overlay::kAboveHud, {10, 72}, {1, 0, 0}},
        {prompt, debug::overlay::kAboveHud, {10, 24}, {0, 1, 0}},
        {"#3", debug::overlay::kNormalized, {0.05f, 0.5f}, {0, 0, 1}},
    };
    // The labels' colours as ImGui packs them in a vertex: {1, 0, 0} becomes 255, 0, 0 with full
    // alpha. The order is that of the labels, so index i means the same label in both lists.
    const ImU32 colours[] = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255), IM_COL32(0, 0, 255, 255)};
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the settings window open" : "closed");
        World w;
        w.settings_window.open = open;
        w.arrange = [&](Extras& e) {
            // Different from all three labels. A label with the notice's own text would be left
            // out, and there would be no position to measure.
            e.notice = "Screenshot saved; path in terminal";
            e.labels = labels;
        };
        w.frames(2);
        const ImGuiWindow* window = w.gui.window(settings::overlay::kWindowTitle);
        ASSERT_EQ(window != nullptr && window->Active, open);
        w.gui.make_current();
        // FLT_MAX stands for not found yet. It makes the minimum below work from the first vertex
        // and lets the later check tell a missing label from one drawn far to the right.
        float left[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        for (const ImDrawVert& v : ImGui::GetBackgroundDrawList()->VtxBuffer)
            for (size_t i = 0; i < 3; ++i)
                if (v.col == colours[i]) left[i] = std::min(left[i], v.pos.x);
        ImGui::SetCurrentContext(nullptr);
        // The first two are the lines that have to move aside for the window. The third is placed
        // by a fraction of the screen and is checked on its own after the loop.
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(labels[i].text);
            ASSERT_LT(left[i], FLT_MAX) << "drawn";
            if (open)
                EXPECT_GE(left[i], window->Pos.x + window->Size.x) << "beside the window";
            else
                EXPECT_LT(left[i], 24.0f) << "at the left edge";
        }
        // 0.05 of the width of 1280 is 64, and 8 more pixels are allowed, so the limit is 72 with
        // the window open or closed. A label that was not drawn would still be at FLT_MAX and
        // fail.
        EXPECT_LT(left[2], 0.05f * 1280 + 8) << "the scene's label stays";
    }
}

}  // namespace
}  // namespace morvek_pc::window::overlay::layout
