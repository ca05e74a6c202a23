/*
 * Checks how the item table advances its slots each update, and how thrown and burning items fly,
 * land, explode and touch actors. Tests build an ItemWorld, put behaviors into slots with occupy,
 * and drive either the whole-table step or single calls such as process, fly, arrow_ground and
 * burn_contact. Results are read back from the item, its model, the effects and the random
 * generator. The two long tests run several worlds side by side and compare their saved bytes, so
 * their inputs must be identical in every world compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/terrain.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

namespace codec = morvek_assets::codec;
using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using state::Behavior;

// A pickup in its Rolling state changes rolling.velocity on each update, which lets a test read
// off which slots ran and how often.
Behavior rolling_pickup() { return Behavior{state::behavior::Pickup{std::nullopt, state::pickup::Rolling{}}}; }

TEST(Process, AFreeSlotChangesNothing) {
    ItemWorld world;
    const auto before = codec::encode(world.items);
    const random::Random seed = world.random;
    auto actors = world.actors();
    auto ctx = world.context();
    // No slot has been occupied, so each call must succeed without altering the encoded table,
    // drawing a random number or adding a billboard. The generator is compared as a whole with the
    // copy taken beforehand.
    for (size_t s = 0; s < kSlots; ++s)
        ASSERT_TRUE(world.items.process(s, actors, world.intelligence, world.hero, 0, ctx).ok());
    EXPECT_EQ(codec::encode(world.items), before);
    EXPECT_EQ(world.random, seed);
    EXPECT_TRUE(world.effects.billboards.empty());
    // The table's indices end at 29, so 30 is the first one outside it; process reports it as an
    // error instead of indexing.
    EXPECT_EQ(world.items.process(30, actors, world.intelligence, world.hero, 0, ctx).error(),
              "Item slot 30 outside the table");
}

TEST(Process, AnErrorEndsThePassAtItsSlot) {
    ItemWorld world;
    for (const size_t s : {4, 5, 6}) world.occupy(s, rolling_pickup(), Kind::Mine, {kFloorX, -800, 3000});
    // An index equal to the model count is one past the last model, so the lookup for slot 5 fails
    // while slots 4 and 6 stay valid.
    world.items.items[5].model = world.scene.models.size();
    auto ctx = world.context();
    EXPECT_EQ(world.items.step(ctx, world.roster, world.intelligence, world.hero, 1).error(), "Missing coordinate");
    // One update adds 15 to velocity[1]. Slot 4 shows 15 because it ran before the failure and its
    // change is kept, not rolled back; slot 6 still shows 0 because the pass never reached it.
    EXPECT_EQ(world.items.items[4].rolling.velocity[1], 15);
    EXPECT_EQ(world.items.items[6].rolling.velocity[1], 0);
    // Without the broken slot every busy slot runs, in slot order.
    world.items.items[5].model = world.items.items[4].model + 1;
    // The index one above slot 4's model is the one slot 5 got from occupy, as the slots were
    // filled in the order 4, 5, 6. On this pass slot 4 goes from 15 to 30, while 5 and 6 get their
    // first 15.
    ASSERT_TRUE(world.items.step(ctx, world.roster, world.intelligence, world.hero, 2).ok());
    EXPECT_EQ(world.items.items[4].rolling.velocity[1], 30);
    EXPECT_EQ(world.items.items[5].rolling.velocity[1], 15);
    EXPECT_EQ(world.items.items[6].rolling.velocity[1], 15);
}

// A pass over the table remembers floors and rotations from slot to slot;
// it must leave exactly what updating each slot on its own leaves. Flame
// blobs over floors in three layers out of height order (so where the
// cursor's row stands changes the answer), with gaps, at angles that change
// from slot to slot, and a guard dashing among them (its floor probe moves
// the terrain cursor between the blobs' lookups).
TEST(Process, APassLeavesWhatSlotBySlotUpdatesLeave) {
    using state::Napalm;
    using state::Speed;
    const auto map = morvek_test::terrain_map({
        {100,
         {morvek_test::flat_node(0, 0, 199, 999, 0), morvek_test::flat_node(200, 0, 399, 999, -50),
          morvek_test::flat_node(0, 500, 399, 599, 20, terrain::kAttributeSlopeZ, 0xFFFF, 30)}},
        {-160, {morvek_test::flat_node(0, 400, 149, 499, -150)}},
        {60, {morvek_test::flat_node(100, 300, 399, 799, -90)}},
    });
    // Fills a slot purely from s and u, so both worlds receive the same blob without sharing any
    // state. For s = 1 and u = 0, k is 7: the position is {1930, -1910, 4790}, the three small
    // values are 3, 1 and -3, and the last byte is 7.
    const auto arm = [](ItemWorld& w, size_t s, uint32_t u) {
        const int32_t k = int32_t(s * 7 + u * 3);
        w.occupy(s, Behavior{state::Used<Napalm>{w.hero, Napalm::Phase1}}, Kind::Napalm,
                 {(k * 290) % 4200 - 100, -200 - (k * 530) % 2000, 3600 + (k * 170) % 2600});
        Item& blob = w.items.items[s];
        blob.napalm = {{int16_t(k % 9 - 4), int16_t(k % 5 - 1), int16_t(k % 7 - 3)}, uint8_t(k % 12)};
        // Runs of equal angles, broken now and then.
        blob.rotation = {int16_t((s / 3) * 100 * (u % 3)), int16_t(s % 4 == 0 ? 512 : 0), 0};
    };
    ItemWorld pass, single;
    for (ItemWorld* w : {&pass, &single}) {
        w->use_terrain(map);
        // Slot 12 is left out here and when refilling, because it holds the dashing guard's Speed
        // item, which has to run in the middle of the blobs.
        for (size_t s = 0; s < kSlots; ++s)
            if (s != 12) arm(*w, s, 0);
        auto ctx = w->context();
        actor::Actor& dasher = w->actor(w->second_guard);
        ASSERT_TRUE(dasher.enter(ctx, 0x0F05, 1).ok());
        dasher.pad.held = 0x2000;
        w->occupy(12, Behavior{state::Used<Speed>{w->second_guard, Speed::Phase2}}, Kind::SpeedScroll);
        w->items.items[12].count = 200;
        w->items.items[12].rolling.velocity = {0, 0, -90};
    }
    size_t disposed = 0;
    for (uint32_t u = 1; u <= 60; ++u) {
        // Skips the multiples of kParkInterval while still counting upwards. With an interval of
        // 4, u = 1, 2, 3 gives 1, 2, 3, then u = 4 gives 5 and u = 7 gives 9.
        const uint32_t tick = u + (u - 1) / (kParkInterval - 1);  // never a parking update
        ASSERT_NE(tick % kParkInterval, 0u);
        {
            auto ctx = pass.context();
            ASSERT_TRUE(pass.items.step(ctx, pass.roster, pass.intelligence, pass.hero, tick).ok()) << u;
        }
        {
            auto actors = single.actors();
            auto ctx = single.context();
            // Ascending order matters: slots share the random generator, effects and terrain
            // cursor, so another order could give a different result even if both ways of updating
            // were correct.
            for (size_t s = 0; s < kSlots; ++s)
                ASSERT_TRUE(single.items.process(s, actors, single.intelligence, single.hero, tick, ctx).ok()) << u;
        }
        // Comparing after every update stops the test at the first one that differs, before the
        // difference spreads into later updates.
        ASSERT_EQ(pass.save(), single.save()) << "update " << u;
        for (ItemWorld* w : {&pass, &single}) {
            ASSERT_TRUE(w->collision.compute(w->scene).ok());
            for (size_t s = 0; s < kSlots; ++s)
                if (s != 12 && w->items.items[s].behavior.empty()) {
                    // Counted for one world only, since the saves have just been found equal and
                    // the other world frees the same slots.
                    disposed += w == &pass;
                    // Passing the current u shifts k, so a refilled slot starts elsewhere and at
                    // another angle. Slot 3 has k = 21 at first, but 51 when refilled at u = 10.
                    arm(*w, s, u);
                }
        }
    }
    // Without this check the comparison could pass while hardly any blob ever reached its end.
    EXPECT_GT(disposed, 100u);  // blobs burned out or over no floor
    EXPECT_EQ(pass.cursor, single.cursor);
}

TEST(Thrown, FlyGivesTheBodyWhenTheCountRunsOut) {
    ItemWorld world;
    auto ctx = world.context();
    world.occupy(2, Behavior{state::behavior::Shuriken{world.guard}}, Kind::Shuriken, {kFloorX, -1000, 3000});
    Item& item = world.items.items[2];
    item.flight = flight::Flight{flight::Arc{{kFloorX, -1000, 3000}, {kFloorX, -1000, 2000}, {kFloorX, -1000, 2500}, 2, 3}};
    // A count of 2 separates the cases: the first call goes to 1 and makes no body, the second
    // reaches 0 and makes one.
    item.count = 2;
    ASSERT_TRUE(world.items.fly(2, ctx).ok());
    EXPECT_EQ(item.count, 1);
    EXPECT_FALSE(world.scene.models[item.model].slot);
    ASSERT_TRUE(world.items.fly(2, ctx).ok());
    EXPECT_EQ(item.count, 0);
    EXPECT_TRUE(world.scene.models[item.model].slot);
    EXPECT_EQ(item.collision, (Body{1, false, 300, 0}));
    // From 0 the count wraps to 255 and no new body is made.
    ASSERT_TRUE(world.collision.remove(world.scene, item.model).ok());
    ASSERT_TRUE(world.items.fly(2, ctx).ok());
    EXPECT_EQ(item.count, 255);
    EXPECT_FALSE(world.scene.models[item.model].slot);
    // After three calls the model has gone from z 3000 to the arc's second point at z 2000, so the
    // movement goes on whether or not a body was made.
    EXPECT_EQ(world.scene.models[item.model].local.translation, (Vector3<int32_t>{kFloorX, -1000, 2000}));
}

TEST(Thrown, ArrowComesDown) {
    struct Case {
        const char* what;
        bool arc;
        rolling::Status status;
        bool done;
        bool disposed;
    };
    // A set arc means the arrow is still flying, whatever its rolling status. Without one the
    // status decides: Airborne keeps falling, Splash frees the slot, and Bounce finishes the fall
    // but keeps the item.
    const Case cases[] = {
        {"in flight", true, rolling::Status::Rest, false, false},
        {"falling", false, rolling::Status::Airborne, false, false},
        {"into water", false, rolling::Status::Splash, true, true},
        {"landed", false, rolling::Status::Bounce, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        world.occupy(2, Behavior{state::Used<state::Arrow>{world.guard, state::Arrow::Phase0}}, Kind::Arrow);
        Item& item = world.items.items[2];
        if (c.arc) item.flight.value = flight::Arc{};
        item.rolling.status = c.status;
        auto actors = world.actors();
        auto ctx = world.context();
        // The arrow gets a body first, so that the empty model slot checked below shows that
        // landing took it away.
        ASSERT_TRUE(world.items.contact(2, 300, 1, world.scene, world.collision).ok());
        EXPECT_EQ(world.items.arrow_ground(2, world.hero, actors, ctx).value(), c.done);
        EXPECT_EQ(item.behavior.empty(), c.disposed);
        // Only the landed case goes further; a falling arrow has nothing more to check and a
        // splashed one has no behavior left.
        if (!c.done || c.disposed) continue;
        // Landing passes the arrow from the guard to the hero given in the call and moves it from
        // Phase0 to Phase1, with a fresh count of 30.
        EXPECT_EQ(item.behavior, (Behavior{state::Used<state::Arrow>{world.hero, state::Arrow::Phase1}}));
        EXPECT_EQ(item.count, 30);
        EXPECT_FALSE(world.scene.models[item.model].slot);
        EXPECT_EQ(world.effects.sounds.back(), (effects::Sound{{kFloorX, 0, 3000}, 49}));
        EXPECT_GT(world.random.calls, 0u);
    }
}

TEST(Thrown, ExplosionEffects) {
    for (const bool large : {false, true}) {
        ItemWorld world;
        ASSERT_TRUE(Items::explosion({kFloorX, -100, 3000}, large, world.random, world.effects).ok());
        size_t embers = 0, smokes = 0, blasts = 0;
        // Effects of different kinds share one slot array, so each is told apart by the variant it
        // holds. The large explosion differs only in having 10 embers instead of 8.
        for (const auto& slot : world.effects.slots) {
            if (!slot) continue;
            embers += std::holds_alternative<effects::explosion::Ember>(*slot);
            smokes += std::holds_alternative<effects::smoke::Smoke>(*slot);
            blasts += std::holds_alternative<effects::explosion::Explosion>(*slot);
        }
        EXPECT_EQ(blasts, 1u);
        EXPECT_EQ(embers, large ? 10u : 8u);
        EXPECT_EQ(smokes, 20u);
        EXPECT_EQ(world.effects.sounds.back(), (effects::Sound{{kFloorX, -100, 3000}, 37}));
    }
}

TEST(Thrown, BurnContactFlashesOnTheTouchedActor) {
    for (const bool strong : {false, true}) {
        SCOPED_TRACE(strong);
        ItemWorld world;
        // The blob sits exactly at the guard's position, so its body overlaps the guard once
        // collisions are computed.
        world.occupy(2, Behavior{state::Used<state::Napalm>{world.hero, state::Napalm::Phase0}}, Kind::Napalm,
                     world.actor(world.guard).position);
        ASSERT_TRUE(world.items.contact(2, 300, 1, world.scene, world.collision).ok());
        auto actors = world.actors();
        auto ctx = world.context();
        // No collision pass yet: nothing touched.
        EXPECT_FALSE(world.items.burn_contact(2, strong, actors, ctx).value());
        ASSERT_TRUE(world.collision.compute(world.scene).ok());
        // Taken after the call that touched nothing, so the difference counts only the draws of
        // the burning call: 4 for one flash, or 50 for ten.
        const uint64_t before = world.random.calls;
        EXPECT_TRUE(world.items.burn_contact(2, strong, actors, ctx).value());
        EXPECT_EQ(world.random.calls - before, strong ? 50u : 4u);
        size_t flashes = 0;
        for (const auto& slot : world.effects.slots)
            if (slot && std::holds_alternative<effects::impact::Flash>(*slot)) {
                ++flashes;
                if (!strong) {
                    EXPECT_EQ(std::get<effects::impact::Flash>(*slot).timer, 120);
                }
            }
        EXPECT_EQ(flashes, strong ? 10u : 1u);
    }
    // A stored actor without part models cannot burn.
    ItemWorld world;
    world.occupy(2, Behavior{state::Used<state::Napalm>{world.hero, state::Napalm::Phase0}}, Kind::Napalm,
                 world.actor(world.guard).position);
    ASSERT_TRUE(world.items.contact(2, 300, 1, world.scene, world.collision).ok());
    ASSERT_TRUE(world.collision.compute(world.scene).ok());
    // The models are cleared after the collision pass, so the contact is already recorded and
    // burn_contact gets as far as looking for a body part. Clearing them for each actor makes the
    // result independent of which one was touched.
    world.actor(world.guard).models.clear();
    world.actor(world.second_guard).models.clear();
    world.actor(world.hero).models.clear();
    auto actors = world.actors();
    auto ctx = world.context();
    EXPECT_EQ(world.items.burn_contact(2, false, actors, ctx).error(), "Actor has no body part 0");
}

// ---------------------------------------------------------------------------
// Determinism

// Guards walking over thrown, rolling and spilled items for 600 updates.
struct Busy {
    // The world is the only state here. Anything added beside it would be missed by save and
    // restore, and a restored run would then drift from the one it was copied from.
    ItemWorld world;
    Busy() {
        for (const size_t g : {world.guard, world.second_guard}) {
            // Emptying the inventory first means that a later spill can only drop what is put in
            // here.
            world.actor(g).inventory.fill(0);
            world.actor(g).inventory[size_t(Kind::Caltrops)] = 255;
            world.actor(g).inventory[size_t(Kind::Grenade)] = 255;
        }
        world.actor(world.second_guard).inventory[size_t(Kind::Shuriken)] = 4;
    }
    morvek_assets::Status step() {
        world.items.begin_tick();
        // Read before world.step, so the schedule below follows the counter as it stood on entry,
        // while items.step at the end gets its value at that point.
        const uint32_t u = world.update;
        // The guards turn on different periods, every 100 and every 75 updates, so their paths
        // keep shifting against each other. At u = 120 the first holds 0x4000 and the second
        // 0x1000.
        MORVEK_TRY(world.step({{world.guard, u % 200 < 100 ? 0x1000 : 0x4000},
                               {world.second_guard, u % 150 < 75 ? 0x4000 : 0x1000}}));
        auto ctx = world.context();
        if (u % 40 == 5) {
            actor::Actor& g = world.actor(world.guard);
            // Up is negative y, so this point lies 1200 above the guard's position.
            const Vector3<int32_t> hand{g.position.x, g.position.y - 1200, g.position.z};
            MORVEK_TRY(world.items.request({hand, hand, Kind::Caltrops}, g, world.hero, world.roster, ctx));
        }
        if (u % 70 == 9) {
            actor::Actor& g = world.actor(world.second_guard);
            const Vector3<int32_t> hand{g.position.x, g.position.y - 1200, g.position.z};
            MORVEK_TRY(world.items.request({hand, hand, Kind::Shuriken}, g, world.hero, world.roster, ctx));
        }
        if (u == 120) {
            auto actors = world.actors();
            MORVEK_TRY(world.items.spill_inventory(world.second_guard, actors, ctx));
        }
        return world.items.step(ctx, world.roster, world.intelligence, world.hero, world.update);
    }
};

TEST(Process, ItemsUnderWalkingGuardsAreDeterministic) {
    Busy a, b;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(a.step().ok()) << i;
        ASSERT_TRUE(b.step().ok()) << i;
    }
    const std::vector<uint8_t> saved = a.world.save();
    Busy c;
    // Restoring replaces what the constructor set up. Since the schedule depends on world.update
    // and not on a counter in Busy, c can pick up at the point where a was saved.
    ASSERT_TRUE(c.world.restore(saved).ok());
    for (int i = 300; i < 600; ++i) {
        ASSERT_TRUE(a.step().ok()) << i;
        ASSERT_TRUE(b.step().ok()) << i;
        ASSERT_TRUE(c.step().ok()) << i;
    }
    // The parts are compared before the whole save, so a failure shows whether items, effects or
    // random numbers went apart.
    EXPECT_EQ(codec::encode(a.world.items), codec::encode(b.world.items));
    EXPECT_EQ(codec::encode(a.world.effects), codec::encode(b.world.effects));
    EXPECT_EQ(a.world.random, b.world.random);
    EXPECT_EQ(a.world.save(), b.world.save());
    EXPECT_EQ(c.world.save(), a.world.save());
    // Something happened: items were made, thrown and collected.
    EXPECT_GT(a.world.random.calls, 100u);
}

}  // namespace
}  // namespace morvek_core::items
