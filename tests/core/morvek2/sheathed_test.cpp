/*
 * Drives an actor through the sheathing settings and checks what they do to its velocity, sight
 * percentage and damage, which requests turn into a sheathing move, and when a walk takes a chosen
 * clip. Actors come from control_actor, directly or through sheathed, and play starts a motion
 * where the outcome depends on one. The percentages apply only while the edit is enabled and
 * kWeaponDrawn is clear.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/move_bodies/walking.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::actor {
namespace {

using morvek_test::control_actor;
using morvek_test::control_resources;
using morvek_test::kControlHero;
using world::controls::walking::Walking;

constexpr int16_t kOwnClip = 230;  // a clip of the table that no walk plays by default

Actor sheathed(uint16_t speed, uint16_t visibility = 100, uint16_t damage = 100, bool one_hit = false) {
    Actor a = control_actor(kControlHero, {0, 0, 0});
    a.sheathing = sheathing::State{};
    a.sheathing->settings.enabled = true;
    a.sheathing->settings.speed = speed;
    a.sheathing->settings.visibility = visibility;
    a.sheathing->settings.damage = damage;
    a.sheathing->settings.one_hit = one_hit;
    return a;
}

// The ASSERT macros return from play alone, so a caller carries on after a failure here. An ok
// result without a value also counts as a failure, since the tests rely on a new motion.
void play(Actor& a, int16_t action, const Resources& r) {
    const auto changed = a.change_motion(action, 2, r);
    ASSERT_TRUE(changed.ok()) << changed.error();
    ASSERT_TRUE(changed->has_value());
}

// The velocity the walk clip's speeds (0, -40) give scaled to `z`.
Vector3<int16_t> planar(const Actor& a, int16_t z, const Resources& r) {
    // Works on a copy so the actor under test keeps its own velocity, while the copied rotation
    // turns the expected vector through the same math.
    Actor copy = a;
    copy.set_horizontal_velocity(0, z, r.math);
    return copy.velocity;
}

TEST(Morvek2Sheathed, VelocityScalesWalksAndRuns) {
    const Resources r = control_resources();
    struct Case {
        uint16_t speed;
        int16_t action;
        bool drawn;
        int16_t z;  // the clip's z speed as applied
    };
    // At 150 percent -40 becomes -40 * 150 / 100 = -60, and 0x0004 at 50 percent halves its 30 to
    // 15. A drawn weapon leaves -40 alone.
    const std::vector<Case> cases = {
        {150, 0x0003, false, -60}, {100, 0x0003, false, -40}, {150, 0x0103, false, -60},
        {50, 0x0004, false, 15},   {150, 0x0003, true, -40},  {150, 0x0100, false, 0},
    };
    for (const Case& c : cases) {
        Actor a = sheathed(c.speed);
        if (c.drawn) a.flags |= kWeaponDrawn;
        a.rotation.y = 512;
        play(a, c.action, r);
        const auto status = a.sheathed_velocity(r);
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(a.velocity, planar(a, c.z, r)) << c.speed << " " << c.action;
    }
}

TEST(Morvek2Sheathed, VelocityNeedsTheClip) {
    const Resources r = control_resources();
    Actor a = sheathed(150);
    play(a, 0x0003, r);
    a.motion.clip = 999;
    EXPECT_EQ(a.sheathed_velocity(r).error(), "Missing M2 locomotion clip");
    a.motion.clip.reset();
    EXPECT_EQ(a.sheathed_velocity(r).error(), "No M2 locomotion clip");
}

TEST(Morvek2Sheathed, SightAndDamage) {
    // Damage of 10000 at 400 percent would be 40000, which is capped at 32767, the int16_t
    // maximum. Zero and negative amounts pass through: -5 stays -5 instead of becoming -20.
    Actor a = sheathed(100, 25, 400);
    EXPECT_EQ(a.sight_percent(100), 25);
    EXPECT_EQ(a.sheathed_damage(10000), 32767);
    EXPECT_EQ(a.sheathed_damage(0), 0);
    EXPECT_EQ(a.sheathed_damage(-5), -5);
    a.sheathing->settings.visibility = 100;
    // At full visibility 1000 percent is still cut to 400; the unscaled answers below keep their
    // 1000.
    EXPECT_EQ(a.sight_percent(1000), 400);

    Actor one = sheathed(100, 100, 100, true);
    // One hit raises the damage to the remaining health, so 1 becomes 80, but a hit of 120 that
    // already exceeds it is not lowered.
    one.health = 80;
    EXPECT_EQ(one.sheathed_damage(1), 80);
    EXPECT_EQ(one.sheathed_damage(120), 120);

    // Drawn, or with the edit off, every query answers unscaled.
    for (const bool drawn : {true, false}) {
        Actor plain = sheathed(150, 25, 400, true);
        if (drawn)
            plain.flags |= kWeaponDrawn;
        else
            plain.sheathing->settings.enabled = false;
        EXPECT_FALSE(plain.sheathed_settings());
        EXPECT_EQ(plain.sight_percent(1000), 1000);
        EXPECT_EQ(plain.sheathed_damage(7), 7);
    }
}

TEST(Morvek2Sheathed, UnarmedNeedsTheMovesetSheathed) {
    // The setting, the moveset and a sheathed weapon are all required; the steps add the first two
    // and then take the last away.
    Actor a = sheathed(100);
    EXPECT_FALSE(a.unarmed_available());
    a.sheathing->settings.unarmed = true;
    EXPECT_FALSE(a.unarmed_available());
    a.unarmed = sheathing::Unarmed{};
    EXPECT_TRUE(a.unarmed_available());
    a.flags |= kWeaponDrawn;
    EXPECT_FALSE(a.unarmed_available());
}

TEST(Morvek2Sheathed, SheatheRequests) {
    const Resources r = control_resources();
    struct Case {
        int16_t playing;
        uint16_t requested;
        uint32_t flags;
        int32_t height;  // above the floor
        bool accepted;
    };
    // Every case starts with the weapon drawn, and its flags are added to that. The height limit
    // includes 900 and excludes 901.
    const std::vector<Case> cases = {
        {0x0000, 0x0203, 0, 0, true},          // into a crouch walk
        {0x0110, 0x0003, 0, 0, true},          // from the guard
        {0x0000, 0x0910, 0, 0, false},         // during an attack
        {0x0000, 0x0003, kNoBandage, 0, false},
        {0x0000, 0x0003, kNoSheathing, 0, false},
        {0x0000, 0x0003, 0, 901, false},       // in the air
        {0x0000, 0x0003, 0, 900, true},
    };
    for (const Case& c : cases) {
        Actor a = control_actor(kControlHero, {0, 0, 0});
        a.flags |= kWeaponDrawn | c.flags;
        play(a, c.playing, r);
        a.terrain.height = c.height;
        control::Request request{c.requested, 2};
        a.request_sheathing(request, r);
        const control::Request expected = c.accepted ? control::Request{0x0701, 2} : control::Request{c.requested, 2};
        EXPECT_EQ(request, expected) << c.playing << " " << c.requested;
    }
    // Sheathed, the draw move 0x0700 has no clip here: nothing changes.
    Actor a = control_actor(kControlHero, {0, 0, 0});
    control::Request request{0x0003, 1};
    a.request_sheathing(request, r);
    EXPECT_EQ(request, (control::Request{0x0003, 1}));
    // A dead actor asks nothing.
    a.flags |= kWeaponDrawn;
    a.health = 0;
    a.request_sheathing(request, r);
    EXPECT_EQ(request, (control::Request{0x0003, 1}));
}

TEST(Morvek2Walking, ChoosesTheClipForWalksOnly) {
    const Resources r = control_resources();
    Actor a = control_actor(kControlHero, {0, 0, 0});
    play(a, 0x0003, r);
    ASSERT_TRUE(Walking::motion(kOwnClip, true, a, r).ok());
    EXPECT_EQ(a.motion.clip, kOwnClip);
    EXPECT_EQ(a.motion.action, 0x0003);
    EXPECT_EQ(a.velocity, planar(a, -50, r));  // the chosen clip's speed
    // The input released: back to the definition's walk clip.
    ASSERT_TRUE(Walking::motion(kOwnClip, false, a, r).ok());
    EXPECT_EQ(a.motion.clip, morvek_test::kControlWalkClip);
    EXPECT_EQ(a.velocity, planar(a, -40, r));
    // The same clip again is not restarted.
    a.motion.frame = 7;
    ASSERT_TRUE(Walking::motion(kOwnClip, false, a, r).ok());
    EXPECT_EQ(a.motion.frame, 7);
    // A run is untouched.
    play(a, 0x0004, r);
    ASSERT_TRUE(Walking::motion(kOwnClip, true, a, r).ok());
    EXPECT_EQ(a.motion.clip, morvek_test::kControlBackClip);
    // A missing chosen clip fails as clip selection does.
    play(a, 0x0103, r);
    // 0x0103 is accepted as a walk too, so the lookup of clip 999 is reached and its failure comes
    // back to the caller.
    EXPECT_FALSE(Walking::motion(999, true, a, r).ok());
}

}  // namespace
}  // namespace morvek_core::morvek2::actor
