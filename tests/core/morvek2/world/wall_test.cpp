/*
 * Tests how an actor finds a wall at its back, lines up with it, steps along it, throws from a
 * corner and leaves again. The first tests call enter_wall, align_to_wall, leave_wall and
 * wall_action directly. The table tests then put the hero into a state, run one control step with
 * drive and compare the request, the recorded calls and the actor. Aligning rewrites keys in a
 * clip map that copies of the world share, so the map must be copied first and saved along with
 * the world. The last part plays a button script over 600 frames and repeats it from a capture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/input.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/move_bodies/wall.h"
#include "core/morvek2/world/update/actor.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
namespace codec = morvek_assets::codec;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;
using morvek_test::kCorridorMiddle;
using morvek_test::kCorridorX;
using morvek_test::kNearNorthWall;
using morvek_test::kNearSouthWall;
using morvek_test::stand;
using morvek_test::wall_world;

// With yaw 2048 at this spot the -z wall lies 200 behind the hero and the probe reports
// kWallSouth.
constexpr Vector3<int32_t> kAtSouthWall{kCorridorX, 0, kNearSouthWall};
constexpr Vector3<int32_t> kInCorner{1200, 0, kNearNorthWall};  // +z and -x lie beyond the floor

// `enter_wall` for the hero as the driver's terrain access sees it.
Result<bool> enter(ControlWorld& w, Request& request, uint16_t held) {
    // The caller reads three results: the answer, the changed request and the index that the probe
    // leaves in the world. The driver lives for this call alone.
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    return w.actor(kControlHeroSlot)
        .enter_wall(request, held, w.world.controls.wall_allowed, driver.parts, w.tables());
}

// Works on the clip the hero is playing and the wall index in probe.blocked, so both must be set
// before the call. The resources are passed writable because aligning puts a changed clip map into
// them.
Status align(ControlWorld& w) {
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    return w.actor(kControlHeroSlot).align_to_wall(driver.parts, w.assets.resources);
}

TEST(Morvek2EnterWall, FindsAWallOnlyWithNothingBehindTheBack) {
    struct Case {
        std::string name;
        Vector3<int32_t> at;
        actor::State state = actor::State::Crouched;
        std::function<void(ControlWorld&)> change;
        bool wall;
        uint16_t blocked;
    };
    // The expected index helps to tell where the search stopped. Walls not allowed, kind 3 and
    // water end it with index 0. On a slope, or with a table entry that is absent or has floor
    // behind it, the probe has already stored kWallSouth and the answer is still no, so an index
    // other than 0 alone does not mean a wall.
    const std::vector<Case> cases = {
        {"the -z wall 200 behind", kAtSouthWall, actor::State::Crouched, {}, true, morvek_test::kWallSouth},
        {"the corridor's middle", {kCorridorX, 0, kCorridorMiddle}, actor::State::Crouched, {}, false, 0},
        {"walls not allowed", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.world.controls.wall_allowed = false; }, false, 0},
        {"kind 3 and above", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.actor(kControlHeroSlot).kind = 3; }, false, 0},
        {"standing on water", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.actor(kControlHeroSlot).terrain.material = morvek_test::kWater; }, false, 0},
        {"standing on a slope", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.actor(kControlHeroSlot).terrain.material = morvek_test::kSlopeAlongX; }, false,
         morvek_test::kWallSouth},
        {"a table angle whose back has floor", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.assets.collision_rules.optional_values[morvek_test::kWallSouth] = 0; }, false,
         morvek_test::kWallSouth},
        {"an absent table entry", kAtSouthWall, actor::State::Crouched,
         [](ControlWorld& w) { w.assets.collision_rules.optional_values[morvek_test::kWallSouth].reset(); }, false,
         morvek_test::kWallSouth},
        {"a keep-only corner is not entered", kInCorner, actor::State::Crouched, {}, false, morvek_test::kWallCorner},
        {"a keep-only corner is kept", kInCorner, actor::State::Wall, {}, true, morvek_test::kWallCorner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, c.at, 2048, c.state == actor::State::Wall ? 0x0300 : 0x0200);
        if (c.change) c.change(w);
        Request request{0x0200, 1};
        const auto found = enter(w, request, pad::kR1);
        ASSERT_TRUE(found.ok()) << found.error();
        EXPECT_EQ(*found, c.wall);
        EXPECT_EQ(w.world.probe.blocked, c.blocked);
        // r1 presses a crouching actor against the wall; one on it stays.
        const bool presses = c.wall && c.state != actor::State::Wall;
        EXPECT_EQ(request, (presses ? Request{0x0300, 2} : Request{0x0200, 1}));
    }
}

// The search and the request are separate: without r1 the answer is still yes, but nothing asks
// for the wall action.
TEST(Morvek2EnterWall, WithoutR1OnlyAnswers) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0200);
    Request request{0x0200, 1};
    EXPECT_TRUE(enter(w, request, 0).value());
    EXPECT_EQ(request, (Request{0x0200, 1}));
}

// Angles count 4096 to the full turn, so 1024 is a quarter. The fields behind yaw_after are the
// keys that aligning writes into the clip.
struct AlignCase {
    std::string name;
    uint16_t blocked;
    int16_t yaw;
    int16_t frame;
    int16_t yaw_after;
    int16_t root_yaw;  // the root track's first key
    int16_t torso;     // track 2's
    int16_t offset_x, offset_z;
};

TEST(Morvek2AlignToWall, StepsTheYawAndRewritesTheClipsFirstKeys) {
    // In the notes, u is the yaw rounded to the nearest quarter and v is how far the wall's angle
    // lies beyond it. For the quarter off, yaw 1000 gives u 1024, and the wall's 2048 gives v
    // 1024.
    const std::vector<AlignCase> cases = {
        // Index 12 facing the quarter 4096 turns half round: v 0.
        {"corner index at 4096", morvek_test::kWallCorner, 0x0F00, -8, 5888 - 224, 0, 0, 0, 300},
        // u 1024, the wall's 2048: v 1024, the torso turned back.
        {"a quarter off", morvek_test::kWallSouth, 1000, -4, 1006, 1024, -1024, 300, 0},
        // u 3072 against 0: v -3072 folds to 1024.
        {"folded into a half turn", morvek_test::kWallNorth, 3000, -1, 3072, 1024, -1024, 300, 0},
        // u 1024 against 3072: v 2048, which l keeps as 2048 with no torso turn.
        {"half a turn off", morvek_test::kWallWest, 1024, -2, 1024, 2048, 0, 0, -300},
        // Facing the wall's own angle: half a turn, then back toward u.
        {"already facing", morvek_test::kWallSouth, 2048, -2, 2048 + 2048 - 1024, 0, 0, 0, 300},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, kAtSouthWall, c.yaw, 0x0300);
        Actor& hero = w.actor(kControlHeroSlot);
        // A negative frame counts the lead-in frames still to go, and the yaw covers that share of
        // the way: from 1000 toward 1024 with four frames left it moves 24 / 4 = 6, to 1006. At
        // frame -1 the whole rest is taken, 3000 to 3072, so the turn ends exactly on the quarter.
        hero.motion.frame = c.frame;
        w.world.probe.blocked = c.blocked;
        const Status done = align(w);
        ASSERT_TRUE(done.ok()) << done.error();
        // With v 0 the yaw first jumps half a turn and comes back in steps: 3840 + 2048 = 5888,
        // then (4096 - 5888) / 8 = -224.
        EXPECT_EQ(hero.rotation.y, c.yaw_after);
        const auto& clip = w.tables().clips->at(morvek_test::kWallClip);
        EXPECT_EQ(clip.joints[0][0].value[1], c.root_yaw);
        EXPECT_EQ(clip.joints[2][0].value[1], c.torso);
        // The offset is 300 long and turns with the root yaw: 0 gives (0, 300), 1024 gives (300,
        // 0) and 2048 gives (0, -300).
        EXPECT_EQ(clip.root[0].value[0], c.offset_x);
        EXPECT_EQ(clip.root[0].value[2], c.offset_z);
    }
}

TEST(Morvek2AlignToWall, RefusesBrokenClipsAndDirections) {
    struct Case {
        std::string name;
        std::function<void(ControlWorld&)> change;
        std::string error;
    };
    // The stored map is const and may be shared, so an edit goes into a copy that is then put in
    // its place.
    auto edit_clip = [](ControlWorld& w, const std::function<void(morvek_assets::morvek2::motions::Clip&)>& edit) {
        auto clips = *w.assets.resources.clips;
        edit(clips.at(morvek_test::kWallClip));
        w.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(std::move(clips));
    };
    // A row breaks one thing in a setup that would otherwise align, and the message tells which.
    // The short clip has two tracks, so track 2, the torso, is not there.
    const std::vector<Case> cases = {
        {"no clip", [](ControlWorld& w) { w.actor(kControlHeroSlot).motion.clip.reset(); }, "No Morvek 2 wall motion"},
        {"a clip not in the map", [](ControlWorld& w) { w.actor(kControlHeroSlot).motion.clip = 1; },
         "Missing Morvek 2 wall motion"},
        {"a root track without keys", [&](ControlWorld& w) { edit_clip(w, [](auto& c) { c.joints[0].clear(); }); },
         "Missing Morvek 2 wall root track"},
        {"two tracks",
         [](ControlWorld& w) { w.actor(kControlHeroSlot).motion.clip = morvek_test::kShortWallClip; },
         "Missing Morvek 2 wall torso track"},
        {"a torso track without keys", [&](ControlWorld& w) { edit_clip(w, [](auto& c) { c.joints[2].clear(); }); },
         "Missing Morvek 2 wall torso track"},
        {"no root offsets", [&](ControlWorld& w) { edit_clip(w, [](auto& c) { c.root.clear(); }); },
         "Missing Morvek 2 wall root"},
        {"an absent table entry", [](ControlWorld& w) { w.world.probe.blocked = 3; }, "Missing Morvek 2 wall angle"},
        // A decoded probe may name an index past the table.
        {"a decoded index of 16", [](ControlWorld& w) { w.world.probe.blocked = 16; },
         "Invalid Morvek 2 wall direction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, kAtSouthWall, 1000, 0x0300);
        w.actor(kControlHeroSlot).motion.frame = -4;
        w.world.probe.blocked = morvek_test::kWallSouth;
        // Applied last, since two rows overwrite the wall index set just above.
        c.change(w);
        EXPECT_EQ(align(w).error(), c.error);
    }
}

TEST(Morvek2AlignToWall, CopiesTheClipMapOnWriteSoEarlierFramesKeepTheirs) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 1000, 0x0300);
    w.actor(kControlHeroSlot).motion.frame = -4;
    w.world.probe.blocked = morvek_test::kWallSouth;
    const ControlWorld captured = w;  // a rewind frame shares the map
    // Holding this pointer keeps the old map alive, so its address cannot be given to the new one
    // and comparing pointers is reliable.
    const auto before = w.tables().clips;
    const auto bytes = codec::encode(w.assets.resources);

    ASSERT_TRUE(align(w).ok());
    ASSERT_NE(w.tables().clips, before);
    EXPECT_EQ(captured.tables().clips, before);
    EXPECT_EQ(captured.tables().clips->at(morvek_test::kWallClip).joints[0][0].value[1], 0);
    EXPECT_EQ(w.tables().clips->at(morvek_test::kWallClip).joints[0][0].value[1], 1024);
    // Every actor playing it sees the rewritten clip: the map is the world's.
    EXPECT_EQ(w.assets.resources.clips->at(morvek_test::kWallClip).root[0].value[0], 300);

    // An alignment that changes nothing keeps the map.
    const auto aligned = w.tables().clips;
    // The first call moved the yaw to 1006. Back at 1000, the second computes the same keys as are
    // already stored, so no new map is made.
    w.actor(kControlHeroSlot).rotation.y = 1000;
    ASSERT_TRUE(align(w).ok());
    EXPECT_EQ(w.tables().clips, aligned);

    // Restored from the capture, the clip is the one captured.
    const auto restored = codec::decode<actor::Resources>(bytes).value();
    // Compared by content: decoding builds its own map, so the pointers differ.
    EXPECT_EQ(restored.clips->at(morvek_test::kWallClip),
              before->at(morvek_test::kWallClip));
}

TEST(Morvek2LeaveWall, LeadsIntoTheActionOverFiveFrames) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0300);
    Actor& hero = w.actor(kControlHeroSlot);
    // Bit 0 is off, as a started step or throw leaves it. Leaving the wall must switch it on
    // again, or the mask would go along into the next action.
    hero.motion.mask = 0xFFFFFFFEu;
    Request request{0x0300, 1};
    ASSERT_TRUE(hero.leave_wall(request, 0x0212, 2, w.tables()).ok());
    EXPECT_EQ(request, (Request{0x0212, 2}));
    EXPECT_EQ(hero.motion.action, 0x0212);
    EXPECT_EQ(hero.state, actor::State::Crouched);
    // Frames below 0 are the blend before the clip proper, here five of them.
    EXPECT_EQ(hero.motion.frame, -5);
    EXPECT_EQ(hero.motion.mask, 0xFFFFFFFFu);
}

// ---- The wall handler ----------------------------------------------------

TEST(Morvek2WallCue, CarriesOutEachCode) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0300);
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    Actor& hero = w.actor(kControlHeroSlot);
    Request request{0x0300, 1};
    std::optional<WallUse> kept;
    auto run = [&](WallCue cue, uint16_t held = 0) {
        return wall_action(driver.context, held, hero, request, driver.random, cue, kept);
    };

    hero.position = {1234, -56, 789};
    hero.rotation = {0, 1024, 0};
    ASSERT_TRUE(run({WallCue::Place}).ok());
    // Place writes the actor's position and rotation into the scene's root node at once, so the
    // model does not wait for a later update.
    const auto& node = w.world.scene.models[w.world.instances[kControlHeroSlot].rig.root];
    EXPECT_EQ(node.local.translation, (Vector3<int32_t>{1234, -56, 789}));
    EXPECT_EQ(node.local.rotation, w.tables().math.rotate_yxz({0, 1024, 0}));

    ASSERT_TRUE(run({WallCue::Voice, 0x11}).ok());
    ASSERT_TRUE(run({WallCue::ItemSound, 0}).ok());
    std::vector<std::string> said;
    for (const auto& call : sink.calls) said.push_back(call.what);
    EXPECT_EQ(said, (std::vector<std::string>{"Voice(17)", "ItemSound(EmptyInventory)"}));

    ASSERT_TRUE(run({WallCue::UseItem, 6, {1, 0, -4096}}).ok());
    EXPECT_EQ(kept, (WallUse{6, {1, 0, -4096}}));

    // Recover crouches with r1 held.
    ASSERT_TRUE(run({WallCue::Recover}, pad::kR1).ok());
    EXPECT_EQ(request, (Request{0x0200, 2}));
}


// ---- The wall body -------------------------------------------------------

namespace body {

// A row names just the fields in which it differs; the defaults are a hero on the wall at frame 3,
// past the lead-in, with r1 held in this frame and the one before. Designated initialisers must
// keep the order of declaration, so moving a field here can break the rows that name it.
struct WallCase {
    std::string name;
    uint16_t action = 0x0300;
    int16_t frame = 3;
    int16_t loops = -1;
    uint16_t held = pad::kR1;
    uint16_t previous = pad::kR1;
    std::array<uint16_t, pad::kHistory> history{};
    Vector3<int32_t> at = kAtSouthWall;
    int16_t yaw = 2048;
    int16_t root_yaw = 0;  // the pose root's: the wall quadrant
    uint16_t mode = 0;
    std::optional<uint8_t> item{};  // selected, three held
    // Expected.
    Request request{};
    std::vector<std::string> events{};
    std::optional<int32_t> x{};
    // Left empty, the held buttons must come out of the step as they went in.
    std::optional<uint16_t> held_after{};
    std::function<void(const Actor&)> check{};
};

// One row of the wall body's tables, run as the world update does.
void run(const WallCase& c) {
    SCOPED_TRACE(c.name);
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, c.at, c.yaw, c.action);
    Actor& hero = w.actor(kControlHeroSlot);
    hero.motion.frame = c.frame;
    hero.motion.loops = c.loops;
    hero.motion.pose.rotations[0].y = c.root_yaw;
    hero.pad.held = c.held;
    hero.pad.previous = c.previous;
    hero.pad.history = c.history;
    w.world.camera.mode = int16_t(c.mode);
    w.world.probe.blocked = morvek_test::kWallSouth;
    if (c.item) {
        hero.inventory.selected = inventory::Item{*c.item};
        // Item 7 is selected with none left, which is the row about an empty count; the others
        // have three.
        hero.inventory.counts[*c.item] = *c.item == 7 ? 0 : 3;
    }
    ControlRecord sink;
    const ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, c.request);
    std::vector<std::string> said;
    for (const auto& call : sink.calls) said.push_back(call.what);
    EXPECT_EQ(said, c.events);
    if (c.x) {
        EXPECT_EQ(hero.position.x, *c.x);
    }
    // The step may clear buttons: the pad counts as let go when the hero runs off the wall's end.
    EXPECT_EQ(step.input.held, c.held_after.value_or(c.held));
    if (c.check) c.check(hero);
}

}  // namespace body

TEST(Morvek2WallBody, SideStepsStayOnTheWallOrAreUndone) {
    using body::WallCase;
    const uint16_t r1 = pad::kR1;
    // The side is judged against the quadrant of the pose root. At root yaw 0, right asks for
    // 0x0302 and x grows by 30; at 1024, up asks for 0x0301 and x falls by 30. With the yaw at
    // 2000 instead of 2048 and the root at 0, x is put back, while a root at 1024 lets a step off
    // the table's angle stand. Below frame 0 the hero does not move yet.
    const std::vector<WallCase> cases = {
        {.name = "a step right along the table's angle", .action = 0x0301, .held = r1 | pad::kRight,
         .request = {0x0302, 1}, .x = kCorridorX + 30},
        {.name = "off the table's angle: undone", .action = 0x0301, .held = r1 | pad::kRight, .yaw = 2000,
         .request = {0x0300, 1}, .x = kCorridorX,
         .check = [](const Actor& a) {
             // Undoing takes back more than the position: the actor is in 0x0300 again, with the
             // loops and the full mask that belong to standing still there.
             EXPECT_EQ(a.motion.action, 0x0300);
             EXPECT_EQ(a.motion.loops, -1);
             EXPECT_EQ(a.motion.mask, 0xFFFFFFFFu);
         }},
        // The step stands but the pad is let go, r1 with it: off the wall's end.
        {.name = "off the angle toward the quadrant: off the wall", .action = 0x0301, .held = r1 | pad::kRight,
         .yaw = 1000, .root_yaw = 1024, .request = {0x0000, 2}, .held_after = 0},
        {.name = "the step whose quadrant is the direction + 1", .action = 0x0302, .held = r1 | pad::kUp,
         .yaw = 1024, .root_yaw = 1024, .request = {0x0301, 1}, .x = kCorridorX - 30},
        {.name = "pushing away", .action = 0x0301, .held = r1 | pad::kDown, .request = {0x0301, 1},
         .x = kCorridorX},
        {.name = "no direction", .action = 0x0302, .request = {0x0300, 2}},
        {.name = "the crouch pattern leaves the wall", .action = 0x0301, .history = {pad::kCross, pad::kCross},
         .request = {0x0220, 2}, .check = [](const Actor& a) { EXPECT_EQ(a.motion.frame, -5); }},
        {.name = "the first frame's voice", .action = 0x0302, .frame = 1, .held = r1 | pad::kRight,
         .request = {0x0302, 1}, .events = {"Voice(17)"}},
        {.name = "blending in", .action = 0x0301, .frame = -2, .held = r1 | pad::kRight, .request = {0x0301, 1},
         .x = kCorridorX},
    };
    for (const WallCase& c : cases) body::run(c);
}

TEST(Morvek2WallBody, AgainstTheWallLeadsInStepsOffAndThrowsFromCorners) {
    using body::WallCase;
    const uint16_t r1 = pad::kR1;
    const uint16_t triangle = r1 | pad::kTriangle;
    // A throw depends on camera mode and quadrant together: mode 9 with root yaw 2048 gives
    // 0x0310, mode 12 with 1024 gives 0x0311. Starting one takes the count from 3 to 2. A refused
    // one ends at 3 and plays the empty sound, while mode 8, outside the corner modes, stays
    // silent. In the lead-in row the yaw goes to 1000 + 24 / 3 = 1008.
    const std::vector<WallCase> cases = {
        {.name = "the lead-in aligns", .frame = -3, .yaw = 1000, .request = {0x0300, 1},
         .check = [](const Actor& a) { EXPECT_EQ(a.rotation.y, 1000 + (1024 - 1000) / 3); }},
        {.name = "a lead-in without a wall crouches", .frame = -3, .at = {kCorridorX, 0, kCorridorMiddle},
         .request = {0x0200, 2}},
        {.name = "played through: held", .loops = 2, .request = {0x0300, 1},
         .check = [](const Actor& a) { EXPECT_EQ(a.motion.loops, -1); }},
        {.name = "circle with a direction rolls off", .held = r1 | pad::kCircle | pad::kLeft,
         .request = {0x0213, 2}},
        {.name = "a direction starts a step", .held = r1 | pad::kRight, .request = {0x0302, 1},
         .events = {},
         .check = [](const Actor& a) {
             EXPECT_EQ(a.motion.action, 0x0302);
             // Bit 0 goes off as the step starts; the same frame sets the pose root's rotation and
             // does not move the hero yet.
             EXPECT_EQ(a.motion.mask, 0xFFFFFFFEu);
             EXPECT_EQ(a.motion.pose.rotations[0].x, -105);
             EXPECT_EQ(a.velocity.x, 0);
         }},
        {.name = "a corner throw in mode 9", .held = triangle, .root_yaw = 2048, .mode = 9, .item = 6,
         .request = {0x0310, 2},
         .check = [](const Actor& a) {
             EXPECT_EQ(a.inventory.counts[6], 2);
             EXPECT_EQ(a.motion.mask, 0xFFFFFFFEu);
         }},
        {.name = "mode 12 throws right", .held = triangle, .root_yaw = 1024, .mode = 12, .item = 18,
         .request = {0x0311, 2}},
        {.name = "the wrong quadrant refunds", .held = triangle, .root_yaw = 0, .mode = 9, .item = 6,
         .request = {0x0300, 1}, .events = {"ItemSound(EmptyInventory)"},
         .check = [](const Actor& a) { EXPECT_EQ(a.inventory.counts[6], 3); }},
        {.name = "an item not for throwing refunds", .held = triangle, .root_yaw = 3072, .mode = 11, .item = 2,
         .request = {0x0300, 1}, .events = {"ItemSound(EmptyInventory)"},
         .check = [](const Actor& a) { EXPECT_EQ(a.inventory.counts[2], 3); }},
        {.name = "an empty count", .held = triangle, .root_yaw = 2048, .mode = 9, .item = 7,
         .request = {0x0300, 1}, .events = {"ItemSound(EmptyInventory)"}},
        {.name = "outside the corner modes", .held = triangle, .root_yaw = 2048, .mode = 8, .item = 6,
         .request = {0x0300, 1}},
        {.name = "square draws the weapon", .held = r1 | pad::kSquare, .request = {0x0700, 2},
         .check = [](const Actor& a) {
             EXPECT_EQ(a.motion.action, 0x0700);
             EXPECT_EQ(a.motion.frame, -10);
         }},
        {.name = "r1 let go stands", .held = 0, .previous = r1, .request = {0x0000, 2}},
        {.name = "r1 let go with up in mode 9", .held = pad::kUp, .mode = 9, .request = {0x0114, 1},
         .check = [](const Actor& a) {
             EXPECT_EQ(a.motion.action, 0x0114);
             EXPECT_EQ(a.motion.frame, -10);
             EXPECT_EQ(a.motion.pose.translations[0].x, 0);
         }},
        {.name = "r1 let go with up in mode 10", .held = pad::kUp, .mode = 10, .request = {0x0113, 1}},
        {.name = "r1 let go with up in mode 11 off a left step", .action = 0x0302, .held = pad::kUp, .mode = 11,
         .request = {0x0114, 1},
         .check = [](const Actor& a) {
             // The actor turns a quarter forward and the pose root a quarter back. The sum stays
             // 2048, so the figure keeps facing the same way while the new clip blends in.
             EXPECT_EQ(a.rotation.y, 2048 + 1024);
             EXPECT_EQ(a.motion.pose.rotations[0].y, -1024);
         }},
        {.name = "mode 12 needs a right step", .action = 0x0302, .held = pad::kUp, .mode = 12,
         .request = {0x0000, 2}},
    };
    for (const WallCase& c : cases) body::run(c);
}

TEST(Morvek2WallBody, ThrowsAtTwoThirdsOfTheClip) {
    struct Case {
        std::string name;
        int16_t frame;
        int16_t loops;
        uint8_t item;
        std::string error;
        Request request{0x0310, 1};
        size_t thrown = 0;  // entries in the item table after
    };
    // The clip has 30 frames, so two thirds is frame 20. Frame 19 uses nothing yet, and an item
    // not for throwing passes frame 20 with no error and no entry. Once the clip has played
    // through, the same frame 20 throws nothing and the request goes back to 0x0300.
    const std::vector<Case> cases = {
        {"at frame 20 of 30 the item is used", 20, 0, 6, "", {0x0310, 1}, 1},
        {"a frame early", 19, 0, 6, ""},
        {"an item not for throwing", 20, 0, 2, ""},
        {"played through", 20, 1, 6, "", {0x0300, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = wall_world();
        stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0310);
        Actor& hero = w.actor(kControlHeroSlot);
        hero.motion.frame = c.frame;
        hero.motion.loops = c.loops;
        // The throw uses the active item, not the selected one, so a test that starts inside
        // 0x0310 has to set it itself.
        hero.inventory.active = inventory::Item{c.item};
        hero.pad.held = pad::kR1;
        ControlRecord sink;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        if (!c.error.empty()) {
            EXPECT_EQ(step.status.error(), c.error);
            continue;
        }
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
        EXPECT_EQ(w.world.items.entries.size(), c.thrown);
    }
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0310);
    ControlRecord sink;
    w.actor(kControlHeroSlot).motion.clip.reset();
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "No Morvek 2 wall motion");
    w.actor(kControlHeroSlot).motion.clip = 1;
    EXPECT_EQ(w.drive(kControlHeroSlot, sink).status.error(), "Missing Morvek 2 wall motion");
}

TEST(Morvek2WallBody, AligningNeedsTheWorldsOwnResources) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 1000, 0x0300);
    Actor& hero = w.actor(kControlHeroSlot);
    // A negative frame sends the step into the lead-in, which is where it aligns and wants to
    // change the map.
    hero.motion.frame = -3;
    hero.pad.held = pad::kR1;
    ControlRecord sink;
    // std::as_const makes the driver see const assets. It cannot put a new clip map in place, so
    // aligning has to report that and not pretend to succeed.
    auto driver = Driver<ControlRecord>::create(w.world, std::as_const(w.assets), kControlHeroSlot, sink, {});
    control::ControlInput input;
    input.held = pad::kR1;
    Request request{0x0300, 1};
    EXPECT_EQ(driver.state(hero, request, input, w.tables()).error(), "Morvek 2 clip map is read only");
}

// The world's own frame hands the control step its writable assets: the
// lead-in aligns inside a whole actor frame as it does in the driver alone.
TEST(Morvek2WallBody, TheActorFrameAlignsAgainstTheWall) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 1000, 0x0300);
    Actor& hero = w.actor(kControlHeroSlot);
    hero.motion.frame = -4;
    hero.pad.held = pad::kR1;
    w.world.probe.blocked = morvek_test::kWallSouth;
    const auto before = w.tables().clips;
    morvek_test::FrameRecord sink;
    ASSERT_TRUE(w.world.update_actor(kControlHeroSlot, pad::kR1, w.assets, sink).ok());
    EXPECT_NE(w.tables().clips, before);
    EXPECT_EQ(w.tables().clips->at(morvek_test::kWallClip).joints[0][0].value[1], 1024);
}


// ---- A scripted run --------------------------------------------------------

// The hero's buttons at `frame`, in a 240-frame cycle: crouching in the
// corridor's middle, rolling, crawling to the -z wall and onto it, steps
// right and left, standing up and crouching again (back on the wall).
uint16_t wall_script(uint32_t frame) {
    const uint32_t t = frame % 240;
    if (t < 30) return pad::kR1;
    // Cross is tapped, two frames down in every four, such as 32 and 33, then 36 and 37. The roll
    // is read from repeated entries in the pad's history, so the presses must follow each other
    // closely.
    if (t < 60) return t % 4 < 2 ? pad::kR1 | pad::kCross : pad::kR1;
    if (t < 90) return pad::kR1 | pad::kUp;
    if (t < 150) return pad::kR1 | pad::kRight;
    if (t < 180) return pad::kR1 | pad::kLeft;
    if (t < 210) return 0;
    return pad::kR1 | pad::kDown;
}

struct WallScriptedRun {
    ControlWorld w = wall_world();
    std::set<int16_t> actions;

    WallScriptedRun() { stand(w, kControlHeroSlot, {kCorridorX, 0, kCorridorMiddle}, 0, 0x0000); }
    void frames(uint32_t count) {
        ControlRecord sink;
        for (uint32_t i = 0; i < count; ++i) {
            // The buttons come from the world's own tick, not from i, so a restored world goes on
            // with the script where its save was made.
            const Status done = w.frame({wall_script(w.world.tick)}, sink);
            // A failure ends this call only, so the tick check in the test also catches a first
            // run cut short.
            ASSERT_TRUE(done.ok()) << "frame " << w.world.tick << ": " << done.error();
            actions.insert(w.actor(kControlHeroSlot).motion.action);
        }
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = codec::encode(w.world);
        // Aligning changes the clips, which lie outside the World, so the world's bytes alone
        // would miss a difference there.
        const std::vector<uint8_t> resources = codec::encode(w.assets.resources);
        out.insert(out.end(), resources.begin(), resources.end());
        return out;
    }
};

TEST(Morvek2WallRun, IsDeterministicAndContinuesFromItsCapture) {
    WallScriptedRun first;
    const auto clips = first.w.tables().clips;
    first.frames(600);
    ASSERT_EQ(first.w.world.tick, 600u);
    // The script reaches the crouch, the crawl, the wall, its steps and the
    // roll, and aligning rewrote the wall clip.
    for (const int16_t action : {0x0200, 0x0201, 0x0220, 0x0300, 0x0301, 0x0302})
        EXPECT_TRUE(first.actions.count(action)) << action;
    EXPECT_NE(first.w.tables().clips, clips);

    WallScriptedRun second;
    second.frames(600);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(first.w.world.random.calls, second.w.world.random.calls);

    // Captured at 300, restored into a fresh run and continued.
    WallScriptedRun broken;
    // Frame 300 is one cycle and a quarter in, after the first visit to the wall, so the capture
    // needs the rewritten clip as well as the world.
    broken.frames(300);
    const auto world = codec::encode(broken.w.world);
    const auto resources = codec::encode(broken.w.assets.resources);
    broken.frames(7);  // frames that are thrown away
    // Both parts are put back: with the world alone, the clips would still be those of the seven
    // extra frames.
    broken.w.world = codec::decode<World>(world).value();
    broken.w.assets.resources = codec::decode<actor::Resources>(resources).value();
    broken.frames(300);
    EXPECT_EQ(broken.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
