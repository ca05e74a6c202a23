/*
 * Exercises an Actor's body operations one call at a time: changing and overlaying motions,
 * velocity, turning, weapons and colliders, status reactions, bandages and carrying. Most tests
 * fill a table, build a new actor or BodyStage for each row, set the fields that matter, make the
 * call and compare the result with the fields it may touch and those it must leave. The resources
 * are built once and shared read-only, while rigs, collision table and scene belong to a stage,
 * because the weapon and collider calls write to several of these together. The last test runs
 * status reactions and motion changes for many updates on one generator and checks that saving
 * halfway changes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/rig.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

using collision::Collision;
using collision::Slot;
using morvek_test::BodyStage;

// Built on first use and then shared by const reference, so rows can compare against the same
// tables and none can alter them.
const Resources& body_resources() {
    static const Resources r = morvek_test::morvek2_body_resources();
    return r;
}

// Passes one number both as the kind and as the definition, and takes value() at once, so the
// definition has to exist. To test an unknown one, a case builds a valid body first and then sets
// definition_override.
Actor make_body(int16_t definition) {
    return Actor::with_definition(definition, definition, morvek_test::humanoid_parts(), body_resources()).value();
}

// The moveset knows the jab code alone, so any other unarmed code, such as 0x0906, is not found in
// it. The flag says whether lookups go through the moveset at all.
sheathing::Unarmed jab_moveset(bool active) {
    sheathing::UnarmedMoves moves;
    moves.clips = {{morvek_test::kUnarmedJab, morvek_test::kJabClip}};
    // The moves are filled while still mutable and then moved into a shared const object that the
    // actor can hold without changing it.
    return {std::make_shared<const sheathing::UnarmedMoves>(std::move(moves)), active};
}

// --- change_motion ---------------------------------------------------------

TEST(Morvek2Body, ChangeMotion) {
    using namespace morvek_test;
    // One row gives the actor before the call, the request, and all that may differ afterwards.
    // Fields that should not change are listed too, with their old value.
    struct Case {
        const char* name;
        int16_t definition;
        int16_t playing;  // selected before; -2 for no clip at all
        State state;
        int16_t loops;
        bool drawn;
        std::optional<bool> unarmed;  // installed, and whether active
        int16_t request;
        // Chooses what happens to the horizontal velocity: 0 clears it, 1 keeps it, 2 takes it
        // from the clip and the facing.
        uint8_t mode;
        // expected
        std::optional<MotionChange> result;
        std::optional<int16_t> clip;
        int16_t action;
        State state_after;
        // Goes up by one for a change of action and stays for a repeated one.
        uint16_t changes;
        // True where contacts and trails must be zeroed: on leaving an attack that has not looped,
        // with the weapon drawn or the unarmed mode active. With loops at 1, or the weapon
        // sheathed and no moveset, they stay.
        bool attack_cleared;
        Vector3<int16_t> velocity;
        std::optional<bool> unarmed_after;
    };
    // Three different values, so a swapped or cleared axis shows up at once.
    const Vector3<int16_t> kept{111, 222, 333};
    // The run clip's speed of 40 at facing 0 goes wholly into x; y is never part of a motion's
    // velocity and keeps 222.
    const Vector3<int16_t> run{40, 222, 0};
    const Vector3<int16_t> stopped{0, 222, 0};
    // Request 0x0110 stands for either stance: it becomes 0x0100 with the weapon drawn and 0x0000
    // with it sheathed. The drawn form reports a change, counts it and sets Ready even when no
    // clip is found, while the sheathed form without a definition does nothing.
    const std::vector<Case> cases = {
        {"same action keeps the clip, recomputes the velocity", kSwordsman, kRun, State::Normal, 0, false, {}, kRun,
         2, MotionChange{kRun, false}, kRunClip, kRun, State::Normal, 0, false, run, {}},
        {"new action", kSwordsman, kIdle, State::Normal, 0, false, {}, kRun, 2, MotionChange{kRun, true}, kRunClip,
         kRun, State::Normal, 1, false, run, {}},
        {"velocity kept", kSwordsman, kIdle, State::Normal, 0, false, {}, kRun, 1, MotionChange{kRun, true},
         kRunClip, kRun, State::Normal, 1, false, kept, {}},
        {"0x0110 drawn plays 0x0100", kSwordsman, kRun, State::Normal, 0, true, {}, kAnyWeapon, 0,
         MotionChange{kBlend, true}, kBlendClip, kBlend, State::Ready, 1, false, stopped, {}},
        {"0x0110 sheathed plays 0x0000", kSwordsman, kRun, State::Normal, 0, false, {}, kAnyWeapon, 0,
         MotionChange{kIdle, true}, kIdleClip, kIdle, State::Normal, 1, false, stopped, {}},
        {"0x0110 drawn with no clip at all plays 0x0100 unselected", kDualWielder, kRun, State::Normal, 0, true, {},
         kAnyWeapon, 0, MotionChange{kBlend, true}, kRunClip, kRun, State::Ready, 1, false, stopped, {}},
        {"0x0110 sheathed without a definition", 99, kRun, State::Normal, 0, false, {}, kAnyWeapon, 0, {}, kRunClip,
         kRun, State::Normal, 0, false, kept, {}},
        {"0x0110 drawn without a definition", 99, kRun, State::Normal, 0, true, {}, kAnyWeapon, 0,
         MotionChange{kBlend, true}, kRunClip, kRun, State::Ready, 1, false, stopped, {}},
        {"missing code", kSwordsman, kRun, State::Normal, 0, false, {}, 0x0205, 2, {}, kRunClip, kRun,
         State::Normal, 0, false, kept, {}},
        {"missing definition", 99, kRun, State::Normal, 0, false, {}, kWalk, 2, {}, kRunClip, kRun, State::Normal, 0,
         false, kept, {}},
        {"unarmed 0x0905 takes the moveset's clip", kSwordsman, kIdle, State::Normal, 0, false, true, kUnarmedJab, 2,
         MotionChange{kUnarmedJab, true}, kJabClip, kUnarmedJab, State::Attack, 1, false, {0, 222, -8}, true},
        {"unarmed code missing from the moveset", kSwordsman, kIdle, State::Normal, 0, false, true, 0x0906, 2, {},
         kIdleClip, kIdle, State::Normal, 0, false, kept, true},
        {"inactive moveset: normal lookup", kSwordsman, kIdle, State::Normal, 0, false, false, kUnarmedJab, 2, {},
         kIdleClip, kIdle, State::Normal, 0, false, kept, false},
        {"unarmed mode ends outside an attack", kSwordsman, kIdle, State::Normal, 0, false, true, kRun, 2,
         MotionChange{kRun, true}, kRunClip, kRun, State::Normal, 1, false, run, false},
        {"unarmed mode stays for an attack outside the ranges", kSwordsman, kIdle, State::Normal, 0, false, true,
         kSlash, 2, MotionChange{kSlash, true}, kSlashClip, kSlash, State::Attack, 1, false, {12, 222, 0}, true},
        {"leaving an unlooped attack drawn clears contacts and trails", kSwordsman, kSlash, State::Attack, 0, true,
         {}, kRun, 2, MotionChange{kRun, true}, kRunClip, kRun, State::Normal, 1, true, run, {}},
        {"leaving an unlooped unarmed attack clears them", kSwordsman, kSlash, State::Attack, -1, false, true, kRun,
         2, MotionChange{kRun, true}, kRunClip, kRun, State::Normal, 1, true, run, false},
        {"a looped attack keeps them", kSwordsman, kSlash, State::Attack, 1, true, {}, kRun, 2,
         MotionChange{kRun, true}, kRunClip, kRun, State::Normal, 1, false, run, {}},
        {"a sheathed attack keeps them", kSwordsman, kSlash, State::Attack, 0, false, {}, kRun, 2,
         MotionChange{kRun, true}, kRunClip, kRun, State::Normal, 1, false, run, {}},
        {"-1 with no clip gives nothing", kSwordsman, -2, State::Normal, 0, false, {}, -1, 2, {}, std::nullopt, kIdle,
         State::Normal, 0, false, kept, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(kSwordsman);
        // Just the lookup is redirected. The body keeps its swordsman parts, and a definition such
        // as 99 then has no clips to offer.
        if (c.definition != kSwordsman) a.definition_override = Override{c.definition, {}, false, false};
        if (c.playing == -2) {
            a.motion.clip.reset();
        } else {
            // The clip comes from the swordsman's registry entry even for an overridden
            // definition, so an actor with an unknown definition still has something playing that
            // the call could wrongly replace.
            ASSERT_TRUE(a.motion.select_clip(c.playing, *body_resources().registry.clip(kSwordsman, c.playing),
                                             *body_resources().clips)
                            .ok());
        }
        // Set after the selection, which puts the frame at the new clip's own start and would
        // overwrite this.
        a.motion.frame = 5;
        a.motion.loops = c.loops;
        a.state = c.state;
        if (c.drawn) a.flags |= kWeaponDrawn;
        if (c.unarmed) a.unarmed = jab_moveset(*c.unarmed);
        // Contacts and trails start non-zero; otherwise clearing them and leaving them alone would
        // look the same.
        a.attack.contacts = 0x800;
        a.attack.trails = 3;
        a.velocity = kept;

        const auto result = a.change_motion(c.request, c.mode, body_resources());
        // An empty result is still a success here; requests that really fail have their own test.
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(a.motion.clip, c.clip);
        EXPECT_EQ(a.motion.action, c.action);
        EXPECT_EQ(a.state, c.state_after);
        EXPECT_EQ(a.changes, c.changes);
        EXPECT_EQ(a.attack.contacts, c.attack_cleared ? 0u : 0x800u);
        EXPECT_EQ(a.attack.trails, c.attack_cleared ? 0u : 3u);
        EXPECT_EQ(a.velocity, c.velocity);
        // Turns the moveset into three outcomes: none installed, installed but inactive, and
        // active.
        EXPECT_EQ(a.unarmed ? std::optional<bool>(a.unarmed->active) : std::nullopt, c.unarmed_after);
        // The same action keeps its frame; a new clip starts from its blend-in.
        if (c.result && !c.result->changed) {
            EXPECT_EQ(a.motion.frame, 5);
        }
    }
}

// The clip is selected before the action's state is looked up, so an unknown state is reported
// when clip, action and frame are already new, but state and the change counter are not yet
// touched.
TEST(Morvek2Body, ChangeMotionFailsAfterReselecting) {
    using namespace morvek_test;
    struct Case {
        const char* name;
        int16_t request;
        const char* message;
        int16_t clip;
        int16_t frame;  // the clip's blend-in
    };
    // The code -1 is printed as 0xffff, its 16-bit form. It selects the clip already playing once
    // more, which starts at frame 0, while the walk clip starts at its blend-in of -4.
    const std::vector<Case> cases = {
        {"0x0C00", kBeyondStates, "Unknown Morvek 2 action state 0xc00", kWalkClip, -4},
        {"-1 restarts the clip", -1, "Unknown Morvek 2 action state 0xffff", kRunClip, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(kSwordsman);
        ASSERT_TRUE(a.motion.select(kRun, kSwordsman, body_resources().registry, *body_resources().clips).ok());
        // Away from both expected start frames, so a clip that was not restarted would be noticed.
        a.motion.frame = 9;
        const auto result = a.change_motion(c.request, 2, body_resources());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(a.motion.clip, std::optional<int16_t>(c.clip));
        // The request itself is stored as the action, even though the call reports an error for
        // it.
        EXPECT_EQ(a.motion.action, c.request);
        EXPECT_EQ(a.motion.frame, c.frame);
        EXPECT_EQ(a.state, State::Normal);
        EXPECT_EQ(a.changes, 0);
    }
}

TEST(Morvek2Body, ClipSelectionFailurePassesThrough) {
    Actor a = make_body(morvek_test::kSwordsman);
    sheathing::UnarmedMoves moves;
    // The moveset points the jab at clip 999, which the clip store does not hold, so the lookup of
    // the code succeeds and the selection of the clip fails.
    moves.clips = {{morvek_test::kUnarmedJab, 999}};
    a.unarmed = sheathing::Unarmed{std::make_shared<const sheathing::UnarmedMoves>(std::move(moves)), true};
    const auto failed = a.change_motion(morvek_test::kUnarmedJab, 2, body_resources());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Missing Morvek 2 motion 999");
    // A failed selection must not count as a change.
    EXPECT_EQ(a.changes, 0);
}

TEST(Morvek2Body, ChangesCounterWraps) {
    Actor a = make_body(morvek_test::kSwordsman);
    a.changes = 0xFFFF;
    ASSERT_TRUE(a.change_motion(morvek_test::kRun, 1, body_resources()).ok());
    // The counter has 16 bits, so 0xFFFF plus one is 0. Whoever watches it has to test for a
    // different value, not for a larger one.
    EXPECT_EQ(a.changes, 0);
}

// --- overlay and velocity --------------------------------------------------

TEST(Morvek2Body, OverlayMotion) {
    using namespace morvek_test;
    // An overlay is accepted up to and including frame 3, negative blend-in frames included. Later
    // frames, or a code without a clip, give an empty result and leave the actor alone.
    struct Case {
        const char* name;
        int16_t frame;
        int16_t code;
        std::optional<int16_t> result;
        State state;
    };
    const std::vector<Case> cases = {
        {"frame 3 lays the clip over", 3, kSlash, kSlash, State::Attack},
        {"blending in", -4, kWalk, kWalk, State::Normal},
        {"frame 4 is too late", 4, kSlash, {}, State::Ready},
        {"no clip for the code", 0, 0x0206, {}, State::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(kSwordsman);
        ASSERT_TRUE(a.motion.select(kRun, kSwordsman, body_resources().registry, *body_resources().clips).ok());
        // Neither of the accepted codes leads to Ready, so a changed state can be seen in both of
        // those rows.
        a.state = State::Ready;
        a.motion.frame = c.frame;
        a.motion.loops = 7;
        const auto result = a.overlay_motion(c.code, body_resources());
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(a.state, c.state);
        EXPECT_EQ(a.motion.action, c.result ? c.code : kRun);
        // An accepted overlay starts the loop count again; a refused one leaves the 7.
        EXPECT_EQ(a.motion.loops, c.result ? 0 : 7);
        // The base clip and its frame stay even when the action becomes the new code: the overlay
        // is laid on top and does not replace what is playing.
        EXPECT_EQ(a.motion.clip, std::optional<int16_t>(kRunClip));
        EXPECT_EQ(a.motion.frame, c.frame);
    }
    Actor a = make_body(kSwordsman);
    a.motion.frame = 0;
    const auto beyond = a.overlay_motion(kBeyondStates, body_resources());
    ASSERT_FALSE(beyond.ok());
    // A code with no known state is an error here as in change_motion, not an empty result.
    EXPECT_EQ(beyond.error(), "Unknown Morvek 2 action state 0xc00");
}

TEST(Morvek2Body, VelocityOfTheClipAtTheFacing) {
    struct Case {
        // Facings count 4096 to a turn, so 1024 is a quarter. At 3000 the cosine is about -452 and
        // the sine about -4071 of 4096: -452 * 40 >> 12 is floored from -4.4 to -5, and 4071 * 40
        // >> 12 from 39.8 to 39.
        int16_t facing;
        Vector3<int16_t> velocity;
    };
    // Speeds (0, 40): x = cos·40 >> 12, z = -sin·40 >> 12, flooring.
    const std::vector<Case> cases = {
        {0, {40, -7, 0}}, {1024, {0, -7, -40}}, {2048, {-40, -7, 0}}, {3000, {-5, -7, 39}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        Actor a = make_body(morvek_test::kSwordsman);
        ASSERT_TRUE(a.motion.select(morvek_test::kRun, morvek_test::kSwordsman, body_resources().registry,
                                    *body_resources().clips)
                        .ok());
        a.rotation.y = c.facing;
        // Both horizontal values must be overwritten, while -7 has to survive as the vertical
        // speed.
        a.velocity = {1, -7, 1};
        ASSERT_TRUE(a.update_velocity(2, body_resources()).ok());
        EXPECT_EQ(a.velocity, c.velocity);
    }
}

TEST(Morvek2Body, UpdateVelocityModes) {
    Actor a = make_body(morvek_test::kSwordsman);
    // Modes 0 and 1 have to work with no clip selected; a mode that reads the clip's speed fails
    // without one.
    a.motion.clip.reset();
    a.velocity = {5, 6, 7};
    ASSERT_TRUE(a.update_velocity(1, body_resources()).ok());
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{5, 6, 7}));
    ASSERT_TRUE(a.update_velocity(0, body_resources()).ok());
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 6, 0}));

    // These calls show two different failures: no clip chosen at all, and a chosen clip that the
    // store does not hold.
    const auto none = a.update_velocity(2, body_resources());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "No Morvek 2 motion");
    a.motion.clip = 999;
    const auto missing = a.update_velocity(3, body_resources());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing Morvek 2 motion");

    // Speeds that overflow 16 bits wrap.
    a.rotation.y = 0;
    a.set_horizontal_velocity(0, 32767, body_resources().math);
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{32767, 6, 0}));
    // At facing 0 the first speed goes to -z and the second, as above, to +x.
    a.set_horizontal_velocity(100, 0, body_resources().math);
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 6, -100}));
}

// --- turning and pushing ---------------------------------------------------

TEST(Morvek2Body, PushAway) {
    struct Case {
        const char* name;
        Vector3<int16_t> direction;
        Vector3<int32_t> position;
        // The sign follows the side from which the push comes, 96 one way or the other from a
        // facing of 0.
        int16_t facing;
    };
    const std::vector<Case> cases = {
        {"toward +x: back off on both axes, turn left", {100, 9, 0}, {950, 0, 1950}, 96},
        {"toward -x: turn right", {-100, 9, 0}, {1050, 0, 1950}, -96},
        {"toward -z", {0, 0, -100}, {950, 0, 2050}, -96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(morvek_test::kSwordsman);
        a.dimensions = {400, 1000};
        a.position = {1000, 0, 2000};
        a.rotation.y = 0;
        // The expected facings rest on the turn the body was built with, so that is confirmed
        // before the call.
        ASSERT_EQ(a.turn, morvek_test::kHumanoidTurn);
        ASSERT_TRUE(a.push_away(c.direction, body_resources()).ok());
        EXPECT_EQ(a.position, c.position);
        EXPECT_EQ(a.rotation.y, c.facing);
        // The flag is set on top of the movement, and no other flag may appear.
        EXPECT_EQ(a.flags, kPushed);
    }
}

// The turn needed is added to the facing as it is. From 4095 the sum -4095 + 2048 = -2047 is added
// and gives 2048; from -1000 the 3048 is first brought into a turn as -1048 and gives -2048. The
// limit of 1500 holds for positive turns: +1501 is refused, -2047 is carried out.
TEST(Morvek2Body, TurnToAim) {
    struct Case {
        int16_t facing;
        int16_t after;
    };
    // The aim lies at angle 0; the turn is (0 - facing + 2048) within a turn.
    const std::vector<Case> cases = {
        {547, 547},     // +1501: left as it is
        {548, 2048},    // +1500
        {4095, 2048},   // -2047
        {2048, 2048},   // 0
        {-1000, -2048},  // the reverse difference of 1000 is -1048
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        Actor a = make_body(morvek_test::kSwordsman);
        a.rotation.y = c.facing;
        // Only x and z set the angle; the 555 in height plays no part.
        ASSERT_TRUE(a.turn_to_aim({0, 555, 100}, body_resources().math).ok());
        EXPECT_EQ(a.rotation.y, c.after);
    }
}

// The direction is split in two: the body's facing takes the yaw plus half a turn, and the root
// joint takes the pitch, where 1024 is level, less than that climbs and 2048 points straight down.
// For +x the yaw 1024 + 2048 = 3072 wraps to -1024.
TEST(Morvek2Body, OrientGrapple) {
    struct Case {
        const char* name;
        Vector3<int32_t> direction;
        int16_t facing;
        int16_t pitch;
    };
    const std::vector<Case> cases = {
        {"straight down", {0, 1000, 0}, 2048, 2048},
        // The table root of 1000² is 999, a little short of 45 degrees.
        {"a 45 degree climb", {0, -1000, 1000}, 2048, 511},
        {"level toward +x: the facing wraps once", {1000, 0, 0}, -1024, 1024},
    };
    // The pitch of 511 follows from this rounding: a root of 999 against a height of 1000 gives
    // just under 512. With an exact root the expected value would be another.
    ASSERT_EQ(body_resources().math.square_root(1000000), 999);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(morvek_test::kSwordsman);
        a.rotation.y = 700;
        // Non-zero rotation and translation on the root joint show that both are overwritten, not
        // added to.
        a.motion.pose.rotations[0] = {1, 2, 3};
        a.motion.pose.translations[0] = {4, 5, 6};
        ASSERT_TRUE(a.orient_grapple(c.direction, body_resources().math).ok());
        EXPECT_EQ(a.rotation.y, c.facing);
        EXPECT_EQ(a.motion.pose.rotations[0], (Vector3<int16_t>{c.pitch, 0, 0}));
        EXPECT_EQ(a.motion.pose.translations[0], (Vector3<int32_t>{0, 0, 0}));
    }
}

// An error from the arctangent must reach the caller as it is, and the steps that come after it
// must not run.
TEST(Morvek2Body, TurningPassesTheArctangentsFailureOn) {
    struct Case {
        const char* name;
        std::function<Status(Actor&)> turn;
        const char* message;
        int16_t facing;  // what was done before the failure stays done
    };
    // The one 32-bit value whose negation does not fit in 32 bits, which the arctangent reports as
    // an overflow of the argument concerned.
    constexpr int32_t kMin = INT32_MIN;
    const auto& m = body_resources().math;
    const std::vector<Case> cases = {
        {"aim along x", [&](Actor& a) { return a.turn_to_aim({kMin, 0, 0}, m); }, "ratan2 y overflow", 700},
        {"aim along z", [&](Actor& a) { return a.turn_to_aim({0, 0, kMin}, m); }, "ratan2 x overflow", 700},
        {"hook line across", [&](Actor& a) { return a.orient_grapple({kMin, 0, 0}, m); }, "ratan2 y overflow", 700},
        // The yaw of (0, 0) is 0, so the body has turned away before the pitch fails.
        {"hook line up", [&](Actor& a) { return a.orient_grapple({0, kMin, 0}, m); }, "ratan2 x overflow", 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(morvek_test::kSwordsman);
        a.rotation.y = 700;
        a.motion.pose.rotations[0] = {1, 2, 3};
        const Status failed = c.turn(a);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), c.message);
        EXPECT_EQ(a.rotation.y, c.facing);
        // The root joint is written last, after both angles are known, so no failure here may
        // leave it half changed.
        EXPECT_EQ(a.motion.pose.rotations[0], (Vector3<int16_t>{1, 2, 3}));
    }
}

// The direction has a length of 4096, which stands for 1. Facing 0 looks along -z, and a quarter
// turn of 1024 leads to -x.
TEST(Morvek2Body, ForwardDirectionAndHeldAim) {
    Actor a = make_body(morvek_test::kSwordsman);
    a.rotation.y = 0;
    EXPECT_EQ(a.forward_direction(body_resources().math), (Vector3<int32_t>{0, 0, -4096}));
    a.rotation.y = 1024;
    EXPECT_EQ(a.forward_direction(body_resources().math), (Vector3<int32_t>{-4096, 0, 0}));
    a.rotation.y = -1024;
    EXPECT_EQ(a.forward_direction(body_resources().math), (Vector3<int32_t>{4096, 0, 0}));

    a.velocity = {3, 4, 5};
    // With 1 in the first field the second becomes 20 and its old value, 7, moves to the third.
    // The old value must be saved before it is overwritten.
    HeldAim held{1, 7, 0};
    a.hold_item_aim(held);
    EXPECT_EQ(held, (HeldAim{1, 20, 7}));
    // Holding the aim stops the horizontal movement but keeps the vertical speed.
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 4, 0}));
    // With 0 in the first field nothing is held, and all three values stay.
    HeldAim loose{0, 7, 2};
    a.hold_item_aim(loose);
    EXPECT_EQ(loose, (HeldAim{0, 7, 2}));
}

// --- weapons and colliders -------------------------------------------------

std::vector<size_t> weapon_joints(const rig::Rig& rig, const Collision& table) {
    std::vector<size_t> joints;
    for (size_t j = 0; j < rig.joints.size(); ++j) {
        // A joint whose collider was removed gives no slot here, although its flags are still in
        // the table, so just the live ones are counted.
        const Slot* slot = table.get(rig.joints[j]);
        if (slot && (slot->flags & collision::kStriking)) joints.push_back(j);
    }
    return joints;
}

TEST(Morvek2Body, DrawAndSheatheMoveTheHandsAndColliders) {
    struct Case {
        const char* name;
        size_t actor;
        // Positions in the rig, in the order in which the colliders are entered into the table;
        // the check below relies on that order.
        std::vector<size_t> joints;  // of the blades, in row order
        // For each of the five attachment places, whether something hangs there once the weapon is
        // drawn.
        std::array<bool, 5> drawn_filled;
    };
    const std::vector<Case> cases = {
        {"one hand: slots 0 and 3", 0, {11}, {true, false, false, false, true}},
        {"both hands: slots 1 and 4, then 0 and 3", 1, {11, 5, 10, 4}, {true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyStage stage = BodyStage::create(body_resources());
        Actor& a = stage.actors[c.actor];
        rig::Rig& rig = stage.rigs[c.actor];
        // Kept so that sheathing can be shown to undo the moves of drawing exactly.
        const auto stowed = rig.attachments;

        // Mode 0 draws: it sets the flag, moves the attachments and enters the blade colliders
        // under owner 7.
        ASSERT_TRUE(a.set_weapon(rig, 7, stage.collision, body_resources(), 0).ok());
        EXPECT_EQ(a.flags, kWeaponDrawn);
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(rig.attachments[k].has_value(), c.drawn_filled[k]) << k;
        ASSERT_EQ(stage.collision.count, c.joints.size());
        for (size_t i = 0; i < c.joints.size(); ++i) {
            const Slot& slot = stage.collision.slots[i];
            EXPECT_EQ(slot.model, rig.joints[c.joints[i]]);
            EXPECT_EQ(slot.owner, std::optional<size_t>(7));
            EXPECT_EQ(slot.flags, 0xC000);
        }
        // Registered idle: none strikes yet.
        EXPECT_EQ(a.attack.contacts, 0u);

        // Mode 1 sheathes and takes the colliders out again.
        ASSERT_TRUE(a.set_weapon(rig, 7, stage.collision, body_resources(), 1).ok());
        EXPECT_EQ(a.flags, 0u);
        EXPECT_EQ(rig.attachments, stowed);
        EXPECT_TRUE(weapon_joints(rig, stage.collision).empty());
        // Removal keeps the slot in place and adds a flag: 0xC000 | 0x0400 = 0xC400. This is why
        // the slots can still be read by index after the sheathing.
        for (size_t i = 0; i < c.joints.size(); ++i) EXPECT_EQ(stage.collision.slots[i].flags, 0xC400);
    }
}

// The centre becomes the slot's offset, and the one radius fills all three sizes. A radius of 0
// marks a row without a collider.
TEST(Morvek2Body, WeaponColliderTakesTheRowsCentreAndRadius) {
    BodyStage stage = BodyStage::create(body_resources());
    ASSERT_TRUE(stage.actors[1].set_weapon(stage.rigs[1], 1, stage.collision, body_resources(), 2).ok());
    // Registering only: the weapon stays where it is.
    EXPECT_EQ(stage.actors[1].flags, 0u);
    const Slot* slot = stage.collision.get(stage.rigs[1].joints[5]);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->offset, (Vector3<int16_t>{0, 90, 0}));
    EXPECT_EQ(slot->size, (Vector3<int16_t>{30, 30, 30}));
    // The 0-radius row on joint 6 registers nothing.
    EXPECT_EQ(stage.collision.get(stage.rigs[1].joints[6]), nullptr);
}

// Contacts is a mask with one bit for each rig joint whose weapon collider is live and striking,
// so joint 7 gives 1 << 7. Idle, body and removed slots give no bit.
TEST(Morvek2Body, AttackContactsFollowTheActiveWeaponColliders) {
    BodyStage stage = BodyStage::create(body_resources());
    Actor& a = stage.actors[0];
    rig::Rig& rig = stage.rigs[0];
    // Inserts a slot for one of this rig's joints and then replaces its flags; the pointer from
    // insert is used at once and not kept.
    const auto put = [&](size_t joint, uint16_t flags) {
        stage.collision.insert(rig.joints[joint]).value()->flags = flags;
    };
    put(7, 0x4000);   // striking
    put(8, 0xC000);   // idle
    put(9, 0x2000);   // a body
    put(3, 0x4400);   // removed
    // A striking collider on a joint that this rig does not contain, so it must not add a bit.
    stage.collision.insert(stage.rigs[1].joints[2]).value()->flags = 0x4000;  // the other actor's
    ASSERT_TRUE(a.set_weapon(rig, 0, stage.collision, body_resources(), 2).ok());
    EXPECT_EQ(a.attack.contacts, 1u << 7);

    // Mode 3 removes the weapon colliders of this rig and recomputes the mask. The body collider
    // on joint 9 and the other actor's striking one must survive.
    ASSERT_TRUE(a.set_weapon(rig, 0, stage.collision, body_resources(), 3).ok());
    EXPECT_EQ(a.attack.contacts, 0u);
    EXPECT_EQ(weapon_joints(rig, stage.collision), std::vector<size_t>{});
    EXPECT_NE(stage.collision.get(rig.joints[9]), nullptr);
    EXPECT_NE(stage.collision.get(stage.rigs[1].joints[2]), nullptr);
}

TEST(Morvek2Body, SetWeaponInItsOwnStateChangesNothing) {
    BodyStage stage = BodyStage::create(body_resources());
    Actor& a = stage.actors[0];
    ASSERT_TRUE(a.set_weapon(stage.rigs[0], 0, stage.collision, body_resources(), 0).ok());
    // A value that recomputing the mask would replace, so it shows that the repeated call returns
    // before it reaches that step.
    a.attack.contacts = 0x55;
    // The whole stage is copied, so the checks below cover actors, rigs and collision table at
    // once.
    const BodyStage before = stage;
    // Drawing a drawn weapon, sheathing a sheathed one.
    ASSERT_TRUE(a.set_weapon(stage.rigs[0], 0, stage.collision, body_resources(), 0).ok());
    ASSERT_TRUE(stage.actors[1].set_weapon(stage.rigs[1], 1, stage.collision, body_resources(), 1).ok());
    EXPECT_EQ(stage.actors, before.actors);
    EXPECT_EQ(stage.rigs, before.rigs);
    EXPECT_EQ(stage.collision, before.collision);
}

// Shows how far a failing call gets: a bad joint is found after the drawn flag is set, an unknown
// definition before anything is touched, and a full table when a collider is to be entered.
TEST(Morvek2Body, SetWeaponFailures) {
    {
        BodyStage stage = BodyStage::create(body_resources());
        Actor bad = make_body(morvek_test::kBadJoint);
        const auto failed = bad.set_weapon(stage.rigs[0], 0, stage.collision, body_resources(), 0);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), "Missing Morvek 2 weapon joint");
        EXPECT_EQ(bad.flags, kWeaponDrawn);  // what was done before stays done
    }
    {
        BodyStage stage = BodyStage::create(body_resources());
        Actor& a = stage.actors[0];
        // The definition is read first, so here the drawn flag must not be set.
        a.definition_override = Override{99, {}, false, false};
        const auto failed = a.set_weapon(stage.rigs[0], 0, stage.collision, body_resources(), 0);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), "Missing Morvek 2 actor definition");
        EXPECT_EQ(a.flags, 0u);
    }
    {
        BodyStage stage = BodyStage::create(body_resources());
        // Takes every slot with models numbered from 1000, so none is left for the blade.
        for (size_t m = 0; m < collision::kSlots; ++m) ASSERT_TRUE(stage.collision.insert(1000 + m).ok());
        const auto failed = stage.actors[0].set_weapon(stage.rigs[0], 0, stage.collision, body_resources(), 2);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), "No free Morvek 2 collision slot");
    }
}

// Mode 1 swaps if the alternate grip is not in use yet and sets its flag, mode 2 swaps back if it
// is, and mode 0 swaps without looking at the flag. Another mode, such as 9, does nothing.
TEST(Morvek2Body, SwapAttachments) {
    BodyStage stage = BodyStage::create(body_resources());
    Actor& a = stage.actors[0];
    rig::Rig& rig = stage.rigs[0];
    const auto start = rig.attachments;
    // Compares with the attachments at the start, so it means exchanged once, however many calls
    // were made.
    const auto swapped = [&] { return rig.attachments[0] == start[3] && rig.attachments[3] == start[0]; };

    // The inner value reports the grip that was left: false when changing to the alternate one,
    // true when returning. An empty value means that no change of grip took place.
    EXPECT_EQ(a.swap_attachments(rig, 0, 3, 1).value(), std::optional<bool>(false));
    EXPECT_TRUE(swapped());
    EXPECT_EQ(a.flags, kAlternateGrip);
    EXPECT_EQ(a.swap_attachments(rig, 0, 3, 1).value(), std::nullopt);
    EXPECT_TRUE(swapped());
    EXPECT_EQ(a.swap_attachments(rig, 0, 3, 2).value(), std::optional<bool>(true));
    EXPECT_EQ(rig.attachments, start);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.swap_attachments(rig, 0, 3, 9).value(), std::nullopt);
    EXPECT_EQ(rig.attachments, start);
    // The order of the two places does not matter, and the empty result does not mean that nothing
    // moved: mode 0 exchanges them all the same.
    EXPECT_EQ(a.swap_attachments(rig, 3, 0, 0).value(), std::nullopt);
    EXPECT_TRUE(swapped());
    EXPECT_EQ(a.flags, 0u);

    // There are five places, 0 to 4, so 5 is refused on either side before anything is exchanged.
    for (const auto& [x, y] : {std::pair<size_t, size_t>{5, 0}, {0, 5}}) {
        const auto refused = a.swap_attachments(rig, x, y, 0);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Invalid Morvek 2 weapon slot");
    }
}

TEST(Morvek2Body, BodyCollider) {
    Collision table;
    Actor a = make_body(morvek_test::kSwordsman);
    // Odd numbers, to show that halving rounds down: 401 gives 200 and 1001 gives 500.
    a.dimensions = {401, 1001};
    ASSERT_TRUE(a.set_body_collision(12, 4, table, true).ok());
    ASSERT_EQ(table.count, 1u);
    EXPECT_EQ(table.slots[0].model, 12u);
    EXPECT_EQ(table.slots[0].owner, std::optional<size_t>(4));
    EXPECT_EQ(table.slots[0].flags, collision::kBody);
    EXPECT_EQ(table.slots[0].size, (Vector3<int16_t>{200, 500, 200}));

    a.health = 0;  // a corpse lies flat
    // The same model uses its slot again, so the count stays at 1 and just the size changes; a
    // body without health has a quarter of the height, 500 / 4 = 125.
    ASSERT_TRUE(a.set_body_collision(12, 4, table, true).ok());
    EXPECT_EQ(table.count, 1u);
    EXPECT_EQ(table.slots[0].size, (Vector3<int16_t>{200, 125, 200}));

    ASSERT_TRUE(a.set_body_collision(12, 4, table, false).ok());
    // The model can no longer be looked up, yet its slot stays in the table with the removed flag
    // added.
    EXPECT_EQ(table.index(12), std::nullopt);
    EXPECT_EQ(table.slots[0].flags, collision::kBody | collision::kRemoved);

    // One insert fewer than there are slots. The next one still fails, which shows that the
    // removed slot goes on taking up its place.
    for (size_t m = 0; m < collision::kSlots - 1; ++m) ASSERT_TRUE(table.insert(100 + m).ok());
    const auto full = a.set_body_collision(13, 4, table, true);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error(), "No free Morvek 2 collision slot");
}

// Kinds 113, 117 and 229 get a second body collider on joint 1 at a fixed offset for each kind.
// Kind 114 lies between them and gets none, so the choice goes by single kinds and not by a range.
TEST(Morvek2Body, SecondaryBodyCollider) {
    struct Case {
        int16_t kind;
        std::optional<Vector3<int16_t>> offset;
    };
    const std::vector<Case> cases = {
        {113, Vector3<int16_t>{0, -500, 0}},
        {117, Vector3<int16_t>{0, 0, -1000}},
        {229, Vector3<int16_t>{0, 0, -1000}},
        {morvek_test::kSwordsman, std::nullopt},
        {114, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        BodyStage stage = BodyStage::create(body_resources());
        Actor& a = stage.actors[0];
        a.kind = c.kind;
        a.dimensions = {600, 800};
        // Succeeds for a kind without a second collider too; it just enters nothing.
        ASSERT_TRUE(a.set_secondary_body_collision(stage.rigs[0], 2, stage.collision, true).ok());
        const Slot* slot = stage.collision.get(stage.rigs[0].joints[1]);
        ASSERT_EQ(slot != nullptr, c.offset.has_value());
        if (!slot) continue;
        EXPECT_EQ(slot->offset, *c.offset);
        // Half the dimensions of 600 and 800, as for the main collider, with the width used on
        // both horizontal axes.
        EXPECT_EQ(slot->size, (Vector3<int16_t>{300, 400, 300}));
        EXPECT_EQ(slot->flags, collision::kBody);
        EXPECT_EQ(slot->owner, std::optional<size_t>(2));
        ASSERT_TRUE(a.set_secondary_body_collision(stage.rigs[0], 2, stage.collision, false).ok());
        EXPECT_EQ(stage.collision.get(stage.rigs[0].joints[1]), nullptr);
    }
    Actor a = make_body(morvek_test::kSwordsman);
    a.kind = 113;
    Collision table;
    // An empty rig has no joint 1. The kind is set to 113 because other kinds would not ask for
    // that joint.
    const auto failed = a.set_secondary_body_collision(rig::Rig{}, 0, table, true);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Missing Morvek 2 joint");
}

// --- status reactions ------------------------------------------------------

TEST(Morvek2Body, UpdateStatus) {
    using morvek_test::kPoisonDeath;
    // The defaults describe an actor with no status and a request that comes back unchanged, so a
    // row only sets what differs from that.
    struct Case {
        const char* name = "";
        uint32_t flags = 0;
        int16_t frame = 0;
        int16_t loops = 1;
        State state = State::Normal;
        int16_t kind = morvek_test::kSwordsman;
        int16_t health = 100;
        bool invulnerable = false;
        uint16_t material = 0;
        uint32_t seed = 0;
        // The action asked for before the call. A reaction replaces it, unless it is already the
        // action that the reaction wants.
        uint16_t requested = 0x0003;
        bool is_player = false;
        bool player_statuses = false;
        // expected
        uint32_t outcome = 0xFF000000;
        // A replaced request carries 2 as its second value, an untouched one keeps the 1 it came
        // with.
        control::Request request{0x0003, 1};
        std::optional<uint32_t> flags_after;  // none: as given
        int16_t health_after = 100;
        // The exact number of draws matters: one more or fewer would shift all later results of
        // the shared generator.
        uint64_t calls = 0;
    };
    std::vector<Case> cases;
    // Starts each row from the defaults, so the order of the rows does not matter.
    const auto row = [&](const char* name, const std::function<void(Case&)>& set) {
        Case c;
        c.name = name;
        set(c);
        cases.push_back(c);
    };
    // Seeds: 3 draws 17747 (mod 10 = 7), 1 draws 16838 (mod 10 = 8, mod 3 =
    // 2), 0 draws 0 then 21468 (even), 9 draws 20472 (mod 3 = 0) then 11155
    // (odd).
    row("player without statuses", [](Case& c) {
        // Poison on its proper frame, but for a player with statuses turned off, so neither health
        // nor generator is touched.
        c.flags = 0x100;
        c.frame = 1;
        c.is_player = true;
    });
    // Flag 0x800 alone is not a status that this call reacts to.
    row("no status", [](Case& c) { c.flags = 0x800; });
    row("stunned", [](Case& c) {
        // Stun and poison together: stun comes first, so there is no draw and no loss of health
        // even though frame 1 is the one for poison.
        c.flags = 0x300;
        c.frame = 1;
        c.outcome = 0x00010000;
        c.request = {0x0A10, 2};
    });
    row("stunned, already requested", [](Case& c) {
        // The request already holds the stun action, so it stays as it is and the outcome lacks
        // the bit for a replaced one.
        c.flags = 0x200;
        c.requested = 0x0A10;
        c.outcome = 0x00000000;
        c.request = {0x0A10, 1};
    });
    // Base for the poison rows: frame 1 with one loop done costs 5 health and one draw. Rows that
    // use it override single fields afterwards, so the call has to come first in them.
    const auto poisoned = [](Case& c) {
        c.flags = 0x100;
        c.frame = 1;
        c.seed = 1;
        c.outcome = 0x01010100;
        c.request = {0x0A11, 2};
        c.health_after = 95;
        c.calls = 1;
    };
    row("poison wears off at skill 7", [&](Case& c) {
        poisoned(c);
        // The draw modulo 10 is held against the skill: 7 is not above a skill of 7 and ends the
        // poison, while the 8 from seed 1 lets it go on. The 5 health are lost in either case.
        c.seed = 3;
        c.flags_after = 0;
    });
    row("poison lingers", poisoned);
    row("poison kills", [&](Case& c) {
        poisoned(c);
        // 4 - 5 would be negative; health stops at 0, and the death action is requested instead of
        // the usual reaction.
        c.health = 4;
        c.outcome = 0x01010101;
        c.request = {uint16_t(kPoisonDeath), 2};
        c.health_after = 0;
    });
    row("poisoned invulnerable loses nothing", [&](Case& c) {
        poisoned(c);
        c.invulnerable = true;
        c.health_after = 100;
    });
    row("poisoned invulnerable at 0 dies", [&](Case& c) {
        poisoned(c);
        c.invulnerable = true;
        // Nothing is subtracted, but the check for death looks at the health itself, so an
        // invulnerable actor at 0 dies too.
        c.health = 0;
        c.outcome = 0x01010101;
        c.request = {uint16_t(kPoisonDeath), 2};
        c.health_after = 0;
    });
    row("poisoned player with statuses", [&](Case& c) {
        poisoned(c);
        c.is_player = true;
        c.player_statuses = true;
        // The player loses health like the others; the outcome differs in the bit 0x00000100.
        c.outcome = 0x01010000;
    });
    row("poison in an unlooped attack", [&](Case& c) {
        poisoned(c);
        // In an attack poison does not wait for the first loop. The same loop count in the Normal
        // state gives no reaction, as a later row shows.
        c.loops = 0;
        c.state = State::Attack;
    });
    row("poison waits for frame 1", [](Case& c) {
        c.flags = 0x100;
        c.frame = 2;
    });
    row("poison before the first loop", [](Case& c) {
        c.flags = 0x100;
        c.frame = 1;
        c.loops = 0;
    });
    row("daze without a reaction", [](Case& c) {
        c.flags = 0x400;
        // 16838 modulo 3 is 2. Only 0 leads to a reaction, so the call stops after one draw.
        c.seed = 1;
        c.calls = 1;
    });
    row("daze ends", [](Case& c) {
        c.flags = 0x400;
        // The first draw is 0 and gives the reaction, the second is 21468, and an even number ends
        // the daze.
        c.seed = 0;
        c.outcome = 0xFF010000;
        c.request = {0x0A15, 2};
        c.flags_after = 0;
        c.calls = 2;
    });
    row("daze lasts", [](Case& c) {
        c.flags = 0x400;
        // 20472 is divisible by 3, so there is a reaction; the second draw is 11155, odd, and the
        // daze stays.
        c.seed = 9;
        c.outcome = 0x02010000;
        c.request = {0x0A15, 2};
        c.calls = 2;
    });
    row("daze on the poison's other frames", [](Case& c) {
        // Poison and daze together on frame 2: poison reacts on frame 1 only, so the daze gets its
        // turn here.
        c.flags = 0x500;
        c.frame = 2;
        c.seed = 9;
        c.outcome = 0x02010000;
        c.request = {0x0A15, 2};
        c.calls = 2;
    });
    row("kind 0xE3 clears every status", [](Case& c) {
        // Here 0x800, which no reaction uses, has to go together with the stun.
        c.flags = 0xA00;
        c.kind = 0xE3;
        c.outcome = 0x00010000;
        c.request = {0x0A10, 2};
        c.flags_after = 0;
    });
    row("kind 0x75 alive", [](Case& c) {
        c.flags = 0x200;
        c.kind = 0x75;
        c.outcome = 0x00010000;
        // This kind asks for 0x0A00 where others ask for 0x0A10, and it loses its flags as well.
        c.request = {0x0A00, 2};
        c.flags_after = 0;
    });
    row("kind 0xE5 dies on water", [&](Case& c) {
        poisoned(c);
        c.kind = 0xE5;
        c.health = 3;
        c.material = 0x0300;
        c.outcome = 0x01010101;
        // The material below picks the death action of such a kind: 0x0B0A on water here, 0x0B00
        // on the ground in the next row. The flags are cleared too, although this draw would let
        // the poison go on.
        c.request = {0x0B0A, 2};
        c.flags_after = 0;
        c.health_after = 0;
    });
    row("kind 26 dies on ground", [&](Case& c) {
        poisoned(c);
        c.kind = 26;
        c.health = 2;
        c.material = 0xC000;
        c.outcome = 0x01010101;
        c.request = {0x0B00, 2};
        c.flags_after = 0;
        c.health_after = 0;
    });
    row("kind 26 already dying", [&](Case& c) {
        poisoned(c);
        c.kind = 26;
        c.health = 2;
        // The death action is already requested, so the request is not replaced and the flags are
        // not cleared. The outcome still reports the death.
        c.requested = uint16_t(kPoisonDeath);
        c.outcome = 0x01000101;
        c.request = {uint16_t(kPoisonDeath), 1};
        c.health_after = 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(morvek_test::kSwordsman);
        a.flags = c.flags;
        a.motion.frame = c.frame;
        a.motion.loops = c.loops;
        a.state = c.state;
        a.kind = c.kind;
        a.health = c.health;
        a.invulnerable = c.invulnerable;
        a.terrain.material = c.material;
        // The rows on poison wearing off are worked out for this skill, so a different one must
        // fail here and not further down.
        ASSERT_EQ(a.skill, 7);
        random::Random random(c.seed);
        control::Request request{c.requested, 1};
        const StatusOutcome outcome = a.update_status(request, random, c.is_player, c.player_statuses);
        EXPECT_EQ(outcome.word(), c.outcome);
        EXPECT_EQ(request, c.request);
        // A row that names no flags expects exactly those it put in.
        EXPECT_EQ(a.flags, c.flags_after.value_or(c.flags));
        EXPECT_EQ(a.health, c.health_after);
        EXPECT_EQ(random.calls, c.calls);
    }
    EXPECT_EQ(kNoStatus.word(), 0xFF000000u);
}

// --- bandages and carrying -------------------------------------------------

TEST(Morvek2Body, UseBandage) {
    // Each row changes one thing on an actor that may use a bandage. The allowed actions are 0 to
    // 4, 0x0100 to 0x0104, 0x0110 and 0x0200 to 0x0204, so the rows stand at the upper ends and
    // one beyond them.
    struct Case {
        const char* name;
        std::function<void(Actor&)> change;
        bool used;
    };
    const std::vector<Case> cases = {
        {"standing idle", [](Actor&) {}, true},
        {"walking 0x0004", [](Actor& a) { a.motion.action = 0x0004; }, true},
        {"0x0005", [](Actor& a) { a.motion.action = 0x0005; }, false},
        {"ready 0x0104", [](Actor& a) { a.motion.action = 0x0104; }, true},
        {"0x0105", [](Actor& a) { a.motion.action = 0x0105; }, false},
        {"0x0110", [](Actor& a) { a.motion.action = 0x0110; }, true},
        {"0x0111", [](Actor& a) { a.motion.action = 0x0111; }, false},
        {"crouched 0x0204", [](Actor& a) { a.motion.action = 0x0204; }, true},
        {"0x0205", [](Actor& a) { a.motion.action = 0x0205; }, false},
        {"negative action", [](Actor& a) { a.motion.action = -1; }, false},
        {"ready", [](Actor& a) { a.state = State::Ready; }, true},
        {"crouched", [](Actor& a) { a.state = State::Crouched; }, true},
        {"attacking", [](Actor& a) { a.state = State::Attack; }, false},
        {"on a wall", [](Actor& a) { a.state = State::Wall; }, false},
        {"dead", [](Actor& a) { a.health = 0; }, false},
        {"no floor", [](Actor& a) { a.terrain.floor.reset(); }, false},
        {"airborne at its own height", [](Actor& a) { a.terrain.height = 1000; }, true},
        {"airborne higher than its height", [](Actor& a) { a.terrain.height = 1001; }, false},
        {"not a target", [](Actor& a) { a.flags |= kHidden; }, false},
        {"barred from bandages", [](Actor& a) { a.flags |= kNoBandage; }, false},
        {"other flags", [](Actor& a) { a.flags |= 0x40; }, true},
        {"not bleeding", [](Actor& a) { a.bleeding.reset(); }, false},
        {"bleeding stopped", [](Actor& a) { a.bleeding->active = false; }, false},
        {"no bandages left", [](Actor& a) { a.bleeding->bandages = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a = make_body(morvek_test::kSwordsman);
        // The second dimension is the limit for the height above the floor: 1000 is still
        // accepted, 1001 is not.
        a.dimensions = {300, 1000};
        a.health = 50;
        a.motion.action = 0x0000;
        a.terrain.floor = -20;
        a.terrain.height = 0;
        game::bleeding::State bleeding;
        bleeding.bandages = 2;
        bleeding.active = true;
        bleeding.remaining = 500;
        bleeding.phase = 3;
        a.bleeding = bleeding;
        c.change(a);
        // Taken after the row's change, so it is the state right before the call.
        const Actor before = a;
        EXPECT_EQ(a.use_bandage(), c.used);
        if (!c.used) {
            // A refusal may not alter anything, not even the number of bandages.
            EXPECT_EQ(a, before);
            continue;
        }
        // A success uses one of the two bandages, stops the bleeding and clears its timer and
        // phase.
        EXPECT_EQ(a.bleeding->bandages, 1);
        EXPECT_EQ(a.bleeding->remaining, 0u);
        EXPECT_EQ(a.bleeding->phase, 0);
        EXPECT_FALSE(a.bleeding->active);
        Actor rest = a;
        // With the old bleeding put back, the rest of the actor has to equal the copy, so nothing
        // outside the bleeding was changed.
        rest.bleeding = before.bleeding;
        EXPECT_EQ(rest, before);
    }
}

// Each row breaks or keeps one condition for a corpse at rest. On the ground just the material
// bits in 0x0F00 count: 0x0100 bars carrying and 0xF0FF does not. All joints after the first must
// still have a parent in the scene, so a severed part bars it.
TEST(Morvek2Body, CanCarry) {
    struct Case {
        const char* name;
        std::function<void(Actor& carrier, Actor& target, BodyStage& stage)> change;
        bool carried;
    };
    const std::vector<Case> cases = {
        {"a resting corpse", [](Actor&, Actor&, BodyStage&) {}, true},
        {"kind 0x5F", [](Actor&, Actor& t, BodyStage&) { t.kind = 0x5F; }, true},
        {"kind 0x60", [](Actor&, Actor& t, BodyStage&) { t.kind = 0x60; }, false},
        {"blocked", [](Actor&, Actor& t, BodyStage&) { t.terrain.blocked = 1; }, false},
        {"lower", [](Actor&, Actor& t, BodyStage&) { t.terrain.lower = 2; }, false},
        {"higher", [](Actor&, Actor& t, BodyStage&) { t.terrain.higher = 8; }, false},
        {"on passable ground", [](Actor&, Actor& t, BodyStage&) { t.terrain.material = 0x0100; }, false},
        {"material class only", [](Actor&, Actor& t, BodyStage&) { t.terrain.material = 0xF0FF; }, true},
        {"hero with weapon drawn",
         [](Actor& c, Actor&, BodyStage&) {
             c.kind = 0;
             // A drawn weapon stops carriers of kind 0 and 1 only; for another kind it makes no
             // difference.
             c.flags |= kWeaponDrawn;
         },
         false},
        {"kind 1 with weapon drawn",
         [](Actor& c, Actor&, BodyStage&) {
             c.kind = 1;
             c.flags |= kWeaponDrawn;
         },
         false},
        {"hero sheathed", [](Actor& c, Actor&, BodyStage&) { c.kind = 0; }, true},
        {"another kind with weapon drawn", [](Actor& c, Actor&, BodyStage&) { c.flags |= kWeaponDrawn; }, true},
        {"a severed part", [](Actor&, Actor&, BodyStage& s) { s.scene.models[s.rigs[1].joints[5]].parent.reset(); },
         false},
        {"a joint outside the scene", [](Actor&, Actor&, BodyStage& s) { s.rigs[1].joints[3] = 5000; }, false},
        {"the first joint is not asked",
         [](Actor&, Actor&, BodyStage& s) { s.scene.models[s.rigs[1].joints[0]].parent.reset(); }, true},
        {"alive", [](Actor&, Actor& t, BodyStage&) { t.health = 1; }, false},
        {"still dying", [](Actor&, Actor& t, BodyStage&) { t.motion.loops = 3; }, false},
        {"not dead", [](Actor&, Actor& t, BodyStage&) { t.state = State::Hurt; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyStage stage = BodyStage::create(body_resources());
        Actor& carrier = stage.actors[0];
        Actor& target = stage.actors[1];
        target.health = 0;
        // A corpse at rest has this loop count. With 3 it is still dying and cannot be carried
        // yet.
        target.motion.loops = -32768;
        target.state = State::Dead;
        c.change(carrier, target, stage);
        EXPECT_EQ(carrier.can_carry(target, stage.rigs[1], stage.scene, true), c.carried);
        // With false as the last argument the answer is no for every row, including those that
        // could otherwise be carried.
        EXPECT_FALSE(carrier.can_carry(target, stage.rigs[1], stage.scene, false));
    }
}

// --- determinism -----------------------------------------------------------

// Three actors taking status conditions, reacting to them and changing
// motion on one generator: the part of a world update these operations own.
struct StatusRun {
    std::vector<Actor> actors;
    // One generator serves all three actors, so the order in which they are updated is part of the
    // result.
    random::Random random{0x1234};
    uint32_t update = 0;
    std::vector<uint32_t> outcomes;

    // Lists what is saved. The update number has to be in it, because conditions and requests are
    // derived from it, and the outcomes too, so that a restored run ends with the full list.
    MORVEK_FIELDS(actors, random, update, outcomes)

    static StatusRun create() {
        StatusRun run;
        // The third actor is of kind 0x75, which reacts in its own way, but it uses the
        // swordsman's definition for its clips.
        for (const int16_t kind : {morvek_test::kSwordsman, morvek_test::kDualWielder, int16_t(0x75)}) {
            Actor a = Actor::with_definition(kind, kind == 0x75 ? morvek_test::kSwordsman : kind,
                                             morvek_test::humanoid_parts(), body_resources())
                          .value();
            // Enough for 80 losses of 5, so poison has a long way to go before it kills.
            a.health = 400;
            run.actors.push_back(std::move(a));
        }
        return run;
    }

    void advance(uint32_t updates) {
        constexpr std::array<uint32_t, 3> kConditions = {kPoisoned, kStunned, kDazed};
        const auto& clips = *body_resources().clips;
        // The end is computed once, from the update number at entry. The member itself counts, so
        // the next call goes on where this one stopped.
        for (const uint32_t end = update + updates; update < end; ++update) {
            for (size_t i = 0; i < actors.size(); ++i) {
                Actor& a = actors[i];
                // Puts the actors 11 updates apart, so they do not get their conditions at the
                // same moment.
                const uint32_t phase = update + uint32_t(i) * 11;
                // Every 23 updates of the phase adds the next condition in turn: phase 46 gives 46
                // / 23 = 2, which is the daze.
                if (phase % 23 == 0) a.flags |= kConditions[(phase / 23) % 3];
                // A reaction leaves the stun flag on ordinary kinds, and stun goes before the
                // others, so it is taken away here; otherwise poison and daze would no longer get
                // a turn.
                if (phase % 30 == 0) a.flags &= ~kStunned;
                // Asks for the action already playing, with 1 as its kind, which the check below
                // takes to mean that nothing is to be changed.
                control::Request request{uint16_t(a.motion.action), 1};
                // Every 41 updates of the phase asks for another motion, in turns: phase 41 gives
                // idle, phase 82 run.
                if (phase % 41 == 0) request = {uint16_t(phase % 82 == 0 ? morvek_test::kRun : morvek_test::kIdle), 2};
                // Actor 0 plays the part of the player, and statuses are on for it in every third
                // update only, so both ways are run.
                const StatusOutcome outcome = a.update_status(request, random, i == 0, update % 3 == 0);
                outcomes.push_back(outcome.word());
                if (request.action != uint16_t(a.motion.action) || request.kind != 1) {
                    // Follows the status step, as that may just have replaced the request; the
                    // request's kind serves as the velocity mode.
                    const auto changed = a.change_motion(int16_t(request.action), request.kind, body_resources());
                    ASSERT_TRUE(changed.ok()) << changed.error();
                }
                // Moves the frames and loop counts on. Without it poison, which waits for frame 1,
                // would not react as it should in a running game.
                ASSERT_TRUE(a.motion.advance(clips, body_resources().math.tables().motion_basis, true).ok());
            }
        }
    }
};

TEST(Morvek2Body, StatusRunIsDeterministicAcrossASaveState) {
    namespace codec = morvek_assets::codec;
    StatusRun first = StatusRun::create(), second = StatusRun::create();
    first.advance(200);
    second.advance(200);
    EXPECT_EQ(codec::encode(first), codec::encode(second));
    // The run reached every reaction and drew for them.
    EXPECT_GT(first.random.calls, 20u);
    // For each kind of outcome at least one must have replaced its request. For 0xFF that is the
    // end of a daze, the one row above with this top byte and a new request.
    for (const uint32_t kind : {0u, 1u, 2u, 0xFFu})
        EXPECT_NE(std::count_if(first.outcomes.begin(), first.outcomes.end(),
                                [&](uint32_t w) { return w >> 24 == kind && (w & 0x00010000u); }),
                  0)
            << kind;

    StatusRun saved = StatusRun::create();
    saved.advance(90);
    StatusRun restored = codec::decode<StatusRun>(codec::encode(saved)).value();
    // The decoded actors are checked against the resources before they are run on.
    for (const Actor& a : restored.actors) ASSERT_TRUE(a.check(body_resources()).ok());
    // 90 updates before the save and 110 after it make up the 200 of the first run, so the two
    // encodings can be compared whole.
    restored.advance(110);
    EXPECT_EQ(codec::encode(restored), codec::encode(first));
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
