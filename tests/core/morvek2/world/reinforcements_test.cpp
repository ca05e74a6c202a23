/*
 * Checks how a guard that has asked for help brings new agents into the world, and how seeing a
 * kill makes a guard ask. Most update tests build a fresh stage, configure the rules, set up a
 * request or a kill, run an update and read back recruitment states and the agent list. A caller
 * moves from Requested to Called when recruits are placed, and back to Available once calm
 * returns. The cover tests check the line walk against which the spawn point tests compare their
 * results. The closing test, in the behavior namespace, covers how a newly seen position reaches
 * memory and the running state.
 */
#include "core/morvek2/world/reinforcements.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_core::ai::Recruitment;
using morvek_core::roster::ReinforcementCall;
using morvek_test::kStageCaller;
using morvek_test::kStageVictim;
using morvek_test::kStageWitness;
using morvek_test::request_as_coward;
using morvek_test::ReinforcementStage;
using V = math::Vector3<int32_t>;

V point_of(const std::array<int32_t, 3>& p) { return {p[0], p[1], p[2]}; }

// Returns a reference into `agents`, so it holds only until that vector grows; grow_to and an
// update that places recruits both append to it. The tests fetch it afresh for each access.
ai::profiles::Profile& profile(World& w, size_t slot) { return w.agents[slot].behavior.profile; }

// Agents up to `count` by copies of the victim that never call.
void grow_to(World& w, size_t count) {
    // A world already at or above `count` is left alone. From the stage's four agents, a count of
    // 29 adds 25 copies.
    while (w.agents.size() < count) {
        // The argument lives in the vector being extended; push_back allows this even when it has
        // to reallocate.
        w.agents.push_back(w.agents[kStageVictim]);
        w.agents.back().behavior.profile.recruitment = Recruitment::Reinforcement;
        // One instance is added per agent, copied from the same slot, so both lists grow by the
        // same amount.
        w.instances.push_back(w.instances[kStageVictim]);
    }
}

TEST(Morvek2Reinforcements, ConfigurationClampsTheCountAndMapsTheLimit) {
    // `call` and `limit` go in; the remaining fields are what must be stored. A limit of 0 means
    // none and becomes nullopt, while 12 stays 12. A count above 32 is cut to 32, and 0 is kept
    // because it is the value that turns calls off.
    struct Case {
        const char* name;
        ReinforcementCall call;
        uint16_t limit;
        uint16_t count;
        std::optional<uint64_t> stored_limit;
        size_t alive;
    };
    const Case cases[] = {
        {"count kept", {.count = 3}, 12, 3, 12, 0},
        {"count 40 stored as 32", {.count = 40}, 0, 32, std::nullopt, 0},
        {"count 0 kept", {.count = 0}, 1, 0, 1, 0},
        {"witnessed kills fill alive", {.count = 2, .random = true, .witnessed_kills = true}, 0, 2, std::nullopt, 4},
    };
    for (const Case& c : cases) {
        ReinforcementStage s = morvek_test::reinforcement_stage();
        // Emptied first, so that a size of 4 can only come from this configure call, with one
        // entry per stage agent.
        s.world.ai.reinforcements.alive = {};
        s.world.configure_reinforcements(c.call, c.limit);
        const auto& r = s.world.ai.reinforcements;
        EXPECT_EQ(r.settings.count, c.count) << c.name;
        EXPECT_EQ(r.settings.random, c.call.random) << c.name;
        EXPECT_EQ(r.settings.witnessed_kills, c.call.witnessed_kills) << c.name;
        EXPECT_EQ(r.limit, c.stored_limit) << c.name;
        EXPECT_EQ(r.alive.size(), c.alive) << c.name;
    }

    // Alive is taken from health once and kept while witnessed kills stay
    // on; switching them off empties it.
    ReinforcementStage s = morvek_test::reinforcement_stage();
    // The slots are player 0, caller 1, victim 2 and witness 3, so the dead victim is the false at
    // index 2.
    s.world.agents[kStageVictim].actor.health = 0;
    s.world.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
    EXPECT_EQ(s.world.ai.reinforcements.alive, (std::vector<bool>{true, true, false, true}));
    // Health returns before the second configure. Had the list been rebuilt from health, index 2
    // would now turn true.
    s.world.agents[kStageVictim].actor.health = 5;
    s.world.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
    EXPECT_EQ(s.world.ai.reinforcements.alive, (std::vector<bool>{true, true, false, true}));
    s.world.configure_reinforcements({.count = 1}, 0);
    EXPECT_TRUE(s.world.ai.reinforcements.alive.empty());
}

// Along one axis, a line is cut into the fewest equal steps of at most 30,000. Each returned point
// is the end of a step, so the start is left out, the last point is exactly the target, and
// identical points give an empty list.
TEST(Morvek2Reinforcements, CoverSegmentsTruncateTowardZero) {
    using reinforcements::cover_segments;
    EXPECT_TRUE(cover_segments({5, -7, 9}, {5, -7, 9}).empty());
    EXPECT_EQ(cover_segments({0, 0, 0}, {30000, 0, 0}), (std::vector<V>{{30000, 0, 0}}));
    // One unit past 30,000 forces a second segment. Half of -30001 is -15000.5, which truncates to
    // -15000; rounding down would give -15001.
    EXPECT_EQ(cover_segments({0, 0, 0}, {0, 0, -30001}), (std::vector<V>{{0, 0, -15000}, {0, 0, -30001}}));
    // 70,000 on x: three segments; y -1 and z 7 by thirds toward zero.
    EXPECT_EQ(cover_segments({0, 0, 0}, {70000, -1, 7}),
              (std::vector<V>{{23333, 0, 2}, {46666, 0, 4}, {70000, -1, 7}}));
    // The widest difference of 32-bit ends, in 64 bits.
    const std::vector<V> wide = cover_segments({INT32_MIN, 0, 0}, {INT32_MAX, 0, 0});
    ASSERT_EQ(wide.size(), 143166u);  // ceil((2^32 - 1) / 30,000)
    EXPECT_EQ(wide.back(), (V{INT32_MAX, 0, 0}));
    // The step is 4,294,967,295 / 143,166, about 29,999.91, and its fraction is dropped before it
    // is added to the start.
    EXPECT_EQ(wide.front().x, INT32_MIN + 29999);
}

// A line counts as covered when something blocks it and also when it leaves the grid. Identical
// points have no segments, so nothing can cover them.
TEST(Morvek2Reinforcements, CoverFollowsTheStageFloor) {
    const ReinforcementStage s = morvek_test::reinforcement_stage();
    const math::Math& math = s.assets.resources.math;
    struct Case {
        const char* name;
        V from, to;
        bool covered;
    };
    const Case cases[] = {
        {"identical points", {100, -400, 300}, {100, -400, 300}, false},
        {"across the wall", {100, -400, 300}, {17100, 0, 300}, true},
        {"over open floor", {17100, -400, 300}, {44000, -100, 300}, false},
        {"through the second row", {100, -400, 12000}, {44000, -400, 12000}, false},
        {"off the grid", {40000, -400, 300}, {60000, -400, 300}, true},
        // 70,000 on z in three segments, all but the first off the grid.
        {"long line leaving the grid", {100, -400, 300}, {100, -400, 70300}, true},
    };
    for (const Case& c : cases) {
        const auto covered = s.world.reinforcement_cover(c.from, c.to, math);
        // The check may return an error instead of a value, so the test stops here before the
        // value is read.
        ASSERT_TRUE(covered.ok()) << c.name << ": " << covered.error();
        EXPECT_EQ(*covered, c.covered) << c.name;
    }
    // The walk keeps its own cursor.
    EXPECT_EQ(s.world.cursor, terrain::Cursor{});
}

TEST(Morvek2Reinforcements, CallPlacesHiddenRecruitsThatHuntThePlayer) {
    ReinforcementStage s = morvek_test::reinforcement_stage();
    World& w = s.world;
    w.configure_reinforcements({.count = 2}, 0);
    request_as_coward(w);
    // Taken before the update, this is both the old count and the index of the first recruit,
    // because new agents are appended.
    const size_t before = w.agents.size();
    const auto done = w.update_reinforcements(s.assets);
    ASSERT_TRUE(done.ok()) << done.error();

    ASSERT_EQ(w.agents.size(), before + 2);
    EXPECT_EQ(profile(w, kStageCaller).recruitment, Recruitment::Called);
    const V player = w.agents[0].actor.position;
    // x and z are the caller's own, while y is 0, the height of the floor. The alert check below
    // compares all three coordinates, the recruit checks only x and z.
    const V spawn{morvek_test::kStageCallerAt[0], 0, morvek_test::kStageCallerAt[2]};
    for (size_t slot = before; slot < w.agents.size(); ++slot) {
        const ai::runtime::Agent& recruit = w.agents[slot];
        EXPECT_EQ(recruit.behavior.profile.recruitment, Recruitment::Reinforcement) << slot;
        EXPECT_EQ(recruit.behavior.profile.recruited_by, std::optional<uint64_t>(kStageCaller)) << slot;
        EXPECT_EQ(recruit.actor.kind, morvek_test::kAreaGuard) << slot;
        EXPECT_EQ(recruit.actor.target, std::optional<size_t>(0)) << slot;
        // Comparing the masked value with 0x3 demands both low bits; a plain non-zero test would
        // pass with either one alone.
        EXPECT_EQ(recruit.actor.flags & 0x3, 0x3u) << slot;
        EXPECT_FALSE(recruit.actor.flags & activation::kInactive) << slot;
        EXPECT_EQ(recruit.behavior.memory, player) << slot;
        EXPECT_EQ(recruit.sight.destination, player) << slot;
        // The stored value is the bitwise complement of the list index: index 4 gives -5.
        EXPECT_EQ(recruit.slot, int16_t(~uint16_t(slot))) << slot;
        EXPECT_EQ(recruit.actor.position.x, spawn.x) << slot;
        EXPECT_EQ(recruit.actor.position.z, spawn.z) << slot;
        // Facing the player, who stands toward -x.
        EXPECT_EQ(recruit.actor.rotation.y & 4095,
                  morvek_test::facing_toward(morvek_test::kStageCallerAt, {player.x, player.y, player.z}))
            << slot;
    }
    const ai::status::Alert& alert = w.ai.global.perception.alert;
    EXPECT_GT(alert.remaining, 0);
    EXPECT_EQ(alert.position, std::optional<V>(spawn));

    // Calm again: the caller is available once more; recruits never call.
    w.agents[kStageCaller].actor.flags &= ~0x3u;
    w.ai.global.perception.alert.remaining = 0;
    ASSERT_TRUE(w.update_reinforcements(s.assets).ok());
    EXPECT_EQ(profile(w, kStageCaller).recruitment, Recruitment::Available);
    EXPECT_EQ(w.agents.size(), before + 2);
}

TEST(Morvek2Reinforcements, CallConditions) {
    // The table square root is coarse: the last caller x measured below
    // 16,501 from the player and the first measured at 16,501 or more.
    const math::Math& math = morvek_test::synthetic_math();
    // The position is copied out of a temporary stage that is gone after this statement.
    const V p = morvek_test::reinforcement_stage().world.agents[0].actor.position;
    // Zero stands for "not found" in both, and the asserts after the loop catch a search range
    // that misses the threshold. near_x is overwritten on each pass until far_x is set, so it ends
    // as the last value below it.
    int32_t near_x = 0, far_x = 0;
    for (int32_t x = 16000; x < 18000 && far_x == 0; ++x) {
        // The y and z differences match the positions that the two distance cases give the caller,
        // so the length found here is the length of the line those cases set up.
        const int32_t d = math.length_wide({x, -20 - p.y, morvek_test::kStageCallerAt[2] - p.z});
        if (d < 16501) near_x = p.x + x;
        else far_x = p.x + x;
    }
    ASSERT_NE(near_x, 0);
    ASSERT_NE(far_x, 0);
    const int32_t at_16500 = near_x, at_16501 = far_x;

    // `caller` tells three outcomes apart. Called means recruits were placed. Requested means the
    // call is still pending, as when the player is too near or a script holds play. Available
    // means the request was dropped, as when the count is 0 or the agent cap is reached.
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        Recruitment caller;
        size_t recruits;
    };
    using morvek_test::kStageCallerAt;
    const std::vector<Case> cases = {
        {"a coward calls", [](World&) {}, Recruitment::Called, 1},
        {"count 0 disables calls", [](World& w) { w.ai.reinforcements.settings.count = 0; },
         Recruitment::Available, 0},
        {"no coward profile and no witnessed kills",
         [](World& w) { profile(w, kStageCaller).selection.reset(); }, Recruitment::Available, 0},
        {"all-active with witnessed kills needs no profile",
         [](World& w) {
             profile(w, kStageCaller).selection.reset();
             w.keep_all_active = true;
             w.ai.reinforcements.settings.witnessed_kills = true;
         },
         Recruitment::Called, 1},
        {"not standing ready", [](World& w) { w.agents[kStageCaller].actor.state = actor::State::Normal; },
         Recruitment::Requested, 0},
        {"measured below 16,501 from the player",
         [&](World& w) { w.agents[kStageCaller].actor.position = {at_16500, -20, kStageCallerAt[2]}; },
         Recruitment::Requested, 0},
        {"measured at 16,501 from the player",
         [&](World& w) { w.agents[kStageCaller].actor.position = {at_16501, -20, kStageCallerAt[2]}; },
         Recruitment::Called, 1},
        {"spawn point in the player's view",
         [](World& w) { w.agents[0].actor.position = {34000, -20, 300}; }, Recruitment::Requested, 0},
        {"no floor within 500",
         [](World& w) { w.agents[kStageCaller].actor.position.y = -1501; }, Recruitment::Requested, 0},
        {"29 agents get one more of three",
         [](World& w) {
             // The cap is 30 here, so 30 - 29 leaves room for one: a group of three is cut to what
             // fits rather than refused.
             w.ai.reinforcements.settings.count = 3;
             grow_to(w, 29);
         },
         Recruitment::Called, 1},
        {"30 agents get none",
         [](World& w) { grow_to(w, 30); }, Recruitment::Available, 0},
        {"all-active without a limit passes 30",
         [](World& w) {
             // configure_reinforcements ran with limit 0, which is stored as no limit. With
             // keep_all_active set, the cap of 30 then no longer applies and a list of 40 can
             // still grow.
             w.keep_all_active = true;
             grow_to(w, 40);
         },
         Recruitment::Called, 1},
        {"all-active stops at its limit",
         [](World& w) {
             w.keep_all_active = true;
             // The stage starts with four agents, so this limit is already met.
             w.ai.reinforcements.limit = 4;
         },
         Recruitment::Available, 0},
        {"a full eliminate-all quota",
         [](World& w) { w.mission.population = {.bosses = 200, .guards = 55}; }, Recruitment::Available, 0},
        {"a quota one below full",
         [](World& w) { w.mission.population = {.bosses = 200, .guards = 54}; }, Recruitment::Called, 1},
        {"script holds play", [](World& w) { w.script = 1; }, Recruitment::Requested, 0},
        {"the player in a stealth kill", [](World& w) { w.agents[0].actor.motion.action = 0x925; },
         Recruitment::Requested, 0},
        {"a protected caller", [](World& w) { profile(w, kStageCaller).protected_ = true; },
         Recruitment::Requested, 0},
    };
    for (const Case& c : cases) {
        ReinforcementStage s = morvek_test::reinforcement_stage();
        World& w = s.world;
        w.configure_reinforcements({.count = 1}, 0);
        request_as_coward(w);
        // Setup runs after the configuration and the request, so a case can override either. It
        // runs before the count is taken, so agents added by grow_to are not mistaken for
        // recruits.
        c.setup(w);
        const size_t before = w.agents.size();
        const auto done = w.update_reinforcements(s.assets);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        EXPECT_EQ(profile(w, kStageCaller).recruitment, c.caller) << c.name;
        EXPECT_EQ(w.agents.size() - before, c.recruits) << c.name;
    }
}

// The stage with the player beyond the caller at x 40,000 and the floor of
// the cell x 25,000 to 35,000 between them raised to `ridge` (grid units,
// ten world units each): the lines from the player's eye to the spawn
// point's foot, middle and head cross that cell at different heights.
ReinforcementStage ridge_stage(int16_t ridge) {
    ReinforcementStage s = morvek_test::reinforcement_stage();
    s.world.agents[0].actor.position = {40000, -20, 300};
    // Cells are listed row by row with five columns in each, which is the order in which the two
    // loops push them.
    std::vector<std::vector<morvek_assets::terrain::Node>> cells;
    for (int16_t row = 0; row < 2; ++row)
        for (int16_t column = 0; column < 5; ++column) {
            // Column 3 starts at -500 + 3 * 1000 = 2500 grid units, or x 25,000 in the world. Row
            // 0 spans z -5,000 to 5,000 and so contains the player's z of 300.
            const int16_t x0 = int16_t(-500 + 1000 * column), z0 = int16_t(-500 + 1000 * row);
            // Up is toward negative y, so a ridge of -45 stands 450 world units above the floor at
            // 0.
            const int16_t y = row == 0 && column == 3 ? ridge : 0;
            cells.push_back({morvek_test::flat_node(x0, z0, int16_t(x0 + 1000), int16_t(z0 + 1000), y,
                                                    morvek_test::kPlainFloor)});
        }
    s.world.stage_collision =
        morvek_test::stage_grid({.x = -500, .z = -500, .columns = 5, .rows = 2, .cell_size = 1000, .cells = cells});
    return s;
}

TEST(Morvek2Reinforcements, ASpawnPointSeenAtAnyOfItsThreeHeightsIsNotUsed) {
    // Which of the three lines over the ridge are clear, per ridge height.
    auto clear_lines = [](const ReinforcementStage& s) {
        const actor::Actor& hero = s.world.agents[0].actor;
        const actor::Actor& caller = s.world.agents[kStageCaller].actor;
        // The eye lies dimensions[1] above the position, and since up is negative the height is
        // subtracted.
        const V eye{hero.position.x, hero.position.y - hero.dimensions[1], hero.position.z};
        const V spawn{morvek_test::kStageCallerAt[0], 0, morvek_test::kStageCallerAt[2]};
        std::vector<bool> clear;
        // The offsets are the foot, the middle and the head. The elements of a braced list in a
        // range-for must share one type, which the cast ensures for the last.
        for (const int32_t above : {0, caller.dimensions[1] / 2, int32_t(caller.dimensions[1])}) {
            const auto covered =
                s.world.reinforcement_cover(eye, {spawn.x, spawn.y - above, spawn.z}, s.assets.resources.math);
            EXPECT_TRUE(covered.ok()) << covered.error();
            // A failed check counts as not clear, and the && keeps its missing value from being
            // read.
            clear.push_back(covered.ok() && !*covered);
        }
        return clear;
    };
    // One clear line is enough to leave the request pending. Only the ridge of -60, 600 world
    // units high, blocks all three and lets the call go through.
    struct Case {
        const char* name;
        int16_t ridge;
        std::vector<bool> clear;
        Recruitment caller;
    };
    const Case cases[] = {
        {"only the head in view", -45, {false, false, true}, Recruitment::Requested},
        {"the middle and the head in view", -30, {false, true, true}, Recruitment::Requested},
        {"all three hidden", -60, {false, false, false}, Recruitment::Called},
        {"all three in view", 0, {true, true, true}, Recruitment::Requested},
    };
    for (const Case& c : cases) {
        ReinforcementStage s = ridge_stage(c.ridge);
        // The geometry is checked on its own before the update, so a badly placed ridge shows up
        // here and not just as an unexpected recruitment state.
        EXPECT_EQ(clear_lines(s), c.clear) << c.name;
        World& w = s.world;
        w.configure_reinforcements({.count = 1}, 0);
        request_as_coward(w);
        ASSERT_TRUE(w.update_reinforcements(s.assets).ok()) << c.name;
        EXPECT_EQ(profile(w, kStageCaller).recruitment, c.caller) << c.name;
    }
}

TEST(Morvek2Reinforcements, GroupSizeDraws) {
    // The recruits' placement draws their stock; the group size is one
    // draw before them, only for a count of 2 or more with `random`.
    struct Run {
        size_t recruits = 0;
        uint64_t draws = 0;
        int32_t first = 0;  // what the first draw of the step gives
    };
    auto run = [](uint16_t count, bool random) {
        ReinforcementStage s = morvek_test::reinforcement_stage();
        World& w = s.world;
        w.configure_reinforcements({.count = count, .random = random}, 0);
        request_as_coward(w);
        Run out;
        // A copy of the generator is advanced, so the world's sequence and call counter stay
        // untouched and the update's first draw gives this same value.
        random::Random next = w.random;
        out.first = next.next();
        const size_t before = w.agents.size();
        const uint64_t draws = w.random.calls;
        EXPECT_TRUE(w.update_reinforcements(s.assets).ok());
        out.recruits = w.agents.size() - before;
        out.draws = w.random.calls - draws;
        return out;
    };
    const Run one = run(1, false);
    ASSERT_EQ(one.recruits, 1u);
    // The single recruit measures the cost in draws, and the later runs are checked against
    // multiples of it instead of a fixed number.
    const uint64_t per_recruit = one.draws;

    const Run one_random = run(1, true);
    EXPECT_EQ(one_random.recruits, 1u);
    // With a count of 1 there is no size to choose, so `random` must not add a draw.
    EXPECT_EQ(one_random.draws, per_recruit);

    const Run three = run(3, false);
    EXPECT_EQ(three.recruits, 3u);
    EXPECT_EQ(three.draws, 3 * per_recruit);

    const Run three_random = run(3, true);
    // Maps the first draw onto 1 to 3: a draw of 7 gives 7 % 3 + 1 = 2 recruits, and 1 + 2 *
    // per_recruit draws in total.
    const size_t group = size_t(three_random.first % 3 + 1);
    EXPECT_EQ(three_random.recruits, group);
    EXPECT_EQ(three_random.draws, 1 + group * per_recruit);
}

TEST(Morvek2Reinforcements, WitnessedKills) {
    // `witness` is the slot that must become Requested, or nullopt when the kill must go
    // unnoticed.
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        std::optional<size_t> witness;
    };
    // The first case is the baseline and the later ones depart from it. Health of exactly 0 counts
    // as a witnessed kill, while -5 does not.
    const std::vector<Case> cases = {
        {"a guard sees a combat kill", [](World&) {}, kStageWitness},
        {"health driven below 0", [](World& w) { w.agents[kStageVictim].actor.health = -5; }, std::nullopt},
        {"not a combat kill", [](World& w) { w.agents[kStageVictim].actor.flags &= ~0x40u; }, std::nullopt},
        {"all-active off", [](World& w) { w.keep_all_active = false; }, std::nullopt},
        {"count 0", [](World& w) { w.ai.reinforcements.settings.count = 0; }, std::nullopt},
        {"witness facing away",
         [](World& w) {
             auto& r = w.agents[kStageWitness].actor.rotation.y;
             // Adds half of a 4096-unit turn and wraps the result: 3000 becomes 5048 & 4095 = 952.
             r = int16_t((r + 2048) & 4095);
         },
         std::nullopt},
        {"victim beyond the notice distance",
         [](World& w) { w.ai.sight_percent = 20; }, std::nullopt},
        {"witness asleep (inactive)",
         [](World& w) { w.agents[kStageWitness].actor.flags |= activation::kInactive; }, std::nullopt},
        {"witness already requested",
         [](World& w) { profile(w, kStageWitness).recruitment = Recruitment::Called; }, std::nullopt},
        {"a second witness at the same distance: the lower index",
         [](World& w) {
             // The caller moved 5,000 to the victim's other side, facing it.
             actor::Actor& c = w.agents[kStageCaller].actor;
             c.position = {25000, 0, 300};
             c.rotation.y = morvek_test::facing_toward({25000, 0, 300}, morvek_test::kStageVictimAt);
         },
         kStageCaller},
    };
    for (const Case& c : cases) {
        ReinforcementStage s = morvek_test::reinforcement_stage();
        World& w = s.world;
        w.keep_all_active = true;
        // This must come before the victim's health is set to 0, because it records who is alive.
        // Configured afterwards, the victim would be listed as dead from the start and the update
        // would have no new kill to find.
        w.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
        w.agents[kStageVictim].actor.health = 0;
        w.agents[kStageVictim].actor.flags |= 0x40;
        // Neither guard stands ready to call, so a chosen witness stays Requested after the update
        // and can be told apart from one that has already Called.
        w.agents[kStageCaller].actor.state = actor::State::Normal;
        w.agents[kStageWitness].actor.state = actor::State::Normal;
        c.setup(w);
        const auto done = w.update_reinforcements(s.assets);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.error();
        // The kill is used up whether or not anyone saw it: the victim's entry turns false even
        // with a count of 0 or with all-active off.
        EXPECT_FALSE(w.ai.reinforcements.alive[kStageVictim]) << c.name;
        for (const size_t slot : {kStageCaller, kStageWitness}) {
            const ai::runtime::Agent& agent = w.agents[slot];
            // An empty optional compares unequal to any slot, so in the unnoticed cases both
            // guards must not be Requested.
            const bool chosen = c.witness == slot;
            EXPECT_EQ(agent.behavior.profile.recruitment == Recruitment::Requested, chosen) << c.name << slot;
            if (!chosen) continue;
            EXPECT_EQ(agent.actor.target, std::optional<size_t>(0)) << c.name;
            EXPECT_EQ(agent.actor.flags & 0x3, 0x3u) << c.name;
            EXPECT_EQ(agent.actor.motion.action, 0x700) << c.name;
            // The witness remembers where the victim fell, although its target is the player in
            // slot 0.
            EXPECT_EQ(agent.behavior.memory, point_of(morvek_test::kStageVictimAt)) << c.name;
            EXPECT_EQ(w.ai.global.perception.alert.position, std::optional<V>(point_of(morvek_test::kStageVictimAt)))
                << c.name;
        }
        if (!c.witness) {
            EXPECT_EQ(w.ai.global.perception.alert.remaining, 0) << c.name;
        }
    }
}

TEST(Morvek2Reinforcements, AliveFollowsTheAgentList) {
    ReinforcementStage s = morvek_test::reinforcement_stage();
    World& w = s.world;
    w.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
    // Drops the entries of the victim and the witness. The update must refill them from current
    // health, which gives true for the living victim and false for the witness, whose health is
    // set to 0 next.
    w.ai.reinforcements.alive.resize(2);
    w.agents[kStageWitness].actor.health = 0;
    ASSERT_TRUE(w.update_reinforcements(s.assets).ok());
    EXPECT_EQ(w.ai.reinforcements.alive, (std::vector<bool>{true, true, true, false}));
    // The opposite mismatch: five surplus entries must be cut so that the list is again as long as
    // the four agents.
    w.ai.reinforcements.alive.resize(9, true);
    ASSERT_TRUE(w.update_reinforcements(s.assets).ok());
    EXPECT_EQ(w.ai.reinforcements.alive.size(), 4u);
}

}  // namespace
}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::ai::behavior {
namespace {

// The target position a running state keeps, when it keeps one.
std::optional<math::Vector3<int32_t>> kept_target(const Active& active) {
    using namespace combat::tactics;
    // Fighters other than these three, such as a ranged one, yield nullopt, so a combat state may
    // or may not keep a target depending on its fighter.
    auto melee = [](const Fighter& f) -> std::optional<math::Vector3<int32_t>> {
        if (auto* m = std::get_if<fighter::Unarmed>(&f)) return m->value.offset;
        if (auto* m = std::get_if<fighter::Blade>(&f)) return m->value.offset;
        if (auto* m = std::get_if<fighter::Heavy>(&f)) return m->value.offset;
        return std::nullopt;
    };
    // The states hold the position under different fields, and GuardHome and Flank hold it one
    // level deeper, inside their fighter. A state missing from this chain is treated by the test
    // below as one that remember must leave unchanged.
    if (auto* s = std::get_if<active::Approach>(&active)) return s->value.offset;
    if (auto* s = std::get_if<active::Corpse>(&active)) return s->value.position;
    if (auto* s = std::get_if<active::Pursue>(&active)) return s->value.remembered;
    if (auto* s = std::get_if<active::Combat>(&active)) return melee(s->value);
    if (auto* s = std::get_if<active::GuardHome>(&active)) return melee(s->value.fighter);
    if (auto* s = std::get_if<active::Flank>(&active)) return melee(s->value.fighter);
    return std::nullopt;
}

TEST(Morvek2Behavior, RememberUpdatesMemoryAndTheStatesTarget) {
    // The three coordinates differ, so swapped axes would show, and 67890 exceeds 65,535, so a cut
    // to 16 bits would show too.
    constexpr math::Vector3<int32_t> kSeen{-123, 45, 67890};
    size_t with_target = 0;
    for (const Active& state : morvek_test::every_active_state()) {
        Behavior b = morvek_test::agent_in(state).behavior;
        // This copy receives only the new memory. For a state without a target, the whole behavior
        // must equal it after remember.
        Behavior expected = b;
        b.remember(kSeen);
        expected.memory = kSeen;
        EXPECT_EQ(b.memory, kSeen) << state.index();
        // The original state decides which check applies, so a remember that lost the target would
        // still fail the comparison inside.
        if (kept_target(state)) {
            ++with_target;
            EXPECT_EQ(kept_target(b.active), std::optional(kSeen)) << state.index();
        } else {
            EXPECT_EQ(b, expected) << state.index();  // nothing else moves
        }
    }
    // Keeps the loop from passing emptily if kept_target stopped recognizing states.
    EXPECT_GE(with_target, 3u);  // approach, corpse and pursuit at least

    // A ranged fighter in combat keeps no target position.
    Behavior ranged = morvek_test::agent_in(active::Combat{combat::tactics::fighter::Ranged{}}).behavior;
    const Behavior before = ranged;
    ranged.remember(kSeen);
    EXPECT_EQ(ranged.active, before.active);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::behavior
