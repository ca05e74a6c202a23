/*
 * Puts a guard into a chosen phase of its alarm, runs the controller once and checks the button
 * mask it returns, the state it leaves and how many random numbers it drew. The phase lives in
 * brain.timer: 0 walks to the point in brain.chase, 1 looks around while brain.count cycles, and 2
 * moves off from the point and calls reinforcements once its sighting is far enough away. Later
 * cases cover the search for hidden places, a guard that hands its fight to a replacement, and
 * whole runs that must replay to identical saves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/collision.h"
#include "core/roster/roster.h"
#include "core/scene.h"
#include "tests/support/actor_world.h"

namespace morvek_core::ai {
namespace {

namespace t = morvek_test;
namespace button = actor::button;
using math::Vector3;
using morvek_assets::Result;
using Post = t::GuardPost;
using Place = std::optional<Vector3<int32_t>>;

constexpr uint16_t kAlarmWord = 0x4454;  // notice Alarm
constexpr int32_t kSpacing = 500;         // 2 × max(240, 250)

template <class T>
T value_of(Result<T> r) {
    // A failed result marks the test as failed but lets it run on with a default T, since an
    // ASSERT can't be used in a function that returns a value. The error text is read just when
    // there is one.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : T{};
}

// A seed whose next draw has the bit given.
uint32_t seed_with_bit(bool bit, uint32_t from = 1) {
    // Repeats the generator's step in wrapping 32-bit arithmetic and tests bit 16, the lowest bit
    // of the number drawn. From 1, a clear bit is found at seed 1 (1103527590 >> 16 is 16838,
    // even) and a set bit at seed 3 (50515, odd).
    for (uint32_t s = from;; ++s)
        if ((((s * 1103515245u + 12345u) & 0x10000u) != 0) == bit) return s;
}

// A running total, so tests subtract two readings. The number of draws is part of the behaviour:
// one more or less would shift the later random choices and break replays.
uint64_t draws(const Post& p) { return p.world.random.calls; }

// A guard on the hidden field, the player on the lookout pad across the gap.
struct Field {
    Post p{kAlarmWord};
    explicit Field() {
        p.world.use_terrain(t::hidden_terrain());
        p.place_player(t::kLookout);
        p.g().position = t::kHiddenField;
        // Both reinforcement slots name the same kind, so a call gives the same sort of member
        // whichever slot is drawn.
        p.world.assets.stage_kinds = {t::kGuardKind, t::kGuardKind};
        p.world.roster.reinforcement_call.count = 1;
    }
    size_t add_guard(const Vector3<int32_t>& at) {
        const size_t id = p.add_guard(0x4444, t::kGuardKind, t::kGuardPost);
        // The guard is first created at the post and then moved, which lets a test occupy an exact
        // cell of the search grid.
        p.world.actor(id).position = at;
        return id;
    }
    // An ok result can still hold no value: that means no cell was free, while an error means the
    // slot's definition is missing.
    Result<Place> place(size_t size, size_t slot = 0) {
        return p.run([&](Controller& c) { return c.reinforcement_group_position(slot, uint16_t(size)); });
    }
};

// --- Approach ---------------------------------------------------------------

TEST(Alarm, ArrivalChoosesThePhaseByDifficulty) {
    struct Row {
        Difficulty difficulty;
        bool bit;
        uint64_t stage;
        uint8_t timer;
        uint8_t count;
        uint64_t draws;
    };
    // Easy looks around and Hard goes straight to the call, both without a draw. Normal draws one
    // number, whose bit picks looking around when set and the call when clear. Stage 8 makes even
    // Hard look around, but with the count left at 0.
    const Row rows[] = {
        {Difficulty::Easy, false, 0, 1, 1, 0},   {Difficulty::Normal, true, 0, 1, 1, 1},
        {Difficulty::Normal, false, 0, 2, 0, 1}, {Difficulty::Hard, false, 0, 2, 0, 0},
        {Difficulty::Hard, false, 8, 1, 0, 0},
    };
    for (const Row& row : rows) {
        Post p(kAlarmWord);
        p.world.intelligence.difficulty = row.difficulty;
        p.world.assets.stage.index = row.stage;
        p.world.random.seed = seed_with_bit(row.bit);
        // 1999 is just inside the arrival distance of 2000, so the phase is chosen on this very
        // update.
        p.g().brain.chase = {p.g().position.x, p.g().position.z + 1999};
        const uint64_t before = draws(p);
        (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
        EXPECT_EQ(p.g().brain.timer, row.timer) << int(row.difficulty) << " stage " << row.stage;
        EXPECT_EQ(p.g().brain.count, row.count) << int(row.difficulty);
        EXPECT_EQ(draws(p) - before, row.draws) << int(row.difficulty);
        EXPECT_EQ(p.voices(), std::vector<int16_t>{14});
        // The alert is raised on arrival whichever phase follows, and Hard doubles it from 300 to
        // 600.
        EXPECT_EQ(p.world.intelligence.alert, row.difficulty == Difficulty::Hard ? 600 : 300);
    }
}

TEST(Alarm, ApproachWalksUntilWithin2000UnlessHoldingGround) {
    Post p(kAlarmWord);
    p.world.intelligence.difficulty = Difficulty::Hard;
    p.g().brain.chase = {p.g().position.x, p.g().position.z + 2100};
    // The expected mask comes from the controller's own walking routine, so this test pins the
    // decision to walk and not the steering.
    const uint16_t walk = value_of(p.run([](Controller& c) { return c.go_to(0, 2100); }));
    EXPECT_EQ(value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); })), walk);
    EXPECT_EQ(p.g().brain.timer, 0);
    EXPECT_TRUE(p.voices().empty());
    EXPECT_EQ(p.world.intelligence.alert, 0);

    // Holding ground arrives at once.
    (void)value_of(p.run([](Controller& c) {
        // The point is still 2100 away, so the change of phase can come from the hold flag alone.
        c.attribute |= kHoldGround;
        return c.alarm_with_limits(false);
    }));
    EXPECT_EQ(p.g().brain.timer, 2);
    EXPECT_EQ(p.voices(), std::vector<int16_t>{14});
}

TEST(Alarm, ArrivalWithLimitsNeedsRoomAndAFreeRecruit) {
    struct Row {
        const char* name;
        bool keep_all_active;
        std::optional<size_t> limit;
        uint16_t count;
        Recruitment recruitment;
        uint8_t timer;
    };
    // The post holds two actors.
    const Row rows[] = {
        {"no limit", true, std::nullopt, 1, Recruitment::Available, 2},
        {"count 0", true, std::nullopt, 0, Recruitment::Available, 1},
        {"full", true, 2, 1, Recruitment::Available, 1},
        {"room", true, 3, 1, Recruitment::Requested, 2},
        {"called", true, std::nullopt, 1, Recruitment::Called, 1},
        {"a reinforcement", false, std::nullopt, 1, Recruitment::Reinforcement, 1},
        {"below 30", false, std::nullopt, 1, Recruitment::Available, 2},
    };
    for (const Row& row : rows) {
        Post p(kAlarmWord);
        // Hard picks the call phase without a draw, so a timer of 1 in these rows shows that the
        // limits turned the call down.
        p.world.intelligence.difficulty = Difficulty::Hard;
        // With every enemy kept active, the live count is held against the optional limit: two
        // actors fill a limit of 2 and leave one place under 3. Guards already called or that are
        // reinforcements themselves are refused, while a merely requested one passes.
        p.world.roster.keep_all_active = row.keep_all_active;
        p.world.roster.reinforcement_limit = row.limit;
        p.world.roster.reinforcement_call.count = row.count;
        p.g().recruitment = row.recruitment;
        p.g().brain.chase = {p.g().position.x, p.g().position.z};
        (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(true); }));
        EXPECT_EQ(p.g().brain.timer, row.timer) << row.name;
    }
}

// --- Look around ------------------------------------------------------------

TEST(Alarm, LookAroundMovesOnCount8AndRepeatsTheLatchedButtonsAfter) {
    // Two buttons are latched so that a repeat can be told from a fresh choice: the angle of 701
    // makes the choice right alone.
    constexpr uint16_t kHeld = button::kUp | button::kRight;
    for (int before = 0; before < 32; ++before) {
        Post p(kAlarmWord);
        p.g().brain.timer = 1;
        p.g().brain.count = uint8_t(before);
        p.g().pad.held = kHeld;
        p.world.intelligence.sight.angle = 701;
        const uint16_t m = value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
        const int n = (before + 1) % 32;
        // The count wraps at 32 and bit 3 splits it into eight idle and eight moving updates.
        // Going from 7 to 8 chooses a move, and 9 to 15 repeat it. Counts 24 to 31 repeat the
        // latched buttons as well, with no new choice at 24.
        const uint16_t expected = !(n & 8) ? 0 : n == 8 ? button::kRight : kHeld;
        EXPECT_EQ(m, expected) << "count " << n;
        EXPECT_EQ(p.g().brain.count, n);
        EXPECT_EQ(p.g().brain.timer, 1);
    }
}

TEST(Alarm, LookAroundChoosesAMoveOnItsDraws) {
    struct Row {
        int16_t angle;
        uint16_t mask;
        uint64_t draws;
    };
    // Seeds found below: the first draw r mod 5 = 0, then not with the bit
    // set and clear.
    uint32_t up = 1, left = 1, right = 1;
    // The draw is bits 16 to 30 of the new state. Seeds 1 to 4 give 16838, 908, 17747 and 1817,
    // none divisible by 5; seed 5 gives 18655, so the search for up ends there.
    auto r_of = [](uint32_t s) { return int32_t(((s * 1103515245u + 12345u) >> 16) & 0x7FFF); };
    // Steps the generator twice, because the left or right choice uses the second draw.
    auto bit_after = [](uint32_t s) {
        const uint32_t n = s * 1103515245u + 12345u;
        return ((n * 1103515245u + 12345u) & 0x10000u) != 0;
    };
    while (r_of(up) % 5 != 0) ++up;
    while (r_of(left) % 5 == 0 || !bit_after(left)) ++left;
    while (r_of(right) % 5 == 0 || bit_after(right)) ++right;
    // Angles from -700 to 700 leave the move to chance: up on one draw, or a side on two. One unit
    // beyond, the angle's sign decides the side and nothing is drawn, whatever the seed.
    const std::pair<uint32_t, Row> rows[] = {
        {up, {0, button::kUp, 1}},     {left, {700, button::kLeft, 2}}, {right, {-700, button::kRight, 2}},
        {up, {-701, button::kLeft, 0}}, {up, {701, button::kRight, 0}},
    };
    for (const auto& [seed, row] : rows) {
        Post p(kAlarmWord);
        p.g().brain.timer = 1;
        // The update raises the count before testing it, so 7 becomes 8, the one count on which a
        // move is chosen.
        p.g().brain.count = 7;
        p.world.random.seed = seed;
        p.world.intelligence.sight.angle = row.angle;
        const uint64_t before = draws(p);
        EXPECT_EQ(value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); })), row.mask)
            << row.angle;
        EXPECT_EQ(draws(p) - before, row.draws) << row.angle;
    }
}

// --- Call -------------------------------------------------------------------

TEST(Alarm, TheCallerBacksAwayFromItsAlarmPoint) {
    struct Row {
        Vector3<int32_t> offset;  // of the alarm point; the guard faces +z
        uint16_t mask;
    };
    // Facing the point it backs off; turned away it walks.
    const Row rows[] = {{{0, 0, 3000}, 0}, {{0, 0, -3000}, 0}, {{3000, 0, 0}, 0}, {{-3000, 0, 100}, 0}};
    for (const Row& row : rows) {
        Post p(kAlarmWord);
        p.g().brain.timer = 2;
        p.g().brain.chase = {p.g().position.x + row.offset.x, p.g().position.z + row.offset.z};
        // 16500 is the largest distance that does not yet bring a call here; one more does, as a
        // later case shows.
        p.world.intelligence.sight.distance = 16500;
        const auto turn = p.world.math.direction(row.offset.x, row.offset.z, p.g().rotation[1]).value();
        // A turn above 0 gives left, and 0 or less gives right. Down joins it for turns strictly
        // inside 1000 either way and up otherwise, so a turn of exactly 0 yields right with down.
        const uint16_t side = turn > 0 ? button::kLeft : button::kRight;
        const uint16_t along = (turn < 1000 && turn > -1000) ? button::kDown : button::kUp;
        const uint16_t m = value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
        EXPECT_EQ(m, uint16_t(side | along));
        (void)row.mask;
        // Not yet far enough for a call.
        EXPECT_EQ(p.world.roster.live.size(), 2u);
        EXPECT_EQ(p.g().brain.timer, 2);
    }
}

TEST(Alarm, AHoldingCallerTurnsTowardItsSighting) {
    Post p(kAlarmWord);
    p.g().brain.timer = 2;
    // A guard that holds its ground queues a timed turn in place of stepping away from the alarm
    // point.
    p.g().attribute |= kHoldGround;
    p.world.intelligence.sight.angle = 1001;
    (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
    const auto turn = p.g().character(p.world.assets).value()->turn();
    // The upper half of the hold counter names the button and the lower half says how long to hold
    // it. The length is a whole-number division, so a turn speed of 300 would give 3.
    EXPECT_EQ(p.g().pad.hold_counter, (uint32_t(button::kLeft) << 16) | uint32_t(1000 / turn));

    // A running hold is kept; none within 1000.
    p.g().pad.hold_counter = 5;
    (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
    EXPECT_EQ(p.g().pad.hold_counter, 5u);

    // The counter has to be cleared first: a running hold is kept as it is, and the zero turn
    // speed would then go unnoticed. With no hold running, the division by it must be refused as
    // an error.
    p.g().pad.hold_counter = 0;
    p.world.assets.characters.edit()[p.g().definition].parameters[1] = 0;
    const auto zero = p.run([](Controller& c) { return c.alarm_with_limits(false); });
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Zero AI turn speed");
}

TEST(Alarm, WithoutLimitsAFarCallerCallsOneAtItsOwnPlace) {
    Post p(kAlarmWord);
    p.world.assets.stage_kinds = {t::kGuardKind, t::kGuardKind};
    p.g().brain.timer = 2;
    p.g().brain.chase = {p.g().position.x, p.g().position.z - 3000};
    // The first distance beyond 16500, so this update both moves the caller and makes the call.
    p.world.intelligence.sight.distance = 16501;
    const Vector3<int32_t> at = p.g().position;
    const auto turn = p.world.math.direction(0, -3000, p.g().rotation[1]).value();
    // Worked out before the run, because the call turns the caller itself. The relative turn is
    // added to the present heading and narrowed to 16 bits, so headings wrap round.
    const int16_t facing = int16_t(p.g().rotation[1] + turn);
    const uint64_t before = draws(p);
    const uint16_t m = value_of(p.run([](Controller& c) { return c.alarm_with_limits(false); }));
    EXPECT_EQ(m, uint16_t((turn > 0 ? button::kLeft : button::kRight) |
                          (turn < 1000 && turn > -1000 ? button::kDown : button::kUp)));

    ASSERT_EQ(p.world.roster.live.size(), 3u);
    const actor::Actor& n = p.world.actor(p.world.roster.live.back());
    EXPECT_EQ(n.position.x, at.x);
    EXPECT_EQ(n.position.z, at.z);
    EXPECT_EQ(n.rotation[1], facing);
    EXPECT_EQ(p.g().rotation[1], facing);
    EXPECT_EQ(n.recruitment, Recruitment::Reinforcement);
    // The newcomer runs its own program, not the caller's alarm, but takes over the caller's
    // target.
    EXPECT_EQ(n.think, programs::Programs::decode(0x4444).value());
    EXPECT_EQ(n.target_model, p.g().target_model);
    EXPECT_EQ(n.attribute & 0x0015, 0x0015);
    // It starts in the approach phase and walks to a point of its own near the caller's, which
    // keeps a group from gathering on one spot.
    EXPECT_EQ(n.brain.count, 1);
    EXPECT_EQ(n.brain.timer, 0);
    // One of the 25 points on a 500 grid within 1000 of the caller's.
    const int32_t gx = n.brain.chase[0] - p.g().brain.chase[0], gz = n.brain.chase[1] - p.g().brain.chase[1];
    EXPECT_TRUE(gx % 500 == 0 && gx >= -1000 && gx <= 1000) << gx;
    EXPECT_TRUE(gz % 500 == 0 && gz >= -1000 && gz <= 1000) << gz;

    // Being marked as called stops this guard from calling again where limits apply, and its timer
    // goes back to the approach phase.
    EXPECT_EQ(p.g().recruitment, Recruitment::Called);
    EXPECT_EQ(p.g().brain.count, 1);
    EXPECT_EQ(p.g().brain.timer, 0);
    EXPECT_EQ(p.world.intelligence.alert, 300);
    EXPECT_EQ(p.world.intelligence.population_delta[0], 1);
    const auto& voices = p.world.intelligence.voices;
    ASSERT_EQ(voices.size(), 2u);
    // The caller's cry comes before the spawn and the member's after it, so the order of the
    // voices is fixed.
    EXPECT_EQ(voices[0].actor, p.guard);
    EXPECT_EQ(voices[1].actor, n.id);
    for (const auto& v : voices) EXPECT_TRUE(v.sound == 9 || v.sound == 10);
    // The cry, the slot, the grid point's two and the member's cry; the
    // spawn and the stance draw nothing here.
    EXPECT_EQ(draws(p) - before, 5u);
}

TEST(Alarm, AFailingSpawnLeavesTheAlertAndTheCallerReset) {
    Post p(kAlarmWord);
    // Neither slot names a known kind, so the spawn fails whichever one is drawn.
    p.world.assets.stage_kinds = {999, 999};
    p.g().brain.timer = 2;
    p.world.intelligence.sight.distance = 20000;
    const auto r = p.run([](Controller& c) { return c.alarm_with_limits(false); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing actor definition");
    EXPECT_EQ(p.world.roster.live.size(), 2u);
    // These changes are made before the spawn is tried and are not rolled back by its error. The
    // roster, by contrast, gains no half-made actor.
    EXPECT_EQ(p.world.intelligence.alert, 300);
    EXPECT_EQ(p.g().brain.count, 1);
    EXPECT_EQ(p.g().brain.timer, 0);
}

TEST(Alarm, GroupSizes) {
    struct Row {
        uint16_t count;
        bool random;
        size_t lo, hi;
        uint64_t size_draws;
    };
    // A group is capped at 32, so a count of 40 calls 32 members. A random size takes one draw,
    // except for a count of 1, where there is nothing to choose.
    const Row rows[] = {{40, false, 32, 32, 0}, {40, true, 1, 32, 1}, {1, true, 1, 1, 0}, {3, false, 3, 3, 0}};
    for (const Row& row : rows) {
        Field f;
        Post& p = f.p;
        p.world.roster.keep_all_active = true;
        p.world.roster.reinforcement_call = {row.count, row.random, false};
        p.g().brain.timer = 2;
        p.world.intelligence.sight.distance = 60000;
        const uint64_t before = draws(p);
        (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(true); }));
        // The post's own two actors come first in the live list, so the new members are the rest.
        // A random group's size is read back here because the draw count below depends on it.
        const size_t called = p.world.roster.live.size() - 2;
        EXPECT_GE(called, row.lo) << row.count;
        EXPECT_LE(called, row.hi) << row.count;
        EXPECT_EQ(p.world.intelligence.population_delta[0], int16_t(called));
        // Per member the slot, the grid point's two and the cry; the caller's cry.
        EXPECT_EQ(draws(p) - before, row.size_draws + 1 + 4 * called) << row.count;
        // A lone member appears at the caller's own position, with no search for a cell.
        if (row.count == 1) {
            EXPECT_EQ(p.world.actor(p.world.roster.live.back()).position, t::kHiddenField);
        }
        // Every member stands where it hides and none on another.
        for (size_t i = 2; i < p.world.roster.live.size(); ++i)
            for (size_t j = i + 1; j < p.world.roster.live.size(); ++j)
                EXPECT_NE(p.world.actor(p.world.roster.live[i]).position,
                          p.world.actor(p.world.roster.live[j]).position);
    }
}

TEST(Alarm, ALimitStopsTheCallMidway) {
    Field f;
    Post& p = f.p;
    p.world.roster.keep_all_active = true;
    // Two actors are already live, so the limit of 5 leaves room for three of the ten. Running out
    // of room ends the call quietly and is no error, and the population change counts those who
    // came.
    p.world.roster.reinforcement_limit = 5;
    p.world.roster.reinforcement_call.count = 10;
    p.g().brain.timer = 2;
    p.world.intelligence.sight.distance = 60000;
    (void)value_of(p.run([](Controller& c) { return c.alarm_with_limits(true); }));
    EXPECT_EQ(p.world.roster.live.size(), 5u);
    EXPECT_EQ(p.world.intelligence.population_delta[0], 3);
}

TEST(Alarm, TheLimitsFlagFollowsTheProfileGate) {
    // Without keep_all_active the call is one member at the caller's place
    // unless profiles steer the guard; with them the group spreads out.
    for (const bool profiles : {false, true}) {
        Field f;
        Post& p = f.p;
        p.world.intelligence.behavior_profiles.enabled = profiles;
        p.world.roster.reinforcement_call.count = 3;
        p.g().brain.timer = 2;
        p.world.intelligence.sight.distance = 60000;
        (void)value_of(p.run([](Controller& c) { return c.alarm(); }));
        EXPECT_EQ(p.world.roster.live.size(), profiles ? 5u : 3u) << profiles;
        // Index 2 is the first newcomer. It stands exactly on the caller without limits and in a
        // cell of the surrounding grid with them.
        EXPECT_EQ(p.world.actor(p.world.roster.live[2]).position == t::kHiddenField, !profiles);
    }
}

// --- Hidden places ----------------------------------------------------------

TEST(ReinforcementPlaces, AllowedOnlyWhereEveryLineIsBlocked) {
    Field f;
    Post& p = f.p;
    auto allowed = [&](const Vector3<int32_t>& at, bool limits) {
        return value_of(p.run([&](Controller& c) { return c.reinforcement_spawn_allowed_at(at, 1800, limits); }));
    };
    EXPECT_TRUE(allowed(t::kHiddenField, true));
    EXPECT_FALSE(allowed({5000, 0, 9000}, true));   // on the lookout's pad
    EXPECT_FALSE(allowed({5000, 0, 15000}, true));  // over the gap: no floor
    // The place refused just above is accepted once the limits are off.
    EXPECT_TRUE(allowed({5000, 0, 15000}, false));
    // The player on the field sees across it.
    p.place_player({50000, 0, 30000});
    EXPECT_FALSE(allowed(t::kHiddenField, true));
}

TEST(ReinforcementPlaces, RingOneInItsOrderThenRingTwo) {
    const Vector3<int32_t> c = t::kHiddenField;
    const int32_t s = kSpacing;
    // Cells run from low z to high z and, within a row, from low x to high x, leaving out the
    // caller's own cell in the middle. The ninth is the first corner of ring 2, two spacings out.
    const std::array<Vector3<int32_t>, 9> cells{{{c.x - s, 0, c.z - s},
                                                 {c.x, 0, c.z - s},
                                                 {c.x + s, 0, c.z - s},
                                                 {c.x - s, 0, c.z},
                                                 {c.x + s, 0, c.z},
                                                 {c.x - s, 0, c.z + s},
                                                 {c.x, 0, c.z + s},
                                                 {c.x + s, 0, c.z + s},
                                                 {c.x - 2 * s, 0, c.z - 2 * s}}};
    for (size_t taken = 0; taken < cells.size(); ++taken) {
        Field f;
        // Guards stand on the first cells in order, so the search has to pass over exactly those.
        // With three taken, it moves on to the cell beside the caller at x - 500.
        for (size_t k = 0; k < taken; ++k) (void)f.add_guard(cells[k]);
        EXPECT_EQ(value_of(f.place(2)), Place{cells[taken]}) << taken << " taken";
    }
    // A group of one tries ring 1 only.
    Field f;
    for (size_t k = 0; k < 8; ++k) (void)f.add_guard(cells[k]);
    // With all eight cells taken the answer is an ok result without a place, although a group of
    // two would go on to ring 2.
    EXPECT_EQ(value_of(f.place(1)), Place{});
}

TEST(ReinforcementPlaces, SolidSlotsAndTheWayFromTheCaller) {
    const Vector3<int32_t> c = t::kHiddenField;
    // A static prop over the first cell.
    {
        Field f;
        auto& w = f.p.world;
        const math::Matrix local = math::Matrix::identity();
        const size_t model = w.scene.add(std::nullopt, local);
        // A scene model and a collision slot are tied together by hand: the model is flagged as
        // having a slot, and the slot points back at the model.
        w.scene.models[model].flags |= scene::kHasSlot;
        collision::Slot& slot = w.collision.slots[w.collision.used++];
        slot.model = model;
        slot.tag = collision::kTagStatic;
        slot.position = {c.x - kSpacing, -900, c.z - kSpacing};
        slot.extent = {100, 900, 100};
        EXPECT_EQ(value_of(f.place(2)), (Place{Vector3<int32_t>{c.x, 0, c.z - kSpacing}}));
        // Not static: no obstacle.
        slot.tag = 0;
        EXPECT_EQ(value_of(f.place(2)), (Place{Vector3<int32_t>{c.x - kSpacing, 0, c.z - kSpacing}}));
    }
    // Near the field's edge the ring's cells over the gap fail.
    {
        Field f;
        // The row at 20300 - 500 = 19800 lies over the gap and all three of its cells fail. The
        // first cell of the next row, level with the guard, is taken.
        f.p.g().position = {c.x, 0, 20300};
        EXPECT_EQ(value_of(f.place(2)), (Place{Vector3<int32_t>{c.x - kSpacing, 0, 20300}}));
    }
    // Cells the player could reach within 16500 fail.
    {
        Field f;
        // The rows lie at z 25500, 26000 and 26500, which is 15600, 16100 and 16600 from the
        // player. The last row is the first one beyond 16500.
        f.p.place_player({c.x, 0, 9900});
        f.p.g().position = {c.x, 0, 26000};
        // Cells up to z 26000 lie within 16500 of the player.
        EXPECT_EQ(value_of(f.place(2)), (Place{Vector3<int32_t>{c.x - kSpacing, 0, 26500}}));
    }
}

TEST(ReinforcementPlaces, MissingDefinitions) {
    Field f;
    f.p.world.assets.stage_kinds = {999, t::kGuardKind};
    auto missing = f.place(2, 0);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing reinforcement definition");
    // Just the slot asked for is looked up, so the unknown kind in slot 0 does no harm here.
    EXPECT_TRUE(f.place(2, 1).ok());

    // An imported body's row comes from the mission's assets.
    morvek_assets::stage::imports::Reinforcement imported;
    imported.actor.emplace();
    // An index equal to the table's size is one past the last row. The import takes precedence
    // over the slot's stage kind, which was found a moment ago.
    imported.actor->character = f.p.world.assets.characters.size();
    f.p.world.assets.reinforcements[1] = imported;
    auto outside = f.place(2, 1);
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error(), "Missing reinforcement definition");
    imported.actor->character = 1;  // the guard's row
    f.p.world.assets.reinforcements[1] = imported;
    EXPECT_TRUE(f.place(2, 1).ok());
}

}  // namespace
}  // namespace morvek_core::ai

namespace morvek_core::ai {
namespace {

TEST(CallAid, AHiddenGuardHandsTheFightToAReinforcement) {
    Field f;
    Post& p = f.p;
    ASSERT_TRUE(p.g().setup_think(0x4344).ok());  // combat CallAid
    // The hand-over already happens at exactly 16500, whereas an alarmed caller needs one more
    // than that.
    p.world.intelligence.sight.distance = 16500;
    const size_t old = p.guard;
    const auto target = p.g().target_model;
    // Proves that the checks in the callback ran, since it can return before reaching them.
    bool checked = false;
    const uint16_t m = value_of(p.run([&](Controller& c) -> Result<uint16_t> {
        const uint16_t mask = MORVEK_TRY(c.call_aid());
        EXPECT_TRUE(c.displaced);
        if (!c.displaced) return mask;
        checked = true;
        // During the update the controller switches bodies: its actor is now the replacement, and
        // the guard it began with is kept aside in displaced.
        EXPECT_EQ(c.displaced->id, old);
        EXPECT_NE(c.actor.id, old);
        EXPECT_EQ(c.actor.target_model, target);
        EXPECT_EQ(c.actor.think, programs::Programs::decode(0x4444).value());
        EXPECT_EQ(c.attribute & kModeBits, kCombatMode);
        EXPECT_EQ(c.intelligence.detection, actor::sight::Detection::Unseen);
        // The old guard leaves the live list in the same update and the replacement is listed
        // once, so the number of live actors doesn't change.
        EXPECT_EQ(std::count(c.roster.live.begin(), c.roster.live.end(), old), 0);
        EXPECT_EQ(std::count(c.roster.live.begin(), c.roster.live.end(), c.actor.id), 1);
        // As the update ends: the replacement into its own slot.
        std::swap(c.actor, *c.displaced);
        c.roster.slots[c.displaced->id] = std::move(*c.displaced);
        c.displaced.reset();
        return mask;
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(m, 0);

    // Nearer than 16500 it escapes instead.
    Field g;
    ASSERT_TRUE(g.p.g().setup_think(0x4344).ok());
    g.p.world.intelligence.sight.distance = 16499;
    g.p.world.intelligence.sight.angle = 0;
    // At 16499, through the full combat program, the guard answers with a button instead of a
    // hand-over and the roster stays as it was.
    EXPECT_EQ(value_of(g.p.run([](Controller& c) { return c.combat_program(); })), button::kDown);
    EXPECT_EQ(g.p.world.roster.live.size(), 2u);
}


// --- Replays -------------------------------------------------------------------

// Two guards on the hidden field, far out of the player's view, with every
// enemy kept active: one in the call phase of its alarm with a group of four
// to call, one fighting by CallAid, which hands over to a reinforcement.
struct HiddenAlarm {
    Field f;
    size_t aid = 0;
    HiddenAlarm() {
        Post& p = f.p;
        auto& w = p.world;
        // The run needs room for three guards and player together, four called members and one
        // replacement, eight in all, so twelve reserved places are enough.
        w.roster.slots.reserve(12);
        w.roster.keep_all_active = true;
        w.roster.reinforcement_call.count = 4;
        p.set_mode(kNoticeMode);
        p.g().attribute |= actor::kAlarm;
        // Starting in the call phase skips the approach, so the group arrives on the very first
        // update.
        p.g().brain.timer = 2;
        p.g().brain.chase = {t::kHiddenField.x, t::kHiddenField.z + 3000};
        // 6000 away is twelve grid spacings, well clear of the eight cells around the caller that
        // its group of four will look at first.
        aid = f.add_guard({t::kHiddenField.x + 6000, 0, t::kHiddenField.z});
        actor::Actor& a = w.actor(aid);
        EXPECT_TRUE(a.setup_think(0x4344).ok());
        // The old mode bits are cleared before combat is set; a plain OR would leave a mix of two
        // modes.
        a.attribute = uint16_t((a.attribute & ~kModeBits) | kCombatMode | actor::kAlarm | actor::kWeaponDrawn);
    }
    t::ActorWorld& world() { return f.p.world; }
    morvek_assets::Status run(int updates) {
        for (int i = 0; i < updates; ++i) MORVEK_TRY(world().controlled_step());
        return {};
    }
    size_t reinforcements() {
        size_t n = 0;
        // Slots can be empty, hence the test before each read. Walking the slots instead of the
        // live list also counts reinforcements that are no longer live.
        for (const auto& slot : world().roster.slots)
            if (slot && slot->recruitment == Recruitment::Reinforcement) ++n;
        return n;
    }
};

TEST(AlarmReplay, TheCallAndTheHandOverReplayByteForByte) {
    constexpr int kUpdates = 120;
    HiddenAlarm first;
    ASSERT_TRUE(first.run(1).ok());
    // The call and the hand-over happened on the first update.
    EXPECT_EQ(first.reinforcements(), 5u);
    const auto& live = first.world().roster.live;
    EXPECT_EQ(std::count(live.begin(), live.end(), first.aid), 0);
    EXPECT_EQ(first.world().actor(first.f.p.guard).recruitment, Recruitment::Called);
    ASSERT_TRUE(first.run(kUpdates - 1).ok());
    const std::vector<uint8_t> end = first.world().save();

    // An uninterrupted second run must give the same bytes, which rules out any dependence on
    // state outside the world before saving is tested.
    HiddenAlarm second;
    ASSERT_TRUE(second.run(kUpdates).ok());
    EXPECT_EQ(second.world().save(), end);

    // Saved after the call and at the half, restored into a fresh stage and
    // continued.
    for (const int at : {1, kUpdates / 2}) {
        HiddenAlarm before;
        ASSERT_TRUE(before.run(at).ok());
        const std::vector<uint8_t> saved = before.world().save();
        HiddenAlarm after;
        ASSERT_TRUE(after.world().restore(saved).ok());
        // Saving straight after the restore separates the two ways to fail: a difference here
        // means the restore lost something, while one at the end means the run went another way.
        EXPECT_EQ(after.world().save(), saved);
        // The run is topped up to 120 updates in total: 119 more after the first save point and 60
        // after the second.
        ASSERT_TRUE(after.run(kUpdates - at).ok());
        EXPECT_EQ(after.world().save(), end) << at;
    }
}

}  // namespace
}  // namespace morvek_core::ai
