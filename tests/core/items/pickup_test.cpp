/*
 * Checks how pickups are dropped, laid, spilled from an inventory, restored from a stage layout
 * and collected by an actor. A test builds an ItemWorld, runs one Items operation on it and reads
 * back the slot the table cursor moved to; in a fresh world the first item made lands in slot 1.
 * Random velocities are predicted by copying the generator before the call and drawing from the
 * copy in the same order. The Collect tests fill one fixed slot and run its update by hand without
 * stepping the actors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using morvek_test::kHoleX;
using morvek_test::kRaisedX;
using morvek_test::kWaterX;
using state::Behavior;

using morvek_test::shuriken;

// Null when the slot is empty or holds another behavior, so the pointer itself serves as the check
// that a pickup is there.
const state::behavior::Pickup* pickup_of(const Item& item) { return item.behavior.get<state::behavior::Pickup>(); }

size_t busy(const Items& items) {
    return size_t(std::count_if(items.items.begin(), items.items.end(),
                                [](const Item& i) { return !i.behavior.empty(); }));
}

TEST(Pickup, LayoutPositionSearchesFiveCandidates) {
    ItemWorld world;
    using P = std::optional<Vector3<int32_t>>;
    struct Case {
        const char* what;
        Vector3<int32_t> point;
        P expected;
    };
    // Heights are negative upwards, so a point at y -999 is 999 above the floor at 0 and still
    // finds it, while -1000 is one too far. In the fourth case the point at (6200, 3000) has no
    // floor of its own; the candidate 1000 less on both axes, (5200, 2000), has one at -2000, and
    // the point at -1900 is put on it although it lies 100 below.
    const Case cases[] = {
        {"its own column", {kFloorX, -500, 3000}, Vector3<int32_t>{kFloorX, 0, 3000}},
        {"999 above the floor", {kFloorX, -999, 3000}, Vector3<int32_t>{kFloorX, 0, 3000}},
        {"1000 above every candidate's floor: left out", {kFloorX, -1000, 3000}, std::nullopt},
        {"no floor of its own: the north-west one", {6200, -1900, 3000}, Vector3<int32_t>{5200, -2000, 2000}},
        {"nothing within reach", {kHoleX + 2000, 0, 3000}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pickup::layout_position(world.terrain, world.cursor, c.point).value(), c.expected);
    }
}

TEST(Pickup, DropMakesARollingPickupOrTakesTheSlotForNothing) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        bool made;
    };
    const Case cases[] = {
        {"above the floor", {kFloorX, -300, 3000}, true},
        {"on the floor", {kFloorX, 0, 3000}, true},
        {"below the floor", {kFloorX, 100, 3000}, false},
        {"over no floor", {kHoleX, -300, 3000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        // The cursor names the slot taken last. Set to 6 it makes slot 7 the next one, and it
        // moves on to 7 even when no pickup is made, so a refused drop still uses up a turn of the
        // table.
        world.items.cursor = 6;
        auto actors = world.actors();
        auto ctx = world.context();
        EXPECT_EQ(world.items.drop(Kind::Mine, world.guard, c.at, {70000, -5, 3}, actors, ctx).value(), c.made);
        EXPECT_EQ(world.items.cursor, 7u);
        const Item& item = world.items.items[7];
        EXPECT_EQ(busy(world.items), c.made ? 1u : 0u);
        if (!c.made) continue;
        EXPECT_EQ(item.behavior, (Behavior{state::behavior::Pickup{world.guard, state::pickup::Rolling{}}}));
        EXPECT_EQ(item.kind, Kind::Mine);
        // The velocity is kept in 16 bits: 70000 does not fit and wraps to 70000 - 65536 = 4464,
        // while -5 and 3 pass unchanged.
        EXPECT_EQ(item.rolling.velocity, (std::array<int16_t, 3>{int16_t(70000 - 65536), -5, 3}));
        EXPECT_EQ(item.rolling.status, rolling::Status::Airborne);
        EXPECT_EQ(world.scene.models[item.model].local.translation, c.at);
    }
    // On a full table the drop disposes an older item first, made or not.
    ItemWorld world;
    // Filled to the last slot, the table has no free place. The drop is aimed at the hole and
    // refused, yet slot 29 has been emptied by then, so one slot fewer is in use afterwards.
    for (size_t s = 0; s < kSlots; ++s) world.occupy(s, shuriken(world.hero));
    auto actors = world.actors();
    auto ctx = world.context();
    EXPECT_FALSE(world.items.drop(Kind::Mine, std::nullopt, {kHoleX, 0, 3000}, {}, actors, ctx).value());
    EXPECT_EQ(busy(world.items), kSlots - 1);
    EXPECT_TRUE(world.items.items[29].behavior.empty());
}

TEST(Pickup, ADisposedSlotCanComeStraightBack) {
    ItemWorld world;
    for (size_t s = 0; s < kSlots; ++s) world.occupy(s, shuriken(world.hero));
    world.items.cursor = 9;
    auto actors = world.actors();
    auto ctx = world.context();
    ASSERT_TRUE(world.items.dispose(10, actors, ctx).ok());
    ASSERT_TRUE(world.items.drop(Kind::Caltrops, std::nullopt, {kFloorX, 0, 3000}, {}, actors, ctx).value());
    EXPECT_TRUE(pickup_of(world.items.items[10]));
    EXPECT_EQ(busy(world.items), kSlots);
}

TEST(Pickup, StayLaysItOnTheFloor) {
    ItemWorld world;
    auto actors = world.actors();
    auto ctx = world.context();
    Vector3<int32_t> at{kRaisedX, -2500, 3000};
    ASSERT_TRUE(world.items.stay(Kind::Decoy, at, actors, ctx).ok());
    // stay writes the floor height back into the caller's point, here from -2500 to kRaisedY.
    EXPECT_EQ(at.y, morvek_test::kRaisedY);
    const Item& item = world.items.items[1];
    // Although it lies on the floor already, the pickup starts as Rolling with no velocity;
    // turning to Waiting is left to its own update.
    EXPECT_EQ(item.behavior, (Behavior{state::behavior::Pickup{std::nullopt, state::pickup::Rolling{}}}));
    EXPECT_EQ(item.rolling.velocity, (std::array<int16_t, 3>{}));
}

TEST(Pickup, SpillTurnsTheInventoryIntoPickupsInKindOrder) {
    ItemWorld world;
    actor::Actor& g = world.actor(world.guard);
    g.inventory.fill(0);
    g.inventory[size_t(Kind::Caltrops)] = 2;
    g.inventory[size_t(Kind::Shuriken)] = 3;
    auto actors = world.actors();
    auto ctx = world.context();
    const Vector3<int32_t> waist = world.scene.world(g.models[0]).value().translation;
    random::Random copy = world.random;
    ASSERT_TRUE(world.items.spill_inventory(world.guard, actors, ctx).ok());
    // Three draws for each dropped item: 3 shuriken and 2 caltrops make 5 * 3 = 15.
    EXPECT_EQ(world.random.calls, 15u);
    for (size_t s = 1; s <= 5; ++s) {
        SCOPED_TRACE(s);
        const Item& item = world.items.items[s];
        ASSERT_TRUE(pickup_of(item));
        EXPECT_EQ(pickup_of(item)->owner, world.guard);
        EXPECT_EQ(item.kind, s <= 3 ? Kind::Shuriken : Kind::Caltrops);
        EXPECT_EQ(world.scene.models[item.model].local.translation, waist);
        // The draws are made in the order x, y, z, and swapping two of these lines would break the
        // match. A draw of 250 would give 250 % 200 - 100 = -50 for x or z, and 250 % 100 - 200 =
        // -150 for y, which is upwards.
        const int32_t x = copy.next() % 200 - 100;
        const int32_t y = copy.next() % 100 - 200;
        const int32_t z = copy.next() % 200 - 100;
        EXPECT_EQ(item.rolling.velocity, (std::array<int16_t, 3>{int16_t(x), int16_t(y), int16_t(z)}));
    }
    EXPECT_EQ(busy(world.items), 5u);
    EXPECT_EQ(g.inventory[size_t(Kind::Shuriken)], 0);
    EXPECT_EQ(g.inventory[size_t(Kind::Caltrops)], 0);

    // 255 is 255 drops: the table of 30 wraps over the spill itself.
    ItemWorld full;
    full.actor(full.guard).inventory.fill(0);
    // Collecting treats 255 as an unlimited stock, but the spill takes it as a plain number. That
    // makes 255 * 3 = 765 draws, the slots are filled again and again until kSlots items remain,
    // and the count still ends at 0.
    full.actor(full.guard).inventory[size_t(Kind::Mine)] = 255;
    auto all = full.actors();
    auto fctx = full.context();
    ASSERT_TRUE(full.items.spill_inventory(full.guard, all, fctx).ok());
    EXPECT_EQ(full.random.calls, 765u);
    EXPECT_EQ(busy(full.items), kSlots);
    EXPECT_EQ(full.actor(full.guard).inventory[size_t(Kind::Mine)], 0);
}

TEST(Pickup, SpillOfAnActorWithoutPartsIsAMessage) {
    ItemWorld world;
    actor::Actor& g = world.actor(world.guard);
    g.inventory[size_t(Kind::Shuriken)] = 1;
    // The spill starts from body part 0, so an actor with an empty part list gives an error text.
    // The id 99 belongs to no actor and fails with a different one.
    g.models.clear();
    auto actors = world.actors();
    auto ctx = world.context();
    EXPECT_EQ(world.items.spill_inventory(world.guard, actors, ctx).error(), "Actor has no body part 0");
    EXPECT_EQ(world.items.spill_inventory(99, actors, ctx).error(), "Actor no longer exists");
}

TEST(Pickup, RestoreLayoutDisposesEverySlotThenLaysTheLayout) {
    ItemWorld world;
    // A worn disguise: its clean-up gives the player its own look back.
    auto ctx = world.context();
    ASSERT_TRUE(world.items.capture_disguises(world.actor(world.hero), world.actor(world.guard), world.scene).ok());
    world.occupy(4, Behavior{state::Used<state::Disguise>{world.hero, state::Disguise::Phase2}}, Kind::Disguise);
    world.items.disguise.active = 4;
    world.actor(world.hero).active_item = 11;
    world.occupy(9, shuriken(world.hero));
    using morvek_assets::stage::Pickup;
    world.assets.pickups = {
        Pickup{uint32_t(Kind::Medicine), {kFloorX, -400, 3000}},
        Pickup{uint32_t(Kind::Mine), {kHoleX + 2000, 0, 3000}},  // no floor near: left out
        Pickup{uint32_t(Kind::Flute), {6200, -1900, 3000}},
    };
    auto actors = world.actors();
    ASSERT_TRUE(world.items.restore_layout(actors, ctx).ok());
    EXPECT_FALSE(world.items.disguise.active);
    EXPECT_EQ(world.actor(world.hero).active_item, 0);
    // The mine has no floor within reach and is skipped without taking a slot, unlike a refused
    // drop: the medicine lands in slot 1 and the flute directly after it in slot 2.
    EXPECT_EQ(busy(world.items), 2u);
    const Item& first = world.items.items[1];
    EXPECT_EQ(first.kind, Kind::Medicine);
    EXPECT_EQ(world.scene.models[first.model].local.translation, (Vector3<int32_t>{kFloorX, 0, 3000}));
    const Item& second = world.items.items[2];
    EXPECT_EQ(second.kind, Kind::Flute);
    EXPECT_EQ(world.scene.models[second.model].local.translation, (Vector3<int32_t>{5200, -2000, 2000}));
    EXPECT_FALSE(pickup_of(second)->owner);

    // Kind 25 is refused with an error, but the table is already cleared at that point, so the two
    // items of the first restore are gone too. A caller that sees the error is left with no items.
    world.assets.pickups = {Pickup{25, {kFloorX, -400, 3000}}};
    EXPECT_EQ(world.items.restore_layout(actors, ctx).error(), "Invalid item kind 25");
    EXPECT_EQ(busy(world.items), 0u);
}

TEST(Pickup, RecoveryParticlesRiseAroundTheModel) {
    ItemWorld world;
    auto ctx = world.context();
    const size_t m = world.actor(world.hero).root_model;
    const Vector3<int32_t> at = world.scene.models[m].local.translation;
    random::Random copy = world.random;
    ASSERT_TRUE(Items::recovery_particles(m, 0x302010, ctx).ok());
    // 20 sparks take 5 draws each: three for the place, one for the upward speed and one for the
    // value 15 + r5 % 16.
    EXPECT_EQ(world.random.calls, 100u);
    std::vector<effects::blood::Bleed> sparks;
    for (const auto& slot : world.effects.slots)
        if (slot && std::holds_alternative<effects::blood::Bleed>(*slot))
            sparks.push_back(std::get<effects::blood::Bleed>(*slot));
    ASSERT_EQ(sparks.size(), 20u);
    const int32_t r1 = copy.next(), r2 = copy.next(), r3 = copy.next(), r4 = copy.next(), r5 = copy.next();
    // The colour is read from its lowest byte up, so 0x302010 becomes {0x10, 0x20, 0x30}. The
    // place is centred on the model in x and z, while y stays above it: r2 % 1000 - 1200 runs from
    // -1200 to -201 for draws of 0 and up.
    EXPECT_EQ(sparks[0], (effects::blood::Bleed{{at.x + r1 % 1000 - 500, at.y + r2 % 1000 - 1200, at.z + r3 % 1000 - 500},
                                                {0, int16_t(r4 % 10 - 30), 0},
                                                {0x10, 0x20, 0x30},
                                                uint8_t(15 + r5 % 16),
                                                0}));
    EXPECT_EQ(Items::recovery_particles(world.scene.models.size(), 0, ctx).error(), "Missing coordinate");
}

// ---------------------------------------------------------------------------
// Collection

struct Collect : ::testing::Test {
    // Held by pointer so that reset can put a fresh world in place for the next row of a table. A
    // reference got from g() or item() belongs to the old world and must be fetched again after a
    // reset.
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    void reset() { made = std::make_unique<ItemWorld>(); }
    static constexpr size_t kSlot = 3;

    actor::Actor& g() { return world().actor(world().guard); }
    Item& item() { return world().items.items[kSlot]; }
    // A pickup waiting at the guard's feet with its body, touched by the guard.
    void waiting(Kind kind = Kind::Shuriken) {
        world().occupy(kSlot, Behavior{state::behavior::Pickup{std::nullopt, state::pickup::Waiting{}}}, kind,
                     world().actor(world().guard).position);
        // 180 and 8 are the size and class a pickup gets when it comes to rest, as the settling
        // test checks. A touch is known after compute has run over the body, so the order of these
        // two calls matters.
        ASSERT_TRUE(world().items.contact(kSlot, 180, 8, world().scene, world().collision).ok());
        ASSERT_TRUE(world().collision.compute(world().scene).ok());
    }
    morvek_assets::Status process() {
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(kSlot, actors, world().intelligence, world().hero, 0, ctx);
    }
    void enter(uint16_t action) {
        auto ctx = world().context();
        ASSERT_TRUE(g().enter(ctx, action, 1).ok());
    }
};

TEST_F(Collect, OnlyAWalkingOrChasingActorStartsCollecting) {
    struct Case {
        const char* what;
        actor::state::State status;
        bool already_collecting;
        bool starts;
    };
    const Case cases[] = {
        {"walking", actor::state::State::Walk, false, true},
        {"chasing", actor::state::State::Chase, false, true},
        {"standing", actor::state::State::Normal, false, false},
        {"already picking something up", actor::state::State::Walk, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        waiting();
        if (c.already_collecting) enter(0x0810);
        // Set after the motion is entered, so that the status is Walk in the last row as well and
        // the motion 0x0810 alone keeps the collecting from starting.
        g().status = c.status;
        // A mark to tell the outcomes apart: a start sets the count back to 0, a refusal leaves
        // the 7.
        item().count = 7;
        ASSERT_TRUE(process().ok());
        const auto* p = pickup_of(item());
        ASSERT_TRUE(p);
        if (!c.starts) {
            EXPECT_TRUE(std::holds_alternative<state::pickup::Waiting>(p->phase));
            EXPECT_EQ(item().count, 7);
            continue;
        }
        EXPECT_EQ(p->phase, (state::Pickup{state::pickup::Collecting{world().guard}}));
        EXPECT_EQ(p->owner, world().guard);
        EXPECT_EQ(item().count, 0);
        EXPECT_EQ(g().motion.action, 0x0810);
    }
}

TEST_F(Collect, CollectedOnTheTenthUpdate) {
    waiting(Kind::Grenade);
    g().status = actor::state::State::Walk;
    g().inventory[size_t(Kind::Grenade)] = 4;
    // This update starts the collecting and sets the count to 0. Updates 1 to 9 after it leave the
    // pickup in its slot and the tenth empties it, so the unlimited case below needs 1 + 10 = 11
    // calls.
    ASSERT_TRUE(process().ok());
    for (int i = 1; i < 10; ++i) {
        ASSERT_TRUE(process().ok());
        ASSERT_FALSE(item().behavior.empty()) << i;
    }
    world().effects.sounds.clear();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(g().inventory[size_t(Kind::Grenade)], 5);
    ASSERT_EQ(world().effects.sounds.size(), 1u);
    EXPECT_EQ(world().effects.sounds[0], (effects::Sound{g().position, 13}));

    // Unlimited stays unlimited.
    reset();
    waiting(Kind::Grenade);
    g().status = actor::state::State::Walk;
    g().inventory[size_t(Kind::Grenade)] = 255;
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(g().inventory[size_t(Kind::Grenade)], 255);
}

TEST_F(Collect, HaltedActorsThrowThePickupBack) {
    waiting();
    g().status = actor::state::State::Walk;
    // A halt does not stop the pickup from entering Collecting, but it keeps the guard out of the
    // pick-up motion. The next update finds the collector without that motion and throws the
    // pickup back with three draws.
    world().intelligence.action_halt = ai::Halt::Nearby;
    const int16_t action = g().motion.action;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(pickup_of(item())->phase, (state::Pickup{state::pickup::Collecting{world().guard}}));
    EXPECT_EQ(g().motion.action, action);
    random::Random copy = world().random;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(pickup_of(item())->phase, (state::Pickup{state::pickup::Rolling{}}));
    EXPECT_EQ(pickup_of(item())->owner, world().guard);
    const int32_t x = copy.next() % 200 - 100;
    const int32_t y = copy.next() % 100 - 200;
    const int32_t z = copy.next() % 200 - 100;
    EXPECT_EQ(item().rolling.velocity, (std::array<int16_t, 3>{int16_t(x), int16_t(y), int16_t(z)}));
    EXPECT_EQ(item().rolling.status, rolling::Status::Airborne);
    EXPECT_EQ(item().count, 1);

    // Unless the collector plays the pick-up motion by then.
    reset();
    waiting();
    g().status = actor::state::State::Walk;
    world().intelligence.action_halt = ai::Halt::All;
    ASSERT_TRUE(process().ok());
    enter(0x0810);
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(pickup_of(item())->phase, (state::Pickup{state::pickup::Collecting{world().guard}}));
}

TEST_F(Collect, InterruptedOnTheTenthUpdateStillCompletes) {
    world().occupy(kSlot, Behavior{state::behavior::Pickup{world().guard, state::pickup::Collecting{world().guard}}},
                 Kind::Caltrops);
    // Count 9 makes the next update the tenth. The guard is not in the motion 0x0810, which on an
    // earlier update would throw the pickup back, but reaching ten wins and the item is added, 0
    // to 1.
    item().count = 9;
    g().inventory[size_t(Kind::Caltrops)] = 0;
    ASSERT_NE(g().motion.action, 0x0810);
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(g().inventory[size_t(Kind::Caltrops)], 1);
}

TEST_F(Collect, ACollectorRemovedFromTheRosterFreesThePickup) {
    world().occupy(kSlot, Behavior{state::behavior::Pickup{world().guard, state::pickup::Collecting{world().guard}}});
    auto ctx = world().context();
    // The id in Collecting now names nobody. The update has to empty the slot without reporting an
    // error.
    ASSERT_TRUE(world().roster.remove(world().guard, ctx).ok());
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
}

TEST_F(Collect, PickupsSettleIntoWaitingOrSink) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        int16_t vy;
        bool waits;
        bool sinks;
    };
    // The first two start 10 above the floor and reach it within the update, since 20 and 60 are
    // both more than 10; a bounce counts as arriving. From -500 a speed of 20 does not get there.
    // Over water the slot is emptied instead of turning to Waiting.
    const Case cases[] = {
        {"rests on the floor", {kFloorX, -10, 3000}, 20, true, false},
        {"bounces", {kFloorX, -10, 3000}, 60, true, false},
        {"still falling", {kFloorX, -500, 3000}, 20, false, false},
        {"into the water", {kWaterX, -10, 3000}, 30, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        world().occupy(kSlot, Behavior{state::behavior::Pickup{std::nullopt, state::pickup::Rolling{}}}, Kind::Mine,
                     c.at);
        item().rolling.velocity = {0, c.vy, 0};
        ASSERT_TRUE(process().ok());
        // The icon is drawn every update first, sunk or not.
        EXPECT_EQ(world().effects.billboards.size(), 1u);
        EXPECT_EQ(item().behavior.empty(), c.sinks);
        if (c.sinks) continue;
        EXPECT_EQ(std::holds_alternative<state::pickup::Waiting>(pickup_of(item())->phase), c.waits);
        EXPECT_EQ(item().collision.size, c.waits ? 180 : 0);
        if (c.waits) {
            EXPECT_EQ(item().collision.class_, 8);
        }
    }
}

TEST_F(Collect, CaltropsArmWhenTheyRestAndCatchTheFirstActor) {
    world().occupy(kSlot, Behavior{state::Used<state::Caltrops>{world().hero, state::Caltrops::Phase0}},
                 Kind::Caltrops, g().position);
    item().rolling.velocity = {0, 5, 0};
    // Touching it while it settles does nothing.
    ASSERT_TRUE(process().ok());
    ASSERT_EQ(item().behavior, (Behavior{state::Used<state::Caltrops>{world().hero, state::Caltrops::Phase1}}));
    EXPECT_EQ(item().collision.size, 100);
    EXPECT_EQ(item().collision.class_, 1);
    // The caltrops got their body in the last update, but compute has not run since, so the guard
    // standing on them is not yet known as a touch.
    ASSERT_TRUE(process().ok());
    EXPECT_FALSE(item().behavior.empty());

    ASSERT_TRUE(world().collision.compute(world().scene).ok());
    world().effects.sounds.clear();
    const uint64_t before = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    ASSERT_EQ(world().effects.sounds.size(), 1u);
    EXPECT_EQ(world().effects.sounds[0].second, 48);
    EXPECT_GT(world().random.calls, before);
}

}  // namespace
}  // namespace morvek_core::items
