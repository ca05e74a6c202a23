/*
 * Runs the mission editing functions on a small all-ground map and compares the resulting mission
 * or the exact message. Refusals are gathered in one table that also checks the mission is
 * unchanged; later tests follow accepted edits to actors, tiles and patrol routes, and the step
 * rule behind routes. Painting and routes are tied together, since changing a tile can cut a route
 * already laid. Tests start from their own mission, so edits build up only within one case or
 * test.
 */
#include "assets/trial/editing.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/trial_files.h"

namespace morvek_assets::trial::editing {
namespace {

using namespace morvek_test;
using mission::Mission;
using mission::Point;
using mission::Waypoint;

const Theme& theme0() { return trial_theme(); }

// Ground everywhere; the player at (16, 18) and a guard at (16, 14).
Mission ground() {
    // Placement 0 is the player and placement 1 the guard. Overwriting the whole map removes
    // whatever create put there, and 0xFF as ornament means none.
    Mission m = Mission::create(0, mission::Objective::ReachLord, 0).value();
    for (auto& c : m.map) c = {kTrialGround, 0xFF};
    return m;
}

// Drops the index of the added actor so that add_actor fits the table, whose edits all return a
// Status.
Status result_of(const Result<uint64_t>& r) { return r.ok() ? Status{} : Status(fail(r.error())); }

std::string text(const Status& s) { return s.ok() ? "ok" : s.error(); }

const std::string kLevel = "Characters need clear, level ground";
const std::string kMoveFirst = "Move the character before removing its supporting ground";
const std::string kOrnamentLimit = "Ornament limit reached (64). Adjust project Limits in Level Studio to raise it.";

// Every refused edit leaves the mission as it was; an accepted one is
// checked by its own test.
TEST(TrialEditing, EveryMessageFromItsCase) {
    const Theme& t = theme0();
    struct Case {
        const char* what;
        std::function<void(Mission&)> setup;
        std::function<Status(Mission&)> edit;
        std::string expected;
    };
    // Fills map cells 0 to 63, the default limit exactly. The cell painted by the case, (5, 5), is
    // index 5 * 32 + 5 = 165, so it would be a new ornament and not a replacement.
    const auto full_ornaments = [](Mission& m) {
        for (int16_t i = 0; i < 64; ++i) m.map[size_t(i)].ornament = kTrialPlain;
    };
    // Some cases fix the order of checks. Moving placement 2, which does not exist, onto a pit
    // reports the ground, and only on good ground does it report the missing character. The 2 m
    // ledge is the one accepted case: height does not matter as long as the tile is level. The
    // patrol cases start from the guard at (16, 14), so (16, 16) is two steps off and (17, 15) is
    // diagonal.
    const Case cases[] = {
        {"clear ground off the map", {}, [&](Mission& m) { return clear_ground(m, t, 32, 0); },
         "Choose a cell inside the 32 × 32 map"},
        {"clear ground at -1", {}, [&](Mission& m) { return clear_ground(m, t, 0, -1); },
         "Choose a cell inside the 32 × 32 map"},
        {"clear ground on an ornament", [](Mission& m) { m.cell(3, 3)->ornament = kTrialPlain; },
         [&](Mission& m) { return clear_ground(m, t, 3, 3); }, kLevel},
        {"clear ground on a 1 m ramp", [](Mission& m) { m.cell(3, 3)->ground = kTrialRamp1; },
         [&](Mission& m) { return clear_ground(m, t, 3, 3); }, kLevel},
        {"clear ground on no ground", [](Mission& m) { m.cell(3, 3)->ground = 0xFF; },
         [&](Mission& m) { return clear_ground(m, t, 3, 3); }, kLevel},
        {"clear ground on a character", {}, [&](Mission& m) { return clear_ground(m, t, 16, 14); },
         "A character already occupies this cell"},
        {"clear ground on a 2 m ledge", [](Mission& m) { m.cell(3, 3)->ground = kTrialLedge2; },
         [&](Mission& m) { return clear_ground(m, t, 3, 3); }, "ok"},
        {"add at the limit", [](Mission& m) { m.limits.characters = 2; },
         [&](Mission& m) { return result_of(add_actor(m, t, 3, 3, 30)); },
         "Character limit reached (2 including player and objectives). Adjust project Limits in Level Studio to "
         "raise it."},
        {"add onto a wall", [](Mission& m) { m.cell(3, 3)->ground = kTrialWall; },
         [&](Mission& m) { return result_of(add_actor(m, t, 3, 3, 30)); }, kLevel},
        {"move past the placements onto bad ground", [](Mission& m) { m.cell(3, 3)->ground = kTrialPit; },
         [&](Mission& m) { return move_actor(m, t, 2, 3, 3); }, kLevel},
        {"move past the placements onto good ground", {}, [&](Mission& m) { return move_actor(m, t, 2, 3, 3); },
         "Select a character"},
        {"move onto another character", {}, [&](Mission& m) { return move_actor(m, t, 1, 16, 18); },
         "A character already occupies this cell"},
        {"paint an ornament tile as ground", {}, [&](Mission& m) { return paint(m, t, 3, 3, false, kTrialPlain); },
         "Choose a tile in this theme and layer"},
        {"paint a ground tile as ornament", {}, [&](Mission& m) { return paint(m, t, 3, 3, true, kTrialGround); },
         "Choose a tile in this theme and layer"},
        {"paint a tile past the theme", {}, [&](Mission& m) { return paint(m, t, 3, 3, false, 40); },
         "Choose a tile in this theme and layer"},
        {"paint off the map", {}, [&](Mission& m) { return paint(m, t, 0, 32, false, kTrialGround); },
         "Choose a cell inside the 32 × 32 map"},
        {"erase under a character", {}, [&](Mission& m) { return paint(m, t, 16, 14, false, 0xFF); }, kMoveFirst},
        {"a ramp under a character", {}, [&](Mission& m) { return paint(m, t, 16, 14, false, kTrialRamp1); },
         kMoveFirst},
        {"an ornament on a character", {}, [&](Mission& m) { return paint(m, t, 16, 14, true, kTrialPlain); },
         kMoveFirst},
        {"a 65th ornament cell", full_ornaments, [&](Mission& m) { return paint(m, t, 5, 5, true, kTrialPlain); },
         kOrnamentLimit},
        {"a plain ornament over a pit", [](Mission& m) { m.cell(3, 3)->ground = kTrialPit; },
         [&](Mission& m) { return paint(m, t, 3, 3, true, kTrialPlain); },
         "Ornaments need level ground; disguised covers can go over pits"},
        {"an ornament on a ramp", [](Mission& m) { m.cell(3, 3)->ground = kTrialRamp1; },
         [&](Mission& m) { return paint(m, t, 3, 3, true, kTrialCover); },
         "Ornaments need level ground; disguised covers can go over pits"},
        {"patrol of the player", {}, [&](Mission& m) { return patrol(m, t, 0, {{16, 17}, 0, 0}); },
         "The player has no patrol"},
        {"patrol off the map", {}, [&](Mission& m) { return patrol(m, t, 1, {{-1, 14}, 0, 0}); },
         "Choose a cell inside the 32 × 32 map"},
        {"patrol wait 10", {}, [&](Mission& m) { return patrol(m, t, 1, {{16, 15}, 0, 10}); },
         "Invalid patrol wait or facing"},
        {"patrol facing 4", {}, [&](Mission& m) { return patrol(m, t, 1, {{16, 15}, 4, 0}); },
         "Invalid patrol wait or facing"},
        {"patrol facing -1", {}, [&](Mission& m) { return patrol(m, t, 1, {{16, 15}, -1, 0}); },
         "Invalid patrol wait or facing"},
        {"patrol of no placement", {}, [&](Mission& m) { return patrol(m, t, 2, {{16, 15}, 0, 0}); },
         "Select a character"},
        {"patrol two cells away", {}, [&](Mission& m) { return patrol(m, t, 1, {{16, 16}, 0, 0}); },
         "Add adjacent tiles one step at a time"},
        {"patrol diagonally", {}, [&](Mission& m) { return patrol(m, t, 1, {{17, 15}, 0, 0}); },
         "Add adjacent tiles one step at a time"},
        {"patrol past the limit",
         [](Mission& m) {
             m.limits.patrol = 2;
             // The route already holds the two waypoints allowed, and (16, 16) is next to the last
             // one, so the limit is the reason left to refuse.
             m.placements[1].route = {{{16, 14}, 2, 0}, {{16, 15}, 0, 0}};
         },
         [&](Mission& m) { return patrol(m, t, 1, {{16, 16}, 0, 0}); }, "Patrol limit reached (2 points)"},
        {"patrol into a wall from ground", [](Mission& m) { m.cell(16, 15)->ground = kTrialWall; },
         [&](Mission& m) { return patrol(m, t, 1, {{16, 15}, 0, 0}); },
         "Patrol step blocked: use connected ground or an aligned ramp"},
    };
    for (const Case& c : cases) {
        Mission m = ground();
        if (c.setup) c.setup(m);
        // Taken after the setup, so that the comparison covers the edit alone.
        const Mission before = m;
        const std::string got = text(c.edit(m));
        EXPECT_EQ(got, c.expected) << c.what;
        // A refused edit may not leave half its work behind; checks have to come before the first
        // change.
        if (got != "ok") {
            EXPECT_EQ(m, before) << c.what;
        }
    }
}

// A tile and its quarter turns in one byte; tile 63 turned three times would
// be the empty marker, so it has no such byte.
TEST(TrialEditing, TileBytesAndTheMissingFourthFacingOfTile63) {
    struct Case {
        uint8_t tile, rotation;
        std::optional<uint8_t> byte;
    };
    // The tile takes the low six bits and the turns the top two: tile 5 turned twice is 5 + 0x80 =
    // 0x85. Tile 63 turned three times would be 0x3F + 0xC0 = 0xFF, hence the empty result.
    for (const Case c : {Case{0, 0, 0x00}, Case{5, 2, 0x85}, Case{62, 3, 0xFE}, Case{63, 0, 0x3F}, Case{63, 2, 0xBF},
                         Case{63, 3, std::nullopt}}) {
        EXPECT_EQ(tile_byte(c.tile, c.rotation), c.byte) << int(c.tile) << " turned " << int(c.rotation);
    }
}

TEST(TrialEditing, ActorsAddAndMove) {
    const Theme& t = theme0();
    Mission m = ground();
    // The result is the index of the new placement: player and guard hold 0 and 1, so this one is
    // 2.
    EXPECT_EQ(add_actor(m, t, 3, 4, 30).value(), 2u);
    EXPECT_EQ(m.placements[2], (mission::Placement{30, {3, 4}, {}}));

    // Its own cell, now a ramp: nothing to do.
    m.placements[1].route = {{{16, 14}, 2, 0}, {{16, 15}, 0, 0}};
    // A ramp is refused as a target elsewhere, so a move to the actor's own cell has to be settled
    // before the ground is checked. The route set above must also survive it.
    m.cell(16, 14)->ground = kTrialRamp1;
    const Mission before = m;
    EXPECT_TRUE(move_actor(m, t, 1, 16, 14).ok());
    EXPECT_EQ(m, before);
    // Elsewhere: moved, route emptied.
    EXPECT_TRUE(move_actor(m, t, 1, 20, 20).ok());
    EXPECT_EQ(m.placements[1].point, (Point{20, 20}));
    // The route began at the old cell and would no longer start under the guard.
    EXPECT_TRUE(m.placements[1].route.empty());
}

TEST(TrialEditing, PaintingGroundAndOrnaments) {
    const Theme& t = theme0();
    // The ornament that remains depends on the new ground. A pit keeps a cover but drops a plain
    // ornament, a ramp drops both kinds, a level ledge keeps what is there, and erasing the ground
    // takes the ornament with it. Erasing the ornament leaves the ground alone. The last case
    // keeps the turn bits 0xC0 in the stored byte.
    struct Case {
        const char* what;
        bool character;  // the guard stays on the painted cell
        mission::Cell cell;
        bool ornament_layer;
        uint8_t byte;
        mission::Cell after;
    } cases[] = {
        {"Ground under a character", true, {kTrialLedge2, 0xFF}, false, kTrialGround, {kTrialGround, 0xFF}},
        {"a cover over a pit", false, {kTrialPit, 0xFF}, true, kTrialCover, {kTrialPit, kTrialCover}},
        {"Pit under a cover", false, {kTrialGround, kTrialCover}, false, kTrialPit, {kTrialPit, kTrialCover}},
        {"Pit under a plain ornament", false, {kTrialGround, kTrialPlain}, false, kTrialPit, {kTrialPit, 0xFF}},
        {"a 1 m ramp under a cover", false, {kTrialGround, kTrialCover}, false, kTrialRamp1, {kTrialRamp1, 0xFF}},
        {"a 1 m ramp under a plain one", false, {kTrialGround, kTrialPlain}, false, kTrialRamp1, {kTrialRamp1, 0xFF}},
        {"a ledge under an ornament", false, {kTrialGround, kTrialPlain}, false, kTrialLedge2, {kTrialLedge2, kTrialPlain}},
        {"erase the ground", false, {kTrialGround, kTrialPlain}, false, 0xFF, {0xFF, 0xFF}},
        {"erase the ornament", false, {kTrialGround, kTrialPlain}, true, 0xFF, {kTrialGround, 0xFF}},
        {"a turned ornament", false, {kTrialGround, 0xFF}, true, 0xC0 | kTrialPlain, {kTrialGround, 0xC0 | kTrialPlain}},
    };
    for (const auto& c : cases) {
        Mission m = ground();
        *m.cell(16, 14) = c.cell;
        // Most cases would be refused with the guard standing there, so it is put elsewhere. In
        // the first case it stays: going from one level tile to another keeps its support.
        if (!c.character) m.placements[1].point = {0, 0};
        const Status s = paint(m, t, 16, 14, c.ornament_layer, c.byte);
        EXPECT_TRUE(s.ok()) << c.what << ": " << text(s);
        EXPECT_EQ(*m.cell(16, 14), c.after) << c.what;
    }
}

// The limit is on cells holding an ornament. Replacing one at the limit adds no cell and must
// pass, while a new cell needs a higher limit.
TEST(TrialEditing, OrnamentLimitCountsCellsNotReplacements) {
    const Theme& t = theme0();
    Mission m = ground();
    // Cells 0 to 62, leaving room for one; (5, 5) and (6, 5) are indices 165 and 166 and start
    // empty.
    for (size_t i = 0; i < 63; ++i) m.map[i].ornament = kTrialPlain;
    EXPECT_TRUE(paint(m, t, 5, 5, true, kTrialPlain).ok());  // the 64th
    EXPECT_EQ(text(paint(m, t, 6, 5, true, kTrialPlain)), kOrnamentLimit);
    EXPECT_TRUE(paint(m, t, 5, 5, true, kTrialShading).ok());  // replacing one
    EXPECT_EQ(m.cell(5, 5)->ornament, kTrialShading);
    m.limits.ornaments = 100;
    EXPECT_TRUE(paint(m, t, 6, 5, true, kTrialPlain).ok());
}

// Painting ground goes over the routes again and cuts a route before the first step that is now
// blocked. Steps leaving a waypoint with a wait are passed over.
TEST(TrialEditing, AWallCutsRoutesAtTheFirstCheckedStep) {
    const Theme& t = theme0();
    Mission m = ground();
    // (10, 10) east to (11, 10), a wait there, east to (12, 10), then south.
    m.placements[1].point = {10, 10};
    // A waypoint is a point, a facing and a wait; facing 1 is east and 2 is south. The wait of 3
    // at (11, 10) exempts the step to (12, 10), leaving the first and the last step to be checked.
    m.placements[1].route = {
        {{10, 10}, 1, 0}, {{11, 10}, 1, 3}, {{12, 10}, 2, 0}, {{12, 11}, 0, 0}};
    // Copied before any wall is painted, so the second half starts on clean ground with the guard
    // at (10, 10).
    Mission waiting = m;

    // The step out of (11, 10) follows a wait: not checked; (12, 11) is cut.
    EXPECT_TRUE(paint(m, t, 12, 11, false, kTrialWall).ok());
    // The step from (12, 10) south is blocked, so its target goes and the three waypoints before
    // it stay.
    EXPECT_EQ(m.placements[1].route.size(), 3u);
    // Now the very first step is blocked. That would leave the starting cell alone, and a single
    // waypoint is no route, so the list is emptied.
    EXPECT_TRUE(paint(m, t, 11, 10, false, kTrialWall).ok());
    EXPECT_TRUE(m.placements[1].route.empty());  // one waypoint left: none

    // A route whose only checked step is after a wait is kept whole.
    waiting.placements[1].route = {{{10, 10}, 1, 2}, {{11, 10}, 1, 0}};
    EXPECT_TRUE(paint(waiting, t, 11, 10, false, kTrialPit).ok());
    // Waypoint 0 waits 2, so the step into the new pit is not checked and both waypoints stay.
    EXPECT_EQ(waiting.placements[1].route.size(), 2u);
}

TEST(TrialEditing, PatrolBuildsTheRouteStepByStep) {
    const Theme& t = theme0();
    Mission m = ground();
    // The first step adds the guard's own cell as waypoint 0.
    ASSERT_TRUE(patrol(m, t, 1, {{17, 14}, 2, 0}).ok());
    // The added waypoint 0 faces 1, the direction of the step east, while the facing 2 that was
    // passed in belongs to the new waypoint.
    EXPECT_EQ(m.placements[1].route, (std::vector<Waypoint>{{{16, 14}, 1, 0}, {{17, 14}, 2, 0}}));
    // The same cell with wait 0: the last waypoint waits 1, another follows.
    ASSERT_TRUE(patrol(m, t, 1, {{17, 14}, 3, 0}).ok());
    // Staying on a cell turns the previous waypoint to the new facing, here 3, and gives it a wait
    // of at least 1, since a step to the same cell with no wait would take no time.
    EXPECT_EQ(m.placements[1].route,
              (std::vector<Waypoint>{{{16, 14}, 1, 0}, {{17, 14}, 3, 1}, {{17, 14}, 3, 0}}));
    // A wait of 5 is kept as given; then north.
    ASSERT_TRUE(patrol(m, t, 1, {{17, 14}, 2, 5}).ok());
    // The wait goes to both waypoints: the previous one, index 2, changes from 0 to 5, and the new
    // one at index 3 carries 5 as well.
    EXPECT_EQ(m.placements[1].route[2].wait, 5);
    EXPECT_EQ(m.placements[1].route[3], (Waypoint{{17, 14}, 2, 5}));
    ASSERT_TRUE(patrol(m, t, 1, {{17, 13}, 0, 0}).ok());
    // Leaving north turns the last waypoint toward the step, replacing its facing 2 by 0.
    EXPECT_EQ(m.placements[1].route[3].facing, 0);
    EXPECT_EQ(m.placements[1].route.back().point, (Point{17, 13}));

    // Up a ramp from its foot, the ramp rising north.
    Mission r = ground();
    r.cell(16, 13)->ground = kTrialRamp1;  // variant 0
    EXPECT_TRUE(patrol(r, t, 1, {{16, 13}, 0, 0}).ok());
    // The same unturned ramp, now west of the guard. It rises north, so a step west meets its side
    // and is refused.
    Mission side = ground();
    side.cell(15, 14)->ground = kTrialRamp1;
    EXPECT_EQ(text(patrol(side, t, 1, {{15, 14}, 0, 0})),
              "Patrol step blocked: use connected ground or an aligned ramp");
}

// The rule works on a pair of tiles and a direction. Equal tiles pass, even wall to wall; a ramp
// is entered or left only along its axis and at matching height, so its foot meets ground and its
// top meets the 1 m ledge.
TEST(TrialEditing, Blocked) {
    const Theme& t = theme0();
    // One quarter turn, 0x40, swings the rise from north to east. Direction 1 therefore goes up
    // this ramp and 3 comes down.
    const uint8_t ramp1_east = 0x40 | kTrialRamp1;  // rises toward the east
    const uint8_t ledge1 = 1;
    struct Case {
        const char* what;
        uint8_t from, to;
        uint8_t d;
        bool blocked;
    } cases[] = {
        {"Water to Water", kTrialWater, kTrialWater, 1, false},
        {"Wall to Wall", kTrialWall, kTrialWall, 1, false},
        {"Pit to Pit", kTrialPit, kTrialPit, 1, false},
        {"Ground to Water", kTrialGround, kTrialWater, 1, true},
        {"Ground to a 2 m ledge", kTrialGround, kTrialLedge2, 1, true},
        {"up a ramp from its foot", kTrialGround, ramp1_east, 1, false},
        {"onto a ramp from its side", kTrialGround, ramp1_east, 2, true},
        {"onto a ramp from its top end, at ground", kTrialGround, ramp1_east, 3, true},
        {"down a ramp", ramp1_east, kTrialGround, 3, false},
        {"off a ramp's top onto its ledge", ramp1_east, ledge1, 1, false},
        {"off a ramp's top onto a 2 m ledge", ramp1_east, kTrialLedge2, 1, true},
        {"a ledge onto a ramp's top", ledge1, ramp1_east, 3, false},
        {"a ledge onto a ramp's foot", ledge1, ramp1_east, 1, true},
        {"ramp to ramp, in line", ramp1_east, ramp1_east, 1, false},
        {"no ground", kTrialGround, 0xFF, 1, true},
    };
    for (const auto& c : cases) {
        Mission m = ground();
        m.cell(10, 10)->ground = c.from;
        // Direction 1 steps east and 3 west; the remaining value used here, 2, steps south to z
        // 11. The neighbour must agree with d, because blocked receives both.
        const Point to = c.d == 1 ? Point{11, 10} : c.d == 3 ? Point{9, 10} : Point{10, 11};
        m.cell(to.x, to.z)->ground = c.to;
        EXPECT_EQ(blocked(t, m.map, {10, 10}, to, c.d), c.blocked) << c.what;
    }
    Mission m = ground();
    // An ornament closes a cell to entry but not to leaving, so the same pair of cells gives
    // different answers by direction.
    m.cell(11, 10)->ornament = kTrialCover;
    EXPECT_TRUE(blocked(t, m.map, {10, 10}, {11, 10}, 1)) << "onto an ornament";
    EXPECT_FALSE(blocked(t, m.map, {11, 10}, {10, 10}, 3)) << "off an ornament";
    EXPECT_TRUE(blocked(t, m.map, {31, 10}, {32, 10}, 1)) << "off the map";
    // The span holds cells 0 to 9, so (9, 0) is the last one inside and (10, 0) is on the map but
    // past the span. It must count as blocked without being read.
    EXPECT_TRUE(blocked(t, std::span(m.map).first(10), {9, 0}, {10, 0}, 1)) << "beyond the cells";
}

}  // namespace
}  // namespace morvek_assets::trial::editing
