/*
 * Checks how a Record of counts becomes a Breakdown of points, total and grade through
 * score(stage), first over a table of cases and then for a slot with nobody in it.
 */
#include "core/game/score.h"

#include <gtest/gtest.h>

namespace morvek_core::game::score {
namespace {

Record result(uint8_t criticals, uint8_t murders, uint8_t friend_hits, uint8_t found) {
    Record r;
    r.enemies = 5;
    r.criticals = criticals;
    r.murders = murders;
    r.friend_hits = friend_hits;
    r.found = found;
    return r;
}

TEST(Score, Table) {
    struct Case {
        const char* what;
        Record record;
        uint64_t stage;
        Breakdown expected;
    };
    // Criticals give 20 each, murders 5 and friend hits -30. A found of 0 earns 400; otherwise the
    // bonus is 300 less 20 per find, or 40 on stage 8, and stops at 0. The grade is the total over
    // 100, held within 0 to 4, so 375 gives 3.
    const Case cases[] = {
        {"unseen", result(3, 4, 1, 0), 2, {60, 20, -30, 400, 450, 4}},
        {"found twice on stage 8", result(3, 4, 1, 2), 8, {60, 20, -30, 220, 270, 2}},
        {"found twice elsewhere", result(3, 4, 1, 2), 3, {60, 20, -30, 260, 310, 3}},
        {"found 15 leaves no bonus", result(0, 0, 0, 15), 0, {0, 0, 0, 0, 0, 0}},
        {"found 20 never goes negative", result(0, 10, 0, 20), 1, {0, 50, 0, 0, 50, 0}},
        {"negative total is grade 0", result(0, 0, 20, 20), 4, {0, 0, -600, 0, -600, 0}},
        {"grade stops at 4", result(255, 255, 0, 0), 0, {5100, 1275, 0, 400, 6775, 4}},
        {"just below a grade", result(0, 19, 0, 1), 0, {0, 95, 0, 280, 375, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.record.score(c.stage), c.expected) << c.what;
}

TEST(Score, EmptySlotScoresZerosWhateverItHolds) {
    Record r{0, 0, 3, 200, 100, 9, 5000};
    EXPECT_EQ(r.score(8), Breakdown{});
    r.bosses = 1;  // a boss alone fills the slot
    // The 100 criticals at 20 each.
    EXPECT_EQ(r.score(8).stealth_kills, 2000);
}

}  // namespace
}  // namespace morvek_core::game::score
