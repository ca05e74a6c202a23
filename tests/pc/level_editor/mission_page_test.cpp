// The two Mission pages drawn alone over an entered workspace: the objective
// menu and its reset of the characters (with the refusal of a theme that
// lists too few kinds), the best times, the record name's bound and the
// hidden password; on a campaign map the source, the pickups added at the
// pointer up to the limit, the item kind's range pull and the pickups
// section's open state kept per title.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <variant>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/store.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::level_editor::mission_page_checks {
namespace {

namespace studio = morvek_test::studio;
namespace mission = morvek_assets::trial::mission;
using mission::Objective;

constexpr const char* kChange = "Change objective and reset characters";
// Indexed by the value of Objective, so the order must follow the enum: choose uses the same
// number for the menu entry and for its label.
constexpr std::array<const char*, 5> kObjectives = {"Reach Lord Pelmo", "Assassinate the target",
                                                    "Eliminate all enemies", "Escort Princess Lunn",
                                                    "Find the medicinal herb"};

struct Page : morvek_test::StudioPage {
    // The page to draw is decided anew in each frame from the open project. That lets CampaignPage
    // reuse this class by opening a campaign map afterwards.
    Page() : StudioPage([](Editor& e, ImGuiContext& c) {
        if (e.project.campaign)
            e.campaign_mission_ui(c);
        else
            e.mission(c);
    }) {
        const auto opened = e.select(studio::tile_project(), morvek_test::studio_disc());
        EXPECT_TRUE(opened.ok()) << opened.error();
    }
    void choose(Objective o) { pick(id({"##studio-objective"}), int(o), kObjectives[size_t(o)]); }
    // Draws the page and searches what it shows. The parameter hides the method of the same name,
    // hence this->.
    bool says(const std::string& text) { return this->text().find(text) != std::string::npos; }
    mission::Mission& m() { return e.project.mission; }
};

TEST(MissionPage, TheObjectiveButtonShowsOnlyForAnotherObjective) {
    Page p;
    ASSERT_EQ(p.m().objective, Objective::ReachLord);
    EXPECT_TRUE(p.says("Reach Lord Pelmo"));
    EXPECT_FALSE(p.shown(p.id({kChange})));
    // commit compares against this snapshot, so it has to be taken before the choice for the check
    // below to mean anything.
    p.e.snapshot();
    p.choose(Objective::FindHerb);
    // The choice is held by the editor and not by the mission until the button is pressed.
    EXPECT_EQ(p.e.new_objective, uint8_t(Objective::FindHerb));
    EXPECT_TRUE(p.shown(p.id({kChange})));
    // Choosing alone changes nothing in the project.
    EXPECT_EQ(p.m().objective, Objective::ReachLord);
    EXPECT_FALSE(p.e.commit());
    // Going back to the mission's present objective withdraws the button, as there is nothing left
    // to change.
    p.choose(Objective::ReachLord);
    EXPECT_FALSE(p.shown(p.id({kChange})));
}

TEST(MissionPage, ChangingTheObjectiveResetsTheCharactersAndRepairsTheirCells) {
    using morvek_test::kTrialGround, morvek_test::kTrialLedge2, morvek_test::kTrialWall, morvek_test::kTrialPit;
    using morvek_test::kTrialRamp1;
    struct Case {
        const char* what;
        uint8_t ground;  // under the objective character's spot (16, 14)
        uint8_t after;
    };
    // A ground byte holds the tile in its low six bits and the rotation in the top two, so 2 << 6
    // is rotation 2. The expected byte is either the same one, when the tile can be stood on, or
    // 0, which is tile 0 without rotation.
    const Case cases[] = {
        {"floor keeps tile and rotation", uint8_t(kTrialGround | 2 << 6), uint8_t(kTrialGround | 2 << 6)},
        {"a ledge is a floor", uint8_t(kTrialLedge2 | 1 << 6), uint8_t(kTrialLedge2 | 1 << 6)},
        {"wall", uint8_t(kTrialWall | 3 << 6), 0},
        {"pit", kTrialPit, 0},
        {"ramp", kTrialRamp1, 0},
        {"empty", 0xFF, 0},
        {"a tile the theme lacks", 60, 0},
    };
    for (const Case& c : cases) {
        Page p;
        // Guards the last case: it tests a missing tile only as long as the theme really has no
        // tile 60.
        ASSERT_EQ(p.e.theme->tile(60), nullptr);
        // Refers to the editor's own project, so after the undo at the end of the loop it shows
        // the restored state.
        auto& proj = p.e.project;
        // Start and AfterTicks depend on no character and survive the reset. Defeated names one of
        // the old characters and has to go with them.
        proj.events.clear();
        studio::add_event(proj, project::triggers::Start{});
        studio::add_event(proj, project::triggers::Defeated{2});
        studio::add_event(proj, project::triggers::AfterTicks{30});
        studio::replace_model(proj, 3);
        proj.mission.records = {{900, "Ann"}};
        *p.m().cell(16, 14) = {c.ground, 3};
        *p.m().cell(16, 16) = {kTrialWall, 0xFF};  // the princess's spot
        *p.m().cell(16, 18) = {kTrialGround, 5};
        *p.m().cell(10, 10) = {kTrialWall, 4};  // the old guard's: left alone
        // Points at a character the reset removes; the selection has to fall back to 0 instead of
        // being left past its meaning.
        p.e.selected_actor = 2;
        // Taken after all the edits above, so the undo returns to this prepared map, with its
        // record and three events, and not to the plain fixture.
        p.e.snapshot();  // as the side panel takes it
        p.choose(Objective::ProtectPrincess);
        p.click(p.id({kChange}));
        EXPECT_EQ(p.e.status, "") << c.what;
        EXPECT_EQ(p.m().objective, Objective::ProtectPrincess);
        // The four old placements give way to three, with the objective's character second and the
        // princess third.
        ASSERT_EQ(p.m().placements.size(), 3u);
        EXPECT_EQ(p.m().placements[1].kind, 6);
        EXPECT_EQ(p.m().placements[2].kind, 5);
        // The second byte is reset to 0xFF in each of the three cells the new layout touches, even
        // where the ground itself may stay.
        EXPECT_EQ(*p.m().cell(16, 14), (mission::Cell{c.after, 0xFF})) << c.what;
        EXPECT_EQ(*p.m().cell(16, 16), (mission::Cell{0, 0xFF}));
        EXPECT_EQ(*p.m().cell(16, 18), (mission::Cell{kTrialGround, 0xFF}));
        // A cell that only an old character used keeps both of its bytes, although it is a wall.
        EXPECT_EQ(*p.m().cell(10, 10), (mission::Cell{kTrialWall, 4}));
        EXPECT_TRUE(proj.actors.empty());
        ASSERT_EQ(proj.events.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<project::triggers::Start>(proj.events[0].trigger));
        EXPECT_TRUE(std::holds_alternative<project::triggers::AfterTicks>(proj.events[1].trigger));
        EXPECT_EQ(p.e.selected_actor, 0u);
        EXPECT_FALSE(p.shown(p.id({kChange})));
        // The commit clears the best times; undo brings the whole map back.
        ASSERT_TRUE(p.e.commit());
        // Times made under the old objective no longer count. They are still there right after the
        // reset and go only with the commit.
        EXPECT_TRUE(p.m().records.empty());
        p.e.undo(false);
        EXPECT_EQ(p.m().records, (std::vector<mission::Record>{{900, "Ann"}}));
        EXPECT_EQ(p.m().objective, Objective::ReachLord);
        EXPECT_EQ(p.m().placements.size(), 4u);
        EXPECT_EQ(proj.events.size(), 3u);
    }
    // The objectives that name a target take the theme's third kind.
    Page p;
    p.choose(Objective::Assassinate);
    p.click(p.id({kChange}));
    ASSERT_EQ(p.m().placements.size(), 2u);
    EXPECT_EQ(p.m().placements[1].kind, p.e.tables->theme_characters[0][2]);
}

TEST(MissionPage, AThemeListingTooFewKindsRefusesTheReset) {
    // The reset needs the theme's third kind, so two are one too few; zero covers an empty list.
    for (const size_t kinds : {size_t(0), size_t(2)}) {
        Page p;
        p.e.tables->theme_characters[0].resize(kinds);
        const project::Project before = p.e.project;
        p.e.snapshot();
        p.choose(Objective::EliminateEnemies);
        p.click(p.id({kChange}));
        EXPECT_EQ(p.e.status, "This theme lists too few character kinds");
        // The list is checked before anything is written, so a refusal leaves no half-reset map
        // behind.
        EXPECT_EQ(p.e.project, before);
        EXPECT_FALSE(p.e.commit());
    }
}

TEST(MissionPage, BestTimesReadAsMinutesSecondsAndHundredths) {
    Page p;
    // None: the heading is followed by the record name.
    const std::string empty = p.text();
    // "Best times" is ten characters long, so the search below starts right after the heading and
    // must meet the record name next, with only white space between.
    const size_t heading = empty.find("Best times");
    ASSERT_NE(heading, std::string::npos) << empty;
    EXPECT_EQ(empty.find_first_not_of(" \n", heading + 10), empty.find("Record name")) << empty;

    // The times count thirtieths of a second. 29 of them are 0.9666 seconds and show as .96, cut
    // and not rounded; 1800 are one minute, and 54000 are thirty.
    p.m().records = {{29, "Quick"}, {1800, "Ann"}, {54000, "Slow"}};
    const std::string shown = p.text();
    for (const char* line : {"1. 0:00.96 \xC2\xB7 Quick", "2. 1:00.00 \xC2\xB7 Ann", "3. 30:00.00 \xC2\xB7 Slow"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}

TEST(MissionPage, ThePasswordIsHiddenAndTheRecordNameStaysWithinTheLibrarysBound) {
    Page p;
    p.m().password = "swordfish";
    EXPECT_FALSE(p.says("swordfish"));

    // Typing into a name at the bound keeps the name as it was.
    p.e.library.record_name = std::string(store::kMaxRecordName, 'a');
    const auto field = p.id({"##record-name"});
    p.click(field);
    // The typed character is only queued here; the field takes it in when the next frames are
    // drawn.
    p.gui.io().AddInputCharactersUTF8("b");
    p.frame();
    p.frame();
    EXPECT_EQ(p.e.library.record_name, std::string(store::kMaxRecordName, 'a'));
    Page q;
    q.e.library.record_name = "Ann";
    // The id taken from the first page is valid here too, since both draw the same widgets under
    // the same names. This page shows that typing does reach the field when there is room, without
    // which the check above would prove little.
    q.click(field);
    q.gui.io().AddInputCharactersUTF8("e");
    q.frame();
    q.frame();
    // Only the length is checked, so it does not matter where in the name the click put the caret.
    EXPECT_EQ(q.e.library.record_name.size(), 4u);
}

TEST(MissionPage, TheHeroRowPicksTheCharacter) {
    Page p;
    // Choosing the second character first makes the return to 0 a real change and not just the
    // starting value.
    p.click(p.id({"Quira"}));
    EXPECT_EQ(p.e.project.character, 1);
    p.click(p.id({"Vendaryo"}));
    EXPECT_EQ(p.e.project.character, 0);
}

struct CampaignPage : Page {
    explicit CampaignPage(bool second_game = false) {
        // Replaces the tile project opened by the base class, after which the draw function
        // switches to the campaign page.
        const auto opened = w.open_campaign(second_game);
        EXPECT_TRUE(opened.ok()) << opened.error();
    }
    campaign::Campaign& map() { return *e.project.campaign; }
    // The title contains the number of pickups and the id comes from the title, so the id is
    // different after each addition or deletion and has to be worked out anew.
    ImGuiID section() { return id({("Item pickups \xC2\xB7 " + std::to_string(map().pickups.size())).c_str()}); }
    void open_section() {
        // A click toggles the section, so it is made only while the button inside is not shown;
        // otherwise it would close an open section.
        if (!shown(id({"Add pickup at cursor"}))) click(section());
    }
};

TEST(CampaignMissionPage, ShowsTheSourceOfEitherGame) {
    struct Case {
        bool second_game;
        const char* source;
    };
    for (const Case c : {Case{false, "M1 \xC2\xB7 area 3 \xC2\xB7 layout 1"},
                         Case{true, "M2 Morvek 2 (Europe) \xC2\xB7 map 4 \xC2\xB7 sequence 12"}}) {
        CampaignPage p(c.second_game);
        EXPECT_TRUE(p.says(c.source)) << p.text();
        EXPECT_TRUE(p.says("Playtest rules: Dravel"));
        EXPECT_TRUE(p.says("Item pickups \xC2\xB7 1"));
        EXPECT_FALSE(p.says("Add pickup at cursor"));  // closed by default
    }
}

TEST(CampaignMissionPage, PickupsAreAddedAtThePointerUpToTheLimit) {
    struct Case {
        uint64_t limit;
        size_t after;
    };
    // The fixture already has one pickup. A limit of 0 is therefore exceeded from the start and
    // removes nothing, 1 is just reached, and 2 leaves room for one more.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        CampaignPage p;
        p.e.project.limits.pickups = c.limit;
        p.e.hover_point = {700, -20, 900};
        p.open_section();
        // The button stays enabled even at the limit; it is the click that adds nothing.
        EXPECT_TRUE(p.enabled(p.id({"Add pickup at cursor"})));
        p.click(p.id({"Add pickup at cursor"}));
        ASSERT_EQ(p.map().pickups.size(), c.after) << c.limit;
        if (c.after == 2) {
            EXPECT_EQ(p.map().pickups[1].kind, 0u);
            EXPECT_EQ(p.map().pickups[1].position, (campaign::Point{700, -20, 900}));
            // The new pickup becomes the selected one, ready for its editor.
            EXPECT_EQ(p.e.selected_pickup, std::optional<size_t>(1));
        }
    }
}

TEST(CampaignMissionPage, ASelectedPickupIsPulledIntoRangeAndDeleted) {
    CampaignPage p;
    // Both values lie outside what the editor allows: the kind goes down to 24 and the coordinates
    // to 320000 either way, with the sign kept.
    p.map().pickups[0].kind = 30;
    p.map().pickups[0].position = {400000, 0, -400000};
    p.open_section();
    EXPECT_EQ(p.map().pickups[0].kind, 30u);  // not selected: left alone
    EXPECT_FALSE(p.says("Delete pickup"));
    // Selecting draws the editor, and drawing it corrects the values, so the snapshot has to come
    // before the click for commit to see a change.
    p.e.snapshot();
    // The label is made of the pickup's index and its kind, which is still 30 until the selection
    // is made.
    p.click(p.id({"0 \xC2\xB7 item 30"}));
    EXPECT_EQ(p.e.selected_pickup, std::optional<size_t>(0));
    EXPECT_EQ(p.map().pickups[0].kind, 24u);
    EXPECT_EQ(p.map().pickups[0].position, (campaign::Point{320000, 0, -320000}));
    EXPECT_TRUE(p.says("Item kind 24"));
    ASSERT_TRUE(p.e.commit());
    // A selection past the list shows no editor.
    p.e.selected_pickup = 5;
    EXPECT_FALSE(p.says("Delete pickup"));
    p.e.selected_pickup = 0;
    p.click(p.id({"Delete pickup"}));
    EXPECT_TRUE(p.map().pickups.empty());
    EXPECT_FALSE(p.e.selected_pickup.has_value());
}

TEST(CampaignMissionPage, ThePickupsSectionKeepsItsStatePerTitle) {
    CampaignPage p;
    // Removes the fixture's pickup so that the title starts with the count 0.
    p.map().pickups.clear();
    p.click(p.section());  // "· 0" opened
    p.click(p.id({"Add pickup at cursor"}));
    ASSERT_EQ(p.map().pickups.size(), 1u);
    // "· 1" was never opened.
    EXPECT_FALSE(p.says("Add pickup at cursor"));
    // The delete button is inside the section, so the one titled with a count of 1 has to be
    // opened first.
    p.click(p.section());
    p.e.selected_pickup = 0;
    p.click(p.id({"Delete pickup"}));
    ASSERT_TRUE(p.map().pickups.empty());
    EXPECT_TRUE(p.says("Add pickup at cursor"));  // "· 0" as it was left
}

}  // namespace
}  // namespace morvek_pc::level_editor::mission_page_checks
