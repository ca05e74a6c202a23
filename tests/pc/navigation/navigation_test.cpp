/*
 * Checks the way from pad and stick to the hero's movement, and the orbiting camera that this
 * movement depends on. A stick value passes its dead zone, gives way to the d-pad, and is turned
 * by the camera's yaw into a heading or direction bits; Orbit::movement decides from the game's
 * state which of these applies. The same Orbit follows an actor through observe, which leaves a
 * previous and a current focus for the camera to blend between. Broken floats are fed in along the
 * way and must come out as usable values. The last tests hold the saved forms to their exact size
 * and refusals.
 */
#include "pc/navigation/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/codec_checks.h"
#include "tests/support/mission_kit.h"

namespace {

namespace nav = morvek_pc::navigation;
using morvek_core::game::Game;

constexpr float kPi = 3.14159265358979323846f;
// NaN and infinity can come in through a recording or a device, and converting either to an
// integer is undefined in C++, so the code has to catch them first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The setting is a percentage, and what lies beyond the dead zone is stretched over the full
// range: (0.59 - 0.18) / (1 - 0.18) = 0.5. A stick exactly at the edge still gives 0. The vector
// (3, 4) has length 5 and comes out as (0.6, 0.8). One broken axis clears both, even if the other
// is fine.
TEST(Stick, DeadZoneAndResponse) {
    EXPECT_EQ(nav::stick(0.18f, 0, 18), (nav::Stick{0, 0}));
    const nav::Stick half = nav::stick(0.59f, 0, 18);
    EXPECT_NEAR(half[0], 0.5f, 1e-6);
    EXPECT_EQ(half[1], 0.0f);
    // Past full deflection the length stays 1, in the stick's direction.
    const nav::Stick full = nav::stick(3, 4, 18);
    EXPECT_NEAR(full[0], 0.6f, 1e-6);
    EXPECT_NEAR(full[1], 0.8f, 1e-6);
    EXPECT_EQ(nav::stick(kNaN, 0.5f, 18), (nav::Stick{0, 0}));
    EXPECT_EQ(nav::stick(kInf, 0, 18), (nav::Stick{0, 0}));
}

TEST(Stick, DeadZoneSettingsAreHeldToFiveAndForty) {
    // The values lie on both sides of 0.05 and 0.40, where a wrong limit would change the result.
    for (const float x : {0.04f, 0.06f, 0.2f, 0.39f, 0.41f, 0.7f, 1.0f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(nav::stick(x, 0, 0), nav::stick(x, 0, 5));
        EXPECT_EQ(nav::stick(x, 0, 2), nav::stick(x, 0, 5));
        EXPECT_EQ(nav::stick(x, 0, 60), nav::stick(x, 0, 40));
    }
    // These two fix the limits themselves; the comparisons above would also hold if the setting
    // were ignored. 0.39 lies within a dead zone of 40, and 0.06 lies outside one of 5.
    EXPECT_EQ(nav::stick(0.39f, 0, 60), (nav::Stick{0, 0}));
    EXPECT_GT(nav::stick(0.06f, 0, 2)[0], 0.0f);
}

TEST(MovementVector, TheDpadOverridesTheStick) {
    // Two d-pad directions are brought to length 1, so a diagonal is no faster than a straight
    // press. The stick's downward push is dropped, not added.
    const nav::Stick diagonal = nav::movement_vector(nav::kUp | nav::kRight, 0, -1, 18);
    EXPECT_NEAR(diagonal[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(diagonal[1], std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(nav::movement_vector(nav::kLeft, 0.9f, 0.9f, 18), (nav::Stick{-1, 0}));
    // Opposite presses cancel, so the stick counts.
    EXPECT_EQ(nav::movement_vector(nav::kUp | nav::kDown, 0.59f, 0, 18), nav::stick(0.59f, 0, 18));
}

// The limit is strict: 0.35 sets no bit and 0.36 does. The axes are judged separately, so a
// diagonal sets two bits, and positive y is up.
TEST(Directions, ThresholdPerAxis) {
    struct Case {
        float x, y;
        uint16_t bits;
    };
    for (const Case& c : {Case{0.36f, 0, nav::kRight}, Case{0.35f, -0.35f, 0}, Case{-0.36f, 0.36f, nav::kLeft | nav::kUp},
                          Case{0, -1, nav::kDown}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(nav::directions(c.x, c.y), c.bits);
    }
}

// A full turn is 4096, so -1024 is a quarter. When the hero can be steered, the direction bits are
// replaced by up alone and the heading says where that leads: 0x0070 with left held becomes
// 0x1070. The other buttons pass through untouched.
TEST(RelativeMovement, SteeringHeadingFromTheCamera) {
    // Full right at yaw 0: the world direction (1, 0), heading -1024.
    EXPECT_EQ(nav::relative_movement(0, 0x0070 | nav::kLeft, 1, 0, 0, true), (nav::Movement{0x1070, int16_t(-1024)}));
    // Forward with the camera turned a quarter: (1, 0) again.
    EXPECT_EQ(nav::relative_movement(kPi / 2, 0, 0, 1, 0, true).heading, int16_t(-1024));
    // No input: the direction bits go, nothing else.
    EXPECT_EQ(nav::relative_movement(0, 0xF0FF, 0, 0, 0, true), (nav::Movement{0x00FF, std::nullopt}));
    // A NaN yaw from a recording steers to 0 instead of converting NaN.
    EXPECT_EQ(nav::relative_movement(kNaN, 0, 1, 0, 0, true), (nav::Movement{nav::kUp, int16_t(0)}));
}

// Without a heading the input is turned into the hero's own frame instead. At yaw 0 a hero facing
// 2048 looks the way the camera does, so up stays up; one facing 0 looks the other way, and the
// same push becomes down.
TEST(RelativeMovement, DirectionBitsInTheHerosFrame) {
    struct Case {
        float yaw, x, y;
        int16_t facing;
        uint16_t pad, bits;
    };
    for (const Case& c : {Case{0, 0, 1, 2048, 0, nav::kUp}, Case{0, 0, 1, 0, 0, nav::kDown},
                          Case{0, 1, 0, 2048, 0, nav::kRight}, Case{0, 1, 1, 2048, 0, nav::kRight | nav::kUp},
                          Case{0, 1, 0, 2048, 0x80, 0x80 | nav::kRight}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " facing " << c.facing);
        // Steering is allowed in the one case that holds 0x80, and the result still has no
        // heading, so the button itself must be what blocks it. The other cases pass false.
        const bool steer = c.pad & 0x80;  // the square button blocks steering
        EXPECT_EQ(nav::relative_movement(c.yaw, c.pad, c.x, c.y, c.facing, steer), (nav::Movement{c.bits, std::nullopt}));
    }
}

// The kit's player, free to steer, with a settled camera.
Game steering_game() {
    // Each value set here is one that movement looks at: a different camera mode, a selected item
    // or a button already held would send a test down another branch.
    Game g = morvek_test::posed_game();
    g.camera.mode = 0;
    g.hud.selected = std::nullopt;
    g.player_actor().pad.held = 0;
    g.player_actor().rotation[1] = 0;
    return g;
}

TEST(OrbitMovement, AlignToTheCameraOnANewPress) {
    const Game g = steering_game();
    // If the kit's player couldn't steer, the cases below would fail for a reason that has nothing
    // to do with aligning.
    ASSERT_TRUE(g.player_can_steer());
    nav::Orbit orbit;
    nav::Settings settings;
    orbit.yaw = 0;
    // The hero turns to the camera's direction, half a turn (2048) at yaw 0. The stick is pushed
    // to the right but gives no direction bit in that update.
    EXPECT_EQ(orbit.movement(g, 0x4, 1, 0, settings), (nav::Movement{0x4, int16_t(2048)}));
    orbit.yaw = kNaN;
    EXPECT_EQ(orbit.movement(g, 0x4, 0, 0, settings), (nav::Movement{0x4, int16_t(0)}));
    orbit.yaw = 0;

    Game held = g;
    held.player_actor().pad.held = 0x4;  // not new: L1 held gives plain directions
    // Right stays right here. Taken into the hero's frame, with facing 0 at yaw 0, it would be
    // reversed as up is in the test above.
    EXPECT_EQ(orbit.movement(held, 0x4, 1, 0, settings), (nav::Movement{0x4 | nav::kRight, std::nullopt}));

    Game aiming = g;
    // With one of these items selected a new press of 0x10 aligns as well; item 5 shows that the
    // button alone does not.
    for (const auto item : {0, 1, 24}) {
        aiming.hud.selected = morvek_core::items::kind::Kind(item);
        EXPECT_EQ(orbit.movement(aiming, 0x10, 0, 0, settings).heading, int16_t(2048)) << item;
    }
    aiming.hud.selected = morvek_core::items::kind::Kind(5);
    EXPECT_EQ(orbit.movement(aiming, 0x10, 0, 0, settings), (nav::Movement{0x10, std::nullopt}));
    // With the setting off, a new press leaves the hero's heading alone.
    settings.align_aim = false;
    EXPECT_EQ(orbit.movement(g, 0x4, 0, 0, settings), (nav::Movement{0x4, std::nullopt}));
}

TEST(OrbitMovement, CameraRelativeAndItsExceptions) {
    Game g = steering_game();
    nav::Orbit orbit;
    const nav::Settings settings;
    // A d-pad press overrides the stick.
    EXPECT_EQ(orbit.movement(g, nav::kRight, 0, 1, settings), (nav::Movement{nav::kUp, int16_t(-1024)}));
    // The stick pushed right gives the same movement as the d-pad, since both become the vector
    // (1, 0) before they are turned.
    EXPECT_EQ(orbit.movement(g, 0, 1, 0, settings), (nav::Movement{nav::kUp, int16_t(-1024)}));

    struct Case {
        const char* what;
        uint8_t camera_mode;
        morvek_core::input::CircleAction control;
        bool variant, keep;
        uint16_t pad;
        nav::Movement result;
    };
    using morvek_core::input::CircleAction;
    // A full push to the right ends in one of two ways: steered, with the up bit and a heading of
    // -1024, or plain, with the right bit and no heading.
    const nav::Movement relative{nav::kUp, int16_t(-1024)};
    // R1 is 0x08 and circle 0x20. In the moveset control R1 is taken out of the pad unless
    // guard_controls keeps it, and the variant swaps the roles: R1 then steers and circle gives
    // plain directions. Crouch masks R1 even with the variant set. Guard treats both buttons as
    // the variant does.
    for (const Case& c : {
             Case{"camera mode 1 blocks steering", 1, CircleAction::Moveset, false, false, 0, {nav::kRight, {}}},
             Case{"camera mode 3", 3, CircleAction::Moveset, false, false, 0, {nav::kRight, {}}},
             Case{"camera mode 2 steers", 2, CircleAction::Moveset, false, false, 0, relative},
             Case{"moveset, R1 masked", 0, CircleAction::Moveset, false, false, 0x08, {nav::kRight, {}}},
             Case{"moveset, R1 kept", 0, CircleAction::Moveset, false, true, 0x08, {0x08 | nav::kRight, {}}},
             Case{"moveset variant, R1 relative", 0, CircleAction::Moveset, true, false, 0x08, {0x08 | nav::kUp, int16_t(-1024)}},
             Case{"moveset variant, circle plain", 0, CircleAction::Moveset, true, false, 0x20, {0x20 | nav::kRight, {}}},
             Case{"moveset, circle relative", 0, CircleAction::Moveset, false, false, 0x20, {0x20 | nav::kUp, int16_t(-1024)}},
             Case{"crouch, R1 masked", 0, CircleAction::Crouch, true, false, 0x08, {nav::kRight, {}}},
             Case{"crouch, circle relative", 0, CircleAction::Crouch, false, false, 0x20, {0x20 | nav::kUp, int16_t(-1024)}},
             Case{"guard, circle plain", 0, CircleAction::Guard, false, false, 0x20, {0x20 | nav::kRight, {}}},
             Case{"guard, R1 relative", 0, CircleAction::Guard, false, false, 0x08, {0x08 | nav::kUp, int16_t(-1024)}},
         }) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so that settings from one row can't carry over into the next.
        Game h = g;
        h.camera.mode = c.camera_mode;
        h.intelligence.circle_action = c.control;
        h.intelligence.guard_controls = c.keep;
        h.player_actor().moveset_variant = c.variant;
        EXPECT_EQ(orbit.movement(h, c.pad, 1, 0, settings), c.result);
    }

    // The game's own test and the player's status also hold the hero.
    Game scripted = g;
    scripted.player_actor().scripted = true;
    EXPECT_EQ(orbit.movement(scripted, 0, 1, 0, settings), (nav::Movement{nav::kRight, std::nullopt}));
    // A missing player leaves the pad as it is.
    Game empty = g;
    // Emptying the slot leaves game.player pointing at nobody. The pad then comes back whole,
    // including its own direction bits, and the stick isn't looked at.
    empty.roster.slots[empty.player].reset();
    EXPECT_EQ(orbit.movement(empty, 0x1234, 1, 0, settings), (nav::Movement{0x1234, std::nullopt}));
}

TEST(Orbit, AnglesStayInRange) {
    const nav::Settings settings;
    nav::Orbit orbit;
    orbit.analog_look(1, 0, 0.1f, settings);
    EXPECT_NEAR(orbit.yaw, 0.3f, 1e-6);
    orbit.analog_look(0, 1, 5.0f, settings);  // dt held to 0.1
    EXPECT_NEAR(orbit.pitch, 0.2f, 1e-6);
    orbit.mouse(100, 0, settings);
    EXPECT_NEAR(orbit.yaw, 0.45f, 1e-6);
    orbit.mouse(0, 100, settings);
    EXPECT_NEAR(orbit.pitch, 0.05f, 1e-6);

    for (const float v : {1e30f, -1e30f, kInf, -kInf, kNaN, -7.0f, 13.0f, 1e-30f}) {
        SCOPED_TRACE(v);
        nav::Orbit o;
        // Just below a full turn, so that even a small step forward has to wrap.
        o.yaw = 6.28f;
        // The value also goes in as the time step, which must not let a broken or negative time
        // through to the angles.
        o.analog_look(v, v, v, settings);
        o.analog_look(v, -v, 0.1f, settings);
        o.mouse(v, v, settings);
        o.mouse(-v, 3 * v, settings);
        // A NaN fails each of these comparisons, so they check for a finite angle as well as for
        // the range. Yaw stops short of a full turn, while pitch may sit on its limits.
        EXPECT_GE(o.yaw, 0.0f);
        EXPECT_LT(o.yaw, 2 * kPi);
        EXPECT_GE(o.pitch, nav::kMinPitch);
        EXPECT_LE(o.pitch, nav::kMaxPitch);
    }
    nav::Orbit inverted;
    nav::Settings invert;
    invert.invert_y = true;
    inverted.mouse(0, 100, invert);
    // The same 100 units move pitch up by 0.15, where the plain setting moves it down.
    EXPECT_NEAR(inverted.pitch, 0.15f, 1e-6);
}

// An infinite wall across the view, at z = -depth.
struct Wall {
    float depth = 1000;
    bool present = true;
    // The cast is const for the camera's sake, so the records it keeps have to be mutable.
    mutable std::vector<nav::Segment> casts;
    mutable std::vector<uint32_t> masks;

    struct Hit {
        float fraction;
    };
    // Stands in for the collision world that camera_at casts into. It answers with the fraction of
    // the segment at which the wall is met.
    std::optional<Hit> cast_excluding(const nav::Point& from, const nav::Point& to, uint32_t mask) const {
        casts.push_back({from, to});
        masks.push_back(mask);
        // A segment that keeps its z never crosses the wall, and the division below would be by
        // zero.
        if (!present || from[2] == to[2]) return std::nullopt;
        // From z 0 to z -4800 with the wall at -1000 this gives -1000 / -4800, about 0.208; that
        // fraction of 4800 is the 1000 to the wall.
        const float t = (-depth - from[2]) / (to[2] - from[2]);
        // Outside 0 to 1 the wall lies behind the start or beyond the end of the segment.
        if (t < 0 || t > 1) return std::nullopt;
        return Hit{t};
    }
};

TEST(OrbitCamera, WallsPullTheCameraIn) {
    const nav::Settings settings;  // distance 48: D0 = 4800
    nav::Orbit orbit;
    Wall wall;
    const morvek_pc::debug::camera::Camera near = orbit.camera_at({0, 0, 0}, 0.016f, settings, wall);
    // The camera stops 140 short of the wall: 1000 - 140 = 860. A new orbit stands at that
    // distance in its first frame.
    EXPECT_NEAR(orbit.distance, 860.0f, 1e-3);
    EXPECT_NEAR(near.position[2], -860.0f, 1e-3);
    EXPECT_EQ(near.fov, 55.0f);
    ASSERT_EQ(wall.casts.size(), 5u);
    // Each cast names WATER as the mask to exclude, so a water surface doesn't pull the camera in.
    EXPECT_THAT(wall.masks, testing::Each(morvek_pc::render_mesh::WATER));
    // Four of the five casts start 100 away from the focus, which is the origin here, so a wall is
    // noticed beside the centre line too. Cast 0 is not part of this check.
    for (size_t i = 1; i < 5; ++i) {
        const auto& from = wall.casts[i].from;
        EXPECT_NEAR(std::hypot(from[0], from[1], from[2]), 100.0f, 1e-3) << i;
    }

    // Out again smoothly, by at most 1 - 1/e of the gap a frame.
    wall.present = false;
    orbit.camera_at({0, 0, 0}, 0.5f, settings, wall);
    // The gap is 4800 - 860 = 3940, and about 0.632 of it is covered, which puts the camera near
    // 3351. Half a second is a long frame, and it still doesn't reach the full distance.
    EXPECT_NEAR(orbit.distance, 860.0f + (4800.0f - 860.0f) * (1 - std::exp(-1.0f)), 1e-2);
    // In again at once.
    wall.present = true;
    orbit.camera_at({0, 0, 0}, 0.016f, settings, wall);
    EXPECT_NEAR(orbit.distance, 860.0f, 1e-3);
    // A wall closer than the gap leaves 50, not a negative distance.
    wall.depth = 100;
    orbit.camera_at({0, 0, 0}, 0.016f, settings, wall);
    // 100 less the 140 kept from a wall would be -40 and put the camera on the far side of the
    // focus.
    EXPECT_EQ(orbit.distance, 50.0f);
}

// The fraction says how far the frame lies between two updates: halfway from 0 to 100 is 50. It is
// held to 0 and 1, so a late or early frame stays on the path and doesn't run past the actor. At
// yaw 0 the camera stands off along z, so its x is the focus's own.
TEST(OrbitCamera, TheFocusIsBlendedBetweenUpdates) {
    const nav::Settings settings;
    Wall none;
    none.present = false;
    nav::Orbit orbit;
    orbit.previous = {0, 0, 0};
    orbit.focus = {100, 0, 0};
    EXPECT_NEAR(orbit.camera(0.5f, 0, settings, none).position[0], 50.0f, 1e-4);
    EXPECT_NEAR(orbit.camera(7.0f, 0, settings, none).position[0], 100.0f, 1e-4);
    EXPECT_NEAR(orbit.camera(-1.0f, 0, settings, none).position[0], 0.0f, 1e-4);
}

TEST(OrbitObserve, FollowsAndResets) {
    nav::Target actor;
    actor.ids = {7, 70};
    actor.position = {1000, 0, -2000};
    actor.facing = 1024;
    nav::Orbit orbit;
    orbit.observe(10, actor);
    // The focus lies 1,100 above the actor's position; up is negative y.
    EXPECT_EQ(orbit.focus, (nav::Point{1000, -1100, -2000}));
    // Both ends are equal after a reset, so the next frame has nothing to blend and doesn't sweep
    // across the map.
    EXPECT_EQ(orbit.previous, orbit.focus);
    // A facing of 1024 is a quarter turn, and yaw is measured half a turn from it.
    EXPECT_NEAR(orbit.yaw, kPi / 2 + kPi, 1e-6);
    EXPECT_EQ(orbit.pitch, -0.22f);
    EXPECT_EQ(orbit.tick, 10u);
    EXPECT_EQ(orbit.target, (std::pair<uint64_t, uint64_t>{7, 70}));

    // Values that a reset would overwrite, so that following and resetting can be told apart
    // below.
    orbit.yaw = 1;
    orbit.pitch = 0.5f;
    orbit.distance = 900;
    actor.position = {1100, 0, -2000};
    orbit.observe(11, actor);
    // In a new update the old focus moves to previous before the new one is stored. The camera
    // needs this order to blend from where it was.
    EXPECT_EQ(orbit.previous, (nav::Point{1000, -1100, -2000}));
    EXPECT_EQ(orbit.focus, (nav::Point{1100, -1100, -2000}));
    // Twice in one update: nothing moves.
    actor.position = {1200, 0, -2000};
    orbit.observe(11, actor);
    EXPECT_EQ(orbit.previous, (nav::Point{1000, -1100, -2000}));
    EXPECT_EQ(orbit.focus, (nav::Point{1100, -1100, -2000}));
    EXPECT_EQ(orbit.yaw, 1.0f);
    EXPECT_EQ(orbit.distance, 900.0f);

    struct Cause {
        const char* what;
        uint64_t tick;
        std::pair<uint64_t, uint64_t> ids;
        nav::Point position;
    };
    // The orbit was last updated at 11. Going back in time, a change in either word of the id, or
    // a move of 20,001 units each means that the old view no longer fits the actor.
    for (const Cause& c : {Cause{"an earlier update", 9, {7, 70}, {1200, 0, -2000}},
                           Cause{"another actor", 12, {8, 70}, {1200, 0, -2000}},
                           Cause{"another second word", 12, {7, 71}, {1200, 0, -2000}},
                           Cause{"a jump", 12, {7, 70}, {1100, 0, -2000 - 20001}}}) {
        SCOPED_TRACE(c.what);
        nav::Orbit o = orbit;
        nav::Target moved = actor;
        moved.ids = c.ids;
        moved.position = c.position;
        o.observe(c.tick, moved);
        // These mark a reset: pitch returns to its starting angle, distance to 0, and there is
        // nothing to blend from.
        EXPECT_EQ(o.pitch, -0.22f);
        EXPECT_EQ(o.distance, 0.0f);
        EXPECT_EQ(o.previous, o.focus);
        EXPECT_EQ(o.tick, c.tick);
    }
    nav::Orbit fresh = orbit;
    // Without a tick the orbit counts as new, even though the actor is the same and has hardly
    // moved.
    fresh.tick.reset();
    fresh.observe(12, actor);
    EXPECT_EQ(fresh.pitch, -0.22f);
    // A jump of exactly 20,000 units still follows.
    nav::Orbit follows = orbit;
    actor.position = {1100, 0, -2000 - 20000};
    follows.observe(12, actor);
    EXPECT_EQ(follows.pitch, 0.5f);
}

// Pitch is turned into 4096ths of a turn, rounded, and its sign is flipped: 0.65 is 423.7 and
// gives -424. The result is held to 910 either way, so -2.0, which would be about 1304, ends at
// 910. NaN aims level.
TEST(Orbit, AimPitchAndViewpoint) {
    nav::Orbit orbit;
    struct Case {
        float pitch;
        int16_t aim;
    };
    for (const Case& c : {Case{0.65f, -424}, Case{-1.15f, 750}, Case{-2.0f, 910}, Case{3.0f, -910}, Case{kNaN, 0}}) {
        orbit.pitch = c.pitch;
        EXPECT_EQ(orbit.aim_pitch(), c.aim) << c.pitch;
    }

    morvek_pc::debug::camera::Camera camera{{1.5f, -2.5f, 3.4f}, 0, 0};
    auto view = nav::dravel::viewpoint(camera);
    // Halves are rounded away from zero, so 1.5 becomes 2 and -2.5 becomes -3.
    EXPECT_EQ(view.eye, (morvek_core::math::Vector3<int32_t>{2, -3, 3}));
    // The point looked at lies 2,000 ahead and is rounded after the addition: 3.4 + 2000 gives
    // 2003.
    EXPECT_EQ(view.look_at, (morvek_core::math::Vector3<int32_t>{2, -3, 2003}));
    camera.pitch = kPi / 2;  // looking up: negative y
    EXPECT_EQ(nav::dravel::viewpoint(camera).look_at.y, -2003);
    camera = morvek_pc::debug::camera::Camera{{kNaN, 1e20f, -1e20f}, 0, 0};
    view = nav::dravel::viewpoint(camera);
    // NaN becomes 0, and values too large for 32 bits stop at the limits. The lowest one is
    // written as a difference because 2147483648 by itself doesn't fit in an int.
    EXPECT_EQ(view.eye, (morvek_core::math::Vector3<int32_t>{0, 2147483647, -2147483647 - 1}));
}

// Fixes the saved layout of an orbit byte by byte, since a change in field order or width would
// make older data unreadable.
TEST(OrbitBinary, RoundTripsAndRefusals) {
    nav::Orbit orbit;
    orbit.mouse_look = true;
    orbit.yaw = 1.25f;
    orbit.pitch = -0.5f;
    orbit.previous = {1, 2, 3};
    orbit.focus = {4, 5, 6};
    // 300 and 1000 are above 127 and so take two bytes as varints, while 9 takes one.
    orbit.tick = 300;
    orbit.target = std::pair<uint64_t, uint64_t>{9, 1000};
    orbit.distance = 860;
    const auto bytes = morvek_assets::codec::encode(orbit);
    // bool, eight floats, tag and varint (2 bytes), tag and two varints (1 + 2), float.
    ASSERT_EQ(bytes.size(), 1u + 32 + 3 + 4 + 4);
    EXPECT_EQ(morvek_assets::codec::decode<nav::Orbit>(bytes).value(), orbit);
    // A new orbit has no tick or target, so this covers the form in which both options are empty.
    EXPECT_EQ(morvek_assets::codec::decode<nav::Orbit>(morvek_assets::codec::encode(nav::Orbit{})).value(), nav::Orbit{});
    // The offsets follow from the sizes: the tick's tag comes after 1 + 32 bytes, at 33, and the
    // target's after that tag and a varint of two, at 36. A tag other than 0 or 1 is an error and
    // isn't read as true.
    morvek_test::expect_refused<nav::Orbit>(bytes, {{"mouse_look 2", 0, 2, "Invalid bool byte 2"},
                                                    {"tick tag 2", 33, 2, "Invalid option byte 2"},
                                                    {"target tag 2", 36, 2, "Invalid option byte 2"}});
    morvek_test::expect_truncations_end_early<nav::Orbit>(bytes);
}

TEST(NativeInputForms, BinaryAndJson) {
    nav::NativeInput input;
    input.yaw = 2.5f;
    input.pitch = -300;
    input.sticks = {nav::Stick{0.5f, -1}, nav::Stick{0, 0.25f}};
    // 300 is far above the 40 that stick allows and comes back unchanged, so the stored form keeps
    // what was recorded and leaves the limits to its use.
    input.deadzone = 300;
    input.align_aim = true;
    const auto bytes = morvek_assets::codec::encode(input);
    // The fields have fixed widths here, so 300 takes two bytes as any dead zone does, and
    // align_aim is the last byte, at 24.
    ASSERT_EQ(bytes.size(), 4u + 2 + 16 + 2 + 1);
    EXPECT_EQ(morvek_assets::codec::decode<nav::NativeInput>(bytes).value(), input);
    morvek_test::expect_refused<nav::NativeInput>(bytes, {{"align_aim 2", 24, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<nav::NativeInput>(bytes);

    const auto json = morvek_assets::codec::to_json(input);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // Sorted so that the test checks the set of keys and not the order in which the JSON library
    // hands them out.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"align_aim", "deadzone", "pitch", "sticks", "yaw"}));
    EXPECT_EQ(json["pitch"], -300);
    EXPECT_EQ(json["deadzone"], 300);
    EXPECT_EQ(json["align_aim"], true);
}

}  // namespace
