/*
 * Checks Progress::complete, which turns a finished mission into a rank and score, keeps the
 * better record, opens the next mission, grows the hero's supplies and grants rewards. What it
 * decided comes back as Results, and a refused call leaves the progress as it was. Supplies grow
 * by fixed amounts at ranks 4 and 6 and by random picks at ranks 0 and 3, so a test chooses the
 * mode through the counts it passes. The last tests take the same types through their binary and
 * JSON forms.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/morvek2/progress.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::progress {
namespace {

namespace campaign = morvek_assets::morvek2::campaign;
namespace codec = morvek_assets::codec;
using morvek_test::busy_progress;
using morvek_assets::Bytes;

using Rewards = std::array<campaign::Reward, campaign::kRewards>;

// Rewards no test reaches unless it sets a threshold: items 2, 7 to 11, 13.
Rewards far_rewards() {
    // Each pair is a number of top ranks and an item. Three heroes with 11 missions can reach 33,
    // so thresholds from 200 up are never met. The items still count as reward items when supplies
    // grow.
    return {{{200, 2}, {201, 7}, {202, 8}, {203, 9}, {204, 10}, {205, 11}, {206, 13}}};
}

// All zeros stand for a clean mission: rank 6 with a score of 400.
struct Counts {
    uint8_t bosses = 0;
    uint8_t guards = 0;
    uint8_t stealth = 0;
    uint8_t combat = 0;
    uint8_t innocents = 0;
    uint8_t detections = 0;
};

Completion completion_of(const Counts& c, size_t sequence = 100, size_t hero = 0, size_t mission = 0) {
    Completion done;
    done.summary.population = {c.bosses, c.guards, 0};
    // The first value is the total of both kinds of kill. It is cast back to a byte, so a sum
    // above 255 would wrap.
    done.summary.kills = {uint8_t(c.stealth + c.combat), c.stealth, c.combat, c.innocents};
    done.summary.detections = c.detections;
    done.summary.effort = -4;
    done.summary.time_tenths = 1234;
    done.hero = hero;
    done.mission = mission;
    done.sequence = sequence;
    return done;
}

TEST(Morvek2Progress, DefaultsOpenTheFirstMissionsWithTheStartingSupplies) {
    const Progress p;
    for (size_t hero = 0; hero < kHeroes; ++hero) {
        // Open and closed are both told by time_tenths: nothing else sets a first mission apart
        // from the default records after it.
        EXPECT_EQ(p.records[hero][0], (Record{0, 0, 0, kOpen}));
        for (size_t m = 1; m < kMissions; ++m) EXPECT_EQ(p.records[hero][m], Record{});
        EXPECT_EQ(p.stock[hero], Stock{});
    }
    // An empty entry means that the hero does not have the supply, which is not the same as a
    // count of 0. Item 15 starts at 0 and can grow, an absent one cannot.
    std::array<std::optional<uint8_t>, kSupplies> items{};
    items[1] = 3;
    items[4] = 10;
    items[5] = 10;
    items[12] = 5;
    items[15] = 0;
    EXPECT_EQ(Stock{}.items, items);
    EXPECT_FALSE(p.brennomar_unlocked);
    EXPECT_FALSE(p.all_grand_master);
}

// The scores follow 400 + 20 per stealth kill + 5 per combat kill - 30 per detection - 150 per
// innocent. Detected twice: 400 + 60 + 10 - 60 = 410. With 255 innocents and 255 detections the
// sum is 400 - 38250 - 7650 = -45500, which wraps to 20036 in 16 bits.
TEST(Morvek2Progress, RanksAndScoresWorkedValues) {
    struct Case {
        const char* name;
        Counts counts;
        size_t sequence;
        uint8_t rank;
        int16_t score;
        uint8_t guards;      // as the results give them
        uint8_t detections;  // effective
    };
    // In the rows ranked by score, 410 and 415 give 4, 315 and 330 give 3, and the ends are held
    // at 0 and 6. Four unseen combat kills against one boss count as 3 detections and cost 90
    // points: 420 - 90 = 330. At sequence 207 a single guard becomes 1 - 2, which is 255 in a
    // byte; no detection is estimated then, and the score stays 400 + 15 = 415.
    const Case cases[] = {
        {"a clean mission ranks top whatever the score", {10, 5, 5, 9, 0, 0}, 100, 6, 545, 5, 0},
        {"detected twice", {0, 5, 3, 2, 0, 2}, 100, 4, 410, 5, 2},
        {"unseen combat kills over the bosses estimate detections", {1, 0, 0, 4, 0, 0}, 100, 3, 330, 0, 3},
        {"not when the kills do not outnumber the bosses", {4, 0, 0, 4, 0, 0}, 100, 6, 420, 0, 0},
        {"sequence 207 discounts two guards", {0, 5, 3, 0, 0, 0}, 207, 6, 460, 3, 0},
        {"sequence 207 wraps a single guard and estimates nothing", {0, 1, 0, 3, 0, 0}, 207, 4, 415, 255, 0},
        {"sequence 211 without combat kills or innocents", {0, 9, 0, 0, 0, 3}, 211, 6, 310, 9, 3},
        {"sequence 211 with a combat kill ranks by score", {0, 9, 0, 1, 0, 3}, 211, 3, 315, 9, 3},
        {"innocents clamp the rank to 0", {0, 0, 0, 0, 5, 0}, 100, 0, -350, 0, 0},
        {"the score is 16 bits", {0, 0, 0, 0, 255, 255}, 100, 6, 20036, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress p;
        p.stock[0].items[3] = 1;  // something the random mode may draw
        random::Random random(9);
        const auto results = p.complete(completion_of(c.counts, c.sequence), far_rewards(), random);
        ASSERT_TRUE(results.ok()) << results.error();
        EXPECT_EQ(results->record.rank, c.rank);
        EXPECT_EQ(results->record.score, c.score);
        EXPECT_EQ(results->record.stealth_kills, c.counts.stealth);
        EXPECT_EQ(results->record.time_tenths, 1234);
        // The returned summary holds the adjusted guards and detections, not the ones passed in.
        EXPECT_EQ(results->summary.population.guards, c.guards);
        EXPECT_EQ(results->summary.detections, c.detections);
        EXPECT_EQ(results->summary.effort, -4);
        EXPECT_EQ(results->summary.population.bosses, c.counts.bosses);
    }
}

TEST(Morvek2Progress, DeterministicGrowthAndGiveBack) {
    Progress p;
    p.stock[0].items[2] = 98;   // a reward item grows by 1
    p.stock[0].items[4] = 99;   // past 99 - 1: stays, and the carried count is capped
    p.stock[0].items[0] = 96;   // item 0 grows too
    // The growth and the carried inventory both go into the stock: item 1 ends at 3 + 1 + 2 = 6.
    // Item 6 is carried but absent from the stock, and carrying it does not unlock it.
    Completion done = completion_of({0, 5, 3, 2, 0, 2});  // rank 4: others grow by 1
    done.inventory[1] = 2;
    done.inventory[4] = 7;
    done.inventory[6] = 9;  // absent: lost
    random::Random random(3);
    ASSERT_TRUE(p.complete(done, far_rewards(), random).ok());
    // Growth at this rank is fixed, so the generator must not be touched.
    EXPECT_EQ(random.calls, 0u);
    std::array<std::optional<uint8_t>, kSupplies> items{};
    items[0] = 97;
    items[1] = 3 + 1 + 2;
    items[2] = 99;
    items[4] = 99;
    items[5] = 11;
    items[12] = 6;
    items[15] = 1;
    EXPECT_EQ(p.stock[0].items, items);
    EXPECT_EQ(p.stock[1], Stock{});

    Progress top;
    random::Random unused(3);
    ASSERT_TRUE(top.complete(completion_of({0, 0, 0, 0, 0, 0}), far_rewards(), unused).ok());  // rank 6: +3
    // Three more of each ordinary supply at rank 6, where rank 4 gave one.
    EXPECT_EQ(top.stock[0].items[1], 6);
    EXPECT_EQ(top.stock[0].items[15], 3);
}

// Better means a higher rank, or the same rank in a shorter time. The score is not compared: a
// stored 400 stays against the attempt's 410 when its time is 1233 or 1234. A closed or merely
// open mission gives way whatever rank it holds, as {6, 0, 0, 0} shows.
TEST(Morvek2Progress, StoredRecordIsReplacedOnlyByABetterOne) {
    struct Case {
        const char* name;
        Record stored;
        bool replaced;
    };
    // The attempt: rank 4, 3 stealth kills, score 410, time 1234.
    const Case cases[] = {
        {"a closed mission", {6, 0, 0, 0}, true},
        {"an open, never completed one", {0, 0, 0, kOpen}, true},
        {"a lower rank", {3, 9, 390, 100}, true},
        {"a higher rank", {5, 0, 500, 9000}, false},
        {"the same rank, longer", {4, 0, 400, 1235}, true},
        {"the same rank, as long", {4, 0, 400, 1234}, false},
        {"the same rank, shorter", {4, 0, 400, 1233}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress p;
        p.records[1][5] = c.stored;
        random::Random random(1);
        const auto results = p.complete(completion_of({0, 5, 3, 2, 0, 2}, 100, 1, 5), far_rewards(), random);
        ASSERT_TRUE(results.ok()) << results.error();
        const Record attempt{4, 3, 410, 1234};
        EXPECT_EQ(results->record, attempt);
        EXPECT_EQ(results->new_best, c.replaced);
        EXPECT_EQ(results->best, c.replaced ? attempt : c.stored);
        EXPECT_EQ(p.records[1][5], results->best);
    }
}

TEST(Morvek2Progress, CompletionOpensTheNextMission) {
    struct Case {
        const char* name;
        size_t hero, mission;
        std::optional<std::pair<size_t, size_t>> opened;
    };
    const Case cases[] = {
        {"the next of the same hero", 1, 3, std::pair<size_t, size_t>{1, 4}},
        {"the last of hero 0 opens hero 1's first", 0, 10, std::pair<size_t, size_t>{1, 0}},
        {"the last of hero 1 opens hero 2's first", 1, 10, std::pair<size_t, size_t>{2, 0}},
        {"the last of hero 2 opens nothing", 2, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress p;
        // By default each hero's first mission is open. Closing them makes it visible when a
        // completion opens one.
        for (auto& hero : p.records) hero[0].time_tenths = kClosed;
        Progress before = p;
        random::Random random(1);
        ASSERT_TRUE(p.complete(completion_of({}, 100, c.hero, c.mission), far_rewards(), random).ok());
        // The completed mission's own record is expected to change, so it is copied over and the
        // comparison covers the missions around it.
        before.records[c.hero][c.mission] = p.records[c.hero][c.mission];
        if (c.opened) before.records[c.opened->first][c.opened->second].time_tenths = kOpen;
        EXPECT_EQ(p.records, before.records);
    }
    Progress open;
    open.records[1][4] = {2, 0, 250, 999};
    random::Random random(1);
    ASSERT_TRUE(open.complete(completion_of({}, 100, 1, 3), far_rewards(), random).ok());
    EXPECT_EQ(open.records[1][4].time_tenths, 999) << "an open mission keeps its record";
}

// A progress with `count` top-rank records on missions of hero 2.
Progress with_top_ranks(size_t count) {
    Progress p;
    // Fills hero 2 first, then hero 1, then hero 0: a count of 28 covers 11 + 11 missions and the
    // first six of hero 0. The count must not exceed 33, or the unsigned hero index wraps below 0.
    for (size_t k = 0; k < count; ++k) p.records[2 - k / kMissions][k % kMissions] = {6, 0, 500, 100};
    return p;
}

TEST(Morvek2Progress, RewardsFollowTheNumberOfTopRanks) {
    // 28 top ranks before; hero 0's mission 10 (not among them) makes 29.
    {
        // The 29th top rank sets all_grand_master. No reward threshold is met, so no item comes
        // with it.
        Progress p = with_top_ranks(28);
        random::Random random(1);
        const auto results = p.complete(completion_of({}, 100, 0, 10), far_rewards(), random);
        ASSERT_TRUE(results.ok());
        EXPECT_TRUE(p.all_grand_master);
        EXPECT_EQ(results->unlocked_item, std::nullopt);
    }
    {
        Progress p = with_top_ranks(28);
        p.stock[1].items[11] = 4;  // one hero has it already
        Rewards rewards = far_rewards();
        // Both thresholds match at 29 and the earlier entry wins, index 5 with item 11, in
        // whatever order they were set. Hero 0 ends with 1 and not 2, so a newly unlocked item
        // takes no part in the growth of the same completion.
        rewards[6].ranks = 29;
        rewards[5].ranks = 29;  // only the first matching one is granted
        random::Random random(1);
        const auto results = p.complete(completion_of({}, 100, 0, 10), rewards, random);
        ASSERT_TRUE(results.ok());
        EXPECT_FALSE(p.all_grand_master);
        EXPECT_EQ(results->unlocked_item, 11u);
        EXPECT_EQ(p.stock[0].items[11], 1);
        EXPECT_EQ(p.stock[1].items[11], 4);
        EXPECT_EQ(p.stock[2].items[11], 1);
    }
    {
        Progress p = with_top_ranks(0);
        // The threshold of 1 is met, but no hero lacks item 2, so nothing is reported as unlocked.
        // The completing hero's count goes from 7 to 8, where rank 6 would add 3 to an ordinary
        // supply.
        for (Stock& stock : p.stock) stock.items[2] = 7;
        Rewards rewards = far_rewards();
        rewards[0].ranks = 1;
        random::Random random(1);
        const auto results = p.complete(completion_of({}, 100, 0, 3), rewards, random);
        ASSERT_TRUE(results.ok());
        EXPECT_EQ(results->unlocked_item, std::nullopt) << "every hero had the item";
        EXPECT_EQ(p.stock[0].items[2], 8) << "a reward item grows by 1";
    }
}

TEST(Morvek2Progress, TheThirdHeroNeedsBothLastMissionsCompleted) {
    struct Case {
        const char* name;
        size_t hero;
        int32_t other_time;
        bool unlocked;
    };
    const Case cases[] = {
        {"hero 0 after hero 1", 0, 4321, true},
        {"hero 1 still open", 0, kOpen, false},
        {"hero 1 still closed", 0, kClosed, false},
        {"the third hero herself", 2, 4321, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress p;
        p.records[1][10].time_tenths = c.other_time;
        // With this time set, hero 2's completion finds both other last missions completed and
        // still unlocks nothing. In the rows of hero 0 the attempt replaces this record, so there
        // hero 1's time decides; kOpen and kClosed both count as not completed.
        p.records[0][10].time_tenths = 4321;  // for the third hero's case
        random::Random random(1);
        ASSERT_TRUE(p.complete(completion_of({}, 100, c.hero, 10), far_rewards(), random).ok());
        EXPECT_EQ(p.brennomar_unlocked, c.unlocked);
    }
}

TEST(Morvek2Progress, RandomModeDrawsItsSupplies) {
    // Rank 3 from a score of 370: six picks. From seed 1 they take 84 draws:
    // seven redraws of j = 20, 64 of absent items and three refused rewards.
    Progress p;
    // The draws add up as 7 + 64 redraws, three refused reward picks and one kept one at two draws
    // each, and five ordinary picks at one: 71 + 6 + 2 + 5 = 84. So item 2 grows once, and items 3
    // and 19 share the other five picks. A pick that lands on a full item is used up, not drawn
    // again.
    p.stock[0].items = {};
    p.stock[0].items[2] = 5;   // a reward item
    p.stock[0].items[3] = 98;  // grows once to 99, then stays
    p.stock[0].items[19] = 99;
    random::Random random(1);
    const auto results = p.complete(completion_of({0, 1, 0, 0, 0, 1}), far_rewards(), random);
    ASSERT_TRUE(results.ok()) << results.error();
    EXPECT_EQ(results->record.rank, 3);
    EXPECT_EQ(random.calls, 84u);
    // The final seed pins the state of the generator, not just the number of draws.
    EXPECT_EQ(random.seed, 493907821u);
    EXPECT_EQ(p.stock[0].items[2], 6);
    EXPECT_EQ(p.stock[0].items[3], 99);
    EXPECT_EQ(p.stock[0].items[19], 99);

    // Only reward items: each pick is kept one time in three, and it ends.
    Progress rewards_only;
    rewards_only.stock[0].items = {};
    rewards_only.stock[0].items[2] = 0;
    rewards_only.stock[0].items[7] = 0;
    random::Random slow(7);
    // Three innocents give 400 - 450 = -50, which is held at rank 0. That rank brings three picks,
    // and they all show in the counts below: 2 + 1.
    const auto ranked = rewards_only.complete(completion_of({0, 0, 0, 0, 3, 0}), far_rewards(), slow);
    ASSERT_TRUE(ranked.ok());
    EXPECT_EQ(ranked->record.rank, 0);
    EXPECT_EQ(slow.calls, 285u);
    EXPECT_EQ(rewards_only.stock[0].items[2], 2);
    EXPECT_EQ(rewards_only.stock[0].items[7], 1);
}

TEST(Morvek2Progress, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        Completion completion;
        const char* message;
    };
    // One detection gives 400 - 30 = 370, so rank 3 and random picks. Absent items are drawn
    // again, so with nothing but item 0 in stock the drawing could not end; the call has to refuse
    // beforehand.
    Completion low = completion_of({0, 1, 0, 0, 0, 1});  // random mode
    const Case cases[] = {
        {"hero 3", completion_of({}, 100, 3, 0), "Invalid Morvek 2 result slot"},
        {"mission 11", completion_of({}, 100, 0, 11), "Invalid Morvek 2 result slot"},
        {"no supply to draw", low, "Morvek 2 rewards require at least one unlocked supply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Progress p;
        p.stock[0].items = {};
        p.stock[0].items[0] = 9;  // item 0 is never drawn
        const Progress before = p;
        random::Random random(5);
        const auto refused = p.complete(c.completion, far_rewards(), random);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), c.message);
        EXPECT_EQ(p, before);
        // Equality with a fresh generator of the same seed shows that the refusal comes before the
        // first draw.
        EXPECT_EQ(random, random::Random(5));
    }
    Progress p;
    Rewards bad = far_rewards();
    // Valid items run from 0 to 20. The entry is refused although its threshold of 203 is not met
    // and rank 6 needs no random pick.
    bad[3].item = 21;
    random::Random random(5);
    EXPECT_EQ(p.complete(completion_of({}), bad, random).error(), "Invalid Morvek 2 reward item");
    EXPECT_EQ(p, Progress{});
}

Results busy_results() {
    // A negative score, a set flag and a filled optional move the fields away from their defaults,
    // so one dropped by a codec shows. The record need not follow from the summary, since nothing
    // is computed from it here.
    Results r;
    r.summary = completion_of({3, 250, 7, 2, 1, 9}).summary;
    r.record = {2, 7, -90, 456};
    r.best = {6, 0, 700, 12};
    r.new_best = true;
    r.unlocked_item = 13;
    return r;
}

// Zig-zag coding doubles a positive number and maps a negative n to -2n - 1, so -3 becomes 5 and
// 59999 becomes 119998. The varint then stores seven bits at a time, lowest first, with the top
// bit set while more follow: 62 and 41 become 0xBE and 0xA9, and the remaining 7 ends it.
TEST(Morvek2Progress, BinaryFormsRoundTrip) {
    for (const Progress& p : {Progress{}, busy_progress()}) {
        const Bytes bytes = codec::encode(p);
        const auto back = codec::decode<Progress>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, p);
        morvek_test::expect_truncations_end_early<Progress>(bytes);
    }
    for (const Results& r : {Results{}, busy_results()}) {
        const auto back = codec::decode<Results>(codec::encode(r));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, r);
    }
    // Rank, stealth kills, then the zig-zag varints of -3 and 59999.
    EXPECT_EQ(codec::encode(Record{6, 2, -3, kOpen}), (Bytes{0x06, 0x02, 0x05, 0xBE, 0xA9, 0x07}));
    // 21 presence bytes, five of them followed by their counts.
    EXPECT_EQ(codec::encode(Stock{}).size(), 21u + 5u);
}

TEST(Morvek2Progress, JsonFormsAreReadBack) {
    const std::string progress = codec::compact(codec::to_json(busy_progress()));
    const auto back = codec::read_json<Progress>(std::string_view(progress));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, busy_progress());
    const std::string results = codec::compact(codec::to_json(busy_results()));
    EXPECT_EQ(codec::read_json<Results>(std::string_view(results)).value(), busy_results());
    EXPECT_EQ(codec::compact(codec::to_json(Results{})).substr(0, 11), R"({"summary":)");
    EXPECT_NE(codec::compact(codec::to_json(Results{})).find(R"("unlocked_item":null)"), std::string::npos);

    // Absent supplies are written as null, which keeps them apart from item 15 and its count of 0.
    const std::string stock = codec::compact(codec::to_json(Stock{}));
    EXPECT_EQ(stock, R"({"items":[null,3,null,null,10,10,null,null,null,null,null,null,5,null,null,0,null,null,null,null,null]})");

    struct Case {
        const char* name;
        std::string text;
        std::optional<Record> read;
        const char* message;
    };
    // An array is read by position, and an unknown key is skipped. A missing field is reported at
    // the closing brace, column 48, and a repeated one at the end of its second key, column 16.
    const Case cases[] = {
        {"object", R"({"rank":6,"stealth_kills":2,"score":-3,"time_tenths":59999})", Record{6, 2, -3, kOpen}, ""},
        {"array", R"([6,2,-3,59999])", Record{6, 2, -3, kOpen}, ""},
        {"unknown key", R"({"rank":6,"stealth_kills":2,"bonus":1,"score":-3,"time_tenths":59999})",
         Record{6, 2, -3, kOpen}, ""},
        {"missing key", R"({"rank":6,"stealth_kills":2,"time_tenths":59999})", std::nullopt,
         "missing field `score` at line 1 column 48"},
        {"repeated key", R"({"rank":6,"rank":5,"stealth_kills":2,"score":-3,"time_tenths":59999})", std::nullopt,
         "duplicate field `rank` at line 1 column 16"},
        {"rank out of its byte", R"([256,2,-3,59999])", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = codec::read_json<Record>(std::string_view(c.text));
        if (c.read) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, *c.read);
        } else {
            ASSERT_FALSE(read.ok());
            // An empty message means that the read must fail, but the wording of the error is left
            // open.
            if (*c.message) {
                EXPECT_EQ(read.error(), c.message);
            }
        }
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::progress
