/*
 * Drives the loadout a hero packs before a mission: make lowers a stock to the shop's limits, take
 * and put_back move single items between stock and carried, and finish settles the result. Slot 0
 * starts out carried whole, so it uses up one of the five kinds but none of the fifteen places. A
 * training loadout is fixed: make leaves its stock alone and finish changes nothing.
 */
#include "core/progress/inventory.h"

#include <gtest/gtest.h>

namespace morvek_core::progress::inventory {
namespace {

Stock shop_limits() {
    Stock limits;
    limits.fill(9);
    limits[0] = 255;
    limits[2] = 3;
    return limits;
}

Stock plenty() {
    // Counts of 40 lie above the limits of 9 and 3, so the lowering shows. Slot 6 is unavailable
    // while slot 7 is merely empty, two states make has to keep apart.
    Stock s = kDefaultStock;
    for (size_t slot = 1; slot < kItemSlots; ++slot) s[slot] = 40;
    s[6] = kUnavailable;
    s[7] = 0;
    return s;
}

TEST(Loadout, MakeLowersToTheShopLimits) {
    const Loadout l = Loadout::make(plenty(), shop_limits(), false);
    EXPECT_EQ(l.stock[0], 0xFF);
    EXPECT_EQ(l.stock[1], 9);
    EXPECT_EQ(l.stock[2], 3);
    EXPECT_EQ(l.stock[6], kUnavailable);
    EXPECT_EQ(l.stock[7], 0);
    Stock carried{};
    carried[0] = kKeptWhole;
    EXPECT_EQ(l.carried, carried);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.kinds, 1);
    EXPECT_EQ(l.capacity, 15);

    const Loadout training = Loadout::make(plenty(), shop_limits(), true);
    EXPECT_EQ(training.stock, plenty());
    carried[1] = 5;
    EXPECT_EQ(training.carried, carried);
}

TEST(Loadout, TakeRefusals) {
    Loadout l = Loadout::make(plenty(), shop_limits(), false);
    EXPECT_FALSE(l.take(0));
    EXPECT_FALSE(l.take(20));
    EXPECT_FALSE(l.take(6));  // unavailable
    EXPECT_FALSE(l.take(7));  // none left
    EXPECT_TRUE(l.take(19));
    EXPECT_FALSE(l.take(19));  // only once
    EXPECT_EQ(l.carried[19], 1);
    EXPECT_FALSE(Loadout::make(plenty(), shop_limits(), true).take(1));
    const Loadout before = l;
    EXPECT_FALSE(l.put_back(5));  // nothing of it carried
    EXPECT_EQ(l, before);
}

TEST(Loadout, AtMostFiveKinds) {
    Loadout l = Loadout::make(plenty(), shop_limits(), false);
    for (size_t slot : {1, 2, 3, 4}) ASSERT_TRUE(l.take(slot)) << slot;
    EXPECT_EQ(l.kinds, 5);
    // Slot 0 is the first kind, so four takes reach five. The refusal must leave stock, carried
    // and kinds as they were.
    EXPECT_FALSE(l.take(5));
    EXPECT_EQ(l.kinds, 5);
    EXPECT_EQ(l.carried[5], 0);
    EXPECT_EQ(l.stock[5], 9);
    EXPECT_TRUE(l.take(1));  // more of a kind already chosen
    ASSERT_TRUE(l.put_back(4));
    EXPECT_EQ(l.kinds, 4);
    EXPECT_TRUE(l.take(5));
}

TEST(Loadout, CapacityOfFifteen) {
    Loadout l = Loadout::make(plenty(), shop_limits(), false);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(l.take(1));
    EXPECT_FALSE(l.take(1));  // the shop's limit was the stock
    // 9 of slot 1 and 6 of slot 3 make 15. The next take fails on capacity, since 9 - 6 = 3 of
    // slot 3 are still in stock.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(l.take(3));
    EXPECT_EQ(l.count, 15);
    EXPECT_FALSE(l.take(3));
    EXPECT_EQ(l.stock[3], 3);
}

TEST(Loadout, PutBackUndoesTake) {
    const Loadout fresh = Loadout::make(plenty(), shop_limits(), false);
    Loadout l = fresh;
    ASSERT_TRUE(l.take(8));
    ASSERT_TRUE(l.take(8));
    ASSERT_TRUE(l.put_back(8));
    // One of the two is still carried, so the kind stays counted.
    EXPECT_EQ(l.kinds, 2);
    ASSERT_TRUE(l.put_back(8));
    EXPECT_EQ(l, fresh);
}

TEST(Loadout, PutBackOfAWholeItem) {
    Loadout l = Loadout::make(plenty(), shop_limits(), false);
    ASSERT_TRUE(l.take(18));
    l = l.finish();
    ASSERT_EQ(l.carried[18], kKeptWhole);
    // A whole item has no number to add back: put_back writes 1 over this 30 instead of making it
    // 31.
    l.stock[18] = 30;
    ASSERT_TRUE(l.put_back(18));
    EXPECT_EQ(l.stock[18], 1);
    EXPECT_EQ(l.carried[18], 0);
    EXPECT_EQ(l.kinds, 1);
    EXPECT_EQ(l.count, 0);
}

TEST(Loadout, Finish) {
    Stock stock = plenty();
    stock[3] = 1;
    stock[12] = 1;
    Loadout l = Loadout::make(stock, shop_limits(), false);
    ASSERT_TRUE(l.take(3));
    ASSERT_TRUE(l.take(12));
    ASSERT_TRUE(l.take(18));
    ASSERT_TRUE(l.take(18));
    const Loadout done = l.finish();
    EXPECT_EQ(done.carried[18], kKeptWhole);
    EXPECT_EQ(done.stock[3], kUnavailable);  // used up
    EXPECT_EQ(done.stock[7], kUnavailable);
    EXPECT_EQ(done.stock[12], 0);  // rare items stay at 0
    EXPECT_EQ(done.carried[3], 1);

    Loadout training = Loadout::make(stock, shop_limits(), true);
    training.carried[18] = 2;
    EXPECT_EQ(training.finish(), training);
}

}  // namespace
}  // namespace morvek_core::progress::inventory
