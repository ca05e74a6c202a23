/*
 * Places items in a small world, marks colliders as touching them, advances the items and checks
 * who gained what. Insert returns the item's model, touch records its contacts, advance runs a
 * step, and entry, looked up by the model, comes back null once the item is gone. Contacts have to
 * be recorded after the insert and before the advance. Rice and powder can also hold guards by a
 * bait, which must be released when the guard dies or the item goes. The resurrection leaf is
 * checked for its hold on the camera and the script.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/items/items.h"
#include "core/morvek2/world/item_step.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/update/items.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace it = morvek_core::morvek2::items;
using morvek_core::math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ItemStepWorld;
using morvek_test::kItemGuard;
using morvek_test::kItemLane;
using morvek_test::kItemOtherGuard;
using morvek_test::kItemPickupAt;
using morvek_test::kItemPlayer;

// Spells out a sound call as the sink prints it. The tests compare whole texts, so the spaces and
// braces are part of the check.
std::string pickup_sound(int id, const Vector3<int32_t>& at) {
    return "SoundPosition { id: " + std::to_string(id) + ", position: Vector3 { x: " + std::to_string(at.x) +
           ", y: " + std::to_string(at.y) + ", z: " + std::to_string(at.z) + " } }";
}
std::string pickup_cue(size_t item) { return "Pickup(" + std::to_string(item) + ")"; }

// A thrown shuriken that has already landed: the phase is Resting, and flight and transform agree
// on the place. The owner is the thrower, who may take it even while it still strikes.
it::projectile::Projectile resting_shuriken(uint64_t owner) {
    it::projectile::Projectile p;
    p.owner = owner;
    p.flight = {kItemPickupAt, {0, 0, -4096}, 0, 0, 0, false};
    p.transform.translation = kItemPickupAt;
    p.phase = it::projectile::Phase::Resting;
    return p;
}

// The same for a grenade that came to rest without going off; picked up, it counts as item 6.
it::grenade::Grenade dud(uint64_t owner) {
    it::grenade::Grenade g;
    g.owner = owner;
    g.flight = {kItemPickupAt, {}, 0, 0, 0, false};
    g.transform.translation = kItemPickupAt;
    g.phase = it::projectile::Phase::Resting;
    return g;
}

// ---- Landed items -----------------------------------------------------------------

enum class LandedKind { Shuriken, Dud, Stage };

// Covers who may take a landed item, which motion the taker gets and what is heard. The player's
// pickups send a cue and a sound, while a guard takes items silently.
TEST(ItemPickup, LandedItemsGoToTheFirstActorThatMayTakeThem) {
    struct Case {
        const char* name;
        LandedKind kind;
        size_t toucher;
        // Used by stage pickups alone; the switch below sets 4 for a shuriken and 6 for a dud.
        uint8_t item = 3;  // of a stage pickup
        int16_t definition = morvek_test::kControlBody;
        uint8_t state = 0;
        int16_t action = 0;
        uint32_t flags = 0;
        bool striking = false;  // the item's collider still strikes
        int16_t camera = 0;
        // Expected.
        bool picked = true;
        int16_t motion = 0x0800;  // 0 for none
        std::vector<std::string> events = {};
    };
    const Vector3<int32_t>& at = kItemPickupAt;
    // A refusal leaves item, count and action as they were. A striking item depends on its
    // thrower: the thrower may take the shuriken back, another guard may not, and a stage pickup
    // that strikes is refused to the guard. The last three rows are taken all the same and differ
    // in the motion: 0x0534 becomes 0x0535, while being airborne or camera 0x11 gives none.
    const Case cases[] = {
        {.name = "player takes a stage pickup", .kind = LandedKind::Stage, .toucher = kItemPlayer,
         .events = {pickup_cue(3), pickup_sound(7, at)}},
        {.name = "guard takes a stage pickup", .kind = LandedKind::Stage, .toucher = kItemGuard},
        {.name = "item past the counters", .kind = LandedKind::Stage, .toucher = kItemPlayer, .item = 20, .picked = false,
         .motion = 0},
        {.name = "player takes a shuriken", .kind = LandedKind::Shuriken, .toucher = kItemPlayer,
         .events = {pickup_cue(4), pickup_sound(7, at)}},
        {.name = "definition 0x1A", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .definition = 0x1A,
         .picked = false, .motion = 0},
        {.name = "definition 0xE5", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .definition = 0xE5,
         .picked = false, .motion = 0},
        {.name = "group 0x70", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .definition = 0x7C, .picked = false,
         .motion = 0},
        {.name = "state 6", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .state = 6, .picked = false, .motion = 0},
        {.name = "action 0x0513", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .action = 0x0513, .picked = false,
         .motion = 0},
        {.name = "status condition", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .flags = 0x0200,
         .picked = false, .motion = 0},
        {.name = "striking, its thrower", .kind = LandedKind::Shuriken, .toucher = kItemGuard, .striking = true},
        {.name = "striking, another", .kind = LandedKind::Shuriken, .toucher = kItemOtherGuard, .striking = true,
         .picked = false, .motion = 0},
        {.name = "striking stage pickup", .kind = LandedKind::Stage, .toucher = kItemGuard, .striking = true,
         .picked = false, .motion = 0},
        {.name = "kicking", .kind = LandedKind::Dud, .toucher = kItemGuard, .action = 0x0534, .motion = 0x0535},
        {.name = "airborne", .kind = LandedKind::Dud, .toucher = kItemGuard, .flags = 0x1000, .motion = 0},
        {.name = "camera 0x11", .kind = LandedKind::Dud, .toucher = kItemOtherGuard, .camera = 0x11, .motion = 0},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        w.world.camera.mode = c.camera;
        actor::Actor& a = w.world.agents[c.toucher].actor;
        (*a.definition_override).kind = c.definition;
        a.state = actor::State::Value(c.state);
        a.motion.action = c.action;
        a.flags = c.flags;
        // An empty inventory makes the count come out as exactly 0 or 1 and lets the selection
        // move to the new item.
        a.inventory = {};  // item 0 selected, none held
        size_t item = c.item;
        size_t model = 0;
        switch (c.kind) {
            case LandedKind::Shuriken: model = w.insert(resting_shuriken(kItemGuard)), item = 4; break;
            case LandedKind::Dud: model = w.insert(dud(kItemGuard)), item = 6; break;
            case LandedKind::Stage: model = w.insert(it::pickup::Pickup::resting(c.item, at)); break;
        }
        collision::Slot* own = w.world.collision.get_mut(model);
        // The flag is set or cleared outright, so the case does not depend on what the insert gave
        // the collider.
        own->flags = uint16_t(c.striking ? own->flags | 0x4000 : own->flags & ~0x4000);
        w.touch(model, {w.body(c.toucher)});
        const uint64_t calls = w.world.random.calls;
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        EXPECT_EQ(w.world.random.calls, calls) << c.name;  // a pickup draws nothing
        EXPECT_EQ(w.entry(model) == nullptr, c.picked) << c.name;
        // Item 20 has no counter, so reading its count would run past the array.
        if (item < inventory::kCounted) {
            EXPECT_EQ(a.inventory.counts[item], c.picked ? 1 : 0) << c.name;
        }
        // Nothing selected was held: the refresh moves on once, to the item.
        EXPECT_EQ(a.inventory.selected, (inventory::Item{uint8_t(c.picked ? item : 0)})) << c.name;
        EXPECT_EQ(a.motion.action, c.motion ? c.motion : c.action) << c.name;
        EXPECT_EQ(morvek_test::sink_texts(sink), c.events) << c.name;
    }
}

// The fire contact is listed ahead of the taker, so the dud is already lit when the taker is
// tried. Once lit, it goes to nobody but its thrower; unlit, another guard may have it.
TEST(ItemPickup, FireSetsOffADudThatOnlyItsThrowerMayStillTake) {
    struct Case {
        const char* name;
        bool fire;
        size_t toucher;
        bool picked;
    };
    const Case cases[] = {
        {"fire, then its thrower", true, kItemGuard, true},
        {"fire, then another guard", true, kItemOtherGuard, false},
        {"no fire, another guard", false, kItemOtherGuard, true},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        const size_t model = w.insert(dud(kItemGuard));
        collision::Slot* own = w.world.collision.get_mut(model);
        own->flags = uint16_t(own->flags & ~0x4000);  // a dud no longer strikes
        std::vector<size_t> contacts;
        if (c.fire) contacts.push_back(w.collider(w.world.scene.add(std::nullopt, {}), 0x0100));
        contacts.push_back(w.body(c.toucher));
        w.touch(model, contacts);
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        EXPECT_EQ(w.entry(model) == nullptr, c.picked) << c.name;
        EXPECT_EQ(w.world.agents[c.toucher].actor.inventory.counts[6], c.picked ? 1 : 0) << c.name;
        // The ignition's explosion is heard by the player at once.
        const std::vector<std::string> expected =
            c.fire ? std::vector<std::string>{pickup_sound(51, kItemPickupAt)} : std::vector<std::string>{};
        EXPECT_EQ(morvek_test::sink_texts(sink), expected) << c.name;
        // A taken dud has no entry left to read. Of the three cases just the refused one gets
        // here, and its age of 256 shows that the fire did light it.
        if (!c.picked) {
            EXPECT_EQ(std::get<it::grenade::Grenade>(w.entry(model)->state).age, 256) << c.name;
        }
    }
}

// ---- Markers ----------------------------------------------------------------------

TEST(ItemPickup, MarkerGoesBackToItsOwner) {
    struct Case {
        const char* name;
        int16_t camera = 0;
        uint32_t flags = 0;
        size_t bodies = 1;    // body colliders of the owner touching it
        bool stranger = false;  // the other guard touches it instead
        // Expected.
        bool taken = true;
        bool slot_cleared = true;
        int16_t motion = 0x0800;
    };
    // Camera 0x13 and flag 0x4000 take away the motion but not the item. Flag 0x0100 stops the
    // taking, yet the world's slot is emptied, and a stranger's touch changes neither.
    const Case cases[] = {
        {.name = "taken"},
        {.name = "camera 0x13", .camera = 0x13, .motion = 0},
        {.name = "busy flags", .flags = 0x4000, .motion = 0},
        {.name = "status condition", .flags = 0x0100, .taken = false, .motion = 0},
        // The first pick-up motion leaves the pickup states, so only without
        // one does each body count.
        {.name = "two bodies", .bodies = 2, .taken = true, .slot_cleared = true, .motion = 0x0800},
        {.name = "two bodies, camera 0x13", .camera = 0x13, .bodies = 2, .motion = 0},
        {.name = "not its owner", .stranger = true, .taken = false, .slot_cleared = false, .motion = 0},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        w.world.camera.mode = c.camera;
        actor::Actor& owner = w.world.agents[kItemGuard].actor;
        owner.flags = c.flags;
        const Vector3<int32_t> at{6000, 0, kItemLane};
        const size_t model = w.insert(it::marker::Marker{kItemGuard, 3, at, 0});
        // The world keeps the marker's model in the slot the marker names, here 3, so both have to
        // be set up alike.
        w.world.items.markers[3] = model;
        std::vector<size_t> contacts;
        if (c.stranger) {
            contacts.push_back(w.body(kItemOtherGuard));
        } else {
            contacts.push_back(w.body(kItemGuard));
            for (size_t n = 1; n < c.bodies; ++n)
                contacts.push_back(w.collider(w.world.scene.add(std::nullopt, {}), 0x2000, kItemGuard));
        }
        w.touch(model, contacts);
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        EXPECT_EQ(w.entry(model) == nullptr, c.taken) << c.name;
        EXPECT_EQ(!w.world.items.markers[3].has_value(), c.slot_cleared) << c.name;
        // Two bodies under camera 0x13 give 2, two bodies with the motion give 1, and a marker not
        // taken gives 0.
        const size_t count = !c.taken ? 0 : c.motion ? 1 : c.bodies;
        EXPECT_EQ(owner.inventory.counts[12], count) << c.name;
        EXPECT_EQ(owner.motion.action, c.motion) << c.name;
        std::vector<std::string> events;
        // Each counted marker sends its own cue and sound, in that order.
        for (size_t n = 0; n < count; ++n) {
            events.push_back(pickup_cue(12));
            events.push_back(pickup_sound(7, at));
        }
        EXPECT_EQ(morvek_test::sink_texts(sink), events) << c.name;
    }
}

// ---- Rice -------------------------------------------------------------------------

// Rice at rest at `at`, thrown by the player; its cadence frame is tick 2
// (slot 0, phase 0).
it::rice::Rice lying_rice(const Vector3<int32_t>& at) {
    // The floor height in the flight equals the rice's own y and is marked as initialized, so the
    // rice already lies on its floor at the first step.
    it::rice::Rice r;
    r.owner = kItemPlayer;
    r.flight = {at, {0, 0, 0}, 0, 0, at.y, false};
    r.transform.translation = at;
    r.floor_initialized = true;
    return r;
}
// The lure is looked for on this frame and again 16 ticks later, at 18. Tests about touching use
// tick 3 to keep the lure out.
constexpr uint32_t kRiceCadenceTick = 2;

TEST(ItemPickup, RiceLuresTheNearestGuardOnDryGroundOnly) {
    struct Case {
        const char* name;
        Vector3<int32_t> at;
        uint32_t tick;
        bool lured;
    };
    const Case cases[] = {
        {"dry ground", {5000, 0, kItemLane}, kRiceCadenceTick, true},
        {"off its cadence", {5000, 0, kItemLane}, kRiceCadenceTick + 1, false},
        {"in water", {15000, 0, kItemLane}, kRiceCadenceTick, false},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        // Both guards near the rice; the first is nearer.
        w.world.agents[kItemGuard].actor.position = {c.at.x - 1000, 0, kItemLane};
        // The distances are 1000 and 2000, so the second guard is also close by but must lose to
        // the first.
        w.world.agents[kItemOtherGuard].actor.position = {c.at.x + 2000, 0, kItemLane};
        // The guard starts with the player as target, so that a lure is seen to clear it.
        w.world.agents[kItemGuard].actor.target = kItemPlayer;
        w.world.tick = c.tick;
        const size_t model = w.insert(lying_rice(c.at));
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        const auto& rice = std::get<it::rice::Rice>(w.entry(model)->state);
        const ai::behavior::Behavior& b = w.world.agents[kItemGuard].behavior;
        // The link runs both ways: the rice names the guard, and the guard's bait names the rice's
        // model and place. Code that ends a lure has to undo both.
        EXPECT_EQ(rice.target, c.lured ? std::optional<uint64_t>{kItemGuard} : std::nullopt) << c.name;
        const std::optional<ai::bait::Bait> bait = c.lured ? std::optional<ai::bait::Bait>(ai::bait::Bait{model, c.at}) : std::nullopt;
        EXPECT_EQ(b.bait, bait) << c.name;
        EXPECT_EQ(w.world.agents[kItemGuard].actor.target,
                  c.lured ? std::nullopt : std::optional<size_t>{kItemPlayer})
            << c.name;
        EXPECT_FALSE(w.world.agents[kItemOtherGuard].behavior.bait) << c.name;
    }
}

TEST(ItemPickup, RiceIsEatenByEveryGuardTouchingItAndTakenBackByItsOwner) {
    struct Case {
        const char* name;
        std::vector<size_t> takers;
        size_t area = 3;
        // The flag expected on an eater: 0x0100 in area 3, 0x0200 in area 12.
        uint32_t poison = 0x0100;
    };
    const Case cases[] = {
        {"a guard", {kItemGuard}},
        {"a guard in area 12", {kItemGuard}, 12, 0x0200},
        {"two guards", {kItemGuard, kItemOtherGuard}},
        {"its owner", {kItemPlayer}},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        w.world.area = c.area;
        w.world.tick = kRiceCadenceTick + 1;
        const Vector3<int32_t> at{5000, 0, kItemLane};
        const size_t model = w.insert(lying_rice(at));
        std::vector<size_t> contacts;
        // With two guards both contacts are handled before the rice goes, so each eats from the
        // one rice.
        for (const size_t t : c.takers) contacts.push_back(w.body(t));
        w.touch(model, contacts);
        const uint64_t calls = w.world.random.calls;
        ControlRecord sink;
        ASSERT_TRUE(w.advance(sink).ok()) << c.name;
        EXPECT_EQ(w.world.random.calls, calls) << c.name;
        EXPECT_EQ(w.entry(model), nullptr) << c.name;
        std::vector<std::string> events;
        for (const size_t t : c.takers) {
            const actor::Actor& a = w.world.agents[t].actor;
            EXPECT_EQ(a.motion.action, 0x0800) << c.name;
            if (t == kItemPlayer) {
                EXPECT_EQ(a.inventory.counts[11], 1) << c.name;
                EXPECT_EQ(a.flags & 0x0300, 0u) << c.name;
                events = {pickup_cue(11), pickup_sound(7, at)};
            } else {
                EXPECT_EQ(a.flags & 0x0300, c.poison) << c.name;
            }
        }
        EXPECT_EQ(morvek_test::sink_texts(sink), events) << c.name;
    }
}

TEST(ItemPickup, AwareGuardStopsRiceWithoutEatingIt) {
    ItemStepWorld w = ItemStepWorld::create();
    w.world.tick = kRiceCadenceTick + 1;
    const size_t model = w.insert(lying_rice({5000, 0, kItemLane}));
    std::get<it::rice::Rice>(w.world.items.entries[0].state).flight.speed = 30;
    // With flag 0x1 the guard still blocks the rice, whose speed goes from 30 to 0, but it is not
    // poisoned and the rice stays in the table.
    w.world.agents[kItemGuard].actor.flags = 0x1;
    w.touch(model, {w.body(kItemGuard)});
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    ASSERT_NE(w.entry(model), nullptr);
    EXPECT_EQ(std::get<it::rice::Rice>(w.entry(model)->state).flight.speed, 0);
    EXPECT_EQ(w.world.agents[kItemGuard].actor.flags & 0x0300, 0u);
}

TEST(ItemPickup, LuredGuardThatDiedIsReleasedOnTheNextCadenceFrame) {
    ItemStepWorld w = ItemStepWorld::create();
    const Vector3<int32_t> at{5000, 0, kItemLane};
    it::rice::Rice rice = lying_rice(at);
    rice.target = kItemGuard;
    const size_t model = w.insert(rice);
    ai::runtime::Agent& guard = w.world.agents[kItemGuard];
    // The bait starts with a wrong place, so the first step is seen to copy the rice's own place
    // into it.
    guard.behavior.bait = ai::bait::Bait{model, {0, 0, 0}};
    guard.behavior.layout_idle = ai::Program::Patrol;
    // The two idle programs differ, so the release shows that the layout's own program is put back
    // in place of the current one.
    guard.behavior.programs.idle = ai::Program::Sleep;
    guard.actor.state = actor::State::Dead;
    ControlRecord sink;
    // Off the cadence the bait only follows the rice.
    w.world.tick = kRiceCadenceTick + 1;
    ASSERT_TRUE(w.advance(sink).ok());
    ASSERT_TRUE(guard.behavior.bait);
    EXPECT_EQ(guard.behavior.bait->position, at);
    // Sixteen frames on, the dead guard lets go.
    w.world.tick = kRiceCadenceTick + 16;
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_FALSE(guard.behavior.bait);
    EXPECT_EQ(guard.behavior.programs.idle, ai::Program::Patrol);
    EXPECT_EQ(guard.actor.target, std::optional<size_t>{kItemPlayer});
    EXPECT_FALSE(std::get<it::rice::Rice>(w.entry(model)->state).target);
}

TEST(ItemPickup, RemovedItemReleasesItsLuredGuards) {
    ItemStepWorld w = ItemStepWorld::create();
    it::powder::Powder spent;
    // At age 31 one more step uses the powder up, so this single advance removes it.
    spent.age = 31;
    const size_t model = w.insert(spent);
    ai::runtime::Agent& guard = w.world.agents[kItemOtherGuard];
    // The bait names the item by its model, so a powder that goes frees its guard just as rice
    // does.
    guard.behavior.bait = ai::bait::Bait{model, {}};
    guard.behavior.layout_idle = ai::Program::Wander;
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_FALSE(guard.behavior.bait);
    EXPECT_EQ(guard.behavior.programs.idle, ai::Program::Wander);
    EXPECT_EQ(guard.actor.target, std::optional<size_t>{kItemPlayer});
}

// A full table gives up its oldest entry for a new one: a rice it gave up
// frees the guards it lured, at once for the world's own items and at the
// end of the frame for a driven actor's, whose context keeps the model.
TEST(ItemPickup, AnEvictedRiceReleasesItsLuredGuards) {
    const Vector3<int32_t> at{5000, 0, kItemLane};
    // Fills the table with the rice first, so it is the oldest entry and the first to go. The loop
    // starts at 1 because the rice has taken one place. The guard is set up as if already lured: a
    // bait, a changed idle program and no target.
    const auto full = [&](ItemStepWorld& w) {
        const size_t model = w.insert(lying_rice(at));
        for (size_t i = 1; i < it::kMaxEntries; ++i) w.insert(it::pickup::Pickup::resting(3, kItemPickupAt));
        ai::runtime::Agent& guard = w.world.agents[kItemGuard];
        guard.behavior.bait = ai::bait::Bait{model, at};
        guard.behavior.layout_idle = ai::Program::Patrol;
        guard.behavior.programs.idle = ai::Program::Sleep;
        guard.actor.target.reset();
        return model;
    };
    ItemStepWorld world_insert = ItemStepWorld::create();
    full(world_insert);
    // The table is full, so this insert pushes out the rice and must free the guard before it
    // returns; no step is run.
    ASSERT_TRUE(world::items::insert_item(world_insert.world, it::pickup::Pickup::resting(3, kItemPickupAt)).ok());
    const ai::runtime::Agent& released = world_insert.world.agents[kItemGuard];
    EXPECT_FALSE(released.behavior.bait);
    EXPECT_EQ(released.behavior.programs.idle, ai::Program::Patrol);
    EXPECT_EQ(released.actor.target, std::optional<size_t>{kItemPlayer});
    EXPECT_EQ(world_insert.world.items.entries.size(), it::kMaxEntries);

    ItemStepWorld driven = ItemStepWorld::create();
    const size_t model = full(driven);
    ControlRecord sink;
    auto driver = world::controls::Driver<ControlRecord>::create(driven.world, driven.assets, kItemPlayer, sink, {});
    ASSERT_TRUE(driver.context.insert_item(it::pickup::Pickup::resting(3, kItemPickupAt)).ok());
    // The driver's own insert notes the model that went, so that its guards can still be found and
    // freed later.
    EXPECT_EQ(driver.context.evicted, std::vector<uint64_t>{model});
    // A table with room gives up nothing.
    driven.world.items.remove(0, driven.world.collision);
    ASSERT_TRUE(driver.context.insert_item(it::pickup::Pickup::resting(3, kItemPickupAt)).ok());
    // The list still holds the first model, so a size of 1 means that the insert with room added
    // nothing.
    EXPECT_EQ(driver.context.evicted.size(), 1u);
}

TEST(ItemPickup, ContactsOutsideTheTableAreReported) {
    struct Case {
        const char* name;
        it::State state;
        const char* message;
    };
    const Case cases[] = {
        {"pickup", it::pickup::Pickup::resting(3, kItemPickupAt), "Missing Morvek 2 pickup contact"},
        {"marker", it::marker::Marker{kItemGuard, 1, {6000, 0, kItemLane}, 0}, "Missing Morvek 2 marker contact"},
        {"rice", lying_rice({5000, 0, kItemLane}), "Missing Morvek 2 rice contact"},
    };
    for (const Case& c : cases) {
        ItemStepWorld w = ItemStepWorld::create();
        w.world.tick = kRiceCadenceTick + 1;
        // Slot 999 is not in the collision table, and each kind of item here reports it with its
        // own message instead of skipping it.
        w.touch(w.insert(c.state), {999});
        ControlRecord sink;
        const morvek_assets::Status status = w.advance(sink);
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world

// ---- Resurrections ------------------------------------------------------------------

namespace morvek_core::morvek2::world {
namespace {

// The leaf hangs 2000 above its floor at 0, as y is smaller upwards. Age decides how far its
// course has run, so a test picks its moment through it.
it::resurrection::Resurrection leaf_of(uint64_t owner, int32_t age) {
    it::resurrection::Resurrection leaf;
    leaf.owner = owner;
    leaf.attacker = kItemGuard;
    leaf.age = age;
    leaf.transform.translation = {6000, -2000, kItemLane};
    leaf.floor = 0;
    return leaf;
}

TEST(ItemResurrection, FinishedRiseGivesThePlayerBackToTheCamera) {
    ItemStepWorld w = ItemStepWorld::create();
    // Latch, camera mode, snap and the hidden instance start at values the step must change; the
    // script starts at one it must keep.
    w.world.environment.latch = 1;
    w.world.camera.mode = 0x13;
    w.world.camera.snap = false;
    w.world.script = 3;
    w.world.instances[kItemPlayer].instance_state = kInstanceHidden;
    // Age 108 puts the end of the rise within this step.
    const size_t model = w.insert(leaf_of(kItemPlayer, 108));
    ControlRecord sink;
    ItemOutput frame;
    ASSERT_TRUE(w.advance(sink, frame).ok());
    // The leaf outlives the rise: it stays in the table and holds the script at 3 until its
    // closing countdown ends.
    ASSERT_NE(w.entry(model), nullptr);
    EXPECT_EQ(w.world.environment.latch, 0);
    EXPECT_TRUE(w.world.camera.snap);
    EXPECT_EQ(w.world.camera.mode, 0);
    EXPECT_EQ(w.world.instances[kItemPlayer].instance_state, 0);
    EXPECT_EQ(frame.fade, std::optional<uint8_t>{255});
    EXPECT_EQ(w.world.script, 3);
    // The closing countdown run out, the leaf is gone and the script freed.
    std::get<it::resurrection::Resurrection>(w.world.items.entries[0].state).age = -64;
    // With the wait at 15 and the age at -64 the next step is the last one of the countdown.
    w.world.items.return_point.wait = 15;
    ASSERT_TRUE(w.advance(sink).ok());
    EXPECT_EQ(w.entry(model), nullptr);
    EXPECT_EQ(w.world.script, 0);
}

TEST(ItemResurrection, AttackerIsHeardAtTheLeafBehindTheControls) {
    ItemStepWorld w = ItemStepWorld::create();
    // The attacker speaks when the two low bits of a draw are 0, one draw in four, so a seed is
    // searched that starts with such a draw.
    w.world.random = random::Random(morvek_test::seed_where([](random::Random& r) { return (r.next() & 3) == 0; }));
    w.world.items.return_point.ticks = 15;
    const it::resurrection::Resurrection leaf = leaf_of(kItemOtherGuard, 10);
    w.insert(leaf);
    ControlRecord sink;
    ASSERT_TRUE(w.advance(sink).ok());
    ASSERT_EQ(sink.calls.size(), 1u);
    const morvek_test::SinkCall& call = sink.calls[0];
    EXPECT_EQ(call.what, "Voice(9)");
    EXPECT_EQ(call.index, kItemGuard);
    EXPECT_EQ(call.listener_actor, kItemPlayer);
    EXPECT_EQ(call.listener.position, leaf.transform.translation);
    // The player is the listening actor, but the place heard from is the leaf's. The range is the
    // view distance over 16.
    EXPECT_EQ(call.listener.range, w.world.view_distance >> 4);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
