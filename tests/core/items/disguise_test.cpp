/*
 * Checks how an actor's look is captured and put on another actor, how a guard lured by poisoned
 * food gets its old behaviour back, and how the disguise item uses the captured looks. Setup
 * stores two snapshots, the hero's own look first and the lent one second. The item then plays a
 * motion, puts the lent look on in the update after it, and returns the first snapshot when the
 * time is up or something interrupts it. A refused look must leave the actor unchanged. The
 * scaling used for a growing decoy is tested here as well.
 */
#include "core/items/disguise.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
        // The pose starts at zero while the scene models carry the offsets. A snapshot that shows
        // the offsets has therefore read them from the scene and not from the pose.
        a.motion.pose.translations.push_back({});
    }
    // The part count doubles as the mesh kind, so a look tells which body it came from.
    a.mesh_kind = int16_t(parts);
    a.motion.pose.root_height = -900;
    return a;
}

// Fifteen is the limit for the lender and for the wearer alike, each with its own message.
TEST(DisguiseLook, FifteenPartsAtMost) {
    scene::Scene scene;
    actor::Actor fifteen = body_of(scene, 15);
    const Snapshot look = Snapshot::capture(fifteen, scene).value();
    EXPECT_EQ(look.mesh_kind, 15);
    EXPECT_EQ(look.root_height, -900);
    // Part 14 was placed at (14, -10 * 14, 100 + 14).
    EXPECT_EQ(look.offsets[14], (std::array<int16_t, 3>{14, -140, 114}));
    EXPECT_TRUE(look.apply(fifteen, scene).ok());

    actor::Actor sixteen = body_of(scene, 16);
    EXPECT_EQ(Snapshot::capture(sixteen, scene).error(), "Disguise snapshot exceeds fifteen body parts");
    // Copied before the refused call, to show that the limit is checked before anything is written
    // to the actor.
    const actor::Actor untouched = sixteen;
    EXPECT_EQ(look.apply(sixteen, scene).error(), "Disguised actor exceeds fifteen body parts");
    EXPECT_EQ(sixteen, untouched);
}

TEST(DisguiseLook, OffsetsKeepSixteenBitsAndComeBackSignExtended) {
    scene::Scene scene;
    actor::Actor lender = body_of(scene, 2);
    // Chosen to overflow sixteen bits. The lowest sixteen are kept and read as signed: 70000 -
    // 65536 = 4464, 40000 - 65536 = -25536, and -32769 + 65536 = 32767.
    scene.models[lender.models[1]].local.translation = {70000, 40000, -32769};
    const Snapshot look = Snapshot::capture(lender, scene).value();
    EXPECT_EQ(look.offsets[1], (std::array<int16_t, 3>{4464, -25536, 32767}));

    actor::Actor wearer = body_of(scene, 2);
    // Any value but zero will do; applying the look must set the tick of each model it moves back
    // to 0.
    scene.models[wearer.models[1]].tick = 7;
    ASSERT_TRUE(look.apply(wearer, scene).ok());
    const math::Vector3<int32_t> back{4464, -25536, 32767};
    // The offset goes to two places, the actor's pose and its scene model, and the two must agree.
    EXPECT_EQ(wearer.motion.pose.translations[1], back);
    EXPECT_EQ(scene.models[wearer.models[1]].local.translation, back);
    EXPECT_EQ(scene.models[wearer.models[1]].tick, 0u);
    EXPECT_EQ(wearer.mesh_kind, 2);
    EXPECT_EQ(wearer.motion.pose.root_height, -900);
}

// A look of twelve parts on a body of fifteen fills parts 0 to 11 and zeroes 12 to 14. Without
// that the spare parts would keep the offsets of the old look.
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
    // Two pose entries for three models, so the third part has nowhere to store its offset.
    short_pose.motion.pose.translations.pop_back();
    actor::Actor copy = short_pose;
    EXPECT_EQ(look.apply(short_pose, scene).error(), "Disguised actor's pose lacks a body part");
    EXPECT_EQ(short_pose, copy);
    actor::Actor lost = body_of(scene, 3);
    // One past the last model, an index that stays invalid because no model is added after it.
    lost.models[2] = scene.models.size();
    copy = lost;
    EXPECT_EQ(look.apply(lost, scene).error(), "Missing coordinate");
    // Parts 0 and 1 are in order and just the last one is missing. That the actor still equals its
    // copy shows the check covers all parts before the first write.
    EXPECT_EQ(lost, copy);
    EXPECT_EQ(Snapshot::capture(lost, scene).error(), "Missing coordinate");
}

TEST(DisguiseLook, CaptureAtSetupKeepsBothLooks) {
    ItemWorld world;
    // Marker values. Capturing the looks sets the snapshots and the player but must not disturb
    // the record of a disguise in use.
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

    // One more part is enough to pass the limit, which shows that a bad second actor is refused as
    // well as a bad first one.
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
    // The state while a guard is lured: slot 7 remembers the guard and its former program Watch,
    // and the guard itself now follows. The target 999 is a marker, so that a test can tell
    // whether it was replaced.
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
    // Only the target is cleared; the remembered program and the 12 remain. The empty target is
    // what makes a second call do nothing.
    EXPECT_EQ(lure.poison(), (poison::Poison{std::nullopt, ai::programs::Idle::Watch, 12}));
    // Twice in a row: nothing more.
    const ItemWorld once = lure.world;
    // Set back to Follow so that a second restore would show. The program staying at Follow proves
    // that the call no longer touches the guard.
    lure.world.actor(lure.world.guard).think.idle = ai::programs::Idle::Follow;
    lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
    EXPECT_EQ(lure.world.actor(lure.world.guard).think.idle, ai::programs::Idle::Follow);
    EXPECT_EQ(lure.world.items, once.items);
}

TEST(PoisonRestore, TargetGoneOrNothingTaken) {
    {
        Lure lure;
        auto ctx = lure.world.context();
        // Removed before the view of the actors is taken, so the restore meets a target that no
        // longer exists. It still has to forget the target and must leave the roster alone.
        ASSERT_TRUE(lure.world.roster.remove(lure.world.guard, ctx).ok());
        const auto roster = lure.world.roster;
        auto actors = lure.world.actors();
        lure.world.items.restore_poison_target(Lure::kSlot, lure.world.hero, actors);
        EXPECT_EQ(lure.poison().target, std::nullopt);
        EXPECT_EQ(lure.world.roster, roster);
    }
    {
        Lure lure;
        // With no remembered program there is nothing to give back. The guard keeps both its
        // program and its marker target, and just the item's target is cleared.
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
    // The owner named here has been removed. The guard gets its program back all the same, but its
    // target becomes empty because the owner has no model to aim at.
    lure.world.items.restore_poison_target(Lure::kSlot, lure.world.second_guard, actors);
    EXPECT_EQ(lure.world.actor(lure.world.guard).think.idle, ai::programs::Idle::Watch);
    EXPECT_EQ(lure.world.actor(lure.world.guard).target_model, std::nullopt);
}

TEST(PoisonRestore, TheActorHeldApartIsOwnerAndTarget) {
    Lure lure;
    ItemWorld& w = lure.world;
    // Taken out of the roster, as an actor is while something else holds it. The restore has to
    // find it through the view it is handed, not through its roster slot.
    actor::Actor held = w.roster.take(w.guard).value();
    auto actors = w.actors(&held);
    w.items.restore_poison_target(Lure::kSlot, w.guard, actors);
    EXPECT_EQ(held.think.idle, ai::programs::Idle::Watch);
    // Owner and target are the same actor in this call, so it ends up aiming at its own root
    // model.
    EXPECT_EQ(held.target_model, held.root_model);
    EXPECT_FALSE(w.roster.slots[w.guard].has_value());
    ASSERT_TRUE(w.roster.restore(std::move(held)).ok());
}

TEST(DecoyGrowth, ScalesEveryEntry) {
    const math::Rotation m = {{{-4096, -1, 1}, {4096, 17, -17}, {32767, -32768, 0}}};
    EXPECT_EQ(Items::decoy(m, 4096), m);
    // Each entry is multiplied and shifted down by 12 bits, which rounds toward minus infinity: 17
    // * 256 = 4352 gives 1, but -4352 gives -2, and -1 stays -1 instead of becoming 0.
    EXPECT_EQ(Items::decoy(m, 256), (math::Rotation{{{-256, -1, 0}, {256, 1, -2}, {2047, -2048, 0}}}));
    // The product wraps at 32 bits before the shift.
    EXPECT_EQ(Items::decoy({{{32767, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 131072)[0][0], int16_t(-32));
}

// ---------------------------------------------------------------------------
// Wearing a disguise

constexpr size_t kWorn = 6;

struct Wearer {
    ItemWorld world;
    // The looks are captured before any test changes the hero, so the first snapshot is the look
    // to which it must return.
    Wearer() { EXPECT_TRUE(world.capture_disguises().ok()); }
    actor::Actor& hero() { return world.actor(world.hero); }
    Item& item(size_t slot = kWorn) { return world.items.items[slot]; }
    // Both accessors need the snapshots to be present. They refer to the stored ones, so they must
    // not be used once a test has reset these.
    const Snapshot& own() const { return (*world.items.disguise.snapshots)[0]; }
    const Snapshot& lent() const { return (*world.items.disguise.snapshots)[1]; }
    // The hero's disguise item in `phase`.
    void use(state::Disguise phase, size_t slot = kWorn) {
        world.occupy(slot, state::Behavior{state::Used<state::Disguise>{world.hero, phase}}, kind::Kind::Disguise,
                     hero().position);
    }
    // The hero disguised by the item in `slot`, as the update that puts it
    // on leaves it.
    void worn(size_t slot = kWorn) {
        // Enters at phase 2, the phase in which the motion has ended, and sets the active slot
        // that this ending would have set. One real update then puts the look on, without any of
        // the smoke that comes before it.
        use(state::Disguise::Phase2, slot);
        world.items.disguise.active = slot;
        ASSERT_TRUE(process(slot).ok());
        ASSERT_EQ(item(slot).behavior.phase(), 3);
    }
    morvek_assets::Status process(size_t slot = kWorn) {
        world.items.begin_tick();
        world.effects.sounds.clear();
        auto actors = world.actors();
        auto ctx = world.context();
        return world.items.process(slot, actors, world.intelligence, world.hero, world.update, ctx);
    }
    // The hero's look now.
    Snapshot look() { return Snapshot::capture(hero(), world.scene).value(); }
    size_t smokes() const {
        size_t n = 0;
        for (const auto& s : world.effects.slots)
            if (s && std::holds_alternative<effects::smoke::Smoke>(*s)) ++n;
        return n;
    }
};

// The helpers live in a plain struct, so a test with many cases can make a new Wearer for each one
// besides the fixture's own.
struct Wearing : ::testing::Test, Wearer {};

TEST_F(Wearing, TheMotionThenTheLookForSixHundredUpdates) {
    // If the two looks were equal, none of the later checks could tell a disguised hero from an
    // undisguised one.
    ASSERT_NE(own(), lent());
    ASSERT_EQ(look(), own());
    use(state::Disguise::Phase0);
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(hero().motion.action, 0x0F04);
    EXPECT_EQ(hero().status, actor::state::State::UseItem);
    ASSERT_EQ(world.effects.sounds.size(), 1u);
    EXPECT_EQ(world.effects.sounds[0], std::make_pair(hero().position, int16_t(76)));
    EXPECT_EQ(item().behavior.phase(), 1);

    // The hero's own update plays the motion; the item waits for its end.
    int updates = 0;
    while (item().behavior.phase() == 1 && updates < 40) {
        // The hero moves first and the item looks afterwards, so the item sees the end of the
        // motion in the same round. The limit of 40 stops the loop if that end never comes.
        ASSERT_TRUE(world.step().ok());
        ASSERT_TRUE(process().ok());
        ++updates;
        if (item().behavior.phase() == 1) {
            EXPECT_EQ(smokes(), 0u);
        }
    }
    EXPECT_EQ(updates, 17);  // the 16-frame clip, played by the hero's own updates
    EXPECT_EQ(item().behavior.phase(), 2);
    EXPECT_EQ(smokes(), 10u);
    EXPECT_NE(hero().status, actor::state::State::UseItem);  // back to its idle
    EXPECT_EQ(world.items.disguise.active, std::optional<size_t>(kWorn));
    EXPECT_EQ(look(), own());  // not yet

    // Raised beforehand to show that putting the look on overwrites the alert with -600. That
    // happens once: the 300 set afterwards is still there 599 updates later.
    world.intelligence.alert = 300;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().behavior.phase(), 3);
    EXPECT_EQ(hero().mesh_kind, lent().mesh_kind);
    EXPECT_EQ(hero().motion.pose.translations[11],
              (math::Vector3<int32_t>{lent().offsets[11][0], lent().offsets[11][1], lent().offsets[11][2]}));
    // The lent look ends at part 11, so the next part is zeroed.
    EXPECT_EQ(hero().motion.pose.translations[12], (math::Vector3<int32_t>{}));
    EXPECT_EQ(world.items.disguise.remaining, 600);
    EXPECT_EQ(world.intelligence.alert, -600);
    EXPECT_EQ(hero().active_item, int16_t(kind::Kind::Disguise));

    // Later raises of the alert stand.
    world.intelligence.alert = 300;
    // 599 updates take the remaining time from 600 to 1. The following one ends the disguise.
    for (int u = 1; u < 600; ++u) ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().behavior.phase(), 3);
    EXPECT_EQ(world.items.disguise.remaining, 1);
    EXPECT_EQ(world.intelligence.alert, 300);
    EXPECT_EQ(hero().mesh_kind, lent().mesh_kind);
    const size_t before = smokes();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(smokes(), before + 10);
    EXPECT_EQ(look(), own());
    EXPECT_EQ(world.items.disguise.active, std::nullopt);
    EXPECT_EQ(hero().active_item, 0);
}

// The disguise survives standing about and light attacks. It ends on choosing another item, on
// being hurt or killed, on an attack from action 0x0714 upward, and on an attack whose loops are
// -1.
TEST_F(Wearing, WhatEndsItAtOnce) {
    using actor::state::State;
    struct Case {
        const char* what;
        State status;
        int16_t action;
        int16_t loops;
        int16_t active_item;
        bool holds;
    };
    constexpr int16_t kWornItem = int16_t(kind::Kind::Disguise);
    // Two rows mark the edges of the rule. Action 0x8000 is -32768 as a signed number and so lies
    // below 0x0714, and loops of -1 count against the wearer during an attack but not otherwise.
    const Case cases[] = {
        {"standing", State::Normal, 0, 1, kWornItem, true},
        {"another item chosen", State::Normal, 0, 1, 3, false},
        {"hurt", State::Damaged, 0x1000, 0, kWornItem, false},
        {"killed", State::Dead, 0x1100, 0, kWornItem, false},
        {"a light attack", State::Attack, 0x0713, 0, kWornItem, true},
        {"a heavy attack", State::Attack, 0x0714, 0, kWornItem, false},
        {"a light attack frozen", State::Attack, 0x0713, -1, kWornItem, false},
        {"a negative action reads below 0x0714", State::Attack, int16_t(0x8000), 2, kWornItem, true},
        {"a frozen motion outside attacks", State::Normal, 0x0714, -1, kWornItem, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wearer w;
        w.worn();
        actor::Actor& h = w.hero();
        h.status = c.status;
        h.motion.action = c.action;
        h.motion.loops = c.loops;
        h.active_item = c.active_item;
        ASSERT_TRUE(w.process().ok());
        // The time runs down by one also in the update that ends the disguise.
        EXPECT_EQ(w.world.items.disguise.remaining, 599);
        if (c.holds) {
            EXPECT_EQ(w.item().behavior.phase(), 3);
            EXPECT_EQ(h.mesh_kind, w.lent().mesh_kind);
            EXPECT_EQ(w.smokes(), 0u);
        } else {
            EXPECT_TRUE(w.item().behavior.empty());
            EXPECT_EQ(w.look(), w.own());
            EXPECT_EQ(w.world.items.disguise.active, std::nullopt);
            EXPECT_EQ(h.active_item, 0);
            // worn() makes no smoke, so all ten puffs come from taking the disguise off.
            EXPECT_EQ(w.smokes(), 10u);
        }
    }
}

// There is one record of the active disguise, so a second one has to take the first off its wearer
// before it claims the record. Otherwise the first wearer would never get its look back.
TEST_F(Wearing, ASecondDisguiseRestoresTheFirstWearerFirst) {
    worn(2);
    // The second guard wears the first disguise; the hero uses the second.
    // (The hero's look goes on the guard here so that each wearer tells.)
    world.items.items[2].behavior = state::Behavior{state::Used<state::Disguise>{world.second_guard, state::Disguise::Phase3}};
    actor::Actor& other = world.actor(world.second_guard);
    // The first item now names the second guard as its user, so the guard has to look and count as
    // disguised, and the hero gets its own look and an empty active item again.
    ASSERT_TRUE(lent().apply(other, world.scene).ok());
    other.active_item = int16_t(kind::Kind::Disguise);
    ASSERT_TRUE(own().apply(hero(), world.scene).ok());
    hero().active_item = 0;
    use(state::Disguise::Phase1);
    auto ctx = world.context();
    // Starts the motion and then marks it as ended through count and loops, which saves playing
    // the whole clip.
    ASSERT_TRUE(hero().enter(ctx, 0x0F04, 1).value());
    hero().motion.count = 0;
    hero().motion.loops = -1;

    ASSERT_TRUE(process().ok());
    // The first came off its wearer as the second's motion ended ...
    EXPECT_TRUE(world.items.items[2].behavior.empty());
    // What comes off is replaced by the first snapshot, which is the hero's look, even when the
    // wearer is another actor.
    EXPECT_EQ(Snapshot::capture(other, world.scene).value(), own());
    EXPECT_EQ(other.active_item, 0);
    EXPECT_EQ(world.items.disguise.active, std::optional<size_t>(kWorn));
    EXPECT_EQ(look(), own());
    // ... and the second goes on on the next update.
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(hero().mesh_kind, lent().mesh_kind);
    EXPECT_EQ(hero().active_item, int16_t(kind::Kind::Disguise));
    EXPECT_EQ(world.items.disguise.remaining, 600);
}

TEST_F(Wearing, AnInterruptedMotionGivesThePickupBack) {
    use(state::Disguise::Phase1);
    // Phase 1 waits for motion 0x0F04. Any other action means that it was broken off, so the item
    // is handed back rather than used up.
    hero().motion.action = 0x1000;  // struck while disguising
    const disguise::Disguise record = world.items.disguise;
    const uint64_t calls = world.random.calls;
    ASSERT_TRUE(process().ok());
    // Three draws, the same as for the scatter of a refused decoy's pickup.
    EXPECT_EQ(world.random.calls, calls + 3);
    EXPECT_EQ(world.items.disguise, record);
    EXPECT_EQ(look(), own());
    size_t pickups = 0;
    for (const Item& i : world.items.items)
        if (const auto* p = i.behavior.get<state::behavior::Pickup>()) {
            ++pickups;
            EXPECT_EQ(i.kind, kind::Kind::Disguise);
            EXPECT_EQ(p->owner, std::optional<size_t>(world.hero));
        }
    EXPECT_EQ(pickups, 1u);
    // The slot may already hold the pickup, so it is not required to be empty, just to be no
    // disguise in use.
    EXPECT_FALSE(item().behavior.get<state::Used<state::Disguise>>());
}

TEST_F(Wearing, ALookThatCannotGoOnEndsTheItemOnce) {
    struct Case {
        const char* what;
        // Damages the world right before the update. The copies for comparison are made
        // afterwards, so they include this damage.
        std::function<void(Wearer&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"no snapshots", [](Wearer& w) { w.world.items.disguise.snapshots.reset(); }, "Disguise snapshots missing"},
        {"sixteen parts",
         [](Wearer& w) {
             w.hero().models.push_back(w.hero().models.back());
             w.hero().motion.pose.translations.emplace_back();
         },
         "Disguised actor exceeds fifteen body parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wearer w;
        w.use(state::Disguise::Phase2);
        w.world.items.disguise.active = kWorn;
        // A marker other than zero, so that clearing it on failure can be seen.
        w.hero().active_item = 5;
        c.spoil(w);
        const actor::Actor before = w.hero();
        const scene::Scene scene = w.world.scene;
        EXPECT_EQ(w.process().error(), c.message);
        EXPECT_TRUE(w.item().behavior.empty());
        EXPECT_EQ(w.world.items.disguise.active, std::nullopt);
        EXPECT_EQ(w.hero().active_item, 0);
        EXPECT_EQ(w.hero().mesh_kind, before.mesh_kind);
        EXPECT_EQ(w.hero().motion.pose, before.motion.pose);
        EXPECT_EQ(w.world.scene, scene);
        // The alert stays at 0: a look that was refused must not bring the -600 that goes with a
        // successful one.
        EXPECT_EQ(w.world.intelligence.alert, 0);
        // The next update goes on.
        EXPECT_TRUE(w.process().ok());
        auto ctx = w.world.context();
        // The full item step has to pass too, which it could not if the failed item were still in
        // its slot and reported its error again.
        EXPECT_TRUE(w.world.items.step(ctx, w.world.roster, w.world.intelligence, w.world.hero, 2).ok());
    }
}

}  // namespace
}  // namespace morvek_core::items
