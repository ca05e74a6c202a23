// The Level Studio window: its shortcuts in their order and conditions, the
// bars' buttons, the lock, one undo step per gesture, the side panel's
// snapshot, and the overlay layout's first step handing the command on and
// showing the playtest bar.
#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <variant>
#include <string>
#include <tuple>
#include <vector>

#include "assets/format.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui.h"
#include "pc/level_editor/ui/viewport.h"
#include "pc/modal/quit.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/window/overlay.h"
#include "pc/window/overlay/layout.h"
#include "pc/renderer/overlay.h"
#include "tests/support/gpu_device.h"
#include "tests/support/files.h"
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

// Hosts the whole studio window over a test workspace. `shown` keeps what the last `show`
// returned.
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
        // The body refers to the fixture through `this`, so it must not outlive the `Window` that
        // made it.
        return [this] { shown = e.show(*gui.context(), studio_disc()); };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    // One key press (held for one frame) with the modifiers, then released.
    void press(std::vector<SDL_Scancode> keys, bool ctrl = false, bool shift = false, bool alt = false) {
        // The keys all go down before one frame is drawn, so two of them arrive together. The
        // second frame sees them released, which lets the next press of the same key count as new.
        // Both frames have the mouse away and its button up, so a change made by the key is
        // committed before `press` returns.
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
        // The sweep comes first because it draws the frames that create the panel; the window's ID
        // then seeds the id to look for.
        const GuiHarness::Sweep sweep = gui.sweep(panel, body());
        ImGuiWindow* window = gui.window(panel);
        EXPECT_NE(window, nullptr) << panel;
        if (!window) return {};
        const auto found = sweep.find(GuiHarness::id(window, label));
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    }
    // Unlike `item`, absence is an answer here and no failure, so a test can ask for a widget that
    // must be missing.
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
    // Tabs count from zero: Alt+2 means tab 1 and Alt+5 tab 4.
    EXPECT_EQ(e.tab, 4);
    s.press({SDL_SCANCODE_G});
    EXPECT_FALSE(e.guides);
    s.press({SDL_SCANCODE_F5});
    // Nothing in this fixture takes the command away, so it waits in the editor to be read. The
    // loop below has to clear it for that reason.
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Playtest{}}));
    // Shift+F10 leaves as the button does; F10 alone and Ctrl+Shift+F10 do not.
    for (const auto& [ctrl, shift, exits] : {std::tuple{false, false, false}, std::tuple{true, true, false},
                                             std::tuple{false, true, true}}) {
        // Cleared before each press, so that a command left from F5 or from an earlier row cannot
        // decide the result.
        e.command.reset();
        s.press({SDL_SCANCODE_F10}, ctrl, shift);
        // Compares for equality with `exits`, so the rows that must not leave are checked as
        // strictly as the one that must.
        EXPECT_EQ(e.command == std::optional<Command>(Command{Command::Exit{}}), exits) << ctrl << shift;
    }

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
    // With Paint in hand R turns the palette's tile instead, one quarter from 0 to 1.
    e.tool = 1;
    s.press({SDL_SCANCODE_R});
    EXPECT_EQ(e.rotation, 1);

    // Ctrl+S saves; Ctrl+Shift+S saves a copy.
    s.press({SDL_SCANCODE_S}, true);
    EXPECT_EQ(e.status, "Project saved");
    s.press({SDL_SCANCODE_S}, true, true);
    EXPECT_EQ(e.library.projects.size(), 2u);
    // The copy is appended as the second entry and the editor moves to it: slot 1, counted from
    // zero.
    EXPECT_EQ(e.slot, std::optional<size_t>(1));
}

TEST(StudioWindow, RTurnsTheHeldStampAndSaysWhenTile63KeepsItsRotation) {
    Window s;
    Editor& e = s.e;
    e.tab = 0;
    e.tool = 5;
    // A cell byte holds the tile in its low six bits and the quarter turns in the top two. One
    // turn adds 64, so 2 becomes 66; 0xFF stands for an empty layer and stays as it is.
    e.stamp = building::Stamp{"Terrain stamp", 0, 1, 1, {{2, 0xFF}}};
    s.press({SDL_SCANCODE_R});
    EXPECT_EQ(e.stamp->cells, (std::vector<morvek_assets::trial::mission::Cell>{{66, 0xFF}}));
    EXPECT_EQ(e.status, "");
    // 0xBF is 63 + 2 × 64, tile 63 already half turned. Another quarter would give 255, the empty
    // marker, so this byte keeps its value while the other cell goes from 2 to 66.
    e.stamp = building::Stamp{"Terrain stamp", 0, 2, 1, {{2, 0xFF}, {0, 0xBF}}};
    s.press({SDL_SCANCODE_R});
    // The stamp's outline turns even when a tile cannot: two columns by one row become one column
    // by two rows.
    EXPECT_EQ(e.stamp->width, 1);
    EXPECT_EQ(e.stamp->cells, (std::vector<morvek_assets::trial::mission::Cell>{{66, 0xFF}, {64, 0xBF}}));
    EXPECT_EQ(e.status, "Tile 63 cannot turn: its cells keep their rotation");
}

TEST(StudioWindow, RTurnsTheSelectedSceneryAQuarterWithinATurn) {
    // A full turn is 4096 and a quarter 1024. 4000 + 1024 = 5024, less 4096 is 928; -5000 + 1024 =
    // -3976, plus 4096 is 120. The result lands in 0 to 4095 even when the yaw before it did not.
    for (const auto& [yaw, turned] : {std::pair<int16_t, int16_t>{4000, 928}, {-5000, 120}, {0, 1024}}) {
        SCOPED_TRACE(yaw);
        Window s;
        studio::add_scenery(s.e.project).yaw = yaw;
        s.e.tab = 2;
        s.e.selected_scenery = 0;
        // One idle frame after the entry was added directly, so that the press is measured from a
        // settled state and the count grows by its own step alone.
        s.frame();
        const size_t states = s.e.history.undo.size();
        s.press({SDL_SCANCODE_R});
        EXPECT_EQ(s.e.project.scenery[0].yaw, turned);
        EXPECT_EQ(s.e.history.undo.size(), states + 1);
        // On the Scenery tab R belongs to the selected entry; the palette's rotation must not turn
        // along with it.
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
    // Units are millimetres, with Y pointing down, so Page Up subtracts. Without a grid the step
    // is 100. At the edge 319950 + 500 = 320450 is cut to 320000, and -319000 - 2000 = -321000 to
    // -320000: the entry stops at the bound, off its grid if need be.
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
        // A fresh studio per case, so neither history nor position carries over.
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

TEST(StudioWindow, ADraggedEntryLandsOnTheSnapStepWithinTheWorld) {
    struct Case {
        const char* what;
        int32_t grid_step;
        std::array<float, 3> point;
        std::array<int32_t, 3> to;
    };
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    // X and Z round to the nearest step, halves away from zero: -2500 / 1000 = -2.5 gives -3000
    // and 1250 / 500 = 2.5 gives 1500. Y is rounded to whole units alone, -123.5 to -124. Clamping
    // follows snapping: -321000 goes to -322000 and then to -320000. A coordinate that is not a
    // number becomes 0.
    const Case cases[] = {
        {"free: whole units", 0, {1234.6f, -10.5f, -99.4f}, {1235, -11, -99}},
        {"1 m: X and Z on the metre, Y only rounded", 1000, {1499.4f, -123.5f, -2500.0f}, {1000, -124, -3000}},
        {"0.5 m", 500, {1250.0f, 0.4f, 749.0f}, {1500, 0, 500}},
        {"outside the world", 2000, {1e9f, -1e9f, -321000.0f}, {320000, -320000, -320000}},
        {"not a number", 0, {kNan, kNan, 5.0f}, {0, 0, 5}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // No window is drawn here, so no end of frame commits the move and the open snapshot can
        // be checked.
        Editor e = Editor::create("unused.json");
        e.project = studio::tile_project();
        // No expected coordinate is 7, so each case is a real move.
        studio::add_scenery(e.project).position = {7, 7, 7};
        e.selected_scenery = 0;
        e.grid_step = test.grid_step;
        e.move_scenery(test.point);
        EXPECT_EQ(e.project.scenery[0].position, test.to);
        EXPECT_TRUE(e.history.pending) << "the drag's end commits it";
    }
    // The same place, a locked project or no selection: nothing happens.
    Editor e = Editor::create("unused.json");
    e.project = studio::tile_project();
    studio::add_scenery(e.project).position = {1000, 0, 1000};
    e.grid_step = 1000;
    // Nothing is selected yet, so this call has no entry to move.
    e.move_scenery({1200, 0, 900});
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{1000, 0, 1000}));
    e.selected_scenery = 0;
    // 1200 and 900 both snap to 1000 and 0.2 rounds to 0, which is where the entry stands already.
    // A drag that goes nowhere must not open an undo step.
    e.move_scenery({1200, 0.2f, 900});
    EXPECT_FALSE(e.history.pending);
    e.unlocked = false;
    e.move_scenery({5000, 0, 5000});
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{1000, 0, 1000}));
    EXPECT_FALSE(e.history.pending);
}

TEST(StudioWindow, NudgeAndGroundPreferTheCampaignProp) {
    Window s;
    Editor& e = s.e;
    Project map = studio::tile_project();
    map.campaign = campaign::Campaign{};
    map.campaign->props.push_back({3, false, {500, 0, 500}, 0});
    // The project is swapped in after the window was drawn, and both a prop and a scenery entry
    // are then selected at the same place, to see which of the two gives way.
    e.project = map;
    studio::add_scenery(e.project).position = {500, 0, 500};
    e.selected_scenery = 0;
    e.selected_prop = 0;
    e.grid_step = 1000;
    // Axis 0 is X and the sign gives the direction: one grid step takes the prop from 500 to 1500.
    e.nudge_scenery(0, 1);
    EXPECT_EQ(e.project.campaign->props[0].position, (std::array<int32_t, 3>{1500, 0, 500}));
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{500, 0, 500}));

    // A flat floor 0.5 m up over the first metre square, in tenths.
    const morvek_assets::terrain::Node floor{-50, 0, {0, 0, 100, 100}, 0x0123, 0xFFFF};
    // The same floor once more as world corners: -50 tenths are -500, and 0 to 100 are 0 to 1000.
    e.terrain_surfaces = {{floor, {{{0, -500, 0}, {1000, -500, 0}, {0, -500, 1000}, {1000, -500, 1000}}}, {}}};
    e.selected_prop.reset();
    const size_t states = e.history.undo.size();
    // The entry at (500, 0, 500) lies within the square. The search starts a metre above it, at
    // -1000, and therefore meets the floor at -500 even though that is higher than the entry.
    e.ground_scenery();
    EXPECT_EQ(e.project.scenery[0].position, (std::array<int32_t, 3>{500, -500, 500}));
    // The undo step is there without a frame in between: grounding commits by itself.
    EXPECT_EQ(e.history.undo.size(), states + 1);

    // The prop now stands beside the floor: nothing below it.
    e.selected_prop = 0;
    // At X 1500 the prop is past the floor's edge at 1000, so it keeps its place and no undo step
    // is added.
    e.ground_scenery();
    EXPECT_EQ(e.status, "No solid terrain below this scenery");
    EXPECT_EQ(e.project.campaign->props[0].position, (std::array<int32_t, 3>{1500, 0, 500}));
    EXPECT_EQ(e.history.undo.size(), states + 1);
    // Without surfaces the ray starts a metre up and meets nothing.
    e.terrain_surfaces.clear();
    e.selected_prop.reset();
    // The same message stands from the call before; cleared, it can only come from the next one.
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
    // With one entry and a limit of one the project is exactly full.
    e.project.limits.scenery = 1;
    studio::add_scenery(e.project);
    e.selected_scenery = 0;
    s.frame();
    const size_t states = e.history.undo.size();
    s.press({SDL_SCANCODE_D}, true);
    EXPECT_EQ(e.project.scenery.size(), 1u);
    EXPECT_EQ(e.history.undo.size(), states);
    // The key press opened a snapshot, but nothing changed, so it is dropped and not left for the
    // next gesture to inherit.
    EXPECT_FALSE(e.history.pending.has_value());
    e.project.limits.scenery = 8;
    s.press({SDL_SCANCODE_D}, true);
    EXPECT_EQ(e.project.scenery.size(), 2u);
    // The copy is appended and selected, so the Delete that follows removes the copy and not the
    // entry it came from.
    EXPECT_EQ(e.selected_scenery, std::optional<size_t>(1));
    s.press({SDL_SCANCODE_DELETE});
    EXPECT_EQ(e.project.scenery.size(), 1u);
    EXPECT_FALSE(e.selected_scenery.has_value());
}

TEST(StudioWindow, APasteTakesUpOnlyAStampAndReportsABrokenOne) {
    Window s;
    Editor& e = s.e;
    // ImGui's clipboard functions act on the current context, so this harness's context is made
    // current before each of them.
    s.gui.make_current();
    ImGui::SetClipboardText("hello");
    s.press({SDL_SCANCODE_V}, true);
    EXPECT_FALSE(e.stamp.has_value());
    // Foreign text is ignored without a word, since the clipboard may hold anything.
    EXPECT_EQ(e.status, "");

    s.gui.make_current();
    // The first line marks the text as a stamp, so the broken rest is reported where "hello" was
    // not.
    ImGui::SetClipboardText("morvek-stamp-v1\n{not json");
    s.press({SDL_SCANCODE_V}, true);
    EXPECT_FALSE(e.stamp.has_value());
    // The wording is left open; what matters is that there is a message and that no stamp was
    // taken up.
    EXPECT_NE(e.status, "");
    const std::string message = e.status;

    auto text = building::Stamp{"Terrain stamp", 0, 1, 1, {{0, 0xFF}}}.clipboard_text();
    ASSERT_TRUE(text.ok()) << text.error();
    s.gui.make_current();
    ImGui::SetClipboardText(text->c_str());
    // Starts from Paint, so that the change to the Stamp tool comes from the paste.
    e.tool = 1;
    // Shift+Insert pastes as Ctrl+V does.
    s.press({SDL_SCANCODE_INSERT}, false, true);
    ASSERT_TRUE(e.stamp.has_value());
    EXPECT_EQ(e.tool, 5);
    // A successful paste writes no status of its own, so the earlier message is still there.
    EXPECT_EQ(e.status, message);
}

TEST(StudioWindow, ALockedProjectDimsItsPagesAndRefusesUndoButSavesAndPlays) {
    Window s;
    Editor& e = s.e;
    Project locked = studio::tile_project();
    // A mission password is what makes `select` open the project locked.
    locked.mission.password = "pw";
    ASSERT_TRUE(e.select(locked, studio_disc()).ok());
    // A change to undo, made before the lock is seen.
    e.history.undo.push_back(e.project);
    s.frame();
    s.frame();
    // There is a step to undo, so the button is disabled by the lock and not by an empty history.
    EXPECT_FALSE(s.item(ui::kTopPanel, "Undo").enabled);
    EXPECT_TRUE(s.item(ui::kTopPanel, "Save  Ctrl+S").enabled);
    EXPECT_TRUE(s.item(ui::kTopPanel, "▶ Playtest  F5").enabled);
    s.press({SDL_SCANCODE_Z}, true);
    s.press({SDL_SCANCODE_Y}, true);
    // Had the shortcut gone through, the one step would have left the list.
    EXPECT_EQ(e.history.undo.size(), 1u);
    s.press({SDL_SCANCODE_3}, false, false, true);
    // Changing the page alters nothing in the project and stays allowed.
    EXPECT_EQ(e.tab, 2);
    s.press({SDL_SCANCODE_S}, true);
    EXPECT_EQ(e.status, "Project saved");

    // The prompt: a wrong password says so and keeps the text.
    e.password_entry = "nope";
    s.click(ui::kSidePanel, "Unlock");
    EXPECT_FALSE(e.unlocked);
    EXPECT_EQ(e.status, "Incorrect mission password");
    // The entry is kept so that a typing slip can be mended without starting over.
    EXPECT_EQ(e.password_entry, "nope");
    e.password_entry = "pw";
    s.click(ui::kSidePanel, "Unlock");
    EXPECT_TRUE(e.unlocked);
    s.frame();
    // The step recorded before the lock is still there, and unlocking makes it available again.
    EXPECT_TRUE(s.item(ui::kTopPanel, "Undo").enabled);
}

TEST(StudioWindow, ATypedGIsTextNotTheGuidesKey) {
    Window s;
    Editor& e = s.e;
    e.unlocked = false;  // the prompt's field is a text field to focus
    s.frame();
    s.click(ui::kSidePanel, "##studio-password");
    s.frame();
    // The test rests on this: if the field had no focus, G would be the shortcut, and the check
    // below would be about something else.
    ASSERT_TRUE(s.gui.io().WantTextInput);
    s.press({SDL_SCANCODE_G});
    // Guides start on, and the shortcut would have turned them off.
    EXPECT_TRUE(e.guides);
}

// Escape in a text field leaves it with the typed text (one undo step), and
// the same press is not the Select / move key.
TEST(StudioWindow, EscapeLeavesATextFieldWithWhatWasTyped) {
    Window s;
    Editor& e = s.e;
    // The keys a text field reads, as the window's SDL backend maps them.
    s.gui.io().KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    // End is mapped as well, because the test uses it to bring the caret behind the existing
    // title.
    s.gui.io().KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    e.tab = 5;
    // Any tool but 0: Escape as the Select / move key would put it to 0.
    e.tool = 1;
    s.frame();
    const std::string before = e.project.mission.title;
    const size_t undo = e.history.undo.size();
    // The page's fields live in the side panel's child window.
    const GuiHarness::Sweep sweep = s.gui.sweep(ui::kSidePanel, s.body());
    // The field's id is seeded with the child window's ID, so the panel's own window would give
    // the wrong one.
    const std::vector<ImGuiWindow*> pages = s.gui.children(s.gui.window(ui::kSidePanel));
    ASSERT_FALSE(pages.empty());
    const auto field = sweep.find(GuiHarness::id(pages.front(), "##mission-title"));
    ASSERT_NE(field, sweep.end());
    s.gui.click(field->second.at, s.body());
    s.frame();
    ASSERT_TRUE(s.gui.io().WantTextInput);
    // The click put the caret wherever it fell in the title; End moves it behind the last letter,
    // so the typed words are appended.
    s.press({SDL_SCANCODE_END});
    s.gui.io().AddInputCharactersUTF8(" at dusk");
    s.frame();
    s.press({SDL_SCANCODE_ESCAPE});
    s.frame();
    EXPECT_FALSE(s.gui.io().WantTextInput) << "the field is left";
    EXPECT_EQ(e.project.mission.title, before + " at dusk");
    // The typed text comes to one step, not one per letter.
    EXPECT_EQ(e.history.undo.size(), undo + 1);
    EXPECT_EQ(e.tool, 1) << "the press only left the field";
    // False asks for undo, and a single one brings the old title back.
    e.undo(false);
    EXPECT_EQ(e.project.mission.title, before);
}

// Closing the program window writes the studio's work; when that fails the
// window asks, naming the file and the reason, and goes only when told.
TEST(StudioWindow, AClosedWindowWhoseWorkCannotBeSavedAsksBeforeItQuits) {
    Window s;
    Editor& e = s.e;
    e.project.mission.title = "Typed at night";
    // Asking is also what saves: the file read on the next line must already hold the new title.
    EXPECT_TRUE(e.may_quit()) << "a library that can be written";
    ASSERT_TRUE(morvek_test::read_text(e.library_path).find("Typed at night") != std::string::npos);

    // The library's folder cannot be made: its name is taken by a file.
    ASSERT_TRUE(morvek_test::write_text(s.w.dir / "blocked", "a file"));
    // A path below a plain file: the folder cannot be created, so the write fails on any platform
    // without touching permissions.
    e.library_path = s.w.dir / "blocked" / "level-studio.json";
    const std::string file = e.library_path.string();
    // The name of the popup on top, or null when none is open.
    const auto modal = [&]() -> const char* {
        const std::vector<ImGuiWindow*> popups = s.gui.popups();
        return popups.empty() ? nullptr : popups.back()->Name;
    };
    // The order matters. Keeping the studio open must leave the question to be asked again, so it
    // goes first; quitting anyway settles it for good.
    for (const char* answer : {ui::kKeepOpen, modal::kQuitAnyway}) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(e.may_quit());
        ASSERT_TRUE(e.quit_question.has_value());
        // `rfind` with position 0 tests the start of the text: the message has to begin with the
        // file's path.
        EXPECT_EQ(e.quit_question->rfind(file + ": ", 0), 0u) << *e.quit_question;
        EXPECT_GT(e.quit_question->size(), file.size() + 2) << "the reason follows the file";
        // The question is set outside a frame; two frames let the modal open and take its size
        // before it is swept for its button.
        s.frame();
        s.frame();
        ASSERT_NE(modal(), nullptr);
        EXPECT_EQ(std::string(modal()), ui::kQuitQuestion);
        const GuiHarness::Sweep sweep = s.gui.sweep(modal(), s.body());
        const auto button = sweep.find(GuiHarness::id(s.gui.window(modal()), answer));
        ASSERT_NE(button, sweep.end());
        s.gui.click(button->second.at, s.body());
        s.frame();
        // Either answer takes the question away; they differ in what `may_quit` says next time.
        EXPECT_FALSE(e.quit_question.has_value());
        EXPECT_EQ(modal(), nullptr);
    }
    EXPECT_TRUE(e.quit_anyway);
    // The file still cannot be written, so the yes comes from the answer given and not from a
    // save.
    EXPECT_TRUE(e.may_quit());
    EXPECT_EQ(e.project.mission.title, "Typed at night") << "nothing is thrown away before the answer";

    // A closed studio holds nothing unsaved: it never asks.
    Window closed;
    closed.e.active = false;
    // The same path that cannot be written: an attempt to save would fail and bring the question
    // up.
    closed.e.library_path = e.library_path;
    EXPECT_TRUE(closed.e.may_quit());
}

TEST(StudioWindow, AHeldButtonKeepsTheGestureOpenAndItsReleaseCommitsOne) {
    Window s;
    Editor& e = s.e;
    // A point over the central view, where the press counts as a gesture on the map.
    const ImVec2 view(900, 400);
    const uint64_t revision = e.revision;
    s.frame(view, true);
    ASSERT_TRUE(e.history.pending.has_value());
    // Changed between frames while the button is down, as a tool would do during a drag.
    e.project.mission.title = "Dragged 1";
    s.frame(view, true);
    e.project.mission.title = "Dragged 2";
    s.frame(view, true);
    // Two changes are in, yet nothing is recorded as long as the button is held.
    EXPECT_TRUE(e.history.undo.empty());
    s.frame(view, false);
    ASSERT_EQ(e.history.undo.size(), 1u);
    // The step holds the state from before the press, so one undo passes over "Dragged 1" as well.
    EXPECT_EQ(e.history.undo[0].mission.title, "New mission");
    // Counts commits, not changes: two edits in one gesture raise it by one.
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
    // Held over the side panel: the view would paint.
    s.frame(ImVec2(200, 400), true);
    EXPECT_FALSE(e.history.pending.has_value());
    // The same held pointer on the Events page does take a snapshot, which shows that the page
    // made the difference above.
    e.tab = 3;
    s.frame(ImVec2(200, 400), true);
    EXPECT_TRUE(e.history.pending.has_value());
}

TEST(StudioWindow, TheToolBarOpensTheToolsPageAndACampaignMapOffersTwoTools) {
    Window s;
    Editor& e = s.e;
    // Starts on a page that belongs to neither tool, so that both switches of the tab are visible.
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
    s.click(ui::kTopPanel, "Exit studio  Shift+F10");
    EXPECT_EQ(e.command, std::optional<Command>(Command{Command::Exit{}}));
    s.click(ui::kTabPanel, "Events & audio");
    EXPECT_EQ(e.tab, 3);

    // Swapped in directly: the tool bar reads the project anew at each frame and follows its kind.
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
    // However narrow, the grid keeps one column, nearly as wide as the panel: 92 gives a button of
    // 91 and 10 one of 9. In 500 points five buttons of 92 take 460 and leave the rest to the
    // gaps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ui::tab_grid(c.width), (std::array<float, 2>{c.columns, c.button}));
    }
    Project tile = studio::tile_project();
    // One ornament on an otherwise bare map turns the count to 1/64.
    tile.mission.map[3].ornament = 10;
    EXPECT_EQ(ui::limits_summary(tile), "Limits · characters 4/10 · ornaments 1/64 · scenery 0/512");
    // A campaign map counts its source props where a tile map counts ornaments.
    EXPECT_EQ(ui::limits_summary(studio::campaign_project()),
              "Limits · characters 3/64 · source props 1/8192 · scenery 0/512");
}

// The overlay layout's first step over the workspace.
struct Layout {
    // Member order matters here: `record` is built with the address of `settings`, which must
    // therefore come before it.
    GuiHarness gui{1280, 720};
    settings::Settings settings;
    settings::menu::Menu settings_window;
    window::overlay::Record record{&settings};
    morvek_test::StudioWorkspace w;
    window::overlay::Outcome outcome;

    GuiHarness::Body body() {
        return [this] {
            // The frame holds the settings window and the record by reference, so tests may change
            // those members between frames and the next frame sees it.
            const window::overlay::Frame frame{false, settings_window, record};
            window::overlay::Extras extras;
            extras.studio = window::overlay::Extras::Studio{&w.editor, &studio_disc()};
            // Emptied at the start of every frame, so a command is seen just in the frame that
            // handed it on.
            outcome = {};
            window::overlay::layout::run(*gui.context(), frame, extras, outcome);
        };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    std::vector<std::string> shown_windows() {
        std::vector<std::string> names;
        // `Windows` also keeps windows from earlier frames; `Active` selects those drawn in the
        // last one, and child windows are left out since their parents stand for them.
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
    // The command is moved out and not copied. A copy left behind would be carried out again at
    // the next frame.
    EXPECT_FALSE(l.w.editor.command.has_value());
    l.frame();
    EXPECT_FALSE(l.outcome.studio_command.has_value());
    // "Debug##Default" is the fallback window that ImGui creates itself; anything else without the
    // studio's prefix would be a later part of the layout that should not have run.
    for (const std::string& name : l.shown_windows())
        EXPECT_TRUE(name.rfind("##studio", 0) == 0 || name == "Debug##Default") << name;
}

TEST(StudioLayout, APlaytestShowsOneBarWhoseButtonReturnsOnce) {
    Layout l;
    Editor& e = l.w.editor;
    e.testing = true;
    e.status = "Playtest ended · 0:12";
    l.frame();
    // A second frame, because the bar is centred by a width that is known once it has been drawn.
    l.frame();
    ImGuiWindow* bar = l.gui.window(ui::kPlaytestBar);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Active);
    EXPECT_FLOAT_EQ(bar->Pos.y, 8.0f);
    // Half of the 1280 points of the display; the middle of the bar is compared, so its text may
    // change length.
    EXPECT_NEAR(bar->Pos.x + bar->Size.x / 2, 640.0f, 1.0f);
    const std::string text = l.gui.text(l.body());
    EXPECT_NE(text.find("Level Studio playtest · F1 settings · Esc returns · F5 restarts"), std::string::npos);
    EXPECT_NE(text.find("Playtest ended · 0:12"), std::string::npos);

    const GuiHarness::Sweep sweep = l.gui.sweep(ui::kPlaytestBar, l.body());
    const auto button = sweep.find(GuiHarness::id(l.gui.window(ui::kPlaytestBar), "Return to editing"));
    ASSERT_NE(button, sweep.end());
    int returns = 0;
    // Pointer over the button, press, release, and one more idle frame. The idle frame catches a
    // command that would be handed on twice.
    for (const bool down : {false, true, false, false}) {
        l.frame(button->second.at, down);
        if (l.outcome.studio_command == std::optional<Command>(Command{Command::Return{}})) ++returns;
    }
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(e.command.has_value());

    // The settings window open: no bar.
    l.settings_window.open = true;
    l.frame();
    // The bar may be missing or merely inactive afterwards, since ImGui keeps the window object
    // when it is no longer drawn; the check below allows for both.
    l.frame();
    bar = l.gui.window(ui::kPlaytestBar);
    EXPECT_TRUE(bar == nullptr || !bar->Active);
}

// The frame drawn through the real painter: the two top panels' fills, the
// gold status line over the bottom panel.
// The central view hosted alone in a window of its own size, without
// anti-aliasing so that every line and fill is plain triangles.
struct View {
    static constexpr const char* kHost = "##test-view";
    morvek_test::StudioWorkspace w;
    GuiHarness gui{1280, 720};
    Editor& e = w.editor;
    // The shorter side decides the cell: at zoom 1 the 32 columns are 10 points wide each and take
    // 320 of the 340.
    ImVec2 at{100, 50}, size{340, 600};
    float skip = 0;  // height used up before the view, to collapse it

    View() {
        ImGuiStyle& style = gui.context()->Style;
        // Anti-aliased shapes carry extra vertices with a faded colour. Without them a filled cell
        // has exactly four vertices of its exact colour, and the tests can count.
        style.AntiAliasedLines = style.AntiAliasedLinesUseTex = style.AntiAliasedFill = false;
        e.active = true;
        e.map_view = true;
        frame();
    }
    GuiHarness::Body body() {
        // Padding, border and spacing are zero so that the view fills the window exactly from `at`
        // over `size`. `grid` relies on that when it works out where the cells are. All three are
        // popped again after `End`.
        return [this] {
            ImGui::SetNextWindowPos(at);
            ImGui::SetNextWindowSize(size);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
            ImGui::Begin(kHost, nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
            // Takes up height above the view; 600 of the window's 600 points leave it none.
            if (skip > 0) ImGui::Dummy(ImVec2(1, skip));
            e.viewport(*gui.context());
            ImGui::End();
            ImGui::PopStyleVar(3);
        };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    void click(ImVec2 where) { gui.click(where, body()); }
    // Computed at each call from the present zoom and pan, so a grid kept from before a zoom
    // describes the old state.
    viewport::Grid grid() const {
        return viewport::Grid::of(at, ImVec2(at.x + size.x, at.y + size.y), e.map_zoom, e.map_pan);
    }
    // Half a cell beyond the cell's corner, well away from its neighbours.
    ImVec2 cell_centre(int x, int y) const {
        const viewport::Grid g = grid();
        return ImVec2(g.origin.x + (float(x) + 0.5f) * g.cell, g.origin.y + (float(y) + 0.5f) * g.cell);
    }
    // The last frame's vertices of one colour; `glyphs` keeps only those
    // sampling the font (text), else only the plain ones.
    std::vector<ImVec2> vertices(ImU32 colour, std::optional<bool> glyphs = std::nullopt) {
        std::vector<ImVec2> out;
        ImGuiWindow* host = gui.window(kHost);
        if (!host) return out;
        gui.make_current();
        // Plain shapes sample the font texture's white pixel and glyphs sample elsewhere, so the
        // texture coordinate tells text from fills and lines of the same colour.
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        // Puts the current context back to none once it has been read.
        ImGui::SetCurrentContext(nullptr);
        for (const ImDrawVert& v : host->DrawList->VtxBuffer) {
            if (v.col != colour) continue;
            const bool glyph = v.uv.x != white.x || v.uv.y != white.y;
            if (!glyphs || *glyphs == glyph) out.push_back(v.pos);
        }
        return out;
    }
    // Points on the border count as inside.
    static size_t within(const std::vector<ImVec2>& points, ImVec2 min, ImVec2 max) {
        return size_t(std::count_if(points.begin(), points.end(), [&](ImVec2 p) {
            return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
        }));
    }
};

// The vertex colours by which the tests find one kind of shape in the draw list. They must equal
// the view's colours exactly, as no tolerance is used.
constexpr ImU32 kEmptyCell = IM_COL32(38, 52, 51, 255), kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kGold = IM_COL32(255, 215, 0, 255), kLightBlue = IM_COL32(173, 216, 230, 255);
constexpr ImU32 kOrnament = IM_COL32(230, 165, 72, 255), kRegion = IM_COL32(100, 200, 240, 255);
constexpr ImU32 kSceneryLetter = IM_COL32(144, 238, 144, 255);

// The map is stored row by row with 32 columns.
void set_ground(Editor& e, int x, int y, uint8_t byte) { e.project.mission.map[size_t(y * 32 + x)].ground = byte; }

TEST(StudioViewport, CellsTakeTheirSizeFromTheShorterSideAndCarryLabelsFrom18Points) {
    struct Case {
        float zoom, cell;
        bool labelled, every_cell;
    };
    // At zoom 1 the cells are 10 points wide and at zoom 2 they are 20, one on each side of the 18
    // from which labels appear.
    for (const Case c : {Case{1, 10, false, true}, Case{2, 20, true, false}}) {
        View v;
        v.e.guides = false;
        set_ground(v.e, 16, 16, 1);         // 1 m ledge: "1"
        set_ground(v.e, 17, 16, 7 | 0x40);  // wall, turned: "W"
        set_ground(v.e, 16, 17, 8);         // pit: "×"
        set_ground(v.e, 17, 17, 9);         // water: no label
        v.e.project.mission.map[15 * 32 + 15].ornament = 10;
        v.e.map_zoom = c.zoom;
        v.frame();
        SCOPED_TRACE(c.zoom);
        EXPECT_NEAR(v.grid().cell, c.cell, 1e-4f);
        // Each drawn cell is one empty fill of four corners.
        const auto fills = v.vertices(kEmptyCell);
        // 1024 cells of four corners at zoom 1. At zoom 2 the map is 640 points wide in a view of
        // 340, and cells outside it are skipped.
        EXPECT_EQ(fills.size() == 1024 * 4, c.every_cell) << fills.size();
        const ImVec2 centre = v.cell_centre(16, 16);
        const float half = c.cell / 2;
        const auto labels = v.vertices(kWhite, true);
        // Covers the two by two cells from (16, 16) to (17, 17): half a cell back from the first
        // centre and three halves onward.
        const ImVec2 block_min(centre.x - half, centre.y - half), block_max(centre.x + 3 * half, centre.y + 3 * half);
        // One glyph of four vertices for each of "1", "W" and "×"; the water cell lies in the same
        // block and must add none.
        EXPECT_EQ(View::within(labels, block_min, block_max), c.labelled ? 3u * 4u : 0u);
        // The ornament dot: a filled disc 0.23 c wide around the centre.
        const ImVec2 dot = v.cell_centre(15, 15);
        const auto ornament = v.vertices(kOrnament);
        // Without this an ornament that was not drawn at all would pass the loop below.
        ASSERT_FALSE(ornament.empty());
        for (const ImVec2 p : ornament) EXPECT_LE(std::hypot(p.x - dot.x, p.y - dot.y), 0.23f * c.cell + 0.01f);
    }
}

TEST(StudioViewport, TheWheelZoomsWithinItsRangeAroundThePointer) {
    struct Case {
        float steps, zoom;
    };
    // The first two cases run into the limits 12 and 0.5. In the third, three steps count 50
    // points each: exp(0.002 × 150) is about 1.35.
    for (const Case c : {Case{100, 12}, Case{-100, 0.5f}, Case{3, std::exp(0.002f * 150)}}) {
        View v;
        v.e.map_pan = {30, -20};
        const ImVec2 pointer(180, 260);
        // Brings the pointer to its place first, so that the next frame changes nothing but the
        // zoom.
        v.frame(pointer);
        const viewport::Grid before = v.grid();
        v.gui.io().MouseWheel = c.steps;
        v.frame(pointer);
        const viewport::Grid after = v.grid();
        SCOPED_TRACE(c.steps);
        EXPECT_NEAR(v.e.map_zoom, c.zoom, 1e-4f);
        // Pointer minus origin, divided by the cell size, is the place on the map under the
        // pointer. Zoom and origin both change, and this quotient must not.
        EXPECT_NEAR((pointer.x - before.origin.x) / before.cell, (pointer.x - after.origin.x) / after.cell, 1e-3f);
        EXPECT_NEAR((pointer.y - before.origin.y) / before.cell, (pointer.y - after.origin.y) / after.cell, 1e-3f);
    }
}

TEST(StudioViewport, OnlyAPointerOverTheMapHoversACellAndReachesTheTool) {
    View v;
    v.e.guides = false;  // no marker rings
    v.e.tool = 1;
    // A cell neither click could produce, so that any update would show.
    v.e.hover_cell = {3, 3};
    const viewport::Grid g = v.grid();
    // Left of the map, and row 32: inside the view but off the map.
    for (const ImVec2 off : {ImVec2(v.at.x + 5, v.at.y + 300), ImVec2(g.origin.x + 100, g.origin.y + 32 * g.cell + 5)}) {
        v.click(off);
        EXPECT_EQ(v.e.hover_cell, (Cell{3, 3}));
        EXPECT_TRUE(v.e.status.empty()) << v.e.status;
        // With the marker rings off, white would be the outline of a hovered cell.
        EXPECT_TRUE(v.vertices(kWhite).empty());
    }
    v.frame(v.cell_centre(5, 7));
    EXPECT_EQ(v.e.hover_cell, (Cell{5, 7}));
    // The hovered cell is outlined in white.
    EXPECT_FALSE(v.vertices(kWhite, false).empty());
    v.click(v.cell_centre(5, 7));
    EXPECT_EQ(v.e.stroke_cell, (Cell{5, 7}));
}

TEST(StudioViewport, AStrokeFillsTheCellsItSkipped) {
    using viewport::stroke;
    // Ten steps along the longer axis, with the row at 3 × i / 10 cut to a whole number: i = 3
    // gives 0, 4 gives 1, 7 gives 2 and 10 gives 3. The starting cell is left out, since the
    // previous call has handled it.
    const std::vector<Cell> line = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}};
    EXPECT_EQ(stroke(Cell{0, 0}, {10, 3}, false), line);
    EXPECT_EQ(stroke(Cell{10, 3}, {10, 3}, false), std::vector<Cell>{});  // holding still
    EXPECT_EQ(stroke(Cell{10, 3}, {10, 3}, true), std::vector<Cell>{Cell(10, 3)});  // a click repeats
    // No previous cell: the stroke begins with the clicked cell alone.
    EXPECT_EQ(stroke(std::nullopt, {4, 4}, false), std::vector<Cell>{Cell(4, 4)});
    // −2 × 1 / 4 truncates to 0, not −1.
    EXPECT_EQ(stroke(Cell{5, 5}, {3, 1}, false), (std::vector<Cell>{{5, 4}, {4, 3}, {4, 2}, {3, 1}}));
}

TEST(StudioViewport, MarkersPickOnlyWithSelectMoveAndScenerySquaresStayWithoutGuides) {
    View v;
    auto& placements = v.e.project.mission.placements;
    ASSERT_FALSE(placements.empty());
    // Becomes index 2, behind the player and the objective's character.
    placements.push_back({140, {20, 20}, {}});
    project::Scenery item;
    // The centre of cell (8, 8): cells are 2000 wide, and rows run towards negative Z.
    item.position = {8 * 2000 + 1000, 0, -(8 * 2000 + 1000)};
    v.e.project.scenery.push_back(item);
    // Paint: a click on a marker paints the cell under it.
    v.e.tool = 1;
    v.frame();
    v.click(v.cell_centre(20, 20));
    // The selection is still the player although a marker was clicked.
    EXPECT_EQ(v.e.selected_actor, 0u);
    EXPECT_EQ(v.e.hover_cell, (Cell{20, 20}));
    EXPECT_EQ(v.e.stroke_cell, (Cell{20, 20}));
    // Select / move: the marker selects its character and opens its tab,
    // and the tool does not act on the click.
    v.e.tool = 0;
    v.e.tab = 0;
    v.e.status.clear();
    v.click(v.cell_centre(20, 20));
    EXPECT_EQ(v.e.selected_actor, 2u);
    EXPECT_EQ(v.e.tab, 1);
    // Had the tool acted as well, its move onto the occupied cell would have left a message.
    EXPECT_TRUE(v.e.status.empty()) << v.e.status;
    // Scenery on its tab: a badge with guides on, none with guides off,
    // and its square picks either way.
    v.e.tab = 2;
    v.frame();
    // One letter, that is four vertices, in the whole display.
    EXPECT_EQ(View::within(v.vertices(kSceneryLetter, true), ImVec2(0, 0), ImVec2(1280, 720)), 4u);
    v.e.guides = false;
    v.frame();
    EXPECT_TRUE(v.vertices(kSceneryLetter, true).empty());
    // The badge is gone but the square is still there to be clicked.
    v.click(v.cell_centre(8, 8));
    EXPECT_EQ(v.e.selected_scenery, std::optional<size_t>(0));
    EXPECT_EQ(v.e.tab, 2);
    // Off the Scenery tab a scenery entry is not there to pick.
    v.e.selected_scenery.reset();
    v.e.tab = 0;
    v.click(v.cell_centre(8, 8));
    EXPECT_FALSE(v.e.selected_scenery);
}

TEST(StudioViewport, TheMarkerGlyphReadsPOrItsIndexInItsRingColour) {
    struct Case {
        size_t index;
        bool selected;
        ImU32 ring;
        size_t glyphs;
    };
    // Index 0 reads "P" and 12 needs two digits, so two glyphs. Selection wins over the player's
    // light blue, as the last case shows.
    for (const Case c : {Case{0, false, kLightBlue, 1}, Case{3, false, kWhite, 1}, Case{3, true, kGold, 1},
                         Case{12, false, kWhite, 2}, Case{0, true, kGold, 1}}) {
        View v;
        v.e.guides = false;  // no other markers
        const GuiHarness::Body base = v.body();
        // `Begin` with the same name a second time in a frame appends to that window, so the
        // marker ends up in the draw list `vertices` reads.
        v.gui.frame([&] {
            base();
            ImGui::Begin(View::kHost);
            viewport::marker(*ImGui::GetWindowDrawList(), 200, 200, c.index, c.selected);
            ImGui::End();
        });
        SCOPED_TRACE(c.index);
        const auto text = v.vertices(c.ring, true), ring = v.vertices(c.ring, false);
        EXPECT_EQ(text.size(), c.glyphs * 4);
        EXPECT_FALSE(ring.empty());
        // The ring's path runs half a point inside the radius of 11.
        for (const ImVec2 p : ring) EXPECT_NEAR(std::hypot(p.x - 200, p.y - 200), 10.5f, 1.0f);
        // A second colour would mean that ring and glyph disagree, or that something else was
        // drawn.
        for (const ImU32 other : {kLightBlue, kWhite, kGold})
            if (other != c.ring) { EXPECT_TRUE(v.vertices(other).empty()); }
    }
}

TEST(StudioViewport, ARayMissingTheTerrainMeetsTheGroundPlaneAheadWithinReach) {
    using debug::camera::Ray;
    struct Case {
        Ray ray;
        std::optional<Cell> cell;
    };
    // Equal parts along X and down, scaled to a direction of length one.
    const float down = 1 / std::sqrt(2.0f);
    // Y points down, so a camera at -5000 is above the ground. The slanted ray travels 5000 along
    // X while it falls 5000: from 1000 to 6000, and 6000 / 2000 is column 3.
    const std::vector<Case> cases = {
        {{{11000, -5000, -11000}, {0, 1, 0}}, Cell{5, 5}},
        {{{1000, -5000, -1000}, {down, down, 0}}, Cell{3, 0}},  // 5000 along X
        {{{1000, -5000, -1000}, {1, 0, 0}}, std::nullopt},       // parallel to the plane
        {{{1000, -5000, -1000}, {0, -1, 0}}, std::nullopt},      // behind the camera
        {{{1000, -300000, -1000}, {0, 1, 0}}, std::nullopt},     // beyond 250000
        {{{-9000, -5000, -1000}, {0, 1, 0}}, std::nullopt},      // off the map
    };
    for (const Case& c : cases) {
        // An empty list of surfaces: there is no terrain to hit, and the plane at height 0 has to
        // answer.
        const auto point = viewport::terrain_point({}, c.ray);
        const std::optional<Cell> cell = point ? viewport::world_cell((*point)[0], (*point)[2]) : std::nullopt;
        EXPECT_EQ(cell, c.cell) << c.ray.origin[0] << " " << c.ray.origin[1] << " " << c.ray.direction[0];
        // A point from the plane lies exactly on it.
        if (point) { EXPECT_EQ((*point)[1], 0.0f); }
    }
}

TEST(StudioViewport, The3DViewHoversTheCellUnderThePointerAndDrawsRegionsOnlyOnTheEventsTab) {
    View v;
    v.e.map_view = false;
    v.size = {1180, 670};
    v.at = {0, 50};
    // Straight down over the middle of cell (5, 5), 20 m up.
    v.e.camera = {{11000, -20000, -11000}, 0, -1.5599f, 55};
    project::Event region = project::Event::defaults();
    region.trigger = project::triggers::Enter{{6000, -8000, -14000}, {12000, 2000, -8000}};
    v.e.project.events = {project::Event::defaults(), region};
    const ImVec2 centre(640, 360);  // the whole window's centre
    v.frame(centre);
    // The view itself is centred on (590, 385), so the aim at (640, 360) holds because the picture
    // spans the whole window and not just this panel.
    EXPECT_EQ(v.e.hover_cell, (Cell{5, 5}));
    v.e.tool = 1;
    v.click(centre);
    EXPECT_EQ(v.e.stroke_cell, (Cell{5, 5}));
    struct Case {
        bool map_view;
        uint8_t tab;
        bool guides;
        size_t edges;
    };
    // The first case has the 3D view, the Events tab and the guides together; each of the others
    // lacks one of them.
    for (const Case c : {Case{false, 3, true, 12}, Case{false, 0, true, 0}, Case{false, 3, false, 0},
                         Case{true, 3, true, 0}}) {
        v.e.map_view = c.map_view;
        v.e.tab = c.tab;
        v.e.guides = c.guides;
        v.frame();
        // A box has twelve edges and each line is a quad of four vertices. The default event
        // beside it must add none, or the count would be higher.
        EXPECT_EQ(v.vertices(kRegion).size(), c.edges * 4) << int(c.tab) << c.guides << c.map_view;
    }
}

TEST(StudioViewport, ACollapsedViewHasNoCells) {
    // A cell of no size puts every point at 0 / 0 or an infinity.
    const viewport::Grid none{0, ImVec2(50, 50)};
    // Such values cannot be converted to a cell number and must be turned away before any
    // conversion.
    for (const ImVec2 p : {ImVec2(50, 50), ImVec2(60, 40), ImVec2(-1e30f, 1e30f)}) EXPECT_FALSE(none.cell_at(p));
    EXPECT_FALSE(viewport::world_cell(NAN, 0));
    EXPECT_FALSE(viewport::world_cell(0, INFINITY));
    EXPECT_FALSE(viewport::world_cell(1e30f, -1000));  // clamped to the 16-bit range, off the map
    // The whole view collapsed: its height used up.
    View v;
    v.skip = 600;
    // With Paint in hand a click that found a cell would leave a stroke behind.
    v.e.tool = 1;
    v.e.hover_cell = {3, 3};
    // The left edge, the middle and the right edge, at the bottom of the window, where the
    // collapsed view lies: 50 + 600.
    for (const float x : {100.0f, 270.0f, 440.0f}) v.click(ImVec2(x, 650));
    EXPECT_EQ(v.e.hover_cell, (Cell{3, 3}));
    EXPECT_FALSE(v.e.stroke_cell);
    v.e.map_view = false;
    v.size = {0, 0};
    v.skip = 0;
    v.click(ImVec2(100, 50));
    EXPECT_EQ(v.e.hover_cell, (Cell{3, 3}));
}

// A side-panel page alone in a window at the top left.
GuiHarness::Body page_host(const char* name, ImVec2 size, std::function<void()> draw) {
    // Copies its arguments, so the body can be kept and drawn many times. The name is copied as a
    // pointer and has to outlive the body, as the literals passed here do; what `draw` captures by
    // reference must live on as well.
    return [=] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size);
        ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        draw();
        ImGui::End();
    };
}
// The id of a widget in row `row` of a list (its index pushed first).
ImGuiID row_id(const ImGuiWindow* window, const char* label, int row) {
    // The same two hashes as ImGui's `PushID` with an integer followed by a label.
    return ImHashStr(label, 0, ImHashData(&row, sizeof(int), window->ID));
}

// `navigate` over one frame with the right button held or not.
struct Flight {
    GuiHarness gui{1280, 720};
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;

    debug::camera::Point fly(std::set<controls::bindings::Key> keys, bool right, bool shift, bool typing, float dt,
                             float wheel = 0, ImVec2 drag = {}) {
        // Each flight starts from the same camera, level and facing +Z, so one fixture can serve
        // many cases.
        e.camera = {{0, -5000, 0}, 0, 0, 55};
        e.held_keys = std::move(keys);
        // An idle frame first puts the pointer at (300, 300); the drag is then the distance to the
        // second frame's position.
        gui.frame([] {}, ImVec2(300, 300));
        ImGuiIO& io = gui.io();
        io.MouseDown[1] = right;
        io.KeyShift = shift;
        io.DeltaTime = dt;
        io.MouseWheel = wheel;
        const debug::camera::Point start = e.camera.position;
        gui.frame(
            [&] {
                // Set inside the frame, because ImGui works this flag out anew when a frame begins
                // and would overwrite an earlier value.
                if (typing) gui.io().WantTextInput = true;
                // Written by hand in place of a drawn view: `navigate` needs to know that the
                // pointer is over it.
                viewport::Response response;
                response.hovered = true;
                e.navigate(*gui.context(), response);
            },
            ImVec2(300 + drag.x, 300 + drag.y));
        // Back to idle, so that neither the button nor the long frame time reaches the next
        // flight.
        io.MouseDown[1] = false;
        io.KeyShift = false;
        io.DeltaTime = 1.0f / 60;
        // The distance moved, not the position, so the cases need not know the start.
        return {e.camera.position[0] - start[0], e.camera.position[1] - start[1], e.camera.position[2] - start[2]};
    }
};

TEST(StudioNavigation, TheFlyKeysMoveOnlyWhileLookingAndNoFasterOnADiagonal) {
    using K = controls::bindings::Key;
    struct Case {
        std::set<K> keys;
        bool right, shift, typing;
        std::array<float, 3> moved;
    };
    // Half a second at 2400 units a second is 1200. Two keys at once share that length, so each
    // axis gets about 848.5 and the diagonal is no faster.
    const float d = 1200 / std::sqrt(2.0f);
    // At yaw 0, W goes along +Z and D along +X. Shift makes it four times as fast, opposite keys
    // cancel, and E rises, which is negative Y. Without the right button, or while text is being
    // typed, the keys do nothing.
    const std::vector<Case> cases = {
        {{K::KeyW, K::KeyD}, true, false, false, {d, 0, d}},
        {{K::KeyW, K::KeyD}, true, true, false, {4 * d, 0, 4 * d}},
        {{K::KeyW, K::KeyS}, true, false, false, {0, 0, 0}},
        {{K::KeyE}, true, false, false, {0, -1200, 0}},
        {{K::KeyW, K::KeyD}, false, false, false, {0, 0, 0}},
        {{K::KeyW, K::KeyD}, true, false, true, {0, 0, 0}},
    };
    Flight f;
    for (const Case& c : cases) {
        const auto moved = f.fly(c.keys, c.right, c.shift, c.typing, 0.5f);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(moved[k], c.moved[k], 0.05f) << k << " " << c.keys.size();
    }
}

TEST(StudioNavigation, TheWheelDolliesAndTheLookAndBoundsClamp) {
    Flight f;
    // 120 points: 2400 units along the view.
    auto moved = f.fly({}, false, false, false, 1.0f / 60, 120 / viewport::kScrollPoints);
    // The camera looks along +Z, so the whole dolly of 20 units per point shows in Z and the other
    // axes stay.
    EXPECT_NEAR(moved[0], 0, 0.05f);
    EXPECT_NEAR(moved[1], 0, 0.05f);
    EXPECT_NEAR(moved[2], 2400, 0.05f);
    // A long drag up stops at the pitch limit.
    f.fly({}, true, false, false, 1.0f / 60, 0, ImVec2(0, -5000));
    EXPECT_FLOAT_EQ(f.e.camera.pitch, 1.56f);
    // A dolly past the bound stops at it.
    f.e.camera = {{319000, 0, 0}, 1.5707964f, 0, 55};
    // Turned by a quarter to face +X, 1000 short of the bound, with far more wheel than that
    // takes.
    f.gui.io().MouseWheel = 100;
    f.gui.frame([&] {
        viewport::Response response;
        response.hovered = true;
        f.e.navigate(*f.gui.context(), response);
    });
    EXPECT_FLOAT_EQ(f.e.camera.position[0], 320000.0f);
}

TEST(StudioNavigation, FramingFollowsTheTabAndKeepsTheYaw) {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    // Terrain tab, yaw π: from the hovered cell's ground.
    e.theme.reset();
    e.tab = 0;
    // The centre of cell (3, 4) is X 7000 and Z -9000, from which the expected positions below are
    // reckoned.
    e.hover_cell = {3, 4};
    e.camera.yaw = 3.1415927f;
    // A pitch that framing has to replace, whereas the yaw has to stay.
    e.camera.pitch = 0.5f;
    e.frame_selection();
    EXPECT_FLOAT_EQ(e.camera.pitch, -0.3f);
    // The camera stands 6000 from the target, against its view direction. 0.9553365 is the cosine
    // of the pitch 0.3, the level share of that distance.
    EXPECT_NEAR(e.camera.position[0], 7000 - std::sin(3.1415927f) * 0.9553365f * 6000, 0.01f);
    // The upright share: sin 0.3 × 6000 is about 1773, and up is negative.
    EXPECT_NEAR(e.camera.position[1], -1773.1213f, 0.01f);
    EXPECT_NEAR(e.camera.position[2], -9000 - std::cos(3.1415927f) * 0.9553365f * 6000, 0.01f);
    EXPECT_FLOAT_EQ(e.camera.yaw, 3.1415927f);
    // Characters tab, yaw 0, no theme: the placement's cell.
    e.tab = 1;
    e.camera.yaw = 0;
    // The cursor is moved away, so a result at (3, 4) can come from the placement alone.
    e.hover_cell = {20, 20};
    e.project.mission.placements.at(0).point = {3, 4};
    e.frame_selection();
    EXPECT_NEAR(e.camera.position[0], 7000, 0.01f);
    EXPECT_NEAR(e.camera.position[1], -1773.1213f, 0.01f);
    // With yaw 0 the camera stands back along Z by 0.9553365 × 6000 = 5732.019, and -9000 less
    // that is -14732.019.
    EXPECT_NEAR(e.camera.position[2], -14732.019f, 0.01f);
    // Scenery tab: the selected entry, not the hovered cell; none selected
    // falls back to the cell.
    project::Scenery item;
    item.position = {40000, -2000, -30000};
    e.project.scenery = {item};
    e.tab = 2;
    e.selected_scenery = 0;
    e.frame_selection();
    EXPECT_NEAR(e.camera.position[0], 40000, 0.01f);
    EXPECT_NEAR(e.camera.position[1], -2000 - 1773.1213f, 0.01f);
    // One entry exists, so index 3 points at nothing and counts as no selection.
    e.selected_scenery = 3;
    e.frame_selection();
    // The centre of the hovered column 20: 20 × 2000 + 1000. At yaw 0 the camera's X is the
    // target's.
    EXPECT_NEAR(e.camera.position[0], 41000, 0.01f);
}

TEST(StudioNavigation, CameraViewsSaveUpToSixteenAndGoEvenWhenLocked) {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    GuiHarness gui(1280, 720);
    constexpr const char* kHost = "##test-views";
    const GuiHarness::Body page = page_host(kHost, ImVec2(600, 700), [&] { e.camera_views(*gui.context()); });
    const GuiHarness::Body body = [&] {
        page();
        // The frame's end of gesture.
        if (!ImGui::GetIO().MouseDown[0]) e.commit();
    };
    // Sixteen views, the limit, so saving is disabled until one is removed.
    for (int i = 0; i < 16; ++i) e.project.views.push_back({morvek_assets::format("Old {}", i), {}, 0, 0, 60});
    // Sweeps at each call, since every removal and save shifts the rows. A row number selects the
    // list's ids, none the page's own.
    const auto find = [&](const char* label, std::optional<int> row = std::nullopt) {
        const GuiHarness::Sweep sweep = gui.sweep(kHost, body);
        ImGuiWindow* host = gui.window(kHost);
        const auto found = sweep.find(row ? row_id(host, label, *row) : GuiHarness::id(host, label));
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    };
    EXPECT_FALSE(find("Save current view").enabled);
    gui.click(find("×", 0).at, body);
    ASSERT_EQ(e.project.views.size(), 15u);
    EXPECT_EQ(e.project.views.front().name, "Old 1");
    const size_t undo = e.history.undo.size();
    e.camera = {{1, 2, 3}, 0.25f, -0.5f, 70};
    const GuiHarness::Item save = find("Save current view");
    EXPECT_TRUE(save.enabled);
    gui.click(save.at, body);
    ASSERT_EQ(e.project.views.size(), 16u);
    // The new view is named by its place in the list, the sixteenth, although an "Old 15" stands
    // before it. It takes position, angles and field of view from the camera as it is.
    EXPECT_EQ(e.project.views.back(), (building::View{"View 16", {1, 2, 3}, 0.25f, -0.5f, 70}));
    EXPECT_EQ(e.history.undo.size(), undo + 1);  // committed at once
    // Locked: "Go" still places the camera and shows the 3D view.
    e.unlocked = false;
    e.map_view = true;
    e.camera = {};
    // The label counts from one and the pushed row from zero, hence "Go 16" in row 15.
    gui.click(find("Go 16", 15).at, body);
    EXPECT_EQ(e.camera, (debug::camera::Camera{{1, 2, 3}, 0.25f, -0.5f, 70}));
    EXPECT_FALSE(e.map_view);
    // Going to a view alters the camera alone, but removing one alters the project, which is
    // locked.
    EXPECT_FALSE(find("×", 15).enabled);
    // No views: the hint.
    e.project.views.clear();
    EXPECT_NE(gui.text(body).find("Save angles for building and screenshots."), std::string::npos);
}

// A workspace with a character beside the player, for the tools applied
// cell by cell.
struct Tools {
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    // Fixed cells, so that the tests can tell which cells are occupied and which are free.
    Tools() {
        // The player, and the objective's character beside it.
        e.project.mission.placements.at(0).point = {20, 20};
        e.project.mission.placements.at(1).point = {21, 20};
    }
    uint8_t ground(int x, int y) const { return e.project.mission.map[size_t(y * 32 + x)].ground; }
    uint8_t ornament(int x, int y) const { return e.project.mission.map[size_t(y * 32 + x)].ornament; }
    // Collects row by row, left to right. Expected lists must be in that order, as the vectors are
    // compared element by element.
    std::vector<Cell> cells_with_ground(uint8_t byte) const {
        std::vector<Cell> out;
        for (int16_t y = 0; y < 32; ++y)
            for (int16_t x = 0; x < 32; ++x)
                if (ground(x, y) == byte) out.emplace_back(x, y);
        return out;
    }
};

// Turned, so that painted cells can be told from the map's own ground.
constexpr uint8_t kTurnedGround = 0 | 0x40;  // tile 0 a quarter turned
constexpr uint8_t kWall = 7, kPit = 8, kRock = 10;
constexpr const char* kSupport = "Move the character before removing its supporting ground";

TEST(StudioTools, TheBrushCoversItsSquareFromItsUpperLeftAndSkipsTheEdge) {
    struct Case {
        int16_t brush, x, y;
        std::array<int16_t, 4> square;  // the columns and rows covered, both ends included
    };
    // The square starts (brush - 1) / 2 cells up and left, cut to a whole number: 8 at 10 gives 7
    // to 14, and 2 at (5, 6) starts on that cell. Brush 3 at the corner would start at -1, and the
    // part off the map is left out without a message.
    for (const Case c : {Case{3, 0, 0, {0, 0, 1, 1}}, Case{8, 10, 10, {7, 7, 14, 14}}, Case{1, 31, 31, {31, 31, 31, 31}},
                         Case{2, 5, 6, {5, 6, 6, 7}}}) {
        Tools t;
        t.e.tool = 1;
        t.e.tile = 0;
        t.e.rotation = 1;
        t.e.brush = c.brush;
        t.e.use_cell(c.x, c.y);
        std::vector<Cell> expected;
        for (int16_t y = c.square[1]; y <= c.square[3]; ++y)
            for (int16_t x = c.square[0]; x <= c.square[2]; ++x) expected.emplace_back(x, y);
        EXPECT_EQ(t.cells_with_ground(kTurnedGround), expected) << c.brush;
        EXPECT_TRUE(t.e.status.empty()) << t.e.status;
        EXPECT_EQ(t.e.hover_cell, (Cell{c.x, c.y}));
    }
}

// Tile 63 at 270° would be the empty marker: the brush and the fill refuse
// it and erase nothing.
TEST(StudioTools, Tile63HasNoFourthFacingToPaint) {
    // The byte would be 63 + 3 × 64 = 255, which no reader could tell from an empty cell.
    Tools t;
    const uint8_t before = t.ground(5, 5);
    t.e.tool = 1;
    t.e.tile = 63;
    t.e.rotation = 3;
    t.e.use_cell(5, 5);
    EXPECT_EQ(t.e.status, "Tile 63 has no 270° facing: choose another rotation");
    EXPECT_EQ(t.ground(5, 5), before) << "nothing erased";
    // The fill hands its refusal back to the caller, where the brush writes it to the status; the
    // wording is the same.
    t.e.area = std::pair{Cell{2, 2}, Cell{3, 3}};
    const auto filled = t.e.fill_area();
    ASSERT_FALSE(filled.ok());
    EXPECT_EQ(filled.error(), "Tile 63 has no 270° facing: choose another rotation");
    EXPECT_EQ(t.ground(2, 2), before);
}

TEST(StudioTools, ARefusedCellLeavesTheOthersPaintedAndTheLastRefusalShown) {
    Tools t;
    auto& map = t.e.project.mission.map;
    map[4 * 32 + 4].ground = kPit;                          // the first refusal: no level ground
    t.e.project.mission.placements.push_back({140, {6, 6}, {}});  // the last: a character's cell
    t.e.tool = 1;
    t.e.ground_layer = false;
    t.e.tile = kRock;
    t.e.brush = 3;
    t.e.use_cell(5, 5);
    // Cells are visited row by row, so (4, 4) refuses first and (6, 6) last, and the later message
    // replaces the earlier one.
    EXPECT_EQ(t.e.status, kSupport);
    int rocks = 0;
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) rocks += t.ornament(x, y) == kRock;
    // Nine cells under the brush less the two that refused: a refusal skips its own cell and the
    // rest go on.
    EXPECT_EQ(rocks, 7);
    EXPECT_EQ(t.ornament(4, 4), 0xFF);
    EXPECT_EQ(t.ornament(6, 6), 0xFF);
    // Erase takes the ornaments off again; the character's cell refuses.
    t.e.status.clear();
    t.e.tool = 2;
    // With the ornament layer chosen, erasing leaves the ground alone and takes the rocks.
    t.e.use_cell(5, 5);
    EXPECT_EQ(t.e.status, kSupport);
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) EXPECT_EQ(t.ornament(x, y), 0xFF);
}

TEST(StudioTools, SelectMovePicksTheFirstCharacterOrMovesTheSelectedOne) {
    Tools t;
    auto& placements = t.e.project.mission.placements;
    // Index 2 on the same cell as index 1: a click there has to find the lower index.
    placements.push_back({141, {21, 20}, {}});  // a second character on the first one's cell
    t.e.tool = 0;
    t.e.tab = 0;
    t.e.use_cell(21, 20);
    EXPECT_EQ(t.e.selected_actor, 1u);
    EXPECT_EQ(t.e.tab, 1);
    // An empty cell moves the selection there, clearing its route.
    placements[1].route = {{{21, 20}, 0, 0}, {{22, 20}, 1, 0}};
    // The old route began at the cell the character leaves, so it cannot stay. `placements` is a
    // reference and shows the result directly.
    t.e.use_cell(3, 3);
    EXPECT_EQ(placements[1].point, (morvek_assets::trial::mission::Point{3, 3}));
    EXPECT_TRUE(placements[1].route.empty());
    // A wall cell refuses with the ground rule's message.
    t.e.project.mission.map[5 * 32 + 5].ground = kWall;
    t.e.use_cell(5, 5);
    EXPECT_FALSE(t.e.status.empty());
    // A refused move leaves the character on its last good cell.
    EXPECT_EQ(placements[1].point, (morvek_assets::trial::mission::Point{3, 3}));
    // On the Scenery tab the selected entry goes to the cell's centre on the
    // ground; nothing without a selection.
    project::Scenery item;
    item.position = {1, 2, 3};
    t.e.project.scenery = {item};
    t.e.tab = 2;
    // On this tab the click is meant for scenery, and with none selected the entry must not jump
    // to the cell.
    t.e.use_cell(8, 9);
    EXPECT_EQ(t.e.project.scenery[0].position, (std::array<int32_t, 3>{1, 2, 3}));
    t.e.selected_scenery = 0;
    t.e.project.mission.map[9 * 32 + 8].ground = 1;  // a 1 m ledge
    t.e.use_cell(8, 9);
    // Cell (8, 9): 8 × 2000 + 1000 and -(9 × 2000 + 1000). The ledge is a metre high, which is
    // -1000 with Y pointing down.
    EXPECT_EQ(t.e.project.scenery[0].position, (std::array<int32_t, 3>{17000, -1000, -19000}));
}

TEST(StudioTools, ALockedProjectOnlyFollowsThePointer) {
    Tools t;
    t.e.unlocked = false;
    const project::Project before = t.e.project;
    // All six tools in turn, from Select / move to Stamp, on the same cell.
    for (uint8_t tool = 0; tool < 6; ++tool) {
        t.e.tool = tool;
        t.e.use_cell(2, 3);
    }
    EXPECT_EQ(t.e.project, before);
    // Not even a snapshot may be opened, since it would become an undo step of a project that
    // cannot be changed.
    EXPECT_FALSE(t.e.history.pending);
    EXPECT_FALSE(t.e.area);
    EXPECT_EQ(t.e.hover_cell, (Cell{2, 3}));
}

TEST(StudioTools, PatrolAreaAndStampTools) {
    Tools t;
    // Patrol: the character's first step beside it.
    t.e.tool = 3;
    t.e.selected_actor = 1;
    t.e.new_facing = 2;
    t.e.new_wait = 4;
    t.e.use_cell(22, 20);
    const auto& route = t.e.project.mission.placements[1].route;
    ASSERT_EQ(route.size(), 2u);
    // Entry 0 is the character's own cell, put in by the same click; entry 1 is the clicked cell
    // with the chosen facing and wait.
    EXPECT_EQ(route[1], (morvek_assets::trial::mission::Waypoint{{22, 20}, 2, 4}));
    t.e.use_cell(25, 25);
    EXPECT_EQ(t.e.status, "Add adjacent tiles one step at a time");
    // Area: the first call sets both corners, later ones the end.
    t.e.tool = 4;
    t.e.use_cell(3, 4);
    EXPECT_EQ(t.e.area, (std::pair{Cell{3, 4}, Cell{3, 4}}));
    t.e.use_cell(1, 6);
    // The corners are kept as they were dragged, unsorted, so whatever reads the area has to order
    // them.
    EXPECT_EQ(t.e.area, (std::pair{Cell{3, 4}, Cell{1, 6}}));
    // Stamp: none in hand, another theme's, one that does not fit, one that does.
    t.e.tool = 5;
    t.e.status.clear();
    t.e.use_cell(0, 0);
    EXPECT_EQ(t.e.status, "Copy a terrain area first");
    // Two cells wide and made for theme 3, so that theme and size can each be refused in turn.
    building::Stamp stamp{"Terrain stamp", 3, 2, 1, {{kTurnedGround, 0xFF}, {kTurnedGround, 0xFF}}};
    t.e.stamp = stamp;
    // Copied before the first refused attempt, to show later that neither of them placed a part of
    // the stamp.
    const auto map = t.e.project.mission.map;
    t.e.use_cell(0, 0);
    EXPECT_EQ(t.e.status, "This stamp uses another terrain theme");
    t.e.stamp->theme = t.e.project.mission.theme;
    // The theme matches now, but at column 31 the second cell would fall off the map.
    t.e.use_cell(31, 0);
    EXPECT_EQ(t.e.status, "The whole stamp must fit inside the map");
    EXPECT_EQ(t.e.project.mission.map, map);
    t.e.status.clear();
    t.e.use_cell(4, 0);
    EXPECT_TRUE(t.e.status.empty()) << t.e.status;
    EXPECT_EQ(t.cells_with_ground(kTurnedGround), (std::vector<Cell>{{4, 0}, {5, 0}}));
}

TEST(StudioTools, TheSamplerTakesTheCellsTileAndTurnOrErase) {
    struct Case {
        uint8_t byte;
        bool ground_layer;
        uint8_t tool, tile, rotation;
    };
    // An empty cell chooses Erase and leaves tile 5 and turn 2 as they were. 3 × 64 + 1 splits
    // into tile 1 and turn 3, and the rock, taken from the ornament layer, into tile 10 and turn
    // 0.
    for (const Case c : {Case{0xFF, true, 2, 5, 2}, Case{3 * 64 + 1, true, 1, 1, 3}, Case{kRock, false, 1, kRock, 0}}) {
        Tools t;
        // Row 7, column 6, the cell the cursor is put on below.
        auto& cell = t.e.project.mission.map[7 * 32 + 6];
        (c.ground_layer ? cell.ground : cell.ornament) = c.byte;
        t.e.hover_cell = {6, 7};
        t.e.ground_layer = c.ground_layer;
        t.e.tile = 5;
        t.e.rotation = 2;
        t.e.tab = 3;
        t.e.sample_cell();
        EXPECT_EQ(t.e.tool, c.tool) << int(c.byte);
        EXPECT_EQ(t.e.tile, c.tile);
        EXPECT_EQ(t.e.rotation, c.rotation);
        EXPECT_EQ(t.e.tab, 0);
    }
}

TEST(StudioTools, CopyFillAndRegionWorkOnTheArea) {
    Tools t;
    GuiHarness gui(640, 480);
    std::string clipboard;
    // The callback is a plain function pointer and cannot capture, so the string to fill reaches
    // it through the user data.
    gui.io().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    gui.io().ClipboardUserData = &clipboard;
    // Runs inside a frame because copying writes to the clipboard of the context that is current
    // there.
    const auto copy = [&] { gui.frame([&] { t.e.copy_area(*gui.context()); }); };
    // No area.
    copy();
    EXPECT_EQ(t.e.status, "Drag an area first");
    EXPECT_EQ(t.e.fill_area().error(), "Drag an area first");
    EXPECT_EQ(t.e.region_from_area().error(), "Drag an area first");
    // A 1 × 1 copy: the stamp in hand and on the clipboard.
    t.e.project.mission.map[2 * 32 + 3] = {kTurnedGround, kRock};
    t.e.area = std::pair{Cell{3, 2}, Cell{3, 2}};
    copy();
    EXPECT_EQ(t.e.status, "Copied 1 × 1 cells · Ctrl+V to place · R rotates");
    ASSERT_TRUE(t.e.stamp);
    EXPECT_EQ(t.e.stamp->cells, (std::vector<morvek_assets::trial::mission::Cell>{{kTurnedGround, kRock}}));
    // Reads the copied text back, so both directions of the clipboard format are held to the same
    // stamp.
    EXPECT_EQ(building::Stamp::from_clipboard(clipboard).value(), *t.e.stamp);
    // A fill whose tenth cell (row 1, column 4) holds a character changes nothing.
    t.e.project.mission.placements.push_back({140, {4, 1}, {}});
    // The corners are given in reverse: columns 0 to 4 and rows 0 to 2, fifteen cells. Row by row
    // the character's cell (4, 1) is the tenth, after nine that could have been filled.
    t.e.area = std::pair{Cell{4, 2}, Cell{0, 0}};
    t.e.tool = 2;  // the palette tile whatever the tool
    t.e.tile = kWall;
    const auto map = t.e.project.mission.map;
    EXPECT_EQ(t.e.fill_area().error(), kSupport);
    // The whole map is compared: those nine cells must be as they were, unlike with the brush,
    // where accepted cells stay painted.
    EXPECT_EQ(t.e.project.mission.map, map);
    EXPECT_FALSE(t.e.history.pending);
    // Without the character: every cell, one undo step at once.
    t.e.project.mission.placements.pop_back();
    const size_t undo = t.e.history.undo.size();
    ASSERT_TRUE(t.e.fill_area().ok());
    // Five columns by three rows, with the order of the corners making no difference.
    EXPECT_EQ(t.cells_with_ground(kWall).size(), 15u);
    EXPECT_EQ(t.e.history.undo.size(), undo + 1);
    // A region over (3, 4)–(5, 6) at height 0.
    t.e.area = std::pair{Cell{5, 6}, Cell{3, 4}};
    t.e.tab = 0;
    ASSERT_TRUE(t.e.region_from_area().ok());
    const auto& made = t.e.project.events.back();
    EXPECT_EQ(made.name, "Selected region");
    const auto* enter = std::get_if<project::triggers::Enter>(&made.trigger);
    ASSERT_TRUE(enter);
    // Columns 3 to 5 span X 6000 to 12000. Rows 4 to 6 span Z -8000 down to -14000, so the later
    // row gives the smaller value. The box reaches 8000 above the ground and 2000 below it.
    EXPECT_EQ(enter->min, (std::array<int32_t, 3>{6000, -8000, -14000}));
    EXPECT_EQ(enter->max, (std::array<int32_t, 3>{12000, 2000, -8000}));
    EXPECT_EQ(t.e.selected_event, t.e.project.events.size() - 1);
    EXPECT_EQ(t.e.tab, 3);
    // The fill and the region are one step each, both recorded without a frame in between.
    EXPECT_EQ(t.e.history.undo.size(), undo + 2);
    // At the limit.
    t.e.project.limits.events = t.e.project.events.size();
    EXPECT_EQ(t.e.region_from_area().error(),
              morvek_assets::format("Event limit reached ({})", t.e.project.limits.events));
    // The string is declared after `gui` and is destroyed before it, so the callback that writes
    // to it is taken out first.
    gui.io().SetClipboardTextFn = nullptr;
}

TEST(StudioTools, AStrokeThroughTheMapViewPaintsTheLineAsOneUndoStep) {
    Window s;
    s.e.map_view = true;
    s.e.tool = 1;
    s.e.tile = 0;
    s.e.rotation = 1;
    s.frame();
    ImGuiWindow* view = s.gui.window(ui::kCentralPanel);
    ASSERT_TRUE(view);
    // Built from the central panel's own bounds, so the pointer positions are right wherever the
    // layout puts the panel.
    const viewport::Grid g = viewport::Grid::of(view->Pos, ImVec2(view->Pos.x + view->Size.x, view->Pos.y + view->Size.y),
                                                s.e.map_zoom, s.e.map_pan);
    const auto at = [&](int x, int y) {
        return ImVec2(g.origin.x + (float(x) + 0.5f) * g.cell, g.origin.y + (float(y) + 0.5f) * g.cell);
    };
    const size_t undo = s.e.history.undo.size();
    // Press in one corner, then a jump to (10, 3) in a single frame: the cells between are not
    // touched by the pointer and must be filled in.
    s.frame(at(0, 0), true);
    s.frame(at(10, 3), true);
    s.frame(at(10, 3), true);  // holding still
    // The release ends the gesture. The frames before it painted eleven cells without recording a
    // step.
    s.frame(at(10, 3), false);
    // Used for its reading helpers alone; its project is replaced by the painted one.
    Tools probe;
    probe.e.project = s.e.project;
    EXPECT_EQ(probe.cells_with_ground(kTurnedGround),
              (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}}));
    EXPECT_EQ(s.e.history.undo.size(), undo + 1);
}

TEST(StudioTools, ThePalettePagesOffersTheLayersTilesAndStamps) {
    Tools t;
    GuiHarness gui(800, 900);
    constexpr const char* kHost = "##test-palette";
    const GuiHarness::Body body = page_host(kHost, ImVec2(400, 900), [&] {
        t.e.palette(*gui.context());
        t.e.area_controls(*gui.context());
    });
    // The ground layer lists ground tiles; the filter narrows by name.
    std::string text = gui.text(body);
    EXPECT_NE(text.find("Terrain palette"), std::string::npos);
    EXPECT_NE(text.find("0 · Ground"), std::string::npos) << text;
    EXPECT_EQ(text.find("10 · ROCK"), std::string::npos);
    t.e.ground_layer = false;
    // Mixed case on purpose: it must find ROCK, and COVER must not match.
    t.e.palette_filter = "rO";
    text = gui.text(body);
    EXPECT_NE(text.find("10 · ROCK"), std::string::npos) << text;
    EXPECT_EQ(text.find("11 · COVER"), std::string::npos);
    // Choosing the ground layer takes its first tile; a tile row picks Paint.
    t.e.palette_filter.clear();
    // Not the first ground tile, so that choosing the layer visibly changes it.
    t.e.tile = 12;
    ImGuiWindow* host = nullptr;
    GuiHarness::Sweep sweep = gui.sweep(kHost, body);
    host = gui.window(kHost);
    gui.click(sweep.at(GuiHarness::id(host, "Ground")).at, body);
    EXPECT_TRUE(t.e.ground_layer);
    EXPECT_EQ(t.e.tile, 0);
    // Starts from Area, to show that a tile row also brings the Paint tool.
    t.e.tool = 4;
    // Swept again, since the change of layer has replaced the rows and their places.
    sweep = gui.sweep(kHost, body);
    gui.click(sweep.at(row_id(host, "9 · Water", 9)).at, body);
    EXPECT_EQ(t.e.tile, 9);
    EXPECT_EQ(t.e.tool, 1);
    // A stamp in hand with 32 saved: "Keep stamp" disabled.
    t.e.palette_filter = "no such tile";
    t.e.stamp = building::Stamp{"Terrain stamp", 0, 1, 1, {{0, 0xFF}}};
    // Exactly as many as may be kept; taking one away below has to enable the button again.
    t.e.project.stamps.assign(32, *t.e.stamp);
    sweep = gui.sweep(kHost, body);
    EXPECT_FALSE(sweep.at(GuiHarness::id(host, "Keep stamp")).enabled);
    t.e.project.stamps.pop_back();
    sweep = gui.sweep(kHost, body);
    EXPECT_TRUE(sweep.at(GuiHarness::id(host, "Keep stamp")).enabled);
    EXPECT_NE(gui.text(body).find("1 × 1 · Dojo"), std::string::npos);
}

class GlStudioWindow : public morvek_test::GlTest {
protected:
    // The same size as the harness's display, so points and pixels agree and window positions can
    // be used to read pixels.
    static constexpr uint32_t kWidth = 1280, kHeight = 720;
    // The window's second frame through the real painter, written as `name`.
    morvek_test::Pixels draw(Window& s, const char* name) {
        morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
        // The painter is made with the window's context current, the one whose draw data it will
        // draw.
        s.gui.make_current();
        auto painter = renderer::overlay::Painter::create(frame.renderer.device);
        EXPECT_TRUE(painter);
        if (!painter) return {};
        std::vector<renderer::overlay::TextureId> waiting;
        // The font texture has to reach the painter before anything is drawn, or the text would
        // have nothing to sample.
        const renderer::overlay::TextureChanges fonts{true, {}, {}};
        frame.renderer.update_overlay_textures(*painter, waiting, fonts);
        s.frame();
        s.frame();
        // The frames have run in between, and `GetDrawData` answers for the current context, so it
        // is chosen once more.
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
    // The tab panel begins where the top panel ends, and the status panel ends at the window's
    // bottom: no gap and no overlap.
    EXPECT_NEAR(tabs->Pos.y, top->Size.y, 1.0f);
    EXPECT_NEAR(bottom->Pos.y + bottom->Size.y, float(kHeight), 1.0f);
    // Some text of the bottom panel is gold (255, 215, 0).
    bool gold = false;
    // Stops at the first hit. The tolerance of 24 is wide because the edges of letters are blended
    // with the panel behind them.
    for (uint32_t y = uint32_t(bottom->Pos.y); y < kHeight && !gold; ++y)
        for (uint32_t x = 0; x < 400 && !gold; ++x) gold = pixels.near(x, y, {255, 215, 0, 255}, 24);
    EXPECT_TRUE(gold);
}

TEST_F(GlStudioWindow, TheEventsPageFramesEachCue) {
    Window s;
    s.e.tab = 3;
    // A reference to the event inside the project, filled in below before anything is drawn.
    project::Event& door = studio::add_event(s.e.project, project::triggers::AfterTicks{90});
    door.name = "Open the gate";
    door.cues = {studio::cue(project::actions::Message{"The gate creaks open.", 90}),
                 studio::cue(project::actions::Sound{project::Game::Morvek, 2, 11, 100, 64}, 30)};
    // Gives the sound used by the second cue a name under its bank, as if the bank had been read.
    s.e.bank_sounds[{0, 2}] = {{11, "Gate"}};
    const auto pixels = draw(s, "studio_events_page");

    // The first cue's frame: its outline runs down the page's right edge
    // beside the cue's rows.
    ImGuiWindow* side = s.gui.window(ui::kSidePanel);
    ASSERT_NE(side, nullptr);
    // The page is drawn in a child window of the side panel, whose content edge is where the cue's
    // frame ends.
    const ImGuiWindow* page = s.gui.children(side).at(0);
    const uint32_t right = uint32_t(page->Pos.x + page->ContentRegionRect.Max.x - page->Pos.x);
    size_t rows = 0;
    for (uint32_t y = uint32_t(page->Pos.y); y < uint32_t(page->Pos.y + page->Size.y) && y < kHeight; ++y) {
        bool edge = false;
        // A few columns around that edge, since the outline is a thin line; one matching pixel
        // counts the row.
        for (uint32_t x = right - 3; x <= right + 1 && !edge; ++x) edge = pixels.near(x, y, {76, 69, 56, 255}, 8);
        rows += edge;
    }
    // More rows than a stray line or a letter of that colour could give: the outline has to run
    // down beside the cue.
    EXPECT_GT(rows, 120u) << right;
}

TEST_F(GlStudioWindow, TheMapViewShowsTileImagesOrnamentsAndTheSelectedRoute) {
    constexpr uint32_t kWidth = 640, kHeight = 480;
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
    View v;
    v.at = {0, 0};
    v.size = {float(kWidth), float(kHeight)};
    // The display has to shrink with the texture, or the picture would be laid out for the
    // harness's 1280 by 720.
    v.gui.io().DisplaySize = v.size;
    Editor& e = v.e;
    auto& map = e.project.mission.map;
    for (int x = 0; x < 32; ++x) map[size_t(4 * 32 + x)].ground = 0xFF;  // row 4 empty
    // The top bits 0x80 are two quarter turns; the quad check below relies on them.
    set_ground(e, 6, 6, 1 | 0x80);
    map[15 * 32 + 15].ornament = 10;
    auto& player = e.project.mission.placements.at(0);
    player.point = {10, 10};
    // The line runs along row 10 from column 10 to column 20, so cell (15, 10) is crossed at its
    // centre, clear of both ends.
    player.route = {{{10, 10}, 0, 0}, {{20, 10}, 1, 0}};
    v.gui.make_current();
    auto painter = renderer::overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    renderer::overlay::TextureChanges changes{true, {}, {}};
    // Adds the tile pictures to the changes that already ask for the fonts, so one upload brings
    // both.
    e.prepare_textures(changes);
    ASSERT_GE(e.tile_textures.size(), 2u);
    ASSERT_TRUE(e.tile_textures[0] && e.tile_textures[1]);
    std::vector<renderer::overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, changes);
    // The view finds the painter's textures through the context's user data, so this has to be set
    // before the frames that use the pictures.
    renderer::overlay::Gallery gallery{&changes, &*painter};
    v.gui.io().UserData = &gallery;
    ImGui::SetCurrentContext(nullptr);
    v.frame();
    v.frame();
    v.gui.make_current();
    frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("studio_map_view");
    // The gallery is a local of this test; the context must not keep a pointer to it.
    v.gui.io().UserData = nullptr;

    const auto centre_of = [&](int x, int y) {
        const ImVec2 c = v.cell_centre(x, y);
        return std::array<uint32_t, 2>{uint32_t(c.x), uint32_t(c.y)};
    };
    // A tile's image fills its cell: the cell's mean colour is its
    // picture's (the pictures are fine patterns).
    const auto image_mean = [&](size_t tile) {
        std::array<double, 3> sum{};
        size_t n = 0;
        for (const auto& [id, image] : changes.set)
            if (id == *e.tile_textures[tile])
                for (size_t i = 0; i + 3 < image.rgba.size(); i += 4, ++n)
                    for (size_t k = 0; k < 3; ++k) sum[k] += image.rgba[i + k];
        EXPECT_GT(n, 0u) << "no image for tile " << tile;
        for (double& v : sum) v /= double(std::max<size_t>(n, 1));
        return sum;
    };
    const auto cell_mean = [&](int x, int y) {
        const viewport::Grid g = v.grid();
        std::array<double, 3> sum{};
        size_t n = 0;
        // Leaves out a margin along the cell's sides, so that grid lines and neighbouring cells do
        // not enter the mean.
        for (uint32_t py = uint32_t(g.origin.y + float(y) * g.cell + 2); py < uint32_t(g.origin.y + float(y + 1) * g.cell - 1); ++py)
            for (uint32_t px = uint32_t(g.origin.x + float(x) * g.cell + 2); px < uint32_t(g.origin.x + float(x + 1) * g.cell - 1);
                 ++px, ++n)
                for (size_t k = 0; k < 3; ++k) sum[k] += pixels.at(px, py)[k];
        for (double& c : sum) c /= double(std::max<size_t>(n, 1));
        return sum;
    };
    // Two cells far apart with tile 0, and the half-turned tile 1: turning moves the pixels about
    // but leaves their mean.
    for (const auto& [x, y, tile] : {std::array<int, 3>{2, 2, 0}, {28, 25, 0}, {6, 6, 1}}) {
        const auto want = image_mean(size_t(tile)), got = cell_mean(x, y);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 16.0) << x << ", " << y << " channel " << k;
    }
    // The half-turned tile's quad (its corners in order from the top left)
    // shows its picture's bottom-right corner first, then bottom-left.
    {
        const viewport::Grid g = v.grid();
        const ImVec2 corner(g.origin.x + 6 * g.cell, g.origin.y + 6 * g.cell);
        const auto& vertices = v.gui.window(View::kHost)->DrawList->VtxBuffer;
        bool found = false;
        // Looks at pairs of neighbouring vertices, as the first two corners of a quad follow each
        // other in the buffer.
        for (int i = 0; i + 1 < vertices.Size; ++i) {
            const ImDrawVert &tl = vertices[i], &tr = vertices[i + 1];
            // Compares exactly, which works because the corner is computed from the same grid the
            // view draws with; the second vertex must lie on the same top edge, further right.
            if (tl.pos.x != corner.x || tl.pos.y != corner.y || tr.pos.y != corner.y || tr.pos.x <= corner.x) continue;
            if (tl.uv.x == tr.uv.x && tl.uv.y == tr.uv.y) continue;  // a plain fill
            found = true;
            EXPECT_EQ((std::array<float, 4>{tl.uv.x, tl.uv.y, tr.uv.x, tr.uv.y}), (std::array<float, 4>{1, 1, 0, 1}));
        }
        EXPECT_TRUE(found);
    }
    const auto [ex, ey] = centre_of(12, 4);
    // Row 4 was emptied above, so this is the plain colour of an empty cell.
    EXPECT_TRUE(pixels.near(ex, ey, {38, 52, 51, 255}, 2));
    const auto [ox, oy] = centre_of(15, 15);
    EXPECT_TRUE(pixels.near(ox, oy, {230, 165, 72, 255}, 2));
    const auto [rx, ry] = centre_of(15, 10);
    // Gold is the route of the selected character, here the player, who is selected from the
    // start.
    EXPECT_TRUE(pixels.near(rx, ry, {255, 215, 0, 255}, 2));
    // Outside the map: the background.
    EXPECT_TRUE(pixels.near(4, 4, {15, 20, 26, 255}, 2));
    v.gui.make_current();  // the painter goes with the context it was made in
}

}  // namespace
}  // namespace morvek_pc::level_editor
