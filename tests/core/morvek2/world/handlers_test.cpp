// The standing and crouched action handlers on the ledge and trigger
// stage: ledge grabs, trigger steps and traps, jumps, carries and returns
// to idle, with the events both sinks receive.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/control/ledge.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using m2::control::dispatch::CrouchCue;
using m2::control::dispatch::StandingCue;
using Strings = std::vector<std::string>;

// --- Ledge grabs -------------------------------------------------------------

TEST(LedgeGrab, GrabsOnlyWhereTheEdgeQualifies) {
    struct Case {
        const char* name;
        LedgeSite site;
        int16_t yaw;
        int32_t y;  // the feet, the floor being at 0
        int16_t kind;
        bool grabbed;
        int16_t turned;      // the yaw after a grab
        int32_t advanced;    // how far the grab moved the actor along its new facing (the face is 300
                             // ahead, its edge outside the top: the approach meets it at 350)
        int32_t hung;        // the y after a grab
    };
    const Case cases[] = {
        {"axis-aligned 1800 up", LedgeSite::Axis, 0, -1, kControlHero, true, 0, 150, -1800 + kControlHeight},
        {"top exactly reach + 400 up", LedgeSite::High, 0, -10, kControlHero, true, 0, 150, -2210 + kControlHeight},
        {"top reach + 401 up", LedgeSite::High, 0, -9, kControlHero, false, 0, 0, 0},
        {"under a low ceiling", LedgeSite::LowCeiling, 0, -1, kControlHero, false, 0, 0, 0},
        {"diagonal retries along the axis", LedgeSite::Diagonal, 0x200, -1, kControlHero, true, 0x400, 150,
         -1800 + kControlHeight},
        {"diagonal retry with disagreeing sides", LedgeSite::Uneven, 0x200, -1, kControlHero, false, 0, 0, 0},
        {"kind 17", LedgeSite::Axis, 0, -1, 17, false, 0, 0, 0},
        {"kind 26", LedgeSite::Axis, 0, -1, 26, false, 0, 0, 0},
        {"kind 0x7x", LedgeSite::Axis, 0, -1, 0x73, false, 0, 0, 0},
        {"facing away", LedgeSite::Axis, 0x800, -1, kControlHero, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        h.place(c.site, c.yaw);
        auto& a = h.actor();
        a.kind = c.kind;
        a.position.y = c.y;
        const auto before = a.position;
        Request request{0x0003, 1};
        const auto grabbed = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
        ASSERT_TRUE(grabbed.ok()) << grabbed.error();
        EXPECT_EQ(*grabbed, c.grabbed);
        if (!c.grabbed) {
            EXPECT_EQ(a.position, before);
            EXPECT_EQ(request, (Request{0x0003, 1}));
            EXPECT_TRUE(h.events.events.empty());
            continue;
        }
        const auto [s, co] = h.control.tables().math.pair(c.turned);
        EXPECT_EQ(a.rotation.y, c.turned);
        EXPECT_EQ(a.position.x, before.x + ((-s * c.advanced) >> 12));
        EXPECT_EQ(a.position.z, before.z + ((-co * c.advanced) >> 12));
        EXPECT_EQ(a.position.y, c.hung);
        EXPECT_EQ(request, (Request{0x0400, 0}));
        EXPECT_EQ(a.motion.action, 0x0400);
        EXPECT_EQ(h.events.events, (Strings{"Voice(20)", "Rumble { action: LedgeGrab, kind: 2, strength: 1 }"}));
    }
}

TEST(LedgeGrab, RefusesALedgeNoHigherThanTheBody) {
    // A body taller than the ledge: its top lies within the body's height.
    HandlerWorld h = HandlerWorld::create();
    h.place(LedgeSite::Axis);
    h.actor().dimensions[1] = 1800;
    h.actor().terrain.height = 1800;
    Request request{0x0003, 1};
    const auto grabbed = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(grabbed.ok()) << grabbed.error();
    EXPECT_FALSE(*grabbed);
    EXPECT_TRUE(h.events.events.empty());
}

TEST(LedgeGrab, HoldingOnInLedgeNeitherEmitsNorChangesTheMotion) {
    HandlerWorld h = HandlerWorld::create();
    h.place(LedgeSite::Axis);
    auto& a = h.actor();
    ASSERT_TRUE(a.change_motion(0x0400, 0, h.control.tables()).ok());
    ASSERT_EQ(a.state, m2::actor::State::Ledge);
    const auto motion = a.motion;
    Request request{0x0400, 1};
    // 5 steps ahead (250) lies short of the face at 300: no edge.
    auto held = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(*held);
    // From 100 nearer the face the edge is 5 steps ahead.
    a.position.z -= 100;
    held = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(*held);
    EXPECT_EQ(a.position.y, -1800 + kControlHeight);
    EXPECT_EQ(a.position.z, kLedgeSiteZ - 100);
    EXPECT_EQ(a.motion, motion);
    EXPECT_EQ(request, (Request{0x0400, 1}));
    EXPECT_TRUE(h.events.events.empty());
}

TEST(LedgeGrab, AreaTwentyThreeRaisesTheHiddenMissionOnce) {
    const Strings grab = {"Voice(20)", "Rumble { action: LedgeGrab, kind: 2, strength: 1 }"};
    for (const bool already : {false, true}) {
        SCOPED_TRACE(already);
        HandlerWorld h = HandlerWorld::create();
        h.world().area = 23;
        h.record.story_triggered = already;
        h.place(LedgeSite::Axis);
        Request request{0x0003, 1};
        ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::LedgeGrab), request).value());
        EXPECT_TRUE(h.record.story_triggered);
        Strings expected = grab;
        if (!already) expected.push_back("HiddenMission");
        EXPECT_EQ(h.events.events, expected);
    }
}

TEST(LedgeSurface, ASavedCursorOutsideTheGridIsAMessage) {
    const auto stage = ledge_stage();
    const auto plain = m2::control::ledge::special_surface(stage, {0, 1});
    const auto trigger = m2::control::ledge::special_surface(stage, {5, 0});
    ASSERT_TRUE(plain.ok() && trigger.ok());
    EXPECT_FALSE(*plain);
    EXPECT_TRUE(*trigger);
    for (const m2::terrain::Surface bad : {m2::terrain::Surface{6, 0}, m2::terrain::Surface{0, 2}}) {
        const auto r = m2::control::ledge::special_surface(stage, bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Invalid Morvek 2 surface index");
    }
    EXPECT_EQ(m2::control::ledge::empty_jump_surface().message, "Empty Morvek 2 jump surface");
}

}  // namespace
