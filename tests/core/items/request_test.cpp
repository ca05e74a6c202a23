/*
 * Drives item requests through a prepared world and checks which table slots they fill, which
 * fields they set and how many random numbers they draw. Most tests build a Request, which owns
 * the world and the id of the actor asking, call ask, then read the item table, camera, sounds or
 * inventory of that same world. In a fresh world the first item lands in slot 1 and later ones
 * follow in order, so fixed slot numbers below depend on the order of the calls. Where a velocity
 * or rotation is random, the generator is copied before the call and the copy replays the same
 * draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using state::Behavior;
using state::Used;

// Returns the indices of slots with a non-empty behavior, in ascending order. The length of the
// result therefore doubles as a count of live items.
std::vector<size_t> busy_slots(const Items& items) {
    std::vector<size_t> out;
    for (size_t s = 0; s < items.items.size(); ++s)
        if (!items.items[s].behavior.empty()) out.push_back(s);
    return out;
}

// One world plus the actor that asks for items: the guard by default, the hero when player is
// true. Either way the hero is passed as the target actor.
struct Request {
    // Must stay declared before id: members are initialised in declaration order, and id is read
    // from the world.
    ItemWorld world;
    size_t id;
    explicit Request(bool player = false) : id(player ? world.hero : world.guard) {}
    actor::Actor& a() { return world.actor(id); }
    // Start point of a throw, 1200 above the actor. Up is negative y, so an actor at y = 0 has its
    // hand at y = -1200.
    Vector3<int32_t> hand() const {
        const Vector3<int32_t>& p = world.roster.get(id)->position;
        return {p.x, p.y - 1200, p.z};
    }
    morvek_assets::Status ask(Kind kind) {
        // Aims level, 3000 units towards -z, which is the way the guard faces.
        const Vector3<int32_t> from = hand();
        return ask(kind, from, {from.x, from.y, from.z - 3000});
    }
    morvek_assets::Status ask(Kind kind, const Vector3<int32_t>& from, const Vector3<int32_t>& to) {
        auto ctx = world.context();
        return world.items.request({from, to, kind}, a(), world.hero, world.roster, ctx);
    }
};

TEST(Request, EveryKind) {
    using P = std::optional<Processor>;
    // What one request must leave behind: the number of slots filled, the processor of each item,
    // the random draws spent and the inventory count remaining.
    struct Case {
        Kind kind;
        size_t slots;
        P processor;
        uint64_t draws;
        uint8_t left = 2;  // of 3
    };
    // Draws scale with the items made: five caltrops at three each give 15, eight darts at four
    // each give 32. Armor fills no slot yet still costs one from the inventory, while Napalm costs
    // nothing here.
    const Case cases[] = {
        {Kind::Grapple, 1, Processor::Grapple, 0},
        {Kind::Shuriken, 1, Processor::Shuriken, 3},
        {Kind::Caltrops, 5, Processor::Caltrops, 15},
        {Kind::Medicine, 1, Processor::Medicine, 0},
        {Kind::Grenade, 1, Processor::Fire, 0},
        {Kind::SmokeBomb, 1, Processor::Smoke, 0},
        {Kind::Mine, 1, Processor::Mine, 0},
        {Kind::PoisonedFood, 1, Processor::Poison, 0},
        {Kind::ColoredRice, 1, Processor::Rice, 0},
        {Kind::SleepingGas, 1, Processor::Sleep, 0},
        {Kind::Resurrection, 1, Processor::Resurrection, 0},
        {Kind::Disguise, 1, Processor::Disguise, 0},
        {Kind::ProtectionCharm, 1, Processor::Charm, 0},
        {Kind::SpeedScroll, 1, Processor::Speed, 0},
        {Kind::Decoy, 1, Processor::Decoy, 2},
        {Kind::Darts, 8, Processor::Darts, 32},
        {Kind::Dog, 1, Processor::Dog, 0},
        {Kind::FireBreath, 1, Processor::Breath, 0},
        {Kind::Flute, 1, Processor::Flute, 0},
        {Kind::Armor, 0, std::nullopt, 0},
        {Kind::Gun, 1, Processor::Gun, 0},
        {Kind::Arrow, 1, Processor::Arrow, 1},
        {Kind::Napalm, 0, std::nullopt, 0, 3},  // taken only by the napalm stream
        {Kind::Lightning, 1, Processor::Lightning, 0},
        {Kind::Teleport, 1, Processor::Teleport, 0},
    };
    // A kind added to the enum fails here until it gets a row of its own.
    ASSERT_EQ(std::size(cases), kind::kKinds);
    for (const Case& c : cases) {
        SCOPED_TRACE(enum_names(c.kind)[size_t(c.kind)]);
        // A new world per kind keeps the draw count and the slots of one case out of the next.
        Request r;
        r.a().inventory[size_t(c.kind)] = 3;
        ASSERT_TRUE(r.ask(c.kind).ok());
        EXPECT_EQ(r.a().inventory[size_t(c.kind)], c.left);
        const std::vector<size_t> made = busy_slots(r.world.items);
        EXPECT_EQ(made.size(), c.slots);
        // For kinds that fill no slot this loop does not run, so their nullopt processor is not
        // compared with anything.
        for (const size_t s : made) {
            const Item& item = r.world.items.items[s];
            EXPECT_EQ(item.processor(), c.processor);
            EXPECT_EQ(item.kind, c.kind);
            EXPECT_EQ(item.owner(), r.id);
            EXPECT_EQ(item.collision.size, 0);
        }
        EXPECT_EQ(r.world.random.calls, c.draws);
    }
}

// The two counts a request must not lower: 0, which would wrap to 255 if decremented, and 255,
// which stands for unlimited. Both still produce an item, so an empty inventory does not block the
// request.
TEST(Request, InventoryCountsOfNoneAndUnlimitedStay) {
    for (const uint8_t count : {0, 255}) {
        Request r;
        r.a().inventory[size_t(Kind::Medicine)] = count;
        ASSERT_TRUE(r.ask(Kind::Medicine).ok());
        EXPECT_EQ(r.a().inventory[size_t(Kind::Medicine)], count);
        EXPECT_EQ(busy_slots(r.world.items).size(), 1u);
    }
}

TEST(Request, FieldsOfTheMadeItems) {
    // All requests share this world, so each one takes the next slot: the gas is in 1, the rice in
    // 2, and so on up to the decoy in 11. Adding or moving a request shifts every index after it.
    Request r;
    const Vector3<int32_t> from = r.hand();
    // Along the guard's facing (-z).
    ASSERT_TRUE(r.ask(Kind::SleepingGas).ok());
    EXPECT_EQ(r.world.items.items[1].napalm.velocity, (std::array<int16_t, 3>{0, 0, -120}));
    ASSERT_TRUE(r.ask(Kind::ColoredRice).ok());
    EXPECT_EQ(r.world.items.items[2].rolling.velocity, (std::array<int16_t, 3>{0, 0, -100}));
    ASSERT_TRUE(r.ask(Kind::Mine).ok());
    // The mine starts 1000 units ahead of the hand, along -z, rather than in it.
    EXPECT_EQ(r.world.scene.models[r.world.items.items[3].model].local.translation,
              (Vector3<int32_t>{from.x, from.y, from.z - 1000}));
    EXPECT_EQ(r.world.items.items[3].rolling.velocity, (std::array<int16_t, 3>{0, 0, -1000}));
    ASSERT_TRUE(r.ask(Kind::Grenade).ok());
    EXPECT_EQ(r.world.items.items[4].count, 150);
    EXPECT_EQ(r.world.items.items[4].rolling.velocity, (std::array<int16_t, 3>{0, -120, -120}));
    ASSERT_TRUE(r.ask(Kind::SmokeBomb).ok());
    EXPECT_EQ(r.world.items.items[5].count, 10);
    // Slot 6 is the next to be taken. Planting a target there first shows that the request clears
    // what an earlier item left in the slot.
    r.world.items.items[6].poison.target = 4;
    ASSERT_TRUE(r.ask(Kind::PoisonedFood).ok());
    EXPECT_EQ(r.world.items.items[6].poison.remaining, 10);
    EXPECT_FALSE(r.world.items.items[6].poison.target);
    EXPECT_EQ(r.a().motion.action, 0x0F02);
    ASSERT_TRUE(r.ask(Kind::FireBreath).ok());
    // The breath keeps the hand position and the hero as its target.
    EXPECT_EQ(r.world.items.items[7].breath, (breath::Breath{from, 0, r.world.hero}));
    ASSERT_TRUE(r.ask(Kind::Gun).ok());
    EXPECT_EQ(r.world.items.items[8].behavior,
              (Behavior{Used<state::Gun>{r.id, state::gun::Aimed<0>{{from.x, from.y, from.z - 3000}}}}));
    ASSERT_TRUE(r.ask(Kind::Lightning).ok());
    EXPECT_EQ(r.world.items.items[9].lightning.start, from);
    EXPECT_EQ(r.world.items.items[9].lightning.rotation[1], 0);
    ASSERT_TRUE(r.ask(Kind::Dog).ok());
    EXPECT_EQ(r.world.items.items[10].behavior,
              (Behavior{Used<state::Dog>{r.id, state::dog::Thrown{15, r.world.hero}}}));
    EXPECT_EQ(r.world.items.items[10].rolling.velocity, (std::array<int16_t, 3>{0, -250, -120}));

    // Copied before the request, because the replay must start from the generator state that the
    // decoy itself sees.
    random::Random copy = r.world.random;
    ASSERT_TRUE(r.ask(Kind::Decoy).ok());
    const Item& decoy = r.world.items.items[11];
    // The draw order matters: the first gives the yaw, 0 to 4095, and the second the roll, 0 to
    // 67. Swapping these two lines would pair each remainder with the wrong number.
    const int32_t yaw = copy.next() % 4096;
    const int32_t roll = copy.next() % 68;
    EXPECT_EQ(decoy.rotation, (std::array<int16_t, 3>{0, int16_t(yaw), int16_t(roll)}));
    EXPECT_EQ(decoy.count, 90);
    EXPECT_EQ(decoy.decoy, (decoy::Decoy{99, r.world.hero}));
    EXPECT_EQ(decoy.rolling.status, rolling::Status::Airborne);

    ASSERT_TRUE(r.ask(Kind::Teleport).ok());
    EXPECT_EQ(r.world.camera.mode, 3);
}

// For the player a shuriken request only raises the sight: the item waits as a SightShot and
// nothing is drawn. For a guard the blade is given its flight and trail at once.
TEST(Request, PlayerShurikenAimsThroughTheSight) {
    Request r(true);
    ASSERT_TRUE(r.ask(Kind::Shuriken).ok());
    const Item& item = r.world.items.items[1];
    EXPECT_EQ(item.behavior, (Behavior{state::behavior::SightShot{r.id}}));
    EXPECT_EQ(item.count, 5);
    EXPECT_TRUE(r.a().aiming);
    EXPECT_EQ(r.world.random.calls, 0u);

    Request guard;
    // Set beforehand so that the false expected below proves the request resets it.
    guard.a().aiming = true;
    ASSERT_TRUE(guard.ask(Kind::Shuriken).ok());
    const Item& blade = guard.world.items.items[1];
    EXPECT_FALSE(guard.a().aiming);
    EXPECT_FALSE(blade.flight.is_rolling());
    EXPECT_EQ(blade.count, 5);
    ASSERT_TRUE(blade.trail);
    EXPECT_EQ(blade.trail->model, guard.world.items.draw_models[0]);
    EXPECT_EQ(blade.trail->ends, (std::array<actor::trail::Point, 2>{{{20, 0, 0}, {-20, 0, 0}}}));
}

// The grapple switches the camera to look mode and sets its direction. The pitch comes from
// look_pitch when one is stored, here 200, and falls back to -341 otherwise.
TEST(Request, GrappleAimsThroughTheCamera) {
    for (const std::optional<int16_t> stored : {std::optional<int16_t>(), std::optional<int16_t>(200)}) {
        Request r(true);
        r.world.camera.look_pitch = stored;
        // Arbitrary non-zero values, so that both components are seen to be overwritten, the
        // second one with 0.
        r.world.camera.direction = {55, 66};
        ASSERT_TRUE(r.ask(Kind::Grapple).ok());
        EXPECT_EQ(r.world.items.items[1].behavior, (Behavior{state::behavior::Grapple{r.id}}));
        EXPECT_TRUE(r.a().aiming);
        EXPECT_EQ(r.world.camera.mode, camera::kModeLook);
        EXPECT_EQ(r.world.camera.direction, (std::array<int16_t, 2>{stored.value_or(-341), 0}));
    }
}

TEST(Request, CaltropsScatterBehind) {
    Request r;
    random::Random copy = r.world.random;
    ASSERT_TRUE(r.ask(Kind::Caltrops).ok());
    // Backwards from a guard facing -z is +z.
    for (size_t s = 1; s <= 5; ++s) {
        // Three draws per caltrop, in the order x, y, z. Sideways speed falls in -50 to 49, upward
        // speed in 50 to 99 and backward speed in 50 to 149; draws leaving remainders of 10, 20
        // and 30 give {-40, -70, 80}.
        const int32_t x = copy.next() % 100;
        const int32_t y = copy.next() % 50;
        const int32_t z = copy.next() % 100;
        EXPECT_EQ(r.world.items.items[s].rolling.velocity,
                  (std::array<int16_t, 3>{int16_t(x - 50), int16_t(-(y + 50)), int16_t(z + 100 - 50)}));
    }
    // The sound is played once per caltrop, not once per request.
    EXPECT_EQ(std::count_if(r.world.effects.sounds.begin(), r.world.effects.sounds.end(),
                            [](const effects::Sound& s) { return s.second == 34; }),
              5);
}

TEST(Request, DartsOnAFullTableEachDisposeASlot) {
    Request r;
    // With every slot occupied, each dart has to replace a live item. The darts end up in slot 22
    // and above, the cursor rests on 22, and the shuriken in slot 21 is left alone.
    for (size_t s = 0; s < kSlots; ++s) r.world.occupy(s, Behavior{state::behavior::Shuriken{r.id}});
    r.world.items.cursor = 0;
    ASSERT_TRUE(r.ask(Kind::Darts).ok());
    for (size_t s = 22; s < kSlots; ++s) {
        SCOPED_TRACE(s);
        const Item& dart = r.world.items.items[s];
        EXPECT_EQ(dart.behavior, (Behavior{state::behavior::Darts{r.id}}));
        EXPECT_EQ(dart.count, 8);
        ASSERT_TRUE(dart.trail);
        // A dart's trail follows its own model and spans 60 units, whereas the guard's shuriken
        // above uses a shared draw model and spans 40.
        EXPECT_EQ(dart.trail->model, dart.model);
        EXPECT_EQ(dart.trail->ends, (std::array<actor::trail::Point, 2>{{{30, 0, 0}, {-30, 0, 0}}}));
        EXPECT_FALSE(dart.flight.is_rolling());
    }
    EXPECT_EQ(r.world.items.items[21].behavior, (Behavior{state::behavior::Shuriken{r.id}}));
    EXPECT_EQ(r.world.items.cursor, 22u);
    ASSERT_FALSE(r.world.effects.sounds.empty());
    EXPECT_EQ(r.world.effects.sounds.back(), (effects::Sound{r.a().position, 76}));
    EXPECT_EQ(r.a().motion.action, 0x0F02);
}

TEST(Request, FirstPersonThrowsFollowTheCamera) {
    Request r(true);
    auto ctx = r.world.context();
    const Vector3<int32_t> ahead{0, 0, -100};
    // Outside first person the vector comes back unchanged, even for the player.
    EXPECT_EQ(use_item::throw_vector(r.a(), r.world.hero, ahead, ctx).value(), ahead);
    r.world.camera.mode = 1;
    r.world.camera.position = {0, -1000, 0};
    r.world.camera.reference = {4000, -1000, 0};  // looking along +x
    // The throw is turned from -z to the camera's view along +x, so {0, 0, -100} becomes about
    // {100, 0, 0}. The tolerance of 1 allows for rounding.
    const Vector3<int32_t> v = use_item::throw_vector(r.a(), r.world.hero, ahead, ctx).value();
    EXPECT_NEAR(v.x, 100, 1);
    EXPECT_NEAR(v.z, 0, 1);
    // A guard's throw keeps its facing.
    EXPECT_EQ(use_item::throw_vector(r.world.actor(r.world.guard), r.world.hero, ahead, ctx).value(), ahead);
    // Large vectors are split as the console does, without overflow.
    r.world.camera.mode = 0;
    // Multiplied by 4096, the fixed-point unit, 4,000,000 would reach about 16.4 billion, far past
    // the 32-bit limit of about 2.1 billion.
    EXPECT_EQ(use_item::throw_vector(r.a(), r.world.hero, {0, 0, -4000000}, ctx).value(),
              (Vector3<int32_t>{0, 0, -4000000}));

    // The request follows it: caltrops thrown back along the camera.
    r.world.camera.mode = 1;
    ASSERT_TRUE(r.ask(Kind::SleepingGas).ok());
    // The guard's gas left at 120 along its facing; here the same speed shows up along the
    // camera's +x.
    EXPECT_NEAR(r.world.items.items[1].napalm.velocity[0], 120, 1);
}

TEST(Request, ThrowRollingAndLaunchRefuseOtherKindsBeforeAnythingChanges) {
    Request r;
    auto actors = r.world.actors();
    auto ctx = r.world.context();
    // A copy of the whole table, so that a refused call which had already allocated a slot or
    // moved the cursor would show up in the comparison below.
    const Items before = r.world.items;
    EXPECT_EQ(r.world.items.throw_rolling(Kind::Medicine, r.id, {}, {}, actors, ctx).error(),
              "Rolling item Medicine is not implemented yet");
    EXPECT_EQ(r.world.items.launch(Kind::Caltrops, r.id, {}, {}, actors, ctx).error(),
              "Invalid projectile kind Caltrops");
    EXPECT_EQ(r.world.items, before);
    EXPECT_EQ(r.world.random.calls, 0u);
}

// Caltrops thrown from a wall come out as five items with a random spread, each using four draws:
// turn, x, y and z. Other rolling kinds give one item straight along the yaw, and kinds that do
// not roll are refused.
TEST(Request, WallThrows) {
    Request r;
    const Vector3<int32_t> at{kFloorX, -1500, 3000};
    const int16_t yaw = 0x0300;
    random::Random copy = r.world.random;
    auto ctx = r.world.context();
    ASSERT_TRUE(r.world.items.wall_throw(Kind::Caltrops, r.a(), at, yaw, r.world.roster, ctx).ok());
    EXPECT_EQ(r.world.random.calls, 20u);
    int16_t turned = yaw;
    for (size_t s = 1; s <= 5; ++s) {
        SCOPED_TRACE(s);
        // Each turn of -10 to 9 is added to the previous item's yaw, not to the starting one. From
        // 768, a draw with remainder 15 gives 773, and the next caltrop turns from there.
        turned = int16_t(turned + copy.next() % 20 - 10);
        const auto [sn, cs] = r.world.math.pair(turned);
        // Separate declarators are evaluated left to right, which keeps the draws in x, y, z
        // order; as arguments of one call their order would not be fixed.
        const int32_t x = copy.next() % 200, y = copy.next() % 30, z = copy.next() % 200;
        // Sine and cosine are scaled by 4096, hence the shift by 12. The horizontal speed is
        // between -30 and -229, with x and z drawn independently.
        EXPECT_EQ(r.world.items.items[s].rolling.velocity,
                  (std::array<int16_t, 3>{int16_t(((-30 - x) * sn) >> 12), int16_t(-y), int16_t(((-30 - z) * cs) >> 12)}));
        EXPECT_EQ(r.world.items.items[s].kind, Kind::Caltrops);
    }

    // Another rolling kind: one, straight along the yaw, without draws.
    Request one;
    auto octx = one.world.context();
    ASSERT_TRUE(one.world.items.wall_throw(Kind::SmokeBomb, one.a(), at, yaw, one.world.roster, octx).ok());
    const auto [sn, cs] = one.world.math.pair(yaw);
    EXPECT_EQ(one.world.items.items[1].rolling.velocity,
              (std::array<int16_t, 3>{int16_t((sn * -120) >> 12), 0, int16_t((cs * -120) >> 12)}));
    EXPECT_EQ(one.world.random.calls, 0u);
    // Taken after the successful throw, so the refused shuriken is compared with a table that
    // already holds an item.
    const Items before = one.world.items;
    EXPECT_EQ(one.world.items.wall_throw(Kind::Shuriken, one.a(), at, yaw, one.world.roster, octx).error(),
              "Rolling item Shuriken is not implemented yet");
    EXPECT_EQ(one.world.items, before);
}

TEST(Request, NapalmTakesASlotEvenWithoutAFlame) {
    Request r;
    r.a().inventory[size_t(Kind::Napalm)] = 4;
    auto actors = r.world.actors();
    auto ctx = r.world.context();
    const Vector3<int32_t> from{kFloorX, -1000, 5000}, to{kFloorX, -900, 4000};
    // With 0 as the fourth argument no flame appears, yet the cursor still moves to 1 and the
    // inventory drops from 4 to 3. The flame made with 0x80 therefore lands in slot 2.
    ASSERT_TRUE(r.world.items.request_napalm(r.id, from, to, 0, actors, ctx).ok());
    EXPECT_EQ(r.world.items.cursor, 1u);
    EXPECT_TRUE(busy_slots(r.world.items).empty());
    EXPECT_EQ(r.a().inventory[size_t(Kind::Napalm)], 3);
    ASSERT_TRUE(r.world.items.request_napalm(r.id, from, to, 0x80, actors, ctx).ok());
    const Item& flame = r.world.items.items[2];
    EXPECT_EQ(flame.behavior, (Behavior{Used<state::Napalm>{r.id, state::Napalm::Phase0}}));
    // The velocity is the whole difference between the two points: -900 - (-1000) = 100 in y and
    // 4000 - 5000 = -1000 in z.
    EXPECT_EQ(flame.napalm.velocity, (std::array<int16_t, 3>{0, 100, -1000}));
    EXPECT_EQ(r.a().inventory[size_t(Kind::Napalm)], 2);
}

TEST(Request, RefundCastTurnsTheItemBackIntoAPickup) {
    Request r;
    r.world.occupy(5, Behavior{Used<state::Medicine>{r.id, state::Medicine::Phase1}}, Kind::Medicine,
                   {kFloorX, -300, 3000});
    // With the cursor on the cast item's own slot, the pickup goes to the next one, 6. It keeps
    // the kind and the owner, and slot 5 is emptied.
    r.world.items.cursor = 5;
    auto actors = r.world.actors();
    auto ctx = r.world.context();
    ASSERT_TRUE(r.world.items.refund_cast(5, actors, ctx).ok());
    EXPECT_TRUE(r.world.items.items[5].behavior.empty());
    const Item& pickup = r.world.items.items[6];
    EXPECT_EQ(pickup.behavior, (Behavior{state::behavior::Pickup{r.id, state::pickup::Rolling{}}}));
    EXPECT_EQ(pickup.kind, Kind::Medicine);
    EXPECT_EQ(r.world.random.calls, 3u);
}

TEST(Request, DefaultRequestFromAboveTheActor) {
    Request r;
    auto ctx = r.world.context();
    // No points are passed here; the item must start at the same place that hand() computes.
    ASSERT_TRUE(r.world.items.request_default(Kind::Medicine, r.a(), r.world.hero, r.world.roster, ctx).ok());
    EXPECT_EQ(r.world.scene.models[r.world.items.items[1].model].local.translation, r.hand());
}

}  // namespace
}  // namespace morvek_core::items
