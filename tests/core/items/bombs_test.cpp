/*
 * Drives single updates of the grenade, mine, smoke bomb and napalm items against a small test
 * world. A test puts one item into a chosen phase and count in a fixed slot, runs a collision pass
 * if the item must touch somebody, and then calls process(). It judges the result by the item's
 * phase, count and body, the sounds and effects left behind, and the exact number of random draws.
 * Contacts come from the last collision pass, so that pass has to run before the update that
 * should see them. Tests with several cases replace the whole world between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "assets/format.h"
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
using morvek_test::kWaterX;
using state::Behavior;
using state::Used;

constexpr size_t kBombSlot = 6;

struct Bombs : ::testing::Test {
    // Held by pointer so that a test can swap in a new world halfway. References taken through
    // item(), hero() or guard() before such a swap dangle afterwards, which is why the tests call
    // these again rather than keep them.
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kBombSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& guard() { return world().actor(world().guard); }

    // An item lying still at `at`.
    void lying(const Behavior& behavior, Kind kind, const Vector3<int32_t>& at, uint8_t count) {
        world().occupy(kBombSlot, behavior, kind, at);
        item().rolling = {std::nullopt, {}, rolling::Status::Rest};
        item().count = count;
    }
    // A body on the item touching the guard in the last collision pass.
    void touching_guard(int16_t size = 500, int16_t class_ = 8) {
        // The body has to exist before the pass, since compute() is what turns the overlap with
        // the guard into a contact that process() can find. The defaults, size 500 and class 8,
        // are those a grenade gets from its own update.
        ASSERT_TRUE(world().items.contact(kBombSlot, size, class_, world().scene, world().collision).ok());
        ASSERT_TRUE(world().collision.compute(world().scene).ok());
    }
    morvek_assets::Status process(uint32_t tick = 1) {
        // One call stands for one whole item update, so the per-update state is begun anew first.
        // The recorded sounds are not cleared here, unlike in the decoy and disguise helpers.
        world().items.begin_tick();
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(kBombSlot, actors, world().intelligence, world().hero, tick, ctx);
    }
    uint16_t phase() const { return made->items.items[kBombSlot].behavior.phase(); }
};

// With a count of 1 the fuse runs out in this very update. The draw modulo 10 decides: 0 and 1
// give a dud, 2 to 9 a blast, so 2 in 10 are duds.
TEST_F(Bombs, ABurntOutFuseIsADudOneTimeInFive) {
    // Seeds whose fifth draw gives a dud and seeds that explode.
    int duds = 0, blasts = 0;
    // Stops once both outcomes have come up twice, or after seed 39. The two checks after the loop
    // fail if the seeds were too one-sided to show both paths.
    for (uint32_t seed = 1; seed < 40 && (duds < 2 || blasts < 2); ++seed) {
        made = std::make_unique<ItemWorld>(seed);
        lying(Behavior{Used<state::Fire>{world().hero, state::Fire::Phase0}}, Kind::Grenade, {kFloorX, 0, 3000}, 1);
        // Drawing from a copy foretells the outcome without moving the world's own generator. The
        // first four draws go to the fuse spark, so the fifth is the one that decides.
        random::Random copy = world().random;
        for (int i = 0; i < 4; ++i) (void)copy.next();
        const bool dud = copy.next() % 10 < 2;
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(process().ok());
        if (dud) {
            ++duds;
            // The bomb's slot may be empty or already reused by the pickup that the dud leaves, so
            // both are accepted and the pickup is then looked for among all items.
            EXPECT_TRUE(item().behavior.empty() || item().behavior.get<state::behavior::Pickup>());
            size_t pickups = 0;
            for (const Item& i : world().items.items)
                if (const auto* p = i.behavior.get<state::behavior::Pickup>()) {
                    ++pickups;
                    EXPECT_EQ(i.kind, Kind::Grenade);
                    // A dud lies there without an owner, whereas a refused decoy or an interrupted
                    // disguise goes back as a pickup that names its user.
                    EXPECT_FALSE(p->owner);
                }
            EXPECT_EQ(pickups, 1u);
            EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 1u);
        } else {
            ++blasts;
            EXPECT_EQ(phase(), 1);
            // Four draws for the spark and one for the dud decision. A further draw on this path
            // would shift all later random results.
            EXPECT_EQ(world().random.calls, calls + 5);
            EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 0u);
        }
        EXPECT_EQ(world().effects_of<effects::blood::Bleed>(), 1u);  // the fuse spark
    }
    EXPECT_GE(duds, 2);
    EXPECT_GE(blasts, 2);
}

// Two separate rules: a fuse at 141 gains its body but stays in phase 0, and a bomb that has its
// body explodes on touch however much fuse is left.
TEST_F(Bombs, ABombGetsItsBodyAt141AndGoesOffOnAnActor) {
    lying(Behavior{Used<state::Fire>{world().hero, state::Fire::Phase0}}, Kind::Grenade, {kFloorX, 0, 3000}, 141);
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().collision.size, 500);
    EXPECT_EQ(item().collision.class_, 8);
    EXPECT_EQ(phase(), 0);

    made = std::make_unique<ItemWorld>();
    // At 50 the fuse is far from burnt out, so the change to phase 1 can come from the contact
    // alone. The update that hands out the body is skipped, and touching_guard() supplies it
    // instead.
    lying(Behavior{Used<state::Fire>{world().hero, state::Fire::Phase0}}, Kind::Grenade, guard().position, 50);
    touching_guard();
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(phase(), 1);
}

// The first process() sets off the blast: sound 37, count 3 and the alert raised from 5 to 300.
// Both kinds start from the same count of 3, yet the grenade is gone after three more updates and
// the mine after four.
TEST_F(Bombs, TheGrenadeBlastBurnsForThreeUpdatesTheMineBlastForFour) {
    struct Case {
        const char* what;
        Behavior behavior;
        Kind kind;
        uint16_t blast_phase;
        size_t updates;
        uint64_t draws_per_update;  // fuse spark and burning, or burning alone
    };
    // Lends its hero index to the table, which is built before the per-case worlds exist. This
    // relies on the hero having the same index in each new ItemWorld.
    ItemWorld ids;
    const Case cases[] = {
        {"grenade", Behavior{Used<state::Fire>{ids.hero, state::Fire::Phase1}}, Kind::Grenade, 2, 3, 4 + 4},
        {"mine", Behavior{Used<state::Mine>{ids.hero, state::Mine::Phase2}}, Kind::Mine, 3, 4, 5 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        world().intelligence.alert = 5;
        lying(c.behavior, c.kind, guard().position, 0);
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(world().sounds(), (std::vector<int16_t>{37}));
        EXPECT_EQ(phase(), c.blast_phase);
        EXPECT_EQ(item().count, 3);
        EXPECT_EQ(world().intelligence.alert, 300);
        // The blast's body burns the guard on every update, the last included.
        if (c.kind == Kind::Grenade) {
            EXPECT_EQ(item().collision.size, 1500);
        } else {
            // The mine starts in phase 2 here and so misses the step from phase 1 that gives it
            // the blast body. The test sets the same body, 1500 and class 1, by hand.
            ASSERT_TRUE(world().items.contact(kBombSlot, 1500, 1, world().scene, world().collision).ok());
        }
        size_t updates = 0;
        // The limit of 10 ends the loop if the item never goes away; the comparison after it then
        // reports the wrong number.
        while (!item().behavior.empty() && updates < 10) {
            // A new pass before each update keeps the guard in contact. The expected draws, 8 for
            // the grenade and 50 for the mine, include burning a touched actor.
            ASSERT_TRUE(world().collision.compute(world().scene).ok());
            const uint64_t calls = world().random.calls;
            ASSERT_TRUE(process().ok());
            EXPECT_EQ(world().random.calls - calls, c.draws_per_update);
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
    }
}

// A mine is dropped from 700 above y 0 (up is negative). Over floor it comes to rest at y 0 with a
// body and waits in phase 1; over water or a hole it vanishes and the hero's stock goes up by one.
TEST_F(Bombs, AMineOverWaterOrNoFloorIsRefundedAndRemoved) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        bool placed;
    };
    const Case cases[] = {
        {"floor", {kFloorX, -700, 3000}, true},
        {"water", {kWaterX, -700, 3000}, false},
        {"no floor", {kHoleX, -700, 3000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        world().occupy(kBombSlot, Behavior{Used<state::Mine>{world().hero, state::Mine::Phase0}}, Kind::Mine, c.at);
        const uint8_t before = hero().inventory[size_t(Kind::Mine)];
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(item().behavior.empty(), !c.placed);
        // The sum is an int, so it is cast back to the inventory's eight-bit type for the
        // comparison.
        EXPECT_EQ(hero().inventory[size_t(Kind::Mine)], c.placed ? before : uint8_t(before + 1));
        if (c.placed) {
            EXPECT_EQ(phase(), 1);
            EXPECT_EQ(world().scene.models[item().model].local.translation, (Vector3<int32_t>{kFloorX, 0, 3000}));
            EXPECT_EQ(item().collision.size, 500);
        }
    }
}

// Without a contact the armed mine stays in phase 1. With the guard on it, it moves to phase 2 and
// its body grows from the 500 used for touching to the 1500 of the blast, with class 1.
TEST_F(Bombs, AnArmedMineWaitsForAnActor) {
    lying(Behavior{Used<state::Mine>{world().hero, state::Mine::Phase1}}, Kind::Mine, {kFloorX, 0, 3000}, 0);
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(phase(), 1);
    made = std::make_unique<ItemWorld>();
    lying(Behavior{Used<state::Mine>{world().hero, state::Mine::Phase1}}, Kind::Mine, guard().position, 0);
    touching_guard();
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(item().collision.size, 1500);
    EXPECT_EQ(item().collision.class_, 1);
}

// A count of 3 means two silent updates and the smoke on the third, which also reloads the count
// with 120 for the smoking phase.
TEST_F(Bombs, ASmokeBombWaitsItsDelayThenSmokesOnEverySecondUpdate) {
    lying(Behavior{Used<state::Smoke>{world().hero, state::Smoke::Phase0}}, Kind::SmokeBomb, {kFloorX, 0, 1000}, 3);
    ASSERT_TRUE(process().ok());
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(world().sounds().empty());
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{35}));
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(item().count, 120);
    size_t updates = 0;
    while (!item().behavior.empty() && updates < 200) {
        const uint64_t calls = world().random.calls;
        // The tick is held at 1, which is off the beat of sixteen on which smoke reaches actors,
        // so the draws counted here belong to the smoke itself.
        ASSERT_TRUE(process(1).ok());
        ++updates;
        if (!item().behavior.empty()) {
            // The count is read after the update: the first leaves 119 and draws nothing, the
            // second leaves 118 and draws. On the last update the item is gone, so its count is
            // not looked at.
            EXPECT_EQ(world().random.calls > calls, item().count % 2 == 0) << updates;
        }
    }
    EXPECT_EQ(updates, 120u);
}

TEST_F(Bombs, SmokeReachesActorsWithin1999OnEverySixteenthUpdate) {
    // The near cases sit at the limit and the far one just beyond it. A span of zero would put the
    // bomb on the guard itself and prove nothing about distance.
    const int32_t near = morvek_test::exact_span(1999), far = 2100;
    ASSERT_GT(near, 0);
    struct Case {
        const char* what;
        int32_t distance;
        uint32_t tick;
        ai::Halt halt;
        bool choking;
        size_t voices;
    };
    // Tick 32 is a multiple of sixteen and 33 is not. With all actions halted the guard neither
    // changes its motion nor counts as damaged, but its voice is still queued.
    const Case cases[] = {
        {"near", near, 32, ai::Halt::Off, true, 1},
        {"far", far, 32, ai::Halt::Off, false, 0},
        {"off the beat", near, 33, ai::Halt::Off, false, 0},
        {"halted: the voice alone", near, 32, ai::Halt::All, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        world().intelligence.action_halt = c.halt;
        // The whole distance lies along z, so it equals the distance between bomb and guard.
        const Vector3<int32_t> at{guard().position.x, guard().position.y, guard().position.z - c.distance};
        lying(Behavior{Used<state::Smoke>{world().hero, state::Smoke::Phase1}}, Kind::SmokeBomb, at, 50);
        ASSERT_TRUE(process(c.tick).ok());
        EXPECT_EQ(guard().motion.action == int16_t(0x100B), c.choking);
        EXPECT_EQ(guard().status == actor::state::State::Damaged, c.choking);
        // Fatal on purpose, because the lines below index the first voice.
        ASSERT_EQ(world().intelligence.voices.size(), c.voices);
        if (c.voices) {
            EXPECT_EQ(world().intelligence.voices[0].actor, world().guard);
            EXPECT_EQ(world().intelligence.voices[0].sound, 6);
        }
    }
}

// The first update just starts the flight with count 0. The next twenty-one, counts 0 to 20, move
// the blob; the last of them switches to phase 2, and one more update removes it.
TEST_F(Bombs, ANapalmBlobGetsItsBodyAtTenAndEndsPastTwenty) {
    world().occupy(kBombSlot, Behavior{Used<state::Napalm>{world().hero, state::Napalm::Phase0}}, Kind::Napalm,
                   {kFloorX, -500, 1000});
    item().napalm.velocity = {0, 0, 10};
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().napalm.count, 0);
    EXPECT_EQ(phase(), 1);
    int32_t z = 1000;
    for (int32_t c = 0; c <= 20; ++c) {
        SCOPED_TRACE(c);
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(process().ok());
        // The step grows with the square of the count, in whole numbers: with a velocity of 10,
        // count 3 gives 90 / 100 = 0, count 4 gives 1, count 10 gives 10 and count 20 gives 40.
        z += c * c * 10 / 100;
        EXPECT_EQ(world().scene.models[item().model].local.translation.z, z);
        EXPECT_EQ(world().random.calls, calls + 2);
        EXPECT_EQ(item().collision.size != 0, c >= 10);
        EXPECT_EQ(phase(), c == 20 ? 2 : 1);
    }
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());

    made = std::make_unique<ItemWorld>();
    world().occupy(kBombSlot, Behavior{Used<state::Napalm>{world().hero, state::Napalm::Phase1}}, Kind::Napalm,
                   {kHoleX, -500, 1000});
    // Over the hole a flying blob ends on its first update, long before its count could run out.
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
}

TEST_F(Bombs, ANapalmBlobSetsATouchedActorOnFire) {
    world().occupy(kBombSlot, Behavior{Used<state::Napalm>{world().hero, state::Napalm::Phase1}}, Kind::Napalm,
                   guard().position);
    // A count of 12 lies inside the flight and past the 10 at which the blob has its body, so a
    // touch is possible at this point.
    item().napalm.count = 12;
    touching_guard(500, 1);
    random::Random copy = world().random;
    (void)copy.next();
    (void)copy.next();
    // The flight uses the first two draws, as in the test before, and the third picks the body
    // part, modulo the number of parts. With 15 parts a draw of 20 would pick part 5.
    const int32_t r = copy.next();
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(world().random.calls, calls + 6);
    ASSERT_EQ(world().effects_of<effects::impact::Flash>(), 1u);
    for (const auto& s : world().effects.slots) {
        if (s && std::holds_alternative<effects::impact::Flash>(*s)) {
            EXPECT_EQ(std::get<effects::impact::Flash>(*s).node, guard().models[size_t(r) % guard().models.size()]);
        }
    }
}

TEST_F(Bombs, ANapalmBlobOnAnActorWithoutPartsFailsOnce) {
    world().occupy(kBombSlot, Behavior{Used<state::Napalm>{world().hero, state::Napalm::Phase1}}, Kind::Napalm,
                   guard().position);
    item().napalm.count = 12;
    touching_guard(500, 1);
    // Emptied after the collision pass, so that the contact still stands while there is no part
    // left to choose from. The failing update must also clear the item; otherwise the same error
    // would come back on each later update.
    guard().models.clear();
    EXPECT_EQ(process().error(), "Napalm target has no model parts");
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_TRUE(process().ok());
}

}  // namespace
}  // namespace morvek_core::items
