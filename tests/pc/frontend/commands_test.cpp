// Menu commands and clicks on the front end's pages, on the mission kit's
// front end with the campaign's progress, records and shop set by hand:
// the click table, the layouts a mission offers, the shop's directional
// choice, the page thresholds and every page's command rules.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "tests/support/kit_frontend.h"
#include "tests/support/status_checks.h"

namespace frontend_commands {
namespace {

namespace frontend = morvek_pc::frontend;
namespace preparation = morvek_pc::frontend::preparation;
using frontend::Event;
using frontend::Frontend;
using frontend::Page;
using morvek_pc::campaign::Campaign;
using morvek_pc::campaign::Command;
using morvek_test::ran;
using Tag = Page::Tag;
using Commands = std::optional<Command>;

// The event helpers build what a test expects to find queued. A test compares the whole queue with
// an expected list, so a missing, extra or reordered event fails just as a wrong number does.
Event sound(int16_t n) { return Event{Event::Effect{n}}; }
// Holds no track at all, so it differs from every event that names one, track 0 included.
Event no_music() { return Event{Event::Music{std::nullopt}}; }
Event changed() { return Event{Event::PreferencesChanged{}}; }

// A campaign whose mission list holds missions 1-10 on stages 1-10 and the
// training on stage 0, titled "Stage {index}".
void number_missions(Campaign& campaign) {
    // Eleven entries make indexes 0-10 valid. Index and mission number are set equal, so a test
    // can pass the same number for a mission and for its stage's records; the layout test breaks
    // that equality on purpose.
    campaign.stages.resize(11);
    for (size_t i = 0; i < campaign.stages.size(); ++i) {
        campaign.stages[i].index = i;
        campaign.stages[i].mission = int32_t(i);
        campaign.stages[i].title = "Stage " + std::to_string(i);
    }
}

// The front end on `tag` past every threshold, no events queued.
morvek_test::KitFrontend on_page(Page page) {
    // The tick count and the queue are set after set_page, so nothing that entering the page does
    // to either can leak into a test. The largest wait checked below is 32 ticks, which 1000
    // clears by far.
    auto m = morvek_test::kit_frontend();
    number_missions(m.campaign);
    m.frontend->set_page(page);
    m.frontend->page_ticks = 1000;
    m.frontend->events.clear();
    return m;
}

// Empties the queue while reading it, so the next expectation sees just the events queued since
// this call. Skipping a take would add the old events to the next comparison.
std::vector<Event> take(Frontend& f) { return std::exchange(f.events, {}); }

// Runs a command that has to succeed. A failed ASSERT leaves this helper but not the test that
// called it, so the test's later lines still run after a failure. A command expected to fail must
// call action directly.
void act(morvek_test::KitFrontend& m, Command c) { ASSERT_TRUE(ran(m.frontend->action(c, m.campaign, m.assets))); }

// One enemy is enough to make a record count as present. The record goes to the character chosen
// in the options at the time of the call, so a test that changes the character must do so before
// filling.
void fill(Campaign& campaign, size_t stage, size_t layout) {
    campaign.progress.records[size_t(campaign.options.character)][stage][layout].enemies = 1;
}

// ---------------------------------------------------------------------------------------------
// Clicks

TEST(FrontendClick, TheTitleConfirmsAnywhereAndMovesTheCursorOnlyInsideTheOpenMenu) {
    // The cursor starts at 1, and no click inside the menu box expects 1. A cursor still at 1
    // therefore shows that the click left it alone. The edges are pinned closely: x 44 is inside
    // and 45 outside, y 110.9 is inside and 111 outside.
    struct Case {
        bool menu;
        float x, y;
        uint32_t cursor;
    } cases[] = {
        {true, 0, 90, 3}, {true, 0, 40, 0}, {true, 44, 71, 2}, {true, 0, 37, 0}, {true, 0, 110.9f, 3},
        {true, 45, 90, 1},   // right of the box
        {true, 0, 111, 1},   // below it
        {false, 0, 90, 1},   // the menu not open yet
    };
    for (const Case& c : cases) {
        auto m = on_page(Page{});
        Frontend& f = *m.frontend;
        // Replacing the title overwrites its cursor, so the starting cursor has to be set after
        // this.
        if (c.menu) f.title = morvek_core::frontend::Title::at_menu();
        f.title.cursor = 1;
        f.repaint = false;
        // Even a click that misses the menu confirms and asks for a repaint; being inside affects
        // the cursor alone.
        EXPECT_EQ(f.click(c.x, c.y, m.campaign), Commands(Command::Confirm));
        EXPECT_EQ(f.title.cursor, c.cursor) << c.x << ", " << c.y;
        EXPECT_TRUE(f.repaint);
    }
}

TEST(FrontendClick, TheCharacterPageSelectsBySideUnlessConfirmed) {
    auto m = on_page(Page{Tag::Character});
    Frontend& f = *m.frontend;
    EXPECT_EQ(f.click(0, 0, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.characters.selected, 1u);
    EXPECT_EQ(f.click(-0.5f, 0, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.characters.selected, 0u);
    f.characters.confirmed = true;
    EXPECT_EQ(f.click(100, 0, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.characters.selected, 0u);
}

TEST(FrontendClick, TheMissionMapPicksTheNearestOfferedMarkerAndJumpsThePointer) {
    // Marker n stands at x 20n, so markers 1 and 2 are at 20 and 40 and x 30 is 10 from both.
    // Progress 4 offers missions 1-5; a click at 190 then goes to marker 5 at x 100, the nearest
    // one on offer, and not to 9 at 180.
    struct Case {
        int16_t progress;
        float x;
        uint64_t mission;
    } cases[] = {
        {4, 30, 1},     // halfway between markers 1 and 2: the lower number
        {4, 31, 2},
        {4, 190, 5},    // nearer to 9 and 10, which progress 4 does not offer
        {9, 190, 9},    // equal to 9 and 10
        {0, 190, 1},
        {-1, 190, 1},
        {-3, 199, 10},  // a negative progress but -1 offers everything
    };
    for (const Case& c : cases) {
        auto m = on_page(Page{Tag::Missions});
        Frontend& f = *m.frontend;
        // The two point tables get clearly different values to tell their uses apart. Clicks are
        // measured against the first table, while the pointer lands on the second: picking mission
        // 5 puts it at (4, -104).
        for (size_t i = 0; i < 10; ++i) {
            f.tables.first_points[i] = {int16_t(20 * (i + 1)), -40};
            f.tables.second_points[i] = {int16_t(i), int16_t(-100 - int(i))};
        }
        m.campaign.progress.mission_progress[0] = c.progress;
        // A layout chosen for the previous mission may not exist for the new one. Starting from 2
        // makes the reset to 0 visible.
        f.layout_cursor = 2;
        // Picking a marker returns no command, so choosing a mission by click does not also start
        // it.
        EXPECT_EQ(f.click(c.x, -40, m.campaign), std::nullopt);
        EXPECT_EQ(f.mission, c.mission) << c.progress << " at " << c.x;
        EXPECT_EQ(f.layout_cursor, 0u);
        EXPECT_EQ(f.pointer[0], float(c.mission - 1));
        EXPECT_EQ(f.pointer[1], float(-100 - int(c.mission - 1)));
    }
}

TEST(FrontendClick, TheLayoutColumnIsTakenOnlyWhenTheMissionOffersIt) {
    auto m = on_page(Page{Tag::Missions});
    Frontend& f = *m.frontend;
    f.mission = 4;
    // The column is (300 + 102) / 120 = 3.35, which is held to the last column, 2. Mission 4 has
    // no records yet, so layout 2 is refused and the cursor stays at 0, but the click still
    // confirms.
    EXPECT_EQ(f.click(300, 31, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.layout_cursor, 0u);
    // One record in layout 1 opens two layouts: 1 because it has a record itself, and 2 because
    // the layout before it has one. That lets the clicks below reach all three columns.
    fill(m.campaign, 4, 1);
    EXPECT_EQ(f.click(300, 31, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.layout_cursor, 2u);
    EXPECT_EQ(f.click(17.9f, 100, m.campaign), Commands(Command::Confirm));  // (17.9 + 102) / 120 < 1
    EXPECT_EQ(f.layout_cursor, 0u);
    // Here (18 + 102) / 120 is exactly 1, the first x that belongs to column 1.
    EXPECT_EQ(f.click(18, 100, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.layout_cursor, 1u);
    // The column comes out negative, (-500 + 102) / 120 = -3.3, and is held to 0.
    EXPECT_EQ(f.click(-500, 100, m.campaign), Commands(Command::Confirm));
    EXPECT_EQ(f.layout_cursor, 0u);
}

// In the grid the sign of x picks the column, options 0-4 for negative x and 5-9 from 0 up, and y
// picks one of five rows. Clicks far above or below go to the first or last row, so (-300, 500)
// gives option 4.
TEST(FrontendClick, OptionsAndChoiceRowsFromThePointer) {
    auto m = on_page(Page{Tag::Options});
    Frontend& f = *m.frontend;
    const struct {
        float x, y;
        uint64_t cursor;
    } options[] = {{-1, -85, 0}, {-1, -52, 0}, {-1, -51, 1}, {0, -200, 5}, {0, 60, 9}, {-300, 500, 4}};
    for (const auto& c : options) {
        EXPECT_EQ(f.click(c.x, c.y, m.campaign), Commands(Command::Confirm));
        EXPECT_EQ(f.options_cursor, c.cursor) << c.x << ", " << c.y;
    }
    // Difficulty has three rows 28 apart, the language four 20 apart, the
    // switches two 40 apart; halves round away from zero.
    const struct {
        uint64_t option;
        float y;
        uint64_t value;
    } choices[] = {{1, -14, 1}, {1, -14.5f, 0}, {1, 14, 2}, {1, -200, 0}, {9, -30, 0}, {9, -11, 1},
                   {9, 10, 2},  {9, 20, 3}, {9, 100, 3},    {2, 0, 1},  {2, -1, 0},   {6, -20, 0}, {8, 60, 1}};
    // Rows are centred on y 0 and the distance is taken from the first row. Difficulty's first row
    // is at -28, so y -14 gives 14 / 28 = 0.5, rounded to row 1, and -14.5 gives 0.48, row 0. The
    // language starts at -30: y 20 gives 50 / 20 = 2.5, row 3. The switches start at -20, so y 0
    // gives 0.5, row 1. Results past the last row are held to it.
    for (const auto& c : choices) {
        f.parent_option = c.option;
        f.set_page(Page::choice(c.option));
        EXPECT_EQ(f.click(0, c.y, m.campaign), Commands(Command::Confirm));
        EXPECT_EQ(f.value_cursor, c.value) << "option " << c.option << " at " << c.y;
    }
}

TEST(FrontendClick, SidePagesTurnIntoDirections) {
    // Each side page has its own dividing x: 50 for the volumes, 0 for the controls and 81 for the
    // records, where that value already counts as right. Clicks on the controls and records pages
    // leave repaint unset; the other pages listed set it.
    const struct {
        Tag page;
        float x, y;
        Commands command;
        bool repaint;
    } cases[] = {
        {Tag::Volume, 49, -1, Command::Left, true},     {Tag::Volume, 50, 0, Command::Right, true},
        {Tag::Controls, -1, 0, Command::Left, false},   {Tag::Controls, 0, 0, Command::Right, false},
        {Tag::Records, 80, 0, Command::Left, false},    {Tag::Records, 81, 0, Command::Right, false},
        {Tag::MemoryCard, 0, 0, Command::Confirm, true}, {Tag::MusicTest, 0, 0, Command::Confirm, true},
        {Tag::Blank, 0, 0, Command::Confirm, true},     {Tag::Results, 0, 0, Command::Confirm, true},
    };
    for (const auto& c : cases) {
        auto m = on_page(Page{c.page});
        m.frontend->repaint = false;
        EXPECT_EQ(m.frontend->click(c.x, c.y, m.campaign), c.command) << int(c.page);
        EXPECT_EQ(m.frontend->repaint, c.repaint) << int(c.page);
    }
    auto m = on_page(Page{Tag::Volume});
    // On the volume page a click does two jobs: the sign of y picks the row, and x gives the
    // direction returned. The row has to be chosen by the click itself, because the returned Left
    // or Right then acts on the row under the cursor.
    m.frontend->click(0, -0.5f, m.campaign);
    EXPECT_EQ(m.frontend->row_cursor, 0u);
    m.frontend->click(0, 0, m.campaign);
    EXPECT_EQ(m.frontend->row_cursor, 1u);
    m = on_page(Page{Tag::MemoryCard});
    m.frontend->click(0, 0, m.campaign);
    EXPECT_EQ(m.frontend->value_cursor, 1u);
}

// Slot i at (x, y) as the shop table's row value: x the low half.
void place_slot(Campaign& campaign, size_t slot, int16_t x, int16_t y) {
    // Going through uint16_t first keeps a negative x from spreading its sign bits over the y
    // half. Slot (-100, -30) becomes 0xFFE2FF9C, with 0xFF9C for x and 0xFFE2 for y.
    campaign.shop.row_values[slot] = int32_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
}

TEST(FrontendClick, TheShopsStartAreaAndTheFirstSlotWithinReach) {
    auto m = on_page(Page{Tag::Shop});
    Frontend& f = *m.frontend;
    // Parks all slots out of reach of the clicks below, so that slots 4 and 7 alone can answer
    // them.
    for (size_t i = 0; i < preparation::kSlots; ++i) place_slot(m.campaign, i, 500, 500);
    place_slot(m.campaign, 4, -100, -30);
    place_slot(m.campaign, 7, -90, -30);
    EXPECT_EQ(f.click(-1, 84, m.campaign), Commands(Command::Start));
    EXPECT_EQ(f.clicked_slot, std::nullopt);
    // Slot 7 is nearer, 10 across against 20 for slot 4, yet slot 4 wins: the first slot within
    // reach is taken, not the closest.
    EXPECT_EQ(f.click(-80, -10, m.campaign), Commands(Command::Confirm));  // both in reach
    EXPECT_EQ(f.clicked_slot, std::optional<uint64_t>(4));
    EXPECT_EQ(f.click(-70, -50, m.campaign), Commands(Command::Confirm));  // 30 from slot 4
    EXPECT_EQ(f.clicked_slot, std::optional<uint64_t>(7));
    f.clicked_slot.reset();
    // This point is 31 across from slot 4 and 21 from slot 7, while 20 was still in reach above.
    // The slot is reset first to show that a miss does not set one.
    EXPECT_EQ(f.click(-69, -30, m.campaign), std::nullopt);
    EXPECT_EQ(f.click(0, 84, m.campaign), std::nullopt);  // right of the start area
    EXPECT_EQ(f.clicked_slot, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Layouts, the mission cap and the shop's directions

TEST(FrontendLayouts, ALayoutOpensOnceTheOneBeforeItHasARecord) {
    // A layout is open if it is the first, if the one before it has a record, or if it has a
    // record itself. The {2} row shows the last rule: layout 2 is open through its own record,
    // while layout 1 stays closed because neither 0 nor 1 has one.
    const struct {
        std::vector<size_t> filled;
        std::array<bool, 3> available;
    } cases[] = {
        {{}, {true, false, false}},
        {{0}, {true, true, false}},
        {{1}, {true, true, true}},
        {{2}, {true, false, true}},
        {{0, 1, 2}, {true, true, true}},
    };
    for (const auto& c : cases) {
        Campaign campaign;
        number_missions(campaign);
        // Has to come before the fills, which write to the current character's records.
        campaign.options.character = 1;
        for (const size_t layout : c.filled) fill(campaign, 6, layout);
        for (uint64_t k = 0; k < 3; ++k)
            EXPECT_EQ(frontend::layout_available(campaign, 6, k), c.available[k]) << "layout " << k;
        // The other hero's records and other stages do not count.
        campaign.options.character = 0;
        // After the switch to character 0 the same records no longer open anything. Stage 5 stays
        // closed as well, though its neighbour, stage 6, has records.
        EXPECT_FALSE(frontend::layout_available(campaign, 6, 2));
        EXPECT_FALSE(frontend::layout_available(campaign, 5, 1));
    }
    Campaign campaign;
    number_missions(campaign);
    fill(campaign, 3, 0);
    // The records are looked up by the stage's index and not by the mission number. With index 11
    // the record just written for stage 3 cannot be read, so layout 1 is closed, while layout 0
    // needs no record and stays open.
    campaign.stages[3].index = 11;  // outside the progress tables
    EXPECT_TRUE(frontend::layout_available(campaign, 3, 0));
    EXPECT_FALSE(frontend::layout_available(campaign, 3, 1));
    EXPECT_FALSE(frontend::layout_available(campaign, 12, 1));  // no such mission
    // Layouts are numbered 0-2, so 3 is refused whatever the records say.
    EXPECT_FALSE(frontend::layout_available(campaign, 4, 3));
}

TEST(FrontendLayouts, TheMissionCap) {
    // Progress p from 0 up offers p + 1 missions, at most 10: 4 gives 5 and 9 gives 10. Progress
    // -1 gives 1 like 0 does, and any lower value gives all 10. 32767 checks that adding one does
    // not wrap round to a negative number.
    const std::pair<int16_t, uint64_t> cases[] = {{-32768, 10}, {-2, 10}, {-1, 1}, {0, 1},
                                                  {4, 5},       {8, 9},   {9, 10}, {32767, 10}};
    for (const auto& [progress, cap] : cases) EXPECT_EQ(frontend::mission_cap(progress), cap) << progress;
}

TEST(FrontendShopNavigate, TheNearestSlotOnTheDirectionsSideLowestOnTies) {
    // The search aims at a point 16 away from the current slot in the direction asked for, and
    // takes the nearest slot at or beyond that point. Unused slots are put at (1000, 1000), too
    // far away to win against the slots placed by hand.
    preparation::SlotPositions slots{};
    for (auto& slot : slots) slot = {1000, 1000};
    slots[0] = {0, 0};
    slots[5] = {40, 10};
    slots[3] = {40, -10};  // as near to (16, 0) as slot 5: the lower number
    slots[8] = {-30, 0};
    // From the aim point (16, 0) slots 3 and 5 are both 24 across and 10 up or down, an exact tie.
    // Slot 3 wins although it was placed second, since the number decides and not the order of
    // writing.
    EXPECT_EQ(preparation::navigate(slots, 0, Command::Right), std::optional<size_t>(3));
    EXPECT_EQ(preparation::navigate(slots, 0, Command::Left), std::optional<size_t>(8));
    for (auto& slot : slots) slot = {1000, 1000};
    slots[0] = {0, 0};
    slots[9] = {0, 16};     // below
    slots[10] = {20, -16};  // level with the point 16 up
    slots[11] = {0, -40};
    // The aim point is (0, -16). Slot 10 is 20 from it and slot 11 is 24, so slot 10 wins; being
    // level with the point is enough to count as above.
    EXPECT_EQ(preparation::navigate(slots, 0, Command::Up), std::optional<size_t>(10));
    // Now slot 10 is just 1 away from the aim point but on the near side of it, so it is passed
    // over and slot 11 is taken at distance 24.
    slots[10] = {0, -15};  // above slot 0 but below the point 16 up
    EXPECT_EQ(preparation::navigate(slots, 0, Command::Up), std::optional<size_t>(11));
    EXPECT_EQ(preparation::navigate(slots, 0, Command::Down), std::optional<size_t>(9));
    // Nothing that way, no direction, a slot outside the list.
    for (auto& slot : slots) slot = {0, 0};
    // Slot 2 is now the rightmost one, so a move to the right finds no candidate. The result is
    // nullopt and not the slot itself; it is up to the caller to stay put.
    slots[2] = {50, 50};
    EXPECT_EQ(preparation::navigate(slots, 2, Command::Right), std::nullopt);
    EXPECT_EQ(preparation::navigate(slots, 2, Command::Confirm), std::nullopt);
    EXPECT_EQ(preparation::navigate(slots, 19, Command::Left), std::nullopt);
}

TEST(FrontendShopNavigate, SlotPositionsAreTheRowValuesHalves) {
    morvek_assets::shop::Shop shop;
    // Both halves are read as signed 16-bit numbers: 0xFFEC is -20, not 65516. The second value
    // has its negative number in the low half, which must not disturb the 80 above it.
    shop.row_values[0] = int32_t(0xFFEC0030);  // y -20, x 48
    shop.row_values[18] = int32_t(0x0050FF9C);  // y 80, x -100
    const auto slots = preparation::slot_positions(shop);
    EXPECT_EQ(slots[0], (preparation::SlotPosition{48, -20}));
    EXPECT_EQ(slots[18], (preparation::SlotPosition{-100, 80}));
    // An entry that was not written reads as the origin, so an empty table puts its slots on top
    // of each other at (0, 0).
    EXPECT_EQ(slots[5], (preparation::SlotPosition{0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST(FrontendAction, EachPageWaitsForItsThreshold) {
    const struct {
        Tag page;
        uint32_t threshold;
    } cases[] = {{Tag::Character, 16}, {Tag::Options, 16}, {Tag::Controls, 16}, {Tag::Shop, 16},
                 {Tag::Missions, 31},  {Tag::Results, 32}, {Tag::Title, 0},     {Tag::Briefing, 0}};
    for (const auto& c : cases) {
        auto m = on_page(Page{c.page});
        Frontend& f = *m.frontend;
        EXPECT_EQ(frontend::command_threshold(c.page), c.threshold);
        // A threshold of 0 has no tick before it, and subtracting 1 from the unsigned 0 would wrap
        // round. Those pages are tested at tick 0 twice, and the first command has to work
        // already.
        f.page_ticks = c.threshold == 0 ? 0 : c.threshold - 1;
        // The notice serves as a probe: a command that is accepted clears it, and one that comes
        // too early leaves it. This works the same on all the pages listed, whatever Up does
        // there.
        f.notice = "shown";
        act(m, Command::Up);
        EXPECT_EQ(f.notice, c.threshold == 0 ? "" : "shown") << int(c.page);
        f.page_ticks = c.threshold;
        act(m, Command::Up);
        EXPECT_EQ(f.notice, "") << int(c.page);
        EXPECT_TRUE(f.repaint);
    }
    // Missions counts its own 30-per-second ticks.
    auto m = on_page(Page{Tag::Missions});
    // Progress 9 offers all ten missions, so the mission cap cannot be what holds the cursor back
    // at tick 30.
    m.campaign.progress.mission_progress[0] = 9;
    m.frontend->page_ticks = 30;
    act(m, Command::Down);
    EXPECT_EQ(m.frontend->mission, 1u);
    m.frontend->page_ticks = 31;
    act(m, Command::Down);
    EXPECT_EQ(m.frontend->mission, 2u);
}

TEST(FrontendAction, TheTitle) {
    auto m = on_page(Page{});
    Frontend& f = *m.frontend;
    // The title has no waiting time, so the commands below must work from tick 0.
    f.page_ticks = 0;
    // Left and right lead to the second game at once.
    act(m, Command::Right);
    EXPECT_EQ(take(f), std::vector<Event>{Event{Event::SecondGame{}}});
    // In the intro, confirm skips to the menu.
    f.title.frame = 50;
    act(m, Command::Start);
    EXPECT_TRUE(f.title.menu);
    EXPECT_EQ(f.title.state, morvek_core::frontend::Title::kMenu);
    EXPECT_EQ(take(f), std::vector<Event>{sound(2)});
    act(m, Command::Down);
    act(m, Command::Down);
    EXPECT_EQ(f.title.cursor, 2u);
    act(m, Command::Up);
    act(m, Command::Up);
    act(m, Command::Up);  // already at the top
    // Five moves give four sounds: the last Up finds the cursor at 0 and stays silent.
    EXPECT_EQ(take(f), (std::vector<Event>{sound(3), sound(3), sound(3), sound(3)}));
    // With the menu, the choice; once chosen, only the sound.
    f.title.frame = 77;
    act(m, Command::Confirm);
    EXPECT_EQ(f.title.state, morvek_core::frontend::Title::kFadingOut);
    EXPECT_EQ(f.title.frame, 0u);
    // The title is already fading out, so this confirm neither restarts the fade nor chooses
    // again; it adds sound 2, where the choice itself gave sound 4.
    act(m, Command::Confirm);
    EXPECT_EQ(f.title.state, morvek_core::frontend::Title::kFadingOut);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(4), sound(2)}));
    act(m, Command::Back);
    EXPECT_EQ(take(f), std::vector<Event>{Event{Event::Quit{}}});
}

TEST(FrontendAction, TheCharacterPageUntilAHeroIsConfirmed) {
    auto m = on_page(Page{Tag::Character});
    Frontend& f = *m.frontend;
    act(m, Command::Right);
    EXPECT_EQ(f.characters.selected, 1u);
    act(m, Command::Confirm);
    EXPECT_TRUE(f.characters.confirmed);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(6), sound(8)}));
    // Once a hero is confirmed the page is on its way out, so both moving and leaving are ignored
    // without a sound. Accepting Back here would undo a choice that has already been announced.
    act(m, Command::Left);
    act(m, Command::Back);
    EXPECT_EQ(f.characters.selected, 1u);
    EXPECT_EQ(f.page.tag, Tag::Character);
    EXPECT_TRUE(take(f).empty());
}

TEST(FrontendAction, TheMissionCapAndTheLoweredLayout) {
    // There are more downs than missions on offer, so the cursor has to stop at the cap. With
    // progress 3 nine downs end on mission 4, and one up leads to 3. From mission 1 the up stays
    // at 1.
    const struct {
        int16_t progress;
        int downs;
        uint64_t mission;
    } cases[] = {{-1, 3, 1}, {0, 3, 1}, {3, 9, 4}, {9, 12, 10}, {-3, 12, 10}};
    for (const auto& c : cases) {
        auto m = on_page(Page{Tag::Missions});
        m.campaign.progress.mission_progress[0] = c.progress;
        for (int i = 0; i < c.downs; ++i) act(m, Command::Down);
        EXPECT_EQ(m.frontend->mission, c.mission) << c.progress;
        act(m, Command::Up);
        EXPECT_EQ(m.frontend->mission, std::max<uint64_t>(1, c.mission - 1));
    }
    auto m = on_page(Page{Tag::Missions});
    Frontend& f = *m.frontend;
    m.campaign.progress.mission_progress[0] = 9;
    for (size_t i = 0; i < 10; ++i) f.tables.second_points[i] = {int16_t(i), int16_t(i)};
    // The two records give the missions different numbers of layouts: mission 1 offers all three,
    // mission 2 offers 0 and 1, and mission 3 offers 0 alone. Moving down therefore has to lower
    // the layout cursor step by step.
    fill(m.campaign, 1, 1);
    fill(m.campaign, 2, 0);
    act(m, Command::Right);
    act(m, Command::Right);
    act(m, Command::Right);  // past the last layout
    EXPECT_EQ(f.layout_cursor, 2u);
    // Three moves to the right give two sounds, since the refused one is silent.
    EXPECT_EQ(take(f), (std::vector<Event>{sound(5), sound(5)}));
    act(m, Command::Down);  // mission 2 offers layouts 0 and 1
    EXPECT_EQ(f.mission, 2u);
    EXPECT_EQ(f.layout_cursor, 1u);
    // Moving by command places the pointer from the second table as a click does: mission 2 uses
    // entry 1.
    EXPECT_EQ(f.pointer, (std::array<float, 2>{1, 1}));
    act(m, Command::Down);  // mission 3 offers only layout 0
    EXPECT_EQ(f.layout_cursor, 0u);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(3), sound(3)}));
    act(m, Command::Confirm);
    EXPECT_EQ(m.campaign.options.mission, 3u);
    // The campaign counts layouts from 1 while the page's cursor counts from 0, so cursor 0 is
    // stored as layout 1. Missions count from 1 in both places.
    EXPECT_EQ(m.campaign.options.layout, 1u);
    EXPECT_EQ(take(f), std::vector<Event>{Event{Event::PrepareMission{}}});
    act(m, Command::Back);
    EXPECT_EQ(f.page.tag, Tag::Character);
    // Going back must also clear the confirmation, or the character page would ignore every
    // command from then on.
    EXPECT_FALSE(f.characters.confirmed);
}

TEST(FrontendAction, TheOptionsGridKeepsToItsColumns) {
    // Options 0-4 form the left column and 5-9 the right one. Left and right move by five, 7 to 2
    // and back, while up and down stop at the column's ends: down from 4 does not run on into 5,
    // nor up from 5 into 4.
    const struct {
        uint64_t from;
        Command command;
        uint64_t to;
    } cases[] = {{4, Command::Down, 4}, {3, Command::Down, 4}, {5, Command::Up, 5}, {6, Command::Up, 5},
                 {7, Command::Left, 2}, {2, Command::Left, 2}, {2, Command::Right, 7}, {9, Command::Right, 9}};
    for (const auto& c : cases) {
        auto m = on_page(Page{Tag::Options});
        m.frontend->options_cursor = c.from;
        act(m, c.command);
        EXPECT_EQ(m.frontend->options_cursor, c.to) << c.from;
    }
    auto m = on_page(Page{Tag::Options});
    m.frontend->options_cursor = 1;
    m.campaign.options.difficulty = morvek_core::ai::Difficulty::Hard;
    act(m, Command::Start);  // start counts as confirm here
    EXPECT_EQ(m.frontend->page, Page::choice(1));
    // The choice opens on the value in force, Hard being the third, so confirming at once changes
    // nothing.
    EXPECT_EQ(m.frontend->value_cursor, 2u);
}

TEST(FrontendAction, ChoiceValuesApplyToTheCampaignAndThePreferences) {
    auto m = on_page(Page{Tag::Options});
    Frontend& f = *m.frontend;
    // Opens one option as the page would, passes its waiting time and drops the opening events, so
    // the queue afterwards holds just what the given commands produced.
    const auto choose = [&](uint64_t option, std::vector<Command> commands) {
        f.options_cursor = option;
        f.open_option(uint64_t(m.campaign.options.difficulty));
        f.page_ticks = 16;
        f.events.clear();
        for (const Command c : commands) act(m, c);
    };
    // With three values, three ups reach the first from any start, and at least one of them has
    // nowhere to go. All three still sound, unlike the title's menu, which is silent at its end.
    choose(1, {Command::Up, Command::Up, Command::Up, Command::Confirm});
    EXPECT_EQ(m.campaign.options.difficulty, morvek_core::ai::Difficulty::Easy);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(3), sound(3), sound(3), changed()}));
    EXPECT_EQ(f.page.tag, Tag::Options);
    // On the switches the first row means on and the second off. A second down at the last row
    // stays there and does not wrap back to on.
    choose(2, {Command::Down, Command::Down, Command::Confirm});
    EXPECT_FALSE(f.preferences.stereo);
    choose(6, {Command::Down, Command::Confirm});
    EXPECT_FALSE(f.preferences.rumble);
    choose(8, {Command::Down, Command::Back});  // back applies nothing
    EXPECT_TRUE(f.preferences.auto_save);
    EXPECT_EQ(take(f), std::vector<Event>{sound(3)});
    EXPECT_EQ(f.page.tag, Tag::Options);
    // The list's first value is Japanese.
    choose(9, {Command::Up, Command::Up, Command::Up, Command::Confirm});
    EXPECT_EQ(f.language_index, frontend::kJapanese);
    EXPECT_EQ(m.campaign.options.language, morvek_assets::script::Language::Japanese);
    const auto events = take(f);
    ASSERT_FALSE(events.empty());
    // Just the last event is checked, since the number of cursor sounds before it is not the
    // point. The change must come after them, once the new language is in place.
    EXPECT_EQ(events.back(), changed());
    EXPECT_EQ(f.page.tag, Tag::Options);
}

TEST(FrontendAction, AFailedLanguageSwitchStaysOnTheChoiceWithTheCampaignsLanguageSet) {
    auto m = on_page(Page{Tag::Options});
    Frontend& f = *m.frontend;
    // Takes away one file that the French front end needs, so the switch fails partway through.
    m.assets.files.erase("DEMO/PLAYER/PLAY_f.ARC");
    f.options_cursor = 9;
    f.open_option(0);
    f.page_ticks = 16;
    f.events.clear();
    f.value_cursor = 2;  // French
    // Calls action directly because act insists on success. The error has to name the file that
    // could not be found.
    const auto acted = f.action(Command::Confirm, m.campaign, m.assets);
    ASSERT_FALSE(acted.ok());
    EXPECT_NE(acted.error().find("PLAY_f.ARC"), std::string::npos) << acted.error();
    // The campaign's language is set before the files are loaded, so it is already French when the
    // load fails. The page's own language index, the page itself and the event queue change on
    // success alone and keep their old state here.
    EXPECT_EQ(m.campaign.options.language, morvek_assets::script::Language::French);
    EXPECT_EQ(f.language_index, frontend::kEnglish);
    EXPECT_EQ(f.page, Page::choice(9));
    EXPECT_TRUE(take(f).empty());
}

TEST(FrontendAction, VolumesStepByTwoWithinTheirRangeAndBackRestoresThem) {
    auto m = on_page(Page{Tag::Options});
    Frontend& f = *m.frontend;
    // The volumes have to be set before the page opens, as these are the values Back returns to.
    // Both are odd distances from their limits: 126 + 2 is held to 127, and 1 - 2 is held to 0.
    f.preferences.music = 126;
    f.preferences.effects = 1;
    f.options_cursor = 3;
    f.open_option(0);
    f.page_ticks = 16;
    f.events.clear();
    act(m, Command::Right);
    EXPECT_EQ(f.preferences.music, 127);
    act(m, Command::Down);
    act(m, Command::Left);
    EXPECT_EQ(f.preferences.effects, 0);
    act(m, Command::Left);
    EXPECT_EQ(f.preferences.effects, 0);
    EXPECT_EQ(take(f), (std::vector<Event>{changed(), changed(), sound(3), changed(), sound(3)}));
    act(m, Command::Back);
    EXPECT_EQ(f.preferences.music, 126);
    EXPECT_EQ(f.preferences.effects, 1);
    EXPECT_EQ(f.page.tag, Tag::Options);
    // Restoring the old volumes is itself a change and is announced as one, and the music is
    // stopped on leaving.
    EXPECT_EQ(take(f), (std::vector<Event>{changed(), no_music()}));
}

TEST(FrontendAction, ControlsMusicTestRecordsMemoryCardAndBlank) {
    auto m = on_page(Page{Tag::Controls});
    Frontend& f = *m.frontend;
    // The four schemes form a ring, so left from 0 gives 3 and right from 3 gives 0. Moving
    // neither sounds nor touches the preferences; Confirm alone stores the scheme, which is why a
    // single event is queued.
    act(m, Command::Left);
    EXPECT_EQ(f.value_cursor, 3u);
    act(m, Command::Right);
    EXPECT_EQ(f.value_cursor, 0u);
    act(m, Command::Left);
    act(m, Command::Confirm);
    EXPECT_EQ(f.preferences.control_scheme, 3u);
    EXPECT_EQ(take(f), std::vector<Event>{changed()});

    m = on_page(Page{Tag::MusicTest});
    Frontend& t = *m.frontend;
    // The page starts on entry 0, which stands for no music, and entry n plays word n - 1. Left
    // wraps to entry 19, which reads word 18 and plays 7; right returns to entry 0, silence; right
    // again reaches entry 1, which reads word 0 and plays 41.
    t.tables.menu_words[0] = 41;
    t.tables.menu_words[18] = 7;
    act(m, Command::Left);  // wraps to entry 19
    act(m, Command::Confirm);
    act(m, Command::Right);
    act(m, Command::Confirm);
    act(m, Command::Right);
    act(m, Command::Confirm);
    act(m, Command::Down);
    // The effect row wraps in the same way, so one step left from its first entry lands on the
    // last effect in the list.
    act(m, Command::Left);
    act(m, Command::Confirm);
    const int16_t last = t.menu_effects.back();
    EXPECT_EQ(take(t), (std::vector<Event>{Event{Event::Music{7}}, no_music(), Event{Event::Music{41}}, sound(last)}));
    act(m, Command::Back);
    // The page remembers the track played last and hands it on as the volume page's track,
    // although leaving stops the music.
    EXPECT_EQ(t.volume_track, 41u);
    EXPECT_EQ(t.page.tag, Tag::Options);
    EXPECT_EQ(take(t), std::vector<Event>{no_music()});

    m = on_page(Page{Tag::Records});
    act(m, Command::Right);
    act(m, Command::Right);
    act(m, Command::Left);
    // On the records page Confirm leaves for the options and stops the music. Nothing is there to
    // be chosen.
    act(m, Command::Confirm);
    EXPECT_EQ(take(*m.frontend), (std::vector<Event>{sound(8), sound(7), no_music()}));
    EXPECT_EQ(m.frontend->page.tag, Tag::Options);

    m = on_page(Page{Tag::MemoryCard});
    // The first row loads and the second saves, so a confirm without any move cannot overwrite a
    // saved game.
    act(m, Command::Confirm);
    act(m, Command::Down);
    act(m, Command::Confirm);
    EXPECT_EQ(take(*m.frontend), (std::vector<Event>{Event{Event::Load{}}, Event{Event::Save{}}}));

    m = on_page(Page{Tag::Blank});
    act(m, Command::Confirm);
    EXPECT_EQ(take(*m.frontend), std::vector<Event>{Event{Event::OpenEditor{}}});
    act(m, Command::Back);
    EXPECT_EQ(m.frontend->page.tag, Tag::Title);
}

TEST(FrontendAction, WithoutMenuEffectsTheEffectRowDoesNothing) {
    auto m = on_page(Page{Tag::MusicTest});
    Frontend& f = *m.frontend;
    // With an empty list there is no last effect to wrap to and none to play. The effect entry
    // must stay at 0 and no command may index the list.
    f.menu_effects.clear();
    f.row_cursor = 1;
    for (const Command c : {Command::Left, Command::Right, Command::Confirm}) act(m, c);
    EXPECT_EQ(f.music_test[1], 0u);
    EXPECT_TRUE(take(f).empty());
}

TEST(FrontendAction, MoviesSkipButTheHeroesEndingsPlayOut) {
    auto m = on_page(Page::playing(morvek_assets::frontend::Movie::Opening));
    Frontend& f = *m.frontend;
    f.page_ticks = 0;
    f.notice = "Movie failed \u2014 Enter to continue";
    act(m, Command::Up);
    // Elsewhere an accepted command clears the notice. Here it has to stay, because it tells the
    // player how to go on after a movie that failed.
    EXPECT_FALSE(f.notice.empty());  // kept on the movie page
    act(m, Command::Back);
    EXPECT_EQ(f.page.tag, Tag::Title);

    // An ending without a player (it could not start) is continued from.
    m = on_page(Page::playing(morvek_assets::frontend::Movie::SecondHeroEnding));
    // With no movie running there is nothing to wait for, so Start moves on to the next ending
    // instead of leaving the page stuck.
    act(m, Command::Start);
    EXPECT_EQ(m.frontend->page, Page::playing(morvek_assets::frontend::Movie::ThirdEnding));
}

TEST(FrontendAction, TheBriefingSkipsItsPhase) {
    // The three phases before the scroll go to the plain fade-out and the scroll to its own. A
    // phase that is already fading out keeps its value, so repeated presses cannot send the
    // briefing back or start the fade again.
    const std::pair<uint8_t, uint8_t> cases[] = {{preparation::kFadeIn, preparation::kFadeOut},
                                                 {preparation::kWaitNarration, preparation::kFadeOut},
                                                 {preparation::kHold, preparation::kFadeOut},
                                                 {preparation::kScroll, preparation::kScrollFadeOut},
                                                 {preparation::kFadeOut, preparation::kFadeOut},
                                                 {preparation::kScrollFadeOut, preparation::kScrollFadeOut}};
    for (const auto& [from, to] : cases) {
        auto m = on_page(Page{Tag::Briefing});
        // The briefing is optional, so the page can be shown without one; the end of the test
        // covers that case.
        m.frontend->briefing.emplace();
        m.frontend->briefing->phase = from;
        act(m, Command::Back);
        EXPECT_EQ(m.frontend->briefing->phase, to) << int(from);
    }
    auto m = on_page(Page{Tag::Briefing});
    act(m, Command::Confirm);  // no briefing: nothing
    EXPECT_TRUE(take(*m.frontend).empty());
}

// The shop with slot i of kind i + 1, in a row 20 apart.
morvek_test::KitFrontend shop() {
    auto m = on_page(Page{Tag::Shop});
    for (size_t i = 0; i < preparation::kSlots; ++i) {
        // Kinds are one higher than their slots, so code that mixes up the two picks a wrong item
        // and the test notices: slot 5 holds kind 6.
        m.campaign.shop.order[i] = uint8_t(i + 1);
        place_slot(m.campaign, i, int16_t(20 * i), 0);
    }
    morvek_core::progress::Stock stock{};
    stock.fill(9);
    m.campaign.shop.limits.fill(99);
    // Items can be taken just while the campaign is on the inventory screen, so the screen has to
    // be set along with the page.
    m.campaign.screen = morvek_pc::campaign::screen::Inventory{
        morvek_core::progress::inventory::Loadout::make(stock, m.campaign.shop.limits, false)};
    m.campaign.cursor = 0;
    return m;
}

// Throws std::bad_variant_access when the campaign is on another screen, so call it while the
// inventory is shown.
morvek_core::progress::inventory::Loadout& loadout(Campaign& c) {
    return std::get<morvek_pc::campaign::screen::Inventory>(c.screen).loadout;
}

TEST(FrontendAction, TheShopMovesTakesAndReturns) {
    auto m = shop();
    Frontend& f = *m.frontend;
    act(m, Command::Right);
    act(m, Command::Up);  // nothing above: stays, still the sound
    EXPECT_EQ(m.campaign.cursor, 1u);
    // A clicked slot replaces the cursor as the starting point of the next move. Left from slot 6
    // gives 5, where left from the cursor's slot 1 would have given 0. The click is used up by the
    // move.
    f.clicked_slot = 6;
    act(m, Command::Left);
    EXPECT_EQ(m.campaign.cursor, 5u);
    EXPECT_EQ(f.clicked_slot, std::nullopt);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(11), sound(11), sound(11)}));
    act(m, Command::Confirm);
    // The cursor is on slot 5, which holds kind 6, so the item is counted under 6.
    EXPECT_EQ(loadout(m.campaign).carried[6], 1);
    act(m, Command::Retry);
    act(m, Command::Retry);  // nothing left to return
    EXPECT_EQ(loadout(m.campaign).carried[6], 0);
    EXPECT_EQ(take(f), (std::vector<Event>{sound(13), sound(31)}));
    act(m, Command::Start);
    act(m, Command::Back);
    EXPECT_EQ(take(f), (std::vector<Event>{Event{Event::Proceed{}}, Event{Event::Withdraw{}}}));
    // Outside the item selection nothing is taken.
    m.campaign.screen = morvek_pc::campaign::screen::Launcher{};
    act(m, Command::Right);
    EXPECT_TRUE(take(f).empty());
}

TEST(FrontendAction, ARefusedTakeSoundsOnlyWhenTheShopSaysWhy) {
    const struct {
        // Shows which refusals are heard. Too many items, or a sixth kind, give sound 12. Nothing
        // in stock and not for sale are silent. The last two rows differ in the carried count
        // alone: with five kinds held, one more of a carried kind still fits.
        const char* name;
        int16_t count, kinds;
        uint8_t stock;
        uint8_t carried;
        std::vector<Event> events;
    } cases[] = {
        {"taken", 0, 1, 9, 0, {sound(13)}},
        {"out of stock", 0, 1, 0, 0, {}},
        {"not for sale", 0, 1, morvek_core::progress::kUnavailable, 0, {}},
        {"full", 15, 2, 9, 1, {sound(12)}},
        {"five kinds", 3, 5, 9, 0, {sound(12)}},
        {"five kinds, one more of a carried one", 3, 5, 9, 1, {sound(13)}},
    };
    for (const auto& c : cases) {
        auto m = shop();
        auto& l = loadout(m.campaign);
        // The loadout's fields are written directly, so the totals need not agree with the carried
        // items. Each row can thus reach one limit without a series of takes.
        m.campaign.cursor = 2;  // kind 3
        l.stock[3] = c.stock;
        l.carried[3] = c.carried;
        l.count = c.count;
        l.kinds = c.kinds;
        act(m, Command::Confirm);
        EXPECT_EQ(take(*m.frontend), c.events) << c.name;
        const bool taken = !c.events.empty() && c.events[0] == sound(13);
        // Every refusal, heard or silent, leaves kind 3 as the item preview; a successful take
        // leaves none.
        EXPECT_EQ(m.frontend->item_preview, taken ? std::nullopt : std::optional<uint64_t>(3)) << c.name;
    }
}

}  // namespace
}  // namespace frontend_commands
