/*
 * Drives an actor through single control steps of the crouched actions and checks the Request that
 * results, the events sent to a recording sink, and the changes to actors, random draws and
 * effects. A test builds a world with wall_world, places the hero with stand, adjusts its pad,
 * motion or surroundings, and then calls drive, which returns a status along with the request. The
 * status has to be checked first, since the request is only compared after a successful step.
 * Worlds are built afresh inside the loops, so one case's changes to inventories, water or stage
 * do not reach the next.
 */
#include <gtest/gtest.h>

#include <array>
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
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;
using morvek_test::stand;
using morvek_test::wall_world;

// Keeps the event texts in call order and drops the index recorded with them, so comparisons here
// do not tell which actor an event was for.
std::vector<std::string> said(const ControlRecord& sink) {
    std::vector<std::string> out;
    for (const auto& call : sink.calls) out.push_back(call.what);
    return out;
}

// A button in held but not in previous counts as just pressed. With the default of 0 that is true
// of every held button, so a steady hold passes the same bits twice.
void hold(Actor& a, uint16_t held, uint16_t previous = 0) {
    a.pad.held = held;
    a.pad.previous = previous;
}

// ---- Looting ---------------------------------------------------------------

struct LootCase {
    std::string name;
    std::array<uint8_t, 20> corpse{};
    std::vector<size_t> unlocked{};
    int16_t yaw = 0;  // the corpse lies straight ahead at 0
    // Looting needs 0 here. Both 0xFF, which looting itself writes, and a remaining resurrection
    // keep the corpse's items where they are.
    uint8_t resurrections = 0;
    int16_t frame = 1;  // the crouch clip's first frame
    // Expected: nullopt when nothing is looted.
    std::optional<std::array<uint8_t, 20>> hero{};
    std::array<uint8_t, 20> left{};  // the corpse's counts after
    std::vector<std::string> events{};
    // The default fits a loot that gives the hero nothing: the crouch carries on. Cases where the
    // hero gains an item expect {0x0801, 2} instead. It is compared only when hero is set.
    Request request{0x0200, 1};
};

// Items not listed are 0, and an item listed twice keeps its last count.
std::array<uint8_t, 20> counts(std::initializer_list<std::pair<size_t, uint8_t>> items) {
    std::array<uint8_t, 20> out{};
    for (const auto& [item, count] : items) out[item] = count;
    return out;
}

TEST(Morvek2Crouched, LootsACorpseAtTheCrouchsFirstFrame) {
    // The hero gains half of the corpse's count, rounded down, and the corpse's stack is emptied
    // whatever the half is. Five give 2, so the hero's 10 becomes 12. One gives 0, so 10 stays,
    // there is no Pickup event, and Sound(6) replaces Sound(7). An item that is not unlocked stays
    // on the corpse, except item 15, which needs no flag.
    const std::vector<LootCase> cases = {
        {.name = "one of an unlocked item is taken, nothing given",
         .corpse = counts({{3, 1}}), .unlocked = {3}, .hero = counts({{3, 10}}), .left = {},
         .events = {"Sound(6)"}},
        {.name = "five give two", .corpse = counts({{3, 5}}), .unlocked = {3}, .hero = counts({{3, 12}}),
         .left = {}, .events = {"Pickup(3)", "Sound(7)"}, .request = {0x0801, 2}},
        {.name = "item 15 without its flag", .corpse = counts({{15, 4}}), .hero = counts({{3, 10}, {15, 2}}),
         .left = {}, .events = {"Pickup(15)", "Sound(7)"}, .request = {0x0801, 2}},
        {.name = "a locked item stays", .corpse = counts({{7, 4}, {3, 3}}), .unlocked = {3},
         .hero = counts({{3, 11}}), .left = counts({{7, 4}}), .events = {"Pickup(3)", "Sound(7)"},
         .request = {0x0801, 2}},
        {.name = "at the edge of the facing", .corpse = counts({{3, 2}}), .unlocked = {3}, .yaw = -512,
         .hero = counts({{3, 11}}), .left = {}, .events = {"Pickup(3)", "Sound(7)"}, .request = {0x0801, 2}},
        {.name = "beyond 512 off the facing", .corpse = counts({{3, 2}}), .unlocked = {3}, .yaw = -513,
         .left = counts({{3, 2}})},
        {.name = "a looted corpse", .corpse = counts({{3, 2}}), .unlocked = {3}, .resurrections = 0xFF,
         .left = counts({{3, 2}})},
        {.name = "a corpse with resurrections", .corpse = counts({{3, 2}}), .unlocked = {3}, .resurrections = 1,
         .left = counts({{3, 2}})},
        {.name = "past the first frame", .corpse = counts({{3, 2}}), .unlocked = {3}, .frame = 2,
         .left = counts({{3, 2}})},
    };
    for (const LootCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, {0, 0, 0}, c.yaw, 0x0200);
        Actor& hero = w.actor(kControlHeroSlot);
        hero.motion.frame = c.frame;
        hero.inventory.counts = counts({{3, 10}});
        // r1 is held in both samples, because a crouched actor without it stands up.
        hold(hero, pad::kR1, pad::kR1);
        Actor& corpse = w.actor(kControlGuardSlot);
        // At yaw 0 the hero faces -z, so the corpse lies dead ahead and c.yaw alone is the angle
        // off the facing. An angle of 512 still loots and 513 does not.
        corpse.position = {0, 0, -500};
        corpse.health = 0;
        corpse.motion.loops = -32768;
        corpse.inventory.counts = c.corpse;
        corpse.inventory.resurrections = c.resurrections;
        for (size_t item : c.unlocked) w.world.controls.unlocked_items[item] = true;

        ControlRecord sink;
        // Taken before the step, so the comparison covers only what the step itself draws.
        const uint64_t draws = w.world.random.calls;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // The halves are computed, not rolled. A draw here would shift the random sequence for
        // everything that uses it later.
        EXPECT_EQ(w.world.random.calls, draws);
        const Actor& after = w.actor(kControlGuardSlot);
        EXPECT_EQ(after.inventory.counts, c.left);
        // A set hero means the corpse was looted. It must then carry 0xFF, the mark that stops a
        // second looting in the "a looted corpse" case.
        if (c.hero) {
            EXPECT_EQ(hero.inventory.counts, *c.hero);
            EXPECT_EQ(after.inventory.resurrections, 0xFF);
            EXPECT_EQ(said(sink), c.events);
            EXPECT_EQ(step.request, c.request);
        } else {
            // Nothing changed hands, and the corpse's resurrections must not be overwritten with
            // the looted mark either.
            EXPECT_EQ(hero.inventory.counts, counts({{3, 10}}));
            EXPECT_EQ(after.inventory.resurrections, c.resurrections);
        }
    }
}

TEST(Morvek2Crouched, RefusesAMissingClip) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, {0, 0, 0}, 0, 0x0200);
    ControlRecord sink;
    // Having no clip at all and having a clip number that finds no motion are reported as
    // different errors.
    w.actor(kControlHeroSlot).motion.clip.reset();
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "No Morvek 2 crouch motion");
    w.actor(kControlHeroSlot).motion.clip = 1;
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "Missing Morvek 2 crouch motion");
}

// ---- Moves -----------------------------------------------------------------

struct MoveCase {
    std::string name;
    // The action the actor is already in when the step runs. The same pad can lead elsewhere from
    // another action: r1 with left gives 0x0204 from 0x0200 but 0x0200 from 0x0203.
    uint16_t action = 0x0200;
    uint16_t held = pad::kR1;
    // Defaults to r1 as well, so that only the buttons a case adds count as newly pressed.
    uint16_t previous = pad::kR1;
    // Earlier pad entries. Two crosses here start the roll even though cross is not held.
    std::array<uint16_t, pad::kHistory> history{};
    Vector3<int32_t> at{3000, 0, 500};  // the corridor's middle
    // Past the first frame, on which a crawl speaks. The two voice cases set 1.
    int16_t frame = 3;
    bool water = false;
    Request request{};
    std::vector<std::string> events{};
    std::string error{};
};

TEST(Morvek2Crouched, MovesByThePad) {
    const uint16_t r1 = pad::kR1;
    // Releasing a turn goes back to the crouch before another turn can begin: from 0x0203 with
    // left held the request is 0x0200, not 0x0204. Releasing the backward crawl with up held goes
    // straight to 0x0201. Circle dodges when a direction is held with it and otherwise leaves the
    // crouch going. Near the wall, at z 200, r1 with up asks for 0x0300.
    const std::vector<MoveCase> cases = {
        {.name = "turn right", .held = r1 | pad::kRight, .request = {0x0203, 2}},
        {.name = "turn left", .held = r1 | pad::kLeft, .request = {0x0204, 2}},
        {.name = "cross rolls", .held = r1 | pad::kCross, .request = {0x0220, 2}},
        {.name = "the crouch pattern", .history = {pad::kCross, pad::kCross}, .request = {0x0220, 2}},
        {.name = "crawling on", .action = 0x0201, .held = r1 | pad::kUp, .request = {0x0201, 2}},
        {.name = "crawl released", .action = 0x0201, .request = {0x0200, 2}},
        {.name = "back released", .action = 0x0202, .held = r1 | pad::kUp, .request = {0x0201, 2}},
        {.name = "turn released", .action = 0x0203, .held = r1 | pad::kLeft, .request = {0x0200, 2}},
        {.name = "circle with a direction dodges", .held = r1 | pad::kCircle | pad::kDown,
         .previous = r1 | pad::kCircle, .request = {0x0211, 2}},
        {.name = "circle pressed carries", .held = r1 | pad::kCircle, .request = {0x0200, 1}},
        {.name = "square draws the weapon", .held = r1 | pad::kSquare, .request = {0x0700, 2}},
        {.name = "triangle uses the item, none in stock", .held = r1 | pad::kTriangle, .request = {0x0200, 1},
         .events = {"ItemSound(EmptyInventory)"}},
        {.name = "without r1 it stands", .held = 0, .request = {0x0000, 2}},
        {.name = "r1 at a wall presses against it", .held = r1 | pad::kUp, .at = {3000, 0, 200},
         .request = {0x0300, 2}},
        {.name = "a crawl's first frame", .action = 0x0201, .held = r1 | pad::kUp, .frame = 1,
         .request = {0x0201, 2}, .events = {"Voice(19)"}},
        {.name = "a crawl's first frame in water", .action = 0x0201, .held = r1 | pad::kUp, .frame = 1,
         .water = true, .request = {0x0201, 2}, .events = {"Voice(26)"}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, c.at, 0, c.action);
        Actor& hero = w.actor(kControlHeroSlot);
        hero.motion.frame = c.frame;
        hold(hero, c.held, c.previous);
        hero.pad.history = c.history;
        // Water leaves the crawl's request alone and only changes its voice from 19 to 26.
        if (c.water) morvek_test::flood(w);
        ControlRecord sink;
        ControlStep step = w.drive(kControlHeroSlot, sink);
        if (!c.error.empty()) {
            EXPECT_EQ(step.status.error(), c.error);
            continue;
        }
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        // Cases without listed events expect silence, so an extra sound fails the test too.
        EXPECT_EQ(said(sink), c.events);
    }
}

TEST(Morvek2Crouched, CrawlingTurnsByHalfTheTurn) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, {3000, 0, 500}, 1000, 0x0201);
    Actor& hero = w.actor(kControlHeroSlot);
    // Up keeps the crawl going while right steers it.
    hold(hero, pad::kR1 | pad::kUp | pad::kRight, pad::kR1);
    ControlRecord sink;
    ASSERT_TRUE(w.drive(kControlHeroSlot, sink).status.ok());
    // Right adds to the yaw, and the halving is an integer division.
    EXPECT_EQ(hero.rotation.y, 1000 + morvek_test::kHumanoidTurn / 2);
    // The velocity follows the yaw after the turn. Computing it before turning would leave the
    // crawl one step behind its heading.
    EXPECT_EQ(hero.velocity, w.tables().math.velocity(hero.rotation.y, morvek_test::kCrawlSpeed, 0));
}

TEST(Morvek2Crouched, ADropAheadStopsTheCrawlUnlessCircleIsHeld) {
    struct Case {
        std::string name;
        int32_t x;
        int32_t z;
        uint16_t held;
        Request request;
        std::optional<int16_t> velocity{};  // as the step leaves it; a new move's clip sets its own
    };
    const uint16_t crawl = pad::kR1 | pad::kUp;
    // Circle decides before the drop does: with it held, both floor and drop lead to 0x0210.
    // Without it, a drop ahead removes up from the pad, so the crawl gets no new request and its
    // speed is cleared. Depth is not the only test, since water level with dry ground stops the
    // crawl as well.
    const std::vector<Case> cases = {
        {"floor ahead", 11000, 2500, crawl, {0x0201, 2}},
        {"a drop 640 ahead: up is let go", 14500, 2500, crawl, {0x0201, 1}, 0},
        {"circle held over the drop: up stays, rolling on", 14500, 2500, crawl | pad::kCircle, {0x0210, 2}},
        {"circle held on the floor", 11000, 2500, crawl | pad::kCircle, {0x0210, 2}},
        // Water at the floor's own level counts as a drop from dry ground.
        {"level water ahead", morvek_test::kLevelWaterX - 500, 7500, crawl, {0x0201, 1}, 0},
        {"level floor ahead", 11000, 7500, crawl, {0x0201, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        // A full turn is 4096 and yaw 0 faces -z, so 3072 is three quarters round.
        stand(w, kControlHeroSlot, {c.x, 0, c.z}, 3072, 0x0201);  // facing +x
        Actor& hero = w.actor(kControlHeroSlot);
        hold(hero, c.held, c.held);
        // Starting at 40 makes the stop visible as 0.
        hero.velocity = {40, 0, 0};
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        // Only the cases that let go of up state a velocity.
        if (c.velocity) {
            EXPECT_EQ(hero.velocity.x, *c.velocity);
        }
    }
}

TEST(Morvek2Crouched, TheRollTurnsRoundOnceThrough) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, {3000, 0, 500}, 100, 0x0220);
    Actor& hero = w.actor(kControlHeroSlot);
    // One finished pass of the clip ends the roll. Until then the yaw must not jump.
    hero.motion.loops = 1;
    hold(hero, pad::kR1, pad::kR1);
    ControlRecord sink;
    const ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    // 0x0800 is half of the 4096 turn, so a yaw of 100 becomes 2148.
    EXPECT_EQ(hero.rotation.y, 100 + 0x0800);
    // The pose's root yaw is set in the same step as the actor's half turn. The two belong
    // together: changing only one would show the body facing the wrong way for a frame.
    EXPECT_EQ(hero.motion.pose.rotations[0].y, morvek_test::kRollYaw);
    EXPECT_EQ(step.request, (Request{0x0200, 2}));

    ControlWorld broken = wall_world();
    stand(broken, kControlHeroSlot, {3000, 0, 500}, 100, 0x0220);
    broken.actor(kControlHeroSlot).motion.loops = 1;
    // The clips are shared and const, so this copies them, empties the root joint of clip 0x6220
    // and hands the copy to this world alone. The turnaround needs that joint and refuses when it
    // has no data.
    auto clips = *broken.assets.resources.clips;
    clips.at(int16_t(0x6220)).joints[0].clear();
    broken.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(std::move(clips));
    EXPECT_EQ(broken.drive(kControlHeroSlot, sink).status.error(), "Missing Morvek 2 turnaround root");
}

TEST(Morvek2Crouched, RollsStopOnSteepSlopes) {
    struct Case {
        std::string name;
        Vector3<int32_t> at;
        uint32_t flags;
        bool stopped;
        std::string error{};
    };
    // Stopping takes both the 0x20000 flag and a steep surface. The same steep spot is run with
    // and without the flag, and the flag is also tried on gentle and flat ground.
    const std::vector<Case> cases = {
        {"a steep slope", {morvek_test::kSteepX, 0, 2500}, 0x20000, true},
        {"a gentle slope", {morvek_test::kSteepX, 0, 7500}, 0x20000, false},
        {"flat ground", {3000, 0, 500}, 0x20000, false},
        {"without the slope flag", {morvek_test::kSteepX, 0, 2500}, 0, false},
        // An imported grid whose cells are all outside finds its floor in
        // the main game's map but names no surface.
        {"a floor without its surface", {500, 0, 500}, 0x20000, false, "Missing Morvek 2 roll surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        // The expected error also selects the special stage, so its text has to match the table's
        // entry.
        if (c.error == "Missing Morvek 2 roll surface") {
            w.world.stage_collision = morvek_test::terrain_stage(morvek_test::TerrainStage::Imported);
            w.world.stage_collision.cell_size = 0;
        }
        stand(w, kControlHeroSlot, c.at, 0, 0x0212);
        Actor& hero = w.actor(kControlHeroSlot);
        // Added to the flags stand leaves, not put in their place.
        hero.flags |= c.flags;
        hero.velocity = {0, 0, -30};
        hold(hero, pad::kR1, pad::kR1);
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        if (!c.error.empty()) {
            EXPECT_EQ(step.status.error(), c.error);
            continue;
        }
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // The roll moves along -z at yaw 0. A steep slope clears that speed but does not end the
        // action: the request is {0x0212, 1} whether or not the roll was stopped.
        EXPECT_EQ(hero.velocity.z, c.stopped ? 0 : -30);
        EXPECT_EQ(step.request, (Request{0x0212, 1}));
    }
}


TEST(Morvek2Crouched, SplashesAtFrameZeroInWater) {
    for (const bool water : {false, true}) {
        SCOPED_TRACE(water ? "in water" : "dry");
        ControlWorld w = wall_world();
        // The frame is left as stand sets it, because the splash belongs to frame 0. Moving it on,
        // as other tests do, would miss it.
        stand(w, kControlHeroSlot, {3000, 0, 500}, 0, 0x0200);
        hold(w.actor(kControlHeroSlot), pad::kR1, pad::kR1);
        if (water) morvek_test::flood(w);
        // Both counts are taken after the flooding, so they measure the step alone. The dry run
        // must leave both unchanged.
        const uint64_t draws = w.world.random.calls;
        const size_t effects = w.world.effects.effects.size();
        ControlRecord sink;
        ASSERT_TRUE(w.drive(kControlHeroSlot, sink).status.ok());
        // Splash 3: one draw for the ripple's growth, and the ripple.
        EXPECT_EQ(w.world.random.calls, draws + (water ? 1 : 0));
        EXPECT_EQ(w.world.effects.effects.size(), effects + (water ? 1 : 0));
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
