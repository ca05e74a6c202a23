#include "core/items/disguise.h"

#include <gtest/gtest.h>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using disguise::Snapshot;
using morvek_test::ItemWorld;

// An actor of `parts` body parts on fresh scene models, part i at
// (i, -10 i, 100 + i).
actor::Actor body_of(scene::Scene& scene, size_t parts) {
    actor::Actor a;
    for (size_t i = 0; i < parts; ++i) {
        const auto n = int32_t(i);
        a.models.push_back(scene.add(std::nullopt, {math::kIdentityRotation, {n, -10 * n, 100 + n}}));
        a.motion.pose.translations.push_back({});
    }
    a.mesh_kind = int16_t(parts);
    a.motion.pose.root_height = -900;
    return a;
}

TEST(DisguiseLook, FifteenPartsAtMost) {
    scene::Scene scene;
    actor::Actor fifteen = body_of(scene, 15);
    const Snapshot look = Snapshot::capture(fifteen, scene).value();
    EXPECT_EQ(look.mesh_kind, 15);
    EXPECT_EQ(look.root_height, -900);
    EXPECT_EQ(look.offsets[14], (std::array<int16_t, 3>{14, -140, 114}));
    EXPECT_TRUE(look.apply(fifteen, scene).ok());

    actor::Actor sixteen = body_of(scene, 16);
    EXPECT_EQ(Snapshot::capture(sixteen, scene).error(), "Disguise snapshot exceeds fifteen body parts");
    const actor::Actor untouched = sixteen;
    EXPECT_EQ(look.apply(sixteen, scene).error(), "Disguised actor exceeds fifteen body parts");
    EXPECT_EQ(sixteen, untouched);
}

TEST(DisguiseLook, OffsetsKeepSixteenBitsAndComeBackSignExtended) {
    scene::Scene scene;
    actor::Actor lender = body_of(scene, 2);
    scene.models[lender.models[1]].local.translation = {70000, 40000, -32769};
    const Snapshot look = Snapshot::capture(lender, scene).value();
    EXPECT_EQ(look.offsets[1], (std::array<int16_t, 3>{4464, -25536, 32767}));

    actor::Actor wearer = body_of(scene, 2);
    scene.models[wearer.models[1]].tick = 7;
    ASSERT_TRUE(look.apply(wearer, scene).ok());
    const math::Vector3<int32_t> back{4464, -25536, 32767};
    EXPECT_EQ(wearer.motion.pose.translations[1], back);
    EXPECT_EQ(scene.models[wearer.models[1]].local.translation, back);
    EXPECT_EQ(scene.models[wearer.models[1]].tick, 0u);
    EXPECT_EQ(wearer.mesh_kind, 2);
    EXPECT_EQ(wearer.motion.pose.root_height, -900);
}

TEST(DisguiseLook, ASmallerLookZeroesTheExtraParts) {
    scene::Scene scene;
    const Snapshot look = Snapshot::capture(body_of(scene, 12), scene).value();
    actor::Actor wearer = body_of(scene, 15);
    ASSERT_TRUE(look.apply(wearer, scene).ok());
    for (size_t i = 12; i < 15; ++i) {
        EXPECT_EQ(wearer.motion.pose.translations[i], (math::Vector3<int32_t>{}));
        EXPECT_EQ(scene.models[wearer.models[i]].local.translation, (math::Vector3<int32_t>{}));
    }
    EXPECT_EQ(wearer.motion.pose.translations[11], (math::Vector3<int32_t>{11, -110, 111}));
}

TEST(DisguiseLook, BrokenActorsAreRefusedUnchanged) {
    scene::Scene scene;
    const Snapshot look = Snapshot::capture(body_of(scene, 3), scene).value();
    actor::Actor short_pose = body_of(scene, 3);
    short_pose.motion.pose.translations.pop_back();
    actor::Actor copy = short_pose;
    EXPECT_EQ(look.apply(short_pose, scene).error(), "Disguised actor's pose lacks a body part");
    EXPECT_EQ(short_pose, copy);
    actor::Actor lost = body_of(scene, 3);
    lost.models[2] = scene.models.size();
    copy = lost;
    EXPECT_EQ(look.apply(lost, scene).error(), "Missing coordinate");
    EXPECT_EQ(lost, copy);
    EXPECT_EQ(Snapshot::capture(lost, scene).error(), "Missing coordinate");
}

TEST(DisguiseLook, CaptureAtSetupKeepsBothLooks) {
    ItemWorld world;
    world.items.disguise.active = 4;
    world.items.disguise.remaining = 33;
    world.actor(world.guard).mesh_kind = 9;
    ASSERT_TRUE(world.items.capture_disguises(world.actor(world.hero), world.actor(world.guard), world.scene).ok());
    const auto& looks = world.items.disguise.snapshots.value();
    EXPECT_EQ(looks[0], Snapshot::capture(world.actor(world.hero), world.scene).value());
    EXPECT_EQ(looks[1].mesh_kind, 9);
    EXPECT_EQ(world.items.disguise.player, world.hero);
    EXPECT_EQ(world.items.disguise.active, std::optional<size_t>(4));
    EXPECT_EQ(world.items.disguise.remaining, 33);

    actor::Actor big = world.actor(world.guard);
    big.models.push_back(big.models.back());
    EXPECT_EQ(world.items.capture_disguises(world.actor(world.hero), big, world.scene).error(),
              "Disguise snapshot exceeds fifteen body parts");
}

// ---------------------------------------------------------------------------
// The poisoned food's lured guard

struct Lure {
    ItemWorld world;
    static constexpr size_t kSlot = 7;
    Lure() {
        world.items.items[kSlot].poison = {world.guard, ai::programs::Idle::Watch, 12};
        world.actor(world.guard).think.idle = ai::programs::Idle::Follow;
        world.actor(world.guard).target_model = 999;
    }
    poison::Poison& poison() { return world.items.items[kSlot].poison; }
};

TEST(PoisonRestore, GivesTheGuardItsProgramAndTheOwnerBack) {
    Lure lure;
    auto actors = lure.world.actors();
    lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
    const actor::Actor& guard = lure.world.actor(lure.world.guard);
    EXPECT_EQ(guard.think.idle, ai::programs::Idle::Watch);
    EXPECT_EQ(guard.target_model, lure.world.actor(lure.world.hero).root_model);
    EXPECT_EQ(lure.poison(), (poison::Poison{std::nullopt, ai::programs::Idle::Watch, 12}));
    // Twice in a row: nothing more.
    const ItemWorld once = lure.world;
    lure.world.actor(lure.world.guard).think.idle = ai::programs::Idle::Follow;
    lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
    EXPECT_EQ(lure.world.actor(lure.world.guard).think.idle, ai::programs::Idle::Follow);
    EXPECT_EQ(lure.world.items, once.items);
}

TEST(PoisonRestore, TargetGoneOrNothingTaken) {
    {
        Lure lure;
        auto ctx = lure.world.context();
        ASSERT_TRUE(lure.world.roster.remove(lure.world.guard, ctx).ok());
        const auto roster = lure.world.roster;
        auto actors = lure.world.actors();
        lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
        EXPECT_EQ(lure.poison().target, std::nullopt);
        EXPECT_EQ(lure.world.roster, roster);
    }
    {
        Lure lure;
        lure.poison().idle.reset();
        const auto roster = lure.world.roster;
        auto actors = lure.world.actors();
        lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
        EXPECT_EQ(lure.poison().target, std::nullopt);
        EXPECT_EQ(lure.world.roster, roster);
    }
}

TEST(PoisonRestore, OwnerGoneLeavesTheGuardNoOneToFollow) {
    Lure lure;
    auto ctx = lure.world.context();
    ASSERT_TRUE(lure.world.roster.remove(lure.world.second_guard, ctx).ok());
    auto actors = lure.world.actors();
    lure.world.items.restore_poison_target(Lure::kSlot, lure.world.second_guard, actors);
    EXPECT_EQ(lure.world.actor(lure.world.guard).think.idle, ai::programs::Idle::Watch);
    EXPECT_EQ(lure.world.actor(lure.world.guard).target_model, std::nullopt);
}

TEST(PoisonRestore, TheActorHeldApartIsOwnerAndTarget) {
    Lure lure;
    ItemWorld& w = lure.world;
    actor::Actor held = w.roster.take(w.guard).value();
    auto actors = w.actors(&held);
    w.items.restore_poison_target(Lure::kSlot, w.guard, actors);
    EXPECT_EQ(held.think.idle, ai::programs::Idle::Watch);
    EXPECT_EQ(held.target_model, held.root_model);
    EXPECT_FALSE(w.roster.slots[w.guard].has_value());
    ASSERT_TRUE(w.roster.restore(std::move(held)).ok());
}

TEST(DecoyGrowth, ScalesEveryEntry) {
    const math::Rotation m = {{{-4096, -1, 1}, {4096, 17, -17}, {32767, -32768, 0}}};
    EXPECT_EQ(Items::decoy(m, 4096), m);
    EXPECT_EQ(Items::decoy(m, 256), (math::Rotation{{{-256, -1, 0}, {256, 1, -2}, {2047, -2048, 0}}}));
    // The product wraps at 32 bits before the shift.
    EXPECT_EQ(Items::decoy({{{32767, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 131072)[0][0], int16_t(-32));
}

}  // namespace
}  // namespace morvek_core::items
