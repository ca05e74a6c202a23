/*
 * Checks the control code on small hand-built scenes: matching the pad's commands, the steering
 * angle, the search for an actor, and the choice and tracking of a melee target. A Cast owns the
 * actors and lends them out as one searcher plus the others, which is the shape the targeting
 * functions take. Tests change actors between calls and search again through a freshly built view.
 * Angles count 4096 to a full turn. Lengths come from the synthetic math tables, so expected ones
 * are measured with the same tables and not written as exact roots.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/target.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2 {
namespace {

using actor::Actor;
using control::MeleeTarget;
using math::Vector3;
using morvek_assets::morvek2::commands::Command;
using morvek_test::control_actor;
using morvek_test::control_stage;
using morvek_test::kControlCivilian;
using morvek_test::kControlGuard;
using morvek_test::kControlHero;
using morvek_test::kControlHostile;

// The actors of one step, the one at `self` borrowed apart from the others.
struct Cast {
    std::vector<ai::runtime::Agent> agents;
    size_t self = 0;

    explicit Cast(std::vector<Actor> actors, size_t self_index = 0) : self(self_index) {
        for (Actor& a : actors) agents.push_back(ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    // Splits the agents around self: with three agents and self 1, the spans hold index 0 and
    // index 2. The searcher is in neither, so it can be changed through its own reference while
    // the others are borrowed. self must be a valid index; when it is the last one, the second
    // span is empty. The spans point into agents, so the vector must not grow while they are in
    // use.
    ai::runtime::Others others() {
        std::span<ai::runtime::Agent> all(agents);
        return ai::runtime::Others(all.first(self), all.subspan(self + 1));
    }
    Actor& actor(size_t i) { return agents[i].actor; }
    Actor& searcher() { return actor(self); }
};

// --- The pad's commands ---------------------------------------------------

TEST(Morvek2Pad, ConsumeMatchesTheFirstCommandStandingAtTheHistoryStart) {
    // The order of entries decides. For a history of 0x8000, 0x2000, 0x40 the first entry fails on
    // its second mask and 0x0120 wins, although the single mask of 0x0121 further down would fit
    // too.
    const std::vector<Command> table = {
        {0x0910, {0x8000, 0x8000}},
        {0x0120, {0x8000, 0x2000}},
        {0x0121, {0x8000}},
        {0x0130, {0x8000, 0x2000, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // longer than the history
    };
    struct Case {
        std::string name;
        std::array<uint16_t, input::kHistory> history;
        std::vector<Command> table;
        int32_t code;  // -1 for none
    };
    // In the row for the overlong pattern, the seven history entries equal the first seven masks
    // of table[3], so only the eighth mask, which has no entry to meet, can refuse it.
    const std::vector<Case> cases = {
        {"nothing new pending", {0, 0x8000, 0x2000}, table, -1},
        {"an empty table", {0x8000, 0x2000}, {}, -1},
        {"first match in table order", {0x8000, 0x2000, 0x40}, table, 0x0120},
        {"a shorter pattern matches a longer history", {0x8000, 0x40}, table, 0x0121},
        {"a pattern past seven masks never matches",
         {0x8000, 0x2000, 0x10, 0x10, 0x10, 0x10, 0x10},
         {table[3]},
         -1},
        {"the pattern must stand at the start", {0x40, 0x8000, 0x2000}, table, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input::Pad pad;
        pad.history = c.history;
        const auto code = pad.consume(c.table);
        EXPECT_EQ(code, c.code);
        // A match clears entry 0 and nothing else, which marks the press as used. Without a match
        // the history must come back unchanged.
        auto expected = c.history;
        if (c.code >= 0) expected[0] = 0;
        EXPECT_EQ(pad.history, expected);
    }
}

TEST(Morvek2Pad, OnePressIsConsumedOnce) {
    const std::vector<Command> table = {{0x0121, {0x8000}}, {0x0122, {0, 0x2000}}};
    input::Pad pad;
    pad.history = {0x8000, 0x2000};
    EXPECT_EQ(pad.consume(table), 0x0121);
    // The cleared entry would now match the second pattern, but nothing new is pending.
    EXPECT_EQ(pad.consume(table), -1);
}

// --- Steering -------------------------------------------------------------

TEST(Morvek2Steering, DirectionIsTheTurnFromTheFacingTowardTheOffset) {
    const math::Math& math = morvek_test::synthetic_math();
    struct Case {
        std::string name;
        int32_t dx, dz;
        uint16_t facing;
        int16_t turn;
    };
    // The results show a range of -2047 to 2048. A target at dx -1000 has heading 1024, so facing
    // 4000 gives 1024 - 4000 = -2976, and adding one turn of 4096 makes 1120. Facing 0xFC00 is
    // 1024 short of a multiple of 4096, hence the turn of 1024 toward heading 0.
    const std::vector<Case> cases = {
        {"straight ahead of facing 0", 0, -1000, 0, 0},
        {"behind is 2048, never -2048", 0, 1000, 0, 2048},
        {"past 2048 wraps back a turn", 1000, 0, 0, -1024},
        {"below -2047 wraps on a turn", -1000, 0, 4000, 1120},
        {"a facing past 0x8000 in 16 bits", 0, -1000, 0xFC00, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto turn = ai::steering::direction(math, c.dx, c.dz, c.facing);
        ASSERT_TRUE(turn.ok()) << turn.error();
        EXPECT_EQ(*turn, c.turn);
    }
    // INT32_MIN has no positive counterpart in 32 bits, so the offset is refused with an error
    // instead of yielding a wrong angle.
    EXPECT_EQ(ai::steering::direction(math, INT32_MIN, 0, 0).error(), "ratan2 y overflow");
}

// --- find_target ----------------------------------------------------------

std::optional<size_t> nearest(Cast& cast, uint64_t options, bool exclude_second = false, size_t second = 0) {
    auto others = cast.others();
    return control::find_target(cast.agents.size(), others, cast.searcher(), cast.self, exclude_second, second,
                                options, morvek_test::synthetic_math());
}

// The searcher stands at index 1, so the candidates come from different sides of the split, yet
// the answer is an index into the whole cast. At 2000 each the first one stays; 1990 is strictly
// nearer and takes over.
TEST(Morvek2Targets, NearestKeepsTheLowerIndexOnTiesAndTakesOnlyStrictlyNearer) {
    Cast tie({control_actor(kControlHostile, {0, 0, -2000}), control_actor(kControlHero, {0, 0, 0}),
              control_actor(kControlHostile, {0, 0, 2000})},
             1);
    EXPECT_EQ(nearest(tie, control::kNearestHostile), 0u);
    tie.actor(2).position.z = 1990;
    EXPECT_EQ(nearest(tie, control::kNearestHostile), 2u);
}

TEST(Morvek2Targets, NearestFiltersAsItsOptionsSay) {
    const math::Math& math = morvek_test::synthetic_math();
    const Vector3<int32_t> at{1500, 0, -2000};
    // Measured with the same math as the search, so that the first two rows sit exactly on the
    // limit and one unit below it, even if the table's length is not the true 2500.
    const int32_t reach = math.length(at);
    struct Case {
        std::string name;
        int16_t kind;
        int16_t health;
        uint32_t flags;
        uint64_t options;
        bool exclude_second;
        std::optional<size_t> found;
    };
    // The second index is passed as 1, the only candidate. Leaving it out works only together with
    // the hostile filter: the row without the filter also sets exclude_second and still finds 1.
    // The hidden flag refuses a candidate even with the filter off.
    const std::vector<Case> cases = {
        {"a hostile at the range", kControlHostile, 100, 0, control::nearest_within(reach, true), false, 1},
        {"one unit short of it", kControlHostile, 100, 0, control::nearest_within(reach - 1, true), false,
         std::nullopt},
        {"group 1 is never hostile", kControlGuard, 100, 0, control::kNearestHostile, false, std::nullopt},
        {"group 6 is never hostile", kControlCivilian, 100, 0, control::kNearestHostile, false, std::nullopt},
        {"the dead are not hostile", kControlHostile, 0, 0, control::kNearestHostile, false, std::nullopt},
        {"the second is left out", kControlHostile, 100, 0, control::kNearestHostile, true, std::nullopt},
        {"without the filter any kind and health", kControlCivilian, 0, 0, control::nearest_within(reach, false),
         true, 1},
        {"never a non-target", kControlHostile, 100, actor::kHidden, control::nearest_within(reach, false),
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cast cast({control_actor(kControlHero, {0, 0, 0}), control_actor(c.kind, at)});
        cast.actor(1).health = c.health;
        cast.actor(1).flags = c.flags;
        EXPECT_EQ(nearest(cast, c.options, c.exclude_second, 1), c.found);
    }
}

TEST(Morvek2Targets, NearestSkipsOffsetsPastSixteenBits) {
    // The widest possible range, so that only the offset rule can refuse. 32768 does not fit in 16
    // signed bits. -32768 would fit, yet it is refused too, while -32767 is still accepted.
    const uint64_t anywhere = control::nearest_within(INT32_MAX, false);
    Cast cast({control_actor(kControlHero, {0, 0, 0}), control_actor(kControlHostile, {32768, 0, 0}),
               control_actor(kControlHostile, {0, 0, -32767})});
    EXPECT_EQ(nearest(cast, anywhere), 2u);
    cast.actor(2).position.z = -32768;
    EXPECT_EQ(nearest(cast, anywhere), std::nullopt);
}

// This search may return the searcher itself, and it goes by index and not by distance. With self
// at 2, guard 1 comes first; once self is 1, the answer is still 1.
TEST(Morvek2Targets, FirstOfKindIncludesTheSearcher) {
    Cast cast({control_actor(kControlHostile, {0, 0, 0}), control_actor(kControlGuard, {0, 0, 100}),
               control_actor(kControlGuard, {0, 0, 200})},
              2);
    EXPECT_EQ(nearest(cast, control::first_of_kind(kControlGuard)), 1u);
    cast.self = 1;
    EXPECT_EQ(nearest(cast, control::first_of_kind(kControlGuard)), 1u);
    EXPECT_EQ(nearest(cast, control::first_of_kind(0x7F)), std::nullopt);
    auto others = cast.others();
    // A count of 0 gives no result although a guard is present in the cast, so the count passed in
    // bounds the search as well as the spans.
    EXPECT_EQ(control::find_target(0, others, cast.searcher(), 1, false, 0, control::first_of_kind(kControlGuard),
                                   morvek_test::synthetic_math()),
              std::nullopt);
}

// --- Melee targeting ------------------------------------------------------

// The attacker at the origin facing -z; the candidate 2000 ahead.
struct Melee {
    morvek_assets::morvek2::collision::Collision stage = control_stage(false);
    terrain::Cursor cursor;
    Cast cast{{control_actor(kControlHero, {0, 0, 0}), control_actor(kControlHostile, {0, 0, -2000})}};

    // There are three outcomes: an error, a success without a target and a success with one. A
    // refused candidate is the second kind, so the tests check ok() before has_value().
    morvek_assets::Result<std::optional<MeleeTarget>> target(size_t index = 1) {
        auto others = cast.others();
        return control::melee_target(others, cast.searcher(), 0, index, {stage, cursor},
                                     morvek_test::synthetic_math());
    }
};

// Offsets near the forward diagonal, each axis well inside the reach,
// whose table lengths are the last at most 2999 and the first above it (the
// table's square root moves in steps at this size).
std::pair<Vector3<int32_t>, Vector3<int32_t>> diagonal_edge() {
    const math::Math& math = morvek_test::synthetic_math();
    std::pair<Vector3<int32_t>, Vector3<int32_t>> edge;
    int32_t inside = 0, outside = INT32_MAX;
    // The true length is about 1.414 x dx, so the scan runs from about 2899 to 3110 and crosses
    // 2999 near dx 2121, with each axis well below the limit. The strict comparisons keep the
    // first offset where several dx share a length.
    for (int32_t dx = 2050; dx < 2200; ++dx) {
        const Vector3<int32_t> d{dx, 0, -dx};
        const int32_t length = math.length_wide(d);
        if (length <= control::kMeleeReach && length > inside) {
            inside = length;
            edge.first = d;
        }
        if (length > control::kMeleeReach && length < outside) {
            outside = length;
            edge.second = d;
        }
    }
    return edge;
}

TEST(Morvek2Melee, TargetAheadGivesItsDistanceAndTurn) {
    Melee m;
    const auto found = m.target();
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->angle, 0);
    EXPECT_EQ((*found)->distance, morvek_test::synthetic_math().length_wide({0, 0, -2000}));
}

TEST(Morvek2Melee, TargetEdgesAndRefusals) {
    const auto [inside, outside] = diagonal_edge();
    // Each axis must be inside the reach by itself, or the row just past 2999 could be refused for
    // its x and say nothing about the length.
    ASSERT_LT(inside.x, 2999);
    ASSERT_LT(outside.x, 2999);
    struct Case {
        std::string name;
        void (*change)(Melee&, const Vector3<int32_t>& inside, const Vector3<int32_t>& outside);
        bool found;
    };
    // Turning the attacker to yaw -682 asks for a turn of +682, as the candidate lies at heading
    // 0. 682 is just under a sixth of 4096, so the accepted turn is about 60 degrees to either
    // side. Negative y is up, which makes -1200 a candidate 1200 above.
    const std::vector<Case> cases = {
        {"turn 682", [](Melee& m, auto&, auto&) { m.cast.actor(0).rotation.y = -682; }, true},
        {"turn 683", [](Melee& m, auto&, auto&) { m.cast.actor(0).rotation.y = -683; }, false},
        {"turn -682", [](Melee& m, auto&, auto&) { m.cast.actor(0).rotation.y = 682; }, true},
        {"the last distance up to 2999", [](Melee& m, auto& in, auto&) { m.cast.actor(1).position = in; }, true},
        {"the first distance past it", [](Melee& m, auto&, auto& out) { m.cast.actor(1).position = out; }, false},
        {"x 3000 ahead", [](Melee& m, auto&, auto&) { m.cast.actor(1).position = {3000, 0, -100}; }, false},
        {"1200 above", [](Melee& m, auto&, auto&) { m.cast.actor(1).position.y = -1200; }, true},
        {"1201 above", [](Melee& m, auto&, auto&) { m.cast.actor(1).position.y = -1201; }, false},
        {"attacker off its floor",
         [](Melee& m, auto&, auto&) { m.cast.actor(0).terrain.height = m.cast.actor(0).dimensions[1] + 1; }, false},
        {"attacker without a floor", [](Melee& m, auto&, auto&) { m.cast.actor(0).terrain.floor.reset(); }, false},
        {"attacker flagged 0x1000", [](Melee& m, auto&, auto&) { m.cast.actor(0).flags = 0x1000; }, false},
        {"candidate dead", [](Melee& m, auto&, auto&) { m.cast.actor(1).health = 0; }, false},
        {"candidate in the dead state",
         [](Melee& m, auto&, auto&) { m.cast.actor(1).state = actor::State::Dead; }, false},
        {"candidate flagged 0x10", [](Melee& m, auto&, auto&) { m.cast.actor(1).flags = 0x10; }, false},
        {"candidate flagged 0x8", [](Melee& m, auto&, auto&) { m.cast.actor(1).flags = 0x8; }, false},
        {"candidate of group 6", [](Melee& m, auto&, auto&) { m.cast.actor(1).kind = kControlCivilian; }, false},
        {"a raised step between",
         [](Melee& m, auto&, auto&) { m.stage = control_stage(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Melee m;
        c.change(m, inside, outside);
        const auto found = m.target();
        ASSERT_TRUE(found.ok()) << found.error();
        EXPECT_EQ(found->has_value(), c.found);
    }
    // The attacker's own index and an index past the end count as no target, not as errors, so a
    // stored index that has gone stale can be passed in.
    Melee self;
    const auto own = self.target(0);
    ASSERT_TRUE(own.ok());
    EXPECT_FALSE(own->has_value());
    const auto past = self.target(2);
    ASSERT_TRUE(past.ok());
    EXPECT_FALSE(past->has_value());
}

// The grid is validated first, as a malformed one could refuse a target for the wrong reason. A
// candidate at 900 is found on the same grid that blocks one at 2000, so the line between the two
// actors decides, not the mere presence of a step.
TEST(Morvek2Melee, RaisedStepIsAValidGridThatBlocksOnlyTheLineAcrossIt) {
    const auto stage = control_stage(true);
    ASSERT_TRUE(stage.validate().ok()) << stage.validate().error();
    Melee m;
    m.stage = stage;
    m.cast.actor(1).position = {0, 0, -900};  // short of the step
    const auto found = m.target();
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_TRUE(found->has_value());
}

TEST(Morvek2Melee, SelectionKeepsAQualifyingTargetAndElseScoresTurnAndDistance) {
    // 1 ahead at 2500; 2 a little aside at 1000; 3 as near but turned further.
    Cast cast({control_actor(kControlHero, {0, 0, 0}), control_actor(kControlHostile, {0, 0, -2500}),
               control_actor(kControlHostile, {300, 0, -1000}), control_actor(kControlHostile, {-600, 0, -800})});
    const auto stage = control_stage(false);
    terrain::Cursor cursor;
    auto select = [&]() {
        auto others = cast.others();
        return control::select_melee_target(others, cast.searcher(), 0, {stage, cursor},
                                            morvek_test::synthetic_math());
    };
    auto best = select();
    ASSERT_TRUE(best.ok()) << best.error();
    // Candidate 3 is slightly nearer, 1000 against about 1044, but needs about 37 degrees of turn
    // against 17, and loses. Candidate 1 needs no turn and loses on its distance of 2500.
    EXPECT_EQ(*best, 2u);
    // A stored target that still qualifies is kept whatever the scores: 1 stays although 2 has
    // just won.
    cast.searcher().target = 1;
    best = select();
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(*best, 1u);
    // A target that no longer qualifies gives way to the best score.
    cast.actor(1).health = 0;
    best = select();
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(*best, 2u);
    // Equal scores go to the lower index.
    cast.actor(3).position = cast.actor(2).position;
    best = select();
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(*best, 2u);
    // Starts at 1 because index 0 is the searcher. With the candidates hidden the answer is empty,
    // even though the searcher still stores target 1.
    for (size_t i = 1; i < 4; ++i) cast.actor(i).flags = actor::kHidden;
    best = select();
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(*best, std::nullopt);
}

TEST(Morvek2Melee, SteeringTurnsAtMost136AndDropsWhatIsOutOfReach) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    struct Case {
        std::string name;
        int16_t yaw;  // the candidate straight ahead then needs the turn -yaw
        std::optional<size_t> target;
        int16_t yaw_after;
        std::optional<size_t> target_after;
        bool velocity_recomputed;
    };
    // One call turns by at most 136: -500 + 136 gives -364, while a turn of 100 fits and lands on
    // 0. An index past the actors or the attacker's own is cleared from target, and yaw and
    // velocity stay as they were.
    const std::vector<Case> cases = {
        {"turn 500 clamps to 136", -500, 1, -364, 1, true},
        {"turn -500 clamps to -136", 500, 1, 364, 1, true},
        {"turn 100 is whole", -100, 1, 0, 1, true},
        {"turn 0 does nothing", 0, 1, 0, 1, false},
        {"no target", -500, std::nullopt, -500, std::nullopt, false},
        {"a stored index past the actors", -500, 7, -500, std::nullopt, false},
        {"its own index", -500, 0, -500, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cast cast({control_actor(kControlHero, {0, 0, 0}), control_actor(kControlHostile, {0, 0, -2000})});
        Actor& attacker = cast.searcher();
        ASSERT_TRUE(attacker.motion.select(morvek_test::kWalk, morvek_test::kHumanoid, resources.registry,
                                           *resources.clips)
                        .ok());
        attacker.rotation.y = c.yaw;
        attacker.target = c.target;
        // A marker: finding 7, 7, 7 afterwards shows that the velocity was not recomputed.
        attacker.velocity = {7, 7, 7};
        const auto stage = control_stage(false);
        terrain::Cursor cursor;
        auto others = cast.others();
        const auto steered = control::steer_melee_target(others, attacker, 0, {stage, cursor}, resources);
        ASSERT_TRUE(steered.ok()) << steered.error();
        EXPECT_EQ(attacker.rotation.y, c.yaw_after);
        EXPECT_EQ(attacker.target, c.target_after);
        // Copied after the steering, so it holds the new yaw, and the velocity computed from it
        // must equal the attacker's. The check against the marker rules out that the steering left
        // the velocity alone.
        Actor expected = attacker;
        if (c.velocity_recomputed) {
            ASSERT_TRUE(expected.update_velocity(2, resources).ok());
            EXPECT_NE(attacker.velocity, (Vector3<int16_t>{7, 7, 7}));
        }
        const Vector3<int16_t> velocity = c.velocity_recomputed ? expected.velocity : Vector3<int16_t>{7, 7, 7};
        EXPECT_EQ(attacker.velocity, velocity);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2
