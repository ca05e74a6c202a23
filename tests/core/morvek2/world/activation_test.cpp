/*
 * Checks which actors of a world are kept active and which are put to sleep as the camera and the
 * player move. Helper worlds hold three control actors in slots 0 to 2, with the placed guards
 * following from slot 3. Tests set positions, flags and the tick, call update_activation, and then
 * look at two things that must agree: the inactive flag on the actor and the collision body on its
 * first joint. The last tests cover scripts that hide and show actors, which the distance rules
 * must respect.
 */
#include "core/morvek2/world/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::activation_world;
using morvek_test::ControlWorld;
using morvek_test::kActivationReach;
using morvek_test::kFirstPlacedGuard;
using V = math::Vector3<int32_t>;

constexpr V kEye{0, 0, 0};
constexpr V kLook{0, 0, -1000};  // looking toward -z: "in front" is -z
// The largest budget accepted. With few guards placed it is not reached, so the over-budget rule
// stays out of the way.
constexpr uint8_t kBudget = 8;

bool inactive(const World& w, size_t slot) { return w.agents[slot].actor.flags & activation::kInactive; }

// Sets the flag and removes the body together, as a sleeping actor has both. With the flag alone,
// a test could not tell whether waking puts the body back.
void put_to_sleep(World& w, size_t slot) {
    w.agents[slot].actor.flags |= activation::kInactive;
    w.collision.remove(w.instances[slot].rig.joints[0]);
}

TEST(Morvek2Activation, HorizontalDistanceFollowsTheTableRoot) {
    // Expectations from the normalisation written out in python3 over the
    // same generated table (512·sqrt(v) for v in 64..255):
    //   k = clz(s) & ~1; v = s << (k-24) if s < 256 else s >> (24-k)
    //   ((t[v] << ((30-k)//2)) & 0xffffffff) >> 12
    struct Case {
        const char* name;
        int32_t dx, dz, expected;
    };
    // Traced for 3 and 4: the sum of squares is 25, k is 26, and v is 25 shifted left by 2, which
    // is 100. The table gives 5120, shifted left by 2 and right by 12 that is 5. For 16 and 1 the
    // sum 257 is shifted right by 2 to 64, and the result is 16. Large sums keep few bits, which
    // is why 32,766 measures 32,704. An axis beyond 32,766 skips the table and yields 32,767.
    const Case cases[] = {
        {"zero", 0, 0, 0},
        {"three four five", 3, 4, 5},
        {"sum below 256", 11, 11, 15},
        {"sum above 256", 16, 1, 16},
        {"large sum", 30000, 20000, 35944},
        {"largest measured axis", 32766, 0, 32704},
        {"both axes at the limit", -32766, -32766, 46160},
        {"one past the limit", 32767, 0, 32767},
        {"far axis", 0, 40000, 32767},
        {"far negative axis", -40000, 5, 32767},
    };
    const math::Math& math = morvek_test::synthetic_math();
    for (const Case& c : cases) {
        // The heights 77 and -5 differ on purpose: y must not enter the result.
        EXPECT_EQ(activation::horizontal_distance(math, {c.dx, 77, c.dz}, {0, -5, 0}), c.expected) << c.name;
        // The same offset measured from the origin with the operands swapped, so the result may
        // not depend on the sign of a difference.
        EXPECT_EQ(activation::horizontal_distance(math, {0, 0, 0}, {-c.dx, 0, -c.dz}), c.expected) << c.name;
    }
    // Extreme coordinates do not overflow the differences.
    EXPECT_EQ(activation::horizontal_distance(math, {INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}), 32767);
}

TEST(Morvek2Activation, PartitionIsTheTwoCursorExchange) {
    struct Case {
        const char* pattern;  // F front, B back, for entries 0 to 5
        std::vector<size_t> expected;
    };
    // Front entries end up first, but order is not preserved. For BFBFBF the left cursor stops at
    // entry 0 and the right one at entry 5, and they swap; next they stop at 2 and 3 and swap,
    // giving 5, 1, 3, 2, 4, 0. Entries that already lie on their own side are not moved.
    const Case cases[] = {
        {"FFFFFF", {0, 1, 2, 3, 4, 5}},
        {"BBBBBB", {0, 1, 2, 3, 4, 5}},
        {"BFBFBF", {5, 1, 3, 2, 4, 0}},
        {"BBBFFF", {5, 4, 3, 2, 1, 0}},
        {"FBFFBF", {0, 5, 2, 3, 4, 1}},
        {"BFFFFF", {5, 1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        std::vector<size_t> indices = {0, 1, 2, 3, 4, 5};
        const std::string pattern = c.pattern;
        // The predicate receives the stored index, not the position in the list, so the pattern
        // still describes an entry after it has been moved.
        activation::partition(indices, [&](size_t i) { return pattern[i] == 'F'; });
        EXPECT_EQ(indices, c.expected) << c.pattern;
    }
}

TEST(Morvek2Activation, InitialPassSleepsActorsBeyondTheViewDistanceFromThePlayer) {
    ControlWorld w = activation_world({{0, 0, -8000}, {0, 0, 8100}, {40000, 0, 0}, {0, -90000, 100}});
    // Slot 5 stands 40,000 away and would be put to sleep by distance, so its kind is what keeps
    // it awake.
    w.world.agents[5].actor.kind = 0x80;  // exempt by kind
    w.world.initialize_activation(w.tables().math);
    EXPECT_FALSE(inactive(w.world, 3));  // 7,998 by the table
    EXPECT_TRUE(inactive(w.world, 4));
    EXPECT_EQ(w.world.collision.get(w.world.instances[4].rig.joints[0]), nullptr);
    EXPECT_FALSE(inactive(w.world, 5));
    EXPECT_FALSE(inactive(w.world, 6));  // no vertical test
    EXPECT_FALSE(inactive(w.world, 0));
}

TEST(Morvek2Activation, BudgetIsCheckedInEveryFrame) {
    ControlWorld w = activation_world({});
    // The periodic pass does not run on tick 31, so an error here shows that the budget is checked
    // before the tick is looked at.
    w.world.tick = 31;
    for (const uint8_t budget : {uint8_t(3), uint8_t(9), uint8_t(0)}) {
        const Status s = w.world.update_activation(kEye, kLook, budget, w.assets);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "Morvek 2 activation budget must be 4–8");
    }
    for (const uint8_t budget : {uint8_t(4), uint8_t(8)})
        EXPECT_TRUE(w.world.update_activation(kEye, kLook, budget, w.assets).ok());
}

TEST(Morvek2Activation, PeriodicPassRunsOnMultiplesOfThirty) {
    const std::pair<uint32_t, bool> cases[] = {{29, false}, {31, false}, {59, false},
                                               {30, true},  {60, true},  {90, true}};
    for (const auto& [tick, runs] : cases) {
        // The sleeping guard stands just beyond the view distance, where a pass wakes it, so its
        // flag tells whether the pass ran. Each tick gets its own world, and no earlier pass can
        // have woken it.
        ControlWorld w = activation_world({{0, 0, -(kActivationReach + 100)}});
        put_to_sleep(w.world, 3);
        w.world.tick = tick;
        ASSERT_TRUE(w.world.update_activation(kEye, kLook, kBudget, w.assets).ok());
        EXPECT_EQ(inactive(w.world, 3), !runs) << tick;
    }
}

TEST(Morvek2Activation, InactiveActorsWakeInTheRingOrFarInFront) {
    struct Case {
        const char* name;
        V position;
        int16_t health;
        size_t extra_active;  // near guards that use up budget places
        bool wakes;
    };
    // Two rules are told apart here. Between the view distance and about 12,000 a sleeper wakes
    // whatever the direction and even with no place free, provided its height differs by less than
    // the reach. Farther out it must be in front, alive, and have a free place in the budget. A
    // sleeper already inside the view distance stays asleep, so it does not appear in plain sight.
    const Case cases[] = {
        {"inside the view distance", {0, 0, -500}, 100, 0, false},
        // The table root is coarse: 8,000 measures 7,998, 8,100 measures
        // 8,095, 11,990 measures 11,986 and 12,030 measures 12,030.
        {"just inside the view distance", {0, 0, -kActivationReach}, 100, 0, false},
        {"just beyond the view distance", {0, 0, -(kActivationReach + 100)}, 100, 0, true},
        {"inside the ring's outer edge", {0, 0, -11990}, 100, 0, true},
        {"beyond the ring, behind", {0, 0, 12030}, 100, 0, false},
        {"beyond the ring, in front", {0, 0, -12030}, 100, 0, true},
        {"far, in front", {0, 0, -12500}, 100, 0, true},
        {"far, in front, beside", {-5000, 0, -12000}, 100, 0, true},
        {"far, behind", {0, 0, 12500}, 100, 0, false},
        {"far, to the side", {12500, 0, 0}, 100, 0, false},
        {"far, in front, dead", {0, 0, -12500}, 0, 0, false},
        {"far, in front, no place free", {0, 0, -12500}, 100, 3, false},
        {"ring, no place free", {0, 0, -(kActivationReach + 100)}, 100, 3, true},
        {"ring, vertically far", {0, kActivationReach, -(kActivationReach + 100)}, 100, 0, false},
        {"ring, vertically just near", {0, -(kActivationReach - 1), -(kActivationReach + 100)}, 100, 0, true},
    };
    for (const Case& c : cases) {
        // The guard under test is placed first and therefore sits in slot 3; the extras take the
        // slots after it.
        std::vector<V> places = {c.position};
        for (size_t i = 0; i < c.extra_active; ++i) places.push_back({int32_t(100 * i), 0, 300});
        ControlWorld w = activation_world(places);
        w.world.agents[3].actor.health = c.health;
        put_to_sleep(w.world, 3);
        w.world.tick = 60;
        // Three control actors and the extras: budget 6 leaves places only
        // without extras.
        ASSERT_TRUE(w.world.update_activation(kEye, kLook, 6, w.assets).ok()) << c.name;
        EXPECT_EQ(!inactive(w.world, 3), c.wakes) << c.name;
        if (c.wakes) {
            // The body was removed when the guard was put to sleep, so finding one here means that
            // waking registered it again.
            const collision::Slot* body = w.world.collision.get(w.world.instances[3].rig.joints[0]);
            ASSERT_NE(body, nullptr) << c.name;
            EXPECT_EQ(body->flags, collision::kBody);
            EXPECT_EQ(body->owner, std::optional<size_t>(3));
            const int16_t half_height = int16_t(c.health == 0 ? morvek_test::kControlHeight / 8
                                                               : morvek_test::kControlHeight / 2);
            EXPECT_EQ(body->size, (Vector3<int16_t>{100, half_height, 100})) << c.name;
        }
    }
}

TEST(Morvek2Activation, OnlyOneFarActorWakesPerFreePlace) {
    // Three control actors with budget 4: one place for two far guards in
    // front; the first in the inactive list takes it.
    ControlWorld w = activation_world({{0, 0, -12500}, {100, 0, -13000}});
    put_to_sleep(w.world, 3);
    put_to_sleep(w.world, 4);
    // The guards are both beyond 12,000, outside the ring, so waking either one has to use a free
    // place.
    w.world.tick = 30;
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, 4, w.assets).ok());
    EXPECT_FALSE(inactive(w.world, 3));
    EXPECT_TRUE(inactive(w.world, 4));
}

TEST(Morvek2Activation, DeactivationSparesTheControlledActorAndExemptKinds) {
    ControlWorld w = activation_world({{0, 0, 20000}, {0, 0, -20000}, {20000, 0, 0}, {0, 0, 13000}});
    // The actor the camera follows is spared even at 20,000, where the guard in slot 4 is put to
    // sleep. Seven actors are active under a budget of eight, so distance alone decides here.
    w.world.controls.camera_actor = 3;  // a guard, not the player
    w.world.agents[5].actor.kind = 0x5E;
    // At 13,000 this guard is beyond the sleeping distance horizontally, yet with this height
    // difference it must stay active.
    w.world.agents[6].actor.position.y = -kActivationReach;  // vertically out of reach
    w.world.tick = 30;
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, kBudget, w.assets).ok());
    EXPECT_FALSE(inactive(w.world, 3));
    EXPECT_TRUE(inactive(w.world, 4));
    EXPECT_EQ(w.world.collision.get(w.world.instances[4].rig.joints[0]), nullptr);
    EXPECT_FALSE(inactive(w.world, 5));
    EXPECT_FALSE(inactive(w.world, 6));
    EXPECT_FALSE(inactive(w.world, 0));
}

TEST(Morvek2Activation, OverBudgetPutsCorpsesToSleepFirst) {
    // A view distance of 10,000 leaves 12,000 to 14,000 where only the
    // over-budget rule applies. The corpse sorts ahead of the living guard
    // and takes the single excess place.
    ControlWorld w = activation_world({{0, 0, -13000}, {0, 0, -13000}});
    // With the default view distance both guards would sleep by distance at 13,000, and the order
    // in which excess actors are chosen would not show. Five active actors against a budget of 4
    // leave exactly one to remove.
    w.world.view_distance = 10000;
    actor::Actor& dead = w.world.agents[4].actor;
    dead.health = 0;
    dead.motion.loops = activation::kCorpseMarker;
    w.world.tick = 30;
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, 4, w.assets).ok());
    EXPECT_TRUE(inactive(w.world, 4));
    EXPECT_FALSE(inactive(w.world, 3));
    EXPECT_EQ(w.world.agents[4].behavior.home, (V{0, 0, -13000}));  // a corpse stays where it lies

    // An on-screen corpse stays; the excess place goes to the next in line.
    ControlWorld seen = activation_world({{0, 0, -13000}, {0, 0, -13000}});
    seen.world.view_distance = 10000;
    seen.world.agents[4].actor.health = 0;
    seen.world.agents[4].actor.motion.loops = activation::kCorpseMarker;
    // This flag is the one difference from the first world, and it moves the choice from the
    // corpse to the living guard.
    seen.world.agents[4].actor.flags |= activation::kOnScreen;
    seen.world.tick = 30;
    ASSERT_TRUE(seen.world.update_activation(kEye, kLook, 4, seen.assets).ok());
    EXPECT_FALSE(inactive(seen.world, 4));
    EXPECT_TRUE(inactive(seen.world, 3));
}

TEST(Morvek2Activation, FarLivingActorsAreSentHome) {
    ControlWorld w = activation_world({{0, 0, -13000}, {0, 0, -13000}, {0, 0, -13000}});
    ai::runtime::Agent& far_home = w.world.agents[3];
    // The home lies about 2,000 from where the guard stands and is itself far from the eye, so
    // moving the guard there cannot be seen.
    far_home.behavior.home = {500, 0, -15000};
    far_home.behavior.patrol.wait = 7;
    far_home.behavior.patrol.next = 2;
    // Starts a walk so that the idle motion expected afterwards can come only from being sent
    // home.
    ASSERT_TRUE(far_home.actor.change_motion(morvek_test::kWalk, 0, w.tables()).ok());
    w.world.agents[4].behavior.home = {0, 0, -100};  // near home: stays where it is
    // For a dead actor it works the other way round: its home is overwritten with the place where
    // it lies, and its position is left alone.
    w.world.agents[5].actor.health = 0;
    w.world.agents[5].behavior.home = {1, 2, 3};
    w.world.tick = 30;
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, kBudget, w.assets).ok());

    const actor::Actor& sent = far_home.actor;
    EXPECT_TRUE(inactive(w.world, 3));
    EXPECT_EQ(sent.position, (V{500, 0, -15000}));
    // The previous position must move too, or the jump home would look like one frame of movement.
    EXPECT_EQ(sent.previous, (V{500, 0, -15000}));
    // The model's root node keeps its own copy of the position, so it has to follow the actor.
    EXPECT_EQ(w.world.scene.models[w.world.instances[3].rig.root].local.translation, (V{500, 0, -15000}));
    EXPECT_EQ(sent.motion.action, morvek_test::kIdle);
    // The patrol starts over from its first point after a short wait, and the old values 7 and 2
    // are dropped.
    EXPECT_EQ(far_home.behavior.patrol.wait, 1);
    EXPECT_EQ(far_home.behavior.patrol.next, 0u);

    EXPECT_TRUE(inactive(w.world, 4));
    EXPECT_EQ(w.world.agents[4].actor.position, (V{0, 0, -13000}));
    EXPECT_TRUE(inactive(w.world, 5));
    EXPECT_EQ(w.world.agents[5].behavior.home, (V{0, 0, -13000}));
}

TEST(Morvek2Activation, AllActiveWakesEveryoneButTheScriptHidden) {
    ControlWorld w = activation_world({{0, 0, -30000}, {0, 0, 30000}});
    put_to_sleep(w.world, 3);
    put_to_sleep(w.world, 4);
    w.world.script_hidden.insert(4);
    w.world.keep_all_active = true;
    // The mode does not wait for the periodic pass. Both guards stand 30,000 away, where distance
    // would otherwise keep them asleep.
    w.world.tick = 7;  // not a multiple of 30
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, kBudget, w.assets).ok());
    EXPECT_TRUE(w.world.collision.growable);
    EXPECT_FALSE(inactive(w.world, 3));
    EXPECT_TRUE(inactive(w.world, 4));
}

TEST(Morvek2Activation, PeriodicPassLeavesScriptHiddenActorsAlone) {
    ControlWorld w = activation_world({{0, 0, -(kActivationReach + 100)}, {0, 0, 30000}});
    put_to_sleep(w.world, 3);
    // Without this entry the pass would change both guards: slot 3 is asleep in the ring and would
    // wake, slot 4 is awake at 30,000 and would be put to sleep.
    w.world.script_hidden = {3, 4};
    w.world.tick = 30;
    ASSERT_TRUE(w.world.update_activation(kEye, kLook, kBudget, w.assets).ok());
    EXPECT_TRUE(inactive(w.world, 3));
    EXPECT_FALSE(inactive(w.world, 4));
}

TEST(Morvek2ScriptVisibility, HideThenShowRestoresTheBody) {
    ControlWorld w = activation_world({{0, 0, -3000}});
    const size_t node = w.world.instances[3].rig.joints[0];
    // Copied by value, because hiding removes the slot and a pointer to it could not be compared
    // afterwards.
    const collision::Slot before = *w.world.collision.get(node);
    ASSERT_TRUE(w.world.set_script_visible(3, false, w.assets).ok());
    EXPECT_TRUE(inactive(w.world, 3));
    EXPECT_TRUE(w.world.script_hidden.contains(3));
    EXPECT_EQ(w.world.collision.get(node), nullptr);
    ASSERT_TRUE(w.world.set_script_visible(3, true, w.assets).ok());
    EXPECT_FALSE(inactive(w.world, 3));
    EXPECT_FALSE(w.world.script_hidden.contains(3));
    const collision::Slot* after = w.world.collision.get(node);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->size, before.size);
    EXPECT_EQ(after->flags, before.flags);
    EXPECT_EQ(after->owner, before.owner);
}

TEST(Morvek2ScriptVisibility, LargeKindsCarryASecondBody) {
    // The offset depends on the kind: 113 shifts the second body along y, while 117 and 229 shift
    // it along z.
    const std::pair<int16_t, Vector3<int16_t>> cases[] = {{113, {0, -500, 0}}, {117, {0, 0, -1000}},
                                                          {229, {0, 0, -1000}}};
    for (const auto& [kind, offset] : cases) {
        ControlWorld w = activation_world({{0, 0, -3000}});
        // The kind is changed after the world is built, so the second body has to come from the
        // call that shows the actor.
        w.world.agents[3].actor.kind = kind;
        const size_t second = w.world.instances[3].rig.joints[1];
        ASSERT_TRUE(w.world.set_script_visible(3, true, w.assets).ok());
        const collision::Slot* slot = w.world.collision.get(second);
        ASSERT_NE(slot, nullptr) << kind;
        EXPECT_EQ(slot->offset, offset) << kind;
        EXPECT_EQ(slot->flags, collision::kBody);
        // Hiding must remove the body on the second joint as well, or an invisible actor would
        // still be collided with.
        ASSERT_TRUE(w.world.set_script_visible(3, false, w.assets).ok());
        EXPECT_EQ(w.world.collision.get(second), nullptr) << kind;
    }
}

TEST(Morvek2ScriptVisibility, ScriptedCorpseNeedsItsBody) {
    ControlWorld w = activation_world({{0, 0, -3000}});
    actor::Actor& dead = w.world.agents[3].actor;
    dead.health = 0;
    dead.motion.loops = activation::kCorpseMarker;
    ASSERT_TRUE(w.world.set_script_visible(3, true, w.assets).ok());
    const collision::Slot* body = w.world.collision.get(w.world.instances[3].rig.joints[0]);
    ASSERT_NE(body, nullptr);
    // A corpse gets a box with a half height of one eighth of the control height, where a living
    // actor has one half.
    EXPECT_EQ(body->size, (Vector3<int16_t>{100, int16_t(morvek_test::kControlHeight / 8), 100}));

    // Without joints there is no node to carry the body, and the call must report that as an error
    // instead of reading the first joint.
    w.world.instances[3].rig.joints.clear();
    const Status s = w.world.set_script_visible(3, true, w.assets);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Missing scripted corpse body");
}

}  // namespace
}  // namespace morvek_core::morvek2::world
