// The open tile-mission editor in the in-game layout: its keyboard
// shortcuts as the layout's step applies them, and the request it hands on
// exactly once.
#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <vector>

#include "assets/game/game_assets.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/trial/editor.h"
#include "pc/window/overlay.h"
#include "pc/window/overlay/layout.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::trial {
namespace {

namespace mission = morvek_assets::trial::mission;
using morvek_test::GuiHarness;

// A test's whole setting, whose member order matters: the folder is made before the editor whose
// path lies in it and is removed after it, and `settings` stands before `record`, which keeps its
// address. A world stays where it was made, since the bodies it hands out capture `this`.
struct KeysWorld {
    morvek_test::TempDir dir;
    Editor editor = Editor::create(dir / "trials.json").value();
    GuiHarness gui{1280, 720};
    settings::Settings settings;
    settings::menu::Menu settings_window;
    window::overlay::Record record{&settings};
    // It grows by one per frame run, so a tap adds two entries: the frame of the press, then that
    // of the release.
    std::vector<std::optional<uint8_t>> asked;  // each frame's request

    KeysWorld() {
        const auto entered = editor.enter(morvek_test::trial_disc());
        EXPECT_TRUE(entered.ok()) << entered.error();
    }
    // Returns the drawing of one frame, for the harness to call. The outcome is made afresh inside
    // it, so an entry in `asked` can come from that frame alone and a request handed on twice
    // would be counted twice.
    GuiHarness::Body body() {
        return [this] {
            const window::overlay::Frame frame{false, settings_window, record};
            window::overlay::Extras extras;
            extras.trial = window::overlay::Extras::Trial{&editor, &morvek_test::trial_disc(), nullptr};
            window::overlay::Outcome outcome;
            window::overlay::layout::run(*gui.context(), frame, extras, outcome);
            asked.push_back(outcome.trial_action);
        };
    }
    // A key down for one frame and up in the next, with the modifiers held
    // over both.
    void tap(SDL_Scancode key, bool ctrl = false, bool shift = false) {
        gui.io().KeyCtrl = ctrl;
        gui.io().KeyShift = shift;
        gui.key(key, true);
        gui.frame(body());
        gui.key(key, false);
        gui.frame(body());
        // The modifiers are let go after the second frame, so the next tap starts with none held.
        gui.io().KeyCtrl = gui.io().KeyShift = false;
    }
    // An optional's has_value() adds 0 or 1, so frames without a request do not count.
    size_t requests() const {
        size_t n = 0;
        for (const auto& a : asked) n += a.has_value();
        return n;
    }
    // The map is stored row by row, 32 cells to a row: cell (3, 3) is index 3 * 32 + 3 = 99. A
    // mission must be loaded and both coordinates must lie in 0..31, for nothing is checked here.
    mission::Cell& cell(int x, int z) { return editor.mission->map[size_t(z * 32 + x)]; }
};

TEST(TrialKeys, PlayIsAskedOnceAndTakenOutOfTheEditor) {
    // F5 on any tab; Enter only on the missions list.
    for (const SDL_Scancode key : {SDL_SCANCODE_F5, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        KeysWorld w;
        w.editor.open = true;
        // An idle frame first: it fills asked[0], so the press falls in asked[1] and the release
        // in asked[2]. A count of one then shows that neither the idle frame nor the release asked
        // as well.
        w.gui.frame(w.body());
        w.tap(key);
        ASSERT_EQ(w.requests(), 1u) << key;
        EXPECT_EQ(w.asked[1], std::optional<uint8_t>(uint8_t(Action::Play))) << "in the frame of the press";
        EXPECT_FALSE(w.editor.action.has_value());
    }
    KeysWorld w;
    w.editor.open = true;
    w.editor.tab = Tab::Settings;
    // The same world serves both taps, so the count runs on: still 0 after Enter, then 1 after F5.
    w.tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(w.requests(), 0u) << "Enter plays only from the missions list";
    w.tap(SDL_SCANCODE_F5);
    EXPECT_EQ(w.requests(), 1u);
}

TEST(TrialKeys, TabsWrapBothWays) {
    KeysWorld w;
    w.editor.open = true;
    // From the first tab, Missions, a step back lands on the last, Share; the plain Tab after it
    // wraps forward again.
    w.tap(SDL_SCANCODE_TAB, false, true);
    EXPECT_EQ(w.editor.tab, Tab::Share);
    w.tap(SDL_SCANCODE_TAB);
    EXPECT_EQ(w.editor.tab, Tab::Missions);
    w.tap(SDL_SCANCODE_TAB);
    EXPECT_EQ(w.editor.tab, Tab::Terrain);
    // Ctrl does not change what Tab does.
    w.tap(SDL_SCANCODE_TAB, true);
    EXPECT_EQ(w.editor.tab, Tab::Characters);
}

TEST(TrialKeys, UpAndDownStepThroughTheMissionsOnlyOnTheList) {
    KeysWorld w;
    w.editor.open = true;
    // The steps below count from here: Down gives 1, the first Up gives 0, and the second Up goes
    // past the start to kBuiltIns - 1.
    ASSERT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 0}));
    w.tap(SDL_SCANCODE_DOWN);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 1}));
    w.tap(SDL_SCANCODE_UP);
    w.tap(SDL_SCANCODE_UP);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, kBuiltIns - 1})) << "wrapping round";
    // Entry 0 of the placements is the player's.
    EXPECT_EQ(w.editor.cursor, w.editor.mission->placements[0].point) << "a selection puts the cursor on the player";
    w.editor.tab = Tab::Settings;
    w.tap(SDL_SCANCODE_DOWN);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, kBuiltIns - 1}));
}

TEST(TrialKeys, TheCursorStopsAtTheMapsEdges) {
    struct Case {
        SDL_Scancode key;
        mission::Point from, to;
    };
    // The first four cases start on an edge and must stay there; the last four start one cell
    // inside and must reach it. Together they pin the range 0..31 on both axes, so a cursor that
    // stopped one cell early would fail as well.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, {0, 5}, {0, 5}},   {SDL_SCANCODE_RIGHT, {31, 5}, {31, 5}},
        {SDL_SCANCODE_UP, {5, 0}, {5, 0}},     {SDL_SCANCODE_DOWN, {5, 31}, {5, 31}},
        {SDL_SCANCODE_LEFT, {1, 5}, {0, 5}},   {SDL_SCANCODE_RIGHT, {30, 5}, {31, 5}},
        {SDL_SCANCODE_UP, {5, 1}, {5, 0}},     {SDL_SCANCODE_DOWN, {5, 30}, {5, 31}},
    };
    for (const Tab tab : {Tab::Terrain, Tab::Characters, Tab::Patrols}) {
        KeysWorld w;
        w.editor.open = true;
        w.editor.tab = tab;
        for (const Case& c : cases) {
            // The cursor is set before every tap, so no case depends on where the last one ended.
            w.editor.cursor = c.from;
            w.tap(c.key);
            EXPECT_EQ(w.editor.cursor, c.to) << int(tab) << " key " << c.key << " from " << c.from.x << "," << c.from.z;
        }
    }
    // Off the map tabs the arrows leave the cursor alone.
    KeysWorld w;
    w.editor.open = true;
    w.editor.tab = Tab::Share;
    w.editor.cursor = {5, 5};
    w.tap(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(w.editor.cursor, (mission::Point{5, 5}));
}

TEST(TrialKeys, RTurnsTheTileAQuarterAndFourTurnsComeBack) {
    KeysWorld w;
    w.editor.open = true;
    w.editor.tab = Tab::Characters;
    // Starting at 1 rather than 0 puts the wrap from 3 to 0 in the middle of the four turns.
    w.editor.rotation = 1;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        w.tap(SDL_SCANCODE_R);
        seen.push_back(w.editor.rotation);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 0, 1}));
    w.editor.tab = Tab::Missions;
    w.tap(SDL_SCANCODE_R);
    EXPECT_EQ(w.editor.rotation, 1) << "only on the map tabs";
}

TEST(TrialKeys, EnterPaintsAndDeleteErasesEachOneUndoState) {
    KeysWorld w;
    w.editor.open = true;
    w.editor.tab = Tab::Terrain;
    w.editor.layer = Layer::Ground;
    w.editor.cursor = {3, 3};
    const uint8_t was = w.cell(3, 3).ground;
    // The low six bits of a ground byte are the tile and the top two its quarter turns. The brush
    // is picked to differ from the tile already there, so painting must change the cell: over tile
    // 0 it is 1, over any other tile 0.
    w.editor.brush = uint8_t(was & 63) == 0 ? 1 : 0;
    w.editor.rotation = 2;
    w.tap(SDL_SCANCODE_RETURN);
    // Two quarter turns give 2 * 64 = 128, so the byte is 128 with brush 0 and 129 with brush 1.
    EXPECT_EQ(w.cell(3, 3).ground, uint8_t(2 * 64 + w.editor.brush)) << w.editor.status;
    EXPECT_EQ(w.editor.undo.size(), 1u);
    EXPECT_FALSE(w.editor.stroke.has_value()) << "the edit is applied at once";
    // Painting on a built-in mission moves the selection to the draft.
    EXPECT_EQ(w.editor.selection.origin, Origin::Draft);

    w.tap(SDL_SCANCODE_DELETE);
    // 255 marks a cell without a ground tile.
    EXPECT_EQ(w.cell(3, 3).ground, 255) << w.editor.status;
    ASSERT_EQ(w.editor.undo.size(), 2u);
    EXPECT_FALSE(w.editor.stroke.has_value());
    // An undo state is the mission as it was before the edit, so the newest one still holds the
    // painted tile.
    EXPECT_EQ(w.editor.undo.back().map[3 * 32 + 3].ground, uint8_t(2 * 64 + w.editor.brush));

    // A pointer stroke left pending is committed by the key with its own
    // change, as one state.
    w.editor.cursor = {4, 3};
    // Called directly, this leaves its stroke open. The Delete that follows brings the undo list
    // from 2 to 3, not to 4.
    w.editor.use_cell(false);
    ASSERT_TRUE(w.editor.stroke.has_value());
    w.editor.cursor = {5, 3};
    w.tap(SDL_SCANCODE_DELETE);
    EXPECT_EQ(w.editor.undo.size(), 3u);
    EXPECT_FALSE(w.editor.stroke.has_value());
    EXPECT_EQ(w.cell(5, 3).ground, 255);

    // Locked, the keys change nothing.
    w.editor.unlocked = false;
    w.editor.cursor = {6, 3};
    const uint8_t before = w.cell(6, 3).ground;
    w.tap(SDL_SCANCODE_DELETE);
    EXPECT_EQ(w.cell(6, 3).ground, before);
    // The count is checked beside the cell, because a cell that held 255 already would look the
    // same after an erase.
    EXPECT_EQ(w.editor.undo.size(), 3u);
}

TEST(TrialKeys, CtrlZUndoesAndKeepsTheSelectionInTheMission) {
    KeysWorld w;
    w.editor.open = true;
    mission::Mission empty = *w.editor.mission;
    empty.placements.clear();
    mission::Mission three = *w.editor.mission;
    three.placements.resize(3, three.placements[0]);
    // The list is undone from its back: `three` comes back first, then `empty`.
    w.editor.undo = {empty, three};
    // An index beyond both missions, so each undo has to pull it in: 7 becomes 2 with three
    // entries and 0 with none.
    w.editor.selected = 7;
    w.tap(SDL_SCANCODE_Z);
    EXPECT_EQ(w.editor.undo.size(), 2u) << "Z alone is no undo";
    w.tap(SDL_SCANCODE_Z, true);
    EXPECT_EQ(w.editor.mission->placements.size(), 3u);
    EXPECT_EQ(w.editor.selected, 2u) << "the last entry";
    w.tap(SDL_SCANCODE_Z, true);
    EXPECT_TRUE(w.editor.mission->placements.empty());
    EXPECT_EQ(w.editor.selected, 0u) << "no entry: index 0";
    w.tap(SDL_SCANCODE_Z, true);
    EXPECT_TRUE(w.editor.mission->placements.empty()) << "an empty list changes nothing";
}

TEST(TrialKeys, AFieldBeingTypedInTakesTheKeys) {
    KeysWorld w;
    w.editor.open = true;
    w.editor.tab = Tab::Settings;
    const std::string title = w.editor.mission->title;
    // Into the title box: a click on it, sought over the form.
    w.gui.frame(w.body());
    bool typing = false;
    // Clicks down the column x = 300 in steps of 4 pixels, and stops at the first one after which
    // ImGui wants text input.
    for (float y = 80; y < 400 && !typing; y += 4) {
        w.gui.click(ImVec2(300, y), w.body());
        typing = w.gui.io().WantTextInput;
    }
    ASSERT_TRUE(typing) << "no text box on the settings tab";
    // ImGui takes typed text apart from key presses, so the letter is queued here and the tap
    // below sends only the key.
    w.gui.io().AddInputCharacter('r');
    w.tap(SDL_SCANCODE_R);
    w.tap(SDL_SCANCODE_TAB);
    w.tap(SDL_SCANCODE_F5);
    EXPECT_EQ(w.editor.tab, Tab::Settings);
    EXPECT_EQ(w.requests(), 0u);
    EXPECT_TRUE(w.gui.io().WantTextInput) << "Tab stays in the box";
    EXPECT_NE(w.editor.mission->title, title);
    EXPECT_TRUE(w.editor.mission->title.ends_with("r")) << "the letter went into the field";
}

TEST(TrialKeys, NothingIsAskedWhileTheEditorIsClosed) {
    KeysWorld w;
    w.editor.open = false;
    // A request set beforehand; the two frames of the tap must neither hand it on nor clear it.
    w.editor.action = Action::Preview;
    w.tap(SDL_SCANCODE_F5);
    EXPECT_EQ(w.requests(), 0u);
    EXPECT_EQ(w.editor.action, Action::Preview) << "the closed editor keeps it";
    EXPECT_EQ(w.gui.window(kWindowName), nullptr);
    w.editor.open = true;
    w.gui.frame(w.body());
    // The first frame with the editor open hands on the request that had waited.
    EXPECT_EQ(w.asked.back(), std::optional<uint8_t>(uint8_t(Action::Preview)));
    ImGuiWindow* window = w.gui.window(kWindowName);
    ASSERT_NE(window, nullptr);
    // The window fills the display that the harness was given, 1280 by 720.
    EXPECT_EQ(window->Size.x, 1280);
    EXPECT_EQ(window->Size.y, 720);
}

}  // namespace
}  // namespace morvek_pc::trial
