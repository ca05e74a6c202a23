/*
 * Puts a hero in mid-air in a stunt world, sets the clip frame, pad, flags or terrain by hand,
 * drives that one actor and compares the request, velocity, position and sounds that come out. The
 * case tables build a new Jumper for each row, so no velocity, flag or recorded text leaks from
 * one row to the next. Up is negative y throughout, so a negative vertical speed means rising. The
 * clip frame sets that speed, which is why rows about walls or the pad also expect a y of -75, 75
 * or 100.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlHeroSlot;

// The hero of the stunt world 1,000 up in a jump, at `at`'s x and z.
struct Jumper {
    ControlWorld w = morvek_test::stunt_world();
    // Collects what the drives emit; said() turns it into text. Nothing here empties it, so a
    // Jumper driven twice would report from both drives.
    ControlRecord sink;

    // The reference points into w, and tests keep it across drive() to read the results from the
    // same actor.
    Actor& hero() { return w.actor(kControlHeroSlot); }
    // Floor 0 and height 1000 agree with y = -1000. They are written after stand() so that they
    // hold whatever it sets. Loops, velocity and pad are not given here, so a test that depends on
    // them sets them after this call.
    void place(uint16_t action, int32_t x, int32_t z, int16_t frame, int16_t yaw = 0) {
        morvek_test::stand(w, kControlHeroSlot, {x, -1000, z}, yaw, action);
        Actor& a = hero();
        a.terrain.floor = 0;
        a.terrain.height = 1000;
        a.motion.frame = frame;
    }
    ControlStep drive() { return w.drive(kControlHeroSlot, sink); }
    std::vector<std::string> said() const { return morvek_test::sink_texts(sink); }
};

// The corridor's x serves both kinds of wall case: with kOpenZ no wall is in reach, with
// kStuntNearWall one is.
constexpr int32_t kOpenX = morvek_test::kStuntCorridorX;
constexpr int32_t kOpenZ = morvek_test::kStuntOpenZ;

TEST(Morvek2JumpingBody, RisesBeforeHalfTheClipAndFallsAfter) {
    struct Case {
        std::string name;
        uint16_t action;
        int16_t frame;
        int16_t speed;
    };
    // The expected speeds fit (frame - 10) times a rate per action: 15 for 0x0601, 10 for 0x0606
    // and 20 for 0x0607. Frame 0 of 0x0601 gives -150, frame 3 of 0x0606 gives -70, and frame 12
    // of 0x0607 gives 40.
    const std::vector<Case> cases = {
        {"a jump rises at its start", 0x0601, 0, -150},
        {"and falls after its middle", 0x0601, 15, 75},
        {"at the middle it hangs", 0x0600, 10, 0},
        {"the leap by ten", 0x0606, 3, -70},
        {"the flip by twenty", 0x0607, 12, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jumper j;
        j.place(c.action, kOpenX, kOpenZ, c.frame);
        ASSERT_TRUE(j.drive().status.ok());
        EXPECT_EQ(j.hero().velocity.y, c.speed);
    }

    // In the lead-in the world's step is taken back and the speed kept.
    Jumper j;
    // A negative frame is the lead-in. The frame rule would give (-2 - 10) * 15 = -180 here, so a
    // y speed still at -7 shows that it was not applied.
    j.place(0x0601, kOpenX, kOpenZ, -2);
    j.hero().velocity = {30, -7, -40};
    ASSERT_TRUE(j.drive().status.ok());
    // Only x and z are taken back, each by its own velocity: 30 off x, and -40 off z, which adds
    // 40. The height stays at -1000.
    EXPECT_EQ(j.hero().position, (Vector3<int32_t>{kOpenX - 30, -1000, kOpenZ + 40}));
    EXPECT_EQ(j.hero().velocity.y, -7);
}

TEST(Morvek2JumpingBody, LandsOnceOnTheGroundOrPlayedThrough) {
    struct Case {
        std::string name;
        uint16_t action;
        int16_t frame;
        int16_t loops;
        uint32_t flags;
        int32_t height;
        Request request;
        int16_t yaw;
    };
    const uint32_t ground = 0x10000;
    // The two played-through rows differ only in height: 1000 asks for the fall 0x0702, 900 for
    // the landing 0x0703. The ground flag counts from frame 2 on, and the flip's turn of 0x0800
    // needs a frame above 10.
    const std::vector<Case> cases = {
        {"played through, high up: a fall", 0x0601, 20, 1, 0, 1000, {0x0702, 1}, 0},
        {"played through, on the floor: a landing", 0x0601, 20, 1, 0, 900, {0x0703, 1}, 0},
        {"on the ground from frame 2", 0x0601, 2, 0, ground, 0, {0x0703, 1}, 0},
        {"on the ground at frame 1 still flies", 0x0601, 1, 0, ground, 0, {0x0601, 1}, 0},
        {"a flip landing past its middle turns round", 0x0607, 11, 0, ground, 0, {0x0703, 1}, 0x0800},
        {"a flip landing at its middle does not", 0x0607, 10, 0, ground, 0, {0x0703, 1}, 0},
        {"a dropped jump falls", 0x0601, 5, 0, 0x4000, 1000, {0x0702, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jumper j;
        j.place(c.action, kOpenX, kOpenZ, c.frame);
        Actor& a = j.hero();
        a.motion.loops = c.loops;
        a.flags |= c.flags;
        a.terrain.height = c.height;
        const int16_t root = a.motion.pose.rotations.at(0).y;
        const ControlStep step = j.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        EXPECT_EQ(a.rotation.y, c.yaw);
        // The root's yaw is compared only where the jump goes on, which is the frame 1 row; the
        // other rows leave the action.
        if (c.request.action != 0x0601) continue;
        EXPECT_EQ(a.motion.pose.rotations.at(0).y, root);
    }
}

TEST(Morvek2JumpingBody, KicksOffAWallOnlyWhileFalling) {
    struct Case {
        std::string name;
        uint16_t action;
        int32_t x;
        int32_t z;
        int16_t frame;
        uint16_t previous;
        Request request;
        std::vector<std::string> said;
        Vector3<int16_t> velocity;  // from (30, *, -40)
    };
    // The expected push comes from the world's own math tables, so it carries the same rounding.
    // Its y is replaced by the falling speed at frame 15, (15 - 10) * 15 = 75.
    const auto away = [] {
        // Off the -z wall: facing +z (2048 + 2048), 120 back from that.
        const auto v = morvek_test::stunt_world().tables().math.velocity(4096, -120, 0);
        return Vector3<int16_t>{v.x, 75, v.z};
    }();
    const std::vector<std::string> kicked = {"Voice(10)", "WallJump"};
    // A kick needs a wall in reach, a falling frame, a fresh press of cross and an action that
    // allows it; each row without a kick breaks one of these. With every way barred, the old x and
    // z are negated instead: (30, -40) becomes (-30, 40).
    const std::vector<Case> cases = {
        {"falling beside a wall", 0x0601, kOpenX, morvek_test::kStuntNearWall, 15, 0, {0x0605, 1}, kicked, away},
        {"every way barred, no table entry: turned back", 0x0601, morvek_test::kStuntPillar[0],
         morvek_test::kStuntPillar[1], 15, 0, {0x0605, 1}, kicked, {-30, 75, 40}},
        {"no wall near", 0x0601, kOpenX, kOpenZ, 15, 0, {0x0601, 1}, {}, {30, 75, -40}},
        {"rising", 0x0601, kOpenX, morvek_test::kStuntNearWall, 5, 0, {0x0601, 1}, {}, {30, -75, -40}},
        {"cross held over", 0x0601, kOpenX, morvek_test::kStuntNearWall, 15, pad::kCross, {0x0601, 1}, {},
         {30, 75, -40}},
        {"already kicking", 0x0605, kOpenX, morvek_test::kStuntNearWall, 15, 0, {0x0605, 1}, {}, {30, 75, -40}},
        {"flipping", 0x0607, kOpenX, morvek_test::kStuntNearWall, 15, 0, {0x0607, 1}, {}, {30, 100, -40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jumper j;
        j.place(c.action, c.x, c.z, c.frame);
        Actor& a = j.hero();
        a.velocity = {30, 0, -40};
        a.pad.held = pad::kCross;
        // Cross is held in every row, so previous alone decides whether it counts as newly
        // pressed.
        a.pad.previous = c.previous;
        j.w.world.terrain_options.ignore_steps = false;
        const ControlStep step = j.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        EXPECT_EQ(j.said(), c.said);
        if (c.request.action == 0x0605) {
            EXPECT_EQ(a.motion.action, 0x0605);  // changed at once
        }
        EXPECT_EQ(a.velocity, c.velocity);
        EXPECT_FALSE(j.w.world.terrain_options.ignore_steps);  // set only for the sample
    }

    // The kick faces away from the wall.
    Jumper j;
    j.place(0x0601, kOpenX, morvek_test::kStuntNearWall, 15);
    j.hero().pad.held = pad::kCross;
    ASSERT_TRUE(j.drive().status.ok());
    EXPECT_EQ(j.hero().rotation.y, 4096);
}

TEST(Morvek2JumpingBody, AirControlStaysWithinAHundred) {
    struct Case {
        std::string name;
        uint16_t held;
        Vector3<int16_t> before;
        Vector3<int16_t> after;
    };
    const uint16_t up = pad::kUp, down = pad::kDown, left = pad::kLeft, right = pad::kRight;
    // Facing 0: forward is -z, a left step +x.
    const std::vector<Case> cases = {
        {"up pushes forward", up, {0, 0, 0}, {0, -75, -10}},
        {"down pushes back", down, {0, 0, 0}, {0, -75, 10}},
        {"down wins over up", uint16_t(up | down), {0, 0, 0}, {0, -75, 10}},
        {"left steps left", left, {0, 0, 0}, {10, -75, 0}},
        {"right wins over left", uint16_t(left | right), {0, 0, 0}, {-10, -75, 0}},
        {"up to exactly 100", up, {0, 0, -90}, {0, -75, -100}},
        {"past 100 in z drops both", uint16_t(up | left), {50, 0, -95}, {50, -75, -95}},
        {"past 100 in x drops both", uint16_t(up | left), {95, 0, 0}, {95, -75, 0}},
        {"no direction, no change", pad::kTriangle, {5, 0, 5}, {5, -75, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jumper j;
        j.place(0x0601, kOpenX, kOpenZ, 5);
        j.hero().velocity = c.before;
        j.hero().pad.held = c.held;
        ASSERT_TRUE(j.drive().status.ok());
        EXPECT_EQ(j.hero().velocity, c.after);
    }

    // Square held while falling attacks instead; rising it does not.
    Jumper j;
    j.place(0x0601, kOpenX, kOpenZ, 15);
    j.hero().pad.held = pad::kSquare;
    const auto attacked = j.drive();
    ASSERT_TRUE(attacked.status.ok()) << attacked.status.error();
    EXPECT_EQ(attacked.request.action, 0x0700);  // sheathed: it draws first
    j.place(0x0607, kOpenX, kOpenZ, 15);
    EXPECT_TRUE(j.drive().status.ok());  // never from a flip
    j.place(0x0601, kOpenX, kOpenZ, 5);
    EXPECT_TRUE(j.drive().status.ok());
}

TEST(Morvek2JumpingBody, ASteepLandingSurfaceStopsTheSlide) {
    struct Case {
        std::string name;
        int32_t x;
        int32_t z;
        bool stopped;
    };
    // A steep rise along either axis alone is enough to stop the hero, and it clears both x and z.
    const std::vector<Case> cases = {
        {"rise 3 per unit of x", morvek_test::kStuntSteepX, 500, true},
        {"rise under 1 in both", morvek_test::kStuntGentleX, 500, false},
        {"rise 3 per unit of z", morvek_test::kStuntSteepZX, 250, true},
        {"nothing below", morvek_test::kStuntTiltX + 20000, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Jumper j;
        j.place(0x0601, c.x, c.z, 5);
        Actor& a = j.hero();
        a.flags |= 0x20000;
        a.terrain.height = 800;  // under the body's height
        a.velocity = {20, 0, 20};
        ASSERT_TRUE(j.drive().status.ok());
        // The slide counts as stopped only when both parts are zero.
        EXPECT_EQ(a.velocity.x == 0 && a.velocity.z == 0, c.stopped);
    }

    // Without the flag, or at the body's height, no test.
    Jumper j;
    j.place(0x0601, morvek_test::kStuntSteepX, 500, 5);
    j.hero().terrain.height = 800;
    j.hero().velocity = {20, 0, 20};
    ASSERT_TRUE(j.drive().status.ok());
    EXPECT_EQ(j.hero().velocity.x, 20);
    // Now the flag is set and the height is exactly 900, so only the height can be what prevents
    // the test; 800 in the table above was low enough.
    j.hero().flags |= 0x20000;
    j.hero().terrain.height = 900;
    ASSERT_TRUE(j.drive().status.ok());
    EXPECT_EQ(j.hero().velocity.x, 20);
}

TEST(Morvek2JumpingBody, NeedsItsClip) {
    Jumper j;
    j.place(0x0601, kOpenX, kOpenZ, 5);
    j.hero().motion.clip.reset();
    EXPECT_EQ(j.drive().status.error(), "No Morvek 2 jump motion");
    // An id that is set but has no clip behind it gives a different error from no id at all.
    j.hero().motion.clip = 0x7FFF;
    EXPECT_EQ(j.drive().status.error(), "Missing Morvek 2 jump motion");
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
