/*
 * Checks how a guard searches for a target it has lost, in three layers. look_around picks a turn,
 * a step or a snap; Waiting looks about while the alarm runs and then lets the visibility verdict
 * end or prolong the search; Pursuit walks to the last sighting, may make one detour, looks about
 * and hands over to a Waiting. The tests set up a combat stage, pick random seeds that give the
 * draws a case needs, and compare buttons, counters, flags and the number of draws. The last one
 * runs three guards together and restores them from a saved state midway.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/search.h"
#include "core/morvek2/ai/steering.h"
#include "tests/support/acm_writer.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::search {
namespace {

using math::Vector3;
using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;
using sight::Visibility;
namespace draw = morvek_test::draw;
using Collision = morvek_assets::morvek2::collision::Collision;

constexpr uint32_t kLooksAbout = 0x100000;  // bit 20: turns rather than snapping

Step search_press(uint16_t buttons, bool finished = false) {
    return Step{.decision = Decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = buttons},
                .finished = finished};
}

// One flat floor at 0 over world x and z from x0, z0 to x1, z1 inside
// -10000..10000 (bounds in tenths).
Collision search_floor(int16_t x0, int16_t z0, int16_t x1, int16_t z1) {
    // The grid is a single cell from -1000 to 1000 in tenths. A floor given as -100 to 100 thus
    // spans -1000 to 1000 in the world, and a point beyond it, though still inside the cell, has
    // no floor.
    return morvek_test::stage_grid(
        {.x = -1000, .z = -1000, .cell_size = 2000, .cells = {{morvek_test::flat_node(x0, z0, x1, z1, 0, morvek_test::kPlainFloor)}}});
}

// A turn button still held with a count left is pressed again and the count drops by one.
// Otherwise the motion must have completed a loop, and then distance chooses: beyond 4000 a draw
// picks the side for the given span, up to 4000 the angle to the target picks it, and under 2000 a
// draw may give a step forward instead.
TEST(Morvek2Search, LookAroundTurnsSnapsOrStepsForward) {
    // The guard faces +z at turn speed 16 with one loop of its motion done.
    struct Case {
        std::string name;
        int32_t distance;
        int16_t angle;
        uint32_t flags;
        int16_t loops;
        uint16_t held;
        uint8_t turning;
        int16_t speed;
        int32_t span;
        std::vector<Draw> draws;
        std::optional<uint16_t> buttons;  // none: the zero-speed message
        uint8_t turning_after;
    };
    const uint32_t turns = kLooksAbout;
    // A turn gets the count span / speed + 1: 1024 / 16 + 1 = 65, and for an angle 201 / 16 + 1 =
    // 13. The count is one byte, so speed 4 gives 1024 / 4 + 1 = 257, kept as 1. Near the target a
    // quarter turn uses 1024 even when the span is 512. Up to 200 off it is certain; at 201 a draw
    // chooses between it and the angle.
    const std::vector<Case> cases = {
        {"a turn held", 5000, 0, turns, 1, 0x0020, 3, 16, 1024, {}, 0x0020, 2},
        {"a button held: nothing", 5000, 0, turns, 1, 0x0010, 0, 16, 1024, {}, 0, 0},
        {"far before a loop: nothing", 5000, 0, turns, 0, 0, 0, 16, 1024, {}, 0, 0},
        {"far: the span to the right", 4001, 0, turns, 1, 0, 0, 16, 1024, {draw::bit16()}, 0x0020, 65},
        {"far: the span to the left", 4001, 0, turns, 1, 0, 0, 16, 512, {draw::bit16(false)}, 0x0080, 33},
        {"far: no snap without bit 20", 4001, 0, 0, 1, 0, 0, 16, 512, {draw::bit16(false)}, 0x0080, 33},
        {"near before a loop: nothing", 4000, 300, turns, 0, 0, 0, 16, 512, {}, 0, 0},
        {"200 off: a quarter turn", 4000, 200, turns, 1, 0, 0, 16, 512, {}, 0x0020, 65},
        {"-200 off: a quarter turn left", 4000, -200, turns, 1, 0, 0, 16, 512, {}, 0x0080, 65},
        {"201 off: its angle", 4000, 201, turns, 1, 0, 0, 16, 512, {draw::bit16()}, 0x0020, 13},
        {"-201 off: its angle", 4000, -201, turns, 1, 0, 0, 16, 512, {draw::bit16()}, 0x0080, 13},
        {"201 off: or a quarter turn", 4000, 201, turns, 1, 0, 0, 16, 512, {draw::bit16(false)}, 0x0020, 65},
        {"8 bits: 1024 / 4 + 1", 4001, 0, turns, 1, 0, 0, 4, 1024, {draw::bit16()}, 0x0020, 1},
        {"closer than 2000: a step forward", 1999, 100, turns, 1, 0, 0, 16, 512, {draw::bit16()}, 0x0010, 31},
        {"closer than 2000: or the turn", 1999, 100, turns, 1, 0, 0, 16, 512, {draw::bit16(false)}, 0x0020, 65},
        {"at 2000 no step", 2000, 100, turns, 1, 0, 0, 16, 512, {}, 0x0020, 65},
        {"zero speed fails after the draw", 5000, 0, turns, 1, 0, 0, 0, 1024, {draw::any()}, std::nullopt, 0},
        {"zero speed fails near", 3000, 100, turns, 1, 0, 0, 0, 1024, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().motion.loops = c.loops;
        stage.actor().pad.held = c.held;
        stage.actor().turn = c.speed;
        stage.actor().flags = c.flags;
        stage.guard.sight.angle = c.angle;
        stage.facing = 77;
        // The seed is searched for so that the first draws have the wanted bits. The call count
        // below then shows that a branch draws no more and no fewer numbers, which would shift
        // what later users of the generator get.
        stage.random = random::Random(seed_where(c.draws));
        combat::Context context = stage.context();
        context.sight.distance = c.distance;
        uint8_t turning = c.turning;
        const Result<uint16_t> buttons = look_around(context, turning, c.span);
        if (c.buttons) {
            ASSERT_TRUE(buttons.ok()) << buttons.error();
            EXPECT_EQ(buttons.value(), *c.buttons);
        } else {
            EXPECT_EQ(buttons.error(), "Morvek 2 searching guard cannot turn at zero speed");
        }
        EXPECT_EQ(turning, c.turning_after);
        EXPECT_EQ(stage.actor().rotation.y, 2048);
        EXPECT_EQ(stage.guard.sight.angle, c.angle);
        EXPECT_EQ(context.facing, 77);
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// 4000 is the last distance that counts as near. The whole angle is added to the yaw at once, 4000
// + 300 = 4300, and the sum is not wrapped at 4096. Angle and facing are cleared along with it,
// since the guard now faces the target; no button is pressed and nothing is drawn.
TEST(Morvek2Search, LookAroundSnapsOntoANearTargetWithoutBitTwenty) {
    CombatStage stage = CombatStage::create();
    stage.actor().motion.loops = 1;
    stage.actor().rotation.y = 4000;
    stage.guard.sight.angle = 300;
    stage.facing = 300;
    combat::Context context = stage.context();
    context.sight.distance = 4000;
    uint8_t turning = 0;
    EXPECT_EQ(look_around(context, turning, 1024).value(), 0);
    EXPECT_EQ(stage.actor().rotation.y, 4300);
    EXPECT_EQ(stage.guard.sight.angle, 0);
    EXPECT_EQ(context.facing, 0);
    EXPECT_EQ(turning, 0);
    EXPECT_EQ(stage.random.calls, 0u);
}

// A running alarm keeps a waiting guard looking about and postpones the verdict, though a
// recognized target still rewrites the flags. The two special kinds set the alarm to 10
// themselves, from 0 as well as from 300, so at this step it counts as running for them.
TEST(Morvek2Search, WaitingWhileTheAlarmRunsLooksAbout) {
    // The target 5000 away: a far look-around with one draw, span 1024.
    struct Case {
        std::string name;
        int16_t kind;
        int16_t remaining;
        Visibility visibility;
        uint32_t flags;
        int16_t remaining_after;
        uint32_t flags_after;
    };
    // The flag write works on the low half. 0x8001 loses bits 0, 1 and 7 and gains bit 1, giving
    // 0x8002, which widened as a signed 16-bit value is 0xFFFF8002. Bits 16 and up are not kept:
    // 0x00040081 becomes 0x00000002.
    const std::vector<Case> cases = {
        {"looks about", morvek_test::kCombatBladeKind, 40, Visibility::Hidden, 0x00040083, 40, 0x00040083},
        {"recognized: bit 1, bit 18 lost", morvek_test::kCombatBladeKind, 40, Visibility::Recognized, 0x00040081, 40,
         0x00000002},
        {"recognized: bit 15 copied up", morvek_test::kCombatBladeKind, 40, Visibility::Recognized, 0x00008001, 40,
         0xFFFF8002},
        {"kind 0xE0 holds the alarm at 10", 0xE0, 0, Visibility::Hidden, 0x00000001, 10, 0x00000001},
        {"kind 0xE9 too", 0xE9, 300, Visibility::Hidden, 0x00000001, 10, 0x00000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(c.kind, 5000);
        stage.actor().motion.loops = 1;
        stage.actor().flags = c.flags;
        stage.visibility = c.visibility;
        stage.random = random::Random(seed_where({draw::bit16()}));
        combat::Context context = stage.context();
        Waiting waiting{0, 120};
        int16_t remaining = c.remaining;
        EXPECT_EQ(waiting.update(context, remaining, true).value(), search_press(0x0020));
        // The first byte is the turn count, 1024 / 16 + 1 = 65. The second, aligning, falls from
        // 120 to 0, so facing the target has to count anew after the alarm.
        EXPECT_EQ(waiting, (Waiting{65, 0}));
        EXPECT_EQ(remaining, c.remaining_after);
        EXPECT_EQ(context.flags, c.flags_after);
        EXPECT_EQ(stage.random.calls, 1u);
    }
}

// With the alarm at 0 the verdict decides. Unchanged and Recognized keep the guard waiting with
// its two counters as they were, while Hidden, Unnoticed and Suspicious finish the search and
// reset them. Unchanged is the one verdict here that writes no flags.
TEST(Morvek2Search, WaitingAfterTheAlarmDecidesByTheVerdict) {
    // Every flags write is 16-bit: bits 0, 1 and 7 replaced, bit 15 copied up.
    struct Case {
        std::string name;
        Visibility visibility;
        uint32_t flags;
        uint32_t flags_after;
        bool finished;
    };
    // In the last row the top half 0x7FFF does not survive: the low half 0x8082 loses bits 1 and
    // 7, gains bit 0 and becomes 0x8001, and its sign fills the top half with 0xFFFF.
    const std::vector<Case> cases = {
        {"unchanged: waits, flags as they were", Visibility::Unchanged, 0x00048083, 0x00048083, false},
        {"recognized: bit 1, waits", Visibility::Recognized, 0x00040081, 0x00000002, false},
        {"recognized with bit 15", Visibility::Recognized, 0x00008081, 0xFFFF8002, false},
        {"hidden: cleared, finishes", Visibility::Hidden, 0x00040083, 0x00000000, true},
        {"unnoticed: cleared, finishes", Visibility::Unnoticed, 0x00048002, 0xFFFF8000, true},
        {"suspicious: bit 0, finishes", Visibility::Suspicious, 0x00040082, 0x00000001, true},
        {"suspicious with bit 15", Visibility::Suspicious, 0x7FFF8082, 0xFFFF8001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create();
        stage.actor().flags = c.flags;
        stage.visibility = c.visibility;
        combat::Context context = stage.context();
        Waiting waiting{5, 6};
        int16_t remaining = 0;
        EXPECT_EQ(waiting.update(context, remaining, false).value(), search_press(0, c.finished));
        EXPECT_EQ(waiting, c.finished ? Waiting{} : (Waiting{5, 6}));
        EXPECT_EQ(context.flags, c.flags_after);
        EXPECT_EQ(remaining, 0);
        EXPECT_EQ(stage.random.calls, 0u);
    }
}

TEST(Morvek2Search, FinishingPutsTheWeaponAway) {
    for (const uint32_t out : {0x40u, 0u}) {
        SCOPED_TRACE(out);
        CombatStage stage = CombatStage::create();
        // With 0x40 in the flags the finish changes the motion to 1793, which has to be in the
        // registry to be found, so an entry is added that leads to the walk clip.
        stage.resources.registry.motions.push_back({1793, morvek_test::kWalkClip});
        stage.actor().flags = out;
        stage.visibility = Visibility::Hidden;
        const int16_t before = stage.actor().motion.action;
        combat::Context context = stage.context();
        Waiting waiting{};
        int16_t remaining = 0;
        EXPECT_EQ(waiting.update(context, remaining, false).value(), search_press(0, true));
        EXPECT_EQ(stage.actor().motion.action, out ? 1793 : before);
    }
}

TEST(Morvek2Search, WaitingFacesTheTargetForAtMostTwoHundredFiftyFrames) {
    // The target 1000 to the right at turn speed 16 never comes round: 250
    // frames of Right, then the verdict.
    CombatStage stage = CombatStage::create();
    stage.guard.sight.angle = 1000;
    stage.visibility = Visibility::Hidden;
    Waiting waiting{};
    int16_t remaining = 0;
    for (int frame = 1; frame <= 250; ++frame) {
        // The context is rebuilt each frame, but nothing applies the pressed turn, so the angle
        // stays at 1000 and only the counter can end the facing.
        combat::Context context = stage.context();
        ASSERT_EQ(waiting.update(context, remaining, true).value(), search_press(0x0020)) << frame;
        ASSERT_EQ(waiting.aligning, frame);
    }
    combat::Context context = stage.context();
    EXPECT_EQ(waiting.update(context, remaining, true).value(), search_press(0, true));
    EXPECT_EQ(waiting, Waiting{});

    // Nearly ahead the turn is pressed without the walk; once ahead the
    // verdict comes at once.
    struct Case {
        std::string name;
        int16_t angle;
        bool face;
        Step step;
        uint8_t aligning_after;
    };
    // At 40 off the turn is still pressed; at 20 it is not, although the frame is counted. The
    // verdict used is Unchanged because a finishing one would reset aligning and hide the count.
    for (const Case& c : {Case{"the walk dropped", 40, true, search_press(0x0020), 1},
                          Case{"ahead: the verdict", 20, true, search_press(0), 1},
                          Case{"without face no turn", 1000, false, search_press(0), 0}}) {
        SCOPED_TRACE(c.name);
        CombatStage ahead = CombatStage::create();
        ahead.guard.sight.angle = c.angle;
        ahead.visibility = Visibility::Unchanged;
        Waiting aligning{};
        combat::Context facing = ahead.context();
        EXPECT_EQ(aligning.update(facing, remaining, c.face).value(), c.step);
        EXPECT_EQ(aligning.aligning, c.aligning_after);
    }
}

// Recognition comes before the alarm's own rule: remaining is 1, which otherwise forces a look,
// yet the pursuit keeps its phase and presses nothing.
TEST(Morvek2Search, PursuitFreezesOnARecognisedTarget) {
    CombatStage stage = CombatStage::create();
    stage.actor().flags = 0xFFFF0081;
    stage.visibility = Visibility::Recognized;
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    terrain::Cursor cursor;
    Pursuit pursuit{phase::Following{false, 40}, {1, 2, 3}};
    int16_t remaining = 1;
    combat::Context context = stage.context();
    EXPECT_EQ(pursuit.update(context, remaining, floor, cursor).value(), Step{});
    // This write differs from the waiting guard's. Bit 0 gives way to bit 1, but bit 7 and the top
    // half stay; a widened 16-bit write would have left zeros above, as bit 15 is clear.
    EXPECT_EQ(context.flags, 0xFFFF0082);
    EXPECT_EQ(pursuit, (Pursuit{phase::Following{false, 40}, {1, 2, 3}}));
}

TEST(Morvek2Search, PursuitFollowsTheLastSighting) {
    // The guard at the origin faces +z at turn speed 16; the target is far
    // (5000) and the guard looks about by turns (bit 20). `d` is the
    // destination's offset.
    struct Case {
        std::string name;
        Vector3<int32_t> d;
        uint32_t flags;
        int16_t elapsed;
        std::vector<Draw> draws;
        uint16_t buttons;
        PursuitPhase after;
    };
    // Elapsed counts the frames on the way. When it stands at 151 the pursuit goes over to Looking
    // but still walks in that frame, so the look starts at {0, 0}. Negative y is up: a destination
    // more than 5000 above, or more than 2000 below and within 3500, starts the look in the same
    // frame. Looking{1, 33} then holds one frame counted and a turn of 512 / 16 + 1.
    const std::vector<Case> cases = {
        {"walks on ahead", {0, 0, 5000}, kLooksAbout, 0, {}, 0x0010, phase::Following{false, 1}},
        {"turns toward it", {5000, 0, 0}, kLooksAbout, 7, {}, 0x0020, phase::Following{false, 8}},
        {"Up with the turn at 0x8000", {5000, 0, 0}, kLooksAbout | 0x8000, 7, {}, 0x0030,
         phase::Following{false, 8}},
        {"Up with the turn at 0x40000", {5000, 0, 0}, kLooksAbout | 0x40000, 7, {}, 0x0030,
         phase::Following{false, 8}},
        {"151 frames go on", {0, 0, 5000}, kLooksAbout, 150, {}, 0x0010, phase::Following{false, 151}},
        {"then it looks about", {0, 0, 5000}, kLooksAbout, 151, {}, 0x0010, phase::Looking{0, 0}},
        {"500 along one axis is not there", {0, 0, 500}, kLooksAbout, 0, {}, 0x0010, phase::Following{false, 1}},
        {"5000 above and far goes on", {0, -5000, 5000}, kLooksAbout, 0, {}, 0x0010, phase::Following{false, 1}},
        {"5001 above: it looks about", {0, -5001, 5000}, kLooksAbout, 9, {draw::bit16()}, 0x0020,
         phase::Looking{1, 33}},
        {"2001 below within 3500: looks", {0, 2001, 3400}, kLooksAbout, 9, {draw::bit16(false)}, 0x0080,
         phase::Looking{1, 33}},
        {"2001 below beyond 3500 goes on", {0, 2001, 3600}, kLooksAbout, 0, {}, 0x0010, phase::Following{false, 1}},
        {"2000 below within 3500 goes on", {0, 2000, 3400}, kLooksAbout, 0, {}, 0x0010,
         phase::Following{false, 1}},
    };
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 5000);
        stage.actor().flags = c.flags | 0x2;  // searching: no quick turns at edges
        stage.actor().motion.loops = 1;
        stage.guard.sight.destination = c.d;
        stage.random = random::Random(seed_where(c.draws));
        terrain::Cursor cursor;
        Pursuit pursuit{phase::Following{false, c.elapsed}, {0, 0, 9000}};
        int16_t remaining = 100;
        combat::Context context = stage.context();
        const Step step = pursuit.update(context, remaining, floor, cursor).value();
        EXPECT_EQ(step.decision.buttons, c.buttons);
        EXPECT_FALSE(step.finished);
        EXPECT_EQ(pursuit.phase, c.after);
        EXPECT_EQ(stage.guard.sight.destination, c.d);
        EXPECT_EQ(stage.random.calls, c.draws.size());
    }
}

// On arrival, if no detour was made yet, the pursuit takes the offset from the guard to the
// remembered point and tries one axis only: X first, then Z if X is 0 or leads off the floor.
// Success restarts Following with the detour flag set and elapsed at 0. If neither axis works, the
// guard's own position becomes the destination and the look begins.
TEST(Morvek2Search, PursuitMakesOneDetourOnArrival) {
    // The guard at the origin stands on the destination (100, 0, 100); the
    // target was last known at (3000, 0, 4000), or as the case says.
    struct Case {
        std::string name;
        Collision floor;
        Vector3<int32_t> remembered;
        bool detour;
        Vector3<int32_t> destination_after;
        PursuitPhase after;
    };
    const Collision open = search_floor(-1000, -1000, 1000, 1000);
    const Collision x_wall = search_floor(-1000, -1000, 100, 1000);  // no floor from x 1000
    const Collision boxed = search_floor(-100, -100, 100, 100);     // none beyond 1000 either way
    const Vector3<int32_t> last{3000, 0, 4000};
    // The new destination keeps the guard's height, so a point remembered 3000 above gives {3000,
    // 0, 0}. When no detour is tried, because one was made or the point is 3001 above, the old
    // destination {100, 0, 100} stays.
    const std::vector<Case> cases = {
        {"along X on an open floor", open, last, false, {3000, 0, 0}, phase::Following{true, 0}},
        {"X blocked: along Z only", x_wall, last, false, {0, 0, 4000}, phase::Following{true, 0}},
        {"both blocked: its own spot", boxed, last, false, {0, 0, 0}, phase::Looking{0, 0}},
        {"both offsets 0: its own spot", open, {0, 0, 0}, false, {0, 0, 0}, phase::Looking{0, 0}},
        {"X 0: along Z", open, {0, 0, 4000}, false, {0, 0, 4000}, phase::Following{true, 0}},
        {"one detour only", open, last, true, {100, 0, 100}, phase::Looking{0, 0}},
        {"3001 above: none", open, {3000, -3001, 4000}, false, {100, 0, 100}, phase::Looking{0, 0}},
        {"3000 above: one", open, {3000, -3000, 4000}, false, {3000, 0, 0}, phase::Following{true, 0}},
        // 70000 along X is 4464 as 16 bits: off this floor.
        {"the X offset cut to 16 bits", x_wall, {70000, 0, 0}, false, {0, 0, 0}, phase::Looking{0, 0}},
        {"the cut offset moves the spot", open, {70000, 0, 0}, false, {4464, 0, 0}, phase::Following{true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 5000);
        stage.actor().flags = kLooksAbout;
        stage.guard.sight.destination = {100, 0, 100};
        terrain::Cursor cursor;
        Pursuit pursuit{phase::Following{c.detour, 0}, c.remembered};
        int16_t remaining = 100;
        combat::Context context = stage.context();
        const Result<Step> step = pursuit.update(context, remaining, c.floor, cursor);
        ASSERT_TRUE(step.ok()) << step.error();
        EXPECT_FALSE(step.value().finished);
        EXPECT_EQ(pursuit.phase, c.after);
        EXPECT_EQ(stage.guard.sight.destination, c.destination_after);
        EXPECT_EQ(stage.random.calls, 0u);
    }
}

TEST(Morvek2Search, PursuitDetourOverAnImportedStageFails) {
    // An imported grid whose cells name no surface: the map still gives the
    // floor, and traversal refuses; the error is passed on.
    CombatStage stage = CombatStage::create();
    stage.guard.sight.destination = {100, 0, 100};
    Collision imported = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
    for (auto& cell : imported.cells.edit()) cell.surfaces.clear();
    terrain::Cursor cursor;
    // The X offset of 400 is not 0, so the detour gets as far as probing the stage.
    Pursuit pursuit{phase::Following{false, 0}, {400, 0, 0}};
    int16_t remaining = 100;
    combat::Context context = stage.context();
    EXPECT_EQ(pursuit.update(context, remaining, imported, cursor).error(), "Missing Morvek 2 traversal surface");
}

// With one alarm frame left the pursuit looks about whatever its phase. Following enters the look
// at {0, 0} and ends the frame at {1, 0}; with no count left the held turn presses nothing.
// Waiting hands over its two bytes as elapsed and turning, and the look takes them from 7 and 9 to
// 8 and 8.
TEST(Morvek2Search, AlarmsLastFrameForcesTheLook) {
    // The target far, bit 20 set: a held turn shows the look's count.
    struct Case {
        std::string name;
        PursuitPhase before;
        int16_t remaining;
        PursuitPhase after;
        uint16_t buttons;
    };
    const std::vector<Case> cases = {
        {"following", phase::Following{true, 40}, 1, phase::Looking{1, 0}, 0},
        {"waiting keeps its two bytes", phase::Waiting{{7, 9}}, 1, phase::Looking{8, 8}, 0x0020},
        {"looking goes on", phase::Looking{7, 9}, 1, phase::Looking{8, 8}, 0x0020},
        {"not before the last frame", phase::Following{true, 40}, 2, phase::Following{true, 41}, 0x0010},
    };
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 5000);
        stage.actor().flags = kLooksAbout;
        stage.actor().pad.held = 0x0020;
        stage.guard.sight.destination = {0, 0, 5000};
        terrain::Cursor cursor;
        Pursuit pursuit{c.before, {}};
        int16_t remaining = c.remaining;
        combat::Context context = stage.context();
        EXPECT_EQ(pursuit.update(context, remaining, floor, cursor).value().decision.buttons, c.buttons);
        EXPECT_EQ(pursuit.phase, c.after);
        EXPECT_EQ(stage.random.calls, 0u);
    }
}

TEST(Morvek2Search, PursuitRunsFromFollowingToFinished) {
    // Arrived with its detour made, the guard looks about for 91 frames
    // (snapping onto its near target: no draws), waits, and finishes on a
    // hidden verdict with the alarm over.
    CombatStage stage = CombatStage::create();
    stage.actor().motion.loops = 1;
    stage.guard.sight.destination = {100, 0, 100};
    stage.visibility = Visibility::Hidden;
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    terrain::Cursor cursor;
    Pursuit pursuit{phase::Following{true, 12}, {300, 0, 400}};
    int16_t remaining = 0;
    auto frame = [&] {
        combat::Context context = stage.context();
        return pursuit.update(context, remaining, floor, cursor).value();
    };
    EXPECT_FALSE(frame().finished);
    EXPECT_EQ(pursuit.phase, PursuitPhase(phase::Looking{0, 0}));
    // Elapsed reaches 90 with the phase still Looking; the 91st look moves on to Waiting, and the
    // frame after it gives the verdict. With the arrival frame that makes 93 updates.
    for (uint8_t elapsed = 1; elapsed <= 90; ++elapsed) {
        ASSERT_FALSE(frame().finished);
        ASSERT_EQ(pursuit.phase, PursuitPhase(phase::Looking{elapsed, 0}));
    }
    EXPECT_FALSE(frame().finished);
    EXPECT_EQ(pursuit.phase, PursuitPhase(phase::Waiting{{0, 0}}));
    EXPECT_EQ(frame(), search_press(0, true));
    // Finishing resets the whole pursuit, detour flag and remembered point included, so a caller
    // has to supply a new point before searching again.
    EXPECT_EQ(pursuit, Pursuit{});
    EXPECT_EQ(stage.random.calls, 0u);
}

TEST(Morvek2Search, LookingHandsItsTurnToTheWait) {
    // The 91st frame turns (far target, bit 20): the new turn's count becomes
    // the wait's aligning.
    CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 5000);
    stage.actor().flags = kLooksAbout;
    stage.actor().motion.loops = 1;
    stage.random = random::Random(seed_where({draw::bit16()}));
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    terrain::Cursor cursor;
    // The pursuit looks about with a span of 512, so its turn count is 512 / 16 + 1 = 33, where a
    // waiting guard's own uses 1024 and gives 65. Carried over as aligning, the 33 counts against
    // the wait's limit of 250.
    Pursuit pursuit{phase::Looking{90, 0}, {}};
    int16_t remaining = 30;
    combat::Context context = stage.context();
    EXPECT_EQ(pursuit.update(context, remaining, floor, cursor).value(), search_press(0x0020));
    EXPECT_EQ(pursuit.phase, PursuitPhase(phase::Waiting{{0, 33}}));
    EXPECT_EQ(stage.random.calls, 1u);
}

// The saved state of three searching guards after an alarm: two pursuers
// and one waiting guard facing its target, their bodies as the crude mover
// keeps them, the alarm, the shared cursor and generator.
struct Searchers {
    std::array<Pursuit, 2> pursuits;
    Waiting waiting;
    std::array<Vector3<int32_t>, 3> positions;
    std::array<int16_t, 3> yaws;
    std::array<uint32_t, 3> flags;
    std::array<Vector3<int32_t>, 3> destinations;
    int16_t remaining = 0;
    terrain::Cursor cursor;
    random::Random random;

    // Names the fields for the codec. State that carries over between frames has to be both a
    // member and in this list, or a restored run could part from an unbroken one.
    MORVEK_FIELDS(pursuits, waiting, positions, yaws, flags, destinations, remaining, cursor, random)
};

TEST(Morvek2Search, ThreeSearchersRunTheSameTwiceAndFromASavedState) {
    // The target walks a slow circle-ish square; the verdict is hidden but
    // for a recognised spell and a suspicious one. Each frame the alarm
    // counts down, every guard decides, a crude mover turns it by its turn
    // speed and walks it 150 a frame toward its destination; a finished
    // search starts over toward where the target is now.
    const Collision floor = search_floor(-1000, -1000, 1000, 1000);
    // Plays the same script for the given number of frames and returns the log, the number of
    // draws and the finished searches. With save_at set, the state is encoded and decoded just
    // before that frame, and the result must not show it.
    auto run = [&](size_t frames, std::optional<size_t> save_at) {
        // The stages are work space: each frame loads them from s and copies the results back, so
        // they stay out of the saved state.
        std::vector<CombatStage> stages;
        for (int i = 0; i < 3; ++i) stages.push_back(CombatStage::create());
        Searchers s{};
        s.positions = {Vector3<int32_t>{-3000, 0, 0}, Vector3<int32_t>{3000, 0, -2000}, Vector3<int32_t>{0, 0, 4000}};
        s.yaws = {2048, 1024, 0};
        s.flags = {0x2, kLooksAbout | 0x8002, kLooksAbout | 0x2};
        s.destinations = {Vector3<int32_t>{6000, 0, 6000}, Vector3<int32_t>{-6000, 0, 5000}, Vector3<int32_t>{}};
        s.pursuits = {Pursuit{phase::Following{}, {7000, 0, 2000}}, Pursuit{phase::Following{}, {-2000, 0, -7000}}};
        s.remaining = 700;
        s.random = random::Random(11);
        morvek_assets::Bytes log;
        uint64_t finished = 0;
        for (size_t frame = 0; frame < frames; ++frame) {
            if (save_at && frame == *save_at)
                s = morvek_assets::codec::decode<Searchers>(morvek_assets::codec::encode(s)).value();
            // One round takes 400 frames: x rises from -5000 by 50 a frame, reaches 5000 at frame
            // 200 and goes back, while z jumps between 5000 and -3000 at each end.
            const auto t = int32_t(frame % 400);
            const Vector3<int32_t> target{t < 200 ? -5000 + 50 * t : 5000 - 50 * (t - 200), 0,
                                          t < 200 ? 5000 : -3000};
            const Visibility verdict = frame >= 300 && frame < 320   ? Visibility::Recognized
                                       : frame >= 800 && frame < 806 ? Visibility::Suspicious
                                                                     : Visibility::Hidden;
            if (frame == 900) s.remaining = 150;  // a second alarm
            // The alarm drops before the guards decide, so the starting 700 is seen as 699 in
            // frame 0, and the last alarm frame, with remaining at 1, is frame 698.
            if (s.remaining > 0) --s.remaining;
            for (size_t g = 0; g < 3; ++g) {
                CombatStage& stage = stages[g];
                actor::Actor& guard = stage.actor();
                guard.position = s.positions[g];
                guard.rotation.y = s.yaws[g];
                guard.flags = s.flags[g];
                guard.turn = int16_t(16 + 8 * g);
                guard.motion.loops = int16_t(1 + frame / 40);
                const int32_t dx = target.x - guard.position.x, dz = target.z - guard.position.z;
                stage.guard.sight.angle =
                    steering::direction(stage.resources.math, dx, dz, uint16_t(guard.rotation.y)).value();
                stage.guard.sight.distance = stage.resources.math.length({dx, 0, dz});
                stage.guard.sight.destination = s.destinations[g];
                stage.visibility = verdict;
                stage.facing = combat::magnitude(stage.guard.sight.angle);
                // The three guards share one generator. It is copied into the stage and taken back
                // after the update, so each guard draws where the one before stopped; without the
                // copy back they would repeat each other's numbers.
                stage.random = s.random;
                combat::Context context = stage.context();
                const Step step = g < 2 ? s.pursuits[g].update(context, s.remaining, floor, s.cursor).value()
                                        : s.waiting.update(context, s.remaining, true).value();
                s.random = stage.random;
                s.flags[g] = context.flags;
                s.yaws[g] = guard.rotation.y;
                s.destinations[g] = stage.guard.sight.destination;
                // A finished pursuit has already reset itself and lost its remembered point, so a
                // pursuer needs that as well as the new destination. The waiting guard has only
                // the destination.
                if (step.finished) {
                    ++finished;
                    s.destinations[g] = target;
                    if (g < 2) s.pursuits[g].remembered = target;
                }
                const uint16_t buttons = step.decision.buttons;
                // The mask keeps the yaw in 0 to 4095 in both directions: 4090 + 16 becomes 10,
                // and 10 - 16 becomes 4090.
                if (buttons & 0x0020) s.yaws[g] = int16_t((s.yaws[g] + guard.turn) & 0x0FFF);
                if (buttons & 0x0080) s.yaws[g] = int16_t((s.yaws[g] - guard.turn) & 0x0FFF);
                if (buttons & 0x0010) {
                    // Each axis moves by at most 150 and stops on the goal: from 100 toward 900
                    // gives 250, toward 180 gives 180.
                    const auto toward = [](int32_t from, int32_t to) { return from + std::clamp(to - from, -150, 150); };
                    s.positions[g] = {toward(s.positions[g].x, s.destinations[g].x), 0,
                                      toward(s.positions[g].z, s.destinations[g].z)};
                }
                log.push_back(uint8_t(buttons >> 8));
                log.push_back(uint8_t(buttons));
            }
        }
        // The final state joins the log, so a difference in a counter or position that never
        // changed a button is found as well.
        const morvek_assets::Bytes state = morvek_assets::codec::encode(s);
        log.insert(log.end(), state.begin(), state.end());
        return std::tuple{log, s.random.calls, finished};
    };
    const auto first = run(1200, std::nullopt);
    EXPECT_EQ(run(1200, std::nullopt), first);
    // Frame 600 lies within the first alarm, after the recognized spell and before the suspicious
    // one.
    EXPECT_EQ(run(1200, 600), first);
    // Two idle runs would be equal too, so these floors make sure that turns were drawn and
    // searches finished.
    EXPECT_GT(std::get<1>(first), 20u);
    EXPECT_GE(std::get<2>(first), 3u);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::search
