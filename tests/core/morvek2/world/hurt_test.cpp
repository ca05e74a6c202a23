// The Hurt state's body and the hurt cues it hands on: staggers, stuns,
// struggles in water, knock-backs and their landings, lying, getting up and
// dying on the ground, and the tilt of a lying body to its slope.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;
namespace controls = m2::world::controls;

const std::string kKnockdownRumble = "Rumble { action: Knockdown, kind: 2, strength: 1 }";

// Where the actor stands before its one step. The defaults are a healthy stagger on frame 2 of its
// clip, past the cues that fire on frame 1, with no loop finished. A case names just the fields it
// changes, in declaration order as designated initializers require.
struct Body {
    uint16_t action = 0x0A00;
    int16_t frame = 2;
    int16_t loops = 0;
    morvek_core::math::Vector3<int16_t> velocity{};
    uint32_t flags = 0;
    int32_t height = 0;  // the probe's: above the floor
    uint16_t material = 0;
    int16_t health = 100;
    uint16_t held = 0;
    std::optional<int16_t> clip = kControlWalkClip;  // 15 frames
    size_t area = 0;
    int16_t kind = kControlGuard;
};

// Cases fill this by position, so the order of the fields matters: request, velocity, loops,
// flags, events, draws, and last whether the draw count is exact.
struct Outcome {
    Request request;
    morvek_core::math::Vector3<int16_t> velocity{};
    int16_t loops = 0;
    uint32_t flags = 0;
    Strings events;
    uint64_t draws = 0;
    bool exact = true;  // else at least `draws`: the effects draw their own
};

// Writes the actor's fields directly, without going through a transition. The maximum health is
// fixed at 100, so a health of 40 also reads as 40 percent. Area, rotation and turn rate are not
// set here, and tests that need them set them apart.
void pose(m2::actor::Actor& a, const Body& b) {
    a.state = m2::actor::State::Hurt;
    a.motion.action = int16_t(b.action);
    a.motion.clip = b.clip;
    a.motion.frame = b.frame;
    a.motion.loops = b.loops;
    a.velocity = b.velocity;
    a.flags = b.flags;
    a.terrain.height = b.height;
    a.terrain.material = b.material;
    a.health = b.health;
    a.max_health = 100;
    a.pad.held = b.held;
    a.kind = b.kind;
}

TEST(Morvek2HurtBody, EachActionPlaysItsReaction) {
    struct Case {
        const char* name;
        Body body;
        Outcome out;
    };
    // A request with the same action and a second number of 1 means the state goes on as it is.
    // The changes of action in the table carry 2, apart from the fall 0x0702, which carries 1.
    const auto held = [](uint16_t a) { return Request{a, 1}; };
    // Braking moves x and z by 4 towards zero without stopping there: 3 becomes -1 and -9 becomes
    // -5, while 0 stays 0. The lying counter drops by one a frame and its limit must be passed,
    // not just reached: with 40 of 100 health, -29 goes to -30 and holds, -30 goes to -31 and the
    // body gets up. With flag 0x800 and 90 health the limit is 60. A negative frame, still
    // blending in, leaves the counter at -50. The knock-back lands at height 899 and flies on at
    // 2000.
    const Case cases[] = {
        {"a stagger brakes by 4 and overshoots", {.velocity = {3, 0, -9}}, {held(0x0A00), {-1, 0, -5}, 0, 0, {}, 0}},
        {"a still stagger stays still", {.action = 0x0A02}, {held(0x0A02), {}, 0, 0, {}, 0}},
        {"a stagger ends in recovery", {.action = 0x0A03, .loops = 1}, {{0x0000, 2}, {}, 1, 0, {}, 0}},
        {"the stun cries and ends its stun",
         {.action = 0x0A10, .frame = 1, .flags = 0x300},
         {held(0x0A10), {}, 0, 0x100, {"Voice(13)"}, 0}},
        {"the bleeding stun spills fixed blood", {.action = 0x0A11, .frame = 1},
         {held(0x0A11), {}, 0, 0, {"Voice(14)", "blood"}, 0, false}},
        {"the long stun freezes at its end", {.action = 0x0A13, .frame = 5, .loops = 2, .velocity = {7, 1, 7}},
         {held(0x0A13), {0, 1, 0}, -1, 0, {}, 0}},
        {"the long stun counts down", {.action = 0x0A13, .frame = 5, .loops = -199, .flags = 0x800},
         {held(0x0A13), {}, -200, 0x800, {}, 0}},
        {"the long stun wakes at -201", {.action = 0x0A13, .frame = 5, .loops = -200, .flags = 0x800},
         {{0x0A14, 2}, {}, -201, 0, {}, 0}},
        {"struggling underwater surfaces", {.action = 0x0A04, .frame = 4, .loops = 1},
         {{0x0530, 2}, {}, 1, 0, {}, 0}},
        {"struggling in water swims on", {.action = 0x0A16, .frame = 4, .loops = 1}, {{0x0510, 2}, {}, 1, 0, {}, 0}},
        {"a knock-back over deep water falls on",
         {.action = 0x0A21, .loops = 1, .height = 20001},
         {{0x0702, 1}, {}, 1, 0, {}, 0}},
        {"a knock-back over 20000 stops its clip",
         {.action = 0x0A21, .loops = 1, .height = 20000},
         {held(0x0A21), {}, -1, 0, {}, 0}},
        {"a knock-back flies on its arc", {.action = 0x0A22, .frame = 3, .height = 2000},
         {held(0x0A22), {0, -40, 0}, 0, 0, {}, 0}},
        {"a knock-back lands near the ground", {.action = 0x0A21, .frame = 3, .height = 899},
         {{0x0A23, 2}, {0, -40, 0}, 0, 0, {}, 0}},
        {"a knock-back lands on the landing flag", {.action = 0x0A22, .frame = 3, .flags = 0x10000, .height = 2000},
         {{0x0A24, 2}, {0, -40, 0}, 0, 0x10000, {}, 0}},
        // The seed's first draw is divisible by 5.
        {"a knock-back bleeds every fifth frame on a fifth of the draws",
         {.action = 0x0A21, .frame = 5, .height = 2000},
         {held(0x0A21), {0, -20, 0}, 0, 0, {"blood"}, 1, false}},
        {"but not in area 12", {.action = 0x0A21, .frame = 5, .height = 2000, .area = 12},
         {held(0x0A21), {0, -20, 0}, 0, 0, {}, 0}},
        {"a landing on plain ground", {.action = 0x0A23, .frame = 1},
         {held(0x0A23), {}, 0, 0, {kKnockdownRumble, "Voice(24)"}, 0, false}},
        {"a dead body lands without the rumble", {.action = 0x0A24, .frame = 1, .health = 0},
         {held(0x0A24), {}, 0, 0, {"Voice(24)"}, 0, false}},
        {"a landing in water", {.action = 0x0A23, .frame = 1, .material = 0x0200},
         {held(0x0A23), {}, 0, 0, {kKnockdownRumble, "Voice(28)"}, 0, false}},
        {"a landing on other ground is quiet", {.action = 0x0A23, .frame = 1, .material = 0x0400},
         {held(0x0A23), {}, 0, 0, {kKnockdownRumble}, 0}},
        {"a landing lies down at its end", {.action = 0x0A24, .frame = 9, .loops = 1},
         {{0x0A25, 2}, {}, 1, 0, {}, 0}},
        {"lying with 40 of 100 holds at -30", {.action = 0x0A25, .loops = -29, .health = 40},
         {held(0x0A25), {}, -30, 0, {}, 0}},
        {"and gets up below -30", {.action = 0x0A25, .loops = -30, .health = 40},
         {{0x0A26, 2}, {}, -31, 0, {}, 0}},
        {"a body held down lies 60", {.action = 0x0A25, .loops = -60, .flags = 0x800, .health = 90},
         {{0x0A26, 2}, {}, -61, 0, {}, 0}},
        {"kinds 0xE0 and up get up at once", {.action = 0x0A25, .loops = 0, .health = 10, .kind = 0xE3},
         {{0x0A26, 2}, {}, -1, 0, {}, 0}},
        {"lying while blending in waits", {.action = 0x0A25, .frame = -1, .loops = -50, .health = 40},
         {held(0x0A25), {}, -50, 0, {}, 0}},
        {"any other hurt action recovers at its end", {.action = 0x0A30, .loops = 1}, {{0x0000, 2}, {}, 1, 0, {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        w.world.area = c.body.area;
        m2::actor::Actor& a = w.actor(kControlGuardSlot);
        pose(a, c.body);
        const uint64_t before = w.world.random.calls;
        ControlRecord sink;
        const ControlStep step = state_step(w, kControlGuardSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.out.request);
        EXPECT_EQ(a.velocity, c.out.velocity);
        EXPECT_EQ(a.motion.loops, c.out.loops);
        EXPECT_EQ(a.flags, c.out.flags);
        EXPECT_EQ(sink_texts(sink), c.out.events);
        // Effects draw for themselves, so cases with them fix just a lower bound. The others must
        // match to the draw, since one extra would shift the random results that follow.
        if (c.out.exact) {
            EXPECT_EQ(w.world.random.calls - before, c.out.draws);
        } else {
            EXPECT_GE(w.world.random.calls - before, c.out.draws);
        }
    }
}

// One draw picks the shaken actor's cry: bit 16 of the seed.
TEST(Morvek2HurtBody, TheShakenCryTakesOneDraw) {
    // The cry is foretold from a copy of the generator: an odd first draw gives Voice(13), an even
    // one Voice(14). Seed 1 draws 16838 first, so it cries Voice(14).
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        ControlWorld w = ControlWorld::create();
        w.world.random = morvek_core::random::Random(seed);
        morvek_core::random::Random copy = w.world.random;
        const bool heads = (copy.next() & 1) != 0;
        pose(w.actor(kControlGuardSlot), {.action = 0x0A15, .frame = 1});
        ControlRecord sink;
        ASSERT_TRUE(state_step(w, kControlGuardSlot, sink).status.ok());
        EXPECT_EQ(sink_texts(sink), Strings{heads ? "Voice(13)" : "Voice(14)"});
        // Equal generators mean the step took exactly the one draw the copy took; a second would
        // leave them apart.
        EXPECT_EQ(w.world.random, copy);
    }
}

TEST(Morvek2HurtBody, AKnockBackStartsItsPushOnFrameOne) {
    ControlWorld w = ControlWorld::create();
    m2::actor::Actor& a = w.actor(kControlGuardSlot);
    pose(a, {.action = 0x0A21, .frame = 1, .height = 2000});
    a.rotation.y = 1024;
    ControlRecord sink;
    ASSERT_TRUE(state_step(w, kControlGuardSlot, sink).status.ok());
    const auto push = w.tables().math.velocity(1024, -100, 0);
    // The tables give x and z, a speed of -100 along the yaw, but not y. That is -60 on frame 1
    // and goes up by 10 a frame, which fits the -40 of frame 3 and the -20 of frame 5 in the table
    // above.
    EXPECT_EQ(a.velocity, (morvek_core::math::Vector3<int16_t>{push.x, -60, push.z}));
}

TEST(Morvek2HurtBody, AStaggerTurnsAtHalfRateWithTheClipsSpeed) {
    // With both buttons held right wins, so the last case expects the same yaw as the first.
    for (const uint16_t button : {m2::input::kRight, m2::input::kLeft, uint16_t(m2::input::kRight | m2::input::kLeft)}) {
        SCOPED_TRACE(button);
        ControlWorld w = ControlWorld::create();
        m2::actor::Actor& a = w.actor(kControlGuardSlot);
        pose(a, {.held = button});
        // An odd rate shows the rounding: half of 65 is 32, so 100 becomes 132 to the right or 68
        // to the left.
        a.turn = 65;
        a.rotation.y = 100;
        ControlRecord sink;
        ASSERT_TRUE(state_step(w, kControlGuardSlot, sink).status.ok());
        const int16_t yaw = (button & m2::input::kRight) ? 132 : 68;
        EXPECT_EQ(a.rotation.y, yaw);
        // The velocity is worked out from the yaw after the turn, so the step has to turn first
        // and walk second. The speed of -40 is the clip's own at this frame.
        const auto walk = w.tables().math.velocity(yaw, 0, -40);
        EXPECT_EQ(a.velocity.x, walk.x);
        EXPECT_EQ(a.velocity.z, walk.z);
    }
}

// A missing clip number and a number that no motion answers to are told apart by their messages.
TEST(Morvek2HurtBody, AKnockBackWithoutItsClipFails) {
    for (const auto& [clip, message] : {std::pair<std::optional<int16_t>, const char*>{std::nullopt, "No Morvek 2 hurt motion"},
                                        {int16_t(9999), "Missing Morvek 2 hurt motion"}}) {
        ControlWorld w = ControlWorld::create();
        // At height 2000, with no loop finished and no landing flag, the knock-back neither lands
        // nor falls on, so the step has to read its clip and meets the error.
        pose(w.actor(kControlGuardSlot), {.action = 0x0A22, .height = 2000, .clip = clip});
        ControlRecord sink;
        EXPECT_EQ(state_step(w, kControlGuardSlot, sink).status.error(), message);
    }
}

// Only the player's held item is cleared on a hurt action's first frame.
TEST(Morvek2HurtBody, ThePlayersHeldItemIsClearedOnFrameOne) {
    // pose gives both actors the same kind, so the kind cannot decide whose hurt clears the item.
    // The guard's first frame leaves the 3 in place.
    for (const size_t slot : {kControlHeroSlot, kControlGuardSlot}) {
        ControlWorld w = ControlWorld::create();
        pose(w.actor(slot), {.action = 0x0A00, .frame = 1});
        w.world.items.held = 3;
        ControlRecord sink;
        ASSERT_TRUE(state_step(w, slot, sink).status.ok());
        EXPECT_EQ(w.world.items.held, slot == kControlHeroSlot ? std::nullopt : std::optional<uint8_t>(3));
    }
}

TEST(Morvek2HurtBody, RunningOutOfHealthWhileLyingDiesThatFrame) {
    ControlWorld w = ControlWorld::create();
    m2::actor::Actor& a = w.actor(kControlGuardSlot);
    pose(a, {.action = 0x0A25, .loops = -5, .health = 0});
    ControlRecord sink;
    const ControlStep step = state_step(w, kControlGuardSlot, sink);
    // The change of state is checked whatever the step's status is, since it is made on the actor
    // before the dead state's own body runs.
    EXPECT_EQ(a.state.value(), m2::actor::State::Dead);
    // The dying body itself is the dead state's.
    if (!step.status.ok()) {
        EXPECT_EQ(step.status.error(), "Morvek 2 control state not built: Dead");
    }
}

// --- Hurt cues ------------------------------------------------------------------

controls::Driver<ControlRecord> driver_of(ControlWorld& w, size_t slot, ControlRecord& sink) {
    return controls::Driver<ControlRecord>::create(w.world, w.assets, slot, sink, {});
}

// Runs one hurt cue by itself, without the Hurt state's step around it. A new driver is made for
// each call, so just what is stored in the world, the sink and the request lasts from one cue to
// the next.
morvek_assets::Status hurt(ControlWorld& w, size_t slot, ControlRecord& sink, const controls::HurtCue& cue,
                           Request& request) {
    auto d = driver_of(w, slot, sink);
    const m2::control::ControlInput input = control_input(w, slot);
    return controls::injury::hurt_cue(d.context, d.parts, d.random, w.actor(slot), request, input, w.tables(), cue);
}

TEST(Morvek2HurtCue, AlertsTakeTheDurationOfTheDifficulty) {
    // Difficulties 1 to 3 pick the three durations in order, and the values on both sides of that
    // range must be refused.
    for (const uint8_t difficulty : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(difficulty));
        ControlWorld w = ControlWorld::create();
        w.world.difficulty = difficulty;
        w.assets.combat_rules.alert_raise = {300, 450, 600};
        w.world.ai.global.perception.alert.remaining = 7;
        ControlRecord sink;
        Request request{0, 1};
        const auto status = hurt(w, kControlGuardSlot, sink, controls::hurt::Alert{}, request);
        if (difficulty == 0 || difficulty == 4) {
            EXPECT_EQ(status.error(), "Invalid Morvek 2 alert difficulty");
            EXPECT_EQ(w.world.ai.global.perception.alert.remaining, 7);
        } else {
            ASSERT_TRUE(status.ok()) << status.error();
            // The formula repeats the table: 150 * 2 is 300 for difficulty 1, and 150 * 4 is 600
            // for difficulty 3.
            EXPECT_EQ(w.world.ai.global.perception.alert.remaining, 150 * (difficulty + 1));
        }
    }
}

TEST(Morvek2HurtCue, BloodComesFromAJointAndDrawsItsAngleUnlessFixed) {
    for (const bool fixed : {true, false}) {
        ControlWorld w = ControlWorld::create();
        ControlRecord sink;
        Request request{0, 1};
        const uint64_t before = w.world.random.calls;
        const size_t spurts = w.world.effects.effects.size();
        ASSERT_TRUE(hurt(w, kControlGuardSlot, sink, controls::hurt::Blood{fixed, 100, 2}, request).ok());
        EXPECT_EQ(sink_texts(sink), Strings{"blood"});
        EXPECT_EQ(sink.calls[0].index, kControlGuardSlot);
        EXPECT_GT(w.world.effects.effects.size(), spurts);
        // The spurt draws its own; the angle's is one more.
        ControlWorld again = ControlWorld::create();
        Request unused{0, 1};
        ControlRecord quiet;
        // The same cue with a fixed angle in an equal new world gives the draws of the spurt
        // alone. Taking these off leaves the angle's own: none when fixed, one when not.
        ASSERT_TRUE(hurt(again, kControlGuardSlot, quiet, controls::hurt::Blood{true, 100, 2}, unused).ok());
        EXPECT_EQ(w.world.random.calls - before, (again.world.random.calls - before) + (fixed ? 0 : 1));
    }
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;
    Request request{0, 1};
    const size_t joints = w.world.instances[kControlGuardSlot].rig.joints.size();
    EXPECT_EQ(hurt(w, kControlGuardSlot, sink, controls::hurt::Blood{true, 0, joints}, request).error(),
              "Missing Morvek 2 blood joint");
}

TEST(Morvek2HurtCue, VoicesSplashesAndTheDeadState) {
    ControlWorld w = ControlWorld::create();
    // One sink serves the cues here, so the texts come out in call order. A splash of 4 is heard
    // as Voice(25), not under its own number.
    ControlRecord sink;
    Request request{0, 1};
    ASSERT_TRUE(hurt(w, kControlGuardSlot, sink, controls::hurt::Voice{27}, request).ok());
    ASSERT_TRUE(hurt(w, kControlGuardSlot, sink, controls::hurt::KnockdownRumble{}, request).ok());
    ASSERT_TRUE(hurt(w, kControlGuardSlot, sink, controls::hurt::Splash{4}, request).ok());
    EXPECT_EQ(sink_texts(sink), (Strings{"Voice(27)", kKnockdownRumble, "Voice(25)"}));
    const auto dead = hurt(w, kControlGuardSlot, sink, controls::hurt::Dead{}, request);
    if (!dead.ok()) {
        EXPECT_EQ(dead.error(), "Morvek 2 control state not built: Dead");
    }
}

// --- Tilt -----------------------------------------------------------------------

TEST(Morvek2HurtCue, TiltPitchesALyingBodyAlongItsSlope) {
    struct Case {
        const char* name;
        int32_t h;  // the ground ahead below the rig root
        int32_t k;  // the ground behind
        uint16_t material;
        uint32_t flags;
        std::optional<int32_t> pitch;  // of atan2(h or -k, 1000); none: unchanged
    };
    // The ground ahead counts first: 600 below gives the pitch of atan2(600, 1000). When ahead is
    // out of reach, as at 1100, the ground behind counts with the sign turned, so 300 gives minus
    // atan2(300, 1000). The ground behind can also rule the tilt out: 600 with 800 tilts, 600 with
    // 910 does not.
    const Case cases[] = {
        {"ahead lower within reach", 600, 800, 0, 0x20000, 600},
        {"ahead at the reach, behind at the span", 1000, 500, 0, 0x20000, 1000},
        {"behind lower: the mirrored pitch", 1100, 300, 0, 0x20000, -300},
        {"ahead lower but behind too far", 600, 910, 0, 0x20000, std::nullopt},
        {"both falling more than 1000", 1100, 1200, 0, 0x20000, std::nullopt},
        {"level ground", 0, 0, 0, 0x20000, std::nullopt},
        {"on water", 600, 800, 0x0200, 0x20000, std::nullopt},
        {"in mud", 600, 800, 0x0300, 0x20000, std::nullopt},
        {"without the tilt flag", 600, 800, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        m2::actor::Actor& a = w.actor(kControlHeroSlot);
        a.terrain.material = c.material;
        a.flags = c.flags;
        // A start pitch other than 0 shows that level ground leaves the pitch alone rather than
        // setting it to 0.
        a.rotation.x = 77;
        const auto root = w.world.instances[kControlHeroSlot].rig.root_position(a, w.world.scene);
        ASSERT_TRUE(root.ok());
        ASSERT_EQ(root->y % 10, 0);  // the stage's floors are multiples of 10
        w.world.stage_collision = tilt_stage(root->y + c.h, root->y + c.k);
        ControlRecord sink;
        Request request{0, 1};
        ASSERT_TRUE(hurt(w, kControlHeroSlot, sink, controls::hurt::Tilt{}, request).ok());
        int16_t expected = 77;
        if (c.pitch && *c.pitch > 0) {
            expected = w.tables().math.atan2(*c.pitch, 1000).value();
        } else if (c.pitch) {
            expected = int16_t(-w.tables().math.atan2(-*c.pitch, 1000).value());
        }
        EXPECT_EQ(a.rotation.x, expected);
    }
}

}  // namespace
