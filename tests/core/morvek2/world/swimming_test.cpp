/*
 * Tests the water controls against a small built world. The first tests send single cues through
 * swim_action and read the effect back from the world, the request, the swim frame and the calls
 * recorded by the sink. The others call the actor's own water methods on a bare actor or on the
 * fixture's hero, with set positions and buttons. State carries over between the cues of one test,
 * so the order of the runs inside it matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/items/grapple.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/move_bodies/swimming.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlWorld;
using morvek_test::kControlHeroSlot;
using morvek_test::wall_world;

// The swimming handler over the wall world's hero.
struct Swimmer {
    // Members are built in declaration order, so the world and the sink must stand before the
    // driver that is created over them. The tests read the driver's effects from these same two
    // objects.
    ControlWorld w = wall_world();
    ControlRecord sink;
    Driver<ControlRecord> driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Request request{0x0500, 1};
    SwimFrame frame;

    Actor& hero() { return w.actor(kControlHeroSlot); }
    // Passes the same request and frame on every call, so a cue starts from what the cue before it
    // left there.
    Status run(SwimCue cue, uint16_t held = 0) {
        return swim_action(driver.context, w.tables(), held, hero(), request, driver.random, cue, frame);
    }
    std::vector<std::string> said() const {
        std::vector<std::string> out;
        for (const auto& call : sink.calls) out.push_back(call.what);
        return out;
    }
};

TEST(Morvek2SwimCue, SwapsToTheAlternateGripOnceAndBack) {
    Swimmer s;
    rig::Rig& rig = s.w.world.instances[kControlHeroSlot].rig;
    rig.attachments[1] = 7;
    rig.attachments[2] = 9;
    const SwimCue to_alternate{SwimCue::SwapSlots, 1, 1, 2};
    ASSERT_TRUE(s.run(to_alternate).ok());
    // Repeating the cue must change nothing: a second swap would bring 7 back to slot 1, and a
    // second Voice(0) would show in the list below.
    ASSERT_TRUE(s.run(to_alternate).ok());
    EXPECT_EQ(rig.attachments[1], 9u);
    EXPECT_TRUE(s.hero().flags & actor::kAlternateGrip);
    ASSERT_TRUE(s.run({SwimCue::SwapSlots, 2, 1, 2}).ok());
    EXPECT_EQ(rig.attachments[1], 7u);
    EXPECT_FALSE(s.hero().flags & actor::kAlternateGrip);
    ASSERT_TRUE(s.run({SwimCue::SwapSlots, 0, 1, 2}).ok());  // a plain swap says nothing
    EXPECT_EQ(rig.attachments[1], 9u);
    EXPECT_EQ(s.said(), (std::vector<std::string>{"Voice(0)", "Voice(1)"}));
    EXPECT_EQ(s.run({SwimCue::SwapSlots, 0, 1, 5}).error(), "Invalid Morvek 2 weapon slot");
    // The range check has to see all 64 bits: cut to 32 bits, 1 << 40 becomes slot 0 and would
    // pass.
    EXPECT_EQ(s.run({SwimCue::SwapSlots, 0, uint64_t(1) << 40, 1}).error(), "Invalid Morvek 2 weapon slot");
}

TEST(Morvek2SwimCue, CarriesOutTheOtherCodes) {
    Swimmer s;
    ASSERT_TRUE(s.run({SwimCue::Sound}).ok());
    ASSERT_TRUE(s.run({SwimCue::Voice, 4}).ok());
    EXPECT_EQ(s.said(), (std::vector<std::string>{"Sound(6)", "Voice(4)"}));

    ASSERT_TRUE(s.run({SwimCue::HeldItem, 1}).ok());
    EXPECT_EQ(s.w.world.items.held, std::optional<uint8_t>(23));
    ASSERT_TRUE(s.run({SwimCue::HeldItem, 0}).ok());
    EXPECT_EQ(s.w.world.items.held, std::nullopt);

    // The grapple query: none, then the state of the first hook plus one.
    s.frame.grapple = 9;
    // The 9 stored above would survive a query that writes nothing, so reading 0 proves that the
    // answer is written even without a hook.
    ASSERT_TRUE(s.run({SwimCue::GrappleQuery}).ok());
    EXPECT_EQ(s.frame.grapple, 0);
    morvek2::items::grapple::Grapple hook;
    hook.state = morvek2::items::grapple::State::Released;
    ASSERT_TRUE(s.w.world.items.insert(hook, s.w.world.scene.models, s.w.world.collision).ok());
    ASSERT_TRUE(s.run({SwimCue::GrappleQuery}).ok());
    // Released has the value 2, so the answer is 2 + 1 = 3; the added one keeps 0 free to mean no
    // hook.
    EXPECT_EQ(s.frame.grapple, 3);

    // A hook is out already: nothing more.
    ASSERT_TRUE(s.run({SwimCue::Grapple}).ok());
    EXPECT_EQ(s.said(), (std::vector<std::string>{"Sound(6)", "Voice(4)"}));
    // The attack start: sheathed, the draw move.
    ASSERT_TRUE(s.run({SwimCue::Attack}).ok());
    EXPECT_EQ(s.request, (Request{0x0700, 2}));
    ASSERT_TRUE(s.run({SwimCue::Recover}, pad::kR1).ok());
    EXPECT_EQ(s.request, (Request{0x0200, 2}));
}

TEST(Morvek2EscapeWater, PushesAlongTheWallsPushDirection) {
    struct Case {
        std::string name;
        uint16_t index;
        uint16_t distance;
        Vector3<int32_t> after;
    };
    // The push is taken as a signed 16-bit number: 40000 becomes 40000 - 65536 = -25536, so the
    // actor moves against the usual direction. Index 0 and an index beyond the table both mean no
    // push, not an error.
    const std::vector<Case> cases = {
        {"index 0 stays", 0, 100, {1000, 50, 2000}},
        {"away from a -z wall", morvek_test::kWallSouth, 100, {1000, 50, 2100}},
        {"away from a +x wall", morvek_test::kWallEast, 50, {950, 50, 2000}},
        {"a product past 16 bits wraps", morvek_test::kWallSouth, 40000, {1000, 50, 2000 - 25536}},
        {"an index past the table stays", 16, 100, {1000, 50, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a;
        a.position = {1000, 50, 2000};
        a.escape_water(c.index, c.distance, morvek_test::wall_rules());
        EXPECT_EQ(a.position, c.after);
    }
}

TEST(Morvek2SteerUnderwater, TurnsAndPitchesWithinItsLimits) {
    struct Case {
        std::string name;
        uint16_t held;
        int16_t pitch;
        int16_t pitch_after;
        int16_t yaw_after;
    };
    const uint16_t up = pad::kUp, down = pad::kDown;
    // The limit is tested before the step of 10 is added, so 511 still goes up to 521, while 512
    // stays. Opposite buttons cancel out: 511 with up and down ends at 511.
    const std::vector<Case> cases = {
        {"up and down keep the pitch", uint16_t(up | down), 0, 0, 100},
        {"up and down at 511", uint16_t(up | down), 511, 511, 100},
        {"up below 512", up, 511, 521, 100},
        {"up at 512", up, 512, 512, 100},
        {"down from -511", down, -511, -521, 100},
        {"down below -511", down, -512, -512, 100},
        {"right", pad::kRight, 0, 0, 110},
        {"right and left", uint16_t(pad::kRight | pad::kLeft), 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor a;
        a.rotation = {c.pitch, 100, 0};
        a.steer_underwater(c.held, 10);
        EXPECT_EQ(a.rotation.x, c.pitch_after);
        EXPECT_EQ(a.rotation.y, c.yaw_after);
    }
}

TEST(Morvek2SwimTurn, TurnsOnlyWithADirection) {
    Swimmer s;
    morvek_test::stand(s.w, kControlHeroSlot, {3000, 0, 500}, 1000, 0x0201);
    Actor& a = s.hero();
    a.velocity = {1, 2, 3};
    ASSERT_TRUE(a.swim_turn(pad::kUp, 30, s.w.tables()).ok());
    EXPECT_EQ(a.rotation.y, 1000);
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{1, 2, 3}));
    ASSERT_TRUE(a.swim_turn(pad::kLeft, 30, s.w.tables()).ok());
    EXPECT_EQ(a.rotation.y, 970);
    // The turn of 30 gives yaw 1000 - 30 = 970, and x and z of the velocity are worked out afresh
    // from it. y keeps its 2, so a turn does not touch the vertical speed.
    const auto v = s.w.tables().math.velocity(970, morvek_test::kCrawlSpeed, 0);
    EXPECT_EQ(a.velocity, (Vector3<int16_t>{v.x, 2, v.z}));
}

TEST(Morvek2SwimBorder, BlocksByTheWaterKindAhead) {
    struct Case {
        std::string name;
        Vector3<int32_t> at;
        uint8_t mode;
        uint16_t flags;
    };
    // The low four bits mark blocked directions, 0xF being all of them. A larger y is deeper here:
    // y 1000 lies under the surface at 0.
    const std::vector<Case> cases = {
        {"at the surface of a pool with a bed", {morvek_test::kPoolX, -100, 5000}, 0, 0},
        {"beside the other pool", {34700, -100, 5000}, 0, 0},
        {"beside a stage without floor", {30300, -100, 5000}, 0, 8},
        {"at the stage's end", {39700, -100, 5000}, 0, 2},
        {"under water, every level above", {morvek_test::kPoolX, 1000, 5000}, 0, 0xF},
        {"under water in the deep pool", {morvek_test::kDeepPoolX, 1000, 5000}, 0, 0xF},
        {"a floor of no water kind", {3000, -100, 500}, 0, 0xF},
        {"the surface, looking 1000 round", {morvek_test::kPoolX, 0, 5000}, 1, 0},
        {"the deep pool's surface", {morvek_test::kDeepPoolX, 0, 5000}, 1, 0},
        {"1000 from a stage without floor", {30500, 0, 5000}, 1, 8},
        {"ground is no water", {3000, 0, 500}, 1, 0xF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swimmer s;
        s.hero().position = c.at;
        s.driver.parts.water.surface = 0;
        const auto flags = s.hero().swim_border(s.driver.parts, 0x100, c.mode);
        ASSERT_TRUE(flags.ok()) << flags.error();
        // The flags handed in are kept and the new ones added to them: 0x100 with 8 gives 0x108.
        EXPECT_EQ(*flags, uint16_t(0x100 | c.flags));
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
