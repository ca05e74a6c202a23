/*
 * Checks the item table as a whole: building and storing it, handing out and freeing slots, and
 * keeping collision bodies near the eye. Each slot names a scene model by index, and that model in
 * turn names its collision body, so many checks follow a slot through the scene into the collision
 * set. Tests put a behavior into a slot, build the actor view and context from the world, make one
 * call and compare. Disposal gets the most cases because it also has to undo what an item did to
 * actors, the camera and shared counters.
 */
#include "core/items/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using state::Behavior;
using state::Used;

using morvek_test::shuriken;

TEST(ItemTable, MakeAppendsTheModelsInOrder) {
    morvek_test::ActorWorld world;
    // The expected indexes are relative to this count, since the table appends to a scene that
    // other code also fills.
    const size_t before = world.scene.models.size();
    const Items table = Items::make(world.scene);
    // The 63 models are 4 for drawing, 30 for the slots, 26 icons, 2 for napalm and 1 for gas, in
    // that order. That puts the icons at offsets 34 to 59, the one range that carries the icon
    // flags.
    ASSERT_EQ(world.scene.models.size(), before + 63);
    EXPECT_EQ(table.draw_models, (std::array<size_t, 4>{before, before + 1, before + 2, before + 3}));
    for (size_t i = 0; i < kSlots; ++i) EXPECT_EQ(table.items[i].model, before + 4 + i);
    EXPECT_EQ(table.icon_models.front(), before + 34);
    EXPECT_EQ(table.napalm_models, (std::array<size_t, 2>{before + 60, before + 61}));
    EXPECT_EQ(table.gas_model, before + 62);
    for (size_t m = before; m < before + 63; ++m) {
        const scene::Model& model = world.scene.models[m];
        EXPECT_EQ(model.parent, std::optional<size_t>(0));
        EXPECT_EQ(model.local, math::Matrix::identity());
        EXPECT_EQ(model.world, math::Matrix::identity());
        EXPECT_EQ(model.tick, 0u);
        EXPECT_EQ(model.flags, m >= before + 34 && m < before + 60 ? kIconFlags : 0);
    }
    EXPECT_EQ(table.icon_sizes.back(), 12288);
    EXPECT_EQ(table.wall_kind, kind::Kind::Grapple);
    EXPECT_TRUE(table.validate().ok());
    const Items back = codec::decode<Items>(codec::encode(table)).value();
    EXPECT_EQ(back, table);
}

TEST(ItemTable, StoredTableNamesOnlyItsThirtySlots) {
    ItemWorld world;
    // A copy is damaged one field at a time and renewed from the world, so each message can come
    // from one fault alone.
    Items table = world.items;
    table.items.pop_back();
    EXPECT_EQ(codec::decode<Items>(codec::encode(table)).error(), "Item table holds 29 slots instead of 30");
    table = world.items;
    table.cursor = 30;
    EXPECT_EQ(codec::decode<Items>(codec::encode(table)).error(), "Item cursor 30 outside the table");
    table = world.items;
    table.disguise.active = 30;
    EXPECT_EQ(codec::decode<Items>(codec::encode(table)).error(), "Worn disguise slot 30 outside the table");
    table.disguise.active = 29;
    // 29 is the last slot, so the same field that was refused at 30 now decodes.
    EXPECT_TRUE(codec::decode<Items>(codec::encode(table)).ok());

    // A stored model index outside the scene is a message where it is used.
    world.occupy(0, shuriken(world.hero));
    // One past the last model, the smallest index that names none. Decoding cannot catch this
    // because the table does not know the scene, so each call that uses the index has to report
    // it.
    world.items.items[0].model = world.scene.models.size();
    auto ctx = world.context();
    EXPECT_EQ(world.items.step(ctx, world.roster, world.intelligence, world.hero, 10).error(), "Missing coordinate");
    EXPECT_EQ(world.items.draw_model(0, 0, ctx).error(), "Missing coordinate");
    EXPECT_EQ(world.items.update_coordinate(0, world.math, world.scene).error(), "Missing coordinate");
    EXPECT_EQ(world.items.initialize(0, shuriken(world.hero), kind::Kind::Shuriken, {}, world.math, world.scene)
                  .error(),
              "Missing coordinate");
}

// The search starts one past the cursor, wraps after 29 and ends at the slot before the cursor. If
// nothing is free, that last slot is emptied and reused. With the cursor at 28 and slot 1 free, it
// passes 29 and 0 and takes 1.
TEST(ItemTable, Allocation) {
    struct Case {
        const char* what;
        size_t cursor;
        std::vector<size_t> free;
        std::vector<size_t> expected;  // successive allocations
    };
    const Case cases[] = {
        {"full, cursor 29: the slot before it, then the one before that", 29, {}, {28, 27}},
        {"full, cursor 0: wraps back to 29", 0, {}, {29, 28}},
        {"only the cursor slot free: it is never tried", 5, {5}, {4}},
        {"the first free slot after the cursor", 3, {7, 5}, {5, 7}},
        {"wrapping past 29", 28, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        for (size_t s = 0; s < kSlots; ++s)
            if (std::find(c.free.begin(), c.free.end(), s) == c.free.end()) world.occupy(s, shuriken(world.hero));
        world.items.cursor = c.cursor;
        auto actors = world.actors();
        auto ctx = world.context();
        for (const size_t want : c.expected) {
            EXPECT_EQ(world.items.allocate(actors, ctx).value(), want);
            // The cursor moves to the slot handed out, so the next search begins behind it.
            EXPECT_EQ(world.items.cursor, want);
            EXPECT_TRUE(world.items.items[want].behavior.empty());
            // Filled again so that the next allocation cannot get the same slot for being free: in
            // the full table it must go on to the one before.
            world.occupy(want, shuriken(world.hero));
        }
    }
}

// Disposing and initializing a slot does not reset it as a whole. A new item inherits the count,
// rolling state and rotation of the last one, so its code cannot rely on zeroes there.
TEST(ItemTable, ReusedSlotKeepsWhatItsLastUseLeft) {
    ItemWorld world;
    Item& slot = world.items.items[4];
    // The values below are all different from their defaults, so a field that was reset would
    // show.
    world.occupy(4, Behavior{state::behavior::Darts{world.hero}}, kind::Kind::Darts);
    slot.count = 8;
    slot.rolling.velocity = {3, -4, 5};
    slot.rolling.status = rolling::Status::Bounce;
    slot.flight.value = flight::Arc{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 2, 9};
    slot.trail = actor::trail::Trail{};
    slot.rotation = {0, 1024, 0};
    auto actors = world.actors();
    auto ctx = world.context();
    ASSERT_TRUE(world.items.dispose(4, actors, ctx).ok());
    EXPECT_FALSE(slot.trail);
    ASSERT_TRUE(world.items.initialize(4, shuriken(world.guard), kind::Kind::Shuriken, {10, -20, 30}, world.math,
                                       world.scene)
                    .ok());
    EXPECT_EQ(slot.count, 8);
    EXPECT_EQ(slot.rolling.velocity, (std::array<int16_t, 3>{3, -4, 5}));
    EXPECT_EQ(slot.rolling.status, rolling::Status::Bounce);
    EXPECT_FALSE(slot.flight.is_rolling());
    EXPECT_EQ(slot.kind, kind::Kind::Shuriken);
    const scene::Model& model = world.scene.models[slot.model];
    // A new table hangs its slot models under model 0; initializing detaches them, so the position
    // given is not relative to any parent.
    EXPECT_EQ(model.parent, std::nullopt);
    EXPECT_EQ(model.local.translation, (math::Vector3<int32_t>{10, -20, 30}));
    // Initialize takes a position but no rotation, so the matrix is built from the angles the
    // darts left behind.
    EXPECT_EQ(model.local.rotation, world.math.rotate_yxz({0, 1024, 0}));
    EXPECT_EQ(model.tick, 0u);
}

// ---------------------------------------------------------------------------
// Disposal

struct Disposal {
    const char* what;
    // Puts the item under test into slot 6, which is also passed as the second argument, and
    // prepares the actors it affects.
    std::function<void(ItemWorld&, Item&)> setup;
    std::function<void(ItemWorld&, const ItemWorld&)> check;  // after, before
};

// Takes one case through setup, disposal and its own check. What holds for all of them, an emptied
// slot and a removed body, is checked here so the cases list just their side effects.
void run(const Disposal& c) {
    SCOPED_TRACE(c.what);
    ItemWorld world;
    constexpr size_t kSlot = 6;
    Item& item = world.items.items[kSlot];
    c.setup(world, item);
    // Gives the item a body after setup, so that there is one for disposal to take out of the set.
    ASSERT_TRUE(world.items.contact(kSlot, 100, 1, world.scene, world.collision).ok());
    // A full copy made after the setup and the body, so a check against it sees changes made by
    // disposal alone.
    const ItemWorld before = world;
    auto actors = world.actors();
    auto ctx = world.context();
    const auto status = world.items.dispose(kSlot, actors, ctx);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(item.behavior.empty());
    EXPECT_EQ(world.scene.models[item.model].slot, std::nullopt);  // the body left the set
    c.check(world, before);
}

TEST(ItemTable, DisposalCleanUps) {
    using actor::Actor;
    const Disposal cases[] = {
        {"charm: the owner's active item is cleared",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{Used<state::Charm>{w.hero, state::charm::Protecting{40}}});
             w.actor(w.hero).active_item = 12;
         },
         [](ItemWorld& w, const ItemWorld&) { EXPECT_EQ(w.actor(w.hero).active_item, 0); }},
        {"sight shot: the owner stops aiming",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{state::behavior::SightShot{w.hero}});
             w.actor(w.hero).aiming = true;
         },
         [](ItemWorld& w, const ItemWorld&) { EXPECT_FALSE(w.actor(w.hero).aiming); }},
        {"shuriken: the trail goes",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, shuriken(w.hero));
             item.trail = actor::trail::Trail{};
         },
         [](ItemWorld& w, const ItemWorld&) { EXPECT_FALSE(w.items.items[6].trail); }},
        {"breath still burning: the player's camera and standing",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Breath>{w.hero, state::Breath::Phase1}});
             item.breath.player = w.hero;
             Actor& hero = w.actor(w.hero);
             hero.motion.action = 0x0F04;
             // With the weapon bit clear the actor returns to action 0; the guard in the next case
             // has it set and returns to 0x0501.
             hero.attribute &= uint16_t(~actor::kWeaponDrawn);
             // The held look button decides which mode the camera falls back to: look here, follow
             // when nothing is held.
             hero.pad.held = camera::kLookButton;
             w.camera.mode = camera::kModeSlowLook;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.camera.mode, camera::kModeLook);
             EXPECT_EQ(w.actor(w.hero).motion.action, 0);
         }},
        {"breath of a guard, weapon drawn: no camera change, the stance",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Breath>{w.guard, state::Breath::Phase1}});
             // The item belongs to the guard while the player is the hero, so ending it must not
             // touch the player's camera.
             item.breath.player = w.hero;
             w.actor(w.guard).motion.action = 0x0F04;
             w.actor(w.guard).attribute |= actor::kWeaponDrawn;
             w.camera.mode = camera::kModeSlowLook;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.camera.mode, camera::kModeSlowLook);
             EXPECT_EQ(w.actor(w.guard).motion.action, 0x0501);
         }},
        {"breath already over: nothing",
         [](ItemWorld& w, Item& item) {
             // Phase 1 still holds the actor and camera, phase 2 has let go. Cleaning up again
             // here would break off whatever the owner is doing by now.
             w.occupy(6, Behavior{Used<state::Breath>{w.hero, state::Breath::Phase2}});
             item.breath.player = w.hero;
             w.actor(w.hero).motion.action = 0x0F02;
             w.camera.mode = camera::kModeSlowLook;
         },
         [](ItemWorld& w, const ItemWorld& before) {
             EXPECT_EQ(w.camera, before.camera);
             EXPECT_EQ(w.actor(w.hero), before.roster.slots[w.hero].value());
         }},
        {"decoy not unfolded: nothing",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Decoy>{w.hero, state::Decoy::Phase0}}, kind::Kind::Decoy);
             item.decoy = {decoy::kFolded, w.hero};
             // A guard counts as drawn when its target is the item's own model. Here it keeps even
             // that target, because a folded decoy has drawn nobody and was not counted.
             w.actor(w.guard).target_model = item.model;
             w.items.decoys = 1;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.actor(w.guard).target_model, w.items.items[6].model);
             EXPECT_EQ(w.items.decoys, 1);
         }},
        {"decoy unfolded: the guards it drew turn back to its target",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Decoy>{w.hero, state::Decoy::Phase2}}, kind::Kind::Decoy);
             item.decoy = {decoy::kUnfolded, w.hero};
             w.actor(w.guard).target_model = item.model;
             // This guard looks at another model, so it must not be turned round with the drawn
             // one.
             w.actor(w.second_guard).target_model = 3;
             w.items.decoys = 2;
         },
         [](ItemWorld& w, const ItemWorld&) {
             // The guard is sent to the root model of the actor stored in the decoy, here the
             // hero, and the count of decoys drops from 2 to 1.
             EXPECT_EQ(w.actor(w.guard).target_model, w.actor(w.hero).root_model);
             EXPECT_EQ(w.actor(w.second_guard).target_model, std::optional<size_t>(3));
             EXPECT_EQ(w.items.decoys, 1);
         }},
        {"decoy whose target is gone: the guards it drew lose their target",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Decoy>{w.hero, state::Decoy::Phase2}}, kind::Kind::Decoy);
             item.decoy = {2, w.second_guard};
             auto ctx = w.context();
             // Removed after the decoy stored it, so there is no root model left to send the guard
             // to. The guard ends with no target, and the decoy is still taken off the count.
             ASSERT_TRUE(w.roster.remove(w.second_guard, ctx).ok());
             w.actor(w.guard).target_model = item.model;
             w.items.decoys = 1;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.actor(w.guard).target_model, std::nullopt);
             EXPECT_EQ(w.items.decoys, 0);
         }},
        {"the worn disguise: the owner's own look back",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{Used<state::Disguise>{w.hero, state::Disguise::Phase2}}, kind::Kind::Disguise);
             w.actor(w.hero).mesh_kind = 5;
             w.actor(w.guard).mesh_kind = 77;
             // The looks have to be captured before one is applied, otherwise the hero's own mesh
             // kind 5 would be lost and could not be put back.
             ASSERT_TRUE(w.items.capture_disguises(w.actor(w.hero), w.actor(w.guard), w.scene).ok());
             ASSERT_TRUE(w.items.disguise.snapshots->at(1).apply(w.actor(w.hero), w.scene).ok());
             // Names slot 6 as the worn disguise; disposal restores the look for that slot and for
             // no other.
             w.items.disguise.active = 6;
             w.actor(w.hero).active_item = 11;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.actor(w.hero).mesh_kind, 5);
             EXPECT_EQ(w.actor(w.hero).active_item, 0);
             EXPECT_EQ(w.items.disguise.active, std::nullopt);
         }},
        {"a disguise that is not worn: no actor changes",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{Used<state::Disguise>{w.hero, state::Disguise::Phase0}}, kind::Kind::Disguise);
             // Another slot holds the worn disguise, so disposing slot 6 must leave the hero's
             // look, the active item and this index as they are.
             w.items.disguise.active = 2;
             w.actor(w.hero).active_item = 11;
         },
         [](ItemWorld& w, const ItemWorld& before) {
             EXPECT_EQ(w.roster, before.roster);
             EXPECT_EQ(w.items.disguise.active, std::optional<size_t>(2));
         }},
        {"the summoned dog is parked",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{Used<state::Dog>{w.hero, state::dog::Summoned{w.dog, 100, w.dog}}},
                      kind::Kind::Dog);
             // Starts without the dormant bit, so finding it afterwards proves that disposal set
             // it.
             w.actor(w.dog).attribute = 0;
             w.camera.mode = camera::kModeSlowLook;
         },
         [](ItemWorld& w, const ItemWorld&) {
             const Actor& dog = w.actor(w.dog);
             constexpr math::Vector3<int32_t> kParked{kParkedDog, kParkedDog, kParkedDog};
             // The dog stays in the roster and is moved to a fixed far point, with its actor
             // position and root model written alike.
             EXPECT_EQ(dog.position, kParked);
             EXPECT_EQ(dog.attribute, actor::kDormant);
             EXPECT_EQ(w.scene.models[dog.root_model].local.translation, kParked);
             EXPECT_EQ(w.scene.models[dog.root_model].tick, 0u);
             EXPECT_EQ(w.camera.mode, camera::kModeFollow);  // the dog's pad holds nothing
         }},
        {"a dog not yet summoned: nothing",
         [](ItemWorld& w, Item&) {
             w.occupy(6, Behavior{Used<state::Dog>{w.hero, state::dog::Landed{w.hero}}}, kind::Kind::Dog);
         },
         [](ItemWorld& w, const ItemWorld& before) { EXPECT_EQ(w.roster, before.roster); }},
        {"poisoned food: the lured guard gets its program back",
         [](ItemWorld& w, Item& item) {
             w.occupy(6, Behavior{Used<state::Poison>{w.hero, state::Poison::Phase2}}, kind::Kind::PoisonedFood);
             // Stores Wander as the program to give back, while the guard runs Follow for the
             // lure. The guard gets Wander again and the hero as its target, and the stored target
             // is cleared so it cannot be restored twice.
             item.poison = {w.guard, ai::programs::Idle::Wander, 30};
             w.actor(w.guard).think.idle = ai::programs::Idle::Follow;
         },
         [](ItemWorld& w, const ItemWorld&) {
             EXPECT_EQ(w.actor(w.guard).think.idle, ai::programs::Idle::Wander);
             EXPECT_EQ(w.actor(w.guard).target_model, w.actor(w.hero).root_model);
             EXPECT_EQ(w.items.items[6].poison.target, std::nullopt);
         }},
    };
    for (const Disposal& c : cases) run(c);
}

TEST(ItemTable, DisposingAFreeSlotSucceeds) {
    ItemWorld world;
    const ItemWorld before = world;
    auto actors = world.actors();
    auto ctx = world.context();
    EXPECT_TRUE(world.items.dispose(3, actors, ctx).ok());
    // Freeing an empty slot is a success without effect, so callers need not check first; a slot
    // number outside the table is still an error.
    EXPECT_EQ(world.items, before.items);
    EXPECT_EQ(world.items.dispose(30, actors, ctx).error(), "Item slot 30 outside the table");
}

// Items can outlive their owner. Disposal then skips what it would write into the actor but still
// frees the slot and forgets the worn disguise.
TEST(ItemTable, RemovedOwnerEndsItsItemUntouched) {
    ItemWorld world;
    world.occupy(2, Behavior{Used<state::Charm>{world.guard, state::charm::Protecting{9}}});
    world.occupy(3, Behavior{state::behavior::SightShot{world.guard}});
    world.occupy(4, Behavior{Used<state::Breath>{world.guard, state::Breath::Phase1}});
    world.occupy(5, Behavior{Used<state::Disguise>{world.guard, state::Disguise::Phase2}});
    world.items.disguise.active = 5;
    auto ctx = world.context();
    // The guard leaves after the four items were given to it, so their stored index points at an
    // empty roster slot.
    ASSERT_TRUE(world.roster.remove(world.guard, ctx).ok());
    auto actors = world.actors();
    for (size_t slot : {2, 3, 4, 5}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(world.items.dispose(slot, actors, ctx).ok());
        EXPECT_TRUE(world.items.items[slot].behavior.empty());
    }
    EXPECT_EQ(world.items.disguise.active, std::nullopt);
}

// While an actor is being worked on it may be taken out of the roster. Disposal must then reach it
// through the actor view and not treat it as removed.
TEST(ItemTable, DisposalWritesIntoTheActorHeldApart) {
    ItemWorld world;
    world.occupy(2, Behavior{Used<state::Charm>{world.guard, state::charm::Protecting{9}}});
    world.occupy(3, Behavior{state::behavior::SightShot{world.guard}});
    actor::Actor held = world.roster.take(world.guard).value();
    held.active_item = 12;
    held.aiming = true;
    // The held actor is handed to the view here; without it the owner's slot would look empty and
    // neither field would be cleared.
    auto actors = world.actors(&held);
    auto ctx = world.context();
    ASSERT_TRUE(world.items.dispose(2, actors, ctx).ok());
    ASSERT_TRUE(world.items.dispose(3, actors, ctx).ok());
    EXPECT_EQ(held.active_item, 0);
    EXPECT_FALSE(held.aiming);
    // The changes went into the held actor, and no second copy appeared in the roster that would
    // clash with the restore below.
    EXPECT_FALSE(world.roster.slots[world.guard].has_value());
    ASSERT_TRUE(world.roster.restore(std::move(held)).ok());
}

TEST(ItemTable, FailedDogAndDisguiseDisposalsFreeTheSlotOnce) {
    struct Case {
        const char* what;
        std::function<void(ItemWorld&)> setup;
        std::string message;
    };
    const Case cases[] = {
        {"the summoned dog was removed",
         [](ItemWorld& w) {
             w.occupy(8, Behavior{Used<state::Dog>{w.hero, state::dog::Summoned{w.dog, 10, w.hero}}});
             w.items.summoned_dog = w.dog;
             auto ctx = w.context();
             ASSERT_TRUE(w.roster.remove(w.dog, ctx).ok());
         },
         "Summoned dog was removed before item disposal"},
        {"no snapshots were taken",
         [](ItemWorld& w) {
             w.occupy(8, Behavior{Used<state::Disguise>{w.hero, state::Disguise::Phase2}});
             // Marks the disguise as worn, so disposal has to look for the snapshots and finds
             // none.
             w.items.disguise.active = 8;
             w.actor(w.hero).active_item = 11;
         },
         "Disguise snapshots missing"},
        {"the wearer has sixteen parts",
         [](ItemWorld& w) {
             w.occupy(8, Behavior{Used<state::Disguise>{w.hero, state::Disguise::Phase2}});
             // Empty snapshots are enough to get past the missing check, so the number of parts is
             // what fails.
             w.items.disguise.snapshots.emplace();
             w.items.disguise.active = 8;
             // Repeating the last part brings the hero to sixteen, one above the limit of fifteen.
             w.actor(w.hero).models.push_back(w.actor(w.hero).models.back());
             w.actor(w.hero).active_item = 11;
         },
         "Disguised actor exceeds fifteen body parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        c.setup(world);
        auto actors = world.actors();
        auto ctx = world.context();
        // The error is reported, yet the slot is emptied and the worn disguise and active item are
        // cleared all the same.
        EXPECT_EQ(world.items.dispose(8, actors, ctx).error(), c.message);
        EXPECT_TRUE(world.items.items[8].behavior.empty());
        // Only the dog's own failure forgets the stage's animal.
        const bool dog = std::string_view(c.message).starts_with("Summoned dog");
        EXPECT_EQ(world.items.summoned_dog, dog ? std::nullopt : std::optional<size_t>(world.dog));
        EXPECT_EQ(world.items.disguise.active, std::nullopt);
        EXPECT_EQ(world.actor(world.hero).active_item, 0);
        // With the slot already free, a second disposal has nothing left to fail on, and stepping
        // the table does not bring the error back.
        EXPECT_TRUE(world.items.dispose(8, actors, ctx).ok());
        EXPECT_TRUE(world.items.step(ctx, world.roster, world.intelligence, world.hero, 10).ok());
    }
}

// ---------------------------------------------------------------------------
// Parking

TEST(ItemTable, CollisionParking) {
    struct Case {
        const char* what;
        uint32_t tick;
        int32_t distance;  // along x from the eye
        bool parented;
        bool paused;
        int16_t size;
        bool paused_after;
        bool body_after;
    };
    // A body is dropped or put back when the tick is a multiple of ten. At 15000 or more from the
    // eye, on either side, it goes; 14999 is still near. So tick 20 parks an item at 15000, while
    // tick 21 leaves it alone.
    const Case cases[] = {
        {"far on a tenth tick", 20, 15000, false, false, 100, true, false},
        {"far on another tick", 21, 15000, false, false, 100, false, true},
        {"just near", 20, 14999, false, false, 100, false, true},
        {"far behind", 20, -15000, false, false, 100, true, false},
        {"stuck to an actor", 20, 30000, true, false, 100, false, true},
        {"near again", 30, 100, false, true, 100, false, true},
        {"near again on another tick", 31, 100, false, true, 100, true, false},
        {"near again without a body", 30, 100, false, true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        world.occupy(9, shuriken(world.hero), kind::Kind::Shuriken, {c.distance, 0, 0});
        Item& item = world.items.items[9];
        scene::Model& model = world.scene.models[item.model];
        if (!c.paused) {
            ASSERT_TRUE(world.items.contact(9, c.size, 1, world.scene, world.collision).ok());
        } else {
            // Builds the parked state by hand: the kind, size and height offset are remembered,
            // but the collision set holds no body. A remembered size of 0 means there is nothing
            // to put back.
            item.collision = {1, true, c.size, -40};
        }
        // An item attached to an actor keeps its body however large its own translation is, as the
        // case at 30000 shows.
        if (c.parented) model.parent = world.actor(world.guard).root_model;
        auto ctx = world.context();
        ASSERT_TRUE(world.items.step(ctx, world.roster, world.intelligence, world.hero, c.tick).ok());
        EXPECT_EQ(item.collision.paused, c.paused_after);
        EXPECT_EQ(model.slot.has_value(), c.body_after);
        if (model.slot && c.paused) {
            const collision::Slot& body = world.collision.slots[*model.slot];
            // The body is rebuilt from the remembered values: the size on all three axes, the
            // offset on y and the kind.
            EXPECT_EQ(body.extent, (std::array<int16_t, 3>{c.size, c.size, c.size}));
            EXPECT_EQ(body.offset[1], -40);
            EXPECT_EQ(body.kind, 1);
        }
    }
}

TEST(ItemTable, ParkingContinuesAlikeAfterRestore) {
    // Moves the eye along x and takes one step, so that distance and tick together decide what is
    // parked.
    const auto run = [](ItemWorld& w, uint32_t tick, int32_t eye_x) {
        w.camera.position.x = eye_x;
        auto ctx = w.context();
        ASSERT_TRUE(w.items.step(ctx, w.roster, w.intelligence, w.hero, tick).ok());
    };
    ItemWorld first;
    for (size_t s = 0; s < 6; ++s) {
        // The items stand at x 0, 6000 and so on up to 30000. With the eye at 0, tick 10 parks
        // slots 3 to 5, which are 18000 or more away, and each body has its own size so that a
        // mix-up would show.
        first.occupy(s, shuriken(first.hero), kind::Kind::Shuriken, {int32_t(s) * 6000, 0, 0});
        ASSERT_TRUE(first.items.contact(s, int16_t(100 + s), 1, first.scene, first.collision).ok());
    }
    run(first, 10, 0);
    // Saved while some bodies are parked, so the stored form has to carry what is needed to put
    // them back.
    const std::vector<uint8_t> saved = first.save();
    ItemWorld second;
    ASSERT_TRUE(second.restore(saved).ok());
    for (ItemWorld* w : {&first, &second}) {
        // With the eye at 30000 the parked items return and slots 0 to 2 are parked instead. Tick
        // 25 then changes no parking although the eye has moved back, and tick 30 swaps the two
        // groups again.
        run(*w, 20, 30000);
        run(*w, 25, 0);
        run(*w, 30, 0);
    }
    EXPECT_EQ(first.save(), second.save());
    // Guards against an empty comparison: the later steps did change the state that was saved.
    EXPECT_NE(first.save(), saved);
}

TEST(ItemTable, ContactsNameTheirSlot) {
    ItemWorld world;
    world.occupy(12, Behavior{Used<state::Mine>{world.hero, state::Mine::Phase1}}, kind::Kind::Mine);
    ASSERT_TRUE(world.items.contact(12, 250, 8, world.scene, world.collision).ok());
    const Item& item = world.items.items[12];
    // The item keeps its own record of the kind, the paused flag, the size and the y offset, which
    // is what parking later rebuilds the body from.
    EXPECT_EQ(item.collision, (Body{8, false, 250, 0}));
    const size_t body = world.scene.models[item.model].slot.value();
    EXPECT_EQ(world.collision.slots[body].extent, (std::array<int16_t, 3>{250, 250, 250}));
    EXPECT_EQ(world.collision.slots[body].kind, 8);
    EXPECT_EQ(world.items.item_for_contact(world.scene, body), std::optional<size_t>(12));
    EXPECT_EQ(world.items.kind_for_contact(world.scene, body), kind::Kind::Mine);
    // A body of no item.
    EXPECT_EQ(world.items.item_for_contact(world.scene, body + 1), std::nullopt);
    // A body of no item also gives Grapple, so this kind alone does not tell a hook from other
    // bodies; item_for_contact does.
    EXPECT_EQ(world.items.kind_for_contact(world.scene, body + 1), kind::Kind::Grapple);
    // A freed slot's model still names its body until the body is removed.
    world.items.items[12].behavior = {};
    EXPECT_EQ(world.items.item_for_contact(world.scene, body), std::optional<size_t>(12));
}

TEST(ItemTable, UpdateCoordinateRebuildsTheRotation) {
    ItemWorld world;
    world.occupy(1, shuriken(world.hero), kind::Kind::Shuriken, {5, 6, 7});
    // Changing the item's angles does not turn its model; the matrix follows once the coordinate
    // is updated.
    world.items.items[1].rotation = {256, 512, -64};
    scene::Model& model = world.scene.models[world.items.items[1].model];
    // Any value but 0 would do, so that the reset of the tick can be seen.
    model.tick = 9;
    ASSERT_TRUE(world.items.update_coordinate(1, world.math, world.scene).ok());
    EXPECT_EQ(model.local.rotation, world.math.rotate_yxz({256, 512, -64}));
    EXPECT_EQ(model.local.translation, (math::Vector3<int32_t>{5, 6, 7}));
    EXPECT_EQ(model.tick, 0u);
}

TEST(ItemTable, BeginTickEmptiesTheDrawLists) {
    ItemWorld world;
    world.items.drawings.resize(3);
    world.items.models.resize(2);
    world.items.bow_models.resize(1);
    world.items.trails.resize(4);
    world.items.sprites.resize(5);
    // The lists are refilled each tick, so emptying them must keep their memory and spare a new
    // allocation.
    const size_t capacity = world.items.drawings.capacity();
    world.items.begin_tick();
    EXPECT_TRUE(world.items.drawings.empty() && world.items.models.empty() && world.items.bow_models.empty() &&
                world.items.trails.empty() && world.items.sprites.empty());
    EXPECT_EQ(world.items.drawings.capacity(), capacity);
}

}  // namespace
}  // namespace morvek_core::items
