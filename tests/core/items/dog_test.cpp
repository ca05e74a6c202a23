/*
 * Puts a used dog item straight into one of its phases, Thrown, Landed or Summoned, runs single
 * updates on it and checks the phase that follows along with the animal, smoke, sounds, pickups
 * and random draws. The fixture owns one world, and its helpers work on one fixed slot in it. A
 * phase can be read only while the slot still holds a dog item, so tests whose item may end ask
 * whether it is busy. The last tests use worlds of their own: one removes the owner of a used
 * item, the other replays a long scripted scene and compares the resulting states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

namespace codec = morvek_assets::codec;
using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using state::Behavior;
using state::Used;
using state::dog::Landed;
using state::dog::Summoned;
using state::dog::Thrown;

constexpr size_t kDogSlot = 6;
// Y grows downward: this floor lies at 0, and the tests put items above it at negative heights
// such as -800.
constexpr Vector3<int32_t> kLanding{kFloorX, 0, 3500};
// Where a disposed animal ends up, the same value on each axis, so a position check tells parked
// from out.
constexpr Vector3<int32_t> kParked{kParkedDog, kParkedDog, kParkedDog};
// A scene model's flag bit: never drawn.
constexpr uint16_t kNeverDrawn = 0x0001;

// The world sits behind a pointer so that a table test can put a new one in place for each case.
// References and item pointers taken from the old world dangle after that, so take them again
// through the accessors.
struct Dogs : ::testing::Test {
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kDogSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& dog() { return world().actor(world().dog); }

    // The item's owner is the hero in each call, whatever actor the phase names as its target.
    // Tests pass the guard in the phase to see that the target is carried along and not mixed up
    // with the owner.
    void thrown(const state::Dog& phase, const Vector3<int32_t>& at = kLanding,
                const rolling::Rolling& roll = {std::nullopt, {}, rolling::Status::Airborne}) {
        world().occupy(kDogSlot, Behavior{Used<state::Dog>{world().hero, phase}}, Kind::Dog, at);
        item().rolling = roll;
    }
    // The dog out at `at` for `remaining` more updates, as the summoning
    // leaves it.
    void out(uint16_t remaining, const Vector3<int32_t>& at = kLanding) {
        // Runs the real landing first, so that the animal is truly brought out, and only then
        // swaps in the wanted count.
        thrown(Landed{world().hero}, at, {std::nullopt, {}, rolling::Status::Rest});
        // A failing ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(process().ok());
        ASSERT_EQ(state(), (state::Dog{Summoned{world().dog, 1800, world().hero}}));
        item().behavior.value = Used<state::Dog>{world().hero, Summoned{world().dog, remaining, world().hero}};
        // The summoning leaves the animal in Transition, a status in which it makes no decisions.
        // Normal lets the next update on a multiple of 15 choose a target.
        dog().status = actor::state::State::Normal;
        world().effects = {};
    }
    // The default tick of 1 is not a multiple of 15, so a plain call never lands on an update
    // where the animal decides.
    morvek_assets::Status process(uint32_t tick = 1) {
        world().items.begin_tick();
        // Sounds are cleared before each update, so a test sees those of the last call only. Smoke
        // is left alone and adds up until a test resets the effects.
        world().effects.sounds.clear();
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(kDogSlot, actors, world().intelligence, world().hero, tick, ctx);
    }
    // Dereferences without a check: call it only while the slot holds a dog item, or it reads
    // through a null pointer.
    state::Dog state() const { return made->items.items[kDogSlot].behavior.get<Used<state::Dog>>()->phase; }
    bool busy() const { return made->items.items[kDogSlot].behavior.get<Used<state::Dog>>() != nullptr; }
    std::vector<Vector3<int32_t>> smokes() const {
        std::vector<Vector3<int32_t>> out;
        // Effect slots may be empty or hold another kind of effect; both are passed over.
        for (const auto& s : made->effects.slots)
            if (const auto* k = s ? std::get_if<effects::smoke::Smoke>(&*s) : nullptr) out.push_back(k->position);
        return out;
    }
    // Searches all item slots, not just the dog's, so a spilled inventory is found wherever it was
    // put. The pointers lead into the world's own list.
    std::vector<const Item*> pickups() const {
        std::vector<const Item*> out;
        for (const Item& i : made->items.items)
            if (i.behavior.get<state::behavior::Pickup>()) out.push_back(&i);
        return out;
    }
    // The guards are not moved. The dormant bit alone takes them out of the animal's choice, which
    // leaves it nobody to attack.
    void far_guards() {
        for (size_t g : {world().guard, world().second_guard}) world().actor(g).attribute |= actor::kDormant;
    }
};

TEST_F(Dogs, TheThrownItemRollsItsCount) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        rolling::Rolling roll;
        uint16_t count;
        bool kept;               // still a dog item
        std::optional<state::Dog> next;
        size_t pickups;
    };
    const rolling::Rolling falling{std::nullopt, {}, rolling::Status::Airborne};
    // A count of 15 becomes 14 and the item stays Thrown; 1 becomes 0 and it is Landed. A count of
    // 0 must also end as Landed, and not go on from 65535 as a plain unsigned decrement would.
    const Case cases[] = {
        {"counting", {kFloorX, -800, 3000}, falling, 15, true, Thrown{14, 0}, 0},
        {"the count runs out", {kFloorX, -800, 3000}, falling, 1, true, Landed{0}, 0},
        {"a count of 0 wraps below 0", {kFloorX, -800, 3000}, falling, 0, true, Landed{0}, 0},
        {"landing in water: lost", {morvek_test::kWaterX, -10, 3000}, {std::nullopt, {0, 40, 0}, rolling::Status::Airborne},
         15, false, std::nullopt, 0},
        {"resting within its count: an item", {kFloorX, 0, 3000}, {std::nullopt, {}, rolling::Status::Rest}, 9, false,
         std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        thrown(Thrown{c.count, world().guard}, c.at, c.roll);
        // A copy, not a reference, so that the comparison at the end shows the animal untouched
        // while its item is still in flight.
        const actor::Actor animal = dog();
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(busy(), c.kept);
        if (c.next) {
            state::Dog expected = *c.next;
            // The table leaves the target at 0; the real one is filled in here, since each phase
            // has to hand it on unchanged.
            std::visit([&](auto& p) { p.target = world().guard; }, expected);
            EXPECT_EQ(state(), expected);
            EXPECT_EQ(world().items.drawings.size(), 1u);  // its icon
        }
        const auto lying = pickups();
        ASSERT_EQ(lying.size(), c.pickups);
        for (const Item* i : lying) {
            EXPECT_EQ(i->kind, Kind::Dog);
            EXPECT_EQ(world().scene.models[i->model].local.translation, c.at);
        }
        EXPECT_EQ(dog(), animal);
    }
}

TEST_F(Dogs, TheParkedAnimalIsBroughtOutWhereTheItemLanded) {
    // Heading, health, velocity and visibility are all set to values the summoning has to replace,
    // so a reset that is left out shows up below.
    hero().rotation = {0, 700, 0};
    dog().health = 3;
    dog().velocity = {5, 9, 5};
    dog().hide_body(world().scene, true);
    thrown(Landed{world().guard}, kLanding, {std::nullopt, {}, rolling::Status::Rest});
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(state(), (state::Dog{Summoned{world().dog, 1800, world().guard}}));
    const actor::Actor& a = dog();
    EXPECT_EQ(a.position, kLanding);
    EXPECT_EQ(world().scene.models[a.root_model].local.translation, kLanding);
    EXPECT_EQ(a.rotation, hero().rotation);
    EXPECT_EQ(a.status, actor::state::State::Transition);  // 0x080F
    EXPECT_EQ(a.motion.action, 0x080F);
    EXPECT_EQ(a.health, a.max_health);
    EXPECT_EQ(a.attribute, 0);
    // The phase names the guard, yet the animal turns to the hero, who is both the item's owner
    // and the actor passed to the update.
    EXPECT_EQ(a.target_model, std::optional<size_t>(hero().root_model));
    EXPECT_EQ(a.velocity[1], 0);
    EXPECT_TRUE(world().scene.models[a.models[0]].flags & scene::kHasSlot);
    EXPECT_FALSE(world().scene.models[a.models[0]].flags & kNeverDrawn);  // shown again
    EXPECT_EQ(world().items.summoned_dog, std::optional<size_t>(world().dog));
    EXPECT_EQ(smokes(), std::vector<Vector3<int32_t>>(10, kLanding));
    ASSERT_EQ(world().effects.sounds.size(), 1u);
    EXPECT_EQ(world().effects.sounds[0], std::make_pair(kLanding, int16_t(35)));
    // Ten puffs at seven draws each make 70. The number is pinned because one draw more or less
    // shifts each random result that comes after it.
    EXPECT_EQ(world().random.calls, calls + 10 * 7);
}

TEST_F(Dogs, WithoutTheStageAnimalOneIsMade) {
    world().items.summoned_dog.reset();
    // The item is still airborne here: the Landed phase summons without waiting for it to rest.
    thrown(Landed{world().hero});
    const size_t before = world().roster.live.size();
    ASSERT_TRUE(process().ok());
    ASSERT_EQ(world().roster.live.size(), before + 1);
    // A new actor joins the live list at its end, which is how its id is found.
    const size_t made_now = world().roster.live.back();
    EXPECT_EQ(world().items.summoned_dog, std::optional<size_t>(made_now));
    EXPECT_EQ(state(), (state::Dog{Summoned{made_now, 1800, world().hero}}));
    EXPECT_EQ(world().actor(made_now).kind, morvek_test::kAnimalKind);
    EXPECT_EQ(world().actor(made_now).position, kLanding);
    EXPECT_EQ(dog().attribute & actor::kDormant, actor::kDormant);  // the stage's stays parked
}

TEST_F(Dogs, NoFloorNearOrTheAnimalOutWaitsInPhaseZero) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        bool animal_out;
    };
    const Case cases[] = {
        {"the floor 2000 above", {morvek_test::kRaisedX, 0, 3000}, false},
        {"no floor", {morvek_test::kHoleX, 0, 3000}, false},
        {"the animal is out", kLanding, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // Clearing the attribute drops the dormant bit, and that is what marks the animal as out.
        if (c.animal_out) dog().attribute = 0;
        thrown(Landed{world().guard}, c.at);
        const actor::Actor animal = dog();
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(process().ok());
        // A full 15 means that the update which turned the summon down does not count down as
        // well.
        EXPECT_EQ(state(), (state::Dog{Thrown{15, world().guard}}));
        EXPECT_EQ(dog(), animal);
        // The refusal comes before any smoke is made, so the random sequence does not move.
        EXPECT_EQ(world().random.calls, calls);
        EXPECT_TRUE(smokes().empty());
    }
}

TEST_F(Dogs, ASecondSummonRetriesWhileTheAnimalIsOut) {
    // An item that comes to rest within its count turns into a pickup, which would end the
    // retries; hence the great height below.
    dog().attribute = 0;
    // High above the floor: it falls all the while.
    thrown(Landed{world().hero}, {kFloorX, -30000, 3000});
    std::vector<int> summons;
    for (int u = 1; u <= 40; ++u) {
        // Looks at the phase before the update, so it notes the updates that try to summon. The
        // try at 1 sets the count to 15, updates 2 to 16 bring it to 0, and 17 tries again: a
        // period of 16.
        if (std::holds_alternative<Landed>(state())) summons.push_back(u);
        ASSERT_TRUE(process().ok());
        ASSERT_TRUE(busy());
    }
    // Each try sends it back to count 15 first.
    EXPECT_EQ(summons, (std::vector<int>{1, 17, 33}));
    EXPECT_EQ(dog().attribute, 0);
}

// Its slot goes with its death; summoned again, the animal is flagged only
// where a slot is held, so the flag never names a box that is gone.
TEST_F(Dogs, AnAnimalThatDiedIsSummonedAgainWithoutABoxSwitchedOn) {
    out(900);
    dog().health = 0;
    // Takes the body's slot away by hand, since setting health to 0 does not do so by itself.
    ASSERT_TRUE(world().collision.remove(world().scene, dog().models[0]).ok());
    ASSERT_TRUE(process(7).ok());
    ASSERT_FALSE(busy());
    thrown(Landed{world().hero}, kLanding, {std::nullopt, {}, rolling::Status::Rest});
    ASSERT_TRUE(process().ok());
    ASSERT_EQ(state(), (state::Dog{Summoned{world().dog, 1800, world().hero}}));
    const scene::Model& body = world().scene.models[dog().models[0]];
    EXPECT_FALSE(body.slot);
    EXPECT_EQ(body.flags & scene::kHasSlot, 0);
    // Health has to be refilled, as an animal at 0 ends its item on the next update.
    EXPECT_EQ(dog().health, dog().max_health);
}

TEST_F(Dogs, ItFollowsTheOwnerWithNobodyNearForEighteenHundredUpdates) {
    far_guards();
    out(1800);
    // With two shuriken as the whole inventory, the number of pickups at the end is exact.
    dog().inventory.fill(0);
    dog().inventory[size_t(Kind::Shuriken)] = 2;
    // Stops one short: after 1799 updates one remains, and the update after the loop uses it up.
    for (uint32_t tick = 1; tick < 1800; ++tick) {
        // As its own update leaves it: done with the follow motion, its
        // mode bits up.
        dog().status = actor::state::State::Normal;
        dog().attribute = 0x0003;
        // A marker no decision would choose. It survives the updates between decisions and is
        // replaced on multiples of 15.
        dog().target_model = 12345;
        ASSERT_TRUE(process(tick).ok());
        ASSERT_TRUE(busy()) << tick;
        ASSERT_EQ(std::get<Summoned>(state()).remaining, 1800 - tick);
        if (tick % 15 == 0) {
            ASSERT_EQ(dog().attribute, 0) << tick;
            ASSERT_EQ(dog().motion.action, 0x080F);
            ASSERT_EQ(dog().target_model, std::optional<size_t>(hero().root_model));
            ASSERT_EQ(dog().think, ai::programs::Programs::decode(0).value());
        } else {
            ASSERT_EQ(dog().attribute, 0x0003) << tick;
            ASSERT_EQ(dog().target_model, std::optional<size_t>(12345));
        }
    }
    // Read before the last update, because the disposal moves the animal away while its sound
    // plays where it stood.
    const Vector3<int32_t> at = world().scene.models[dog().root_model].local.translation;
    ASSERT_TRUE(process(1800).ok());
    EXPECT_FALSE(busy());
    EXPECT_EQ(smokes().size(), 10u);
    EXPECT_EQ(world().effects.sounds.back(), std::make_pair(at, int16_t(35)));
    EXPECT_EQ(pickups().size(), 2u);
    EXPECT_EQ(dog().inventory[size_t(Kind::Shuriken)], 0);
    EXPECT_EQ(dog().position, kParked);
    EXPECT_TRUE(dog().attribute & actor::kDormant);
}

TEST_F(Dogs, ItAttacksTheNearestOtherActor) {
    out(100);
    // The guard at z 5000 is nearest; the hero, nearer, is its owner.
    const uint16_t hero_attribute = hero().attribute;
    // The first multiple of 15, and so the first update on which the animal decides.
    ASSERT_TRUE(process(15).ok());
    EXPECT_EQ(dog().target_model, std::optional<size_t>(world().actor(world().guard).root_model));
    EXPECT_EQ(dog().motion.action, 0x080E);
    EXPECT_TRUE(dog().attribute & actor::kCombatMode);
    EXPECT_TRUE(dog().attribute & actor::kWeaponDrawn);
    EXPECT_EQ(dog().think, ai::programs::Programs::decode(0x5449).value());
    EXPECT_EQ(hero().attribute, hero_attribute);
    // Still on it at the next decision: nothing changes.
    dog().status = actor::state::State::Normal;
    // A marker: starting the attack motion again would overwrite the 7.
    dog().motion.count = 7;
    ASSERT_TRUE(process(30).ok());
    EXPECT_EQ(dog().motion.count, 7);
    // Busy attacking, moving or hurt, it does not decide.
    for (const auto busy_status :
         {actor::state::State::Attack, actor::state::State::Transition, actor::state::State::Damaged}) {
        dog().status = busy_status;
        // With the target emptied, a decision made on update 45 would show as a new one.
        dog().target_model.reset();
        ASSERT_TRUE(process(45).ok());
        EXPECT_EQ(dog().target_model, std::nullopt);
    }
}

TEST_F(Dogs, ItVanishesWhenItsTimeRunsOutItDiesOrIsParked) {
    struct Case {
        const char* what;
        std::function<void(Dogs&)> make;
        bool left_play;
    };
    const Case cases[] = {
        {"time ran out", [](Dogs& d) { d.out(1); }, false},
        {"it died", [](Dogs& d) {
             d.out(900);
             d.dog().health = 0;
         },
         false},
        {"it was parked", [](Dogs& d) {
             d.out(900);
             d.dog().attribute |= actor::kDormant;
         },
         false},
        // It left the active list but keeps its slot: the disposal parks it
        // and it vanishes from there.
        {"it left play", [](Dogs& d) {
             d.out(900);
             std::erase(d.world().roster.live, d.world().dog);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // Has to follow the new world, since it changes whichever world the fixture holds at the
        // time.
        c.make(*this);
        dog().inventory.fill(0);
        dog().inventory[size_t(Kind::Grenade)] = 1;
        const Vector3<int32_t> from = c.left_play ? kParked : kLanding;
        world().effects = {};
        // 7 is not a multiple of 15: the end of a summon does not wait for a decision.
        ASSERT_TRUE(process(7).ok());
        EXPECT_FALSE(busy());
        EXPECT_EQ(smokes(), std::vector<Vector3<int32_t>>(10, from));
        ASSERT_EQ(world().effects.sounds.size(), 1u);
        EXPECT_EQ(world().effects.sounds[0], std::make_pair(from, int16_t(35)));
        EXPECT_EQ(dog().inventory[size_t(Kind::Grenade)], 0);
        // Spilled where it stood; nothing falls out far off the stage.
        EXPECT_EQ(pickups().size(), c.left_play ? 0u : 1u);
        EXPECT_EQ(dog().position, kParked);
        EXPECT_TRUE(dog().attribute & actor::kDormant);
    }
}

TEST_F(Dogs, AnAnimalRemovedWhileOutEndsTheItemOnce) {
    out(900);
    auto ctx = world().context();
    // Removes the actor from the roster itself, unlike the case above that only drops it from the
    // live list, so there is nothing left to park.
    ASSERT_TRUE(world().roster.remove(world().dog, ctx).ok());
    world().effects = {};
    EXPECT_EQ(process(7).error(), "Summoned dog was removed before item disposal");
    // The error does not keep the item alive. Its slot is emptied in the same update, so the full
    // step below succeeds instead of failing again.
    EXPECT_FALSE(busy());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().items.summoned_dog, std::nullopt);
    EXPECT_TRUE(smokes().empty());
    EXPECT_TRUE(pickups().empty());
    EXPECT_TRUE(world().items.step(ctx, world().roster, world().intelligence, world().hero, 8).ok());
}

TEST_F(Dogs, AFailedSummonEndsTheItemOnce) {
    // With no animal on record the summoning has to make one, and without its definition below
    // that fails.
    world().items.summoned_dog.reset();
    std::erase_if(world().assets.characters.edit(),
                  [](const auto& c) { return c.kind == morvek_test::kAnimalKind; });
    thrown(Landed{world().hero});
    const size_t live = world().roster.live.size();
    EXPECT_EQ(process().error(), "Missing actor definition");
    EXPECT_TRUE(item().behavior.empty());
    // The failure leaves no half-made actor in the live list.
    EXPECT_EQ(world().roster.live.size(), live);
    EXPECT_EQ(world().items.summoned_dog, std::nullopt);
    EXPECT_TRUE(process().ok());
}

// ---------------------------------------------------------------------------
// Owners that left

TEST(SummonedItems, AnItemWhoseOwnerLeftIsFreed) {
    struct Case {
        const char* what;
        Behavior behavior;
        Kind kind;
    };
    // Lends its ids to the table, which is built before the world of each case. This relies on
    // each ItemWorld giving its actors the same ids.
    ItemWorld ids;
    const Case cases[] = {
        {"a decoy", Behavior{Used<state::Decoy>{ids.guard, state::Decoy::Phase2}}, Kind::Decoy},
        {"a disguise", Behavior{Used<state::Disguise>{ids.guard, state::Disguise::Phase3}}, Kind::Disguise},
        {"a dog out", Behavior{Used<state::Dog>{ids.guard, Summoned{ids.dog, 100, ids.hero}}}, Kind::Dog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemWorld world;
        world.actor(world.dog).attribute = 0;
        world.occupy(kDogSlot, c.behavior, c.kind, kLanding);
        // The decoy and disguise bookkeeping is set up alike for all three cases, whichever kind
        // is in the slot.
        world.items.items[kDogSlot].decoy = {decoy::kUnfolded, world.hero};
        world.items.decoys = 1;
        world.items.disguise.active = kDogSlot;
        auto ctx = world.context();
        ASSERT_TRUE(world.roster.remove(world.guard, ctx).ok());
        world.items.begin_tick();
        auto actors = world.actors();
        ASSERT_TRUE(world.items.process(kDogSlot, actors, world.intelligence, world.hero, 15, ctx).ok());
        EXPECT_TRUE(world.items.items[kDogSlot].behavior.empty());
        // The dog's phase names the hero, who is still there; the loss of the owner alone sends
        // the animal back.
        if (c.kind == Kind::Dog) {
            EXPECT_EQ(world.actor(world.dog).position, kParked);
            EXPECT_TRUE(world.actor(world.dog).attribute & actor::kDormant);
        }
    }
}

// ---------------------------------------------------------------------------
// Determinism

// 2,400 updates of the hero throwing three decoys among walking guards,
// wearing a disguise to its end and summoning the dog twice.
struct Summons {
    ItemWorld world;
    Summons() {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(world.capture_disguises().ok());
        actor::Actor& h = world.actor(world.hero);
        h.inventory[size_t(Kind::Decoy)] = 3;
        h.inventory[size_t(Kind::Disguise)] = 1;
        h.inventory[size_t(Kind::Dog)] = 2;
        for (size_t g : {world.guard, world.second_guard}) world.actor(g).target_model = h.root_model;
    }
    morvek_assets::Status use(Kind kind) {
        actor::Actor& h = world.actor(world.hero);
        // Minus 1200 is up, so the item starts above the hero's position.
        const Vector3<int32_t> hand{h.position.x, h.position.y - 1200, h.position.z};
        auto ctx = world.context();
        return world.items.request({hand, hand, kind}, h, world.hero, world.roster, ctx);
    }
    morvek_assets::Status step() {
        // The whole script depends on the update number alone, so scenes at the same update get
        // the same input. The first guard changes its input every 100 updates, the second every
        // 75.
        const uint32_t u = world.update;
        return world.stage(
            {{world.guard, u % 200 < 100 ? 0x1000 : 0x4000}, {world.second_guard, u % 150 < 75 ? 0x4000 : 0x1000}},
            [&]() -> morvek_assets::Status {
                if (u == 10 || u == 40 || u == 70) MORVEK_TRY(use(Kind::Decoy));
                if (u == 150) MORVEK_TRY(use(Kind::Disguise));
                // The throws lie 1850 updates apart, 50 more than the 1800 an animal stays out,
                // which leaves room for the first to be gone.
                if (u == 300 || u == 2150) MORVEK_TRY(use(Kind::Dog));
                return {};
            },
            true);
    }
};

TEST(SummonedItems, DecoysDisguiseAndDogAreDeterministic) {
    Summons a, b, c;
    bool decoys_stood = false, disguised = false;
    std::vector<uint32_t> dog_out;
    const morvek_assets::Status ran = ItemWorld::replay(a, b, c, 1200, [&](uint32_t i) {
        if (i < 1200) {
            decoys_stood = decoys_stood || a.world.items.decoys == 3;
            disguised = disguised || a.world.items.disguise.active.has_value();
        }
        // Notes the updates at which the stage's animal is out; the checks at the end work from
        // this list.
        if (!(a.world.actor(a.world.dog).attribute & actor::kDormant)) dog_out.push_back(a.world.update);
    });
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(codec::encode(a.world.items), codec::encode(b.world.items));
    EXPECT_EQ(a.world.random, b.world.random);
    EXPECT_EQ(a.world.save(), b.world.save());
    EXPECT_EQ(c.world.save(), a.world.save());
    // The scenario did what it says.
    EXPECT_TRUE(decoys_stood);
    EXPECT_TRUE(disguised);
    EXPECT_EQ(a.world.items.disguise.active, std::nullopt);
    ASSERT_FALSE(dog_out.empty());
    EXPECT_LT(dog_out.front(), 400u);
    // Out before 400 and gone within 1800 updates, the first animal cannot be seen after 2200, so
    // this entry must come from the second summon.
    EXPECT_GT(dog_out.back(), 2200u);
    // Out twice: a gap between the two summons.
    EXPECT_LT(dog_out.size(), 2400u - dog_out.front());
}

}  // namespace
}  // namespace morvek_core::items
