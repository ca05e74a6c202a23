/*
 * Tests the part of a frame that comes after movement: which actors are on screen and advance
 * their motion, where their feet and heads go, which attack contacts are live, and how weapon
 * ribbons and effects are sampled. The tests place an actor by moving the camera instead of the
 * actor, then compare the world before and after one call. The last test runs these calls in frame
 * order, activation, animation, ribbons, effects and mission, and demands the same bytes from
 * repeated runs and from one resumed after saving. Random draws are counted throughout, since one
 * extra draw would shift each later one.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/morvek2/collision.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "core/visibility.h"
#include "tests/support/acm_writer.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::activation_world;
using morvek_test::ControlWorld;
using morvek_test::kFirstPlacedGuard;
using V = math::Vector3<int32_t>;

// The first guard in the list given to `activation_world`; later guards follow at kGuard + 1 and
// so on.
constexpr size_t kGuard = kFirstPlacedGuard;
// The projection distance: a point this deep lands on screen where it lies.
constexpr int32_t kScreenDepth = 300;

V node_position(World& world, size_t node) { return world.scene.world(node).value().translation; }

// The camera moved so that the guard's first joint lies at `at` in view space.
void view_joint_at(ControlWorld& w, size_t slot, const V& at) {
    // The joint's place is read from the scene, so the actor's pose must be published before it is
    // looked up.
    ASSERT_TRUE(w.world.publish(slot, w.assets).ok());
    const V joint = node_position(w.world, w.world.instances[slot].rig.joints[0]);
    // Without rotation, view space is world space plus a translation, so subtracting the joint
    // from the wanted point is enough. A joint at (0, -900, -3000) wanted at (0, 0, 2000) would
    // need the translation (0, 900, 5000).
    w.world.camera.view = math::Matrix{math::kIdentityRotation, {at.x - joint.x, at.y - joint.y, at.z - joint.z}};
}

TEST(Morvek2WorldAnimation, OnScreenWithinTheBoundsAndTheDepth) {
    struct Case {
        const char* name;
        V at;  // the first joint in view space
        actor::State state;
        bool visible;
        bool advanced;
    };
    // The screen bounds are inclusive: at depth 300, x 320 and y 240 are seen, and 321 or 241 are
    // not. Depth is judged in sixteenths: 8000 / 16 = 500 passes and 8016 / 16 = 501 fails.
    // Special, attacking, hurt and dead actors keep advancing their motion unseen, while normal
    // and ready ones stop.
    const Case cases[] = {
        {"corner", {320, 240, kScreenDepth}, actor::State::Normal, true, true},
        {"other corner", {-320, -240, kScreenDepth}, actor::State::Normal, true, true},
        {"one right", {321, 0, kScreenDepth}, actor::State::Normal, false, false},
        {"one down", {0, 241, kScreenDepth}, actor::State::Normal, false, false},
        {"behind", {0, 0, -kScreenDepth}, actor::State::Normal, false, false},
        {"beyond a sixteenth of the view", {0, 0, 8016}, actor::State::Normal, false, false},
        {"within it", {0, 0, 8000}, actor::State::Normal, true, true},
        {"far but special", {0, 0, 9000}, actor::State::Special, false, true},
        {"far but attacking", {0, 0, 9000}, actor::State::Attack, false, true},
        {"far but hurt", {0, 0, 9000}, actor::State::Hurt, false, true},
        {"far but dead", {0, 0, 9000}, actor::State::Dead, false, true},
        {"far and ready", {0, 0, 9000}, actor::State::Ready, false, false},
    };
    for (const Case& c : cases) {
        ControlWorld w = activation_world({{0, 0, -3000}});
        actor::Actor& guard = w.world.agents[kGuard].actor;
        guard.state = c.state;
        // A row that expects the actor unseen starts with the flag set, so leaving the flag
        // untouched would fail the test.
        guard.flags |= activation::kOnScreen * !c.visible;  // cleared when it is not seen
        view_joint_at(w, kGuard, c.at);
        const motion::Motion before = guard.motion;
        // Taken before the call, because the feet are judged by whether they changed and not by
        // their position.
        const Foot foot = w.world.instances[kGuard].feet[0];
        ASSERT_TRUE(w.world.animate_actor(kGuard, w.assets).ok()) << c.name;
        EXPECT_EQ(bool(guard.flags & activation::kOnScreen), c.visible) << c.name;
        EXPECT_EQ(guard.motion != before, c.advanced) << c.name;
        // What is not seen stops before its feet.
        EXPECT_EQ(w.world.instances[kGuard].feet[0] != foot, c.visible) << c.name;
    }
}

TEST(Morvek2WorldAnimation, AllActiveAdvancesTheUnseenAndSleepersStay) {
    ControlWorld w = activation_world({{0, 0, -3000}});
    view_joint_at(w, kGuard, {0, 0, -kScreenDepth});
    // Unlike the attacking or hurt states, which advance only the motion of an unseen actor, this
    // switch also lets its feet be sampled.
    w.world.keep_all_active = true;
    actor::Actor& guard = w.world.agents[kGuard].actor;
    const motion::Motion before = guard.motion;
    ASSERT_TRUE(w.world.animate_actor(kGuard, w.assets).ok());
    EXPECT_NE(guard.motion, before);
    EXPECT_FALSE(guard.flags & activation::kOnScreen);
    EXPECT_NE(w.world.instances[kGuard].feet[0], Foot{});

    // An inactive actor is left alone, its root node too.
    ControlWorld asleep = activation_world({{0, 0, -3000}});
    asleep.world.agents[kGuard].actor.flags |= activation::kInactive;
    // Moves the actor away from its published root node. Had the call published the pose anyway,
    // the scene would differ from the copy below.
    asleep.world.agents[kGuard].actor.position = {5, 5, 5};
    const World untouched = asleep.world;
    ASSERT_TRUE(asleep.world.animate_actor(kGuard, asleep.assets).ok());
    EXPECT_EQ(asleep.world, untouched);
    EXPECT_EQ(asleep.world.animate_actor(9, asleep.assets).error(), "Missing Morvek 2 actor");
}

TEST(Morvek2WorldAnimation, ThePlayersTravelCountsEffort) {
    ControlWorld w = activation_world({});
    actor::Actor& hero = w.world.agents[0].actor;
    // Travel goes 1990 + 30 = 2020, which is one full step of 2000 with 20 left over. Effort gains
    // that step and the 7 - 5 = 2 motion changes: 65534 + 3 = 65537, which wraps at 65536 to 1.
    w.world.travel = 1990;
    w.world.effort = 65534;
    hero.changes = 7;
    w.world.instances[0].motion_mark = 5;
    hero.velocity = {0, 0, 30};
    ASSERT_TRUE(w.world.animate_actor(0, w.assets).ok());
    // Two motion changes and one step of 2,000, wrapping.
    EXPECT_EQ(w.world.effort, 1);
    EXPECT_EQ(w.world.travel, 20);
    EXPECT_EQ(w.world.instances[0].motion_mark, 7);
    // The player is always on screen, wherever the camera looks.
    EXPECT_TRUE(hero.flags & activation::kOnScreen);

    // Set again so that this call also adds 30, whatever the first one left in the velocity. The
    // motion mark already equals the changes and 50 is short of 2000, so effort stays at 1.
    hero.velocity = {0, 0, 30};
    ASSERT_TRUE(w.world.animate_actor(0, w.assets).ok());
    EXPECT_EQ(w.world.effort, 1);
    EXPECT_EQ(w.world.travel, 50);
}

TEST(Morvek2WorldAnimation, FeetFromTheirNodes) {
    struct Case {
        const char* name;
        int16_t kind;
        actor::State state;
        size_t joints;  // the rig cut to this many
        size_t second;  // the second foot's node; 0 for feet left as they were
        std::string error;
    };
    // The first foot is node 8, the second node 14, or node 11 for kind 26 and for swimmers. Nine
    // nodes therefore reach the first foot but not the second and give an error, while seven give
    // neither feet nor error. Twelve nodes are just enough when the second foot is node 11.
    const Case cases[] = {
        {"guard", morvek_test::kControlGuard, actor::State::Normal, 15, 14, ""},
        {"short-legged kind", 26, actor::State::Normal, 15, 11, ""},
        {"swimmer", morvek_test::kControlGuard, actor::State::Swimming, 15, 11, ""},
        {"no last node", morvek_test::kControlGuard, actor::State::Normal, 14, 0, "Missing Morvek 2 foot joint"},
        {"short-legged with twelve nodes", 26, actor::State::Normal, 12, 11, ""},
        {"nine nodes", morvek_test::kControlGuard, actor::State::Normal, 9, 0, "Missing Morvek 2 foot joint"},
        // Fewer than nine nodes have no feet to sample.
        {"seven nodes", morvek_test::kControlGuard, actor::State::Normal, 7, 0, ""},
        {"kind 0x75", 0x75, actor::State::Normal, 15, 0, ""},
    };
    for (const Case& c : cases) {
        ControlWorld w = activation_world({{0, 0, -3000}});
        actor::Actor& guard = w.world.agents[kGuard].actor;
        guard.kind = c.kind;
        guard.state = c.state;
        Instance& instance = w.world.instances[kGuard];
        // Cut before the pose is published and viewed, so that both work on the shortened rig.
        instance.rig.joints.resize(c.joints);
        view_joint_at(w, kGuard, {0, 0, 2000});
        const Status s = w.world.animate_actor(kGuard, w.assets);
        if (!c.error.empty()) {
            EXPECT_EQ(s.error(), c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(s.ok()) << c.name << ": " << s.error();
        // Feet are sampled only for an actor that is seen. Without this check the rows that expect
        // untouched feet could pass merely because the guard was off screen.
        ASSERT_TRUE(guard.flags & activation::kOnScreen) << c.name;
        if (c.second == 0) {
            EXPECT_EQ(instance.feet[0], Foot{}) << c.name;
            EXPECT_EQ(instance.feet[1], Foot{}) << c.name;
            continue;
        }
        // Read after the call, so the expected feet come from the pose that was just published.
        // The 0 is the floor found beneath them.
        const Foot left{node_position(w.world, instance.rig.joints[8]), 0};
        const Foot right{node_position(w.world, instance.rig.joints[c.second]), 0};
        EXPECT_EQ(instance.feet[0], left) << c.name;
        EXPECT_EQ(instance.feet[1], right) << c.name;
    }
}

TEST(Morvek2WorldAnimation, TheFloorIsLookedForFromTheFootOrTheWaterLine) {
    // Two floors over the guard: one at -800 and one at 0. The first foot
    // node stands between them, so the floor found tells where the search
    // started: 500 above the node on ground, at the node on a water bed, 400
    // above the water line in shallow water.
    struct Case {
        const char* name;
        uint16_t material;
        int32_t water_line;
        int32_t floor;
    };
    // Smaller y is higher. The high line starts the search at -600 - 400 = -1000, above the upper
    // floor, and finds -800; the low one starts at 200 - 400 = -200, already beneath it, and finds
    // 0. The first two rows have water lines that would give the opposite floor, which shows that
    // the line is ignored there.
    const Case cases[] = {
        {"ground", morvek_test::kPlainFloor, 0, -800},
        {"water bed", morvek_test::kEnclosed, -5000, 0},
        {"shallow water, line high", morvek_test::kWater, -600, -800},
        {"shallow water, line low", morvek_test::kWater, 200, 0},
    };
    for (const Case& c : cases) {
        ControlWorld w = activation_world({{0, 0, -3000}});
        // The node heights are given in tens: -80 is the floor at -800.
        w.world.stage_collision = morvek_test::stage_grid(
            {.x = -600,
             .z = -600,
             .cell_size = 1200,
             .cells = {{morvek_test::flat_node(-600, -600, 600, 600, -80, morvek_test::kPlainFloor),
                        morvek_test::flat_node(-600, -600, 600, 600, 0, morvek_test::kPlainFloor)}}});
        actor::Actor& guard = w.world.agents[kGuard].actor;
        guard.terrain.material = c.material;
        w.world.water.surface = c.water_line;
        view_joint_at(w, kGuard, {0, 0, 2000});
        ASSERT_TRUE(w.world.animate_actor(kGuard, w.assets).ok()) << c.name;
        const Foot& foot = w.world.instances[kGuard].feet[0];
        // These two checks hold the test's premise: the node is below the upper floor, and 500
        // above the node is over it. If a changed pose broke that, the found floor would no longer
        // tell where the search began.
        ASSERT_GT(foot.position.y, -800) << c.name;
        ASSERT_LT(foot.position.y - 500, -800) << c.name;
        EXPECT_EQ(foot.floor, c.floor) << c.name << " from a node at " << foot.position.y;
    }
}

// --- Head ------------------------------------------------------------------

// The player at the origin facing `facing` with a still pose, tracking the
// guard at `at`, which is on screen.
ControlWorld tracking_world(int16_t facing, const V& at) {
    ControlWorld w = activation_world({at});
    actor::Actor& hero = w.world.agents[0].actor;
    hero.rotation.y = facing;
    // The first two joints add to the facing, so they must be zero for `facing` alone to decide
    // the yaw.
    for (auto& r : hero.motion.pose.rotations) r = {};
    // Needed for the head to turn, since a tracked actor that is off screen is dropped.
    w.world.agents[kGuard].actor.flags |= activation::kOnScreen;
    w.world.tracking = kGuard;
    return w;
}

TEST(Morvek2WorldHead, TurnsWithinReachAndClamps) {
    const math::Math& math = morvek_test::ControlWorld::create().assets.resources.math;
    // The guard straight down -z: its bearing from the origin.
    const int16_t bearing = math.atan2(0, -2000).value();
    struct Case {
        const char* name;
        int32_t yaw_difference;  // bearing minus facing
        int32_t above;           // how far the guard stands above the player
        std::optional<V> head;   // none: unchanged
    };
    // Yaw follows the difference up to 900 either way: 300 stays 300 and 1799 becomes 900. From
    // 1800 on the head is left alone. Pitch is half the height difference, negative upwards, and
    // kept between -500 and 100: 150 above gives -75, 1200 above would give -600 and stops at
    // -500, and 300 below would give 150 and stops at 100.
    const Case cases[] = {
        {"just within reach", 1799, 0, V{0, 900, 0}},
        {"just within reach the other way", -1799, 0, V{0, -900, 0}},
        {"at the reach", 1800, 0, std::nullopt},
        {"at the reach the other way", -1800, 0, std::nullopt},
        {"small turn", 300, 0, V{0, 300, 0}},
        {"far above", 0, 1200, V{-500, 0, 0}},
        {"below", 0, -300, V{100, 0, 0}},
        {"a little above", 0, 150, V{-75, 0, 0}},
        {"one above: half is nothing", 0, 1, V{0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The mask brings the facing into 0 to 4095, and the height is negated because up is
        // negative y.
        ControlWorld w = tracking_world(int16_t((bearing - c.yaw_difference) & 4095), {0, -c.above, -2000});
        actor::Actor& hero = w.world.agents[0].actor;
        const motion::Pose pose = hero.motion.pose;
        ASSERT_TRUE(w.world.turn_head(0, math).ok()) << c.name;
        // Out of reach means that no override is made at all, which differs from an override of
        // zero angles.
        if (!c.head) {
            EXPECT_TRUE(hero.joint_overrides.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(hero.joint_overrides.size(), 3u) << c.name;
        const auto& head = hero.joint_overrides[actor::kHeadJoint];
        EXPECT_EQ((V{head.x, head.y, head.z}), *c.head) << c.name;
        // The pose keeps the motion's angles; the scene gets the turned head.
        EXPECT_EQ(hero.motion.pose, pose) << c.name;
        motion::Pose turned = pose;
        turned.rotations[actor::kHeadJoint] = head;
        // The copy is taken after the head was turned. Publishing the turned pose onto it again
        // must change nothing, which proves that the scene already holds the override.
        scene::Scene expected = w.world.scene;
        ASSERT_TRUE(turned.publish(expected, w.world.instances[0].rig.joints, math, 1u << 2, 3).ok());
        EXPECT_EQ(w.world.scene, expected) << c.name;
    }
}

TEST(Morvek2WorldHead, TheFirstTwoJointsCountInTheFacing) {
    const math::Math& math = morvek_test::ControlWorld::create().assets.resources.math;
    const int16_t bearing = math.atan2(0, -2000).value();
    ControlWorld w = tracking_world(int16_t((bearing - 1799) & 4095), {0, 0, -2000});
    actor::Actor& hero = w.world.agents[0].actor;
    // The two joints turn the body by 1200 in all, which leaves 1799 - 1200 = 599 for the head. If
    // they were ignored, the result would be the clamped 900.
    hero.motion.pose.rotations[0].y = 1000;
    hero.motion.pose.rotations[1].y = 200;
    ASSERT_TRUE(w.world.turn_head(0, math).ok());
    EXPECT_EQ(hero.joint_overrides.at(actor::kHeadJoint).y, 599);
}

TEST(Morvek2WorldHead, ALostTargetResetsTheHead) {
    const math::Math& math = morvek_test::ControlWorld::create().assets.resources.math;
    struct Case {
        const char* name;
        void (*lose)(World&);
    };
    const Case cases[] = {
        {"corpse", [](World& w) { w.agents[kGuard].actor.motion.loops = activation::kCorpseMarker; }},
        {"off screen", [](World& w) { w.agents[kGuard].actor.flags &= ~activation::kOnScreen; }},
    };
    for (const Case& c : cases) {
        // The target is 1200 above the player, so a head that still followed it could not end at
        // zero pitch.
        ControlWorld w = tracking_world(0, {0, -1200, -2000});
        actor::Actor& hero = w.world.agents[0].actor;
        // Angles already in place on three joints: only the head's entry may be reset, and the
        // first must keep its values.
        hero.joint_overrides = {{1, 2, 3}, {4, 5, 6}, {-500, 700, 0}};
        c.lose(w.world);
        ASSERT_TRUE(w.world.turn_head(0, math).ok()) << c.name;
        EXPECT_EQ(hero.joint_overrides[actor::kHeadJoint], (math::Vector3<int16_t>{})) << c.name;
        EXPECT_EQ(hero.joint_overrides[0], (math::Vector3<int16_t>{1, 2, 3})) << c.name;
        EXPECT_FALSE(w.world.tracking) << c.name;
    }

    // A tracked slot past the actors does nothing.
    ControlWorld stale = tracking_world(0, {0, 0, -2000});
    // Unlike a lost target, a slot that does not exist leaves everything as it was, even the
    // tracking value itself.
    stale.world.tracking = 8;
    const World before = stale.world;
    ASSERT_TRUE(stale.world.turn_head(0, math).ok());
    EXPECT_EQ(stale.world, before);
}

TEST(Morvek2WorldHead, WhoTheHeadFollows) {
    const math::Math& math = morvek_test::ControlWorld::create().assets.resources.math;
    struct Case {
        const char* name;
        size_t slot;
        actor::State state;
        int16_t action;
        bool turns;
    };
    // The player tracks the guard in the free states; otherwise, like the
    // guard itself, it follows its own fighting target, which here is none.
    const Case cases[] = {
        {"player walking", 0, actor::State::Normal, 0x0003, true},
        {"player ready", 0, actor::State::Ready, 0x0100, true},
        {"player on a ledge", 0, actor::State::Ledge, 0x0400, true},
        {"player attacking", 0, actor::State::Attack, 0x0910, true},
        {"player in a framed kill", 0, actor::State::Attack, 2336, false},
        {"player crouched", 0, actor::State::Crouched, 0x0200, false},
        {"player hurt", 0, actor::State::Hurt, 0x0A00, false},
    };
    const int16_t bearing = math.atan2(0, -2000).value();
    for (const Case& c : cases) {
        // The player faces the guard exactly, so yaw would be 0, but the guard stands 1200 higher.
        // Any following therefore shows as an override.
        ControlWorld w = tracking_world(bearing, {0, -1200, -2000});
        actor::Actor& hero = w.world.agents[0].actor;
        hero.state = c.state;
        hero.motion.action = c.action;
        ASSERT_TRUE(w.world.turn_head(c.slot, math).ok()) << c.name;
        EXPECT_EQ(!hero.joint_overrides.empty(), c.turns) << c.name;
    }

    // A guard fighting the player follows it.
    ControlWorld w = tracking_world(0, {0, -1200, -2000});
    actor::Actor& guard = w.world.agents[kGuard].actor;
    guard.flags = 0x2;
    guard.state = actor::State::Ready;
    // A guard follows its own fighting target; `tracking` belongs to the player and is not what
    // turns this head.
    guard.target = 0;
    for (auto& r : guard.motion.pose.rotations) r = {};
    guard.rotation.y = math.atan2(0, 2000).value();
    ASSERT_TRUE(w.world.turn_head(kGuard, math).ok());
    ASSERT_EQ(guard.joint_overrides.size(), 3u);
    // Seen from the guard the player is straight ahead and 1200 lower. Half of that is 600, which
    // the downward limit cuts to 100.
    EXPECT_EQ(guard.joint_overrides[actor::kHeadJoint], (math::Vector3<int16_t>{100, 0, 0}));
}

// --- Attack contacts and ribbons ------------------------------------------------

TEST(Morvek2WorldAttack, SlotsOfClearBitsAreSuspended) {
    ControlWorld w = activation_world({{0, 0, -3000}});
    World& world = w.world;
    const rig::Rig& rig = world.instances[kGuard].rig;
    // First with nothing striking, which the table remembers: the slots
    // placed after it still get their refresh.
    world.sync_attack_contacts(kGuard);
    for (const size_t joint : {3, 5, 33 % 15}) {
        collision::Slot* slot = world.collision.insert(rig.joints[joint]).value();
        slot->owner = kGuard;
        slot->flags = collision::kStriking;
    }
    // Bit n stands for joint n. With only bit 3 set, the slot on joint 5 is frozen but keeps its
    // striking flag, so it can be taken up again when its bit returns.
    world.agents[kGuard].actor.attack.contacts = 1u << 3;
    world.sync_attack_contacts(kGuard);
    EXPECT_EQ(world.collision.get(rig.joints[3])->flags, collision::kStriking);
    EXPECT_EQ(world.collision.get(rig.joints[5])->flags, collision::kStriking | collision::kFrozen);
    // The body slot is no attack slot.
    EXPECT_EQ(world.collision.get(rig.joints[0])->flags & collision::kFrozen, 0);
    world.sync_attack_contacts(12);  // no such actor: nothing happens
}

// A guard swinging on screen with a running ribbon on trail slot 1 of the
// weapon row `row` (the blade on joint 11, appended to the weapons).
struct Swing {
    ControlWorld w;
    size_t row = 0;

    // Order matters here: the weapon row must be known before the ribbon names it, and the view
    // must be set before anything is projected.
    explicit Swing(const std::vector<V>& guards = {{0, 0, -3000}}) : w(activation_world(guards)) {
        actor::Actor& guard = w.world.agents[kGuard].actor;
        auto& weapons = w.assets.resources.weapons;
        const auto* definition = w.assets.resources.registry.actor(guard.definition_kind());
        morvek_assets::morvek2::weapons::Part blade;
        // Takes the id of the weapon that the guard's definition carries. A row with another id is
        // not sampled for this guard.
        blade.id = definition->weapon();
        blade.joint = 11;
        blade.vector_a = {0, 0, 0};
        blade.vector_b = {0, -400, 50};
        // Read before the append, so it is the index the new part is about to get.
        row = weapons.parts.size();
        weapons.parts.push_back(blade);
        guard.state = actor::State::Attack;
        guard.flags |= actor::kWeaponDrawn | activation::kOnScreen;
        // Bit 1 is set, matching trail slot 1 in the ribbon's source below.
        guard.attack.trails = 0x2;
        // Moves the guard at z -3000 to a depth of about 1000, in front of the camera, so the
        // samples have a positive depth.
        w.world.camera.view = math::Matrix{math::kIdentityRotation, {0, 0, 4000}};
        effects::ribbon::Ribbon ribbon;
        ribbon.source = effects::ribbon::source::Weapon{kGuard, 1, row};
        ribbon.interval = 4;
        // The projectile's ribbon has to go in first, because the two accessors below find the
        // ribbons by position, 0 for this one and 1 for the weapon's.
        w.world.effects.effects.push_back(effects::ribbon::Ribbon{});  // a projectile's, left alone
        std::get<effects::ribbon::Ribbon>(w.world.effects.effects.back()).source =
            effects::ribbon::source::Projectile{kGuard};
        std::get<effects::ribbon::Ribbon>(w.world.effects.effects.back()).interval = 2;
        w.world.effects.effects.push_back(ribbon);
        // The test macros that end a test return from the function, which a constructor does not
        // allow, so a failure here ends the program.
        if (!w.world.publish(kGuard, w.assets).ok()) std::abort();
    }
    // Looks the ribbon up anew on each call; a kept reference would dangle if the effects vector
    // grew or the world were replaced.
    effects::ribbon::Ribbon& ribbon() { return std::get<effects::ribbon::Ribbon>(w.world.effects.effects[1]); }
    const effects::ribbon::Ribbon& projectile() {
        return std::get<effects::ribbon::Ribbon>(w.world.effects.effects[0]);
    }
};

TEST(Morvek2WorldRibbons, TheRingHoldsFifteenThenMovesItsTail) {
    Swing swing;
    World& world = swing.w.world;
    const effects::ribbon::Ribbon projectile = swing.projectile();
    struct Expect {
        size_t samples, head, tail, count;
    };
    // `head` is the next slot to write in a ring of 16, and one slot stays free. The 16th sample
    // goes into slot 15, takes head round to 0 and pushes tail to 1, so the count stays at 15.
    const Expect steps[] = {{1, 1, 0, 1}, {14, 14, 0, 14}, {15, 15, 0, 15}, {16, 0, 1, 15}, {17, 1, 2, 15}};
    size_t taken = 0;
    for (const Expect& e : steps) {
        // `taken` carries over between steps, so `samples` is the total since the start and not
        // the number added.
        for (; taken < e.samples; ++taken) ASSERT_TRUE(world.sample_weapon_ribbons(swing.w.assets).ok());
        EXPECT_EQ(swing.ribbon().head, e.head) << e.samples;
        EXPECT_EQ(swing.ribbon().tail, e.tail) << e.samples;
        EXPECT_EQ(swing.ribbon().count, e.count) << e.samples;
    }
    EXPECT_EQ(swing.ribbon().interval, 4);
    EXPECT_EQ(swing.projectile(), projectile);

    // Each sample: the blade's two ends through its joint and the camera.
    const math::Matrix through = math::Matrix::compose(
        world.camera.view, world.scene.world(world.instances[kGuard].rig.joints[11]).value());
    const auto base = ::morvek_core::visibility::project(through, {0, 0, 0});
    const auto tip = ::morvek_core::visibility::project(through, {0, -400, 50});
    effects::ribbon::Sample expected;
    expected.ends = {{{base.screen_x(), base.screen_y()}, {tip.screen_x(), tip.screen_y()}}};
    // The depth is kept in sixteenths, cut to a whole number.
    expected.depth = int32_t(tip.sz / 16);
    // After 17 samples slot 0 has been written twice. The guard and the camera stand still in
    // between, so both writes hold the same values.
    EXPECT_EQ(swing.ribbon().samples[0], expected);
    // Guards against an empty match: both ends at one point, or a depth of 0, would also be equal
    // if the projection had failed alike on both sides.
    EXPECT_NE(expected.ends[0], expected.ends[1]);
    EXPECT_GT(expected.depth, 0);
}

TEST(Morvek2WorldRibbons, StopsAndPauses) {
    struct Case {
        const char* name;
        void (*change)(Swing&);
        bool stops;
        bool samples;
    };
    // A stopped ribbon has its interval set to 0 and does not start again by itself. A paused one
    // keeps its interval of 4 and merely takes no sample, so it goes on when the guard is seen,
    // attacks or draws the weapon again.
    const Case cases[] = {
        {"swinging", [](Swing&) {}, false, true},
        {"trail bit clear", [](Swing& s) { s.w.world.agents[kGuard].actor.attack.trails = 0x1; }, true, false},
        {"asleep", [](Swing& s) { s.w.world.agents[kGuard].actor.flags |= activation::kInactive; }, true, false},
        {"actor gone",
         [](Swing& s) {
             // Slot 7 lies past the actors of this world.
             std::get<effects::ribbon::source::Weapon>(s.ribbon().source).actor = 7;
         },
         true, false},
        {"off screen", [](Swing& s) { s.w.world.agents[kGuard].actor.flags &= ~activation::kOnScreen; }, false,
         false},
        {"not attacking", [](Swing& s) { s.w.world.agents[kGuard].actor.state = actor::State::Ready; }, false, false},
        {"weapon put away", [](Swing& s) { s.w.world.agents[kGuard].actor.flags &= ~actor::kWeaponDrawn; }, false,
         false},
        {"another weapon's row",
         [](Swing& s) { s.w.assets.resources.weapons.parts[s.row].id = int16_t(s.w.assets.resources.weapons.parts[s.row].id + 1); },
         false, false},
        {"already stopped", [](Swing& s) { s.ribbon().interval = 0; }, true, false},
    };
    for (const Case& c : cases) {
        Swing swing;
        c.change(swing);
        ASSERT_TRUE(swing.w.world.sample_weapon_ribbons(swing.w.assets).ok()) << c.name;
        EXPECT_EQ(swing.ribbon().interval == 0, c.stops) << c.name;
        EXPECT_EQ(swing.ribbon().count, c.samples ? 1 : 0) << c.name;
    }

    Swing missing;
    // The rig has 15 joints, so joint 20 cannot be found. That is reported as an error and neither
    // stops nor pauses the ribbon quietly.
    missing.w.assets.resources.weapons.parts[missing.row].joint = 20;
    EXPECT_EQ(missing.w.world.sample_weapon_ribbons(missing.w.assets).error(), "Missing Morvek 2 weapon joint");
}

// The draws of one `update_effects` over dry ground: its own one, then, when
// that leaves the seed's bits 16 to 19 clear, the ambient ripple's first
// draw and, unless its low two bits are clear, its two moves.
uint64_t effects_draws(random::Random random) {
    // Works on a copy of the generator passed by value, so predicting the draws does not use them
    // up in the world.
    random.next();
    // Tests four bits, so about one frame in sixteen tries a ripple. The totals include the
    // frame's own draw: 2 is that one and the ripple's first, 4 adds the two moves.
    if ((random.seed & 0xF0000u) != 0) return 1;
    return (random.next() & 3) != 0 ? 4 : 2;
}

TEST(Morvek2WorldEffects, OneDrawEachFrame) {
    ControlWorld w = activation_world({});
    size_t ripples = 0;
    for (uint64_t frame = 1; frame <= 40; ++frame) {
        const uint64_t before = w.world.random.calls;
        // Has to be worked out before the update, while the generator still stands where the
        // update will start.
        const uint64_t draws = effects_draws(w.world.random);
        ripples += draws > 1;
        const auto effects = w.world.update_effects(w.assets);
        ASSERT_TRUE(effects.ok()) << effects.error();
        EXPECT_EQ(w.world.random.calls, before + draws) << frame;
        EXPECT_TRUE(w.world.effects.effects.empty()) << "no ripple starts on dry ground";
    }
    EXPECT_GT(ripples, 0u) << "the run tries a ripple";
    // 40 frames' own draws and the ripple tries of frames 6 and 35, whose
    // first draws have clear low bits (no moves).
    EXPECT_EQ(w.world.random.calls, 40u + 1 + 1);
}

// --- Whole frames --------------------------------------------------------------

// The posing part of one frame along a fixed eye path, the player walking
// along x: each call's draws are counted against the named ones (the effects'
// own and its ripple tries, none elsewhere in a playing mission).
void frame(ControlWorld& w, uint32_t n) {
    World& world = w.world;
    actor::Actor& hero = world.agents[0].actor;
    // The same 40 along x is added to the position by hand, since no movement code runs in this
    // frame. The z part changes from frame to frame, so the travel is not uniform.
    hero.velocity = {40, 0, int16_t(n % 5)};
    hero.position.x += 40;
    if (n % 7 == 0) ++hero.changes;
    // Over 300 frames the eye goes from x -9000 to 8940 and the look point swings from 450 behind
    // it to 440 ahead, which takes guards in and out of view and range.
    const V eye{int32_t(n) * 60 - 9000, -400, 2000};
    const V look{eye.x + int32_t(n % 90) * 10 - 450, 0, eye.z - 1000};
    const uint64_t calls = world.random.calls;
    ASSERT_TRUE(world.update_activation(eye, look, 6, w.assets).ok()) << n;
    for (size_t slot = 0; slot < world.agents.size(); ++slot)
        ASSERT_TRUE(world.animate_actor(slot, w.assets).ok()) << n << " " << slot;
    ASSERT_TRUE(world.sample_weapon_ribbons(w.assets).ok()) << n;
    // Activation, animation and ribbons together must draw nothing. The prediction on the next
    // line also depends on it, as it starts from the generator's present state.
    ASSERT_EQ(world.random.calls, calls) << n;
    const uint64_t effects = effects_draws(world.random);
    ASSERT_TRUE(world.update_effects(w.assets).ok()) << n;
    ASSERT_EQ(world.random.calls, calls + effects) << n;
    const auto sound = world.advance_mission(w.assets);
    ASSERT_TRUE(sound.ok()) << n << " " << sound.error();
    // Compared with the same total as after the effects, so advancing the mission must not draw
    // either.
    ASSERT_EQ(world.random.calls, calls + effects) << n;
    ++world.tick;
}

Swing frames_world() {
    Swing swing({{0, 0, -3000}, {-9000, 0, -1000}, {4000, 0, -9500}, {6000, -200, -13000}, {-3000, 0, -21000},
                 {12500, 0, -2000}, {2000, 0, -4000}, {-8200, 0, 3000}});
    World& world = swing.w.world;
    // One corpse among the guards, and a tracked guard that is another one, so both paths run
    // within the same frames.
    world.agents[kGuard + 2].actor.health = 0;
    world.agents[kGuard + 2].actor.motion.loops = activation::kCorpseMarker;
    world.tracking = kGuard + 1;
    // Comes last, so that the first sleepers are chosen from the finished world.
    world.initialize_activation(swing.w.assets.resources.math);
    return swing;
}

std::vector<bool> sleepers(const World& world) {
    std::vector<bool> asleep;
    for (const auto& agent : world.agents) asleep.push_back((agent.actor.flags & activation::kInactive) != 0);
    return asleep;
}

TEST(Morvek2WorldFrames, ThreeHundredFramesRepeatAndResume) {
    Swing first = frames_world();
    const std::vector<bool> at_start = sleepers(first.w.world);
    // A fatal failure inside `frame` leaves only that function; this wrapper passes it on and ends
    // the test instead of running on from a broken frame.
    for (uint32_t n = 0; n < 300; ++n) ASSERT_NO_FATAL_FAILURE(frame(first.w, n));
    Swing second = frames_world();
    Swing resumed = frames_world();
    for (uint32_t n = 0; n < 100; ++n) {
        ASSERT_NO_FATAL_FAILURE(frame(second.w, n));
        ASSERT_NO_FATAL_FAILURE(frame(resumed.w, n));
    }
    // One run is saved and loaded again after 100 frames. Only the world is replaced and the
    // assets stay, so whatever later frames depend on has to survive the encoding.
    auto decoded = morvek_assets::codec::decode<World>(morvek_assets::codec::encode(resumed.w.world));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    resumed.w.world = std::move(*decoded);
    for (uint32_t n = 100; n < 300; ++n) {
        ASSERT_NO_FATAL_FAILURE(frame(second.w, n));
        ASSERT_NO_FATAL_FAILURE(frame(resumed.w, n));
    }
    // Comparing the encoded bytes covers all the state that is saved, the generator and its call
    // count included, so a single differing draw in any run would show.
    const auto bytes = morvek_assets::codec::encode(first.w.world);
    EXPECT_EQ(morvek_assets::codec::encode(second.w.world), bytes);
    EXPECT_EQ(morvek_assets::codec::encode(resumed.w.world), bytes);
    // 300 frames' own draws and 50 more from the ripple tries along the path.
    EXPECT_EQ(first.w.world.random.calls, 300u + 50);

    // The run did what it is about: actors slept and woke, the ribbon filled,
    // the player travelled, heads turned.
    const World& end = first.w.world;
    EXPECT_GT(end.effort, 0);
    // Full at 15, less the drop of the 300th update (every fifth with interval 4).
    EXPECT_EQ(first.ribbon().count, 14);
    // Together these say that some actor changed between asleep and awake, and that at least one
    // is still asleep at the end.
    EXPECT_NE(sleepers(end), at_start);
    EXPECT_NE(sleepers(end), std::vector<bool>(end.agents.size(), false));
}

}  // namespace
}  // namespace morvek_core::morvek2::world
