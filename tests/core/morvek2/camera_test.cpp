/*
 * Runs the camera's frame step in small synthetic worlds and compares the resulting mode, eye,
 * look and counters with worked values. A test builds a World, makes a Camera from that world's
 * tables, sets fields by hand to stand for earlier frames, and passes a Target, the world's
 * context and its random generator to advance. A freshly made camera has snap set, so its first
 * frame lands exactly on the framing's goal; tests of gradual movement clear snap first. The
 * tables are the world's own copy and are edited before Camera::make. The closing tests drive one
 * long scripted run and check that it repeats and can be saved halfway.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/camera/camera.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/terrain/terrain.h"
#include "core/random.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::camera {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::camera_focus;
using morvek_test::camera_ground;
using morvek_test::CameraGround;
using morvek_test::synthetic_math;
using V = Vector3<int32_t>;

using World = morvek_test::CameraWorld;

// The focus starts out equal to the actor's position and no partner is given. A test that needs
// the two points apart, or a partner, overwrites the field afterwards.
Target target(const Focus& actor) {
    Target t;
    t.actor = actor;
    t.focus = actor.position;
    return t;
}

// Where a table framing puts the eye and look from an actor at the origin
// facing +z on open ground: 1550 up, offsets (x, -300, -3000) and (x, 0, 2000).
V framed_eye(int32_t x, bool turned = false) { return turned ? V{-x, -1850, 3000} : V{x, -1850, -3000}; }
// The x offset works as a label, 10 * mode + variant, so the eye's x alone tells which framing was
// taken. A half turn negates x and z and keeps the height: framed_look(170, true) is (-170, -1550,
// -2000).
V framed_look(int32_t x, bool turned = false) { return turned ? V{-x, -1550, -2000} : V{x, -1550, 2000}; }

// One frame per case from a fresh camera. The cases are written with designated initializers, so
// the fields they name must follow the order of declaration below.
TEST(Morvek2Camera, ModeFromTheActionAndButtons) {
    struct Case {
        const char* name;
        int16_t action;
        int16_t health = 100;
        int16_t timer = 0;
        uint32_t flags = 0;
        uint16_t buttons = 0;
        int16_t previous = 0;
        // A cut by default, so that one frame reaches the framing exactly and the eye can be
        // compared with it. The cases that clear it test entry to first person, or a cut that the
        // camera makes by itself.
        bool snap = true;
        CameraGround ground = CameraGround::Open;
        // Expected:
        int16_t mode = 0;
        std::optional<int32_t> framing{};  // 10 * mode + variant of the far eye reached
        int16_t held_action = 0;
        int32_t counter = 0;
        int16_t death_style = 0;
        // When set, the message is the one thing checked and the expected values above are not
        // looked at.
        const char* error = nullptr;
    };
    // The weapon flag 0x40 picks variant 1 where a framing has one: mode 3 goes from 30 to 31,
    // mode 17 from 170 to 171. Neighbouring cases mark the limits: timer -10 gives mode 14 and -9
    // gives mode 0, and health 0 turns the hard hurt from mode 7 into mode 16.
    const Case cases[] = {
        {.name = "idle 0", .action = 0x000, .mode = 0, .framing = 0},
        {.name = "idle 4 by the idle table", .action = 0x004, .mode = 5, .framing = 50},
        {.name = "idle 3, weapon out", .action = 0x003, .flags = 0x40, .mode = 3, .framing = 31},
        {.name = "idle 5", .action = 0x005, .error = "Invalid Morvek 2 camera idle action"},
        {.name = "ready after the stealth view cuts", .action = 0x103, .previous = 15, .snap = false, .mode = 3,
         .framing = 30},
        {.name = "ready to a mode of 22", .action = 0x105, .error = "Invalid Morvek 2 camera mode"},
        {.name = "crouched", .action = 0x210, .mode = 4, .framing = 40},
        {.name = "crouching down, weapon out", .action = 0x220, .flags = 0x40, .mode = 17, .framing = 171,
         .held_action = 0x220, .counter = 3},
        {.name = "crouching down", .action = 0x220, .mode = 17, .framing = 170, .held_action = 0x220},
        {.name = "ledge", .action = 0x400, .mode = 8, .framing = 80},
        {.name = "jump", .action = 0x602, .mode = 2, .framing = 20},
        {.name = "jump turn", .action = 0x607, .mode = 17, .framing = 170, .held_action = 0x607, .counter = 18},
        {.name = "other jumps", .action = 0x600, .mode = 0, .framing = 0},
        {.name = "special, long under way", .action = 0x702, .timer = -10, .mode = 14, .framing = 140},
        {.name = "special, just begun", .action = 0x702, .timer = -9, .mode = 0, .framing = 0},
        {.name = "item", .action = 0x800, .mode = 0, .framing = 0},
        {.name = "attack", .action = 0x900, .mode = 0, .framing = 0},
        {.name = "attack 0x913", .action = 0x913, .mode = 17, .framing = 170, .held_action = 0x913, .counter = 3},
        {.name = "hurt", .action = 0xA20, .mode = 0, .framing = 0},
        {.name = "hurt hard", .action = 0xA21, .mode = 7, .framing = 70},
        {.name = "hurt to death", .action = 0xA21, .health = 0, .mode = 16, .framing = 160},
        {.name = "dead in the open", .action = 0xB00, .health = 0, .mode = 16, .framing = 160, .death_style = 1},
        {.name = "dead in a small room", .action = 0xB00, .health = 0, .ground = CameraGround::Small, .mode = 16},
        {.name = "beyond the states", .action = 0xC00, .mode = 0, .framing = 0},
        {.name = "the button enters first person", .action = 0x000, .buttons = 0x0400, .snap = false, .mode = 6},
        {.name = "not while hurt", .action = 0xA21, .buttons = 0x0400, .snap = false, .mode = 7},
        {.name = "nor on a cut", .action = 0x000, .buttons = 0x0400, .mode = 0, .framing = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.ground);
        // Action 0x105 reads its mode from entry 5, so this makes the "ready to a mode of 22" case
        // fail. It has to be set before the camera is made from the tables.
        world.tables.modes[5] = 22;
        Camera camera = Camera::make(world.tables);
        camera.previous = c.previous;
        camera.snap = c.snap;
        // A marker unlike the actor's yaw of 0. Only the jump turn 0x607 may replace it, which the
        // held_yaw check below relies on.
        camera.held_yaw = 99;
        Focus actor = camera_focus(c.action);
        actor.health = c.health;
        actor.timer = c.timer;
        actor.flags = c.flags;
        actor.buttons = c.buttons;
        const auto done = camera.advance(target(actor), world.context(), world.random);
        if (c.error) {
            EXPECT_EQ(done.error(), c.error);
            continue;
        }
        ASSERT_TRUE(done.ok()) << done.error();
        EXPECT_EQ(camera.mode, c.mode);
        // The mode just used becomes the previous one, which the next frame consults, for example
        // to cut when it comes out of mode 15.
        EXPECT_EQ(camera.previous, c.mode);
        if (c.framing) {
            EXPECT_EQ(camera.eye, framed_eye(*c.framing));
            EXPECT_EQ(camera.look, framed_look(*c.framing));
        }
        // One following frame uses up the cut. First person is left out of this check.
        if (c.mode != 6) {
            EXPECT_FALSE(camera.snap);
        }
        EXPECT_EQ(camera.held_action, c.held_action);
        EXPECT_EQ(camera.counter, c.counter);
        EXPECT_EQ(camera.death_style, c.death_style);
        EXPECT_EQ(camera.held_yaw, c.action == 0x607 ? 0 : 99);
        // Choosing a mode draws no random numbers in these cases. An extra draw would shift
        // whatever later uses the same generator.
        EXPECT_EQ(world.random.calls, 0u);
    }
}

TEST(Morvek2Camera, AModeFromTheTablesIsCheckedBeforeItIsUsed) {
    World world;
    world.tables.modes[6] = -1;  // low five bits 31
    Camera camera = Camera::make(world.tables);
    camera.direction = {100, -200};
    // Coming from mode 15 would raise snap, as the "ready after the stealth view cuts" case shows.
    // With snap cleared below, a camera changed before the mode is checked would differ from the
    // copy.
    camera.previous = 15;
    camera.snap = false;
    camera.mode = 3;
    // The whole camera is compared with this copy, so a refused mode must leave no field changed.
    const Camera before = camera;
    EXPECT_EQ(camera.advance(target(camera_focus(0x106)), world.context(), world.random).error(),
              "Invalid Morvek 2 camera mode");
    EXPECT_EQ(camera, before);
    // -32 keeps low bits 0: mode 0's framing.
    world.tables.modes[6] = -32;
    // The refused frame left the camera as it was; the cut is needed now to reach the framing in
    // one frame.
    camera.snap = true;
    ASSERT_TRUE(camera.advance(target(camera_focus(0x106)), world.context(), world.random).ok());
    // The stored mode keeps its full value of -32, while the framing is picked by the low five
    // bits.
    EXPECT_EQ(camera.mode, -32);
    EXPECT_EQ(camera.eye, framed_eye(0));
}

TEST(Morvek2Camera, FirstPerson) {
    // Released: mode 6 goes back to following, mode 20 stays.
    for (const int16_t mode : {6, 20}) {
        World world;
        Camera camera = Camera::make(world.tables);
        camera.mode = camera.previous = mode;
        camera.snap = false;
        ASSERT_TRUE(camera.advance(target(camera_focus(0)), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, mode == 6 ? 0 : 20);
    }

    // Held with down, then with up: the pitch stops at its limits.
    for (const auto& [pad, pitch] : {std::pair<uint16_t, int16_t>{0x0440, -796}, {0x0410, 910}}) {
        World world;
        Camera camera = Camera::make(world.tables);
        camera.snap = false;
        Focus actor = camera_focus(0);
        actor.buttons = pad;
        // Thirty frames are enough to run into the limit in either direction; the pitch then stays
        // there while the button is held.
        for (int frame = 0; frame < 30; ++frame)
            ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, 6);
        EXPECT_EQ(camera.direction[0], pitch);
        EXPECT_EQ(camera.direction[1], 0);
    }

    // Entered from a wall view, the view turns along the wall.
    for (const auto& [wall, yaw] : {std::pair<int16_t, int16_t>{11, 1024}, {12, -1024}, {3, 0}}) {
        World world;
        Camera camera = Camera::make(world.tables);
        camera.mode = camera.previous = wall;
        camera.snap = false;
        // A leftover yaw of 500 that entry must replace: modes 11 and 12 give a quarter turn to
        // one side or the other, and mode 3, which is no wall view, gives 0.
        camera.direction = {0, 500};
        // Above the limit of 910, so the pitch taken on entry has to pass through the same clamp
        // as one steered by the pad.
        camera.initial_pitch = 2000;
        Focus actor = camera_focus(0x300);
        actor.buttons = 0x0400;
        ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        EXPECT_EQ(camera.direction[1], yaw) << wall;
        EXPECT_EQ(camera.direction[0], 910) << wall;  // the initial pitch, clamped
    }
}

TEST(Morvek2Camera, FirstPersonHeadHeight) {
    struct Case {
        const char* name;
        CameraGround ground;
        size_t hero;
        int16_t action;
        // Up is negative y. Hero 2 stands 300 higher both on land (-1850 against -1550) and
        // swimming (-700 against -400).
        int32_t head;  // the height of eye and look goals
    };
    const Case cases[] = {
        {"open ground", CameraGround::Open, 0, 0x000, -1550},
        {"Brennomar", CameraGround::Open, 2, 0x000, -1850},
        {"swimming", CameraGround::Open, 0, 0x510, -400},
        {"Brennomar swimming", CameraGround::Open, 2, 0x5FF, -700},
        // The ceiling at -2500 keeps the eye 1000 below it.
        {"under a low ceiling", CameraGround::Ceiling, 0, 0x000, -1500},
        {"under a ceiling out of reach", CameraGround::HighCeiling, 0, 0x000, -1550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.ground);
        world.hero = c.hero;
        Camera camera = Camera::make(world.tables);
        // Without a cut the first frame covers just part of the way, and those parts are what the
        // expected values below measure.
        camera.snap = false;
        Focus actor = camera_focus(c.action);
        actor.buttons = 0x0400;
        ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        // The head 600 behind the face, the eye 1800 ahead of it and the look
        // 1800 behind, an eighth and a quarter of the way there.
        EXPECT_EQ(camera.eye, (V{0, c.head / 8, (1800 - 600) / 8}));
        // For a head at -1550 the eye is (0, -193, 150) and the look (0, -387, -600). The camera
        // starts at the origin, so the step equals the position, and the integer division drops
        // the fraction toward zero.
        EXPECT_EQ(camera.look, (V{0, c.head / 4, (-1800 - 600) / 4}));
    }
}

// The hold ends because the action is no longer 0x607. The actor's yaw still equals the stored
// 300, so there is no swing, although 18 frames were left on the counter.
TEST(Morvek2Camera, HeldJumpTurnEndsQuietlyWhenTheYawHeld) {
    World world;
    Camera camera = Camera::make(world.tables);
    camera.mode = camera.previous = 17;
    camera.held_action = 0x607;
    camera.held_yaw = 300;
    camera.counter = 18;
    // Arbitrary values that no framing would produce, so any movement in this frame would show.
    camera.eye = {1, 2, 3};
    camera.look = {4, 5, 6};
    Focus actor = camera_focus(0x000);
    actor.angles.y = 300;
    ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 0);
    EXPECT_EQ(camera.counter, -1);
    EXPECT_EQ(camera.held_action, -1);
    // Mode falls to 0 but previous stays 17: the frame that ends a hold does no following, so the
    // next one still sees mode 17 behind it.
    EXPECT_EQ(camera.previous, 17);
    EXPECT_EQ(camera.eye, (V{1, 2, 3}));
    EXPECT_EQ(camera.look, (V{4, 5, 6}));
    EXPECT_EQ(camera.view, math::Matrix::identity());
}

TEST(Morvek2Camera, HeldModeEndsWithASwingToTheOtherSide) {
    struct Case {
        const char* name;
        CameraGround ground;
        V eye, look;
    };
    const Case cases[] = {
        {"clear", CameraGround::Open, {1000, -1500, -2000}, {0, -1500, 1000}},
        {"stopped where the corridor ends", CameraGround::Corridor, {0, -1500, -3000}, {0, -1500, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.ground);
        Camera camera = Camera::make(world.tables);
        camera.mode = camera.previous = 17;
        camera.held_action = 0x607;
        // Differs from the actor's yaw of 0, which turns the quiet end of the test above into a
        // swing.
        camera.held_yaw = 300;  // the actor turned
        camera.eye = c.eye;
        camera.look = c.look;
        // Half a turn about the actor at the origin: x and z change sign and the height stays, so
        // (1000, -1500, -2000) goes to (-1000, -1500, 2000).
        const V across{-c.eye.x, c.eye.y, -c.eye.z};
        // The reference walk uses a copy of the cursor, so the world's own cursor is still
        // untouched when advance runs.
        terrain::Cursor cursor = world.cursor;
        V from = c.look;
        // The walk goes from the look to the mirrored eye, as a 16-bit offset from its start. In
        // the corridor that offset is (0, 0, 3000), and the walk reports the point where it is
        // stopped; on open ground it reports nothing.
        const auto stop = terrain::traverse(world.ground, cursor, from,
                                            {int16_t(across.x - c.look.x), int16_t(across.y - c.look.y),
                                             int16_t(across.z - c.look.z)},
                                            0, synthetic_math())
                              .value();
        // Checks the reference itself: if the corridor did not stop the walk, both cases would
        // test the same clear path.
        ASSERT_EQ(stop.has_value(), c.ground == CameraGround::Corridor);

        ASSERT_TRUE(camera.advance(target(camera_focus(0x300)), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, 0);
        EXPECT_EQ(camera.held_action, -1);
        EXPECT_EQ(camera.previous, 17);
        // The eye takes the stopping point, or the full mirrored position when the way is clear,
        // in a single frame.
        EXPECT_EQ(camera.eye, stop.value_or(across));
        EXPECT_EQ(camera.look, c.look);
        // The view has to be rebuilt from the new eye and the unchanged look, with a roll of 0.
        EXPECT_EQ(camera.view, ::morvek_core::camera::view_matrix(camera.eye, c.look, 0, synthetic_math()).value());
    }
}

TEST(Morvek2Camera, HeldAttackCountsDownNeutralFrames) {
    World world;
    Camera camera = Camera::make(world.tables);
    ASSERT_TRUE(camera.advance(target(camera_focus(0x913)), world.context(), world.random).ok());
    ASSERT_EQ(camera.mode, 17);
    ASSERT_EQ(camera.counter, 3);
    // The first frame used up the cut. Raising it again lets the turned framing be reached at
    // once; the goal then stays put for the remaining frames.
    camera.snap = true;
    // The counter goes 2, 1, 0 while mode 17 holds. The frame that finds it at 0, the fourth after
    // the attack, ends the hold.
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, 17) << frame;
        EXPECT_EQ(camera.counter, 3 - frame);
        // Seen from the front: mode 17's framing turned half a turn.
        EXPECT_EQ(camera.eye, framed_eye(170, true));
    }
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 0);
    EXPECT_EQ(camera.held_action, -1);
}

// A generator whose next draw has bit 16 `set`, and whose draw after
// that (when `set` is false) starts the candidates at `start`.
random::Random stealth_random(bool set, std::optional<size_t> start = std::nullopt) {
    // Tries seeds in turn until the draws come out as wanted. A trial generator is spent on each
    // seed, so the caller's generator still has those draws ahead of it.
    for (uint32_t seed = 1;; ++seed) {
        random::Random r{seed};
        r.next();
        if (bool((r.seed >> 16) & 1) != set) continue;
        if (start) {
            r.next();
            // The start is tested on the second draw whatever the first one gave. The case whose
            // own framing is blocked needs that, as it has the bit set and still goes on to the
            // candidates.
            if (((r.seed >> 16) & 0x7FFF) % 7 != *start) continue;
        }
        return random::Random{seed};
    }
}

// Action 0x921 belongs to entry 1, and the hero's own framing there is set 0. The wide framings
// are set 3 of the entries, tried in order from the one drawn.
TEST(Morvek2Camera, StealthFraming) {
    // The far look of stealth entry e, set s, reached as it is.
    auto look_of = [](size_t e, size_t s) { return V{0, 0, int32_t(1000 + 100 * e + 10 * s)}; };
    // Moves one z value of second_setups and leaves the look as it was. The look therefore still
    // names its entry and set, even for a blocked framing.
    auto block = [](morvek_assets::morvek2::camera::Tables& t, size_t e, size_t s) {
        t.second_setups[e][s][3][2] = -9000;  // beyond the yard
    };
    struct Case {
        const char* name;
        bool bit;
        std::vector<std::pair<size_t, size_t>> blocked;
        V look;
        uint64_t draws;
    };
    // The look's z identifies the choice: 1100 is entry 1 set 0, 1430 entry 4 set 3, 1630 entry 6
    // set 3. When none is clear, entry 1 set 3 (1130) is used although it is blocked. The second
    // draw is made just when the wide ones are searched, and blocked candidates cost no further
    // draws.
    const Case cases[] = {
        {"the hero's own framing", true, {}, look_of(1, 0), 1},
        {"the own framing blocked, the first wide one clear", true, {{1, 0}}, look_of(4, 3), 2},
        {"the first two wide ones blocked", false, {{4, 3}, {5, 3}}, look_of(6, 3), 2},
        {"none clear", false,
         {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}, look_of(1, 3), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(CameraGround::Yard);
        for (const auto& [e, s] : c.blocked) block(world.tables, e, s);
        world.random = stealth_random(c.bit, 4);
        const uint64_t calls = world.random.calls;
        Camera camera = Camera::make(world.tables);
        // The stealth framing is reached exactly without a cut being asked for, and snap is found
        // raised afterwards.
        camera.snap = false;
        ASSERT_TRUE(camera.advance(target(camera_focus(0x921)), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, 15);
        EXPECT_EQ(camera.previous, 15);
        EXPECT_TRUE(camera.snap);
        EXPECT_EQ(camera.look, c.look);
        EXPECT_EQ(world.random.calls - calls, c.draws);
        EXPECT_EQ(camera.view, ::morvek_core::camera::view_matrix(camera.eye, camera.look, 0, synthetic_math()).value());

        // While the action lasts the camera holds still.
        const Camera held = camera;
        ASSERT_TRUE(camera.advance(target(camera_focus(0x921)), world.context(), world.random).ok());
        EXPECT_EQ(camera.eye, held.eye);
        EXPECT_EQ(camera.look, held.look);
        // The framing is chosen once for the action; a draw on each frame would make the view jump
        // about.
        EXPECT_EQ(world.random.calls - calls, c.draws);
    }
}

TEST(Morvek2Camera, StealthFramingTheHeroOwnSetIsPlacedAtTheFocus) {
    World world(CameraGround::Yard);
    world.random = stealth_random(true);
    // Offsets are stored as three heroes to an entry, hence 3 * entry + hero.
    world.tables.triples[3 * 1 + 0] = {100, -200, 300};  // entry 1, hero 0
    Camera camera = Camera::make(world.tables);
    Target t = target(camera_focus(0x921, {10, 0, 20}));
    // Kept apart from the actor's position (10, 0, 20), so a framing placed at the actor instead
    // of the focus would fail.
    t.focus = {50, -40, 60};  // the rig root
    ASSERT_TRUE(camera.advance(t, world.context(), world.random).ok());
    // Facing +z: x grows by the offset's x, z shrinks by its z.
    const V pivot{50 + 100, -40 - 200, 60 - 300};
    // The pivot is (150, -240, -240), which puts the eye at (49, -540, -1740) and the look at
    // (150, -240, 860).
    EXPECT_EQ(camera.eye, (V{pivot.x - 101, pivot.y - 300, pivot.z - 1500}));
    EXPECT_EQ(camera.look, (V{pivot.x, pivot.y, pivot.z + 1100}));
}

TEST(Morvek2Camera, StealthFramingOfKind19WithoutPartnerTriesWithoutTheOffset) {
    // Kind 19 is set against an ordinary kind with the same tables and the same draws, so the kind
    // alone makes the difference.
    for (const int16_t kind : {19, 0}) {
        SCOPED_TRACE(kind);
        World world(CameraGround::Yard);
        // With this offset applied no candidate is clear, so kind 0 falls back to entry 1. Kind 19
        // is tried without it and keeps the first candidate, entry 4.
        world.tables.triples[3 * 1 + 0] = {0, 0, 8000};  // out of the yard
        world.random = stealth_random(false, 4);
        Camera camera = Camera::make(world.tables);
        Focus actor = camera_focus(0x921);
        actor.kind = kind;
        ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        // The chosen framing is placed with the offset either way.
        const int32_t entry = kind == 19 ? 4 : 1;
        // The last 30 stands for set 3. Kind 19 ends at z = -8000 + 1430 = -6570 and kind 0 at
        // -8000 + 1130 = -6870.
        EXPECT_EQ(camera.look, (V{0, 0, -8000 + 1000 + 100 * entry + 30}));
    }
}

TEST(Morvek2Camera, StealthActionSevenIsRefused) {
    World world;
    Camera camera = Camera::make(world.tables);
    EXPECT_EQ(camera.advance(target(camera_focus(0x927)), world.context(), world.random).error(),
              "Invalid Morvek 2 stealth camera action");
    // The action is refused before any draw but after the mode was set to 15, unlike a bad mode
    // from the tables, which leaves the camera unchanged.
    EXPECT_EQ(world.random.calls, 0u);
    EXPECT_EQ(camera.mode, 15);
}

TEST(Morvek2Camera, DeathCameraMovesOnlyOnceTheBodyRests) {
    for (const int16_t style : {0, 1}) {
        SCOPED_TRACE(style);
        World world;
        Camera camera = Camera::make(world.tables);
        camera.mode = 16;
        camera.death_style = style;
        Focus actor = camera_focus(0xB00);
        actor.health = 0;
        // A timer other than 0 means the body is still moving: the framing is already in place,
        // but roll and orbit must wait.
        actor.timer = 4;
        ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        EXPECT_EQ(camera.roll, 0);
        EXPECT_EQ(camera.orbit, 0);
        // Style 1 uses mode 16's own framing, style 0 that of mode 7, though the mode stays 16 for
        // both.
        EXPECT_EQ(camera.eye, framed_eye(style ? 160 : 70));
        actor.timer = 0;
        for (int frame = 1; frame <= 3; ++frame) {
            ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
            // Style 0 rolls by 4096 a frame and counts the frames; style 1 circles by 8 a frame
            // with no roll and no count. After three frames that is a roll of 12288 or an orbit of
            // 24.
            EXPECT_EQ(camera.roll, style ? 0 : 4096 * frame);
            EXPECT_EQ(camera.orbit, style ? 8 * frame : 0);
            EXPECT_EQ(camera.counter, style ? 0 : frame);
            EXPECT_EQ(camera.mode, 16);
        }
    }
}

TEST(Morvek2Camera, SpecialModes) {
    World world;
    Camera camera = Camera::make(world.tables);
    // Values that no framing gives, so the checks below can tell a camera that holds still from
    // one that moved.
    camera.eye = {1, 2, 3};
    camera.look = {4, 5, 6};
    camera.snap = false;

    // 19 holds still until the actor is alive in 0x702 or a hard hurt.
    camera.mode = 19;
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 19);
    EXPECT_EQ(camera.eye, (V{1, 2, 3}));
    EXPECT_EQ(camera.previous, 19);
    ASSERT_TRUE(camera.advance(target(camera_focus(0xA21)), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 0);
    // The release changes the mode but does not move the camera in the same frame.
    EXPECT_EQ(camera.eye, (V{1, 2, 3}));

    // 22 clears the water flag and holds still.
    camera.mode = 22;
    camera.underwater = true;
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 22);
    EXPECT_FALSE(camera.underwater);
    EXPECT_EQ(camera.eye, (V{1, 2, 3}));

    // 21 cuts to mode 2's framing from the front and holds it 35 frames.
    camera.mode = 21;
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 17);
    // No action is being held here, so the counter of 35 alone keeps mode 17 going.
    EXPECT_EQ(camera.held_action, -1);
    EXPECT_EQ(camera.counter, 35);
    EXPECT_TRUE(camera.snap);
    EXPECT_EQ(camera.eye, framed_eye(20, true));
    EXPECT_EQ(camera.look, framed_look(20, true));
}

TEST(Morvek2Camera, SnapReachesTheGoalWithoutTouchingTheHistory) {
    World world;
    Camera camera = Camera::make(world.tables);
    // Recognisable filler: a cut that went through the step filter would shift these rows.
    camera.history = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    EXPECT_EQ(camera.eye, framed_eye(0));
    EXPECT_EQ(camera.look, framed_look(0));
    EXPECT_EQ(camera.history, (std::array<std::array<int32_t, 3>, 3>{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}));
    EXPECT_FALSE(camera.snap);
}

// Index 0 of the smoothing belongs to the look and index 1 to the eye. After the frame, 0x104
// still has its quick values and mode 2 and 0x211 keep an eye shift of 4, while 0x101 and 0x210
// show the table values throughout.
TEST(Morvek2Camera, QuickLimitersAreRestoredToTheirStandingValues) {
    struct Case {
        const char* name;
        int16_t action;
        std::array<int16_t, 2> look;  // shift, acceleration after
        std::array<int16_t, 2> eye;
    };
    const Case cases[] = {
        {"mode 1 in 0x104", 0x104, {2, 14}, {4, 14}},
        {"mode 1 in 0x101", 0x101, {7, 3}, {8, 5}},
        {"mode 2", 0x602, {7, 3}, {4, 5}},
        {"mode 4 in 0x211", 0x211, {7, 3}, {4, 5}},
        {"mode 4 in 0x210", 0x210, {7, 3}, {8, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Both ready actions lead to mode 1, so their different results come from the action and
        // not from the mode.
        world.tables.modes[4] = 1;
        world.tables.modes[1] = 1;
        // The first two values are the shift and acceleration expected after the frame: 7 and 3
        // for the look, 8 and 5 for the eye below.
        world.tables.first_values = {7, 3, 0, 0, 0, 0};
        world.tables.second_values = {8, 5, 0, 0, 0, 0};
        Camera camera = Camera::make(world.tables);
        camera.snap = false;
        ASSERT_TRUE(camera.advance(target(camera_focus(c.action)), world.context(), world.random).ok());
        EXPECT_EQ(camera.smoothing[0].shift, c.look[0]);
        EXPECT_EQ(camera.smoothing[0].acceleration, c.look[1]);
        EXPECT_EQ(camera.smoothing[1].shift, c.eye[0]);
        EXPECT_EQ(camera.smoothing[1].acceleration, c.eye[1]);
    }
}

TEST(Morvek2Camera, EyeStepsAreFilteredOverTheLastThree) {
    World world;
    Camera camera = Camera::make(world.tables);
    camera.snap = false;
    // One row per axis, oldest step first. The leading 10, 0 and -40 must drop out as the new step
    // comes in.
    camera.history = {{{10, -20, 30}, {0, 0, 0}, {-40, 8, 16}}};
    const V before = camera.eye;
    ASSERT_TRUE(camera.advance(target(camera_focus(0x000)), world.context(), world.random).ok());
    // Each axis rotated left with the raw step last; the step used is
    // b + ((raw + a - 2b) >> 2) with a, b the two older steps.
    const std::array<std::array<int32_t, 2>, 3> older{{{-20, 30}, {0, 0}, {8, 16}}};
    for (size_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        // The raw step is read back from the history, so the test checks the filter without
        // repeating the smoothing that produced the step.
        const int32_t raw = camera.history[axis][2];
        const auto [a, b] = older[axis];
        EXPECT_EQ(camera.history[axis][0], a);
        EXPECT_EQ(camera.history[axis][1], b);
        // On x, with a = -20 and b = 30, a raw step of 0 gives 30 + ((0 - 20 - 60) >> 2) = 10. The
        // shift rounds down for negative sums, so a division by 4 would not be the same.
        EXPECT_EQ(camera.eye[axis] - before[axis], b + ((raw + a - 2 * b) >> 2));
    }
    EXPECT_NE(camera.history[2][2], 0);  // the eye did move toward -z
}

TEST(Morvek2Camera, UnderwaterWhileSwimmingOverClassThree) {
    // The mode is 13 for the four actions, yet 0x511 does not count as underwater: the flag
    // depends on the action as well as on the floor.
    const std::pair<int16_t, bool> cases[] = {{0x510, true}, {0x511, false}, {0x512, true}, {0x5FF, true}};
    for (const auto& [action, underwater] : cases) {
        SCOPED_TRACE(action);
        World world(CameraGround::Enclosed);
        Camera camera = Camera::make(world.tables);
        ASSERT_TRUE(camera.advance(target(camera_focus(action)), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, 13);
        EXPECT_EQ(camera.underwater, underwater);
    }
    // The same action 0x512 on open ground: without the class-3 surface the flag stays clear.
    World open;
    Camera camera = Camera::make(open.tables);
    ASSERT_TRUE(camera.advance(target(camera_focus(0x512)), open.context(), open.random).ok());
    EXPECT_FALSE(camera.underwater);
}

TEST(Morvek2Camera, SwimmingFramings) {
    struct Case {
        int16_t action;
        int16_t mode;
        int32_t framing;
        bool snap;
        int16_t held_action;
    };
    // The swimming framings ignore the weapon flag.
    const Case cases[] = {{0x536, 13, 150, true, 0},  {0x502, 13, 130, false, 0}, {0x521, 13, 131, false, 0},
                          {0x532, 17, 131, false, 0x532}, {0x500, 0, 1, true, 0},   {0x501, 0, 1, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        World world;
        Camera camera = Camera::make(world.tables);
        Focus actor = camera_focus(c.action);
        // Set for every case, so 0x502 has to stay on variant 0 even with the weapon out.
        actor.flags = 0x40;
        ASSERT_TRUE(camera.advance(target(actor), world.context(), world.random).ok());
        EXPECT_EQ(camera.mode, c.mode);
        EXPECT_EQ(camera.previous, c.mode);
        EXPECT_EQ(camera.eye, framed_eye(c.framing));
        EXPECT_EQ(camera.snap, c.snap);
        EXPECT_EQ(camera.held_action, c.held_action);
    }
}

TEST(Morvek2Camera, ResetCutsToTheActor) {
    World world;
    Camera camera = Camera::make(world.tables);
    camera.mode = 9;
    camera.roll = 800;
    // The camera must arrive in one frame even though no cut was pending, so reset has to ask for
    // the cut itself.
    camera.snap = false;
    camera.underwater = true;
    ASSERT_TRUE(camera.reset(target(camera_focus(0x000, {500, 0, 700})), world.context(), world.random).ok());
    EXPECT_EQ(camera.mode, 0);
    EXPECT_EQ(camera.roll, 0);
    EXPECT_FALSE(camera.underwater);
    // Mode 0's framing carried along with the actor: its offsets (0, -1850, -3000) and (0, -1550,
    // 2000) are added to (500, 0, 700).
    EXPECT_EQ(camera.eye, (V{500, -1850, 700 - 3000}));
    EXPECT_EQ(camera.look, (V{500, -1550, 700 + 2000}));
}

TEST(Morvek2Camera, TargetOfAnActor) {
    auto actor = morvek2::actor::Actor::with_definition(morvek_test::kHumanoid, morvek_test::kHumanoid,
                                                        morvek_test::humanoid_parts(), morvek_test::morvek2_resources())
                     .value();
    // The values differ from field to field, so two fields swapped on the way into the target
    // would show.
    actor.position = {1, -2, 3};
    actor.rotation = {4, 5, 6};
    actor.motion.action = 0x0921;
    actor.motion.frame = -7;
    actor.pad.held = 0x0400;
    actor.health = 9;
    actor.flags = 0x40;
    const Target t = Target::of(actor);
    // The motion's frame arrives as the timer and the held pad buttons as the buttons.
    EXPECT_EQ(t.actor, (Focus{0x0921, -7, {1, -2, 3}, {4, 5, 6}, 0x0400, 9, morvek_test::kHumanoid, 0x40}));
    EXPECT_EQ(t.focus, (V{1, -2, 3}));
    EXPECT_FALSE(t.partner.has_value());
}

// A scripted 600 frames through every mode: the actor walks and turns, its
// action cycles through the states and the world sets modes 19, 21 and 22.
Target scripted(int frame) {
    // The script depends on nothing but the frame number, which lets a run stop at one frame and
    // go on from there with identical input.
    static const int16_t kActions[] = {0x000, 0x001, 0x104, 0x210, 0x211, 0x220, 0x300, 0x400, 0x502, 0x532,
                                       0x536, 0x512, 0x500, 0x602, 0x607, 0x702, 0x913, 0x000, 0x921, 0x921,
                                       0xA21, 0xA00, 0xB00, 0x800};
    // An action lasts 9 frames, so the 24 entries take 216 frames and 600 frames go through them
    // more than twice. 0x921 is listed twice in a row to last 18 frames.
    const int slot = (frame / 9) % int(std::size(kActions));
    Focus actor = camera_focus(kActions[slot], {7 * frame, 0, (frame % 50) * 20});
    actor.angles.y = int16_t(13 * frame);
    // Runs from -12 to 3 and starts over every 16 frames, so it passes the -10 that the special
    // action waits for and the 0 of a body at rest.
    actor.timer = int16_t(-12 + frame % 16);
    actor.flags = (frame / 40) % 2 ? 0x40 : 0;
    if (actor.action == 0xA00 || actor.action == 0xB00) actor.health = 0;
    // The button is held for 6 frames out of 37, a period that drifts against the 9-frame actions,
    // so presses fall on different actions as the run goes on.
    if (frame % 37 < 6) actor.buttons = uint16_t(0x0400 | (frame % 2 ? 0x0050 : 0x00A0));
    Target t = target(actor);
    if (frame % 60 > 30) t.partner = Pose{{-300, -10, 400}, {0, 1024, 0}};
    return t;
}

void world_events(int frame, Camera& camera) {
    // Applied before the frame's advance, so the camera meets the new mode in that same frame.
    if (frame % 100 == 50) camera.mode = 19;
    if (frame % 100 == 70) camera.mode = 21;
    if (frame % 100 == 90) camera.mode = 22;
}

void run(Camera& camera, World& world, int from, int to, std::set<int16_t>* modes = nullptr) {
    for (int frame = from; frame < to; ++frame) {
        world_events(frame, camera);
        const auto done = camera.advance(scripted(frame), world.context(), world.random);
        // A failed ASSERT leaves just this helper, not the test that called it, which is also why
        // the function returns void.
        ASSERT_TRUE(done.ok()) << frame << ": " << done.error();
        // Recorded after the frame, so mode 21, which turns into 17 within its frame, does not
        // appear in the set.
        if (modes) modes->insert(camera.mode);
    }
}

TEST(Morvek2Camera, ScriptedRunIsDeterministicAndResumable) {
    auto state = [](const Camera& c, const World& w) {
        // The camera, the terrain cursor and the generator carry the run from frame to frame, so
        // the comparison needs the three of them.
        return std::tuple{codec::encode(c), codec::encode(w.cursor), codec::encode(w.random)};
    };
    World first(CameraGround::Corridor), second(CameraGround::Corridor);
    Camera a = Camera::make(first.tables), b = Camera::make(second.tables);
    std::set<int16_t> modes;
    run(a, first, 0, 600, &modes);
    run(b, second, 0, 600);
    EXPECT_EQ(state(a, first), state(b, second));
    std::string visited;
    for (const int16_t mode : modes) visited += std::to_string(mode) + " ";
    // Equal end states would say little about modes the script had not reached; the list of
    // visited modes is printed on failure.
    for (const int16_t mode : {0, 4, 8, 13, 15, 16, 17, 19, 22}) EXPECT_TRUE(modes.count(mode)) << mode << " of " << visited;
    // Without any draws, comparing the generators would prove nothing.
    EXPECT_GT(first.random.calls, 0u);

    // Saved at frame 300 and restored: the same frames follow.
    World resumed(CameraGround::Corridor);
    Camera c = Camera::make(resumed.tables);
    run(c, resumed, 0, 300);
    Camera restored = codec::decode<Camera>(codec::encode(c)).value();
    // The cursor and the generator go through the codec too. With just the camera restored, the
    // test would not show that their saved forms are complete.
    resumed.cursor = codec::decode<terrain::Cursor>(codec::encode(resumed.cursor)).value();
    resumed.random = codec::decode<random::Random>(codec::encode(resumed.random)).value();
    run(restored, resumed, 300, 600);
    // Compared with the run that was not interrupted, so anything lost in saving that affects the
    // later frames shows up here.
    EXPECT_EQ(state(restored, resumed), state(a, first));
}

}  // namespace
}  // namespace morvek_core::morvek2::camera
