/*
 * Checks what finishing a mission does to the stored progress. Most tests build a Completion with
 * finished and graded, pass it to Progress::complete together with a Random, and compare both the
 * returned outcome and the changed tables. The grade decides the rewards: stock may be raised,
 * gifts may be drawn, and a grade 4 unlocks the stage's reward slot. Gifts come from the Random,
 * so its call count and state are checked along with the stock. The later tests play a long random
 * campaign, pass values outside the tables and ask for the next unplayed layout.
 */
#include "core/progress/progress.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/progress/inventory.h"
#include "core/progress/save.h"

namespace morvek_core::progress {
namespace {

using game::score::Record;
using random::Random;

constexpr int32_t kRewardSlot = 12;

Completion finished(int32_t mission, uint64_t stage, const Record& result) {
    // Character, layout, language and carried items keep their defaults. The tests that don't set
    // a character then look for the changes under index 0.
    Completion c;
    c.stage.index = stage;
    c.stage.mission = mission;
    c.stage.param = kRewardSlot;
    c.result = result;
    return c;
}

// Results of a known grade; the clock tells them apart.
Record graded(int grade, int32_t clock = 900) {
    // Equal grades with different clocks must give equal totals, otherwise the cases about ties
    // would test something else.
    Record r;
    r.enemies = 1;
    r.clock = clock;
    switch (grade) {
        case 0: r.found = 15; break;                  // 0
        case 1: r.found = 10; break;                  // 100
        case 2: r.found = 5; break;                   // 200
        case 3: r.found = 5, r.murders = 20; break;   // 300
        default: r.criticals = 20; break;             // 800
    }
    return r;
}

TEST(ProgressComplete, RecordReplacement) {
    struct Case {
        const char* what;
        Record stored;
        Record fresh;
        bool replaced;
    };
    const Case cases[] = {
        {"greater total, slower", graded(2, 500), graded(3, 900), true},
        {"equal total, shorter clock", graded(2, 500), graded(2, 499), true},
        {"equal total, equal clock", graded(2, 500), graded(2, 500), false},
        {"lower total, faster", graded(3, 900), graded(2, 10), false},
        {"into an empty slot", Record{}, graded(2, 500), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        // The indices are character, stage and layout. They are three different numbers, and
        // mission 3 differs from stage 4, so a mixed-up index would miss this slot.
        p.records[1][4][2] = c.stored;
        Completion done = finished(3, 4, c.fresh);
        done.character = 1;
        done.layout = 2;
        Random random(7);
        auto outcome = p.complete(done, random);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome->replaced, c.replaced);
        const Record& now = c.replaced ? c.fresh : c.stored;
        EXPECT_EQ(outcome->stored, now);
        EXPECT_EQ(p.records[1][4][2], now);
        // The fresh result is reported even when the older record stays, with its breakdown scored
        // for stage index 4 rather than mission 3.
        EXPECT_EQ(outcome->result, c.fresh);
        EXPECT_EQ(outcome->breakdown, c.fresh.score(4));
    }
}

TEST(ProgressComplete, CompletedBits) {
    struct Case {
        const char* what;
        int32_t mission;
        uint64_t stage;
        morvek_assets::script::Language language;
        uint32_t bits;
    };
    using morvek_assets::script::Language;
    // Mission n sets bit n - 1, so mission 10 gives 1 << 9 = 0x200, while training, mission 0,
    // takes the top bit. Stage index 7 adds 0x400 in English but not in French.
    const Case cases[] = {
        {"mission 1", 1, 2, Language::English, 0x1},
        {"mission 10", 10, 9, Language::Japanese, 0x200},
        {"training", 0, 0, Language::English, 0x80000000},
        {"stage 7 in English", 6, 7, Language::English, 0x20 | 0x400},
        {"stage 7 in French", 6, 7, Language::French, 0x20},
    };
    for (const Case& c : cases) {
        Progress p;
        Completion done = finished(c.mission, c.stage, graded(2));
        done.language = c.language;
        Random random(1);
        ASSERT_TRUE(p.complete(done, random).ok());
        EXPECT_EQ(p.completed, c.bits) << c.what;
    }
}

TEST(ProgressComplete, FirstTrainingFillsTheTable) {
    Progress p;
    Completion done = finished(0, 0, graded(1, 3000));
    done.character = 1;
    Random random(5);
    auto outcome = p.complete(done, random);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->placement, 0);
    EXPECT_EQ(p.trainings[0], (Training{1, 1, 3000}));
    // The first training turns the remaining entries into explicit unplayed ones, so the whole
    // table is defined after a single run.
    for (size_t i = 1; i < kTrainings; ++i) EXPECT_EQ(p.trainings[i], (Training{0, 0, kTrainingUnplayed})) << i;
    // Training hands out nothing and draws nothing, whatever its grade.
    EXPECT_EQ(p.stock, Progress{}.stock);
    EXPECT_EQ(p.mission_progress, Progress{}.mission_progress);
    EXPECT_EQ(random.calls, 0u);
}

TEST(ProgressComplete, TrainingPlacement) {
    // Entries are character, grade and clock, sorted by higher grade first and then by shorter
    // clock. Grade 3 at 1200 therefore lands at index 2, behind 1000 and ahead of 1500.
    const std::array<Training, kTrainings> table = {
        {{0, 4, 2000}, {1, 3, 1000}, {0, 3, 1500}, {0, 1, 500}, {1, 0, 100}}};
    struct Case {
        const char* what;
        int grade;
        int32_t clock;
        std::optional<uint8_t> placement;
    };
    const Case cases[] = {
        {"best grade, fastest", 4, 1999, 0},
        {"best grade, equal clock goes after", 4, 2000, 1},
        {"between two of a grade", 3, 1200, 2},
        {"lower grade than all but the last", 0, 99, 4},
        {"worse than every entry", 0, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        p.trainings = table;
        Random random(3);
        auto outcome = p.complete(finished(0, 0, graded(c.grade, c.clock)), random);
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome->placement, c.placement);
        // Equal to the last entry means behind it, which is already off the table, so nothing may
        // move.
        if (!c.placement) {
            EXPECT_EQ(p.trainings, table);
            continue;
        }
        const size_t at = *c.placement;
        EXPECT_EQ(p.trainings[at], (Training{0, static_cast<uint8_t>(c.grade), c.clock}));
        for (size_t i = 0; i < at; ++i) EXPECT_EQ(p.trainings[i], table[i]);
        // Entries from the insertion point on move down by one, and the former last entry drops
        // out.
        for (size_t i = at + 1; i < kTrainings; ++i) EXPECT_EQ(p.trainings[i], table[i - 1]);
    }
}

TEST(ProgressComplete, TopTrainingUnlocksTheReward) {
    Progress p;
    Random random(3);
    ASSERT_TRUE(p.complete(finished(0, 0, graded(3)), random).ok());
    EXPECT_EQ(p.stock[0][kRewardSlot], kUnavailable);
    ASSERT_TRUE(p.complete(finished(0, 0, graded(4)), random).ok());
    EXPECT_EQ(p.stock[0][kRewardSlot], 1);
    p.stock[0][kRewardSlot] = 7;  // an unlocked item is not reset
    ASSERT_TRUE(p.complete(finished(0, 0, graded(4)), random).ok());
    EXPECT_EQ(p.stock[0][kRewardSlot], 7);
}

TEST(ProgressComplete, GradeTwoRaisesEveryAvailableItem) {
    Progress p;
    Stock& s = p.stock[0];
    // An empty slot, an unavailable common slot and a stocked rare slot are each raised by one, to
    // 1, 1 and 5. The rare slots 10 to 18 stay unavailable.
    s[1] = 0;
    s[6] = kUnavailable;
    s[9] = 4;
    s[19] = 6;
    Completion done = finished(2, 3, graded(2));
    // Slot 19 does not follow the plus-one rule: the 6 in stock is not kept, and with 1 carried it
    // ends at 2.
    done.carried[19] = 1;
    Random random(11);
    ASSERT_TRUE(p.complete(done, random).ok());
    const Stock expected = {0xFF, 1, 7, 3, 2, 2, 1, 4, 6, 5, kUnavailable, kUnavailable, kUnavailable, kUnavailable,
                            kUnavailable, kUnavailable, kUnavailable, kUnavailable, kUnavailable, 2};
    EXPECT_EQ(s, expected);
    EXPECT_EQ(p.stock[1], kDefaultStock);
    EXPECT_EQ(random.calls, 0u);
    EXPECT_EQ(p.mission_progress[0], 2);
}

TEST(ProgressComplete, GradeFourRaisesByTwoAndUnlocks) {
    Progress p;
    Random random(11);
    ASSERT_TRUE(p.complete(finished(5, 5, graded(4)), random).ok());
    const Stock& s = p.stock[0];
    EXPECT_EQ(s[1], 8);
    EXPECT_EQ(s[6], 2);  // unavailable counted as none
    // The unlocked item ends at 1, not 3, so the raise by two must not reach an item unlocked by
    // the same completion.
    EXPECT_EQ(s[kRewardSlot], 1);
    EXPECT_EQ(s[13], kUnavailable);
    EXPECT_EQ(random.calls, 0u);
}

// The generator stepped by hand, as the console does it.
std::vector<size_t> gift_slots(uint32_t seed, size_t draws) {
    std::vector<size_t> slots;
    for (size_t i = 0; i < draws; ++i) {
        // The unsigned 32-bit product wraps modulo 2^32, which the sequence depends on. Seed 33
        // steps to 2056277062.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 30 of that state are 31376, and 31376 % 18 + 1 gives slot 3. The range is 1
        // to 18, so slots 0 and 19 are never drawn.
        slots.push_back(((seed >> 16) & 0x7FFF) % 18 + 1);
    }
    return slots;
}

TEST(ProgressComplete, GiftsRedrawUnavailableItems) {
    // Seed 33 draws slots 3, 4, 8; seed 1 draws 9, 17, 16, 2, 2, 12, 7.
    ASSERT_EQ(gift_slots(33, 3), (std::vector<size_t>{3, 4, 8}));
    ASSERT_EQ(gift_slots(1, 7), (std::vector<size_t>{9, 17, 16, 2, 2, 12, 7}));
    struct Case {
        const char* what;
        uint32_t seed;
        std::vector<std::pair<size_t, uint8_t>> available;  // slots 9 to 18 made available
        uint64_t calls;
        std::vector<size_t> gifts;
    };
    // Grade 0 owes three gifts. With seed 1 the draws 9, 17, 16 and 12 hit unavailable rare items,
    // so it takes seven calls to place gifts on 2, 2 and 7. In the last case slot 9 holds 0 but is
    // available, which is enough to take one.
    const Case cases[] = {
        {"every draw lands on a common item", 33, {}, 3, {3, 4, 8}},
        {"four unavailable draws are spent", 1, {}, 7, {2, 2, 7}},
        {"available rare items take gifts", 1, {{9, 0}, {17, 3}}, 4, {9, 17, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        for (auto [slot, count] : c.available) p.stock[0][slot] = count;
        Stock expected = p.stock[0];
        for (size_t slot : c.gifts) expected[slot] = static_cast<uint8_t>(expected[slot] == kUnavailable ? 1 : expected[slot] + 1);
        Random random(c.seed);
        ASSERT_TRUE(p.complete(finished(1, 1, graded(0)), random).ok());
        EXPECT_EQ(random.calls, c.calls);
        EXPECT_EQ(p.stock[0], expected);
    }
}

TEST(ProgressComplete, GiftCountsByGrade) {
    const int gifts[] = {3, 5, 0, 5, 0};
    const int raised[] = {0, 0, 1, 1, 2};  // added to every common item first
    for (int grade = 0; grade < 5; ++grade) {
        SCOPED_TRACE(grade);
        Progress p;
        Random random(1234);
        ASSERT_TRUE(p.complete(finished(4, 4, graded(grade)), random).ok());
        int added = 0;
        // A fresh Progress has its rare items unavailable, so gifts can land only on slots 1 to 8
        // and this sum catches them. The slot a grade 4 unlocks, 12, lies outside the loop.
        for (size_t slot = 1; slot <= 8; ++slot) {
            const int before = kDefaultStock[slot] == kUnavailable ? 0 : kDefaultStock[slot];
            added += p.stock[0][slot] - before - raised[grade];
        }
        EXPECT_EQ(added, gifts[grade]);
        // Redraws cost calls as well, so the number of gifts is only a lower bound.
        EXPECT_GE(random.calls, static_cast<uint64_t>(gifts[grade]));
        if (gifts[grade] == 0) {
            EXPECT_EQ(random.calls, 0u);
        }
    }
}

TEST(ProgressComplete, CarriedItemsComeBack) {
    Progress p;
    Stock& s = p.stock[1];
    s[9] = 95;
    s[18] = 4;
    Completion done = finished(7, 6, graded(2));
    done.character = 1;
    done.carried[9] = 10;   // 95, raised to 96, plus 10
    // The raise comes before the carried items return. In the other order slot 10 would already be
    // available when raised and end at 11 instead of 10.
    done.carried[10] = 10;  // onto an unavailable item
    // An item brought back whole replaces the count of 4 instead of being added to it.
    done.carried[18] = kKeptWhole;
    done.carried[2] = 3;
    Random random(2);
    ASSERT_TRUE(p.complete(done, random).ok());
    EXPECT_EQ(s[9], kMaxCount);
    EXPECT_EQ(s[10], 10);
    EXPECT_EQ(s[18], kKeptWhole);
    EXPECT_EQ(s[2], 6 + 1 + 3);
    EXPECT_EQ(s[19], kUnavailable);
    EXPECT_EQ(p.mission_progress[1], 7);
}

TEST(ProgressComplete, MissionProgressKeepsTheHighest) {
    Progress p;
    p.mission_progress[0] = 6;
    Random random(2);
    ASSERT_TRUE(p.complete(finished(4, 4, graded(2)), random).ok());
    EXPECT_EQ(p.mission_progress[0], 6);
}

// The additions stop at the cap, and an item kept whole stays whole.
TEST(ProgressComplete, RewardsSaturate) {
    Progress p;
    Stock& s = p.stock[0];
    s[1] = 99;
    // Raised by two, 98 has to stop at 99 rather than skip the cap because it was still below it.
    s[2] = 98;
    s[3] = kKeptWhole;
    s[11] = 99;
    Random random(2);
    ASSERT_TRUE(p.complete(finished(3, 3, graded(4)), random).ok());
    EXPECT_EQ(s[1], 99);
    EXPECT_EQ(s[2], 99);
    EXPECT_EQ(s[3], kKeptWhole);
    EXPECT_EQ(s[11], 99);
    ASSERT_TRUE(p.complete(finished(3, 3, graded(2)), random).ok());
    EXPECT_EQ(s[3], kKeptWhole);
    // Gifts too: every common item full, none may wrap.
    for (size_t slot = 1; slot <= 8; ++slot) s[slot] = 99;
    ASSERT_TRUE(p.complete(finished(3, 3, graded(0)), random).ok());
    for (size_t slot = 1; slot <= 8; ++slot) EXPECT_EQ(s[slot], 99) << slot;
}

// A campaign of random missions: the hero picks a loadout within the shop's
// limits, plays, and brings back part of it.
Progress long_campaign(Random& campaign) {
    // The choices use their own generator, so the campaign generator advances only inside
    // complete, and its calls and seed reflect the gifts alone.
    Random dice(99);
    auto roll = [&dice](int n) {
        const int32_t draw = dice.next();
        return draw % n;
    };
    Stock limits;
    limits[0] = 255;
    // The limits run from 3 to 9, for example 3 + 13 % 7 = 9 for slot 13.
    for (size_t slot = 1; slot < kItemSlots; ++slot) limits[slot] = static_cast<uint8_t>(3 + slot % 7);
    Progress p;
    for (int mission = 0; mission < 200; ++mission) {
        Completion done;
        done.character = static_cast<uint8_t>(roll(2));
        done.stage.index = static_cast<uint64_t>(roll(11));
        // Mission equals stage index, 0 to 10, so index 0 plays as training and also asks make for
        // a training loadout below.
        done.stage.mission = static_cast<int32_t>(done.stage.index);
        done.stage.param = roll(20);
        done.layout = static_cast<uint8_t>(roll(3));
        // Braces evaluate their elements from left to right, which keeps the order of rolls fixed.
        // Passing the rolls as function arguments would leave that order to the compiler.
        done.result = {static_cast<uint8_t>(roll(2)), static_cast<uint8_t>(roll(30)), static_cast<uint8_t>(roll(8)),
                       static_cast<uint8_t>(roll(40)), static_cast<uint8_t>(roll(40)), static_cast<uint8_t>(roll(3)),
                       roll(20000)};
        inventory::Loadout loadout =
            inventory::Loadout::make(p.stock[done.character], limits, done.stage.mission == 0);
        // Refused picks are expected and ignored; twenty tries merely fill the loadout to varying
        // degrees.
        for (int pick = 0; pick < 20; ++pick) (void)loadout.take(static_cast<size_t>(1 + roll(19)));
        loadout = loadout.finish();
        // The packed items must leave the stock before complete runs, because it adds the returned
        // ones to whatever is stored here.
        p.stock[done.character] = loadout.stock;
        for (size_t slot = 1; slot < kItemSlots; ++slot) {
            const uint8_t taken = loadout.carried[slot];
            // A normal count brings back anything from 0 to the number taken. The whole marker is
            // not a quantity and must not go through the dice.
            done.carried[slot] = taken == kKeptWhole ? taken : static_cast<uint8_t>(roll(taken + 1));
        }
        auto outcome = p.complete(done, campaign);
        // EXPECT is needed here because the ASSERT macros return without a value, which does not
        // compile in a function that returns Progress.
        EXPECT_TRUE(outcome.ok()) << outcome.error();
    }
    return p;
}

TEST(ProgressComplete, LongCampaignKeepsCountsInRange) {
    Random campaign(0xC0FFEE);
    const Progress p = long_campaign(campaign);
    // Without a single draw, the range and repeat checks would say nothing about gifts.
    EXPECT_GT(campaign.calls, 0u);
    for (const Stock& stock : p.stock)
        for (uint8_t count : stock) EXPECT_TRUE(count <= kMaxCount || count == kUnavailable || count == kKeptWhole) << int(count);
    // The same campaign again is the same campaign.
    Random again(0xC0FFEE);
    EXPECT_EQ(long_campaign(again), p);
    EXPECT_EQ(again, campaign);
}

TEST(ProgressComplete, LongCampaignSurvivesTheFileAndTheCompactForm) {
    Random campaign(41);
    save::Save s;
    s.progress = long_campaign(campaign);
    // The generator's state after the campaign is saved too, so the comparison below covers more
    // than the progress tables.
    s.rng = campaign.seed;
    auto file = save::Save::decode(s.encode());
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(*file, s);
    auto compact = morvek_assets::codec::decode<Progress>(morvek_assets::codec::encode(s.progress));
    ASSERT_TRUE(compact.ok()) << compact.error();
    EXPECT_EQ(*compact, s.progress);
}

TEST(ProgressComplete, RefusesCompletionsOutsideTheTables) {
    struct Case {
        const char* what;
        void (*edit)(Completion&);
    };
    // Each edit puts one field just outside its range: character 0 to 1, stage 0 to 10, layout 0
    // to 2, reward slot 0 to 19, mission 0 to 10.
    const Case cases[] = {
        {"character 2", [](Completion& c) { c.character = 2; }},
        {"stage 11", [](Completion& c) { c.stage.index = 11; }},
        {"layout 3", [](Completion& c) { c.layout = 3; }},
        {"reward slot 20", [](Completion& c) { c.stage.param = 20; }},
        {"reward slot -1", [](Completion& c) { c.stage.param = -1; }},
        {"mission 11", [](Completion& c) { c.stage.mission = 11; }},
        {"mission -1", [](Completion& c) { c.stage.mission = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p;
        // A count set by hand makes this differ from a fresh Progress, so a refusal that reset the
        // tables would be noticed.
        p.stock[0][3] = 9;
        const Progress before = p;
        // Grade 0 would normally draw gifts. The untouched generator thus shows that validation
        // happens before any reward is handed out.
        Completion done = finished(2, 2, graded(0));
        c.edit(done);
        Random random(5);
        EXPECT_EQ(p.complete(done, random).error(), "Invalid mission completion");
        EXPECT_EQ(p, before);
        EXPECT_EQ(random, Random(5));
    }
}

TEST(ProgressNextLayout, FirstUnplayedSlot) {
    Progress p;
    // The star unwraps the result and leaves the optional layout. An error means bad indices,
    // while nullopt means that the three layouts have been played.
    EXPECT_EQ(*p.next_layout(1, 10), 0);
    // This record totals 0 points and still counts as played, so the test for a used slot cannot
    // rest on the score.
    p.records[1][10][0] = graded(0);
    p.records[1][10][2] = graded(3);
    EXPECT_EQ(*p.next_layout(1, 10), 1);
    // A single nonzero field is enough to mark the slot as played.
    p.records[1][10][1].bosses = 1;
    EXPECT_EQ(*p.next_layout(1, 10), std::nullopt);
    EXPECT_EQ(*p.next_layout(0, 10), 0);
    EXPECT_EQ(p.next_layout(2, 0).error(), "Invalid mission completion");
    EXPECT_EQ(p.next_layout(0, 11).error(), "Invalid mission completion");
}

}  // namespace
}  // namespace morvek_core::progress
