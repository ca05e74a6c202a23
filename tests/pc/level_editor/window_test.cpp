// The Level Studio window: its shortcuts in their order and conditions, the
// bars' buttons, the lock, one undo step per gesture, the side panel's
// snapshot, and the overlay layout's first step handing the command on and
// showing the playtest bar.
#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/window/overlay.h"
#include "pc/window/overlay/layout.h"
#include "pc/renderer/overlay.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor {
namespace {

namespace studio = morvek_test::studio;
using morvek_test::GuiHarness;
using morvek_test::studio_disc;
using project::Project;

struct Window {
    morvek_test::StudioWorkspace w;
    GuiHarness gui{1280, 720};
    Editor& e = w.editor;
    bool shown = false;

    Window() {
        e.active = true;
        frame();
        frame();  // the panels know their sizes from the second frame on
    }
    GuiHarness::Body body() {
        return [this] { shown = e.show(*gui.context(), studio_disc()); };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    // One key press (held for one frame) with the modifiers, then released.
    void press(std::vector<SDL_Scancode> keys, bool ctrl = false, bool shift = false, bool alt = false) {
        ImGuiIO& io = gui.io();
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        io.KeyAlt = alt;
        for (SDL_Scancode k : keys) gui.key(k, true);
        frame();
        for (SDL_Scancode k : keys) gui.key(k, false);
        io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
        frame();
    }
    // Where a widget of a panel first reacts to the mouse; fails when absent.
    GuiHarness::Item item(const char* panel, const char* label) {
        const GuiHarness::Sweep sweep = gui.sweep(panel, body());
        ImGuiWindow* window = gui.window(panel);
        EXPECT_NE(window, nullptr) << panel;
        if (!window) return {};
        const auto found = sweep.find(GuiHarness::id(window, label));
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    }
    bool has(const char* panel, const char* label) {
        const GuiHarness::Sweep sweep = gui.sweep(panel, body());
        ImGuiWindow* window = gui.window(panel);
        return window && sweep.count(GuiHarness::id(window, label)) > 0;
    }
    void click(const char* panel, const char* label) { gui.click(item(panel, label).at, body()); }
};

TEST(StudioWindow, ShortcutsActInTheirOrderAndUnderTheirConditions) {
    Window s;
    Editor& e = s.e;
    ASSERT_TRUE(s.shown);

    // Alt+2 and Alt+5 in one frame: the higher wins.
    s.press({SDL_SCANCODE_2, SDL_SCANCODE_5}, false, false, true);
    EXPECT_EQ(e.tab, 4);
    s.press({SDL_SCANCODE_G});
    EXPECT_FALSE(e.guides);
    s.press({SDL_SCANCODE_F5});
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Playtest{}}));

    // Escape keeps the stamp in hand; Ctrl+V takes it up again.
    e.tab = 0;
    e.tool = 5;
    e.stamp = building::Stamp{"Terrain stamp", 0, 1, 1, {{0, 0xFF}}};
    s.press({SDL_SCANCODE_ESCAPE});
    EXPECT_EQ(e.tool, 0);
    ASSERT_TRUE(e.stamp.has_value());
    s.press({SDL_SCANCODE_V}, true);
    EXPECT_EQ(e.tool, 5);

    // R with the Stamp tool and no stamp: nothing, not even the palette.
    e.stamp.reset();
    s.press({SDL_SCANCODE_R});
    EXPECT_EQ(e.rotation, 0);
    e.tool = 1;
    s.press({SDL_SCANCODE_R});
    EXPECT_EQ(e.rotation, 1);

    // Ctrl+S saves; Ctrl+Shift+S saves a copy.
    s.press({SDL_SCANCODE_S}, true);
    EXPECT_EQ(e.status, "Project saved");
    s.press({SDL_SCANCODE_S}, true, true);
    EXPECT_EQ(e.library.projects.size(), 2u);
    EXPECT_EQ(e.slot, std::optional<size_t>(1));
}

TEST(StudioWindow, RTurnsTheSelectedSceneryAQuarterWithinATurn) {
    for (const auto& [yaw, turned] : {std::pair<int16_t, int16_t>{4000, 928}, {-5000, 120}, {0, 1024}}) {
        SCOPED_TRACE(yaw);
        Window s;
        studio::add_scenery(s.e.project).yaw = yaw;
        s.e.tab = 2;
        s.e.selected_scenery = 0;
        s.frame();
        const size_t states = s.e.history.undo.size();
        s.press({SDL_SCANCODE_R});
        EXPECT_EQ(s.e.project.scenery[0].yaw, turned);
        EXPECT_EQ(s.e.history.undo.size(), states + 1);
        EXPECT_EQ(s.e.rotation, 0);
    }
}

TEST(StudioWindow, ArrowsNudgeByTheSnapStepWithinTheWorld) {
    struct Case {
        const char* what;
        int32_t grid_step;
        SDL_Scancode key;
        std::array<int32_t, 3> from, to;
    };
    const Case cases[] = {
        {"2 m along +X", 2000, SDL_SCANCODE_RIGHT, {0, 0, 0}, {2000, 0, 0}},
        {"free along -Z", 0, SDL_SCANCODE_UP, {0, 0, 0}, {0, 0, -100}},
        {"0.1 m along +Z", 100, SDL_SCANCODE_DOWN, {0, 0, 0}, {0, 0, 100}},
        {"0.5 m up", 500, SDL_SCANCODE_PAGEUP, {0, 0, 0}, {0, -500, 0}},
        {"clamped at the edge", 500, SDL_SCANCODE_RIGHT, {319950, 0, 0}, {320000, 0, 0}},
        {"clamped at the far edge", 2000, SDL_SCANCODE_LEFT, {-319000, 0, 0}, {-320000, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Window s;
        studio::add_scenery(s.e.project).position = test.from;
        s.e.tab = 2;
        s.e.selected_scenery = 0;
        s.e.grid_step = test.grid_step;
        s.frame();
        const size_t states = s.e.history.undo.size();
        s.press({test.key});
        EXPECT_EQ(s.e.project.scenery[0].position, test.to);
        EXPECT_EQ(s.e.history.undo.size(), states + 1);  // each press its own step
    }
}

TEST(StudioWindow, NudgeAndGroundPreferTheCampaignProp) {
    Window s;
    Editor& e = s.e;
    Project map = studio::tile_project();
    map.campaign = campaign::Campaign{};
    map.campaign->props.push_back({3, false, {500, 0, 500}, 0});
    e.project = map;
    studio::add_scenery(e.project).position = {500, 0, 500};
    e.selected_scenery = 0;
    e.selected_prop = 0;
    e.grid_step = 1000;
    e.nudge_scenery(0, 1);
    EXPECT_EQ(e.project.campaign->props[0].position, (std::array<int32_t, 3>{1500, 0, 500}));
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{500, 0, 500}));

    // A flat floor 0.5 m up over the first metre square, in tenths.
    const morvek_assets::terrain::Node floor{-50, 0, {0, 0, 100, 100}, 0x0123, 0xFFFF};
    e.terrain_surfaces = {{floor, {{{0, -500, 0}, {1000, -500, 0}, {0, -500, 1000}, {1000, -500, 1000}}}, {}}};
    e.selected_prop.reset();
    const size_t states = e.history.undo.size();
    e.ground_scenery();
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{500, -500, 500}));
    EXPECT_EQ(e.history.undo.size(), states + 1);

    // The prop now stands beside the floor: nothing below it.
    e.selected_prop = 0;
    e.ground_scenery();
    EXPECT_EQ(e.status, "No solid terrain below this scenery");
    EXPECT_EQ(e.project.campaign->props[0].position, (std::array<int32_t, 3>{1500, 0, 500}));
    EXPECT_EQ(e.history.undo.size(), states + 1);
    // Without surfaces the ray starts a metre up and meets nothing.
    e.terrain_surfaces.clear();
    e.selected_prop.reset();
    e.status.clear();
    e.ground_scenery();
    EXPECT_EQ(e.status, "No solid terrain below this scenery");
}

TEST(StudioWindow, DeleteAndDuplicateKeepTheirLimits) {
    Window s;
    Editor& e = s.e;
    // The player cannot be deleted.
    e.tab = 1;
    e.selected_actor = 0;
    s.press({SDL_SCANCODE_DELETE});
    EXPECT_EQ(e.status, "Keep the player and objective characters");

    // At the scenery limit Ctrl+D adds nothing; the gesture still closes.
    e.tab = 2;
    e.project.limits.scenery = 1;
    studio::add_scenery(e.project);
    e.selected_scenery = 0;
    s.frame();
    const size_t states = e.history.undo.size();
    s.press({SDL_SCANCODE_D}, true);
    EXPECT_EQ(e.project.scenery.size(), 1u);
    EXPECT_EQ(e.history.undo.size(), states);
    EXPECT_FALSE(e.history.pending.has_value());
    e.project.limits.scenery = 8;
    s.press({SDL_SCANCODE_D}, true);
    EXPECT_EQ(e.project.scenery.size(), 2u);
    EXPECT_EQ(e.selected_scenery, std::optional<size_t>(1));
    s.press({SDL_SCANCODE_DELETE});
    EXPECT_EQ(e.project.scenery.size(), 1u);
    EXPECT_FALSE(e.selected_scenery.has_value());
}

TEST(StudioWindow, APasteTakesUpOnlyAStampAndReportsABrokenOne) {
    Window s;
    Editor& e = s.e;
    s.gui.make_current();
    ImGui::SetClipboardText("hello");
    s.press({SDL_SCANCODE_V}, true);
    EXPECT_FALSE(e.stamp.has_value());
    EXPECT_EQ(e.status, "");

    s.gui.make_current();
    ImGui::SetClipboardText("morvek-stamp-v1\n{not json");
    s.press({SDL_SCANCODE_V}, true);
    EXPECT_FALSE(e.stamp.has_value());
    EXPECT_NE(e.status, "");
    const std::string message = e.status;

    auto text = building::Stamp{"Terrain stamp", 0, 1, 1, {{0, 0xFF}}}.clipboard_text();
    ASSERT_TRUE(text.ok()) << text.error();
    s.gui.make_current();
    ImGui::SetClipboardText(text->c_str());
    e.tool = 1;
    s.press({SDL_SCANCODE_INSERT}, false, true);
    ASSERT_TRUE(e.stamp.has_value());
    EXPECT_EQ(e.tool, 5);
    EXPECT_EQ(e.status, message);
}

TEST(StudioWindow, ALockedProjectDimsItsPagesAndRefusesUndoButSavesAndPlays) {
    Window s;
    Editor& e = s.e;
    Project locked = studio::tile_project();
    locked.mission.password = "pw";
    ASSERT_TRUE(e.select(locked, studio_disc()).ok());
    // A change to undo, made before the lock is seen.
    e.history.undo.push_back(e.project);
    s.frame();
    s.frame();
    EXPECT_FALSE(s.item(ui::kTopPanel, "Undo").enabled);
    EXPECT_TRUE(s.item(ui::kTopPanel, "Save  Ctrl+S").enabled);
    EXPECT_TRUE(s.item(ui::kTopPanel, "▶ Playtest  F5").enabled);
    s.press({SDL_SCANCODE_Z}, true);
    s.press({SDL_SCANCODE_Y}, true);
    EXPECT_EQ(e.history.undo.size(), 1u);
    s.press({SDL_SCANCODE_3}, false, false, true);
    EXPECT_EQ(e.tab, 2);
    s.press({SDL_SCANCODE_S}, true);
    EXPECT_EQ(e.status, "Project saved");

    // The prompt: a wrong password says so and keeps the text.
    e.password_entry = "nope";
    s.click(ui::kSidePanel, "Unlock");
    EXPECT_FALSE(e.unlocked);
    EXPECT_EQ(e.status, "Incorrect mission password");
    EXPECT_EQ(e.password_entry, "nope");
    e.password_entry = "pw";
    s.click(ui::kSidePanel, "Unlock");
    EXPECT_TRUE(e.unlocked);
    s.frame();
    EXPECT_TRUE(s.item(ui::kTopPanel, "Undo").enabled);
}

TEST(StudioWindow, ATypedGIsTextNotTheGuidesKey) {
    Window s;
    Editor& e = s.e;
    e.unlocked = false;  // the prompt's field is a text field to focus
    s.frame();
    s.click(ui::kSidePanel, "##studio-password");
    s.frame();
    ASSERT_TRUE(s.gui.io().WantTextInput);
    s.press({SDL_SCANCODE_G});
    EXPECT_TRUE(e.guides);
}

TEST(StudioWindow, AHeldButtonKeepsTheGestureOpenAndItsReleaseCommitsOne) {
    Window s;
    Editor& e = s.e;
    const ImVec2 view(900, 400);
    const uint64_t revision = e.revision;
    s.frame(view, true);
    ASSERT_TRUE(e.history.pending.has_value());
    e.project.mission.title = "Dragged 1";
    s.frame(view, true);
    e.project.mission.title = "Dragged 2";
    s.frame(view, true);
    EXPECT_TRUE(e.history.undo.empty());
    s.frame(view, false);
    ASSERT_EQ(e.history.undo.size(), 1u);
    EXPECT_EQ(e.history.undo[0].mission.title, "New mission");
    EXPECT_EQ(e.revision, revision + 1);
    // An idle frame takes a snapshot and the commit drops it.
    s.frame();
    EXPECT_EQ(e.history.undo.size(), 1u);
    EXPECT_FALSE(e.history.pending.has_value());
}

TEST(StudioWindow, TheProjectsPageTakesNoSnapshot) {
    Window s;
    Editor& e = s.e;
    e.tab = 6;
    s.frame(ImVec2(900, 400), true);
    EXPECT_FALSE(e.history.pending.has_value());
    e.tab = 3;
    s.frame(ImVec2(900, 400), true);
    EXPECT_TRUE(e.history.pending.has_value());
}

TEST(StudioWindow, TheToolBarOpensTheToolsPageAndACampaignMapOffersTwoTools) {
    Window s;
    Editor& e = s.e;
    e.tab = 5;
    s.click(ui::kTopPanel, "Patrol");
    EXPECT_EQ(e.tool, 3);
    EXPECT_EQ(e.tab, 1);
    s.click(ui::kTopPanel, "Area");
    EXPECT_EQ(e.tool, 4);
    EXPECT_EQ(e.tab, 0);
    s.click(ui::kTopPanel, "Map view");
    EXPECT_TRUE(e.map_view);
    s.click(ui::kTopPanel, "Refresh preview");
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Refresh{}}));
    s.click(ui::kTopPanel, "Exit studio");
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Exit{}}));
    s.click(ui::kTabPanel, "Events & audio");
    EXPECT_EQ(e.tab, 3);

    e.project = studio::campaign_project();
    s.frame();
    for (const char* tool : {"Select / move", "Patrol"}) EXPECT_TRUE(s.has(ui::kTopPanel, tool)) << tool;
    for (const char* tool : {"Paint", "Erase", "Area", "Stamp"}) EXPECT_FALSE(s.has(ui::kTopPanel, tool)) << tool;
}

TEST(StudioWindow, TheTabGridAndTheLimitsSummaryFollowTheirRules) {
    const struct {
        float width;
        float columns, button;
    } cases[] = {{500, 5, 92}, {92, 1, 91}, {1280, 8, 152}, {10, 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ui::tab_grid(c.width), (std::array<float, 2>{c.columns, c.button}));
    }
    Project tile = studio::tile_project();
    tile.mission.map[3].ornament = 10;
    EXPECT_EQ(ui::limits_summary(tile), "Limits · characters 4/10 · ornaments 1/64 · scenery 0/512");
    EXPECT_EQ(ui::limits_summary(studio::campaign_project()),
              "Limits · characters 3/64 · source props 1/8192 · scenery 0/512");
}

// The overlay layout's first step over the workspace.
struct Layout {
    GuiHarness gui{1280, 720};
    settings::Settings settings;
    settings::menu::Menu settings_window;
    window::overlay::Record record{&settings};
    morvek_test::StudioWorkspace w;
    window::overlay::Outcome outcome;

    GuiHarness::Body body() {
        return [this] {
            const window::overlay::Frame frame{false, settings_window, record};
            window::overlay::Extras extras;
            extras.studio = window::overlay::Extras::Studio{&w.editor, &studio_disc()};
            outcome = {};
            window::overlay::layout::run(*gui.context(), frame, extras, outcome);
        };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    std::vector<std::string> shown_windows() {
        std::vector<std::string> names;
        for (ImGuiWindow* window : gui.context()->Windows)
            if (window->Active && !(window->Flags & ImGuiWindowFlags_ChildWindow)) names.push_back(window->Name);
        return names;
    }
};

TEST(StudioLayout, AnOpenWorkspaceEndsTheLayoutAndHandsItsCommandOnOnce) {
    Layout l;
    l.w.editor.active = true;
    l.frame();
    l.w.editor.request(Command{Command::Refresh{}});
    l.frame();
    EXPECT_EQ(l.outcome.studio_command, std::optional<Command>(Command{Command::Refresh{}}));
    EXPECT_FALSE(l.w.editor.command.has_value());
    l.frame();
    EXPECT_FALSE(l.outcome.studio_command.has_value());
    for (const std::string& name : l.shown_windows())
        EXPECT_TRUE(name.rfind("##studio", 0) == 0 || name == "Debug##Default") << name;
}

TEST(StudioLayout, APlaytestShowsOneBarWhoseButtonReturnsOnce) {
    Layout l;
    Editor& e = l.w.editor;
    e.testing = true;
    e.status = "Playtest ended · 0:12";
    l.frame();
    l.frame();
    ImGuiWindow* bar = l.gui.window(ui::kPlaytestBar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Active);
    EXPECT_FLOAT_EQ(bar->Pos.y, 8.0f);
    EXPECT_NEAR(bar->Pos.x + bar->Size.x / 2, 640.0f, 1.0f);
    const std::string text = l.gui.text(l.body());
    EXPECT_NE(text.find("Level Studio playtest · F1 settings · Esc returns · F5 restarts"), std::string::npos);
    EXPECT_NE(text.find("Playtest ended · 0:12"), std::string::npos);

    const GuiHarness::Sweep sweep = l.gui.sweep(ui::kPlaytestBar, l.body());
    const auto button = sweep.find(GuiHarness::id(l.gui.window(ui::kPlaytestBar), "Return to editing"));
    ASSERT_NE(button, sweep.end());
    int returns = 0;
    for (const bool down : {false, true, false, false}) {
        l.frame(button->second.at, down);
        if (l.outcome.studio_command == std::optional<Command>(Command{Command::Return{}})) ++returns;
    }
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(e.command.has_value());

    // The settings window open: no bar.
    l.settings_window.open = true;
    l.frame();
    l.frame();
    bar = l.gui.window(ui::kPlaytestBar);
    EXPECT_TRUE(bar == nullptr || !bar->Active);
}

// The frame drawn through the real painter: the two top panels' fills, the
// gold status line over the bottom panel.
class GlStudioWindow : public morvek_test::GlTest {
protected:
    static constexpr uint32_t kWidth = 1280, kHeight = 720;
    // The window's second frame through the real painter, written as `name`.
    morvek_test::Pixels draw(Window& s, const char* name) {
        morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
        s.gui.make_current();
        auto painter = renderer::overlay::Painter::create(frame.renderer.device);
        EXPECT_TRUE(painter);
        if (!painter) return {};
        std::vector<renderer::overlay::TextureId> waiting;
        const renderer::overlay::TextureChanges fonts{true, {}, {}};
        frame.renderer.update_overlay_textures(*painter, waiting, fonts);
        s.frame();
        s.frame();
        s.gui.make_current();
        frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
        morvek_test::Pixels pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
        pixels.write_png(name);
        return pixels;
    }
};

TEST_F(GlStudioWindow, ThePanelsShowTheirFillsAndTheStatusInGold) {
    Window s;
    s.e.status = "Project saved";
    const auto pixels = draw(s, "studio_window_frame");

    ImGuiWindow* top = s.gui.window(ui::kTopPanel);
    ImGuiWindow* tabs = s.gui.window(ui::kTabPanel);
    ImGuiWindow* bottom = s.gui.window(ui::kStatusPanel);
    ASSERT_TRUE(top && tabs && bottom);
    EXPECT_TRUE(pixels.near(2, 2, {22, 23, 25, 255}, 2));
    EXPECT_TRUE(pixels.near(2, uint32_t(tabs->Pos.y + 2), {30, 31, 33, 255}, 2));
    EXPECT_NEAR(tabs->Pos.y, top->Size.y, 1.0f);
    EXPECT_NEAR(bottom->Pos.y + bottom->Size.y, float(kHeight), 1.0f);
    // Some text of the bottom panel is gold (255, 215, 0).
    bool gold = false;
    for (uint32_t y = uint32_t(bottom->Pos.y); y < kHeight && !gold; ++y)
        for (uint32_t x = 0; x < 400 && !gold; ++x) gold = pixels.near(x, y, {255, 215, 0, 255}, 24);
    EXPECT_TRUE(gold);
}

TEST_F(GlStudioWindow, TheEventsPageFramesEachCue) {
    Window s;
    s.e.tab = 3;
    project::Event& door = studio::add_event(s.e.project, project::triggers::AfterTicks{90});
    door.name = "Open the gate";
    door.cues = {studio::cue(project::actions::Message{"The gate creaks open.", 90}),
                 studio::cue(project::actions::Sound{project::Game::Morvek, 2, 11, 100, 64}, 30)};
    s.e.bank_sounds[{0, 2}] = {{11, "Gate"}};
    const auto pixels = draw(s, "studio_events_page");

    // The first cue's frame: its outline runs down the page's right edge
    // beside the cue's rows.
    ImGuiWindow* side = s.gui.window(ui::kSidePanel);
    ASSERT_NE(side, nullptr);
    const ImGuiWindow* page = s.gui.children(side).at(0);
    const uint32_t right = uint32_t(page->Pos.x + page->ContentRegionRect.Max.x - page->Pos.x);
    size_t rows = 0;
    for (uint32_t y = uint32_t(page->Pos.y); y < uint32_t(page->Pos.y + page->Size.y) && y < kHeight; ++y) {
        bool edge = false;
        for (uint32_t x = right - 3; x <= right + 1 && !edge; ++x) edge = pixels.near(x, y, {76, 69, 56, 255}, 8);
        rows += edge;
    }
    EXPECT_GT(rows, 120u) << right;
}

}  // namespace
}  // namespace morvek_pc::level_editor
