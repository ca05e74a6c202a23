/*
 * Drives single control steps of an actor hanging from, shimmying along, catching or climbing a
 * ledge, and checks the motion it asks for next. Tables of cases feed one runner, which builds a
 * fresh ledge world, hangs the actor in it, applies the case's changes and then drives one step.
 * The request, the pad, the ledge check counter, the position and the sounds are compared after
 * that step. Two further tests work without the runner, for missing motion clips and for catching
 * an edge from a walk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
namespace w = morvek_assets::wrap;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::hang;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;
using morvek_test::kHangY;
using morvek_test::LedgeSite;
using morvek_test::ledge_world;

// The defaults describe the standard hero hanging still in action 0x0401, so a case names only
// what differs. Designated initializers must follow the order of these fields. In the two tables
// the second number of `request` is 1 where the action goes on and 2 where it changes.
struct LedgeCase {
    std::string name;
    uint16_t action = 0x0401;
    uint16_t held = 0;
    // With `ledge_check` 1 the table checks the grip at tick 30 but not at 31; with `ledge_check`
    // 2 it also checks at 35.
    uint32_t tick = 1;  // not a check frame
    int16_t ledge_check = 1;
    int16_t frame = 3;
    int16_t loops = 0;
    size_t slot = kControlHeroSlot;
    LedgeSite site = LedgeSite::High;
    int32_t back = 0;         // moved this far away from the edge (+z)
    int16_t height = morvek_test::kHangerHeight;
    // The camera mode before the step. It reaches the control input, where 19 turns into 0 once
    // the player has caught the edge and stays 19 while still catching.
    uint16_t mode = 0;
    // Expected.
    Request request{};
    // Left empty, this and `ledge_check_after` demand that the value is unchanged, while an empty
    // `y` means the height is not compared at all.
    std::optional<uint16_t> held_after{};
    std::optional<int16_t> ledge_check_after{};
    std::optional<int32_t> y{};
    std::vector<std::string> events{};
    std::string error{};
    std::function<void(const Actor&, const ControlStep&)> check{};
};

// Has to place the actor with `hang` first, because the lines after it adjust the position and
// motion that `hang` set up.
void run(const LedgeCase& c) {
    SCOPED_TRACE(c.name);
    ControlWorld w = ledge_world();
    hang(w, c.slot, c.site, c.action);
    Actor& a = w.actor(c.slot);
    a.dimensions[1] = c.height;
    // Keeps position.y minus height the same as for the standard hanger, so a shorter or taller
    // body still has its top at the same level against the edge.
    a.position.y = w::add32(a.position.y, c.height - morvek_test::kHangerHeight);
    a.position.z += c.back;
    a.motion.frame = c.frame;
    a.motion.loops = c.loops;
    // A velocity that is not zero on any axis, so a step that has to stop the body shows it:
    // hanging still must bring y from 5 to 0.
    a.velocity = {5, 5, 5};
    a.pad.held = c.held;
    w.world.tick = c.tick;
    w.world.controls.ledge_check = c.ledge_check;
    w.world.camera.mode = int16_t(c.mode);
    ControlRecord sink;
    const ControlStep step = w.drive(c.slot, sink);
    // A case that expects an error ends here; its request and events are not looked at.
    if (!c.error.empty()) {
        EXPECT_EQ(step.status.error(), c.error);
        return;
    }
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, c.request);
    EXPECT_EQ(step.input.held, c.held_after.value_or(c.held));
    EXPECT_EQ(w.world.controls.ledge_check, c.ledge_check_after.value_or(c.ledge_check));
    if (c.y) {
        EXPECT_EQ(a.position.y, *c.y);
    }
    std::vector<std::string> said;
    for (const auto& call : sink.calls) said.push_back(call.what);
    // The whole list is compared, so a case without `events` also proves that the step made no
    // calls to the sink.
    EXPECT_EQ(said, c.events);
    if (c.check) c.check(a, step);
}

TEST(Morvek2LedgeBody, HangsShimmiesAndLetsGo) {
    // Holding down lowers the body in steps of 100 within a single drive until the grab fails. The
    // short body of height 1600 hangs at -2210 + 1600 = -610 and lets go 700 lower, at 90. Cases
    // with `back` 500 stand too far from the edge to hold, which is noticed only on a check frame
    // or during a shimmy.
    const std::vector<LedgeCase> cases = {
        {.name = "hanging still", .request = {0x0401, 1},
         .check = [](const Actor& a, const ControlStep&) { EXPECT_EQ(a.velocity.y, 0); }},
        // The wall on the right is nearer than the width: right is dropped.
        {.name = "right into the wall", .held = pad::kRight, .request = {0x0401, 1}, .held_after = 0},
        {.name = "left is free", .held = pad::kLeft, .request = {0x0403, 2}},
        {.name = "up climbs", .held = pad::kUp, .request = {0x0410, 2}},
        {.name = "a check frame that holds", .tick = 30, .request = {0x0401, 1}, .ledge_check_after = 1, .y = kHangY},
        {.name = "a failed check frame lets go", .tick = 30, .back = 500, .request = {0x0702, 2},
         .held_after = pad::kDown, .ledge_check_after = 0},
        {.name = "between check frames nothing is asked", .tick = 31, .back = 500, .request = {0x0401, 1}},
        {.name = "checking every 5th frame", .tick = 35, .ledge_check = 2, .back = 500, .request = {0x0702, 2},
         .held_after = pad::kDown, .ledge_check_after = 0},
        // 400 below the edge still holds (re-seated), 500 below is past the floor.
        {.name = "a tall body lets go from 400 below", .held = pad::kDown, .request = {0x0702, 2},
         .y = kHangY + 500},
        {.name = "a short body from 700 below", .held = pad::kDown, .height = 1600, .request = {0x0702, 2},
         .y = -2210 + 1600 + 700},
        // Over the pit the grab holds 400 and 500 below the Axis edge; from
        // 600 its probe starts below the edge.
        {.name = "stepping down 100 at a time", .held = pad::kDown, .site = LedgeSite::Axis,
         .request = {0x0702, 2}, .y = -1800 + 1800 + 600},
        {.name = "a shimmy held on", .action = 0x0403, .held = pad::kLeft, .request = {0x0403, 1}},
        {.name = "the shimmy's voice at half its clip", .action = 0x0403, .held = pad::kLeft, .frame = 10,
         .request = {0x0403, 1}, .events = {"Voice(20)"}},
        {.name = "a shimmy let go", .action = 0x0403, .request = {0x0401, 2}},
        {.name = "a shimmy into the wall stops", .action = 0x0402, .held = pad::kRight, .request = {0x0401, 2},
         .held_after = 0},
        {.name = "a shimmy off the edge falls", .action = 0x0403, .held = pad::kLeft, .back = 500,
         .request = {0x0702, 2}},
    };
    for (const LedgeCase& c : cases) run(c);
}

TEST(Morvek2LedgeBody, CatchingAndClimbing) {
    // `loops` of 1 stands for a clip played through once, which ends the catch and the climb.
    // During the climb the body rises at -35 from frame 0 on and moves over the edge from frame
    // 40.
    const std::vector<LedgeCase> cases = {
        {.name = "the player hangs once caught", .action = 0x0400, .loops = 1, .mode = 19, .request = {0x0401, 2},
         .check = [](const Actor&, const ControlStep& s) { EXPECT_EQ(s.input.mode, 0); }},
        {.name = "a guard climbs at once", .action = 0x0400, .loops = 1, .slot = kControlGuardSlot,
         .request = {0x0410, 2}},
        {.name = "still catching", .action = 0x0400, .mode = 19, .request = {0x0400, 1},
         .check = [](const Actor&, const ControlStep& s) { EXPECT_EQ(s.input.mode, 19); }},
        {.name = "the climb's lead-in", .action = 0x0410, .frame = -2, .request = {0x0410, 1},
         .check = [](const Actor& a, const ControlStep&) { EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 0, 0})); }},
        {.name = "the climb before frame 40", .action = 0x0410, .frame = 39, .request = {0x0410, 1},
         .check = [](const Actor& a, const ControlStep&) { EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, -35, 0})); }},
        {.name = "rising from frame 40", .action = 0x0410, .frame = 40, .request = {0x0410, 1},
         .check = [](const Actor& a, const ControlStep&) {
             // Frame 40 adds the forward -120 to the same rise that frame 39 has. With height 3000
             // the body already meets the floor, so the rise drops to 0 and the forward speed
             // halves to -60.
             EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, -35, -120}));
         }},
        {.name = "on the floor at half speed", .action = 0x0410, .frame = 40, .height = 3000, .request = {0x0410, 1},
         .check = [](const Actor& a, const ControlStep&) { EXPECT_EQ(a.velocity, (Vector3<int16_t>{0, 0, -60})); }},
        {.name = "played through: up", .action = 0x0410, .loops = 1, .request = {0x0000, 2}},
    };
    for (const LedgeCase& c : cases) run(c);
}

TEST(Morvek2LedgeBody, ShimmiesNeedTheirClip) {
    // Two separate failures: a motion that names no clip at all, and one that names clip 1, which
    // is not found. Each has its own message, so the two must not be merged.
    for (const auto& [clip, error] : std::vector<std::pair<std::optional<int16_t>, std::string>>{
             {std::nullopt, "No Morvek 2 ledge motion"}, {int16_t(1), "Missing Morvek 2 ledge motion"}}) {
        SCOPED_TRACE(error);
        ControlWorld w = ledge_world();
        hang(w, kControlHeroSlot, LedgeSite::High, 0x0402);
        w.actor(kControlHeroSlot).motion.clip = clip;
        ControlRecord sink;
        EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), error);
    }
}

TEST(Morvek2LedgeBody, CatchesForTheWorld) {
    ControlWorld w = ledge_world();
    Actor& a = w.actor(kControlHeroSlot);
    morvek_test::stand(w, kControlHeroSlot, {morvek_test::ledge_site_x(LedgeSite::Axis), -1, morvek_test::kLedgeSiteZ},
                       0, 0x0003);
    a.terrain.height = a.dimensions[1];
    ControlRecord sink;
    // The driver is built by hand because `ledge` is called directly here, outside a full control
    // step.
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    control::ControlInput input;
    input.is_player = true;
    Request request{0x0003, 1};
    const auto caught = driver.ledge(a, request, input, w.tables(), true);
    ASSERT_TRUE(caught.ok()) << caught.error();
    EXPECT_TRUE(*caught);
    // The request is rewritten in place, from walking {0x0003, 1} to catching {0x0400, 0}, and the
    // actor's state changes along with it.
    EXPECT_EQ(request, (Request{0x0400, 0}));
    EXPECT_EQ(a.state, actor::State::Ledge);
    std::vector<std::string> said;
    for (const auto& call : sink.calls) said.push_back(call.what);
    // Must stop the test when nothing was said, since the next line reads the first element.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "Voice(20)");

    // Nothing to catch in the corridor of the middle of the site's back.
    a.position.z += 3000;
    // The first catch left the state at Ledge, so it goes back to Normal before the second try.
    a.state = actor::State::Normal;
    // Finding no edge is a successful answer of false and not an error; `value()` relies on that.
    EXPECT_FALSE(driver.ledge(a, request, input, w.tables(), true).value());
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
