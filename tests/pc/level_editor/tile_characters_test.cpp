// The Characters tab of a tile map: the list and what a row click chooses,
// the kinds offered, adding, retyping and deleting under the objective's
// rules, the appearance choice and its write-back, and the patrol controls;
// and the saved stamps' removal and the stamp's name field on the Terrain
// palette.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/format.h"
#include "assets/trial/editing.h"
#include "assets/utf8.h"
#include "pc/level_editor/editor.h"
#include "tests/support/gui_harness.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor {
namespace {

using morvek_test::GuiHarness;
namespace mission = morvek_assets::trial::mission;
namespace editing = morvek_assets::trial::editing;

// The hosted body opens its window under this name, and `find` and `window` look it up by the same
// name, so one constant serves both.
constexpr const char* kCharactersHost = "##test-characters";

// A page in a window of its own, the frame's end of gesture after it.
struct HostedPage {
    // Takes a pointer to an `Editor` member, so the same host can show either the Characters page
    // or the stamp controls.
    explicit HostedPage(void (Editor::*page)(ImGuiContext&)) : draw(page) {}
    morvek_test::StudioWorkspace w;
    Editor& e = w.editor;
    GuiHarness gui{700, 1000};
    void (Editor::*draw)(ImGuiContext&);
    // Captures `this`: a copied page would go on drawing the original's editor, so the fixture has
    // to stay where it was built.
    const GuiHarness::Body body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 1000));
        ImGui::Begin(kCharactersHost, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        (e.*draw)(*gui.context());
        ImGui::End();
        // Commits on a frame with the left button up. A press and its release thus end as one
        // change, and edits a test makes directly are settled by the next idle frame.
        if (!ImGui::GetIO().MouseDown[0]) e.commit();
    };
    // Sweeps anew at every call, so the position returned fits the page as it is now, even after a
    // click has added or removed rows.
    std::optional<GuiHarness::Item> find(ImGuiID id) {
        const GuiHarness::Sweep sweep = gui.sweep(kCharactersHost, body);
        const auto found = sweep.find(id);
        if (found == sweep.end()) return std::nullopt;
        return found->second;
    }
    // Draws one frame when the window does not exist yet, because widget ids are seeded with the
    // window's ID and cannot be computed before it.
    ImGuiWindow* window() {
        if (!gui.window(kCharactersHost)) gui.frame(body);
        return gui.window(kCharactersHost);
    }
    // A missing widget fails the test without stopping it; the default item returned lets the
    // remaining checks run and report too.
    GuiHarness::Item item(const char* label) {
        const auto found = find(GuiHarness::id(window(), label));
        EXPECT_TRUE(found) << label;
        return found.value_or(GuiHarness::Item{});
    }
    // Rebuilds the id ImGui gives a widget after `PushID(n)`: the integer is hashed with the
    // window's ID as seed, and the label is then hashed with that result as seed. The label must
    // match to the byte, cell numbers included.
    GuiHarness::Item row(const char* label, int n) {
        const auto found = find(ImHashStr(label, 0, ImHashData(&n, sizeof(n), window()->ID)));
        EXPECT_TRUE(found) << label << " in row " << n;
        return found.value_or(GuiHarness::Item{});
    }
    void click(const char* label) { gui.click(item(label).at, body); }
};

struct TileCharactersPage : HostedPage {
    TileCharactersPage() : HostedPage(&Editor::characters) {
        // The theme's list: the fixed kinds, named and unnamed ones.
        e.tables->theme_characters[0] = {0, 5, 6, 30, 31, 100, 170, 77};
        // Pairs of stored key and shown name. The popup entry joins them as "Monk##library:monk",
        // which is the label `choose` must be given.
        e.appearance_choices = {{"library:monk", "Monk"}, {"library:smith", "Smith"}};
    }
    // Player and lord of a mission of `objective`, then characters of kind
    // 30 up to `count` on row 4.
    void characters(mission::Objective objective, size_t count) {
        // Replaces the mission alone. Appearances, events and the selection in the editor survive
        // a second call, so tests that reuse the page set what they need afterwards.
        e.project.mission = mission::Mission::create(0, objective, 30).value();
        // Fills row 4 from column 2 in steps of two. With a count of 5 and the two characters of a
        // ReachLord mission, indices 2, 3 and 4 stand at (2, 4), (4, 4) and (6, 4).
        for (int16_t x = 2; e.project.mission.placements.size() < count; x += 2)
            ASSERT_TRUE(editing::add_actor(e.project.mission, *e.theme, x, 4, 30).ok());
    }
    // An entry of the open combo's popup, pushed by `n` when given.
    void choose(const char* label, std::optional<int> n = std::nullopt) {
        // Expects a combo opened by an earlier click. The last popup in the list is the one on
        // top, and its own ID, not the page's, seeds the entries' ids.
        const std::vector<ImGuiWindow*> popups = gui.popups();
        ASSERT_FALSE(popups.empty()) << label;
        ImGuiWindow* popup = popups.back();
        const GuiHarness::Sweep sweep = gui.sweep(popup->Name, body);
        const ImGuiID id = n ? ImHashStr(label, 0, ImHashData(&*n, sizeof(int), popup->ID)) : GuiHarness::id(popup, label);
        const auto found = sweep.find(id);
        ASSERT_NE(found, sweep.end()) << label;
        gui.click(found->second.at, body);
    }
    // Looks without clicking, so the popup stays open and many kinds can be asked about in turn.
    // It also answers false when no popup is open; cases that expect true are what show that the
    // combo really was open.
    bool offered(const char* label, int kind) {
        const std::vector<ImGuiWindow*> popups = gui.popups();
        if (popups.empty()) return false;
        ImGuiWindow* popup = popups.back();
        const GuiHarness::Sweep sweep = gui.sweep(popup->Name, body);
        return sweep.contains(ImHashStr(label, 0, ImHashData(&kind, sizeof(int), popup->ID)));
    }
};

TEST(StudioTileCharacters, RowsNameEachCharacterAndAClickChoosesItsCellAndSelectMove) {
    TileCharactersPage p;
    p.characters(mission::Objective::ReachLord, 3);
    // Kind 77 is in the theme's list but has no name, so its row falls back to "Character 77".
    p.e.project.mission.placements.push_back({77, {9, 9}, {}});
    const std::string text = p.gui.text(p.body);
    EXPECT_NE(text.find("Scene characters"), std::string::npos);
    for (const char* row : {"0 \xC2\xB7 Player  16, 18", "1 \xC2\xB7 LORD  16, 14", "2 \xC2\xB7 GUARD  2, 4",
                            "3 \xC2\xB7 Character 77  9, 9"})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    EXPECT_EQ(text.find("not available"), std::string::npos);
    // Starts from the Patrol tool so that the change to tool 0 after the row click is visible.
    p.e.tool = 3;
    p.gui.click(p.row("1 \xC2\xB7 LORD  16, 14", 1).at, p.body);
    EXPECT_EQ(p.e.selected_actor, 1u);
    EXPECT_EQ(p.e.hover_cell, (Cell{16, 14}));
    EXPECT_EQ(p.e.tool, 0);
    // The cursor is on that character: adding there is refused.
    const mission::Mission before = p.e.project.mission;
    // A kind that may be added, which leaves the occupied cell as the ground for the refusal. The
    // cursor is still at (16, 14) from the row click.
    p.e.new_kind = 30;
    p.click("Add character at cursor");
    EXPECT_EQ(p.e.status, "A character already occupies this cell");
    EXPECT_EQ(p.e.project.mission, before);
}

TEST(StudioTileCharacters, TheKindListLeavesOutTheFixedKindsAndAddPlacesAtTheCursor) {
    TileCharactersPage p;
    p.characters(mission::Objective::ReachLord, 2);
    p.click("##studio-kind");
    struct Case {
        const char* label;
        int kind;
        bool offered;
    };
    // All eight kinds stand in the theme's list set up by the fixture, so the four false rows are
    // left out by the page and not for want of an entry. Kinds without a name are listed by
    // number, as "77" is.
    const Case cases[] = {{"GUARD", 30, true},  {"ARCHER", 31, true}, {"T100", 100, true}, {"77", 77, true},
                          {"PLAYER", 0, false}, {"LORD", 6, false},   {"5", 5, false},     {"170", 170, false}};
    for (const Case& c : cases) EXPECT_EQ(p.offered(c.label, c.kind), c.offered) << c.label;
    p.choose("ARCHER", 31);
    EXPECT_EQ(p.e.new_kind, 31);
    // Added at the cursor: selected, Select / move.
    p.e.hover_cell = {3, 3};
    p.e.tool = 3;
    p.click("Add character at cursor");
    ASSERT_EQ(p.e.project.mission.placements.size(), 3u);
    EXPECT_EQ(p.e.project.mission.placements[2], (mission::Placement{31, {3, 3}, {}}));
    EXPECT_EQ(p.e.selected_actor, 2u);
    EXPECT_EQ(p.e.tool, 0);
    // A full mission: the limit with its current value.
    p.e.project.mission.limits.characters = 3;
    // A free cell, so that the refusal comes from the limit: three characters are placed, the
    // limit is three, and this would be the fourth.
    p.e.hover_cell = {5, 3};
    p.click("Add character at cursor");
    EXPECT_EQ(p.e.status,
              "Character limit reached (3 including player and objectives). Adjust project Limits in Level Studio to "
              "raise it.");
    EXPECT_EQ(p.e.project.mission.placements.size(), 3u);
}

TEST(StudioTileCharacters, ReplaceAndDeleteFollowTheObjective) {
    struct Case {
        mission::Objective objective;
        size_t selected;
        bool replace, remove;
    };
    using O = mission::Objective;
    // Index 0 is the player in each mission. An Assassinate or EliminateEnemies target may change
    // its kind but must stay; a lord or herb may do neither. ProtectPrincess fixes index 2 as
    // well, so its first ordinary character is index 3.
    const Case cases[] = {
        {O::ReachLord, 0, false, false},       {O::ReachLord, 1, false, false},
        {O::ReachLord, 2, true, true},         {O::Assassinate, 1, true, false},
        {O::EliminateEnemies, 1, true, false}, {O::FindHerb, 1, false, false},
        {O::ProtectPrincess, 2, false, false}, {O::ProtectPrincess, 3, true, true},
    };
    TileCharactersPage p;
    for (const Case& c : cases) {
        // Four characters, so that index 3 exists in the last case.
        p.characters(c.objective, 4);
        p.e.selected_actor = c.selected;
        const std::string what = morvek_assets::format("objective {} index {}", int(c.objective), c.selected);
        EXPECT_EQ(p.item("Replace character type").enabled, c.replace) << what;
        EXPECT_EQ(p.item("Delete selected").enabled, c.remove) << what;
    }
    // Retyping changes the kind only.
    p.characters(O::Assassinate, 3);
    p.e.selected_actor = 1;
    p.e.new_kind = 31;
    // Copied before the click and changed in `kind` alone, so the comparison also covers the cell
    // and the route.
    mission::Placement expected = p.e.project.mission.placements[1];
    expected.kind = 31;
    p.click("Replace character type");
    EXPECT_EQ(p.e.project.mission.placements[1], expected);
}

TEST(StudioTileCharacters, DeletingRenumbersOrRefusesACharacterATriggerNames) {
    TileCharactersPage p;
    p.characters(mission::Objective::ReachLord, 5);
    // Appearances are keyed by placement index. Deleting index 2 must drop its own entry and move
    // the key 4 down to 3, while the trigger's 3 becomes 2.
    p.e.project.actors = {{2, "library:monk"}, {4, "library:smith"}};
    project::Event guarded;
    guarded.trigger = project::triggers::Defeated{3};
    p.e.project.events = {guarded};
    p.e.selected_actor = 3;
    p.click("Delete selected");
    EXPECT_EQ(p.e.status, "Remove this character's event triggers before deleting it");
    EXPECT_EQ(p.e.project.mission.placements.size(), 5u);
    // The refusal leaves the selection too, so the character the message speaks of is still the
    // one shown.
    EXPECT_EQ(p.e.selected_actor, 3u);
    p.e.selected_actor = 2;
    p.click("Delete selected");
    EXPECT_EQ(p.e.project.mission.placements.size(), 4u);
    // The deleted index is not passed on to the next character; the selection falls back to the
    // player.
    EXPECT_EQ(p.e.selected_actor, 0u);
    EXPECT_EQ(p.e.project.actors, (project::Actors{{3, "library:smith"}}));
    EXPECT_EQ(std::get<project::triggers::Defeated>(p.e.project.events[0].trigger).character, 2u);
}

TEST(StudioTileCharacters, TheAppearanceIsKeptPerCharacterButNotForObjectiveKinds) {
    TileCharactersPage p;
    p.characters(mission::Objective::ReachLord, 3);
    // The lord (kind 6): the box disabled, the note shown.
    p.e.selected_actor = 1;
    EXPECT_FALSE(p.item("##studio-body").enabled);
    EXPECT_NE(p.gui.text(p.body).find("Objective characters keep their original appearance and behavior."),
              std::string::npos);
    // The player may take one; it is stored under 0.
    p.e.selected_actor = 0;
    EXPECT_TRUE(p.item("##studio-body").enabled);
    p.click("##studio-body");
    // ImGui shows the text before "##" but hashes the whole label, so the key is part of the id.
    p.choose("Monk##library:monk");
    EXPECT_EQ(p.e.project.actors, (project::Actors{{0, "library:monk"}}));
    EXPECT_NE(p.gui.text(p.body).find("Monk"), std::string::npos);
    // "Original appearance" removes the entry.
    p.e.selected_actor = 2;
    p.e.project.actors[2] = "library:smith";
    // Index 2 is an ordinary guard, so the note about objective characters has to be gone.
    EXPECT_EQ(p.gui.text(p.body).find("Objective characters"), std::string::npos);
    p.click("##studio-body");
    p.choose("Original appearance");
    // Erasing the guard's entry leaves the player's, stored earlier under 0, as it was.
    EXPECT_EQ(p.e.project.actors, (project::Actors{{0, "library:monk"}}));
    // A target retyped to an ordinary kind may take one: gated by kind.
    p.characters(mission::Objective::Assassinate, 2);
    p.e.project.mission.placements[1].kind = 30;
    p.e.selected_actor = 1;
    EXPECT_TRUE(p.item("##studio-body").enabled);
}

TEST(StudioTileCharacters, ThePatrolControlsEditTheSelectedRoute) {
    TileCharactersPage p;
    p.characters(mission::Objective::ReachLord, 3);
    // The player has no patrol.
    p.e.selected_actor = 0;
    EXPECT_FALSE(p.item("Draw patrol on map").enabled);
    EXPECT_FALSE(p.item("Remove last").enabled);
    p.e.selected_actor = 2;  // at (2, 4)
    p.click("Draw patrol on map");
    EXPECT_EQ(p.e.tool, 3);
    p.click("W");
    EXPECT_EQ(p.e.new_facing, 3);
    // The first click beside it: its own cell facing the click, then the click.
    p.e.new_wait = 4;
    p.e.use_cell(3, 4);
    // A reference into the placements. It stays valid because nothing below adds or removes a
    // character; only the route itself changes.
    auto& route = p.e.project.mission.placements[2].route;
    // Facing 1 points along +X, from (2, 4) to (3, 4). The clicked waypoint takes the facing 3 and
    // the wait 4 set in the controls.
    EXPECT_EQ(route, (std::vector<mission::Waypoint>{{{2, 4}, 1, 0}, {{3, 4}, 3, 4}}));
    // Two columns on from the route's end at (3, 4), so it is no neighbour and the route keeps its
    // two waypoints.
    p.e.use_cell(5, 4);
    EXPECT_EQ(p.e.status, "Add adjacent tiles one step at a time");
    std::string text = p.gui.text(p.body);
    EXPECT_NE(text.find("2 / 64 waypoints"), std::string::npos) << text;
    EXPECT_NE(text.find("1: 3, 4"), std::string::npos) << text;
    // Two waypoints: "Remove last" leaves none; three: two.
    p.click("Remove last");
    // A route of one waypoint would be just the character's own cell, so taking the second away
    // clears both.
    EXPECT_TRUE(route.empty());
    p.e.use_cell(3, 4);
    p.e.use_cell(3, 5);
    ASSERT_EQ(route.size(), 3u);
    p.click("Remove last");
    EXPECT_EQ(route.size(), 2u);
    p.click("Clear route");
    EXPECT_TRUE(route.empty());
}

// The stamp controls of the Terrain palette.
struct StampControls : HostedPage {
    StampControls() : HostedPage(&Editor::area_controls) {}
};

TEST(StudioTileStamps, TheCrossRemovesOneSavedStampAndTheHoverNamesIt) {
    StampControls s;
    for (const char* name : {"First", "Second", "Third"})
        s.e.project.stamps.push_back(building::Stamp{name, 0, 1, 1, {{0, 0xFF}}});
    // Rows count from zero: 1 is "Second".
    const GuiHarness::Item cross = s.row("×", 1);
    // Two frames with the pointer at rest on the cross, so that the tooltip has been submitted by
    // the second; "##Tooltip_00" is ImGui's own name for the first tooltip window.
    s.gui.frame(s.body, cross.at);
    s.gui.frame(s.body, cross.at);
    EXPECT_NE(s.gui.window("##Tooltip_00"), nullptr);
    s.gui.click(cross.at, s.body);
    ASSERT_EQ(s.e.project.stamps.size(), 2u);
    EXPECT_EQ(s.e.project.stamps[0].name, "First");
    EXPECT_EQ(s.e.project.stamps[1].name, "Third");
}

TEST(StudioTileStamps, TheNameFieldTypesAndKeepsWithinTheLimitOnACharacterBoundary) {
    StampControls s;
    s.e.stamp = building::Stamp{"", 0, 1, 1, {{0, 0xFF}}};
    // Over the limit the name loses the whole character that crosses it.
    struct Case {
        std::string name;
        size_t kept;
    };
    // The limit is 512 bytes. 511 + 2 makes 513, so the two-byte letter goes and 511 stay; 510 + 3
    // also makes 513, and all three bytes go. 512 + 2 keeps the plain letters, and 510 + 2 fits
    // exactly.
    const Case cases[] = {
        {std::string(511, 'a') + "\xC3\xA9", 511},
        {std::string(510, 'a') + "\xE2\x82\xAC", 510},
        {std::string(512, 'a') + "\xC3\xA9", 512},
        {std::string(510, 'a') + "\xC3\xA9", 512},
    };
    for (const Case& c : cases) {
        // Set behind the field's back: drawing the page is enough to trim the name, with no typing
        // needed.
        s.e.stamp->name = c.name;
        s.gui.frame(s.body);
        EXPECT_EQ(s.e.stamp->name.size(), c.kept);
        EXPECT_TRUE(morvek_assets::utf8::valid(s.e.stamp->name));
        EXPECT_EQ(s.e.stamp->name, c.name.substr(0, c.kept));
    }
    // Typed into the field.
    s.e.stamp->name.clear();
    // The position is taken before the click, with an empty name, so the typed text becomes the
    // whole name.
    const GuiHarness::Item field = s.item("##studio-stamp-name");
    s.gui.click(field.at, s.body);
    // Queues the characters for the next frame, when the field clicked above has the focus and
    // reads them.
    s.gui.io().AddInputCharactersUTF8("Mur \xC3\xA9");
    s.gui.frame(s.body);
    EXPECT_EQ(s.e.stamp->name, "Mur \xC3\xA9");
}

}  // namespace
}  // namespace morvek_pc::level_editor
