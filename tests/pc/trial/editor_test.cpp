// The tile-mission editor's state: opening with the library and the draft,
// selecting, the editing protocol with its undo list, stepping through
// missions, pad commands, saving the draft and the records a playtest sets.
#include "pc/trial/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/trial/library.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/files.h"
#include "tests/support/mission_kit.h"
#include "tests/support/test_paths.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::trial {
namespace {

namespace fs = std::filesystem;
namespace mission = morvek_assets::trial::mission;
using campaign::Command;
using mission::Mission;
using mission::Objective;
using morvek_assets::game::GameAssets;

// Each test reads this one disc by reference, so a test that needs an odd mission builds its own
// instead of changing the disc.
const GameAssets& disc() { return morvek_test::trial_disc(); }

// One test's editor with its own temporary folder. The member order matters: path is built from
// dir and editor from path, and C++ initialises members in the order they are declared. No file
// exists at path until a test writes one or the editor saves.
struct World {
    morvek_test::TempDir dir;
    fs::path path = dir / "trials.json";
    Editor editor = Editor::create(path).value();

    // Opens the editor on the disc. The ASSERT returns from this helper alone, so after a failed
    // opening the test body still runs on, and the first failure printed is the one to read.
    void enter() {
        const auto entered = editor.enter(disc());
        ASSERT_TRUE(entered.ok()) << entered.error();
    }
    // Paints one cell as a full stroke: use_cell(false) applies the brush and commit() closes the
    // stroke into at most one undo state. The tab stays on Terrain afterwards and the rotation is
    // left as it was, so a test that needs another tab sets it after this call.
    void paint_at(int16_t x, int16_t z, uint8_t brush = morvek_test::kTrialLedge2) {
        editor.tab = Tab::Terrain;
        editor.cursor = {x, z};
        editor.brush = brush;
        editor.use_cell(false);
        editor.commit();
    }
};

// A fresh mission for theme 0, which the disc holds, so select() accepts it unless the test spoils
// it.
Mission theme0(Objective objective = Objective::ReachLord) { return Mission::create(0, objective, 30).value(); }

TEST(TrialEditor, CreatesWithTheDefaults) {
    const Editor e = Editor::create("x/trials.json").value();
    EXPECT_EQ(e.library_path, fs::path("x/trials.json"));
    EXPECT_EQ(e.library, library::Library::defaults());
    // The selection names the draft although no mission is loaded yet; entering is what settles
    // both.
    EXPECT_EQ(e.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(e.record_name, "Player");
    EXPECT_EQ(e.cursor, (mission::Point{16, 16}));
    EXPECT_EQ(e.tab, Tab::Missions);
    EXPECT_TRUE(e.unlocked);
    EXPECT_FALSE(e.open || e.preview || e.records_allowed || e.scroll_to_selection || e.action || e.tables);
}

// With no file at the path and so no draft, entering falls back to challenge 0 and still succeeds.
// It moves the cursor from its default (16, 16) to the player's cell.
TEST(TrialEditor, EnteringWithoutALibraryShowsTheFirstChallenge) {
    World w;
    w.enter();
    const Editor& e = w.editor;
    EXPECT_TRUE(e.open);
    EXPECT_EQ(e.status, "");
    EXPECT_EQ(e.library, library::Library::defaults());
    ASSERT_EQ(e.builtins.size(), 16u);
    EXPECT_EQ(e.selection, (Selection{Origin::BuiltIn, 0}));
    EXPECT_EQ(*e.mission, e.builtins[0]);
    EXPECT_EQ(e.cursor, (mission::Point{16, 18})) << "the player's cell";
    EXPECT_EQ(e.actor_kind, e.tables->theme_characters[0][2]);
    EXPECT_FALSE(fs::exists(w.path)) << "nothing written by opening";
}

// A library that cannot be parsed does not stop the editor from opening: enter() returns ok and
// the trouble goes to the status line. The bad file is set aside by the first save, which would
// otherwise overwrite the user's only copy.
TEST(TrialEditor, AnUnreadableLibraryIsReportedAndKeptAsideOnce) {
    World w;
    ASSERT_TRUE(morvek_test::write_text(w.path, "{not json"));
    w.enter();
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is the reader's own wording.
    EXPECT_EQ(w.editor.status.rfind("Read trial library: ", 0), 0u) << w.editor.status;
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 0}));
    ASSERT_TRUE(w.editor.persist().ok());
    EXPECT_EQ(morvek_test::read_text(w.dir / "trials.json.unreadable"), "{not json");
    EXPECT_TRUE(library::Library::load(w.path).ok());
    // Later writes leave the kept copy alone.
    w.editor.record_name = "Ann";
    // If the second save made the copy again, it would replace the user's text with the good
    // library that the first save wrote.
    ASSERT_TRUE(w.editor.persist().ok());
    EXPECT_EQ(morvek_test::read_text(w.dir / "trials.json.unreadable"), "{not json");
}

// The first enter() loads the stored draft in preference to a challenge; later ones only show the
// editor again and leave the mission, tab, cursor and undo list alone.
TEST(TrialEditor, TheDraftOpensAndASecondOpeningKeepsTheEditorAsItWas) {
    World w;
    library::Library stored;
    Mission draft = theme0(Objective::FindHerb);
    draft.title = "Draft";
    stored.draft = draft.encode().value();
    stored.record_name = "Ann";
    // The library has to be on disk before enter(), because that is when it is read.
    ASSERT_TRUE(stored.write(w.path).ok());
    w.enter();
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(w.editor.mission->title, "Draft");
    EXPECT_EQ(w.editor.objective_choice, Objective::FindHerb);
    EXPECT_EQ(w.editor.record_name, "Ann");

    w.paint_at(3, 3);
    w.editor.tab = Tab::Share;
    w.editor.cursor = {7, 9};
    w.editor.open = false;
    // Nothing has been saved since the paint, so the file still holds the unpainted draft. Were
    // the second opening to read it again, the comparison with this copy would fail.
    const Mission edited = *w.editor.mission;
    w.enter();
    EXPECT_TRUE(w.editor.open);
    EXPECT_EQ(*w.editor.mission, edited);
    EXPECT_EQ(w.editor.tab, Tab::Share);
    EXPECT_EQ(w.editor.cursor, (mission::Point{7, 9}));
    EXPECT_EQ(w.editor.undo.size(), 1u);
}

// The editor works on a copy of the challenge. The first real edit turns the selection into the
// draft, so the entry in builtins stays as the disc gave it.
TEST(TrialEditor, PaintingAChallengeMakesADraftAndLeavesTheChallenge) {
    World w;
    w.enter();
    const Mission challenge = w.editor.builtins[0];
    w.paint_at(3, 3);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(w.editor.builtins[0], challenge);
    EXPECT_NE(*w.editor.mission, challenge);
    w.editor.tab = Tab::Missions;
    // For stepping, the draft stands in the place of challenge 0, so one step on from it is
    // challenge 1. Loading another mission also empties the undo list, whose states belong to the
    // mission left behind.
    w.editor.next_mission(1, disc());
    EXPECT_EQ(w.editor.status, "");
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 1}));
    EXPECT_EQ(*w.editor.mission, w.editor.builtins[1]);
    EXPECT_TRUE(w.editor.scroll_to_selection);
    EXPECT_TRUE(w.editor.undo.empty());
}

// An edit counts only if the mission differs afterwards. Painting the tile already there must
// leave no undo state, no open stroke, no draft and the records intact, since best times are
// dropped only when the map they were set on has changed.
TEST(TrialEditor, AnEditThatChangesNothingKeepsTheBestTimes) {
    World w;
    w.enter();
    w.editor.mission->records = {{100, "Ann"}};
    w.paint_at(3, 3, morvek_test::kTrialGround);  // the tile it has
    EXPECT_TRUE(w.editor.undo.empty());
    EXPECT_FALSE(w.editor.stroke);
    EXPECT_EQ(w.editor.mission->records.size(), 1u);
    EXPECT_EQ(w.editor.selection.origin, Origin::BuiltIn);
    w.paint_at(3, 3);
    EXPECT_EQ(w.editor.undo.size(), 1u);
    EXPECT_TRUE(w.editor.mission->records.empty()) << "a real edit clears them";
    EXPECT_EQ(w.editor.undo.back().records.size(), 1u) << "the state before keeps them";
}

// The undo list holds 64 states. states[i] is the mission before edit i, so 65 edits produce
// states 0 to 64, and state 0 is pushed out.
TEST(TrialEditor, SixtyFiveEditsKeepTheLastSixtyFourStates) {
    World w;
    w.enter();
    std::vector<Mission> states;
    for (int i = 0; i < 65; ++i) {
        states.push_back(*w.editor.mission);
        // Gives each edit a cell of its own, as a paint that changed nothing would add no state:
        // edit 31 goes to (31, 0), edit 32 to (0, 1) and edit 64 to (0, 2).
        w.paint_at(int16_t(i % 32), int16_t(i / 32), i % 2 ? morvek_test::kTrialLedge2 : morvek_test::kTrialWater);
    }
    ASSERT_EQ(w.editor.undo.size(), 64u);
    EXPECT_EQ(w.editor.undo.front(), states[1]) << "the oldest dropped";
    // The first undo returns to the state before the last edit, states[64], and the 64th to
    // states[1], which is as far back as the list reaches.
    for (int i = 64; i >= 1; --i) {
        w.editor.undo_edit();
        ASSERT_EQ(*w.editor.mission, states[size_t(i)]) << i;
    }
    EXPECT_TRUE(w.editor.undo.empty());
    w.editor.undo_edit();
    EXPECT_EQ(*w.editor.mission, states[1]) << "nothing more to undo";
}

// The first three placements of this mission belong to its objective. Erasing on one of them
// selects it and opens no stroke, since the mission would make no sense without it; a character
// added by hand can be removed.
TEST(TrialEditor, TheEraseToolOnlySelectsTheObjectiveCharacters) {
    World w;
    w.enter();
    Mission escort = theme0(Objective::ProtectPrincess);
    // The added character becomes placement 3, after the three that the objective brought.
    ASSERT_TRUE(morvek_assets::trial::editing::add_actor(escort, *w.editor.theme, 4, 4, 30).ok());
    ASSERT_TRUE(w.editor.select(escort, Origin::Draft, 0, disc()).ok());
    w.editor.tab = Tab::Characters;
    for (size_t i = 0; i < 3; ++i) {
        w.editor.cursor = escort.placements[i].point;
        w.editor.use_cell(true);
        EXPECT_EQ(w.editor.selected, i);
        EXPECT_EQ(w.editor.mission->placements.size(), 4u) << i;
        EXPECT_FALSE(w.editor.stroke) << i;
    }
    w.editor.cursor = {4, 4};
    w.editor.use_cell(true);
    EXPECT_EQ(w.editor.mission->placements.size(), 3u) << "a character of its own goes";
    // The erased character can no longer be the selected one, so the selection falls back to index
    // 0.
    EXPECT_EQ(w.editor.selected, 0u);
    w.editor.commit();
    EXPECT_EQ(w.editor.undo.size(), 1u);
    // A click on an empty cell moves the selected character there.
    w.editor.selected = 1;
    w.editor.cursor = {20, 20};
    w.editor.use_cell(false);
    w.editor.commit();
    EXPECT_EQ(w.editor.mission->placements[1].point, (mission::Point{20, 20}));
    w.editor.selected = 1;
    w.editor.cursor = {21, 20};
    // The map is stored row by row, 32 cells to a row, so cell (x, z) is at z * 32 + x: (21, 20)
    // is 20 * 32 + 21 = 661. The wall is written straight into the map, without a stroke, to block
    // the next move.
    w.editor.mission->map[20 * 32 + 21].ground = morvek_test::kTrialWall;
    w.editor.use_cell(false);
    EXPECT_EQ(w.editor.status, "Characters need clear, level ground");
    EXPECT_EQ(w.editor.mission->placements[1].point, (mission::Point{20, 20}));
}

// The brush at tile 63 turned 270° would paint the empty marker: it is
// refused and the cell keeps its tile.
TEST(TrialEditor, Tile63HasNoFourthFacingToPaint) {
    World w;
    w.enter();
    Mission m = theme0(Objective::Assassinate);
    ASSERT_TRUE(w.editor.select(m, Origin::Draft, 0, disc()).ok());
    w.editor.tab = Tab::Terrain;
    w.editor.brush = 63;
    // The rotation counts quarter turns, so 3 stands for the 270° of the status text below.
    w.editor.rotation = 3;
    w.editor.cursor = {4, 4};
    const uint8_t before = w.editor.mission->map[4 * 32 + 4].ground;
    w.editor.use_cell(false);
    EXPECT_EQ(w.editor.status, "Tile 63 has no 270° facing: choose another rotation");
    EXPECT_EQ(w.editor.mission->map[4 * 32 + 4].ground, before);
    // The refusal comes before a stroke is opened, so a later commit() has nothing to record.
    EXPECT_FALSE(w.editor.stroke);
}

// A route is built by clicking neighbouring cells and shortened from its end with the erase tool.
// Placement 0, the player, takes no route.
TEST(TrialEditor, PatrolsGrowOneStepAndLoseTheirLastPoint) {
    World w;
    w.enter();
    Mission m = theme0(Objective::Assassinate);
    ASSERT_TRUE(w.editor.select(m, Origin::Draft, 0, disc()).ok());
    w.editor.tab = Tab::Patrols;
    w.editor.selected = 0;
    w.editor.cursor = {16, 17};
    w.editor.use_cell(false);
    EXPECT_FALSE(w.editor.stroke) << "the player has no patrol";
    w.editor.selected = 1;
    w.editor.new_wait = 3;
    // Two clicks make a route of three points: the first click on an empty route puts in a
    // starting point ahead of the clicked cell. Both clicks fall in one stroke because commit()
    // comes only after the loop.
    for (const mission::Point p : {mission::Point{17, 14}, mission::Point{18, 14}}) {
        w.editor.cursor = p;
        w.editor.use_cell(false);
    }
    w.editor.commit();
    // A reference into the mission, so the checks below see each later edit. Anything that
    // replaces the mission or its placements, such as an undo or a new selection, could leave it
    // invalid.
    const auto& route = w.editor.mission->placements[1].route;
    ASSERT_EQ(route.size(), 3u) << w.editor.status;
    EXPECT_EQ(route[2].point, (mission::Point{18, 14}));
    EXPECT_EQ(route[2].wait, 3);
    EXPECT_EQ(w.editor.undo.size(), 1u) << "one stroke, one state";
    w.editor.use_cell(true);
    EXPECT_EQ(route.size(), 2u);
    // The size goes from 3 to 2 and then straight to 0: taking the last point from a two-point
    // route would leave one point, which is no patrol, so that one goes too.
    w.editor.use_cell(true);
    EXPECT_TRUE(route.empty()) << "a one-point route is emptied";
    w.editor.cursor = {30, 30};
    w.editor.use_cell(false);
    EXPECT_EQ(w.editor.status, "Add adjacent tiles one step at a time");
    // A refused first click must not leave the starting point behind as a one-point route.
    EXPECT_TRUE(route.empty());
}

// A mission with a password is locked as soon as it is selected. Both ways in are tried, the tool
// itself and the pad's Confirm, and neither may change the mission.
TEST(TrialEditor, ALockedMissionTakesNoToolEdits) {
    World w;
    w.enter();
    Mission locked = theme0();
    locked.password = "key";
    ASSERT_TRUE(w.editor.select(locked, Origin::Draft, 0, disc()).ok());
    EXPECT_FALSE(w.editor.unlocked);
    w.paint_at(3, 3);
    EXPECT_EQ(*w.editor.mission, locked);
    w.editor.tab = Tab::Terrain;
    // Confirm returns no action on the Terrain tab whether it paints or not, so the comparison of
    // the missions after it is what shows that the lock held.
    EXPECT_EQ(w.editor.controller(Command::Confirm, disc()), std::nullopt);
    EXPECT_EQ(*w.editor.mission, locked);
}

// select() checks the mission against the theme before it stores anything, so after an error the
// old mission and the old selection still belong together.
TEST(TrialEditor, ASelectionTheThemeRefusesChangesNothing) {
    World w;
    w.enter();
    const Mission before = *w.editor.mission;
    Mission other = theme0();
    other.theme = 2;  // not on the disc
    EXPECT_FALSE(w.editor.select(other, Origin::Draft, 0, disc()).ok());
    // Puts the theme back, so that the next refusal can come only from the map tile.
    other.theme = 0;
    other.map[0].ground = morvek_test::kTrialPlain;  // an ornament as ground
    EXPECT_EQ(w.editor.select(other, Origin::Draft, 0, disc()).error(),
              "A map tile is unavailable in this theme or layer");
    EXPECT_EQ(*w.editor.mission, before);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 0}));
}

// Stepping runs through one ring: the 16 challenges, then the library's missions, then challenge 0
// again. The draft has no place of its own and counts as place 0. With three missions the ring has
// 19 places, so one step back from the draft is place 18, library mission 2.
TEST(TrialEditor, StepsThroughChallengesAndTheLibrary) {
    struct Case {
        const char* name;
        // How many missions are stored before the editor opens.
        size_t library;
        Selection from;
        int delta;
        Selection want;
    };
    const Case cases[] = {
        {"draft back, no library", 0, {Origin::Draft, 0}, -1, {Origin::BuiltIn, 15}},
        {"draft back, three missions", 3, {Origin::Draft, 0}, -1, {Origin::Library, 2}},
        {"draft on", 3, {Origin::Draft, 0}, 1, {Origin::BuiltIn, 1}},
        {"last challenge on", 3, {Origin::BuiltIn, 15}, 1, {Origin::Library, 0}},
        {"last mission on wraps", 3, {Origin::Library, 2}, 1, {Origin::BuiltIn, 0}},
    };
    for (const Case& c : cases) {
        World w;
        library::Library stored;
        for (size_t i = 0; i < c.library; ++i) {
            Mission m = theme0();
            m.title = "Mine " + std::to_string(i);
            stored.missions.push_back(m.encode().value());
        }
        ASSERT_TRUE(stored.write(w.path).ok());
        w.enter();
        // Only the selection is set, not the mission, as the step is worked out from the selection
        // and then loads the mission it lands on.
        w.editor.selection = c.from;
        w.editor.next_mission(c.delta, disc());
        EXPECT_EQ(w.editor.selection, c.want) << c.name << ": " << w.editor.status;
        if (c.want.origin == Origin::Library) {
            EXPECT_EQ(w.editor.mission->title, "Mine " + std::to_string(c.want.index)) << c.name;
        }
    }
    // An entry that no longer decodes: the status, and the selection stays.
    World w;
    library::Library stored;
    stored.missions.push_back(theme0().encode().value());
    ASSERT_TRUE(stored.write(w.path).ok());
    w.enter();
    // One element short, the entry fails the decoder's length check.
    w.editor.library.missions[0].pop_back();
    w.editor.selection = {Origin::BuiltIn, 15};
    // Cleared so that the last check sees what this step did. The step asks for scrolling even
    // when the mission could not be loaded.
    w.editor.scroll_to_selection = false;
    w.editor.next_mission(1, disc());
    EXPECT_EQ(w.editor.status.rfind("Expected a 7484-byte .msn mission, ", 0), 0u) << w.editor.status;
    EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 15}));
    EXPECT_TRUE(w.editor.scroll_to_selection);
}

// Before the first enter() there is no mission and there are no challenges to step to, so the call
// has to return early, without asking for a scroll.
TEST(TrialEditor, SteppingBeforeAnyOpeningDoesNothing) {
    Editor e = Editor::create("trials.json").value();
    e.next_mission(-1, disc());
    EXPECT_FALSE(e.mission);
    EXPECT_FALSE(e.scroll_to_selection);
}

// On the Missions tab Up and Down step through missions and Confirm plays; on the Terrain tab all
// four directions move the cursor and Confirm paints. Start, Back and Retry act alike on both. The
// lock stops painting alone: moving, playing and undoing still work.
TEST(TrialEditor, PadCommandsByTabAndLock) {
    struct Case {
        Command command;
        bool missions, locked;
        std::optional<Action> action;
        mission::Point cursor;  // from (10, 10)
        const char* effect;     // "" none, "next", "previous", "paint", "undo"
    };
    const Case cases[] = {
        {Command::Up, true, false, std::nullopt, {10, 10}, "previous"},
        {Command::Down, true, false, std::nullopt, {10, 10}, "next"},
        {Command::Left, true, false, std::nullopt, {9, 10}, ""},
        {Command::Right, true, true, std::nullopt, {11, 10}, ""},
        {Command::Confirm, true, false, Action::Play, {10, 10}, ""},
        {Command::Start, true, false, Action::Play, {10, 10}, ""},
        {Command::Back, true, false, Action::Title, {10, 10}, ""},
        {Command::Retry, true, false, std::nullopt, {10, 10}, "undo"},
        {Command::Up, false, false, std::nullopt, {10, 9}, ""},
        {Command::Down, false, true, std::nullopt, {10, 11}, ""},
        {Command::Left, false, false, std::nullopt, {9, 10}, ""},
        {Command::Right, false, false, std::nullopt, {11, 10}, ""},
        {Command::Confirm, false, false, std::nullopt, {10, 10}, "paint"},
        {Command::Confirm, false, true, std::nullopt, {10, 10}, ""},
        {Command::Start, false, true, Action::Play, {10, 10}, ""},
        {Command::Back, false, false, Action::Title, {10, 10}, ""},
        {Command::Retry, false, true, std::nullopt, {10, 10}, "undo"},
    };
    for (const Case& c : cases) {
        // Indexed by the command's numeric value, so the names must stay in the order of the
        // Command enumerators.
        static constexpr const char* kNames[] = {"Up", "Down", "Left", "Right", "Confirm", "Start", "Back", "Retry"};
        const std::string name = std::string(kNames[size_t(c.command)]) +
                                 (c.missions ? " missions" : " terrain") + (c.locked ? " locked" : "");
        World w;
        w.enter();
        Mission m = theme0();
        m.password = c.locked ? "key" : "";
        ASSERT_TRUE(w.editor.select(m, Origin::Draft, 0, disc()).ok());
        // One undo state: a wall at (3, 3).
        const Mission original = *w.editor.mission;
        // Lifts the lock for a moment, as a locked mission would refuse the wall and leave Retry
        // nothing to undo. The lock is put back before the command is sent.
        w.editor.unlocked = true;
        w.paint_at(3, 3, morvek_test::kTrialWall);
        w.editor.unlocked = !c.locked;
        const Mission before = *w.editor.mission;
        w.editor.tab = c.missions ? Tab::Missions : Tab::Terrain;
        // Differs from the wall brush, so that a Confirm which paints shows up at (10, 10) and one
        // which should not paint would be noticed.
        w.editor.brush = morvek_test::kTrialWater;
        w.editor.cursor = {10, 10};
        const auto action = w.editor.controller(c.command, disc());
        EXPECT_EQ(action, c.action) << name;
        const std::string effect = c.effect;
        // Loading another mission places the cursor anew, so the cursor column is not checked for
        // the two stepping commands.
        if (effect != "next" && effect != "previous") { EXPECT_EQ(w.editor.cursor, c.cursor) << name; }
        if (effect == "next") {
            // The mission is selected as the draft, which counts as challenge 0: Down leads to 1
            // and Up, with no library missions, back round to 15.
            EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 1})) << name;
        } else if (effect == "previous") {
            EXPECT_EQ(w.editor.selection, (Selection{Origin::BuiltIn, 15})) << name;
        } else if (effect == "undo") {
            EXPECT_EQ(*w.editor.mission, original) << name;
        } else if (effect == "paint") {
            EXPECT_EQ(w.editor.mission->map[10 * 32 + 10].ground, morvek_test::kTrialWater) << name;
            // The wall and the water make two states, so the controller closes its own stroke and
            // the caller need not call commit().
            EXPECT_EQ(w.editor.undo.size(), 2u) << name << ": committed";
        } else {
            EXPECT_EQ(*w.editor.mission, before) << name;
        }
    }
    // The cursor stops at the map's edges.
    World w;
    w.enter();
    w.editor.tab = Tab::Terrain;
    // Row 31 is the last of 32, so Left would give x = -1 and Down z = 32; both are held at the
    // edge.
    w.editor.cursor = {0, 31};
    w.editor.controller(Command::Left, disc());
    w.editor.controller(Command::Down, disc());
    EXPECT_EQ(w.editor.cursor, (mission::Point{0, 31}));
}

// Tabs need no opened library. One step back from Missions, the default tab, reaches Share at the
// other end.
TEST(TrialEditor, TabsWrapBothWays) {
    Editor e = Editor::create("trials.json").value();
    e.next_tab(-1);
    EXPECT_EQ(e.tab, Tab::Share);
    e.next_tab(1);
    EXPECT_EQ(e.tab, Tab::Missions);
    e.next_tab(8);
    EXPECT_EQ(e.tab, Tab::Characters);
}

TEST(TrialEditor, NamesOfCharacterKinds) {
    World w;
    w.enter();
    EXPECT_EQ(w.editor.name(0), "Player start");
    EXPECT_EQ(w.editor.name(5), "Princess Lunn");
    EXPECT_EQ(w.editor.name(6), "Lord Pelmo");
    EXPECT_EQ(w.editor.name(170), "Medicinal herb");
    const auto& character = w.editor.tables->character_table.at(0);
    // The four kinds checked above have fixed names that take precedence over the disc's table. If
    // the table's first entry is one of them, the general form of name and number does not apply
    // and the check is passed over.
    if (character.kind != 0 && character.kind != 5 && character.kind != 6 && character.kind != 170) {
        EXPECT_EQ(w.editor.name(character.kind), character.name + " (" + std::to_string(character.kind) + ")");
    }
    // A kind the table does not have still gets a name that can be shown.
    EXPECT_EQ(w.editor.name(-7), "Character -7");
}

// Until enter() has read the file, the editor holds only defaults, and saving those would wipe out
// the user's library. The call reports success all the same, so a caller may save on leaving
// without asking whether the editor was opened.
TEST(TrialEditor, PersistingBeforeAnyOpeningWritesNothing) {
    World w;
    ASSERT_TRUE(morvek_test::write_text(w.path, "{\"user\": \"data\"}"));
    EXPECT_TRUE(w.editor.persist().ok());
    EXPECT_EQ(morvek_test::read_text(w.path), "{\"user\": \"data\"}");
}

TEST(TrialEditor, PersistingWritesTheDraftAndTheRecordName) {
    World w;
    w.enter();
    w.paint_at(3, 3);
    w.editor.record_name = "Bo";
    ASSERT_TRUE(w.editor.persist().ok());
    const auto read = library::Library::load(w.path).value();
    EXPECT_EQ(read.record_name, "Bo");
    ASSERT_TRUE(read.draft);
    EXPECT_EQ(Mission::decode(*read.draft).value(), *w.editor.mission);
    // A mission the format cannot hold: the error, the draft as it was.
    const auto draft = w.editor.library.draft;
    // 40 one-byte characters do not fit the 31 bytes of the title field, so encoding fails. The
    // draft in the library is replaced only after encoding succeeds, which leaves the earlier one
    // in place.
    w.editor.mission->title = std::string(40, 'x');
    const auto refused = w.editor.persist();
    EXPECT_EQ(refused.error(), "Text must fit 31 Shift-JIS bytes: " + std::string(40, 'x'));
    EXPECT_EQ(w.editor.library.draft, draft);
}

// The selected index must not point past the list after an undo. With no placements it becomes 0,
// so index 0 does not prove that a placement exists.
TEST(TrialEditor, UndoingToAMissionWithoutPlacementsSelectsThePlayer) {
    World w;
    w.enter();
    w.editor.selected = 1;
    Mission empty = *w.editor.mission;
    empty.placements.clear();
    w.editor.undo.push_back(empty);
    w.editor.undo_edit();
    EXPECT_EQ(w.editor.selected, 0u);
}

// ---------------------------------------------------------------------------
// Back from a playtest

TEST(TrialEditorFinished, StatusLinesAndRecords) {
    // The result's four numbers are outcome, reason, ticks and end. Outcome 1 is complete, 2
    // failed and 0 returned without a result; the reason picks the wording of a failure.
    struct Case {
        const char* name;
        PlaytestResult result;
        bool allowed, preview;
        std::vector<int32_t> times;  // already in the table
        std::string want;
        size_t records;  // afterwards
    };
    // Ten times of 100 ticks fill the table, and all beat 1234, so the eleventh time is not
    // entered. Its status names neither a record nor practice.
    const std::vector<int32_t> ten(10, 100);
    // Ticks run at 30 a second: 1234 is 41 seconds and 4 ticks, and 4/30 is cut to .13. A time is
    // recorded only if records are allowed, it is no preview, and both outcome and end are 1.
    // Between 1000 and 2000 it takes place 2.
    const Case cases[] = {
        {"complete", {1, 0, 1234, 1}, true, false, {}, "Mission complete — 0:41.13 · Record #1", 1},
        {"second", {1, 0, 1234, 1}, true, false, {1000, 2000}, "Mission complete — 0:41.13 · Record #2", 3},
        {"preview", {1, 0, 1234, 1}, true, true, {}, "Mission complete — 0:41.13 · Practice: no time record", 0},
        {"not allowed", {1, 0, 1234, 1}, false, false, {}, "Mission complete — 0:41.13 · Practice: no time record", 0},
        {"another end", {1, 0, 1234, 2}, true, false, {}, "Mission complete — 0:41.13 · Practice: no time record", 0},
        {"eleventh", {1, 0, 1234, 1}, true, false, ten, "Mission complete — 0:41.13", 10},
        {"spotted", {2, 2, 1234, 2}, true, false, {}, "You were spotted — 0:41.13", 0},
        {"protected", {2, 1, 30, 2}, true, false, {}, "The person you must protect has died — 0:01.00", 0},
        {"returned", {0, 0, 99, 0}, true, false, {}, "Returned to editor; your map is unchanged", 0},
    };
    for (const Case& c : cases) {
        World w;
        w.enter();
        for (int32_t t : c.times) w.editor.mission->records.push_back({t, "Old"});
        // Closed first, so that the check after finished() shows that it opens the editor again.
        w.editor.open = false;
        w.editor.records_allowed = c.allowed;
        w.editor.preview = c.preview;
        w.editor.record_name = "Ann";
        w.editor.finished(c.result);
        EXPECT_TRUE(w.editor.open) << c.name;
        EXPECT_EQ(w.editor.status, c.want) << c.name;
        EXPECT_EQ(w.editor.mission->records.size(), c.records) << c.name;
        EXPECT_TRUE(library::Library::load(w.path).ok()) << c.name << ": saved";
    }
}

// A best time is stored by where the mission came from. A challenge cannot be written back to the
// disc, so its times go into the library's records under the challenge's index; a library mission
// carries them inside its own encoded entry.
TEST(TrialEditorFinished, BestTimesGoWhereTheMissionLives) {
    const PlaytestResult complete{1, 0, 600, 1};
    {
        World w;
        w.enter();
        w.editor.mission = w.editor.builtins[3];
        // Set together with the mission, since finished() goes by the selection to decide where
        // the time is kept.
        w.editor.selection = {Origin::BuiltIn, 3};
        w.editor.records_allowed = true;
        w.editor.finished(complete);
        ASSERT_EQ(w.editor.library.records.size(), 16u) << "extended to every challenge";
        EXPECT_EQ(w.editor.library.records[3], (std::vector<std::pair<int32_t, std::string>>{{600, "Player"}}));
        EXPECT_EQ(w.editor.builtins[3].records, (std::vector<mission::Record>{{600, "Player"}}));
        EXPECT_EQ(library::Library::load(w.path).value().records[3].size(), 1u);
        // The next run of the program carries them to the challenge.
        Editor again = Editor::create(w.path).value();
        // Entering merges the saved times into the freshly read challenges; without that step they
        // would be lost to view after a restart.
        ASSERT_TRUE(again.enter(disc()).ok());
        EXPECT_EQ(again.builtins[3].records, (std::vector<mission::Record>{{600, "Player"}}));
    }
    {
        World w;
        library::Library stored;
        stored.missions = {theme0().encode().value(), theme0(Objective::FindHerb).encode().value()};
        ASSERT_TRUE(stored.write(w.path).ok());
        w.enter();
        w.editor.selection = {Origin::BuiltIn, 15};
        // Two steps on from challenge 15 skip library mission 0 and land on 1, so a time written
        // to the wrong entry would be seen.
        w.editor.next_mission(2, disc());
        ASSERT_EQ(w.editor.selection, (Selection{Origin::Library, 1}));
        w.editor.records_allowed = true;
        w.editor.finished(complete);
        const Mission entry = Mission::decode(w.editor.library.missions[1]).value();
        EXPECT_EQ(entry.records, (std::vector<mission::Record>{{600, "Player"}}));
        // The entry is decoded and encoded again as a whole, so the rest of the mission has to
        // survive the new record.
        EXPECT_EQ(entry.objective, Objective::FindHerb);
        EXPECT_TRUE(Mission::decode(w.editor.library.missions[0]).value().records.empty());
    }
}

TEST(TrialEditorFinished, AWriteErrorIsAppended) {
    World w;
    // Entering first is needed here, because a save before any opening writes nothing and so could
    // not fail.
    w.enter();
    fs::create_directories(w.path);  // a folder where the file should be
    w.editor.finished(PlaytestResult{2, 0, 60, 2});
    EXPECT_EQ(w.editor.status.rfind("Mission failed — 0:02.00 · ", 0), 0u) << w.editor.status;
    // The text after the prefix comes from the failed write and may differ between systems, so
    // only its presence is checked.
    EXPECT_GT(w.editor.status.size(), std::string("Mission failed — 0:02.00 · ").size());
}

TEST(TrialEditorFinished, ReadsTheResultOfAKitTileMission) {
    auto setup = morvek_test::MissionKit::tile_setup(
        Objective::ReachLord, {mission::Placement{morvek_test::kTileLordKind, {30, 30}, {}}});
    // In a stealth mission being found means failure, which the two lines below bring about by
    // setting the counter by hand.
    setup.mission.stealth = true;
    auto made = morvek_test::MissionKit().tile_game(std::move(setup));
    ASSERT_TRUE(made.ok()) << made.error();
    morvek_core::game::Game game = std::move(made).value();
    EXPECT_EQ(playtest_result(game).outcome, 0);
    game.intelligence.found = 1;
    game.clock = 1000;
    ASSERT_TRUE(game.trial_finish().ok());
    const PlaytestResult result = playtest_result(game);
    EXPECT_EQ(result.outcome, 2);
    EXPECT_EQ(result.reason, 2);
    // The ticks are those the mission froze when it finished, not the running clock, which may go
    // on during the ending.
    EXPECT_EQ(result.ticks, game.trial->final_clock);
    EXPECT_EQ(result.end, 0) << "the ending still plays";
    // The end is read from the game's events, apart from the trial's own outcome, and becomes 2
    // only once the game over has been reached.
    game.events.outcome = morvek_core::game::events::Outcome::GameOver;
    EXPECT_EQ(playtest_result(game).end, 2);
}

// Works on an editor that was never entered, so a playtest can be taken up again without opening
// the editor first. The three flags are set beforehand to show that the call clears them.
TEST(TrialEditor, RestoringAPlaytestMakesItsMissionTheDraftAndCloses) {
    World w;
    w.editor.records_allowed = true;
    w.editor.preview = true;
    w.editor.open = true;
    Mission snapshot = theme0(Objective::Assassinate);
    snapshot.title = "Snap";
    ASSERT_TRUE(w.editor.restore_playtest(disc(), snapshot, 1).ok());
    EXPECT_EQ(*w.editor.mission, snapshot);
    EXPECT_EQ(w.editor.selection, (Selection{Origin::Draft, 0}));
    EXPECT_EQ(w.editor.hero, 1);
    EXPECT_FALSE(w.editor.open || w.editor.preview || w.editor.records_allowed);
    // The snapshot passes the same tile check as select(), so a map the theme cannot show is
    // refused here too.
    snapshot.map[0].ground = morvek_test::kTrialPlain;
    EXPECT_EQ(w.editor.restore_playtest(disc(), snapshot, 0).error(),
              "A map tile is unavailable in this theme or layer");
}

}  // namespace
}  // namespace morvek_pc::trial
