/*
 * Checks how a guard probes the ground around it and how its chosen buttons are corrected before
 * they take effect. The sampling tests fill a Surroundings from a collision grid, one pair of
 * directions per call, and hold a memo of that sampling to the same pairs, errors and cursors. The
 * finish tests then feed hand-built surroundings, a pending forced input and a seeded generator
 * into Navigation and compare the buttons, what stays pending and the number of draws. The closing
 * test chains sampling, steering and finish over hundreds of frames, where pad state, cursors,
 * tick and the shared generator all carry over, and requires identical bytes from a repeated run
 * and from one resumed after encoding.
 */
#include "core/morvek2/ai/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/decision.h"
#include "tests/support/acm_writer.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::navigation {
namespace {

using morvek_test::camera_ground;
using morvek_test::CameraGround;
using math::Vector3;
using steering::ForcedInput;

TEST(NavigationSample, PairsByTickAlongTheFacing) {
    // Facing 0 looks toward -z: ahead is z - 1000, left is x + 1000.
    struct Case {
        std::string name;
        CameraGround ground;
        // The parity picks the pair that is probed: 0 and 2 fill ahead and behind, 1 and 3 fill
        // left and right.
        uint32_t tick;
        Surroundings after;
    };
    const Ground floor{.height = 0, .material = morvek_test::kPlainFloor};
    const Ground none{.height = std::nullopt, .material = 0};
    // What a fresh Surroundings holds in the pair its tick does not probe. It differs from `none`,
    // which is a probe that ran and found no floor.
    const Ground level{};
    // The expected values are listed as ahead, behind, left, right. At facing 0 north is ahead and
    // east is left, so MissingNorth empties the first value on tick 2 and MissingEast the third on
    // tick 1.
    const std::vector<Case> cases = {
        {"even tick, open", CameraGround::Open, 0, {floor, floor, level, level}},
        {"even tick, nothing ahead", CameraGround::MissingNorth, 2, {none, floor, level, level}},
        {"odd tick, nothing left", CameraGround::MissingEast, 1, {level, level, none, floor}},
        {"odd tick, nothing right", CameraGround::MissingWest, 3, {level, level, floor, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = camera_ground(c.ground);
        const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
        // Built anew for each case, so that nothing an earlier tick wrote can appear in the
        // untouched pair.
        Surroundings surroundings;
        terrain::Cursor cursor;
        ASSERT_TRUE(surroundings.sample(guard, c.tick, 1000, grid, cursor, morvek_test::synthetic_math()).ok());
        EXPECT_EQ(surroundings, c.after);
    }
}

// A grid that cannot be queried must surface as an error with its message, not as "no floor",
// which callers treat as a real answer.
TEST(NavigationSample, AFailedQueryIsReturned) {
    const auto grid = morvek_test::terrain_stage(morvek_test::TerrainStage::ZeroSize);
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    Surroundings surroundings;
    terrain::Cursor cursor;
    EXPECT_EQ(surroundings.sample(guard, 0, 1000, grid, cursor, morvek_test::synthetic_math()).error(),
              "Invalid Morvek 2 collision cell size");
}

TEST(NavigationSample, ASecondFailedQueryKeepsTheFirstSample) {
    // Ahead (z -1000) lies in a sound cell, behind (z +1000) in one whose band
    // start points past its surfaces.
    auto grid = morvek_test::stage_grid({.x = -150,
                                         .z = -150,
                                         .rows = 2,
                                         .cell_size = 200,
                                         .cells = {{morvek_test::flat_node(-150, -150, 50, 50, -10, morvek_test::kPlainFloor)},
                                                   {morvek_test::flat_node(-150, 50, 50, 250, 0, morvek_test::kPlainFloor)}}});
    // Index 9 lies beyond the single surface this cell holds, so the query for behind fails after
    // the one for ahead has succeeded.
    grid.cells.edit()[1].bands = {9, 9, 9, 9};
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    // Values that neither a default nor a successful probe here would give, so a field that was
    // left alone can be told from one that was reset.
    const Ground stale{.height = 123, .material = 7};
    Surroundings surroundings{stale, stale, stale, stale};
    terrain::Cursor cursor;
    EXPECT_EQ(surroundings.sample(guard, 0, 1000, grid, cursor, morvek_test::synthetic_math()).error(),
              "Invalid Morvek 2 surface index");
    // Ahead is stored before behind is queried, and the failure does not roll it back. Behind
    // keeps its old value because its query failed, left and right because tick 0 does not probe
    // them.
    EXPECT_EQ(surroundings, (Surroundings{{-100, morvek_test::kPlainFloor}, stale, stale, stale}));
}

// The memo against the sample it stands for, over a run of calls that
// each change one part of its key, on a cursor carried from call to call as
// the world's shared cursor is: the same pair and the same cursor every time.
TEST(NavigationSampleMemo, AnswersAsTheSampleDoesWheneverItsKeyChanges) {
    using Grid = morvek_assets::morvek2::collision::Collision;
    // Not const, unlike the corner grid, because one call in the table edits it in place.
    Grid open = camera_ground(CameraGround::Open);
    const Grid corner = camera_ground(CameraGround::Corner);
    Grid broken = morvek_test::stage_grid({.x = -150,
                                           .z = -150,
                                           .rows = 2,
                                           .cell_size = 200,
                                           .cells = {{morvek_test::flat_node(-150, -150, 50, 50, -10,
                                                                             morvek_test::kPlainFloor)},
                                                     {morvek_test::flat_node(-150, 50, 50, 250, 0,
                                                                             morvek_test::kPlainFloor)}}});
    // Makes the probe behind fail while the one ahead succeeds, so the memo is also compared on a
    // half-written result.
    broken.cells.edit()[1].bands = {9, 9, 9, 9};
    struct Call {
        std::string name;
        // A pointer, so that calls can return to the very same grid object, including after its
        // contents have changed.
        const Grid* grid;
        size_t guard = 0;
        Vector3<int32_t> position{};
        int16_t yaw = 0;
        uint32_t tick = 0;
        int16_t distance = 1000;
        bool forget_cursor = false;
        std::function<void(Grid&)> edit_open;  // applied to `open` before the call
    };
    // The order matters, since each call meets the memo and cursor left by the ones before it.
    // Ticks 1 and 3 share a parity and so ask for the same pair. The in-place edit keeps the
    // grid's address while its surfaces vanish, so an answer remembered by address alone would be
    // stale there. The failing call is repeated to show that a failure is also reported the second
    // time.
    const std::vector<Call> calls = {
        {"first", &open},
        {"again", &open},
        {"odd tick", &open, 0, {}, 0, 1},
        {"odd tick again", &open, 0, {}, 0, 3},
        {"another guard", &open, 3, {}, 0, 0},
        {"moved", &open, 0, {-1500, 0, 0}},
        {"moved again", &open, 0, {-1500, 0, 0}},
        {"turned", &open, 0, {-1500, 0, 0}, 1024},
        {"farther", &open, 0, {-1500, 0, 0}, 1024, 0, 2500},
        {"cursor forgotten", &open, 0, {-1500, 0, 0}, 1024, 0, 2500, true},
        {"another grid", &corner, 0, {-1500, 0, 0}, 1024, 0, 2500},
        {"first grid edited in place", &open, 0, {-1500, 0, 0}, 1024, 0, 2500, false,
         [](Grid& g) {
             for (auto& cell : g.cells.edit()) cell.surfaces.clear();
         }},
        {"edited grid again", &open, 0, {-1500, 0, 0}, 1024, 0, 2500},
        {"a failed second query", &broken},
        {"the failure again", &broken},
        {"back on the edited grid", &open},
    };
    SampleMemo memo;
    terrain::Cursor cursor;
    // Both live through the whole run, so the pair a tick does not probe keeps its earlier values
    // on either side and must still match.
    Surroundings memo_pair, direct_pair;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        if (c.edit_open) c.edit_open(open);
        if (c.forget_cursor) cursor = {};
        actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, c.position);
        guard.rotation.y = c.yaw;
        // Both sides start from equal copies of the carried cursor, because each call may move the
        // one it is given.
        terrain::Cursor direct_cursor = cursor, memo_cursor = cursor;
        const auto direct =
            direct_pair.sample(guard, c.tick, c.distance, *c.grid, direct_cursor, morvek_test::synthetic_math());
        const auto remembered = memo.sample(memo_pair, c.guard, guard, c.tick, c.distance, *c.grid, memo_cursor,
                                            morvek_test::synthetic_math());
        // Fatal, because the error comparison below reads both errors and makes sense only when
        // both sides agree on failing.
        ASSERT_EQ(remembered.ok(), direct.ok());
        if (!direct.ok()) { EXPECT_EQ(remembered.error(), direct.error()); }
        // Compared after failures too: the memo has to leave the same partly updated pair as the
        // direct sample does.
        EXPECT_EQ(memo_pair, direct_pair);
        EXPECT_EQ(memo_cursor, direct_cursor);
        cursor = direct_cursor;
    }
    // A copy starts empty and answers the same; memos are equal whatever they hold.
    SampleMemo copy = memo;
    EXPECT_TRUE(copy == memo);
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {});
    terrain::Cursor direct_cursor = cursor, copy_cursor = cursor;
    // The copy is asked about a grid other than the one the last call used, and must match the
    // direct sample in both the pair and the cursor.
    ASSERT_TRUE(direct_pair.sample(guard, 0, 1000, corner, direct_cursor, morvek_test::synthetic_math()).ok());
    ASSERT_TRUE(copy.sample(memo_pair, 0, guard, 0, 1000, corner, copy_cursor, morvek_test::synthetic_math()).ok());
    EXPECT_EQ(memo_pair, direct_pair);
    EXPECT_EQ(copy_cursor, direct_cursor);
}

// Default situation for the finish tests: standing on a floor at the origin, no target, facing 0,
// no alarm and a living player. Each row changes only what it is about.
struct Guard {
    actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    std::optional<actor::Actor> target;
    Surroundings surroundings;
    int32_t facing = 0;
    bool alarm = false;
    bool player_alive = true;
};

TEST(NavigationFinish, LastCorrections) {
    struct Case {
        std::string name;
        std::function<void(Guard&)> setup;
        uint16_t buttons;
        // The input pending before the call, which replaces the requested buttons: asking for
        // 0x0080 with {0x0010, 5} pending gives 0x0010 and leaves a count of 4. A count of 1 is
        // used up and clears the input. A count of 0 is not treated as finished: it steps to -1
        // and the held buttons become 0xFFFF, after which the count keeps falling until the 16-bit
        // value wraps from -32768 to 32767.
        std::optional<ForcedInput> forced;
        uint16_t result;
        std::optional<ForcedInput> forced_after;  // ignored when the row draws a walk
        // Number of values finish may take from the generator. An extra draw would shift every
        // later random choice in a replay, so it counts as a result.
        uint64_t draws;
    };
    auto none = [](Guard&) {};
    // Places the target straight ahead, at z -2000, with only its height varying. Smaller y is
    // higher, so -1000 is above the guard.
    auto target_at = [](int32_t y) {
        return [y](Guard& s) {
            s.target = morvek_test::control_actor(morvek_test::kControlHero, {0, y, -2000});
        };
    };
    // Height relative to a guard at y 0, where negative is a step up and positive a drop. Steps of
    // 801 to 1999 add Cross, turning 0x0010 into 0x4010, and queue {0x0010, 15} to carry the walk
    // through the jump; 800 and 2000 leave the buttons alone. A pending input is not overwritten:
    // a count of 9 goes to 8, not to 15.
    auto ahead = [](std::optional<int32_t> h, uint16_t material = 0) {
        return [h, material](Guard& s) { s.surroundings.ahead = {h, material}; };
    };
    // On a ledge the request is discarded: 0x0040 results only with both a floor and a target,
    // otherwise 0x0010. A drop is jumped only when the target is lower than the landing, so with
    // 3000 ahead a target at 3001 gives a jump and one at 3000 does not. Walking stops before
    // water, before class 4 unless the alarm is on, and before a drop of 5001, yet goes on where
    // no floor was found at all. The stop is per direction: with water behind, 0x0050 loses only
    // 0x0040.
    const std::vector<Case> cases = {
        {"nothing pending", none, 0x0010, std::nullopt, 0x0010, std::nullopt, 0},
        {"pending walk counts down", none, 0x0080, ForcedInput{0x0010, 5}, 0x0010, ForcedInput{0x0010, 4}, 0},
        {"pending walk ends", none, 0, ForcedInput{0x0010, 1}, 0x0010, std::nullopt, 0},
        {"count 0 runs into the wrap", none, 0, ForcedInput{0x0020, 0}, 0x0020, ForcedInput{0xFFFF, -1}, 0},
        {"negative count holds every button", none, 0, ForcedInput{0xFFFF, -1}, 0xFFFF, ForcedInput{0xFFFF, -2}, 0},
        {"the wrap comes round", none, 0, ForcedInput{0xFFFF, -32768}, 0xFFFF, ForcedInput{0xFFFF, 32767}, 0},
        {"ledge: down toward a target above", [&](Guard& s) { s.guard.state = actor::State::Ledge, target_at(-1000)(s); },
         0x8000, std::nullopt, 0x0040, std::nullopt, 0},
        {"ledge: up without a target", [](Guard& s) { s.guard.state = actor::State::Ledge; }, 0x0040, std::nullopt,
         0x0010, std::nullopt, 0},
        {"ledge: up without a floor",
         [&](Guard& s) { s.guard.state = actor::State::Ledge, s.guard.terrain.floor.reset(), target_at(-1000)(s); },
         0, std::nullopt, 0x0010, std::nullopt, 0},
        {"step of 800 not jumped", ahead(-800), 0x0010, std::nullopt, 0x0010, std::nullopt, 0},
        {"step of 801 jumped", ahead(-801), 0x0010, std::nullopt, 0x4010, ForcedInput{0x0010, 15}, 0},
        {"step of 1999 jumped", ahead(-1999), 0x0010, std::nullopt, 0x4010, ForcedInput{0x0010, 15}, 0},
        {"step of 2000 not jumped", ahead(-2000), 0x0010, std::nullopt, 0x0010, std::nullopt, 0},
        {"a jump keeps a pending input", ahead(-900), 0, ForcedInput{0x0010, 9}, 0x4010, ForcedInput{0x0010, 8}, 0},
        {"Cross held: no new press", [&](Guard& s) { ahead(-900)(s), s.guard.pad.held = 0x4000; }, 0x0010,
         std::nullopt, 0x0010, ForcedInput{0x0010, 15}, 0},
        {"0x1000 removes Cross", [&](Guard& s) { ahead(-900)(s), s.guard.flags |= 0x1000; }, 0x4010, std::nullopt,
         0x0010, ForcedInput{0x0010, 15}, 0},
        {"target off the heading: no jump", [&](Guard& s) { ahead(-900)(s), s.facing = 512; }, 0x0010, std::nullopt,
         0x0010, std::nullopt, 0},
        {"drop jumped toward a target lower", [&](Guard& s) { ahead(3000)(s), target_at(3001)(s); }, 0x0010,
         std::nullopt, 0x4010, ForcedInput{0x0010, 15}, 0},
        {"drop not jumped toward a target level", [&](Guard& s) { ahead(3000)(s), target_at(3000)(s); }, 0x0010,
         std::nullopt, 0x0010, std::nullopt, 0},
        {"drop onto a classed floor not jumped", [&](Guard& s) { ahead(3000, 0x4400)(s), target_at(4000)(s); },
         0x0010, std::nullopt, 0, std::nullopt, 0},
        {"walk toward water stopped", ahead(0, morvek_test::kWater), 0x4010, std::nullopt, 0, std::nullopt, 0},
        {"walk toward class 4 stopped", ahead(0, 0x4400), 0x0010, std::nullopt, 0, std::nullopt, 0},
        {"walk toward class 4 under the alarm", [&](Guard& s) { ahead(0, 0x4400)(s), s.alarm = true; }, 0x0010,
         std::nullopt, 0x0010, std::nullopt, 0},
        {"walk toward a deep drop stopped", ahead(5001), 0x0010, std::nullopt, 0, std::nullopt, 0},
        {"walk toward no floor goes on", ahead(std::nullopt), 0x0010, std::nullopt, 0x0010, std::nullopt, 0},
        {"step back toward water stopped", [](Guard& s) { s.surroundings.behind = {0, morvek_test::kWater}; }, 0x0050,
         std::nullopt, 0x0010, std::nullopt, 0},
        {"0x2000 skips the edges, drops Cross",
         [&](Guard& s) { ahead(0, morvek_test::kWater)(s), s.guard.flags |= 0x2000; }, 0x4010, std::nullopt, 0x0010,
         std::nullopt, 0},
        {"Square while the player lives", none, 0x8010, std::nullopt, 0x8010, std::nullopt, 0},
        {"Square dropped when the player is dead", [](Guard& s) { s.player_alive = false; }, 0x8010, std::nullopt,
         0x0010, std::nullopt, 0},
        {"0x8000 with a floor: nothing", [](Guard& s) { s.guard.flags |= 0x8000; }, 0x0010, std::nullopt, 0x0010,
         std::nullopt, 0},
        {"0x8000 pending: no turn", [](Guard& s) { s.guard.flags |= 0x8000, s.guard.terrain.floor.reset(); }, 0,
         ForcedInput{0x0010, 3}, 0x0010, ForcedInput{0x0010, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guard s;
        c.setup(s);
        // The target is passed as a pointer into `s`, null when the row sets none, so `s` has to
        // outlive the navigation object.
        const Navigation navigation{s.guard, s.surroundings, s.target ? &*s.target : nullptr, s.facing, s.alarm,
                                    s.player_alive};
        // finish counts the pending input down in place, so it works on a copy of the row's value.
        std::optional<ForcedInput> forced = c.forced;
        random::Random random(77);
        EXPECT_EQ(navigation.finish(c.buttons, forced, random), c.result);
        EXPECT_EQ(forced, c.forced_after);
        EXPECT_EQ(random.calls, c.draws);
    }
}

// A pending turn that runs out is followed by a walk, whereas a pending walk that runs out leaves
// nothing. The turn is still what this call returns; the walk begins with the next one.
TEST(NavigationFinish, AForcedTurnEndsInAWalkOfOneDraw) {
    Guard s;
    const Navigation navigation{s.guard, s.surroundings, nullptr, 0, false, true};
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        random::Random expected(seed);
        // The same seed is advanced by hand to predict the length: a remainder of 0, 1 or 2 gives
        // 30, 60 or 90 frames. Comparing the generators afterwards shows that exactly this one
        // draw was made.
        const int32_t r = expected.next();
        random::Random random(seed);
        std::optional<ForcedInput> forced = ForcedInput{0x0080, 1};
        EXPECT_EQ(navigation.finish(0, forced, random), 0x0080);
        EXPECT_EQ(forced, (ForcedInput{0x0010, int16_t(30 + 30 * (r % 3))}));
        EXPECT_EQ(random, expected);
    }
}

TEST(NavigationFinish, AGuardWithoutFloorTurnsAwayByTheSeed) {
    Guard s;
    // Both conditions are needed for the turn: the flag with a floor changes nothing, and so does
    // the flag without a floor while an input is pending.
    s.guard.flags |= 0x8000;
    s.guard.terrain.floor.reset();
    const Navigation navigation{s.guard, s.surroundings, nullptr, 0, false, true};
    std::vector<uint16_t> sides;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        random::Random expected(seed);
        expected.next();
        random::Random random(seed);
        std::optional<ForcedInput> forced;
        // The requested walk still goes out on this call. The turn is only queued, which is why
        // its count is still the full 30 below.
        EXPECT_EQ(navigation.finish(0x0010, forced, random), 0x0010);
        ASSERT_TRUE(forced);
        // The side comes from bit 16 of the generator's state after the draw, not from the value
        // the draw returned.
        EXPECT_EQ(forced->held, (expected.seed & 0x10000) ? 0x0020 : 0x0080);
        EXPECT_EQ(forced->remaining, 30);
        EXPECT_EQ(random.calls, 1u);
        sides.push_back(forced->held);
    }
    // Makes sure the eight seeds reach both branches; if they all fell on one side, the other
    // would go untested.
    EXPECT_NE(std::count(sides.begin(), sides.end(), 0x0020), 0);
    EXPECT_NE(std::count(sides.begin(), sides.end(), 0x0080), 0);
}

// Four guards walking toward the middle of a yard, turning at its edges.
struct Patrol {
    // What one guard carries from frame to frame. The surroundings belong here because a tick
    // renews only one pair and steering reads the other from the frame before.
    struct Walker {
        Vector3<int32_t> position{};
        uint16_t yaw = 0;
        Surroundings surroundings;
        std::optional<ForcedInput> forced;
        terrain::Cursor cursor;

        // Anything a frame reads has to be listed, or a decoded patrol would go on from a default
        // value and drift away from the unbroken run.
        MORVEK_FIELDS(position, yaw, surroundings, forced, cursor)
        bool operator==(const Walker&) const = default;
    };
    std::vector<Walker> walkers;
    // Shared by all walkers, so the order in which they are processed decides who gets which draw.
    random::Random random{9};
    uint32_t tick = 0;

    MORVEK_FIELDS(walkers, random, tick)
    bool operator==(const Patrol&) const = default;

    static Patrol create() {
        Patrol patrol;
        // Spreads the starts and headings: walker 0 begins at x -5300, z 4000 with yaw 0, walker 3
        // at x 3700, z -3500 with yaw 2700.
        for (int i = 0; i < 4; ++i)
            patrol.walkers.push_back({.position = {3000 * (i - 2) + 700, 0, 4000 - 2500 * i}, .yaw = uint16_t(900 * i), .surroundings = {}, .forced = {}, .cursor = {}});
        return patrol;
    }

    // Returns void because the fatal assertion inside needs it. A failed sample therefore ends
    // this run only, not the calling test.
    void run(uint32_t frames, const morvek_assets::morvek2::collision::Collision& grid) {
        const math::Math& math = morvek_test::synthetic_math();
        // One actor serves all walkers; its position and yaw are overwritten before each use, so
        // no walker's place leaks into the next.
        actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {});
        guard.flags |= 0x8000;
        // `f` counts the frames of this call, while `tick` goes on across calls, so a resumed
        // patrol probes the pair that is due next.
        for (uint32_t f = 0; f < frames; ++f, ++tick) {
            for (Walker& w : walkers) {
                guard.position = w.position;
                guard.rotation.y = int16_t(w.yaw);
                ASSERT_TRUE(w.surroundings.sample(guard, tick, 1000, grid, w.cursor, math).ok());
                // Built from the fresh sample, so the order is sample, steer, finish, move. No
                // floor ahead counts as blocked.
                const steering::Parameters params{.ahead_height = w.surroundings.ahead.height,
                                                  .ahead_material = w.surroundings.ahead.material,
                                                  .yaw = w.yaw,
                                                  .turn_speed = 40,
                                                  .blocked = !w.surroundings.ahead.height,
                                                  .forced = w.forced.has_value(),
                                                  .left_floor = w.surroundings.left.height.has_value(),
                                                  .right_floor = w.surroundings.right.height.has_value()};
                // The goal is the origin, so the offset to it is the negated position.
                const behavior::Decision decision = steering::steer(-w.position.x, -w.position.z, params, math).value();
                // A forced input from steering is taken only when none is pending, so a turn under
                // way is not restarted. It is stored before finish, which applies it in this same
                // frame.
                if (decision.forced && !w.forced) w.forced = decision.forced;
                const Navigation navigation{guard, w.surroundings, nullptr, 0, false, true};
                const uint16_t buttons = navigation.finish(decision.buttons, w.forced, random);
                // A full turn is 4096 units and the mask wraps both ways: 4080 + 40 becomes 24,
                // and 20 - 40 becomes 4076.
                if (buttons & steering::kRight) w.yaw = uint16_t((w.yaw + 40) & 4095);
                if (buttons & steering::kLeft) w.yaw = uint16_t((w.yaw - 40) & 4095);
                if (buttons & steering::kUp) {
                    // Uses the yaw just turned, so a guard that turns and walks in one frame steps
                    // along its new heading. Only x and z move.
                    const Vector3<int16_t> step = math.velocity(int16_t(w.yaw), 60, 0);
                    w.position.x += step.x;
                    w.position.z += step.z;
                }
            }
        }
    }
};

TEST(NavigationDeterminism, SameRunAndRestoredRunGiveTheSameBytes) {
    namespace codec = morvek_assets::codec;
    const auto grid = camera_ground(CameraGround::Yard);
    Patrol first = Patrol::create();
    Patrol second = Patrol::create();
    first.run(600, grid);
    second.run(600, grid);
    // Compares encoded bytes, so each encoded field has to match, cursors and generator included.
    EXPECT_EQ(codec::encode(first), codec::encode(second));
    // Together with the check on draws, this rules out a match between patrols that never moved or
    // never used the generator.
    EXPECT_NE(first, Patrol::create());
    EXPECT_GT(first.random.calls, 0u);

    Patrol unbroken = Patrol::create();
    unbroken.run(600, grid);
    Patrol saved = Patrol::create();
    // 250 frames before the save and 350 after it add up to the 600 of the unbroken run, which the
    // restored patrol must equal byte for byte.
    saved.run(250, grid);
    Patrol restored = codec::decode<Patrol>(codec::encode(saved)).value();
    restored.run(350, grid);
    EXPECT_EQ(codec::encode(restored), codec::encode(unbroken));
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::navigation
