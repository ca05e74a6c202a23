/*
 * Runs stage props through a small simulated world and checks their records, timing, random draws,
 * drawing and saved state. The tests typically build a stage with StageProps, place it in an
 * EffectWorld, step it with run_to or props_update and read world.props, world.effects and the
 * scene. Props start asleep and, snowfall aside, wake when an update divisible by ten finds them
 * near the camera, which is why many tests stop at update 9 or 10. Random results are predicted by
 * copying world.random before an update and replaying its draws in the same order.
 */
#include "core/misc/misc.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "core/terrain.h"
#include "core/misc/hinged.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::misc {
namespace {

namespace codec = morvek_assets::codec;
namespace kind = morvek_assets::misc::kind;
using morvek_test::EffectWorld;
using morvek_test::kFloorX;
using morvek_test::StageProps;
using V = Vector3<int32_t>;

// The random draws of one props advance alone.
uint64_t prop_draws(EffectWorld& world, int32_t update, bool full = true) {
    const uint64_t before = world.random.calls;
    World w = world.world_context();
    EXPECT_TRUE(world.props.advance(update, w, full).ok());
    return world.random.calls - before;
}

// The next update with the props' advance alone: its random draws.
uint64_t props_update(EffectWorld& world) {
    world.effects.begin_tick();
    ++world.update;
    return prop_draws(world, int32_t(world.update));
}

// Runs updates until the count reaches `update`.
void run_to(EffectWorld& world, uint32_t update, bool full = true) {
    while (world.update < update) ASSERT_TRUE(world.run_update(full).ok()) << world.update;
}

// Counts within the latest update only: a door's sound 64 is found after update 11 and gone after
// 28, without the test clearing the list.
size_t sounds_of(const EffectWorld& world, int16_t number) {
    size_t n = 0;
    for (const auto& s : world.effects.sounds) n += s.second == number;
    return n;
}

TEST(StageProps, SpawnRecords) {
    EffectWorld world;
    StageProps stage;
    stage.spawn({1, 2, 3}, kind::Plain{})
        .door({kFloorX, 0, 3000}, 1024, 600)
        .spawn({4, 5, 6}, kind::ScrollingTexture{{64, 0, 16, 32}, 512, 256, {16, -8}})
        .lamp({0, -800, 5000}, 9, 4096)
        .spawn({7, 8, 9}, kind::Triple{3, 20, 50});
    world.place(stage.misc);

    const Misc& m = world.props;
    // Five spawns give four objects, 0 plain, 1 door, 2 lamp, 3 ambient sound: the scrolling
    // texture takes no object, so the indices after it close up.
    ASSERT_EQ(m.objects.size(), 4u);
    // A bursting fire starts with 10 to wait, an ambient sound with 0, which lets it play on its
    // first active update.
    EXPECT_EQ(m.objects[0].timer, 10);
    for (const Object& o : m.objects) {
        EXPECT_TRUE(o.dormant);
        EXPECT_EQ(o.state, 0);
        EXPECT_EQ(o.angle, 0);
    }
    EXPECT_EQ(m.objects[3].timer, 0);
    // The door's node stands at the door, turned by its yaw.
    ASSERT_TRUE(m.objects[1].node);
    const scene::Model& node = world.scene.models[*m.objects[1].node];
    EXPECT_EQ(node.local, (Matrix{world.math.rotate_yxz({0, 1024, 0}), {kFloorX, 0, 3000}}));
    EXPECT_EQ(node.parent, std::optional<size_t>(0));
    EXPECT_FALSE(m.objects[0].node);
    // The scroll went into the effect table: the payload's rectangle is the
    // texture's own, the tiling sits at the target.
    EXPECT_EQ(std::get<effects::texture::TextureScroll>(*world.effects.slots[1]),
              (effects::texture::TextureScroll{{0, 0}, {16, -8}, {64, 0, 16, 32}, {512, 256}}));
    // Leaf and lamp nodes: root children at the origin.
    ASSERT_EQ(m.door_leaves.size(), 1u);
    ASSERT_TRUE(m.door_leaves[0][0] && m.door_leaves[0][1]);
    ASSERT_EQ(m.lamp_nodes.size(), 1u);
    EXPECT_EQ(world.scene.models[m.lamp_nodes[0]].local, Matrix::identity());
    EXPECT_TRUE(m.validate().ok());
}

TEST(StageProps, TwoHundredPropsAtMost) {
    EffectWorld world;
    StageProps stage;
    // x numbers the props: the last one kept has x = 199, so it is the 200th, and the next was
    // dropped rather than replacing an earlier one.
    for (int n = 0; n < 201; ++n) stage.spawn({n, 0, 0}, kind::Snowfall{});
    stage.spawn({0, 0, 0}, kind::ScrollingTexture{{64, 0, 16, 32}, 512, 256, {16, 0}});
    world.place(stage.misc);
    EXPECT_EQ(world.props.objects.size(), 200u);
    EXPECT_EQ(world.props.objects.back().position.x, 199);
    // Past the 200th nothing is placed, scrolls included.
    EXPECT_FALSE(world.effects.slots[1]);
}

TEST(StageProps, LeavesOnlyWhereARowNamesAModel) {
    morvek_assets::misc::Misc stage;
    stage.hinged = {{{std::nullopt, 4}, 600}, {{3, std::nullopt}, 300}};
    stage.hinged_alternate = {{{std::nullopt, std::nullopt}, 100}};
    stage.sprites = {{1, 4096}, {2, 8192}};
    scene::Scene scene;
    const Misc m = Misc::make(stage, scene);
    // Node 0 is the scene's root and models are added in table order: 1 for the second leaf of
    // door row 0, 2 for the first leaf of row 1, none for the gate row, then 3 and 4 for the
    // lamps. That makes five models although no prop is spawned.
    EXPECT_EQ(m.door_leaves, (std::vector<Leaves>{{std::nullopt, 1}, {2, std::nullopt}}));
    EXPECT_EQ(m.gate_leaves, (std::vector<Leaves>{{std::nullopt, std::nullopt}}));
    EXPECT_EQ(m.lamp_nodes, (std::vector<size_t>{3, 4}));
    EXPECT_EQ(scene.models.size(), 5u);
    EXPECT_TRUE(m.objects.empty());
}

TEST(StageProps, WakeWithinFifteenThousandOnEveryAxisOnEveryTenthUpdate) {
    EffectWorld world;
    world.camera.reference = {0, 0, 0};
    StageProps stage;
    // The limit is strict and tested axis by axis: 14999 wakes, 15000 does not, and the last prop
    // wakes with 14999 on three axes although it is about 25979 away in a straight line.
    for (const V p : {V{14999, 0, 0}, V{15000, 0, 0}, V{0, -14999, 0}, V{0, 0, -15000}, V{-14999, 14999, 14999}})
        stage.spawn({p.x, p.y, p.z}, kind::Triple{0, 1000, 1000});
    world.place(stage.misc);
    run_to(world, 9);
    for (const Object& o : world.props.objects) EXPECT_TRUE(o.dormant);
    run_to(world, 10);
    std::vector<bool> dormant;
    for (const Object& o : world.props.objects) dormant.push_back(o.dormant);
    EXPECT_EQ(dormant, (std::vector<bool>{false, true, false, true, false}));
    // The awake ambient sounds played at once.
    EXPECT_EQ(sounds_of(world, 68), 3u);

    // Far again: asleep at the next tenth update.
    world.camera.reference = {0, 0, 30000};
    // The camera moved right after update 10, yet distance is looked at again only on update 20;
    // until then the prop stays awake.
    run_to(world, 19);
    EXPECT_FALSE(world.props.objects[0].dormant);
    run_to(world, 20);
    for (const Object& o : world.props.objects) EXPECT_TRUE(o.dormant);
}

TEST(StageProps, DoorAndGateBodies) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    world.place(StageProps().door({kFloorX, 0, 3000}, 0, 600).gate({kFloorX, 0, 8000}, 0, 300).misc);
    run_to(world, 10);
    // Goes from the prop to its node and on to the slot the node holds. Use it only while the prop
    // is awake: asleep, the body is out of the set.
    const auto body = [&](size_t prop) -> const collision::Slot& {
        const scene::Model& node = world.scene.models[*world.props.objects[prop].node];
        return world.collision.slots[*node.slot];
    };
    EXPECT_EQ(body(0).owner, std::optional<collision::Owner>(collision::owner::Scenery{}));
    EXPECT_EQ(body(0).tag, 8);
    EXPECT_EQ(body(0).offset, (std::array<int16_t, 3>{0, -300, 0}));
    EXPECT_EQ(body(0).extent, (std::array<int16_t, 3>{400, 600, 400}));
    EXPECT_EQ(body(1).offset, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_EQ(body(1).extent, (std::array<int16_t, 3>{300, 200, 200}));
    EXPECT_EQ(world.collision.used, 2u);

    // Asleep, the bodies leave the set.
    world.camera.reference = {kFloorX, 0, 90000};
    run_to(world, 20);
    EXPECT_EQ(world.collision.used, 0u);
}

// A door at (kFloorX, 0, 3000) with yaw 0 and an actor's body standing at
// `offset` from it.
struct DoorScene {
    EffectWorld world;
    size_t actor_model = 0;

    // The actor's body is in the set before the first update, so it already stands there when the
    // prop wakes at update 10. Its owner has to be an actor, since another prop's body does not
    // open a door.
    explicit DoorScene(V offset, bool gate = false) {
        world.camera.reference = {kFloorX, 0, 3000};
        StageProps stage;
        if (gate)
            stage.gate({kFloorX, 0, 3000}, 0, 600);
        else
            stage.door({kFloorX, 0, 3000}, 0, 600);
        world.place(stage.misc);
        actor_model = world.scene.add(0, {math::kIdentityRotation, {kFloorX + offset.x, -300 + offset.y, 3000 + offset.z}});
        const size_t s = *world.collision.insert(world.scene, actor_model);
        world.collision.slots[s].owner = collision::owner::Actor{1};
        world.collision.slots[s].extent = {100, 300, 100};
    }
    Object& door() { return world.props.objects[0]; }
};

TEST(StageProps, DoorSwingsAwayFromWhoeverPushesIt) {
    struct Case {
        const char* what;
        V offset;
        int16_t speed;
    };
    // With yaw 0 the sign of the speed follows the pusher's side along z: +200 gives 64, -200
    // gives -64. A body level with the door in z, off toward +x, counts as in front.
    const Case cases[] = {
        {"pushed from the front", {0, 0, 200}, 64},
        {"pushed from the back", {0, 0, -200}, -64},
        {"pushed at the +x end", {200, 0, 0}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoorScene s(c.offset);
        run_to(s.world, 10);  // wakes; its body is new, not yet touched
        EXPECT_EQ(s.door().state, 0);
        // The contact is read one update after waking: state, speed and sound change here, while
        // the angle first moves on update 12.
        run_to(s.world, 11);
        EXPECT_EQ(s.door().state, 1);
        EXPECT_EQ(s.door().speed, c.speed);
        EXPECT_EQ(s.door().angle, 0);
        EXPECT_EQ(sounds_of(s.world, 64), 1u);
        // Steps 1 to 15 fall on updates 12 to 26 and end at 15 x 64 = 960, or -960. Update 27 only
        // ends the swing, with the angle unchanged, so an open door differs from a shut one by its
        // angle and not by its state.
        for (int16_t k = 1; k <= 15; ++k) {
            run_to(s.world, 11 + uint32_t(k));
            EXPECT_EQ(s.door().angle, k * c.speed);
            EXPECT_EQ(s.door().state, 1);
        }
        run_to(s.world, 27);
        EXPECT_EQ(s.door().state, 0);
        EXPECT_EQ(s.door().angle, 15 * c.speed);
        // Still pushed while open: the swing starts again, silently, and ends at once.
        run_to(s.world, 28);
        EXPECT_EQ(s.door().state, 1);
        EXPECT_EQ(sounds_of(s.world, 64), 0u);
        run_to(s.world, 29);
        EXPECT_EQ(s.door().state, 0);
        EXPECT_EQ(s.door().angle, 15 * c.speed);
    }
}

TEST(StageProps, GateLiftsAQuarterTurnAndStaysOpen) {
    DoorScene s({0, 0, 200}, true);
    run_to(s.world, 11);
    EXPECT_EQ(s.door().state, 1);
    EXPECT_EQ(sounds_of(s.world, 64), 1u);
    std::vector<int16_t> angles;
    for (uint32_t u = 12; u <= 20; ++u) {
        run_to(s.world, u);
        angles.push_back(s.door().angle);
    }
    // Steps of 170 give 1020 after six updates; the seventh would give 1190 and is held at 1024.
    // The gate then rests in state 2, where a door falls back to 0 and can be pushed again, so the
    // actor still standing there changes nothing.
    EXPECT_EQ(angles, (std::vector<int16_t>{170, 340, 510, 680, 850, 1020, 1024, 1024, 1024}));
    EXPECT_EQ(s.door().state, 2);
}

TEST(StageProps, DoorTouchedOnlyByAnotherPropStaysShut) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    // Standing 100 apart with bodies of extent 400 in x, the doors overlap. The ten updates after
    // waking leave time for a swing to show, and neither may start one.
    world.place(StageProps().door({kFloorX, 0, 3000}, 0, 600).door({kFloorX + 100, 0, 3000}, 0, 600).misc);
    run_to(world, 20);
    for (const Object& o : world.props.objects) {
        EXPECT_EQ(o.state, 0);
        EXPECT_EQ(o.angle, 0);
    }
    EXPECT_EQ(sounds_of(world, 64), 0u);
}

TEST(StageProps, DoorThatSleepsHalfOpenWakesClosed) {
    DoorScene s({0, 0, 200});
    run_to(s.world, 19);
    // The swing started at update 11, so update 19 is its eighth step: 512.
    EXPECT_EQ(s.door().angle, 8 * 64);
    s.world.camera.reference = {kFloorX, 0, 60000};
    run_to(s.world, 29);
    EXPECT_TRUE(s.door().dormant);
    EXPECT_EQ(s.door().angle, 8 * 64);
    s.world.camera.reference = {kFloorX, 0, 3000};
    run_to(s.world, 30);
    // Woken closed, and the swing it was in goes on from there.
    EXPECT_FALSE(s.door().dormant);
    // Waking sets the angle to 0 but keeps state and speed, and the same update takes a step: 0 +
    // 64, not 512 + 64.
    EXPECT_EQ(s.door().angle, 64);
}

TEST(StageProps, LeavesHangFromTheDoorAndAreListed) {
    DoorScene s({0, 0, 200});
    run_to(s.world, 19);
    const Object& door = s.door();
    const auto frames = door.hinged_matrices(s.world.assets.misc.edit().hinged[0], s.world.math);
    // Width 600 less 512 x 600 / 10240 = 30 at angle 512.
    EXPECT_EQ(frames[0], (Matrix{s.world.math.rotate_yxz({0, 512, 0}), {-570, 0, 0}}));
    EXPECT_EQ(frames[1], (Matrix{s.world.math.rotate_yxz({0, -512, 0}), {570, 0, 0}}));
    ASSERT_EQ(s.world.props.hinges.size(), 2u);
    const Matrix node = *s.world.scene.world(*door.node);
    // The leaf frames are relative to the door's node; the list holds them already composed with
    // it.
    EXPECT_EQ(s.world.props.hinges[0], (Hinge{0, Matrix::compose(node, frames[0])}));
    EXPECT_EQ(s.world.props.hinges[1], (Hinge{1, Matrix::compose(node, frames[1])}));
    EXPECT_FALSE(s.world.drawing.far);

    // A gate's leaves keep their reach and turn about z.
    Object gate;
    gate.kind = kind::HingedAlternate{0, 0};
    gate.angle = 340;
    const auto lifted = gate.hinged_matrices({{0, 1}, 300}, s.world.math);
    EXPECT_EQ(lifted[0], (Matrix{s.world.math.rotate_yxz({0, 0, 340}), {-300, 0, 0}}));
    EXPECT_EQ(lifted[1], (Matrix{s.world.math.rotate_yxz({0, 0, -340}), {300, 0, 0}}));
}

TEST(StageProps, AmbientAdvanceLeavesDoorsAndGatesOut) {
    DoorScene s({0, 0, 200});
    // The false argument asks for the reduced advance. The door misses even the wake checks at
    // updates 10 and 20, so it adds no body.
    run_to(s.world, 20, false);
    EXPECT_TRUE(s.door().dormant);
    EXPECT_EQ(s.world.collision.used, 1u);  // the actor's alone

    DoorScene awake({0, 0, 200});
    run_to(awake.world, 15);
    const int16_t angle = awake.door().angle;
    ASSERT_NE(angle, 0);
    run_to(awake.world, 18, false);
    // Update 15 left the angle at 4 x 64 = 256, and it stays there through 18, halted in
    // mid-swing. The hinge list is emptied rather than left holding the leaves of update 15.
    EXPECT_EQ(awake.door().angle, angle);
    EXPECT_TRUE(awake.world.props.hinges.empty());
}

TEST(StageProps, BurstingFireFlaresOnItsTenthActiveUpdateThenAtItsTimer) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    world.place(StageProps().spawn({kFloorX, 0, 3000}, kind::Plain{}).misc);
    run_to(world, 9);
    // Updates 10 to 18 are nine active ones that only wait, and they must not touch the generator.
    for (uint32_t u = 10; u < 19; ++u) EXPECT_EQ(props_update(world), 0u) << u;
    // The flare: explosion 141, embers 60, smoke 20 x 7 and the new timer.
    random::Random replay = world.random;
    // 141 + 60 + 20 x 7 = 341 draws come before the timer's, so the copy skips them and its next
    // draw is the one the fire uses.
    replay.advance(341);
    const int32_t t = replay.next() % 150;
    EXPECT_EQ(props_update(world), 342u);
    EXPECT_EQ(world.props.objects[0].timer, t);
    EXPECT_EQ(sounds_of(world, 40), 1u);
    EXPECT_EQ(world.random, replay);

    // The next flare comes max(t, 1) active updates later.
    uint32_t next = 0;
    // The timer is at most 149, so the next flare comes by update 168, inside the loop's bound. A
    // drawn 0 still waits one update, hence the max below.
    for (uint32_t u = 20; u < 200 && next == 0; ++u) {
        ASSERT_TRUE(world.run_update().ok());
        if (sounds_of(world, 40) != 0) next = world.update;
    }
    EXPECT_EQ(next, 19 + uint32_t(std::max(t, 1)));
}

TEST(StageProps, AmbientSoundOnItsFirstActiveUpdateThenAtItsSchedule) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    world.place(StageProps().spawn({kFloorX, 0, 3000}, kind::Triple{5, 20, 50}).misc);
    random::Random replay = world.random;
    std::vector<uint32_t> heard;
    for (uint32_t u = 1; u <= 200; ++u) {
        ASSERT_TRUE(world.run_update().ok());
        if (sounds_of(world, 68 + 5) != 0) heard.push_back(u);
    }
    // 50 - 20 = 30 possible extra updates come on top of the minimum of 20, counted from the
    // update that played: with e1 = 7 the second sound falls on 10 + 20 + 7 = 37.
    const int32_t e1 = replay.next() % 30;
    const uint32_t second = 20 + 10 + uint32_t(e1);
    const int32_t e2 = replay.next() % 30;
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], 10u);
    EXPECT_EQ(heard[1], second);
    EXPECT_EQ(heard[2], 20 + second + uint32_t(e2));

    // An interval of one value draws nothing.
    EffectWorld fixed;
    fixed.camera.reference = {kFloorX, 0, 3000};
    fixed.place(StageProps().spawn({kFloorX, 0, 3000}, kind::Triple{1, 40, 40}).misc);
    run_to(fixed, 10);
    // The timer holds the update number to play at, 10 + 40, not a countdown.
    EXPECT_EQ(fixed.props.objects[0].timer, 50);
    EXPECT_EQ(fixed.random.calls, 0u);
}

TEST(StageProps, RandomDrawsPerKind) {
    struct Case {
        const char* what;
        morvek_assets::misc::Kind kind;
        std::array<uint64_t, 4> draws;  // at updates 10 to 13
    };
    const Case cases[] = {
        // Two draws on every update; the puff's seven and the ring on even ones.
        {"smoke vent", kind::Parameters{{100, 50}}, {2 + 7, 2, 2 + 7, 2}},
        {"smoke vent without spread", kind::Parameters{{0, 0}}, {7, 0, 7, 0}},
        {"smoke vent spread in x only", kind::Parameters{{100, 0}}, {1 + 7, 1, 1 + 7, 1}},
        // Drawn or not, one draw.
        {"lamp", kind::Sprite{0}, {1, 1, 1, 1}},
        {"snowfall", kind::Snowfall{}, {0, 0, 6, 0}},
        // Flames every 16th update (none here) and one draw for the brightness.
        {"sprite fire", kind::Value{4096}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectWorld world;
        world.camera.reference = {kFloorX, -1000, 3000};
        StageProps stage;
        stage.misc.sprites = {{9, 4096}};
        stage.spawn({kFloorX, -1000, -3000}, c.kind);  // behind the eye
        world.place(stage.misc);
        // The update number is passed by hand and starts at 10, so the very first advance can wake
        // the prop, 6000 from the camera, and already counts its draws; no run_to is needed.
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(prop_draws(world, int32_t(10 + k)), c.draws[k]) << 10 + k;
    }
}

TEST(StageProps, SmokeVentPuffsWithinItsSpread) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    world.place(StageProps().spawn({kFloorX, -500, 3000}, kind::Parameters{{100, 50}}).misc);
    random::Random replay = world.random;
    ASSERT_EQ(prop_draws(world, 10), 9u);
    // x is drawn before z, each over twice its spread and then shifted down by it: 100 gives
    // offsets from -100 to 99, 50 gives -50 to 49. Splash and puff share the pair, the splash at
    // the prop's own y and the puff with 2000 added to it.
    const int32_t dx = replay.next() % 200, dz = replay.next() % 100;
    const auto& splash = std::get<effects::splash::Splash>(*world.effects.slots[3]);
    EXPECT_EQ(splash, (effects::splash::Splash{{kFloorX - 100 + dx, -500, 3000 - 50 + dz}, 16384, 8192, 10, 0, 0}));
    const auto& puff = std::get<effects::smoke::Smoke>(*world.effects.slots[1]);
    EXPECT_EQ(puff.position, (V{kFloorX - 100 + dx, 1500, 3000 - 50 + dz}));
}

TEST(StageProps, SnowfallAroundTheCameraTarget) {
    EffectWorld world;
    world.camera.reference = {kFloorX, -1000, 3000};
    world.place(StageProps().spawn({0, 0, 0}, kind::Snowfall{}).misc);
    // Of updates 10 to 13 only 12 emits a flake, so the generator is copied after 11.
    run_to(world, 11);
    random::Random replay = world.random;
    ASSERT_EQ(props_update(world), 6u);
    const int32_t r1 = replay.next(), r2 = replay.next(), r3 = replay.next();
    const int32_t r4 = replay.next(), r5 = replay.next(), r6 = replay.next();
    // The snowfall never sleeps far away: it is placed at the origin.
    const auto& flake = std::get<effects::snow::Snow>(*world.effects.slots[1]);
    // The first three draws make the velocity, the last three the position. Measured from the
    // camera and not from the prop, the flake starts within -3000 to 2999 in x and z and -6000 to
    // -3001 in y; its y speed of 50 to 99 then brings it back toward the camera's height.
    EXPECT_EQ(flake.position, (V{kFloorX + r4 % 6000 - 3000, -1000 + r5 % 3000 - 6000, 3000 + r6 % 6000 - 3000}));
    EXPECT_EQ(flake.velocity, (std::array<int16_t, 3>{int16_t(r1 % 20 - 10), int16_t(r2 % 50 + 50), int16_t(r3 % 20 - 10)}));
    EXPECT_EQ(flake.scale, 4096);
}

TEST(StageProps, LampAndFireSprites) {
    EffectWorld world;
    world.camera.reference = {kFloorX, 0, 3000};
    StageProps stage;
    stage.lamp({0, -800, 4000}, 9, 8192).spawn({0, -800, 5000}, kind::Value{4096});
    world.place(stage.misc);
    run_to(world, 9);
    random::Random replay = world.random;
    world.drawing.bytes = 0;
    // One brightness draw for each sprite, in object order, lamp then fire. Update 10 is not a
    // multiple of 16, so the fire adds no flames and none of their draws.
    ASSERT_EQ(props_update(world), 2u);
    // Only the first component is used, repeated below for a grey: 98 to 157 for the lamp, 100 to
    // 199 for the fire, both within a byte.
    const effects::Colour lamp = {uint8_t(replay.next() % 60 + 98), 0, 0};
    const effects::Colour fire = {uint8_t(replay.next() % 100 + 100), 0, 0};

    ASSERT_EQ(world.effects.billboards.size(), 2u);
    EXPECT_EQ(world.effects.billboards[0],
              (effects::Billboard{std::nullopt, effects::Plain{9, 2}, {0, -800, 4000}, {8192, 8192},
                                  {lamp[0], lamp[0], lamp[0]}, 0}));
    EXPECT_EQ(world.effects.billboards[1],
              (effects::Billboard{std::nullopt, effects::GlowImage{2}, {0, -800, 5000}, {4096, 4096},
                                  {fire[0], fire[0], fire[0]}, 0}));
    // Their draw records go to the props' own list, not the effect table's.
    EXPECT_TRUE(world.effects.drawings.empty());
    ASSERT_EQ(world.props.drawings.size(), 2u);
    // The lamp at view depth 4000: d = 250 - 5, p = 2048 x 300 / 245.
    const effects::Drawing& l = world.props.drawings[0];
    EXPECT_EQ(l.depth, 245);
    EXPECT_EQ(l.scale, (std::array<int32_t, 2>{2507, 2507}));
    // The fire lies at view depth 5000: 5000 / 16 = 312, without the 5 taken off for the lamp, and
    // 4096 x 300 / 1250 = 983, plus 1, gives a scale of 984.
    const effects::Drawing& f = world.props.drawings[1];
    EXPECT_EQ(f.depth, 312);
    EXPECT_EQ(f.scale, (std::array<int32_t, 2>{4096 * 300 / 1250 + 1, 4096 * 300 / 1250 + 1}));
    EXPECT_EQ(world.drawing.bytes, l.bytes() + f.bytes());
    EXPECT_TRUE(world.drawing.far);
}

TEST(StageProps, StoredTablesMustAgreeWithThemselves) {
    EffectWorld world;
    world.place(StageProps().door({0, 0, 0}, 0, 600).lamp({0, 0, 0}, 1, 4096).misc);
    const Misc good = world.props;
    ASSERT_TRUE(good.validate().ok());
    ASSERT_TRUE(codec::decode<Misc>(codec::encode(good)).ok());

    struct Case {
        const char* what;
        std::function<void(Misc&)> damage;
    };
    // Object 0 is the door and object 1 the lamp. Each entry starts from a good table and breaks
    // one rule: the 201 objects, for instance, are filled up with copies of the valid lamp, so
    // only the limit of 200 is exceeded.
    const Case cases[] = {
        {"201 objects", [](Misc& m) { m.objects.resize(201, m.objects[1]); }},
        {"a door row past the leaves", [](Misc& m) { m.objects[0].kind = kind::HingedPrimary{0, 1}; }},
        {"a gate row past the leaves", [](Misc& m) { m.objects[0].kind = kind::HingedAlternate{0, 0}; }},
        {"a lamp with a node", [](Misc& m) { m.objects[1].node = 1; }},
        {"a door without one", [](Misc& m) { m.objects[0].node.reset(); }},
        {"a lamp row past the lamp nodes", [](Misc& m) { m.objects[1].kind = kind::Sprite{1}; }},
        {"a scrolling texture", [](Misc& m) { m.objects[1].kind = kind::ScrollingTexture{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Misc bad = good;
        c.damage(bad);
        EXPECT_FALSE(bad.validate().ok());
        // Encoding takes the damaged table as it is; decoding has to refuse it, so that stored
        // state cannot bring in rows past the leaves or lamp nodes.
        EXPECT_FALSE(codec::decode<Misc>(codec::encode(bad)).ok());
    }
}

TEST(StageProps, ScenesWithoutThePropsModelsFailWithAMessage) {
    const auto stage = StageProps().door({0, 0, 0}, 0, 600).lamp({0, 0, 0}, 1, 4096).misc;
    EffectWorld world;
    world.place(stage);
    run_to(world, 9);
    // The props are still asleep, so the bad index is first met by update 10, which wakes them and
    // has to report it. 999 here and 998 below tell the lamp's failure from the door's.
    world.props.lamp_nodes[0] = 999;
    EXPECT_EQ(world.run_update().error(), "Prop scene model 999 missing");

    EffectWorld door;
    door.place(stage);
    run_to(door, 9);
    door.props.objects[0].node = 998;
    EXPECT_EQ(door.run_update().error(), "Prop scene model 998 missing");
}


// A stage with every prop kind and a snowfall, around the camera.
morvek_assets::misc::Misc every_prop() {
    // Order matters: the 600-update test reads objects[2] as the door and objects[3] as the gate.
    // The scrolling texture takes no object, so the fire after it is object 6 and the ambient
    // sound 7.
    StageProps stage;
    stage.spawn({kFloorX, -200, 3000}, kind::Plain{})
        .spawn({kFloorX, -500, 4000}, kind::Parameters{{100, 60}})
        .door({kFloorX, 0, 5000}, 512, 600)
        .gate({kFloorX, 0, 6000}, 0, 300)
        .spawn({kFloorX, 0, 3000}, kind::Snowfall{})
        .lamp({kFloorX, -800, 4500}, 9, 4096)
        .spawn({0, 0, 0}, kind::ScrollingTexture{{64, 0, 16, 32}, 512, 256, {16, -8}})
        .spawn({kFloorX, -300, 7000}, kind::Value{4096})
        .spawn({kFloorX, 0, 2000}, kind::Triple{2, 15, 45});
    return stage.misc;
}

struct Running {
    EffectWorld world;
    size_t walker = 0;

    Running() {
        world.camera.reference = {kFloorX, -1000, 4000};
        world.camera_target = world.camera.reference;
        world.place(every_prop());
        // Someone walks through the door and the gate.
        walker = world.scene.add(0, {math::kIdentityRotation, {kFloorX, -300, 4000}});
        const size_t s = *world.collision.insert(world.scene, walker);
        world.collision.slots[s].owner = collision::owner::Actor{1};
        world.collision.slots[s].extent = {100, 300, 100};
    }
    void run(uint32_t until) {
        while (world.update < until) {
            scene::Model& m = world.scene.models[walker];
            // The place depends on the update number alone, so a restored run walks the same path
            // without any extra saved state. z runs from 4000 to 6990 and starts over every 300
            // updates, reaching the door's 5000 at count 100 and the gate's 6000 at 200.
            m.set_local({math::kIdentityRotation, {kFloorX, -300, 4000 + int32_t(world.update % 300) * 10}});
            ASSERT_TRUE(world.run_update().ok()) << world.update;
        }
    }
    // Joins the encoded parts in a fixed order for one comparison. The update count is not among
    // them, so both sides must have run to the same update.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (const auto& part : {codec::encode(world.props), codec::encode(world.effects), codec::encode(world.random),
                                 codec::encode(world.scene), codec::encode(world.collision), codec::encode(world.cursor),
                                 codec::encode(world.drawing)})
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }
};

TEST(StageProps, SixHundredUpdatesAreTheSameTwiceAndAfterARestore) {
    Running first, second;
    first.run(600);
    second.run(600);
    EXPECT_EQ(first.bytes(), second.bytes());
    // Guards against two idle runs comparing equal.
    EXPECT_GT(first.world.random.calls, 1000u);
    // Something of every kind happened.
    EXPECT_NE(first.world.props.objects[2].angle, 0);
    EXPECT_EQ(first.world.props.objects[3].state, 2);

    Running saved;
    saved.run(300);
    Running restored;
    // A new Running already has the same camera and walker index; the parts that change while
    // running are replaced by those saved at update 300.
    restored.world.props = *codec::decode<Misc>(codec::encode(saved.world.props));
    restored.world.effects = *codec::decode<effects::Effects>(codec::encode(saved.world.effects));
    restored.world.random = *codec::decode<random::Random>(codec::encode(saved.world.random));
    restored.world.scene = *codec::decode<scene::Scene>(codec::encode(saved.world.scene));
    restored.world.collision = *codec::decode<collision::Collision>(codec::encode(saved.world.collision));
    restored.world.cursor = *codec::decode<terrain::Cursor>(codec::encode(saved.world.cursor));
    restored.world.drawing = *codec::decode<drawing::Drawing>(codec::encode(saved.world.drawing));
    // Copied by hand, as bytes() has no part for it. Left at 0, the loop would run 600 more
    // updates instead of 300 and put the walker elsewhere.
    restored.world.update = saved.world.update;
    saved.run(600);
    restored.run(600);
    EXPECT_EQ(saved.bytes(), restored.bytes());
    // Matching the unbroken run as well shows that encoding at update 300 left the saved world
    // undisturbed.
    EXPECT_EQ(saved.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::misc
