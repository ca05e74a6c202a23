/*
 * Drives the equipment menu one update at a time and checks the sounds, slots, stock, capacity and
 * panel that come out. EquipmentRun holds the menu, and its feed() takes one 16-bit button value
 * per update and returns the sounds of those updates in the same order. A move, pack or confirm
 * counts when the value before it was 0, so the sequences put a 0 between presses. Tests that need
 * a menu past its fade-in begin with EquipmentRun::opened() and overwrite menu fields before
 * feeding; the fade-in tests begin with Equipment::create().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/equipment.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::equipment {
namespace {

using morvek_test::EquipmentRun;
using Sounds = std::vector<uint8_t>;

// Values are matched whole, not bit by bit: kRight | kDown moves nowhere, and kLeave, which
// contains the bit of kConfirm, leaves without confirming.
constexpr uint16_t kUp = 0x0010, kRight = 0x0020, kDown = 0x0040, kWest = 0x0080;
constexpr uint16_t kPack = 0x2000, kBack = 0x4000, kConfirm = 0x0008, kLeave = 0x0009;

// Items 0, 1, 2, 3, 4, 5, 8 and 17 owned, 9 and 19 not.
Stock owned() {
    Stock s{};
    for (uint8_t item : {0, 1, 2, 3, 5}) s[item] = 4;
    s[4] = 10;
    s[8] = 10;
    s[17] = 3;
    // ConfirmingKeepsTheLoadout packs this single unit.
    s[19] = 1;
    return s;
}

size_t cell_of(uint8_t item) {
    const auto& items = morvek_test::kEquipmentItems;
    // An item missing from the table gives the table's size, one past the last cell, so callers
    // must pass an item the menu offers.
    return size_t(std::find(items.begin(), items.end(), item) - items.begin());
}

TEST(Morvek2Equipment, NewMenu) {
    for (const bool large : {false, true}) {
        const Equipment e = Equipment::create(owned(), large);
        EXPECT_EQ(e.slots, (std::vector<Slot>{{0, 1}}));
        EXPECT_EQ(e.capacity, large ? 24 : 12);  // the grappling hook takes none of it
        // The hook in the first slot is not taken from the stock, which is why leaving later gives
        // back one more than was owned.
        EXPECT_EQ(e.stock, owned());
        // Panels from 3 up describe the item under the cursor, as cursor + 3; here the cursor is
        // at 0.
        EXPECT_EQ(e.panel, 3u);
        // The fade-in brings this down to 0 in thirty updates, 240 / 30 = 8 at a time.
        EXPECT_EQ(e.timer, 240);
        EXPECT_EQ(e.outcome, kChoosing);
        EXPECT_FALSE(e.done);
    }
}

TEST(Morvek2Equipment, FadeInIgnoresInputForThirtyUpdates) {
    EquipmentRun run;
    run.menu = Equipment::create(owned(), false);
    std::vector<uint16_t> presses;
    // Fifteen pairs give exactly thirty values. Replacing the last 0 below leaves the confirm as
    // the previous value for the update that follows.
    for (size_t i = 0; i < 15; ++i) presses.insert(presses.end(), {uint16_t(kRight | kPack), 0});
    presses.back() = kConfirm;  // the 30th update
    for (const Sounds& s : run.feed(presses)) EXPECT_TRUE(s.empty());
    EXPECT_EQ(run.menu.cursor, 0u);
    EXPECT_EQ(run.menu.slots.size(), 1u);
    EXPECT_EQ(run.menu.outcome, kChoosing);
    EXPECT_EQ(run.menu.timer, 0);
    EXPECT_EQ(run.menu.frame, 30u);
    // The 31st reacts (the previous value was the confirm, so no press).
    EXPECT_EQ(run.feed({0, kRight}), (std::vector<Sounds>{{}, {sound::kMove}}));
    EXPECT_EQ(run.menu.cursor, 1u);
    EXPECT_EQ(run.menu.panel, 4u);
    EXPECT_EQ(run.menu.recent, (std::array<size_t, 3>{1, 0, 0}));
}

TEST(Morvek2Equipment, CursorMoves) {
    struct Case {
        const char* name;
        size_t from;
        std::vector<uint16_t> values;
        size_t to;
        size_t moves;  // sound 5 in all
    };
    // From cell 4 the third row goes down, left and up to cell 3 with three sounds. A direction
    // with no neighbour, or one that leads back to the same cell, makes no sound.
    const std::vector<Case> cases = {
        {"held right moves once", 0, {kRight, kRight, kRight}, 1, 1},
        {"released in between moves again", 0, {kRight, 0, kRight}, 2, 2},
        {"down, left, up", 4, {kDown, 0, kWest, 0, kUp}, 3, 3},
        {"no right neighbour", 2, {kRight}, 2, 0},
        {"a neighbour that is the cell itself", 5, {kRight}, 5, 0},
        {"two directions at once", 0, {uint16_t(kRight | kDown)}, 0, 0},
        {"a press while another button is held", 0, {0x0100, kRight}, 0, 0},
    };
    for (const Case& c : cases) {
        EquipmentRun run = EquipmentRun::opened(owned());
        run.menu.cursor = c.from;
        size_t moves = 0;
        for (const Sounds& s : run.feed(c.values)) moves += size_t(std::count(s.begin(), s.end(), sound::kMove));
        EXPECT_EQ(run.menu.cursor, c.to) << c.name;
        EXPECT_EQ(moves, c.moves) << c.name;
    }
}

TEST(Morvek2Equipment, Packing) {
    // Panels 0 to 2 are the refusals: 0 for an item's own limit, 1 for too many kinds, 2 for no
    // capacity left.
    struct Case {
        const char* name;
        uint8_t item;  // the cursor's cell offers it
        std::optional<uint8_t> stock;
        uint8_t capacity;
        std::vector<Slot> slots;
        size_t panel;
        // After one press of the pack button:
        std::vector<Slot> slots_after;
        std::optional<uint8_t> stock_after;
        uint8_t capacity_after;
        size_t panel_after;
        Sounds sounds;
    };
    // Six kinds are the most the loadout takes, so these block a seventh but not a further unit of
    // a kind already there.
    const std::vector<Slot> six = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}, {8, 1}};
    std::vector<Slot> six_with_four = six;
    six_with_four[5] = {4, 1};
    // A pack moves one unit: stock 10 to 9, capacity 12 to 11, and one more in the slot. A refusal
    // leaves all three as they were. Absent or used-up stock shows the description instead, at
    // cursor + 3: item 9 sits in cell 4, giving 7. The last row does pack, but it starts from a
    // refusal panel and expects both sounds with the panel unchanged.
    const std::vector<Case> cases = {
        {"a new kind", 4, 10, 12, {{0, 1}}, 3, {{0, 1}, {4, 1}}, 9, 11, 3, {sound::kPack}},
        {"another unit", 4, 10, 12, {{0, 1}, {4, 2}}, 3, {{0, 1}, {4, 3}}, 9, 11, 3, {sound::kPack}},
        {"the loadout full", 4, 10, 0, {{0, 1}}, 3, {{0, 1}}, 10, 0, 2, {sound::kRefuse}},
        {"a seventh kind", 4, 10, 12, six, 3, six, 10, 12, 1, {sound::kRefuse}},
        {"a sixth kind's second unit", 4, 10, 12, six_with_four, 3, [&] {
             auto s = six_with_four;
             // The kind has its slot already, so the count goes from 1 to 2.
             s[5].count = 2;
             return s;
         }(), 9, 11, 3, {sound::kPack}},
        {"item 17 at its limit of one", 17, 3, 12, {{0, 1}, {17, 1}}, 3, {{0, 1}, {17, 1}}, 3, 12, 0,
         {sound::kRefuse}},
        {"item 8 at its limit of five", 8, 3, 12, {{8, 5}}, 3, {{8, 5}}, 3, 12, 0, {sound::kRefuse}},
        {"not owned: its description", 9, std::nullopt, 12, {{0, 1}}, 0, {{0, 1}}, std::nullopt, 12, 7,
         {sound::kRefuse}},
        {"none left: its description", 4, 0, 12, {{0, 1}}, 1, {{0, 1}}, 0, 12, 3, {sound::kRefuse}},
        {"packed after a refusal panel", 4, 10, 12, {{0, 1}}, 2, {{0, 1}, {4, 1}}, 9, 11, 2,
         {sound::kPack, sound::kRefuse}},
    };
    for (const Case& c : cases) {
        EquipmentRun run = EquipmentRun::opened(owned());
        auto& m = run.menu;
        m.cursor = cell_of(c.item);
        m.stock[c.item] = c.stock;
        m.capacity = c.capacity;
        m.slots = c.slots;
        m.panel = c.panel;
        // The second value is the same button still held, so it must add no sound and no unit.
        EXPECT_EQ(run.feed({kPack, kPack}), (std::vector<Sounds>{c.sounds, {}})) << c.name;
        EXPECT_EQ(m.slots, c.slots_after) << c.name;
        EXPECT_EQ(m.stock[c.item], c.stock_after) << c.name;
        EXPECT_EQ(m.capacity, c.capacity_after) << c.name;
        EXPECT_EQ(m.panel, c.panel_after) << c.name;
    }
}

TEST(Morvek2Equipment, CapacityRunsOutAfterTwelveUnits) {
    for (const bool large : {false, true}) {
        EquipmentRun run = EquipmentRun::opened(owned(), large);
        // More than either capacity, so the stock cannot run out first; the thirty presses
        // likewise exceed 24.
        run.menu.stock[4] = 99;
        std::vector<uint16_t> presses;
        for (size_t i = 0; i < 30; ++i) presses.insert(presses.end(), {kPack, 0});
        run.feed(presses);
        const size_t units = large ? 24 : 12;
        EXPECT_EQ(run.menu.slots, (std::vector<Slot>{{0, 1}, {4, uint8_t(units)}})) << large;
        // 99 - 12 = 87 or 99 - 24 = 75: the refused presses take nothing.
        EXPECT_EQ(run.menu.stock[4], uint8_t(99 - units)) << large;
        EXPECT_EQ(run.menu.panel, 2u) << large;
    }
}

TEST(Morvek2Equipment, PuttingBack) {
    struct Case {
        const char* name;
        uint8_t item;
        std::optional<uint8_t> stock;
        std::vector<Slot> slots;
        std::vector<Slot> slots_after;
        std::optional<uint8_t> stock_after;
        uint8_t capacity_after;
    };
    // An absent entry acts as the byte 255: adding one wraps it to 0, and 254 plus one becomes
    // absent. Emptying a slot removes it, so {1, 1} moves up into the place of {8, 1}. With
    // nothing packed, stock and capacity stay as they are.
    const std::vector<Case> cases = {
        {"the last unit, later slots keep their order", 8, 3, {{0, 1}, {4, 2}, {8, 1}, {1, 1}},
         {{0, 1}, {4, 2}, {1, 1}}, 4, 11},
        {"one of two", 4, 3, {{0, 1}, {4, 2}}, {{0, 1}, {4, 1}}, 4, 11},
        {"an absent entry becomes present at 0", 8, std::nullopt, {{8, 2}}, {{8, 1}}, 0, 11},
        {"254 and one leave the entry absent", 8, 254, {{8, 2}}, {{8, 1}}, std::nullopt, 11},
        {"nothing packed: only the description", 8, 3, {{0, 1}}, {{0, 1}}, 3, 10},
    };
    for (const Case& c : cases) {
        EquipmentRun run = EquipmentRun::opened(owned());
        auto& m = run.menu;
        m.cursor = cell_of(c.item);
        m.stock[c.item] = c.stock;
        m.slots = c.slots;
        m.capacity = 10;
        // Starting on a refusal panel makes the switch to cursor + 3 visible.
        m.panel = 1;
        // The sound is the refusal one even when a unit goes back.
        EXPECT_EQ(run.feed({kBack}), (std::vector<Sounds>{{sound::kRefuse}})) << c.name;
        EXPECT_EQ(m.slots, c.slots_after) << c.name;
        EXPECT_EQ(m.stock[c.item], c.stock_after) << c.name;
        EXPECT_EQ(m.capacity, c.capacity_after) << c.name;
        EXPECT_EQ(m.panel, m.cursor + 3) << c.name;
    }
}

// Steps with no button until the fade-out ends; the updates it took.
size_t fade_out(EquipmentRun& run) {
    size_t updates = 0;
    // The limit ends the loop if done is never set; the caller then sees 100.
    while (!run.menu.done && updates < 100) {
        run.feed({0});
        ++updates;
    }
    return updates;
}

TEST(Morvek2Equipment, LeavingReturnsEveryUnit) {
    for (const std::optional<uint8_t> hooks : {std::optional<uint8_t>(2), std::optional<uint8_t>()}) {
        EquipmentRun run = EquipmentRun::opened(owned());
        run.menu.stock[0] = hooks;
        // Two units of item 4 bring the stock to 8. The trailing 0x0100 makes the previous value
        // nonzero for the leave that follows.
        run.feed({kPack, 0, kPack, 0x0100});
        EXPECT_EQ(run.menu.stock[4], 8);
        // Leaving needs no release first.
        EXPECT_EQ(run.feed({kLeave}), (std::vector<Sounds>{{}}));
        EXPECT_EQ(run.menu.outcome, kLeft);
        EXPECT_EQ(run.menu.timer, -16);
        EXPECT_EQ(fade_out(run), 28u);  // -16 to -240 by eights
        EXPECT_EQ(run.menu.stock[4], 10);
        // The grappling hook the menu started with goes back too: one more
        // than owned before, and an unowned one wraps from 255 to 0.
        EXPECT_EQ(run.menu.stock[0], hooks ? std::optional<uint8_t>(3) : std::optional<uint8_t>(0));
        EXPECT_FALSE(run.menu.alternate());
        EXPECT_EQ(run.menu.inventory(), (std::array<uint8_t, kItems>{}));
        // Once done, the menu stays silent, even for a press that comes after a 0.
        EXPECT_EQ(run.feed({kRight, 0, kPack}), (std::vector<Sounds>{{}, {}, {}}));
    }
}

TEST(Morvek2Equipment, ConfirmingKeepsTheLoadout) {
    EquipmentRun run = EquipmentRun::opened(owned());
    run.menu.cursor = cell_of(8);
    run.feed({kPack, 0, kPack, 0, kPack});
    run.menu.cursor = cell_of(19);
    // The last pack is still held from the feed before, so a 0 has to come first.
    run.feed({0, kPack});
    // A confirm right after another value is ignored; after a 0 it counts.
    EXPECT_EQ(run.feed({kConfirm}), (std::vector<Sounds>{{}}));
    EXPECT_EQ(run.menu.outcome, kChoosing);
    EXPECT_EQ(run.feed({0, kConfirm}), (std::vector<Sounds>{{}, {sound::kConfirm}}));
    EXPECT_EQ(run.menu.outcome, kConfirmed);
    EXPECT_EQ(run.menu.previous, 0);  // the confirm counts as no button
    fade_out(run);
    ASSERT_TRUE(run.menu.done);
    EXPECT_EQ(run.menu.slots, (std::vector<Slot>{{0, 1}, {8, 3}, {19, 1}}));
    EXPECT_EQ(run.menu.stock[8], 7);  // nothing returned
    EXPECT_TRUE(run.menu.alternate());
    std::array<uint8_t, kItems> counts{};
    counts[0] = 1;
    counts[8] = 3;  // the armour is not a count
    EXPECT_EQ(run.menu.inventory(), counts);
}

TEST(Morvek2Equipment, InventoryOfTheSelectedList) {
    Equipment e;
    // No menu is run: the slots are set by hand, with item 4 listed twice to show that inventory()
    // overwrites a count, giving 3 and not 5.
    e.slots = {{0, 1}, {9, 5}, {19, 1}, {4, 2}, {4, 3}};
    // Only a confirmed menu reports its slots; while choosing or after leaving, the counts are all
    // zero.
    for (const uint8_t outcome : {uint8_t(kChoosing), uint8_t(kLeft), uint8_t(kConfirmed)}) {
        e.outcome = outcome;
        std::array<uint8_t, kItems> counts{};
        if (outcome == kConfirmed) {
            counts[0] = 1;
            counts[9] = 5;
            counts[4] = 3;  // the later pair replaces the earlier
        }
        EXPECT_EQ(e.inventory(), counts) << int(outcome);
        EXPECT_EQ(e.alternate(), outcome == kConfirmed) << int(outcome);
    }
}

TEST(Morvek2Equipment, ButtonSequencesRunDuringTheFadeIn) {
    // Fed oldest first: the rules list them newest first.
    const auto oldest_first = [](auto sequence) {
        std::vector<uint16_t> values(sequence.rbegin(), sequence.rend());
        return values;
    };
    EquipmentRun run;
    run.menu = Equipment::create(owned(), false);
    // One at the cap and one just below it: the shorter sequence adds a unit to owned items, so 99
    // stays, 98 becomes 99 and item 4 goes from 10 to 11. Item 9 is absent and gains nothing.
    run.menu.stock[1] = 99;
    run.menu.stock[2] = 98;
    const auto seven = run.feed(oldest_first(morvek_test::kEquipmentSecond));
    EXPECT_EQ(seven.back(), (Sounds{sound::kConfirm}));
    // The sequence is silent until its last value completes it.
    EXPECT_EQ(std::count_if(seven.begin(), seven.end(), [](const Sounds& s) { return !s.empty(); }), 1);
    EXPECT_EQ(run.menu.stock[1], 99);
    EXPECT_EQ(run.menu.stock[2], 99);
    EXPECT_EQ(run.menu.stock[4], 11);
    EXPECT_EQ(run.menu.stock[9], std::nullopt);
    // A repeated value is not recorded again: the seventeen still match.
    std::vector<uint16_t> seventeen = oldest_first(morvek_test::kEquipmentFirst);
    // Index 2 is copied in at index 3, so the third value is fed twice running.
    seventeen.insert(seventeen.begin() + 3, seventeen[2]);
    const auto all = run.feed(seventeen);
    EXPECT_EQ(all.back(), (Sounds{sound::kConfirm}));
    // The longer sequence makes every entry present, item 9 at 0.
    for (size_t item = 0; item < kItems; ++item) EXPECT_TRUE(run.menu.stock[item].has_value()) << item;
    EXPECT_EQ(run.menu.stock[9], 0);
    // Seven values and then eighteen are 25 updates, leaving 240 - 25 * 8 = 40: the fade-in was
    // still running when both sequences matched.
    EXPECT_GT(run.menu.timer, 0);
}

}  // namespace
}  // namespace morvek_core::morvek2::equipment
