/*
 * Checks how actors move: walking, jumps, ledges, water, walls, the hook, patrols and the guard
 * pad. Most tests put an actor into an action, force the clip counters, map fields, contact bits
 * or terrain that lead to one branch, then call the handler directly and compare its answer, the
 * actor and the world's random, sound and effect records. A handler's answer is not yet carried
 * out, so a test that wants the next action enters it itself. The last tests drive whole pad
 * sequences through the world and compare saves, which holds the handlers to being deterministic.
 */
#include <gtest/gtest.h>

#include <set>

#include "assets/codec.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace clip = morvek_test::clip;
using namespace button;
using state::State;

// The hero is the player, alone in slot 0, standing on the flat floor.
struct Locomotion : ::testing::Test {
    ActorWorld world;
    size_t id = world.spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).value();

    Actor& a() { return world.actor(id); }
    // Enters an action directly, as control would.
    void SetUp() override {
        // Holstered, standing.
        a().attribute &= uint16_t(~kWeaponDrawn);
        enter(0x0000);
    }
    void enter(uint16_t action, uint8_t variant = 1) {
        auto ctx = world.context();
        ASSERT_TRUE(a().enter(ctx, action, variant).value());
    }
    // Latches the pad; handlers read the trigger from it.
    void press(uint16_t mask) { a().pad.update(mask); }
};

// ---------------------------------------------------------------------------
// Walking

TEST_F(Locomotion, BackingOffWithoutOwnClipTurnsLeftUntilRightIsHeld) {
    ASSERT_TRUE(world.step({{id, kDown}}).ok());
    EXPECT_EQ(code(a().motion.action), 0x0201);
    // Read after the step that entered 0x0201, so it is the base for the turning alone. Two
    // updates of Down turn two steps to the left, and one with Right takes one back, which leaves
    // a single step.
    const int16_t start = a().rotation[1];
    ASSERT_TRUE(world.step({{id, kDown}}).ok());
    ASSERT_TRUE(world.step({{id, kDown}}).ok());
    EXPECT_EQ(a().rotation[1], start - 2 * t::kTurnStep);
    ASSERT_TRUE(world.step({{id, kDown | kRight}}).ok());
    EXPECT_EQ(a().rotation[1], start - t::kTurnStep);
    ASSERT_TRUE(world.step({}).ok());
    EXPECT_EQ(code(a().motion.action), 0x0000);
}

// Bit 0x0400 at height 0 leads walk to its ledge attempt. The flat floor has no ledge to grab, so
// position and map height must read as before the call; anything left over would move the hero
// again on each update against the edge.
TEST_F(Locomotion, RunningIntoAnEdgeTestsTheLedgeHigherAndRestoresTheHeight) {
    enter(0x0200);
    a().attribute |= 0x0400;
    a().map.height = 0;
    const int32_t y = a().position.y;
    press(kUp);
    auto ctx = world.context();
    auto actx = world.action_context();
    const auto answer = a().walk(ctx, actx, kUp, 0, 0);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_TRUE(answer->keeps());
    EXPECT_EQ(a().position.y, y);
    EXPECT_EQ(a().map.height, 0);
}

TEST_F(Locomotion, RunTurnsByTheFullStepAndHalfWithAnOwnClip) {
    for (const bool own : {false, true}) {
        enter(0x0200);
        a().imported_moveset = own;
        a().motion_table = own ? std::vector<std::pair<int16_t, size_t>>{{0x0200, 0}}
                               : std::vector<std::pair<int16_t, size_t>>{};
        a().rotation[1] = 0;
        press(kUp | kRight);
        auto ctx = world.context();
        auto actx = world.action_context();
        ASSERT_TRUE(a().walk(ctx, actx, kUp | kRight, 0, 0).ok());
        EXPECT_EQ(a().rotation[1], own ? t::kTurnStep / 2 : t::kTurnStep) << own;
    }
}

// ---------------------------------------------------------------------------
// Jumps

TEST_F(Locomotion, JumpForwardStartsAtTheCollisionCentreAndArcs) {
    a().rotation[1] = 0;
    // Nonzero leftovers in all three components show that start_jump replaces the velocity and
    // does not add to it. The vertical part becomes 0; jump supplies it later from the clip's
    // count.
    a().velocity = {7, 9, 11};
    press(kUp | kCross);
    const uint64_t before = world.random.calls;
    auto ctx = world.context();
    auto actx = world.action_context();
    const Answer answer = a().start_jump(ctx, actx, kUp, 1234, 2345);
    EXPECT_EQ(answer, (Answer{0x0902, 0}));
    // smoke_burst of 8 puffs with a spread: four draws each.
    EXPECT_EQ(world.random.calls - before, 32u);
    EXPECT_EQ(a().position.x, 1234);
    EXPECT_EQ(a().position.z, 2345);
    EXPECT_EQ(a().velocity[1], 0);
    const auto forward = world.math.velocity(0, 100, 0);
    EXPECT_EQ(a().velocity[0], forward.x);
    EXPECT_EQ(a().velocity[2], forward.z);

    // start_jump has only answered so far, so the jump is entered by hand. Clearing the attribute
    // takes away the contact bits that would make jump land.
    enter(0x0902, 0);
    a().attribute = 0;
    press(0);
    // Negative Y is up. The three samples lie on 20 * (count - 10): -180 on count 1, 0 at the top
    // on count 10, 100 on the way down on count 15.
    for (const auto& [count, vy] : std::vector<std::pair<int16_t, int16_t>>{{1, -180}, {10, 0}, {15, 100}}) {
        a().motion.count = count;
        ASSERT_TRUE(a().jump(ctx, actx, 0).ok());
        EXPECT_EQ(a().velocity[1], vy) << count;
    }
}

// A step is taken whole or not at all, and reaching the limit is allowed: -90 - 10 = -100 is kept,
// while -91 - 10 = -101 would pass it, so -91 stands and is not cut to -100.
TEST_F(Locomotion, AirControlDiscardsAStepThatWouldPassOneHundred) {
    enter(0x0902, 0);
    a().attribute = 0;
    a().rotation[1] = 0;
    a().motion.count = 3;
    press(kUp);
    auto ctx = world.context();
    auto actx = world.action_context();
    const int16_t step = world.math.velocity(0, 10, 0).z;
    ASSERT_EQ(step, -10);
    a().velocity = {0, 0, -91};
    ASSERT_TRUE(a().jump(ctx, actx, kUp).ok());
    EXPECT_EQ(a().velocity[2], -91) << "a step to -101 is discarded whole";
    a().velocity = {0, 0, -90};
    ASSERT_TRUE(a().jump(ctx, actx, kUp).ok());
    EXPECT_EQ(a().velocity[2], -100);
}

// In the classic scheme count 10 still jumps and 11 is too late. In the guard scheme the player's
// jump is the long one: count 11 still jumps, and at a speed of 150 instead of 127.
TEST_F(Locomotion, RunningJumpOnlyWithinTheDashWindowUnlessLong) {
    auto ctx = world.context();
    auto actx = world.action_context();
    for (const auto& [count, circle, jumps] :
         std::vector<std::tuple<int16_t, input::CircleAction, bool>>{{10, input::CircleAction::Crouch, true},
                                                                     {11, input::CircleAction::Crouch, false},
                                                                     {11, input::CircleAction::Guard, true}}) {
        enter(0x0607);
        a().motion.count = count;
        world.intelligence.circle_action = circle;
        world.intelligence.voices.clear();
        const Answer answer = a().start_jump(ctx, actx, 0, 0, 0);
        EXPECT_EQ(!answer.keeps(), jumps) << count;
        std::vector<int16_t> voices;
        for (const auto& v : world.intelligence.voices) voices.push_back(v.sound);
        if (jumps) {
            EXPECT_EQ(answer, (Answer{0x0906, 0}));
            const int32_t speed = circle == input::CircleAction::Guard ? 150 : 127;
            // The factor carries 12 fraction bits, so 4096 means 1: (4096 * -150) >> 12 = -150.
            // The shift rounds a negative product downwards, where a division would round towards
            // zero, so the expected value has to be built the same way as the handler's.
            EXPECT_EQ(a().velocity[2], int16_t((world.math.pair(a().rotation[1]).second * -speed) >> 12));
            // The player's own cue first, then the one every actor gets.
            EXPECT_EQ(voices, (std::vector<int16_t>{72, 23})) << count;
        } else {
            EXPECT_TRUE(voices.empty()) << count;
        }
    }
}

TEST_F(Locomotion, RunningJumpOfAnotherActorIsShortAndCuesOnlyItsJump) {
    const size_t guard = world.spawn(t::kGuardKind, {t::kFloorX, 0, 6000}).value();
    Actor& g = world.actor(guard);
    auto ctx = world.context();
    auto actx = world.action_context();
    world.intelligence.circle_action = input::CircleAction::Guard;
    ASSERT_TRUE(g.enter(ctx, 0x0607, 1).value());
    world.intelligence.voices.clear();
    // Count 11 in the guard scheme is enough for the player, so the refusal shows that the wider
    // window depends on who jumps.
    g.motion.count = 11;
    EXPECT_TRUE(g.start_jump(ctx, actx, 0, 0, 0).keeps()) << "the long form is the player's";
    g.motion.count = 4;
    g.rotation[1] = 0x0400;
    EXPECT_EQ(g.start_jump(ctx, actx, 0, 0, 0), (Answer{0x0906, 0}));
    EXPECT_EQ(g.velocity[0], int16_t((world.math.pair(0x0400).first * -127) >> 12));
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    EXPECT_EQ(world.intelligence.voices[0].sound, 23);
    EXPECT_EQ(world.intelligence.voices[0].actor, guard);
}

TEST_F(Locomotion, LandingOnTheFloorOrFallingFurther) {
    auto ctx = world.context();
    auto actx = world.action_context();
    enter(0x0902, 0);
    a().attribute = kMetFloor;
    a().motion.count = 5;
    a().position.y = 0;  // the floor is at 0
    EXPECT_EQ(a().jump(ctx, actx, 0).value(), (Answer{0x0804, 0}));
    // The contact bit alone does not make a landing. The first call only answered, so the hero is
    // still in the jump and the same contact can be tried 500 above the floor: jump then enters
    // the fall 0x0803 itself and answers keep.
    a().position.y = -500;
    EXPECT_TRUE(a().jump(ctx, actx, 0).value().keeps());
    EXPECT_EQ(code(a().motion.action), 0x0803);
    ASSERT_FALSE(world.effects.rumbles.empty());
    EXPECT_EQ(world.effects.rumbles.back().action, effects::RumbleAction::JumpCollision);
}

// ---------------------------------------------------------------------------
// Ledges

struct Ledges : Locomotion {
    void SetUp() override {
        Locomotion::SetUp();
        world.use_terrain(t::ledge_terrain(-2000));
        a().position = {1200, 0, 5200};
        a().rotation[1] = 0;
        a().map.height = 1;
    }
};

TEST_F(Ledges, ProbeTellsALedgeUpToFourHundred) {
    auto ctx = world.context();
    // The probe point is 2,200 above the feet: H = 200 - y over the block.
    for (const auto& [y, ledge] :
         std::vector<std::pair<int32_t, bool>>{{-200, true}, {-201, false}, {300, false}}) {
        // For y = -200 the point is at -2400, 400 above the block's top at -2000, the largest
        // distance that still counts as a ledge. For y = 300 it is at -1900, already below the
        // top, and the probe reports no floor.
        const int32_t h = a().hang_probe(1200, 5200, ctx, 0, 450, y - 2200).value();
        if (y == 300) {
            EXPECT_EQ(h, terrain::kNoFloor);
        }
        if (y == -200) {
            EXPECT_EQ(h, 400);
        }
        if (y == -201) {
            EXPECT_EQ(h, 401);
        }
        a().position.y = y;
        a().status = State::Jump;
        a().motion.action = 0x0902;
        EXPECT_EQ(a().hang_check(ctx).value(), ledge) << y;
        if (ledge) {
            EXPECT_EQ(code(a().motion.action), 0x0A01);
        }
        a().position = {1200, 0, 5200};
    }
}

// A quarter turn is 0x0400 and the yaw goes to the nearest: 0x0180 lies below the half way mark of
// 0x0200 and falls to 0, 0x0280 rises to 0x0400. 0x0100 is no quarter either, but its low byte is
// zero and it stays. At y = -150 the ledge is 350 away, within reach.
TEST_F(Ledges, GrabSnapsTheYawToAQuarterUnlessItsLowByteIsZero) {
    for (const auto& [yaw, snapped] :
         std::vector<std::pair<int16_t, int16_t>>{{0x0100, 0x0100}, {0x0180, 0x0000}, {0x0280, 0x0400}}) {
        a().position = {1200, -150, 5200};
        a().rotation[1] = yaw;
        a().status = State::Jump;
        a().motion.action = 0x0902;
        auto ctx = world.context();
        ASSERT_TRUE(a().hang_check(ctx).value()) << yaw;
        EXPECT_EQ(a().rotation[1], snapped) << yaw;
        EXPECT_EQ(world.effects.sounds.back().second, 27);
    }
}

TEST_F(Ledges, LettingGoDropsFromTheFirstHeightWithoutALedge) {
    a().position = {1200, -150, 5200};
    a().status = State::Jump;
    a().motion.action = 0x0902;
    auto ctx = world.context();
    ASSERT_TRUE(a().hang_check(ctx).value());
    enter(0x0A00);
    const int32_t y0 = a().position.y;
    press(kDown);
    const auto answer = a().hang(ctx, kDown, world.player);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, (Answer{0x0803, 0}));
    // Hanging, the feet are below the ground beside the block: the first
    // step down already finds no ledge.
    EXPECT_EQ(a().position.y, y0 + 100);
    EXPECT_EQ(a().velocity[1], 0);
}

// The release goes down in steps of 100 and looks for a ledge at each. After 4096 tries that all
// find one, it ends with an error instead of running on, 4096 * 100 = 409600 further down. The
// position is not put back on that failure.
TEST_F(Ledges, ReleaseFailsAfterFourThousandAndNinetySixLedges) {
    world.use_terrain(t::release_terrain());
    a().position = {1200, -90000, 5200};
    a().rotation[1] = 0x0400;
    enter(0x0A00);
    a().map.height = 1;
    auto ctx = world.context();
    const auto answer = a().hang(ctx, kDown, world.player);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Ledge release exceeded map bounds");
    // The last try stood 409,600 below the start; the grab moved it by less
    // than a step.
    EXPECT_LT(std::abs(a().position.y - (-90000 + 409600)), 200);
}

// ---------------------------------------------------------------------------
// Water

TEST_F(Locomotion, EnteringWaterSetsTheAlertByDifficultyAndDrownsTheHelpless) {
    // Health 0 changes the action alone: the alert still rises to 300 and the splashes and draws
    // stay the same. ignore_player keeps the alert at 0 even on Hard.
    struct Case {
        ai::Difficulty difficulty;
        bool ignore;
        int16_t health;
        int32_t alert;
        uint16_t action;
    };
    for (const Case& c : std::vector<Case>{{ai::Difficulty::Hard, false, 100, 600, 0x0300},
                                           {ai::Difficulty::Normal, false, 100, 300, 0x0300},
                                           {ai::Difficulty::Hard, true, 100, 0, 0x0300},
                                           {ai::Difficulty::Normal, false, 0, 300, 0x1108}}) {
        ActorWorld w;
        const size_t hero = w.spawn(t::kHeroKind, {t::kWaterX, 0, 3000}).value();
        Actor& h = w.actor(hero);
        h.map.height = 0;
        h.map.attributes = t::kWaterAttribute;
        h.health = c.health;
        w.intelligence.difficulty = c.difficulty;
        w.intelligence.ignore_player = c.ignore;
        w.intelligence.action_halt = ai::Halt::Nearby;
        const uint64_t before = w.random.calls;
        auto ctx = w.context();
        auto actx = w.action_context();
        ASSERT_TRUE(h.swim_check(ctx, actx).value());
        // Eighty draws for the twenty splashes counted below come to four for each. Any change in
        // that number would shift the random values drawn after the plunge.
        EXPECT_EQ(w.random.calls - before, 80u);
        EXPECT_EQ(w.intelligence.alert, c.alert);
        EXPECT_EQ(w.intelligence.action_halt, ai::Halt::Off);
        EXPECT_EQ(code(h.motion.action), c.action);
        EXPECT_EQ(w.camera.mode, 8);
        EXPECT_EQ(w.effects.sounds.back().second, 22);
        size_t splashes = 0;
        for (const auto& slot : w.effects.slots)
            if (slot && std::holds_alternative<effects::splash::Splash>(*slot)) ++splashes;
        EXPECT_EQ(splashes, 20u);
    }
}

TEST_F(Locomotion, AnActorWithoutATreadingClipDrowns) {
    const size_t bird = world.spawn(t::kBirdKind, {t::kWaterX, 0, 3000}).value();
    Actor& b = world.actor(bird);
    b.map.height = 0;
    b.map.attributes = t::kWaterAttribute;
    auto ctx = world.context();
    auto actx = world.action_context();
    ASSERT_TRUE(b.swim_check(ctx, actx).value());
    EXPECT_EQ(b.health, 0);
}

TEST_F(Locomotion, SwimmingBackIntoAnEdgeUndoesTheMove) {
    enter(0x0302);
    a().map.height = 0;
    a().map.attributes = t::kWaterAttribute;
    a().map.higher = 3;
    a().status = State::Swim;
    // swim takes the velocity as already added to the position, so undoing the move means
    // subtracting it: X goes back by 12 and Z rises by 7. The velocity is then cleared, or the
    // same move would be made again.
    a().velocity = {12, 0, -7};
    const auto at = a().position;
    press(kDown);
    auto ctx = world.context();
    auto actx = world.action_context();
    ASSERT_TRUE(a().swim(ctx, actx, kDown).value().keeps());
    EXPECT_EQ(a().position.x, at.x - 12);
    EXPECT_EQ(a().position.z, at.z + 7);
    EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Walls

struct Corner : Locomotion {
    void SetUp() override {
        Locomotion::SetUp();
        enter(0x0C00);
        a().motion.count = 3;
        // A loop counter of -1 goes with standing at the wall, the state that a slide also returns
        // to when it steps back at a bend.
        a().motion.loops = -1;
        a().motion.pose.rotations[0].y = 0x0800;  // q = 2
    }
    Answer throw_with(uint8_t item, uint8_t camera) {
        auto actx = world.action_context();
        // Item and camera are the two conditions varied here; Circle stays held to remain at the
        // wall and Triangle asks for the throw. Only the start is answered: the item leaves the
        // inventory when the finished throw comes back through wall.
        actx.selected_item = item;
        world.camera.mode = camera;
        a().pad.held = kCircle;
        a().pad.trigger = kTriangle;
        auto ctx = world.context();
        return a().wall(ctx, actx, kCircle, 0).value();
    }
};

TEST_F(Corner, ThrowStartsOnlyWithItsItemsAndCameraStates) {
    for (const uint8_t item : {2, 4, 5, 7}) {
        EXPECT_EQ(throw_with(item, 6), (Answer{0x0C03, 1})) << int(item);
        EXPECT_EQ(throw_with(item, 7), (Answer{0x0C04, 1})) << int(item);
    }
    for (const uint8_t item : {0, 1, 3, 6, 8}) {
        world.effects.sounds.clear();
        EXPECT_TRUE(throw_with(item, 6).keeps()) << int(item);
        ASSERT_EQ(world.effects.sounds.size(), 1u);
        EXPECT_EQ(world.effects.sounds[0].second, 12);
    }
    // Camera state 9 needs the wall on the other side.
    world.effects.sounds.clear();
    EXPECT_TRUE(throw_with(2, 9).keeps());
}

TEST_F(Corner, FinishedThrowTakesTheLatchedItemAfterTheThrow) {
    ASSERT_EQ(throw_with(4, 6), (Answer{0x0C03, 1}));
    enter(0x0C03);
    a().inventory[4] = 3;
    a().motion.count = 0;
    a().motion.loops = 1;
    auto ctx = world.context();
    // Nothing here selects item 4 again: wall uses the kind it latched when the throw began, so a
    // change of selection during the throw cannot change what leaves the inventory.
    auto actx = world.action_context();
    EXPECT_EQ(a().wall(ctx, actx, kCircle, 0).value(), (Answer{0x0C00, 1}));
    EXPECT_EQ(a().inventory[4], 2);

    // The hero is still in 0x0C03 with its clip finished, as the answer was not entered. Without a
    // latched kind the call must fail before it touches the inventory.
    world.items.wall_kind.reset();
    const auto missing = a().wall(ctx, actx, kCircle, 0);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing latched wall item");
    EXPECT_EQ(a().inventory[4], 2);
}

TEST_F(Corner, ThrowOfAKindThatCannotRollKeepsTheItem) {
    enter(0x0C04);
    a().motion.count = 0;
    a().motion.loops = 1;
    struct Case {
        items::kind::Kind kind;
        const char* error;  // none: thrown
        uint8_t left;
        size_t made;
    };
    const Case cases[] = {
        {items::kind::Kind::Medicine, "Rolling item Medicine is not implemented yet", 3, 0},
        {items::kind::Kind::Shuriken, "Rolling item Shuriken is not implemented yet", 3, 0},
        {items::kind::Kind::SmokeBomb, nullptr, 2, 1},
        {items::kind::Kind::Caltrops, nullptr, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        // A refusal has to come before anything is written. The copy lets the failing kinds be
        // checked for an unchanged item table and counts the new items for the others: one for the
        // smoke bomb, five for the caltrops, though the inventory drops by a single item in both
        // cases.
        const items::Items before = world.items;
        world.items.wall_kind = c.kind;
        a().inventory[size_t(c.kind)] = 3;
        auto ctx = world.context();
        auto actx = world.action_context();
        const auto thrown = a().wall(ctx, actx, kCircle, 0);
        if (c.error) {
            ASSERT_FALSE(thrown.ok());
            EXPECT_EQ(thrown.error(), c.error);
            EXPECT_EQ(world.items.items, before.items);
        } else {
            ASSERT_TRUE(thrown.ok());
            size_t made = 0;
            for (size_t s = 0; s < items::kSlots; ++s)
                made += world.items.items[s].behavior != before.items[s].behavior;
            EXPECT_EQ(made, c.made);
            enter(0x0C04);
            a().motion.count = 0;
            a().motion.loops = 1;
        }
        EXPECT_EQ(a().inventory[size_t(c.kind)], c.left);
    }
}

// The hero at a wall on its -x side: the block of ledge_terrain west of
// x 1000. Beside it the probe walls off the two -x corners (wall angle
// 0x0500 in the world's tables); from z 5400 down the block also runs across
// the -z corners, so the wall bends there.
struct AtWall : Locomotion {
    // 7000 lies along the straight part of the wall and 5300 below the 5400 where it bends, so a
    // step of 30 cannot carry the hero from one case into the other.
    static constexpr int32_t kAlong = 7000;
    static constexpr int32_t kBend = 5300;
    static constexpr uint16_t kAngle = 0x0500;
    void SetUp() override {
        Locomotion::SetUp();
        world.use_terrain(t::ledge_terrain(-2000));
        place(kAlong);
    }
    void place(int32_t z) {
        a().position = {1200, 0, z};
        a().map.attributes = 0;
        a().map.height = 0;
    }
    // A slide under way along the wall: yaw + root yaw is the wall angle and
    // the wall's quadrant q is 2.
    // Enters `action` afresh, whatever plays now.
    void restart(uint16_t action) {
        // Passing through 0x0000 makes the second entry a change of action even when the same one
        // is playing. Only that entry must report true; the first may find the hero standing
        // already.
        auto ctx = world.context();
        ASSERT_TRUE(a().enter(ctx, 0x0000, 1).ok());
        ASSERT_TRUE(a().enter(ctx, action, 1).value());
    }
    void slide(uint16_t action) {
        restart(action);
        // -0x0300 + 0x0800 = 0x0500, which is kAngle. Changing one of the two alone would put the
        // slide out of line with the wall.
        a().rotation[1] = -0x0300;
        a().motion.pose.rotations[0].y = 0x0800;
        a().motion.count = 3;
        a().motion.loops = 0;
    }
    Result<Answer> wall(uint16_t held) {
        a().pad.held = held;
        a().pad.trigger = 0;
        auto ctx = world.context();
        auto actx = world.action_context();
        return a().wall(ctx, actx, held, 0);
    }
};

// The step is 30 units in the actor's own frame: Right and Left go sideways, Down goes backwards,
// and Up would press into the wall and moves nothing. Letting go of Circle answers 0x0000, but the
// step for Right is still made in that update.
TEST_F(AtWall, SlidingStepsAlongTheWallInTheHeldDirection) {
    struct Case {
        uint16_t action;
        uint16_t held;
        std::optional<Answer> answer;  // nothing: keeps
        uint16_t after;
        std::array<int16_t, 2> step;  // (forward, side) at the yaw
    };
    const Case cases[] = {
        {0x0C01, kCircle | kRight, {}, 0x0C01, {0, -30}},
        {0x0C01, kCircle | kLeft, {}, 0x0C02, {0, 30}},   // the other slide replaces it
        {0x0C02, kCircle | kDown, {}, 0x0C02, {-30, 0}},
        {0x0C01, kCircle | kUp, {}, 0x0C01, {0, 0}},      // into the wall: nothing
        {0x0C01, kCircle, Answer{0x0C00, 1}, 0x0C01, {0, 0}},
        {0x0C01, kRight, Answer{0x0000, 1}, 0x0C01, {0, -30}},  // Circle released
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.action << " " << c.held);
        place(kAlong);
        slide(c.action);
        a().velocity = {5, 0, 5};
        const auto answer = wall(c.held);
        ASSERT_TRUE(answer.ok()) << answer.error();
        if (c.answer)
            EXPECT_EQ(*answer, *c.answer);
        else
            EXPECT_TRUE(answer->keeps());
        EXPECT_EQ(code(a().motion.action), c.after);
        const auto v = world.math.velocity(-0x0300, c.step[0], c.step[1]);
        EXPECT_EQ(a().position.x, 1200 + v.x);
        EXPECT_EQ(a().position.z, kAlong + v.z);
        if (c.step != std::array<int16_t, 2>{0, 0}) {
            EXPECT_NE(v.x | v.z, 0);
            EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{0, 0, 0})) << "the step was applied directly";
        }
    }
}

TEST_F(AtWall, AtABendTheSlideStepsBackOrLetsGoAlongTheQuadrant) {
    // Right (u 1) is not the wall's quadrant: the step is undone and the
    // actor stands at the wall.
    place(kBend);
    slide(0x0C01);
    // Starts at 0, so the full mask found afterwards must have been written on the way back to the
    // wall.
    a().motion.mask = 0;
    ASSERT_TRUE(wall(kCircle | kRight).value().keeps());
    EXPECT_EQ(a().position.x, 1200);
    EXPECT_EQ(a().position.z, kBend);
    EXPECT_EQ(code(a().motion.action), 0x0C00);
    EXPECT_EQ(a().motion.loops, -1);
    EXPECT_EQ(a().motion.mask, 0x7FFFu);

    // Down (u 2) is the quadrant: the actor lets go although Circle is held,
    // keeping the step.
    place(kBend);
    slide(0x0C02);
    EXPECT_EQ(wall(kCircle | kDown).value(), (Answer{0x0000, 1}));
    const auto v = world.math.velocity(-0x0300, -30, 0);
    EXPECT_EQ(a().position.x, 1200 + v.x);
    EXPECT_EQ(a().position.z, kBend + v.z);
    EXPECT_EQ(a().motion.mask, 0x7FFFu);
}

TEST_F(AtWall, TurningInWritesTheWantedFirstKeysIntoAnOwnCopyOfTheClips) {
    struct Case {
        int16_t yaw;
        int16_t turn;   // the wanted root turn e
        int16_t twist;  // bone 2's wanted Y
        int16_t after;  // the yaw after this update
    };
    // Three updates of turning in left (c = -4): the yaw closes a quarter of
    // its gap to the snapped yaw s.
    const Case cases[] = {
        {0x0100, 0x0500, -0x0500, 0x00C0},  // s 0, d 0x0500 has bit 0x0400
        {0x0C00, -0x0700, 0, 0x0C00},       // s 0x0C00, d -0x0700 lacks it
        {0x0E80, 0x0500, -0x0500, 0x0EE0},  // s 0x1000, d -0x0B00 wraps by a turn
    };
    // In the first row yaw 0x0100 snaps to 0 and the wall angle less that is d = 0x0500. Bit
    // 0x0400 is set, so the root turns by 0x0500 and bone 2 turns back by as much. The yaw moves a
    // quarter of its gap, from 0x0100 to 0x00C0. In the third row 0x0500 - 0x1000 = -0x0B00, and
    // adding a turn of 0x1000 gives 0x0500 again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        ActorWorld& w = world;
        // Each case writes its own keys, so the list is put back to the untouched one first; the
        // previous case left its edited copy here.
        w.assets.motions = t::mission_assets().motions;
        restart(0x0C00);
        a().motion.count = -4;
        a().rotation[1] = c.yaw;
        // Holding a second reference keeps the old list alive for the comparisons, and stands for
        // the other users that must not see the change.
        const auto shared = w.assets.motions;
        const size_t playing = *a().motion.clip;
        ASSERT_EQ(playing, t::clip_index(w.assets, clip::kWall));
        const auto answer = wall(kCircle);
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_TRUE(answer->keeps());
        EXPECT_EQ(a().rotation[1], c.after);
        const auto v = w.math.velocity(c.turn, -300, 0);
        ASSERT_NE(w.assets.motions, shared) << "written into a copy";
        const auto& own = (*w.assets.motions)[playing];
        EXPECT_EQ(own.bones[0][0].value[1], c.turn);
        EXPECT_EQ(own.bones[2][0].value[1], c.twist);
        EXPECT_EQ(own.root[0].value[0], v.x);
        EXPECT_EQ(own.root[0].value[2], v.z);
        // The shared list the other users hold is untouched.
        EXPECT_EQ((*shared)[playing], t::mission_assets().clips()[playing]);
        // Once the clip carries the wanted values it is not copied again.
        const auto written = w.assets.motions;
        ASSERT_TRUE(wall(kCircle).ok());
        EXPECT_EQ(w.assets.motions, written);
    }
}

TEST_F(AtWall, TurningInWithoutAWallStandsUpInACrouch) {
    // Entry 5 is the one this wall leads to, and -1 there means no wall angle. The hero cannot
    // turn in, answers the crouch and gets the full mask back.
    world.body_tables.angles[5] = -1;
    enter(0x0C00);
    a().motion.count = -4;
    a().motion.mask = 0;
    EXPECT_EQ(wall(kCircle).value(), (Answer{0x0B00, 1}));
    EXPECT_EQ(a().motion.mask, 0x7FFFu);
}

TEST_F(AtWall, TurningInNeedsAClipWithARootKeyAndThreeBoneTracks) {
    enter(0x0C00);
    a().motion.count = -4;
    // wall writes to root[0], bones[0] and bones[2] of the playing clip. With no clip, or one that
    // lacks those tracks, it must report an error before indexing.
    a().motion.clip.reset();
    EXPECT_EQ(wall(kCircle).error(), "Missing wall motion");

    auto clips = world.assets.clips();
    const size_t at = t::clip_index(world.assets, clip::kWall);
    clips[at] = t::humanoid_clip(clip::kWall, 8, 0, 2);
    world.assets.motions = std::make_shared<const morvek_assets::stage::Clips>(clips);
    restart(0x0C00);
    a().motion.count = -4;
    a().motion.clip = at;
    EXPECT_EQ(wall(kCircle).error(), "Missing wall motion");
}

TEST(ItemTable, StoredWallKindIsRefusedPastTheInventory) {
    items::Items table;
    // The wall kind is the last byte of the encoding and later serves as an index into the
    // inventory, so a value outside it has to be refused on decoding. The unchanged bytes are
    // decoded first to show that this one byte makes the difference.
    auto bytes = morvek_assets::codec::encode(table);
    ASSERT_TRUE(morvek_assets::codec::decode<items::Items>(bytes).ok());
    bytes.back() = 25;
    EXPECT_FALSE(morvek_assets::codec::decode<items::Items>(bytes).ok());
}

// ---------------------------------------------------------------------------
// The hook

TEST_F(Locomotion, RopeRideEndsOnContactWithAQuarterSnappedYaw) {
    enter(0x0402);
    a().attribute = 0;
    world.camera.target = {a().position.x + 5000, a().position.y - 3000, a().position.z};
    a().rotation[1] = 0x0100;
    auto ctx = world.context();
    auto actx = world.action_context();
    ASSERT_TRUE(a().grapple_control(ctx, actx).ok());
    EXPECT_EQ(code(a().motion.action), 0x0402);
    EXPECT_NE(a().velocity, (std::array<int16_t, 3>{0, 0, 0}));
    for (const int16_t v : a().velocity) EXPECT_LE(std::abs(v), 400);

    // Bit 0x0200 is the contact that ends the ride. The yaw is checked by its low ten bits, which
    // are zero just for multiples of the quarter turn 0x0400.
    a().attribute |= 0x0200;
    ASSERT_TRUE(a().grapple_control(ctx, actx).ok());
    EXPECT_EQ(code(a().motion.action), 0x0803);
    EXPECT_EQ(a().rotation[1] & 0x03FF, 0);
    EXPECT_EQ(a().velocity, (std::array<int16_t, 3>{0, 0, 0}));
}

TEST_F(Locomotion, ThrownHookWaitsForTheRopesFlightAndTheRideDrawsTheRope) {
    struct Case {
        int32_t length;  // from the hand to the hook's target
        uint64_t draws;
        int updates;  // until the hook strikes, the striking one included
        bool flies;   // a flying rope takes an effect slot
    };
    const Case cases[] = {
        {10, 0, 1, false},    // too short to throw: no draws, strikes at once
        {600, 3, 1, false},   // thrown but too short to fly
        {5500, 3, 11, true},  // five updates of flight and five more: 5 + 5 + 1
    };
    // The flight takes length / 1000 updates, so 5500 flies for 5, while 600 gives 0 and strikes
    // on the first call. Below 16 nothing is thrown and the random stream stays where it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ActorWorld w;
        const size_t hero = w.spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).value();
        Actor& h = w.actor(hero);
        auto ctx = w.context();
        auto actx = w.action_context();
        ASSERT_TRUE(h.enter(ctx, 0x0401, 1).value());
        h.motion.loops = 1;
        h.motion.count = 0;
        const auto hand = w.scene.world(h.part(14).value()).value().translation;
        // The table's square root is coarse: the measured length stays on
        // the same side of each threshold.
        const int32_t measured = w.math.vector_distance({0, 0, c.length});
        ASSERT_EQ(measured / 1000, c.length / 1000);
        ASSERT_EQ(measured >= 16, c.length >= 16);
        ASSERT_EQ(measured >= 300, c.length >= 300);
        w.camera.target = {hand.x, hand.y, hand.z + c.length};

        const uint64_t before = w.random.calls;
        for (int i = 1; i < c.updates; ++i) {
            const auto waiting = h.grapple_control(ctx, actx);
            ASSERT_TRUE(waiting.ok()) << waiting.error();
            ASSERT_TRUE(waiting->keeps()) << i;
        }
        const auto strike = h.grapple_control(ctx, actx);
        ASSERT_TRUE(strike.ok()) << strike.error();
        EXPECT_EQ(*strike, (Answer{0x0402, 1}));
        EXPECT_EQ(w.random.calls - before, c.draws);
        EXPECT_EQ(w.effects.sounds.back().second, 24);
        size_t flying = 0;
        for (const auto& slot : w.effects.slots)
            if (slot && std::holds_alternative<effects::wire::FlyWire>(*slot)) ++flying;
        EXPECT_EQ(flying, c.flies ? 1u : 0u);

        // The ride draws the rope from the hand to the hook every update.
        ASSERT_TRUE(h.enter(ctx, 0x0402, 1).value());
        h.attribute = 0;
        w.effects.wires.clear();
        // Both starting values of the far flag are tried, since a flag that happens to hold the
        // right value could not show whether the rope wrote it.
        for (const bool far : {false, true}) {
            w.effects.wires.clear();
            w.drawing.far = far;
            const auto ride = h.grapple_control(ctx, actx);
            ASSERT_TRUE(ride.ok()) << ride.error();
            EXPECT_TRUE(ride->keeps());
            ASSERT_EQ(w.effects.wires.size(), 1u);
            const auto& rope = w.effects.wires[0];
            ASSERT_FALSE(rope.points.empty());
            if (c.length < 300) {
                // No section, no hook drawn: the far flag is left alone.
                EXPECT_FALSE(rope.drawn_hook.has_value());
                EXPECT_EQ(w.drawing.far, far);
            } else {
                ASSERT_TRUE(rope.drawn_hook.has_value());
                EXPECT_EQ(w.drawing.far, rope.drawn_hook->second) << far;
            }
        }
    }
}

TEST_F(Locomotion, ThrowingTheHookNeedsTheHand) {
    const size_t dog = world.spawn(t::kDogKind, {t::kFloorX, 0, 4000}).value();
    Actor& d = world.actor(dog);
    // The action and status are written directly, past enter, so the handler is reached with a
    // body that has no part 14. The failure must come back to the caller as an error.
    d.motion.action = 0x0401;
    d.status = State::Grapple;
    d.motion.loops = 1;
    d.motion.count = 0;
    auto ctx = world.context();
    auto actx = world.action_context();
    const auto answer = d.grapple_control(ctx, actx);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "Actor has no body part 14");
}

// ---------------------------------------------------------------------------
// Patrols

TEST_F(Locomotion, PatrolWrapsAtTheEndMarkerAndRefusesAnUnterminatedRoute) {
    Actor& g = a();
    g.position = {0, 0, 0};
    // The first point is 100 away and counts as reached with its value of 1500. The entry after it
    // is the closing marker, so the route starts over: next is 0 and the call answers 0xF000.
    g.patrol = patrol::Patrol{{{{100, 0}, 1500, 0}, {{0, 0}, 0, patrol::kClosing}}, 0, 0};
    EXPECT_EQ(g.patrol_input(world.math, 200).value(), 0xF000);
    EXPECT_EQ(g.patrol->next, 0u);

    // With no closing marker, the first call passes point 0 as reached and answers with the bits
    // of point 1. The second reaches point 1 as well and finds nothing behind it, which has to be
    // an error and not a read past the end.
    g.patrol = patrol::Patrol{{{{100, 0}, 1500, 0x0010}, {{0, 0}, 1500, 0x0020}}, 0, 0};
    EXPECT_EQ(g.patrol_input(world.math, 200).value(), kUp | 0x0020);
    const auto unterminated = g.patrol_input(world.math, 200);
    ASSERT_FALSE(unterminated.ok());
    EXPECT_EQ(unterminated.error(), "Unterminated patrol route");

    // The index is checked against the route before use: there are two entries, so 5 is out of
    // range. An actor with no patrol at all is not an error and presses nothing.
    g.patrol->next = 5;
    EXPECT_EQ(g.patrol_input(world.math, 200).error(), "Patrol index outside route");
    g.patrol.reset();
    EXPECT_EQ(g.patrol_input(world.math, 200).value(), 0);
}

TEST_F(Locomotion, PatrolDifferencesPastHalfATurnFoldToTheRight) {
    Actor& g = a();
    g.position = {0, 0, 0};
    // The point straight ahead (-z) is at angle 0.
    for (const int16_t yaw : {int16_t(-3000), int16_t(3000)}) {
        // With 4096 to a turn, -3000 and 3000 are the same headings as 1096 and -1096, on opposite
        // sides of the target. Both are expected to answer Right: past half a turn the sign of the
        // difference does not matter.
        g.rotation[1] = yaw;
        g.patrol = patrol::Patrol{{{{0, -100000}, 10, 0}, {{0, 0}, 0, patrol::kClosing}}, 0, 1};
        EXPECT_EQ(g.patrol_input(world.math, 200).value(), kRight) << yaw;
    }
    // The yaw is still 3000 off, yet with bit 0x0400 set the answer is Up and not Right, and
    // steer_delay is left below zero.
    g.attribute |= 0x0400;
    EXPECT_EQ(g.patrol_input(world.math, 200).value(), kUp);
    EXPECT_EQ(g.patrol->steer_delay, -29);
}

// ---------------------------------------------------------------------------
// Walking clip and guard stance

TEST_F(Locomotion, WalkingClipReplacesTheRunWhileUpAloneIsHeld) {
    enter(0x0600);
    const size_t run = *a().motion.clip;
    auto ctx = world.context();
    auto actx = world.action_context();
    actx.walking_clip = t::clip_index(world.assets, clip::kSheathedStep);
    actx.walking_mode = 1;
    a().map.height = 0;
    a().pad.held = kUp;
    a().walking_motion(ctx, actx);
    EXPECT_EQ(a().motion.clip, actx.walking_clip);
    EXPECT_EQ(a().motion.loops, 0);
    a().pad.held = kUp | kCircle;
    a().walking_motion(ctx, actx);
    EXPECT_EQ(a().motion.clip, run);
}

TEST_F(Locomotion, GuardPredicate) {
    ai::Intelligence settings;
    settings.circle_action = input::CircleAction::Guard;
    enter(0x0000);
    a().map.height = 0;
    a().pad.held = kR1;
    EXPECT_TRUE(a().guard_input(world.player, settings));
    EXPECT_FALSE(a().guard_input(world.player + 1, settings));
    a().pad.held = kR1 | kL1;
    EXPECT_FALSE(a().guard_input(world.player, settings));
    a().pad.held = kR1;
    a().pad.trigger = kSquare;
    EXPECT_FALSE(a().guard_input(world.player, settings));
    settings.circle_action = input::CircleAction::Crouch;
    EXPECT_FALSE(a().guard_input(world.player, settings));
    // Square is still triggered from above, and guard_controls lets the guard through in spite of
    // that and of the Crouch scheme.
    settings.guard_controls = true;
    EXPECT_TRUE(a().guard_input(world.player, settings));
}

// ---------------------------------------------------------------------------
// Determinism

// Run, jump, crouch, back off, turn: the same pads give the same bytes, and
// a restored middle continues the same.
std::vector<std::pair<uint16_t, int>> course() {
    // These come to 139 updates. The save in the test below falls after 69, in the empty stretch
    // that follows Circle with Cross.
    return {{kUp, 12}, {kUp | kCross, 1}, {kUp, 25}, {0, 10}, {kCircle, 6}, {kCircle | kUp, 8},
            {kCircle | kCross, 1}, {0, 15}, {kDown, 10}, {kUp | kLeft, 20}, {kCross, 1}, {0, 30}};
}

std::vector<uint16_t> unrolled() {
    std::vector<uint16_t> pads;
    for (const auto& [mask, n] : course())
        for (int i = 0; i < n; ++i) pads.push_back(mask);
    return pads;
}

TEST(LocomotionCourse, RunsTheSameTwiceAndAcrossSaveAndRestore) {
    const auto pads = unrolled();
    const auto run = [&](ActorWorld& w, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) ASSERT_TRUE(w.step({{0, pads[i]}}).ok()) << i;
    };
    ActorWorld first, second, resumed;
    for (ActorWorld* w : {&first, &second, &resumed}) {
        ASSERT_TRUE(w->spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).ok());
        Actor& hero = w->actor(0);
        hero.attribute &= uint16_t(~kWeaponDrawn);
        auto ctx = w->context();
        ASSERT_TRUE(hero.enter(ctx, 0x0000, 1).ok());
    }
    run(first, 0, pads.size());
    run(second, 0, pads.size() / 2);
    const auto middle = second.save();
    // second goes on after being saved, so its equality with first also shows that saving changes
    // nothing in the world.
    run(second, pads.size() / 2, pads.size());
    EXPECT_EQ(first.save(), second.save());
    // resumed was set up like the others but has run no update, so what it continues from must
    // come out of the saved bytes, the random stream included.
    ASSERT_TRUE(resumed.restore(middle).ok());
    run(resumed, pads.size() / 2, pads.size());
    EXPECT_EQ(resumed.save(), first.save());
    EXPECT_EQ(resumed.random, first.random);
    // With no draw made, equal random states would prove nothing.
    EXPECT_GT(first.random.calls, 0u);
}

// The course's segments through the stage's actor pass, terrain contact and
// the item pass included: each passes through its actions, runs the same
// twice and continues the same from a restored middle.
TEST(LocomotionCourse, SegmentsRunTheSameAcrossSaveAndRestore) {
    for (const t::CourseSegment& c : t::course_segments()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> pads = c.unrolled();
        std::set<uint16_t> visited;
        const auto run = [&](ActorWorld& w, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const auto stepped = t::course_step(w, pads[i]);
                ASSERT_TRUE(stepped.ok()) << i << " " << stepped.error();
                // Gathers the action after each update. The set is checked right after the first
                // run, before second and resumed can add to it.
                visited.insert(code(w.actor(0).motion.action));
            }
        };
        ActorWorld first, second, resumed;
        for (ActorWorld* w : {&first, &second, &resumed}) ASSERT_TRUE(t::start_segment(*w, c).ok());
        run(first, 0, pads.size());
        for (const uint16_t action : c.visits) EXPECT_TRUE(visited.contains(action)) << std::hex << action;
        // The hook point lies beyond the face, not at the user's feet; the
        // ride drops the hero into the water where the face stopped it, the
        // waist's slot having followed the body all the way.
        if (c.hook) {
            EXPECT_GT(first.camera.target.x, 4000);
            const Actor& hero = first.actor(0);
            EXPECT_EQ(hero.status, State::Swim);
            EXPECT_GT(hero.position.x, 3000);
            EXPECT_LT(hero.position.x, t::kRaisedX - 1000);
            const auto& waist = first.scene.models.at(hero.models.front());
            EXPECT_TRUE(waist.flags & scene::kHasSlot);
            const auto& slot = first.collision.slots.at(waist.slot.value());
            EXPECT_EQ(slot.position.x, hero.position.x);
            EXPECT_EQ(slot.position.z, hero.position.z);
        }
        run(second, 0, pads.size() / 2);
        const auto middle = second.save();
        run(second, pads.size() / 2, pads.size());
        EXPECT_EQ(first.save(), second.save());
        ASSERT_TRUE(resumed.restore(middle).ok());
        run(resumed, pads.size() / 2, pads.size());
        EXPECT_EQ(resumed.save(), first.save());
        EXPECT_EQ(resumed.random, first.random);
        EXPECT_GT(first.random.calls, 0u) << "no draw at all";
    }
}

}  // namespace
}  // namespace morvek_core::actor
