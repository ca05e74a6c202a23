#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/input.h"
#include "core/morvek2/world/controls/driver.h"
#include "core/morvek2/world/controls/wall.h"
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

constexpr Vector3<int32_t> kAtSouthWall{kCorridorX, 0, kNearSouthWall};
constexpr Vector3<int32_t> kInCorner{1200, 0, kNearNorthWall};  // +z and -x lie beyond the floor

// `enter_wall` for the hero as the driver's terrain access sees it.
Result<bool> enter(ControlWorld& w, Request& request, uint16_t held) {
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    return w.actor(kControlHeroSlot)
        .enter_wall(request, held, w.world.controls.wall_allowed, driver.parts, w.tables());
}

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

TEST(Morvek2EnterWall, WithoutR1OnlyAnswers) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0200);
    Request request{0x0200, 1};
    EXPECT_TRUE(enter(w, request, 0).value());
    EXPECT_EQ(request, (Request{0x0200, 1}));
}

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
        hero.motion.frame = c.frame;
        w.world.probe.blocked = c.blocked;
        const Status done = align(w);
        ASSERT_TRUE(done.ok()) << done.error();
        EXPECT_EQ(hero.rotation.y, c.yaw_after);
        const auto& clip = w.tables().clips->at(morvek_test::kWallClip);
        EXPECT_EQ(clip.joints[0][0].value[1], c.root_yaw);
        EXPECT_EQ(clip.joints[2][0].value[1], c.torso);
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
    auto edit_clip = [](ControlWorld& w, const std::function<void(morvek_assets::morvek2::motions::Clip&)>& edit) {
        auto clips = *w.assets.resources.clips;
        edit(clips.at(morvek_test::kWallClip));
        w.assets.resources.clips = std::make_shared<const morvek_assets::morvek2::motions::Clips>(std::move(clips));
    };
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
    w.actor(kControlHeroSlot).rotation.y = 1000;
    ASSERT_TRUE(align(w).ok());
    EXPECT_EQ(w.tables().clips, aligned);

    // Restored from the capture, the clip is the one captured.
    const auto restored = codec::decode<actor::Resources>(bytes).value();
    EXPECT_EQ(restored.clips->at(morvek_test::kWallClip),
              before->at(morvek_test::kWallClip));
}

TEST(Morvek2LeaveWall, LeadsIntoTheActionOverFiveFrames) {
    ControlWorld w = wall_world();
    stand(w, kControlHeroSlot, kAtSouthWall, 2048, 0x0300);
    Actor& hero = w.actor(kControlHeroSlot);
    hero.motion.mask = 0xFFFFFFFEu;
    Request request{0x0300, 1};
    ASSERT_TRUE(hero.leave_wall(request, 0x0212, 2, w.tables()).ok());
    EXPECT_EQ(request, (Request{0x0212, 2}));
    EXPECT_EQ(hero.motion.action, 0x0212);
    EXPECT_EQ(hero.state, actor::State::Crouched);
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

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
