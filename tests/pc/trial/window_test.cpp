// The tile-mission editor's window on a headless GUI: the map's shapes and
// colours, the pointer's tools and the lock, the toolbar's undo, and the
// exchange of missions as files, memory-card blocks and share codes; one
// frame drawn through the real painter into a PNG.
#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "pc/modal/quit.h"
#include "pc/startup/dialogs.h"
#include "pc/trial/editor.h"
#include "pc/trial/grid.h"
#include "pc/trial/library.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::trial {
namespace {

namespace fs = std::filesystem;
namespace mission = morvek_assets::trial::mission;
using mission::Mission;
using mission::Objective;
using morvek_test::GuiHarness;

const morvek_assets::game::GameAssets& window_disc() { return morvek_test::trial_disc(); }

// Answers the file dialogs with set paths; none cancels.
struct Dialogs final : startup::Dialogs {
    // A test sets these before it presses a button. They are handed back as the user's answer, and
    // nothing is opened or written here.
    std::optional<fs::path> open, save;
    // The counts tell a dialog that was shown and cancelled from one that was never asked for,
    // since neither changes the mission.
    int opened = 0, saved = 0;
    void message_box(std::string_view, std::string_view, startup::BoxLevel) override {}
    using startup::Dialogs::open_file;
    // An override hides the base's other overloads of the same name, hence the using line above.
    // The checks here also pin down what the editor offers: one filter that covers both kinds of
    // file.
    morvek_assets::Result<std::optional<fs::path>> open_file(std::string_view,
                                                             std::span<const startup::FileFilter> filters) override {
        ++opened;
        EXPECT_EQ(filters.size(), 1u);
        const startup::FileFilter& f = filters.front();
        EXPECT_EQ(f.name, "Morvek mission");
        EXPECT_EQ(f.extensions, (std::vector<std::string>{"msn", "mcs"}));
        return open;
    }
    // Saving offers the one extension msn, although opening accepts mcs as well, and it suggests a
    // fixed name.
    morvek_assets::Result<std::optional<fs::path>> save_file(std::string_view, const startup::FileFilter& f,
                                                            std::string_view suggested) override {
        ++saved;
        EXPECT_EQ(f.extensions, (std::vector<std::string>{"msn"}));
        EXPECT_EQ(suggested, "mission.msn");
        return save;
    }
};

// An editor with its own temporary library, drawn in a window that fills the display. The helpers
// find widgets as a user would, by moving the pointer and running frames, so the tests hold no
// fixed positions of buttons.
struct WindowWorld {
    morvek_test::TempDir dir;
    // The library's path lies in dir, so dir must be declared first: members are built in this
    // order and destroyed in reverse, and the folder is there for the editor's whole life.
    Editor editor = Editor::create(dir / "trials.json").value();
    Dialogs dialogs;
    GuiHarness gui;

    explicit WindowWorld(float width = 1280, float height = 720, GuiHarness::Fonts fonts = GuiHarness::kDefaultFont)
        : gui(width, height, fonts) {
        // Entering gives the editor its mission and theme. The check is not fatal because the
        // ASSERT macros cannot return from a constructor.
        const auto entered = editor.enter(window_disc());
        EXPECT_TRUE(entered.ok()) << entered.error();
    }
    // The window covers the display from (0, 0) and has no title bar, so the rows that find and
    // press take are display rows. Its name is the one window() looks up.
    GuiHarness::Body body() {
        return [this] {
            const ImVec2 size = ImGui::GetIO().DisplaySize;
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("Tile editor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            editor.content(*gui.context(), window_disc(), dialogs);
            ImGui::End();
        };
    }
    ImGuiWindow* window() { return gui.window("Tile editor"); }
    // A widget of the window (outside child windows) found by moving over
    // the band of rows [top, bottom).
    // The child window whose name holds `part`.
    ImGuiWindow* child(const char* part) {
        // Dear ImGui puts the parent's name before a child's and an id after it, so the name is
        // searched for the part and not compared whole.
        for (ImGuiWindow* c : gui.children(window()))
            if (std::string(c->Name).find(part) != std::string::npos) return c;
        return nullptr;
    }
    // Computes the id the label has in the holder, then moves the pointer over the band until that
    // id is hovered. Empty means that no such widget was met, which several tests use to show that
    // a button is absent. A widget under a pushed id has another hash and needs find_row.
    std::optional<ImVec2> find(const char* label, float top, float bottom, const char* in = nullptr) {
        // One frame first, so that the windows exist and the layout matches what the test has just
        // changed.
        gui.frame(body());
        ImGuiWindow* holder = in ? child(in) : window();
        if (!holder) return std::nullopt;
        const ImGuiID id = GuiHarness::id(holder, label);
        // Where it was last time, while the rows above stay as they were.
        if (const auto seen = found.find(label); seen != found.end()) {
            gui.frame(body(), seen->second);
            if (gui.context()->HoveredId == id) return seen->second;
        }
        const float left = std::max(holder->Pos.x, 0.0f) + 2, right = holder->Pos.x + holder->Size.x;
        // Steps of 4 by 10 points are fine enough for buttons and boxes. Each step costs a whole
        // frame, so callers keep the band narrow where they can.
        for (float y = std::max(top, holder->Pos.y); y < bottom; y += 4)
            for (float x = left; x < right; x += 10) {
                gui.frame(body(), ImVec2(x, y));
                if (gui.context()->HoveredId == id) return found[label] = ImVec2(x, y);
            }
        return std::nullopt;
    }
    // A widget of a child window under a pushed index, found as `find` does.
    std::optional<ImVec2> find_row(const char* part, int index, const char* label) {
        gui.frame(body());
        ImGuiWindow* holder = child(part);
        if (!holder) return std::nullopt;
        // Rows of a list share their labels and differ by the pushed index. The hash is therefore
        // built in two steps, the index with the window's id as seed, then the label.
        const ImGuiID id = ImHashStr(label, 0, ImHashData(&index, sizeof(index), holder->ID));
        // Covers the whole child window in finer steps than find and remembers nothing, because
        // the rows shift when an entry is removed.
        for (float y = holder->Pos.y + 1; y < holder->Pos.y + holder->Size.y; y += 3)
            for (float x = holder->Pos.x + 1; x < holder->Pos.x + holder->Size.x; x += 6) {
                gui.frame(body(), ImVec2(x, y));
                if (gui.context()->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }
    // Places found so far, kept by label alone. The same label in another window would share the
    // entry, which the id check in find catches.
    std::map<std::string, ImVec2> found;
    bool enabled(ImVec2 at) {
        gui.frame(body(), at);
        // Dear ImGui reports a disabled widget as hovered and marks it in this flag. The point
        // should come from find, since an empty spot has no disabled widget and would read as
        // enabled.
        return !gui.context()->HoveredIdDisabled;
    }
    void press(const char* label, float top, float bottom) {
        const auto at = find(label, top, bottom);
        // A fatal check in a helper leaves the helper only. The test that called press goes on,
        // and its own checks then fail as well.
        ASSERT_TRUE(at) << label;
        gui.click(*at, body());
    }
    // The map's corner and cell size from its first drawn cell.
    struct Map {
        ImVec2 origin;
        float cell = 0;
        // With the corner at x = 100 and cells of 16 points, column 3 has its centre at 100 + 3.5
        // * 16 = 156.
        ImVec2 centre(int x, int z) const { return ImVec2(origin.x + (x + 0.5f) * cell, origin.y + (z + 0.5f) * cell); }
    };
    // Whether the pointer at `at` is over the map: the cursor follows it.
    bool over_map(ImVec2 at) {
        // The cursor is parked on the last cell and counts as moved if the frame puts it
        // elsewhere. Cell (31, 31) itself thus reads as outside, which does not matter to map(),
        // since it probes along the row and column of its first hit from the top left. The old
        // cursor is put back, so measuring leaves the editor as it was.
        const mission::Point before = editor.cursor;
        editor.cursor = {31, 31};
        gui.frame(body(), at);
        const bool over = editor.cursor != mission::Point{31, 31};
        editor.cursor = before;
        return over;
    }
    // Finds one point on the map with a coarse scan, walks outward from it point by point to the
    // left, top and right edges, and divides the width by the 32 columns. The height is not
    // measured, as the cells are taken to be square.
    std::optional<Map> map() {
        // The table of the map's columns settles its widths in a new window's
        // first frames.
        for (int i = 0; i < 3; ++i) gui.frame(body());
        const ImVec2 size = gui.io().DisplaySize;
        std::optional<ImVec2> hit;
        // The scan stays in the left half of the display, where the map is drawn.
        for (float y = 2; y < size.y && !hit; y += 16)
            for (float x = 2; x < size.x / 2 && !hit; x += 16)
                if (over_map(ImVec2(x, y))) hit = ImVec2(x, y);
        if (!hit) return std::nullopt;
        float left = hit->x, top = hit->y, right = hit->x;
        while (over_map(ImVec2(left - 1, hit->y))) left -= 1;
        while (over_map(ImVec2(hit->x, top - 1))) top -= 1;
        while (over_map(ImVec2(right + 1, hit->y))) right += 1;
        // A frame without a pointer position takes the pointer off the map, so the cursor stays
        // put in what the test draws next.
        gui.frame(body());
        // The right edge is the last point still inside, hence the added 1: from 10 to 425 are 416
        // points, or 13 for each of the 32 cells.
        return Map{ImVec2(std::floor(left), std::floor(top)), (std::floor(right) + 1 - std::floor(left)) / 32};
    }
    // Gathers the quads of the window's own draw list. What its child windows draw is not
    // included.
    std::vector<GuiHarness::Quad> quads() {
        std::vector<GuiHarness::Quad> out;
        for (const auto& command : GuiHarness::commands(*window()->DrawList))
            out.insert(out.end(), command.quads.begin(), command.quads.end());
        return out;
    }
};

// A draft of theme 0 with a wall, a ledge, a pit, water and a trap.
Mission sample() {
    Mission m = Mission::create(0, Objective::Assassinate, 30).value();
    // Cells are stored row by row, 32 to a row: 2 * 32 + 3 = 67 is column 3 of row 2. The four
    // special grounds stand side by side in row 2, which the label test below uses to look at a
    // single row.
    m.map[2 * 32 + 2].ground = morvek_test::kTrialWall;
    m.map[2 * 32 + 3].ground = morvek_test::kTrialLedge2;
    m.map[2 * 32 + 4].ground = morvek_test::kTrialPit;
    m.map[2 * 32 + 5].ground = morvek_test::kTrialWater;
    m.map[4 * 32 + 4].ornament = uint8_t(morvek_test::kTrialCover | 0x40);  // a disguised cover, turned once
    // Two cells to the right of the trap, so that the two marker colours can be sampled apart.
    m.map[4 * 32 + 6].ornament = morvek_test::kTrialPlain;
    return m;
}

// The comparison is exact, alpha included, so a colour drawn with another opacity does not count.
bool has_quad_of(const std::vector<GuiHarness::Quad>& quads, ImU32 colour) {
    for (const auto& q : quads)
        if (q.color == colour) return true;
    return false;
}

TEST(TrialWindow, TheMapDrawsKindsMarkersAndCharacters) {
    WindowWorld w;
    ASSERT_TRUE(w.editor.select(sample(), Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Terrain;
    const auto map = w.map();
    ASSERT_TRUE(map);
    // Height labels appear from 13 points a cell, so the default window must give the map at least
    // that much.
    EXPECT_GE(map->cell, 13.0f);
    const auto quads = w.quads();
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(70, 70, 85, 255))) << "the wall";
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(12, 12, 18, 255))) << "the pit";
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(40, 85, 145, 255))) << "the water";
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(255, 165, 0, 255))) << "the trap's marker";
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(144, 238, 144, 255))) << "the plain ornament's marker";
    // The sample places no characters. These two labels come from the ones Mission::create gives
    // to this objective.
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(173, 216, 230, 255))) << "the player's label";
    EXPECT_TRUE(has_quad_of(quads, IM_COL32(255, 215, 0, 255))) << "the target's label";
    const std::string text = w.gui.text(w.body());
    // The cursor starts at 16, 18, and the probing in map() has put it back there, so the hint
    // line still names that tile.
    EXPECT_NE(text.find("Tile 16, 18 · ground layer · arrows move · Enter places · R rotates"), std::string::npos)
        << text;
    // The sample sets no title, so the heading shows the default one, followed by the names of its
    // theme and objective.
    EXPECT_NE(text.find("New mission · Dojo · Assassinate the target"), std::string::npos);
}

TEST(TrialWindow, HeightLabelsNeedCellsOfThirteenPoints) {
    // Heights 3 and 7 share the label 2, and heights without a label give an empty string and not
    // null.
    EXPECT_STREQ(grid::height_label(8), "W");
    EXPECT_STREQ(grid::height_label(3), "2");
    EXPECT_STREQ(grid::height_label(7), "2");
    EXPECT_STREQ(grid::height_label(1), "");
    EXPECT_STREQ(grid::height_label(9), "");
    const Mission m = sample();
    const auto& theme = morvek_test::trial_theme();
    // One size on each side of the limit: at 12 points the labels are left out, at 13 they are
    // drawn.
    for (const float cell : {12.0f, 13.0f}) {
        GuiHarness gui(600, 600);
        std::vector<GuiHarness::Quad> white;
        gui.frame([&] {
            grid::View view;
            view.mission = &m;
            view.theme = &theme;
            // Parks the cursor in the far corner, so its white outline cannot be counted among the
            // glyphs of row 2.
            view.cursor = {31, 31};
            grid::draw(*ImGui::GetBackgroundDrawList(), nullptr, 0, 0, 32 * cell, view);
        });
        // Glyphs in white inside the wall's and the ledge's cells.
        size_t glyphs = 0;
        // Counts white quads that lie wholly within row 2 and are narrower than a cell. The wall
        // gives W and the ledge gives 2, while the pit and the water beside them add nothing, so
        // the larger size yields exactly two.
        for (const auto& command : gui.background())
            for (const auto& q : command.quads)
                if (q.color == IM_COL32(255, 255, 255, 255) && q.max.y <= 3 * cell && q.min.y >= 2 * cell &&
                    q.max.x - q.min.x < cell)
                    ++glyphs;
        if (cell < 13)
            EXPECT_EQ(glyphs, 0u);
        else
            EXPECT_EQ(glyphs, 2u) << "W and 2";
    }
}

TEST(TrialWindow, ADragPaintsEachCrossedCellAsOneUndoStep) {
    WindowWorld w;
    w.editor.tab = Tab::Terrain;
    w.editor.brush = morvek_test::kTrialLedge2;
    const auto map = w.map();
    ASSERT_TRUE(map);
    // The pointer first rests on the cell with the button up, so that the next frame is a new
    // press that starts on the map.
    w.gui.frame(w.body(), map->centre(3, 5));
    // The button stays down over three cells, and one frame is run in each. The release that
    // follows ends the stroke.
    for (int x = 3; x <= 5; ++x) w.gui.frame(w.body(), map->centre(x, 5), true);
    w.gui.frame(w.body(), map->centre(5, 5), false);
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(w.editor.mission->map[5 * 32 + x].ground, morvek_test::kTrialLedge2) << x;
    // The cell after the last one crossed keeps the ground a new mission starts with.
    EXPECT_EQ(w.editor.mission->map[5 * 32 + 6].ground, morvek_test::kTrialGround);
    // Three painted cells make one undo state, because the state belongs to the stroke and not to
    // the cell.
    EXPECT_EQ(w.editor.undo.size(), 1u);
    EXPECT_FALSE(w.editor.stroke);
    EXPECT_EQ(w.editor.selection.origin, Origin::Draft);
    // The right button erases: the ground layer empties.
    w.gui.frame(w.body(), map->centre(3, 5));
    // The button argument of frame drives the left button, so the right one is set in the input
    // state directly, for one frame.
    w.gui.io().MouseDown[1] = true;
    w.gui.frame(w.body(), map->centre(3, 5));
    w.gui.io().MouseDown[1] = false;
    w.gui.frame(w.body(), map->centre(3, 5));
    // 0xFF is the value of an empty cell.
    EXPECT_EQ(w.editor.mission->map[5 * 32 + 3].ground, 0xFF);
    EXPECT_EQ(w.editor.undo.size(), 2u);
    // The toolbar's undo is enabled while there are states.
    const auto undo = w.find("Undo  Ctrl+Z", 0, 30);
    ASSERT_TRUE(undo);
    EXPECT_TRUE(w.enabled(*undo));
    // Two clicks take back the erasing and then the drag. The button stays in its place, so the
    // point found once serves for both clicks and for the check that it is now disabled.
    w.gui.click(*undo, w.body());
    w.gui.click(*undo, w.body());
    EXPECT_TRUE(w.editor.undo.empty());
    EXPECT_FALSE(w.enabled(*undo));
}

TEST(TrialWindow, ALockedMissionMovesTheCursorOnlyUntilUnlocked) {
    WindowWorld w;
    Mission locked = sample();
    locked.password = "abc";
    // Selecting a mission that has a password leaves it locked.
    ASSERT_TRUE(w.editor.select(locked, Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Terrain;
    const auto map = w.map();
    ASSERT_TRUE(map);
    w.gui.click(map->centre(8, 9), w.body());
    EXPECT_EQ(w.editor.cursor, (mission::Point{8, 9}));
    // The click moved the cursor, yet the mission compares equal in every part, so no brush was
    // applied.
    EXPECT_EQ(*w.editor.mission, locked);
    EXPECT_NE(w.gui.text(w.body()).find("Editing is password protected"), std::string::npos);

    // The label begins with ##, which Dear ImGui hides but still uses for the id, so the box can
    // be found although it shows no name.
    const auto box = w.find("##trial-unlock", 0, 120);
    ASSERT_TRUE(box);
    // Typed into the masked box: a wrong text.
    w.gui.click(*box, w.body());
    // Queued characters go to the active field, so the click that activates it has to come first.
    // The two frames let the field take them in.
    w.gui.io().AddInputCharactersUTF8("abd");
    w.gui.frame(w.body());
    w.gui.frame(w.body());
    EXPECT_EQ(w.editor.password_entry, "abd");
    w.press("Unlock", 0, 120);
    // A refusal leaves a message and keeps the lock. The matching password below clears the
    // message again.
    EXPECT_EQ(w.editor.status, "Incorrect mission password");
    EXPECT_FALSE(w.editor.unlocked);
    // The right one, byte for byte.
    w.editor.password_entry = "abc";
    w.press("Unlock", 0, 120);
    EXPECT_TRUE(w.editor.unlocked);
    EXPECT_EQ(w.editor.status, "");
    // Measured again, because the rows above the map can change once the unlock box has gone and
    // the old corner may no longer fit.
    const auto after = w.map();
    ASSERT_TRUE(after);
    w.editor.brush = morvek_test::kTrialLedge2;
    w.gui.click(after->centre(8, 9), w.body());
    EXPECT_NE(*w.editor.mission, locked) << "editing works";
}

// Escape in a text field leaves it with what was typed, also what was typed
// in the frame that reads the Escape: the field would put its old text back.
TEST(TrialWindow, EscapeLeavesATextFieldWithWhatWasTyped) {
    WindowWorld w;
    // Dear ImGui reads Escape through this table. Without the entry, the scancode sent below would
    // mean nothing to the text field.
    w.gui.io().KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    Mission locked = sample();
    locked.password = "abc";
    ASSERT_TRUE(w.editor.select(locked, Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Terrain;
    const auto box = w.find("##trial-unlock", 0, 120);
    ASSERT_TRUE(box);
    w.gui.click(*box, w.body());
    w.gui.io().AddInputCharactersUTF8("ab");
    w.gui.frame(w.body());
    // Shows that the field really is active, so that the check after Escape has something to lose.
    ASSERT_TRUE(w.gui.io().WantTextInput);
    // The last character and the key arrive in the same frame. That frame is the hard case, since
    // the text must be stored before the field gives up its focus.
    w.gui.io().AddInputCharactersUTF8("d");
    w.gui.key(SDL_SCANCODE_ESCAPE, true);
    w.gui.frame(w.body());
    w.gui.key(SDL_SCANCODE_ESCAPE, false);
    w.gui.frame(w.body());
    EXPECT_FALSE(w.gui.io().WantTextInput) << "the field is left";
    // All three characters are there: the two from the earlier frame and the one that came
    // together with Escape.
    EXPECT_EQ(w.editor.password_entry, "abd");
}

TEST(TrialWindow, ReplacingIsForOrdinaryCharactersAndTheTargetOnly) {
    struct Case {
        Objective objective;
        size_t selected;
        bool enabled;
    };
    // Index 0 is the player. Index 1 is the lord or the herb in the refused cases, and the
    // princess stands at index 2. The target at index 1 may be replaced, and so may the character
    // added below, which is index 2 after the player and the lord.
    const Case cases[] = {
        {Objective::ReachLord, 0, false},        {Objective::ReachLord, 1, false},
        {Objective::FindHerb, 1, false},         {Objective::ProtectPrincess, 2, false},
        {Objective::Assassinate, 1, true},       {Objective::EliminateEnemies, 1, true},
        {Objective::ReachLord, 2, true},
    };
    for (const Case& c : cases) {
        WindowWorld w(1280, 900);
        Mission m = Mission::create(0, c.objective, 30).value();
        // Adds an ordinary character behind the ones the objective brings, so each case has at
        // least one besides them.
        ASSERT_TRUE(morvek_assets::trial::editing::add_actor(m, *w.editor.theme, 3, 3, 30).ok());
        ASSERT_TRUE(w.editor.select(m, Origin::Draft, 0, window_disc()).ok());
        w.editor.tab = Tab::Characters;
        w.editor.selected = c.selected;
        // The button lives in a child window, so its id is hashed from that window. It is found
        // even when disabled, which lets the test tell disabled from missing.
        const auto at = w.find("Replace selected character", 60, 600, "trial-tools");
        ASSERT_TRUE(at) << int(c.objective) << " " << c.selected;
        EXPECT_EQ(w.enabled(*at), c.enabled) << int(c.objective) << " " << c.selected;
    }
}

// ---------------------------------------------------------------------------
// Exchange

TEST(TrialExchange, ImportsAnMsnAndBothFormsOfBlock) {
    Mission m = sample();
    m.title = "Shared";
    const std::vector<uint8_t> msn = m.encode().value();
    // Both blocks are 8192 bytes. One starts with the letters SC and holds the mission from byte
    // 512, the other holds it from byte 0. The first bytes decide where the mission is read, and
    // with the header it ends at 512 + 7484 = 7996, within the block.
    std::vector<uint8_t> with_header(8192, 0), bare(8192, 0);
    with_header[0] = 'S';
    with_header[1] = 'C';
    std::copy(msn.begin(), msn.end(), with_header.begin() + 512);
    std::copy(msn.begin(), msn.end(), bare.begin());
    const std::vector<const std::vector<uint8_t>*> forms = {&msn, &with_header, &bare};
    for (const std::vector<uint8_t>* bytes : forms) {
        // A new editor for each form, on the Share tab, so that the move to the Missions tab is
        // seen to come from the import.
        WindowWorld w;
        w.editor.tab = Tab::Share;
        EXPECT_TRUE(w.editor.import(*bytes, window_disc()).ok());
        EXPECT_EQ(w.editor.mission->title, "Shared");
        EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
        EXPECT_EQ(w.editor.tab, Tab::Missions);
        EXPECT_EQ(w.editor.status, "Imported mission. Use Save to keep a copy in your library.");
    }
    WindowWorld w;
    auto longer = msn;
    longer.push_back(0);
    // One byte more than a plain mission, 7485 in all, fits none of the forms. Searching from
    // position 0 and asking for 0 tests that the message starts with this text, whatever follows
    // it.
    EXPECT_EQ(w.editor.import(longer, window_disc()).error().rfind("Expected a 7484-byte .msn mission, ", 0), 0u);
    // A mission with a password arrives locked.
    m.password = "pw";
    EXPECT_TRUE(w.editor.import(m.encode().value(), window_disc()).ok());
    // The import itself succeeds. The password bars editing and not reading.
    EXPECT_FALSE(w.editor.unlocked);
}

TEST(TrialExchange, FileImportChecksTheSizeAndReadsAtMostOneBytePastIt) {
    WindowWorld w;
    const Mission m = sample();
    const fs::path file = w.dir / "one.msn";
    ASSERT_TRUE(morvek_test::write_bytes(file, m.encode().value()));
    // A cancelled dialog is not an error: the call succeeds and leaves the mission alone.
    EXPECT_TRUE(w.editor.file_import(window_disc(), w.dialogs).ok()) << "cancelled";
    EXPECT_EQ(w.dialogs.opened, 1);
    w.dialogs.open = file;
    EXPECT_TRUE(w.editor.file_import(window_disc(), w.dialogs).ok());
    EXPECT_EQ(*w.editor.mission, m);

    const fs::path big = w.dir / "big.mcs";
    ASSERT_TRUE(morvek_test::write_bytes(big, std::vector<uint8_t>(9000, 1)));
    w.dialogs.open = big;
    // The size is refused with the same message whether it is found through the dialog's path or
    // by the reader on its own.
    EXPECT_EQ(w.editor.file_import(window_disc(), w.dialogs).error(), kNotAMissionFile);
    // A file that has grown past the limit by the time it is read.
    EXPECT_EQ(read_mission_file(big).error(), kNotAMissionFile);
    ASSERT_TRUE(morvek_test::write_bytes(big, std::vector<uint8_t>(8192, 1)));
    // Exactly one block is accepted. The bytes are no mission at all, which shows that this step
    // judges the length and leaves the content to the import.
    EXPECT_EQ(read_mission_file(big)->size(), 8192u);
    // A memory-card manager's save: its directory frame, then the block.
    ASSERT_TRUE(morvek_test::write_bytes(big, std::vector<uint8_t>(8320, 1)));
    // 8320 is a block of 8192 bytes plus a frame of 128. One byte more is refused again below, so
    // this is the upper limit.
    EXPECT_EQ(read_mission_file(big)->size(), 8320u);
    ASSERT_TRUE(morvek_test::write_bytes(big, std::vector<uint8_t>(8321, 1)));
    EXPECT_EQ(read_mission_file(big).error(), kNotAMissionFile);
    w.dialogs.open = w.dir / "missing.msn";
    EXPECT_FALSE(w.editor.file_import(window_disc(), w.dialogs).ok());
    EXPECT_EQ(*w.editor.mission, m) << "a refused import changes nothing";
}

TEST(TrialExchange, SavingFillsTheLibraryToItsLimit) {
    WindowWorld w;
    EXPECT_TRUE(w.editor.save_copy(false).ok());
    // The draft became entry 0 of the library and the selection moved to it, so the next plain
    // save replaces that entry.
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Library, 0}));
    EXPECT_EQ(w.editor.status, "Mission saved in your local library");
    // Loaded again from disk, which shows that the entry was written and not just kept in memory.
    EXPECT_EQ(library::Library::load(w.dir / "trials.json").value().missions.size(), 1u);
    const auto filler = w.editor.library.missions[0];
    // Fills the list in memory up to its limit of 128 with copies of the one valid entry.
    w.editor.library.missions.resize(128, filler);
    w.editor.mission->title = "Changed";
    // A copy would be entry 129, so it is refused and the list stays as it was. A plain save needs
    // no new place and still works on the full library.
    EXPECT_EQ(w.editor.save_copy(true).error(), kLibraryFull);
    EXPECT_EQ(w.editor.library.missions.size(), 128u);
    EXPECT_TRUE(w.editor.save_copy(false).ok()) << "Save replaces the entry";
    EXPECT_EQ(Mission::decode(w.editor.library.missions[0]).value().title, "Changed");
    // Eleven characters: more than the retail form holds.
    w.editor.mission->limits.characters = 20;
    w.editor.mission->placements.resize(11, w.editor.mission->placements.back());
    EXPECT_EQ(w.editor.save_copy(false).error(),
              "Retail .msn export allows 10 characters, 64 ornaments and 64 patrol points. Export a .morvek project "
              "to retain this map.");
}

// The status line keeps its place while empty: the message a button leaves
// does not move the button row under the pointer.
TEST(TrialExchange, AStatusLeavesTheShareButtonsInPlace) {
    WindowWorld w;
    w.editor.tab = Tab::Share;
    // Gives the height of the copy button, or nothing when it is not drawn. Two missing buttons
    // would compare equal, so each result is asserted before the comparison.
    const auto row = [&] {
        w.gui.frame(w.body());
        const GuiHarness::Sweep sweep = w.gui.sweep("Tile editor", w.body());
        const auto button = sweep.find(GuiHarness::id(w.window(), "Copy share code"));
        return button == sweep.end() ? std::optional<float>() : std::optional<float>(button->second.at.y);
    };
    // Measured first with an empty status and then with a text. Nothing else changes in between,
    // so a difference could only come from the status line.
    w.editor.status.clear();
    const std::optional<float> before = row();
    ASSERT_TRUE(before);
    w.editor.status = "Mission share code copied";
    const std::optional<float> after = row();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before);
}

TEST(TrialExchange, ShareCodesCopyAndImportThroughTheTab) {
    WindowWorld w;
    Mission m = sample();
    m.title = "Coded";
    ASSERT_TRUE(w.editor.select(m, Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Share;
    std::string clipboard;
    // The callback is a plain function pointer and cannot capture. The string reaches it through
    // ClipboardUserData, which Dear ImGui passes as the first argument.
    w.gui.io().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    w.gui.io().ClipboardUserData = &clipboard;
    w.press("Copy share code", 0, 200);
    EXPECT_EQ(w.editor.status, "Mission share code copied");
    EXPECT_EQ(w.editor.share_code, library::share(m.encode().value()));
    EXPECT_EQ(clipboard, w.editor.share_code);

    // The code without its prefix. The import accepts both forms, so pasting just the digits works
    // too.
    const std::string digits = w.editor.share_code.substr(library::kSharePrefix.size());
    struct Case {
        const char* name;
        std::string code;
        std::string status;
    };
    std::string spaced = digits;
    spaced.insert(100, "\n");
    // The two refusals differ in length. Cutting one digit makes the code incomplete, while
    // putting a g in its place keeps the length and fails as a digit instead. Each must give its
    // own message.
    const Case cases[] = {
        {"with the prefix", "  " + w.editor.share_code + "\n", "Imported mission. Use Save to keep a copy in your library."},
        {"without", digits, "Imported mission. Use Save to keep a copy in your library."},
        {"one digit short", digits.substr(1), "Paste a complete Morvek mission share code"},
        {"a g", "g" + digits.substr(1), "Invalid mission share code"},
        // Mail and forums wrap a long code: white space inside is dropped.
        {"a line break inside", spaced, "Imported mission. Use Save to keep a copy in your library."},
    };
    for (const Case& c : cases) {
        // Back to a mission with another title, so that the title Coded afterwards can only come
        // from this case's import.
        ASSERT_TRUE(w.editor.select(sample(), Origin::Draft, 0, window_disc()).ok());
        w.editor.tab = Tab::Share;
        w.editor.share_code = c.code;
        w.press("Import pasted code", 0, 200);
        EXPECT_EQ(w.editor.status, c.status) << c.name;
        const bool imported = c.status.rfind("Imported", 0) == 0;
        EXPECT_EQ(w.editor.mission->title == "Coded", imported) << c.name;
        if (imported) { EXPECT_EQ(w.editor.share_code, "") << c.name << ": the box emptied"; }
    }
    // A mission the format cannot hold copies nothing.
    m.title = std::string(32, 'x');
    ASSERT_TRUE(w.editor.select(sample(), Origin::Draft, 0, window_disc()).ok());
    // 32 letters are one byte over the limit of 31, so encoding fails and there is nothing to
    // share.
    w.editor.mission->title = std::string(32, 'x');
    w.editor.tab = Tab::Share;
    clipboard = "before";
    w.press("Copy share code", 0, 200);
    EXPECT_EQ(w.editor.status, "Text must fit 31 Shift-JIS bytes: " + std::string(32, 'x'));
    // The old content is still there: the clipboard is written after the mission has been encoded,
    // not before.
    EXPECT_EQ(clipboard, "before");
}

TEST(TrialExchange, ExportWritesTheEncodedBytesAndACancelWritesNothing) {
    WindowWorld w;
    ASSERT_TRUE(w.editor.select(sample(), Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Share;
    w.press("Export .msn…", 0, 200);
    EXPECT_EQ(w.dialogs.saved, 1);
    // The library file would lie in this folder as well, so an empty folder shows that neither the
    // cancelled export nor selecting a draft has written anything.
    EXPECT_TRUE(morvek_test::folder_names(w.dir.path()).empty());
    w.dialogs.save = w.dir / "out.msn";
    w.press("Export .msn…", 0, 200);
    // The file holds the encoded mission and nothing more, and decoding it gives back an equal
    // mission.
    EXPECT_EQ(morvek_test::read_bytes(w.dir / "out.msn"), w.editor.mission->encode().value());
    EXPECT_EQ(Mission::decode(morvek_test::read_bytes(w.dir / "out.msn")).value(), *w.editor.mission);
}

// ---------------------------------------------------------------------------
// Drawn

class GlTrialWindow : public morvek_test::GlTest {};

TEST_F(GlTrialWindow, TheMapIsDrawnWithItsCursorAndTrapMarker) {
    constexpr uint32_t kWidth = 960, kHeight = 600;
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
    WindowWorld w(kWidth, kHeight);
    ASSERT_TRUE(w.editor.select(sample(), Origin::Draft, 0, window_disc()).ok());
    w.editor.tab = Tab::Terrain;
    // Puts the cursor well away from the markers in row 4, so its outline does not touch the
    // pixels sampled there.
    w.editor.cursor = {10, 10};
    w.gui.make_current();
    auto painter = renderer::overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<renderer::overlay::TextureId> waiting;
    renderer::overlay::TextureChanges changes{true, {}, {}};
    // The editor lists its tile pictures here and the renderer uploads them on the next line. Both
    // must happen before the overlay is drawn, since the draw data refers to them by id.
    w.editor.prepare_textures(changes);
    frame.renderer.update_overlay_textures(*painter, waiting, changes);
    renderer::overlay::Gallery gallery{nullptr, &*painter};
    // The GUI carries the gallery as a bare pointer to a local variable. It is cleared after
    // drawing, as the gallery is destroyed before the harness.
    w.gui.io().UserData = &gallery;
    const auto map = w.map();
    ASSERT_TRUE(map);
    // The pointer away from the map keeps the cursor where it is.
    w.gui.frame(w.body());
    w.gui.make_current();
    frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("trial_editor_terrain");
    w.gui.io().UserData = nullptr;

    // The cursor's white outline on the edge of cell (10, 10).
    const auto edge_x = uint32_t(map->origin.x + 10 * map->cell);
    // Half way down row 10, so the sample meets the cell's vertical edge and not a corner.
    const auto mid_y = uint32_t(map->origin.y + 10.5f * map->cell);
    bool white = false;
    // The edge may fall between two pixels, so the columns on both sides of it count as well.
    for (uint32_t x = edge_x - 1; x <= edge_x + 1; ++x) white = white || pixels.near(x, mid_y, {255, 255, 255, 255}, 8);
    EXPECT_TRUE(white);
    // The trap's marker at the centre of (4, 4) is orange.
    const ImVec2 trap = map->centre(4, 4);
    // The pixel in the middle of the cell must have the marker's own colour, so the marker is
    // opaque and drawn over the tile's picture.
    EXPECT_TRUE(pixels.near(uint32_t(trap.x), uint32_t(trap.y), {255, 165, 0, 255}, 4));
    const ImVec2 plain = map->centre(6, 4);
    EXPECT_TRUE(pixels.near(uint32_t(plain.x), uint32_t(plain.y), {144, 238, 144, 255}, 4));
}

// Remove in the library list drops that entry, moves the selection with
// the rows after it and saves the library; removing the selected entry
// leaves its mission current as the draft.
TEST(TrialMissionsTab, RemoveDropsALibraryEntryAndSavesTheLibrary) {
    WindowWorld w;
    w.editor.tab = Tab::Missions;
    // The entries go straight into the list in memory. The file read back later therefore comes
    // from the Remove button alone.
    for (const char* title : {"First", "Second", "Third"}) {
        Mission m = sample();
        m.title = title;
        w.editor.library.missions.push_back(m.encode().value());
    }
    Mission second = Mission::decode(w.editor.library.missions[1]).value();
    // The middle entry is selected, so that removing the one before it has a selection to move.
    ASSERT_TRUE(w.editor.select(second, Origin::Library, 1, window_disc()).ok());
    for (int i = 0; i < 3; ++i) w.gui.frame(w.body());

    const auto first = w.find_row("trial-library", 0, "Remove");
    ASSERT_TRUE(first) << "no Remove on the first row";
    w.gui.click(*first, w.body());
    ASSERT_EQ(w.editor.library.missions.size(), 2u);
    EXPECT_EQ(Mission::decode(w.editor.library.missions[0]).value().title, "Second");
    // The index falls from 1 to 0 while the mission it names stays the same. Left at 1, the
    // selection would point to the third entry.
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Library, 0})) << "the selection moves up with its row";
    const auto stored = library::Library::load(w.dir / "trials.json");
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored->missions.size(), 2u) << "saved at once";

    // The rows have moved up, so the button is looked for again. Row 0 now holds the selected
    // entry.
    const auto selected = w.find_row("trial-library", 0, "Remove");
    ASSERT_TRUE(selected);
    w.gui.click(*selected, w.body());
    EXPECT_EQ(w.editor.library.missions.size(), 1u);
    // The selection no longer names a library entry, since its row is gone and index 0 now belongs
    // to the third mission.
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(w.editor.mission->title, "Second") << "the mission stays current";
}

// Closing the program window writes the open editor's mission; when that
// fails the window asks, naming the file and the reason, holds the editor's
// keys, and goes only when told.
TEST(TrialWindow, AClosedWindowWhoseMissionCannotBeSavedAsksBeforeItQuits) {
    WindowWorld w;
    Editor& e = w.editor;
    std::vector<Action> asked;
    // Uses show and not content, since the question and the shortcuts belong to the whole editor
    // window. An action it returns is kept, so the test can see whether a key got through.
    const GuiHarness::Body shown = [&] {
        if (const auto action = e.show(*w.gui.context(), window_disc(), w.dialogs)) asked.push_back(*action);
    };
    e.mission->title = "Typed at night";
    // Asking whether it may quit is also what writes the mission, as its draft is found in the
    // library file afterwards.
    EXPECT_TRUE(e.may_quit()) << "a library that can be written";
    const auto stored = library::Library::load(w.dir / "trials.json");
    ASSERT_TRUE(stored.ok()) << stored.error();
    ASSERT_TRUE(stored->draft);
    EXPECT_EQ(Mission::decode(*stored->draft).value().title, "Typed at night");

    // The library's folder cannot be made: its name is taken by a file.
    ASSERT_TRUE(morvek_test::write_text(w.dir / "blocked", "a file"));
    // A path below an ordinary file can never become a folder, so the write fails on each attempt
    // and for any user.
    e.library_path = w.dir / "blocked" / "trials.json";
    const std::string file = e.library_path.string();
    // Names the topmost popup, or gives null when none is open.
    const auto modal = [&]() -> const char* {
        const std::vector<ImGuiWindow*> popups = w.gui.popups();
        return popups.empty() ? nullptr : popups.back()->Name;
    };
    // The order matters: the second answer lets the program go from then on, so may_quit would no
    // longer refuse in a later round.
    for (const char* answer : {kKeepOpen, modal::kQuitAnyway}) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(e.may_quit());
        ASSERT_TRUE(e.quit_question.has_value());
        EXPECT_EQ(e.quit_question->rfind(file + ": ", 0), 0u) << *e.quit_question;
        EXPECT_GT(e.quit_question->size(), file.size() + 2) << "the reason follows the file";
        // A repeated close must not count as an answer, so it is refused like the first one.
        EXPECT_FALSE(e.may_quit()) << "a second close while it asks";
        // Two frames, so that the popup is opened and then drawn before it is looked up.
        w.gui.frame(shown);
        w.gui.frame(shown);
        ASSERT_NE(modal(), nullptr);
        EXPECT_EQ(std::string(modal()), kQuitQuestion);
        // The editor's shortcuts wait for the answer.
        w.gui.key(SDL_SCANCODE_F5, true);
        w.gui.frame(shown);
        w.gui.key(SDL_SCANCODE_F5, false);
        w.gui.frame(shown);
        EXPECT_TRUE(asked.empty()) << "F5 played behind the question";
        const GuiHarness::Sweep sweep = w.gui.sweep(modal(), shown);
        const auto button = sweep.find(GuiHarness::id(w.gui.window(modal()), answer));
        ASSERT_NE(button, sweep.end());
        w.gui.click(button->second.at, shown);
        w.gui.frame(shown);
        // Either answer takes the question away, and the next failed save raises it anew in the
        // following round.
        EXPECT_FALSE(e.quit_question.has_value());
        EXPECT_EQ(modal(), nullptr);
    }
    // The second answer is remembered, so the program may go although the path still cannot be
    // written.
    EXPECT_TRUE(e.quit_anyway);
    EXPECT_TRUE(e.may_quit());
    EXPECT_EQ(e.mission->title, "Typed at night") << "nothing is thrown away before the answer";

    // A closed editor saved its mission when it closed: it never asks.
    WindowWorld closed;
    closed.editor.open = false;
    closed.editor.library_path = e.library_path;
    // The path is the one that failed above, so a yes here shows that a closed editor does not try
    // to write at all.
    EXPECT_TRUE(closed.editor.may_quit());
    EXPECT_FALSE(closed.editor.quit_question.has_value());
}

// The Settings tab's objective button appears only for another objective,
// puts that objective's default characters on clear ground and is one undo
// state.
TEST(TrialSettingsTab, TheObjectiveButtonResetsTheCharactersOnClearGround) {
    WindowWorld w;
    w.editor.tab = Tab::Settings;
    ASSERT_EQ(w.editor.mission->objective, Objective::ReachLord);
    // The search covers the whole height of the window and must come back empty.
    EXPECT_FALSE(w.find("Change objective and reset character placements", 0, 720)) << "same objective: no button";
    // A rock where the princess will stand.
    w.editor.mission->map[16 * 32 + 16].ornament = morvek_test::kTrialPlain;
    // A selection other than the first, so that its return to 0 is seen. The old index would refer
    // to a character of the former objective.
    w.editor.selected = 1;
    // Sets what the box would store. The button compares this choice with the mission's objective.
    w.editor.objective_choice = Objective::ProtectPrincess;
    const size_t undo = w.editor.undo.size();
    w.press("Change objective and reset character placements", 0, 720);
    const Mission& m = *w.editor.mission;
    EXPECT_EQ(m.objective, Objective::ProtectPrincess);
    ASSERT_EQ(m.placements.size(), 3u);
    // The princess is the third placement, after two others, and has kind 5.
    EXPECT_EQ(m.placements[2].kind, 5);
    EXPECT_EQ(m.placements[2].point, (mission::Point{16, 16}));
    EXPECT_EQ(m.map[16 * 32 + 16].ornament, 0xFF) << "the rock is gone from under the princess";
    EXPECT_EQ(w.editor.selected, 0u);
    // Placements and cleared ground are taken back together, because the whole change is a single
    // state.
    EXPECT_EQ(w.editor.undo.size(), undo + 1);
    // The choice and the mission's objective agree again, so the button goes away.
    EXPECT_FALSE(w.find("Change objective and reset character placements", 0, 720));
}

// Create on the Missions tab and "Create fresh map with this theme" on the
// Settings tab each make a new draft of the chosen theme and objective.
TEST(TrialMissionsTab, CreateAndAFreshMapMakeNewDrafts) {
    WindowWorld w;
    w.editor.tab = Tab::Missions;
    // Both choices differ from the mission that is open at the start, so the new draft cannot pass
    // by being the old one.
    w.editor.objective_choice = Objective::FindHerb;
    w.editor.theme_choice = 3;
    w.press("Create", 0, 120);
    EXPECT_EQ(w.editor.tab, Tab::Terrain);
    EXPECT_EQ(w.editor.status, "New draft. Paint terrain, place characters, then playtest.");
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(w.editor.mission->title, "New mission");
    EXPECT_EQ(w.editor.mission->theme, 3u);
    EXPECT_EQ(w.editor.mission->objective, Objective::FindHerb);
    ASSERT_EQ(w.editor.mission->placements.size(), 2u);
    // Kind 170 is the herb, placed after the player.
    EXPECT_EQ(w.editor.mission->placements[1].kind, 170);

    w.editor.tab = Tab::Settings;
    EXPECT_FALSE(w.find("Create fresh map with this theme", 0, 720)) << "the mission's own theme: no button";
    // A title that must vanish: the button replaces the mission and does not just change the theme
    // of the old one.
    w.editor.mission->title = "Painted";
    w.editor.theme_choice = 5;
    w.press("Create fresh map with this theme", 0, 720);
    EXPECT_EQ(w.editor.mission->theme, 5u);
    EXPECT_EQ(w.editor.mission->title, "New mission") << "a fresh map";
    // The objective is carried over while the theme, the title and the map start anew.
    EXPECT_EQ(w.editor.mission->objective, Objective::FindHerb);
    // A fresh map starts with no undo states, unlike the change of objective, which can be taken
    // back.
    EXPECT_TRUE(w.editor.undo.empty());
}

// The notes beside the record name and the theme box wrap at the window's
// edge: on the Missions and Settings tabs nothing reaches past the window's
// content or its table columns, at the program's fonts and 1280 points.
TEST(TrialWindow, TheMissionsAndSettingsNotesWrapInsideTheWindow) {
    // Text widths depend on the font, so the wrapping is checked with the fonts of the program and
    // not with the harness's default.
    WindowWorld w(1280, 720, GuiHarness::kProgramFonts);
    ImGuiContext& g = *w.gui.context();
    for (const Tab tab : {Tab::Missions, Tab::Settings}) {
        w.editor.tab = tab;
        // Tables settle their column widths over the first frames after a tab is opened, so
        // measuring at once would read passing values.
        for (int i = 0; i < 3; ++i) w.gui.frame(w.body());
        std::vector<ImGuiWindow*> windows{w.window()};
        for (ImGuiWindow* c : w.gui.children(w.window())) windows.push_back(c);
        // Content wider than its region would be cut off or scroll sideways. The half point allows
        // for rounding.
        for (const ImGuiWindow* window : windows)
            EXPECT_LE(window->ContentSize.x, window->ContentRegionRect.GetWidth() + 0.5f)
                << "tab " << int(tab) << ", " << window->Name;
        // Goes through Dear ImGui's own store of tables. A slot can be empty, which gives null,
        // and tables that belong to another window are passed over.
        for (int n = 0; n < g.Tables.GetMapSize(); ++n)
            if (const ImGuiTable* table = g.Tables.TryGetMapData(n); table && table->OuterWindow == w.window()) {
                // Compares how far each column's content reaches with the right end of its visible
                // part. A note can overrun its column while the window as a whole still fits, so
                // the check above would not notice it.
                for (int c = 0; c < table->ColumnsCount; ++c)
                    EXPECT_LE(table->Columns[c].ContentMaxXUnfrozen, table->Columns[c].ClipRect.Max.x + 0.5f)
                        << "tab " << int(tab) << ", column " << c;
            }
    }
}

}  // namespace
}  // namespace morvek_pc::trial
