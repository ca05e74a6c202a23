/*
 * Checks how an inventory is filled from a loot table, how its selection moves, and how taking and
 * refunding items change the counts. Items below 20 are counted in an array, while item 20 has its
 * own counter, resurrections, reached through the same item number. The tests build stock with
 * set_amount, or write the fields directly where they need a state that set_amount would change,
 * such as a selected item with none held. take records the item in active and refund gives back to
 * active, so the two are checked in that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/items/inventory.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::inventory {
namespace {

using morvek_assets::morvek2::loot::Loot;

// The generator's draws from seed 1, worked out by hand:
// 1103527590 >> 16 = 16838, then 5758.
constexpr int32_t kFirstDraw = 16838;
constexpr int32_t kSecondDraw = 5758;

struct LootCase {
    std::string name;
    uint16_t code;
    Loot loot;
    std::array<uint8_t, kCounted> counts;
    // Draws consumed from the generator. One too many or too few would shift later random results
    // even where the counts agree.
    uint64_t calls;
};

TEST(InventoryLoot, StartingStockDrawsOncePerDrawnColumn) {
    const Loot table = morvek_test::guard_loot();
    Loot rice_column = table;  // the row's first column fills the rice balls
    // Item 15 now comes from both the class 1 draw and the row. The row's 127 overwrites the draw
    // of 16838 % 3 = 2, yet that draw is still consumed, so item 2 gets the second one: 5758 % 7 =
    // 4.
    rice_column.columns[0] = 15;
    Loot extremes = table;
    // A byte with the top bit set gives a fixed count of 256 minus the byte: 0x80 gives 128, 0xFE
    // gives 2 and 0xFF gives 1. A smaller byte n is drawn from 0 to 2n, so 0x7F gives 16838 % 255
    // = 8. A zero byte gives nothing and uses no draw.
    extremes.rows[0].amounts = {0x80, 0xFE, 0, 0x7F, 0, 0xFF};
    const auto counts = [](std::vector<std::pair<size_t, int32_t>> held) {
        std::array<uint8_t, kCounted> c{};
        for (auto [item, n] : held) c[item] = uint8_t(n);
        return c;
    };
    const std::vector<LootCase> cases{
        {"no row", morvek_test::kLootStranger, table, {}, 0},
        {"no row, class 1", 0x25, table, counts({{15, kFirstDraw % 3}}), 1},
        {"guard row", morvek_test::kLootGuard, table, counts({{1, 127}, {2, kFirstDraw % 7}}), 1},
        {"class 1 draws before the row", morvek_test::kLootRice, table,
         counts({{15, kFirstDraw % 3}, {1, 127}, {2, kSecondDraw % 7}}), 2},
        {"a column replaces the rice", morvek_test::kLootRice, rice_column,
         counts({{15, 127}, {2, kSecondDraw % 7}}), 2},
        {"fixed and drawn extremes", morvek_test::kLootGuard, extremes,
         counts({{1, 128}, {2, 2}, {4, kFirstDraw % 255}, {6, 1}}), 1},
    };
    for (const LootCase& c : cases) {
        // A new generator for each case, so that the draws start again at kFirstDraw.
        random::Random random(1);
        const Inventory inventory = Inventory::for_actor(c.code, c.loot, random);
        EXPECT_EQ(inventory.counts, c.counts) << c.name;
        // Item 0 starts selected and active even though none of these cases holds one.
        EXPECT_EQ(inventory.selected, std::optional<Item>(Item{0})) << c.name;
        EXPECT_EQ(inventory.active, Item{0}) << c.name;
        EXPECT_EQ(inventory.resurrections, 0) << c.name;
        EXPECT_EQ(random.calls, c.calls) << c.name;
    }
}

TEST(InventoryLoot, DrawnColumnStaysWithinTwiceItsByte) {
    const Loot table = morvek_test::guard_loot();
    std::array<bool, 7> seen{};
    for (uint32_t seed = 0; seed < 200; ++seed) {
        random::Random random(seed);
        const uint8_t n = Inventory::for_actor(morvek_test::kLootGuard, table, random).counts[2];
        // Has to end the test before n indexes seen, which has room for 0 to 6.
        ASSERT_LE(n, 6);
        seen[n] = true;
    }
    EXPECT_EQ(seen, (std::array<bool, 7>{true, true, true, true, true, true, true}));
}

TEST(InventoryCounts, AmountsComeBackAsGiven) {
    Amounts amounts{};
    // Steps of 12 give each entry its own value, so a swapped pair would show. Entry 20 becomes
    // 241, which still fits a byte and must land in resurrections.
    for (size_t i = 0; i < amounts.size(); ++i) amounts[i] = uint8_t(i * 12 + 1);
    const Inventory inventory = Inventory::from_amounts(amounts);
    EXPECT_EQ(inventory.amounts(), amounts);
    EXPECT_EQ(inventory.resurrections, 241);
    EXPECT_EQ(inventory.selected, std::optional<Item>(Item{0}));
    EXPECT_EQ(inventory.active, Item{0});
}

// An inventory holding the given items once each, with `selected`.
Inventory holding(std::vector<uint8_t> items, std::optional<uint8_t> selected) {
    Inventory inventory;
    for (uint8_t item : items) inventory.set_amount(Item{item}, 1);
    // set_amount may pick a selection by itself, so the wanted one goes in last. It need not be an
    // item that is held.
    inventory.selected.reset();
    if (selected) inventory.selected = Item{*selected};
    return inventory;
}

struct SelectCase {
    std::string name;
    std::vector<uint8_t> held;
    std::optional<uint8_t> from;
    bool backward;
    std::optional<uint8_t> to;
};

// The search starts beside the selection, so going forward from 19 it passes 20, 0 and 1 before it
// reaches 2. The selected item comes last, which is why it stays when it is the only one held.
// Without a selection there is no starting point, and nothing changes.
TEST(InventorySelection, CyclesThroughHeldItemsModuloTwentyOne) {
    const std::vector<SelectCase> cases{
        {"forward from 19 wraps to 2", {2}, 19, false, 2},
        {"forward reaches the leaves", {4, 20}, 4, false, 20},
        {"forward past the leaves", {4, 20}, 20, false, 4},
        {"backward from 0 wraps to the leaves", {3, 20}, 0, true, 20},
        {"backward skips the empty", {1, 3, 9}, 9, true, 3},
        {"only the selection held stays", {7}, 7, false, 7},
        {"only the selection held stays backward", {7}, 7, true, 7},
        {"nothing held clears", {}, 5, false, std::nullopt},
        {"nothing selected stays so", {2, 3}, std::nullopt, false, std::nullopt},
    };
    for (const SelectCase& c : cases) {
        Inventory inventory = holding(c.held, c.from);
        inventory.select(c.backward);
        EXPECT_EQ(inventory.selected, c.to ? std::optional<Item>(Item{*c.to}) : std::nullopt) << c.name;
    }
}

TEST(InventorySelection, SettingACountKeepsOrMovesTheSelection) {
    Inventory inventory = holding({3, 8}, 8);
    inventory.set_amount(Item{5}, 4);
    EXPECT_EQ(inventory.selected, std::optional<Item>(Item{8})) << "a held selection stays";
    inventory.set_amount(Item{8}, 0);
    EXPECT_EQ(inventory.selected, std::optional<Item>(Item{3})) << "the lowest item held";
    inventory.set_amount(Item{3}, 0);
    inventory.set_amount(Item{5}, 0);
    EXPECT_EQ(inventory.selected, std::nullopt);
    inventory.set_amount(Item{20}, 2);
    EXPECT_EQ(inventory.selected, std::optional<Item>(Item{20})) << "the leaves when they are all";
    EXPECT_EQ(inventory.resurrections, 2);
    inventory.set_amount(Item{1}, 1);
    EXPECT_EQ(inventory.selected, std::optional<Item>(Item{20})) << "the leaves are still held";
}

TEST(InventoryTake, TakesSpendsAndRefunds) {
    struct Case {
        std::string name;
        std::optional<uint8_t> selected;
        uint8_t count;  // of the selected item (or of item 4 with none)
        Taken taken;
        uint8_t after;
        Item active;
    };
    const std::vector<Case> cases{
        {"hook at 1 is never used up", 0, 1, Item{0}, 1, Item{0}},
        {"hook at 0 refuses", 0, 0, Refusal::Empty, 0, Item{9}},
        {"nothing selected keeps active", std::nullopt, 3, Refusal::Unselected, 3, Item{9}},
        {"the last smoke bomb", 10, 1, Item{10}, 0, Item{10}},
        {"no smoke bomb left", 10, 0, Refusal::Empty, 0, Item{9}},
        {"a leaf lowers the resurrections", 20, 2, Item{20}, 1, Item{20}},
        {"no leaf left", 20, 0, Refusal::Empty, 0, Item{9}},
    };
    for (const Case& c : cases) {
        // Without a selection the count goes to item 4, to show that a refused take spends
        // nothing.
        const Item counted{c.selected.value_or(4)};
        // The counters are written directly below because set_amount would move the selection away
        // from an item whose count is 0.
        Inventory inventory;
        inventory.selected.reset();
        if (c.selected) inventory.selected = counted;
        // A marker that none of these cases takes, so a refusal that overwrote active would show.
        inventory.active = Item{9};
        (counted.number == kResurrection ? inventory.resurrections : inventory.counts[counted.number]) = c.count;
        EXPECT_EQ(inventory.take(), c.taken) << c.name;
        EXPECT_EQ(inventory.count(counted), c.after) << c.name;
        EXPECT_EQ(inventory.active, c.active) << c.name;
        // refund is tried where take really lowered the count. For the hook at 1 it would give 2,
        // not the count before the take.
        if (c.name == "the last smoke bomb" || c.name == "a leaf lowers the resurrections") {
            EXPECT_EQ(inventory.refund(), c.active) << c.name;
            EXPECT_EQ(inventory.count(counted), c.count) << c.name << ": refunded";
        }
    }
}

TEST(InventoryTake, RefundRaisesTheHookAndHoldsAFullCounter) {
    Inventory inventory;
    inventory.counts[0] = 254;
    ASSERT_EQ(inventory.take(), Taken(Item{0}));
    EXPECT_EQ(inventory.refund(), Item{0});
    EXPECT_EQ(inventory.counts[0], 255) << "the hook gains though take left it";
    EXPECT_EQ(inventory.refund(), Item{0});
    // The second refund must not wrap the byte from 255 to 0.
    EXPECT_EQ(inventory.counts[0], 255) << "a full stock stays full";
    EXPECT_EQ(uint8_t(Refusal::Unselected), 0);
    EXPECT_EQ(uint8_t(Refusal::Empty), 1);
}

TEST(InventoryNames, ItemsCarryTheirInterfaceNames) {
    EXPECT_EQ(Item{0}.name(), "Grappling hook");
    EXPECT_EQ(Item{10}.name(), "Smoke bomb");
    EXPECT_EQ(Item{14}.name(), "Confusion powder");
    EXPECT_EQ(Item{19}.name(), "Ninja armour");
    EXPECT_EQ(Item{20}.name(), "Resurrection leaf");
    EXPECT_EQ(Item{21}.name(), "");
    EXPECT_EQ(Item{20}.text(), "Item(20)");
}

}  // namespace
}  // namespace morvek_core::morvek2::inventory
