/*
 * Runs four consumables, poisoned food, sleeping gas, fire breath and colored rice, through their
 * phases. A test puts a used item into slot 6 in a chosen phase, advances it either alone with
 * process or together with the actors with update, and reads the phase, the actors and the new
 * items left in other slots. Chance is checked by replaying a copy of the generator and by
 * counting the draws of the last pass. A final test plays one scripted scene in three worlds and
 * compares their saved bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "assets/codec.h"
#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using actor::state::State;
using ai::programs::Idle;
using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using morvek_test::kHoleX;
using state::Behavior;
using state::Used;

constexpr size_t kPotionSlot = 6;
constexpr uint16_t kHeld = 0x01;  // an attribute bit that keeps a guard on its own program

// The world sits behind a pointer so that a table test can start a row afresh. References taken
// from item, hero or guard end with the old world and have to be fetched again after made is
// replaced.
struct Potions : ::testing::Test {
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kPotionSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& guard() { return world().actor(world().guard); }
    uint16_t phase() const { return made->items.items[kPotionSlot].behavior.phase(); }
    bool gone() { return item().behavior.empty(); }
    uint64_t item_draws = 0;  // draws of the last item pass

    // The slot alone on update `tick`, without the actors.
    morvek_assets::Status process(uint32_t tick = 2) {
        // Begins a new tick so that the drawings of one update do not add to the next; the cloud
        // test relies on finding exactly one billboard after each call. The default tick of 2 is
        // even, because a bait measures distances on even ticks.
        world().items.begin_tick();
        world().effects.begin_tick();
        return pass(tick);
    }
    morvek_assets::Status pass(uint32_t tick) {
        auto actors = world().actors();
        auto ctx = world().context();
        // The difference in calls around the slot's update leaves out the draws made while the
        // actors step, so a test can tell exactly what the item used.
        const uint64_t before = world().random.calls;
        morvek_assets::Status done =
            world().items.process(kPotionSlot, actors, world().intelligence, world().hero, tick, ctx);
        item_draws = world().random.calls - before;
        return done;
    }
    // One update as the game runs it: the actors with their pads (sounds
    // emptied first), then the slot.
    morvek_assets::Status update(const std::vector<std::pair<size_t, uint16_t>>& masks = {}) {
        world().items.begin_tick();
        MORVEK_TRY(world().step(masks));
        // world().update is read after step has run, so the slot gets the number of the update the
        // actors just played: 1 on the first call, 2 on the second.
        return pass(world().update);
    }
    // Sounds the items asked for this update (the actors' own are left out).
    std::vector<int16_t> sounds(std::initializer_list<int16_t> of) const {
        std::vector<int16_t> out;
        for (const auto& s : made->effects.sounds)
            for (const int16_t n : of)
                if (s.second == n) out.push_back(n);
        return out;
    }
    template <class B>
    std::vector<size_t> slots_of() const {
        std::vector<size_t> out;
        for (size_t s = 0; s < kSlots; ++s)
            if (made->items.items[s].behavior.template get<B>()) out.push_back(s);
        return out;
    }
    // Relative to the parent, so it is a place in the world just for a model without one. A bait
    // held in a hand needs world_at.
    Vector3<int32_t> at(size_t model) { return world().scene.models[model].local.translation; }
    Vector3<int32_t> world_at(size_t model) { return world().scene.world(model).value().translation; }
    uint16_t action(const actor::Actor& a) const { return uint16_t(a.motion.action); }
    void place(actor::Actor& a, const Vector3<int32_t>& p) {
        // Both the actor's position and its root model are set; with one of them alone the body
        // and the actor would stand in different places. The rotation is kept.
        a.position = p;
        world().scene.models[a.root_model].set_local({world().scene.models[a.root_model].local.rotation, p});
    }
    void enter(actor::Actor& a, uint16_t code) {
        auto ctx = world().context();
        ASSERT_TRUE(a.enter(ctx, code, 1).value());
    }
};

// ---------------------------------------------------------------------------
// Poisoned food

struct Bait : Potions {
    static constexpr Vector3<int32_t> kBait{kFloorX, 0, 6000};
    // A bait lying still at `p` in `phase`.
    void lying(state::Poison ph, const Vector3<int32_t>& p = kBait, int16_t remaining = 0) {
        world().occupy(kPotionSlot, Behavior{Used<state::Poison>{world().hero, ph}}, Kind::PoisonedFood, p);
        // No node, no velocity and Rest: the bait stays where the test put it, and the distances
        // of the cases hold.
        item().rolling = {std::nullopt, {}, rolling::Status::Rest};
        item().poison.remaining = remaining;
    }
    // The guard watching the player, weapon holstered.
    void watching(actor::Actor& g) {
        // The state in which a bait can take a guard over and keep it eating: its target is the
        // root model of the bait's owner, its idle program is Watch and its weapon is not drawn.
        // Later tests change one of these to see the difference.
        g.target_model = hero().root_model;
        g.think.idle = Idle::Watch;
        g.attribute = uint16_t(g.attribute & ~actor::kWeaponDrawn);
    }
    // A bait the guard is eating, on its hand since the last update.
    void eaten() {
        watching(guard());
        lying(state::Poison::Phase1, {kFloorX, 0, 4600});
        ASSERT_TRUE(update().ok());  // update 1: odd, nothing measured
        ASSERT_TRUE(update().ok());
        ASSERT_EQ(phase(), 2);
        ASSERT_EQ(action(guard()), 0x0F01);
    }
};

TEST_F(Bait, SettlesItsCountdownThenWaits) {
    lying(state::Poison::Phase0, kBait, 3);
    // From 3 the countdown goes to 2 and 1 in the loop, and the third update brings it to 0 and
    // the bait to Phase1 in the same pass. The tick is even throughout, so the missing target
    // below shows that a settling bait does not measure.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), 0);
    }
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().poison.remaining, 0);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(world().items.drawings.size(), 1u);  // its icon
    EXPECT_FALSE(item().poison.target);             // nothing measured while settling
}

TEST_F(Bait, LuresTheNearestGuardNotOfClass8OnEvenUpdatesOnly) {
    // The class-8 guard stands nearest; the two guards are as near as each
    // other, so the first listed wins; none is near enough to eat.
    const size_t wary = world().spawn(morvek_test::kExecutedKind, {kFloorX, 0, 5800}).value();
    place(guard(), {kFloorX, 0, kBait.z - 1100});
    place(world().actor(world().second_guard), {kFloorX, 0, kBait.z + 1100});
    watching(guard());
    watching(world().actor(wary));
    lying(state::Poison::Phase1);
    ASSERT_TRUE(process(3).ok());
    EXPECT_FALSE(item().poison.target);
    ASSERT_TRUE(process(4).ok());
    EXPECT_EQ(item().poison.target, world().guard);
    EXPECT_EQ(item().poison.idle, Idle::Watch);
    EXPECT_EQ(guard().think.idle, Idle::Follow);
    EXPECT_EQ(guard().target_model, item().model);
    EXPECT_EQ(world().actor(wary).think.idle, Idle::Watch);
    EXPECT_EQ(phase(), 1);  // too far to eat
    EXPECT_NE(action(guard()), 0x0F01);
    // Measured again, the guard is given back and taken over once more.
    ASSERT_TRUE(process(6).ok());
    // The saved program must still be Watch. If the guard were not given back before it is taken
    // again, Follow would be saved over it, and the end of the bait would leave the guard
    // following.
    EXPECT_EQ(item().poison.idle, Idle::Watch);
    EXPECT_EQ(guard().think.idle, Idle::Follow);
    // The bait's end gives the guard its program and its target back.
    auto actors = world().actors();
    auto ctx = world().context();
    ASSERT_TRUE(world().items.dispose(kPotionSlot, actors, ctx).ok());
    EXPECT_EQ(guard().think.idle, Idle::Watch);
    EXPECT_EQ(guard().target_model, hero().root_model);
}

TEST_F(Bait, TakesOverOnlyAGuardWatchingTheOwner) {
    struct Case {
        const char* what;
        bool watches_owner;
        uint16_t attribute;
        bool taken;
    };
    const Case cases[] = {
        {"watching the owner", true, 0, true},
        {"watching nobody", false, 0, false},
        {"held to its program", true, kHeld, false},
        {"held otherwise", true, 0x02, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        watching(guard());
        place(world().actor(world().second_guard), {kFloorX, 0, 9500});
        if (!c.watches_owner) guard().target_model.reset();
        guard().attribute |= c.attribute;
        const std::optional<size_t> before = guard().target_model;
        lying(state::Poison::Phase1, {kFloorX, 0, 6500});
        ASSERT_TRUE(process().ok());
        // The nearest guard becomes the target in each row; being taken over is a separate step
        // and shows in the saved idle program. A refused guard keeps both its program and its
        // target, even if that target is empty.
        EXPECT_EQ(item().poison.target, world().guard);
        EXPECT_EQ(item().poison.idle.has_value(), c.taken);
        EXPECT_EQ(guard().think.idle, c.taken ? Idle::Follow : Idle::Watch);
        EXPECT_EQ(guard().target_model, c.taken ? std::optional(item().model) : before);
    }
}

TEST_F(Bait, IsTakenBackByItsOwnerWithin499) {
    struct Case {
        const char* what;
        int32_t distance;
        bool taken;
    };
    const int32_t near = morvek_test::exact_span(499), far = morvek_test::exact_span(500);
    // Zero would lay the bait on the owner itself, and the rows would no longer stand on the two
    // sides of the limit: 499 is taken back, 500 is left lying.
    ASSERT_GT(near, 0);
    ASSERT_GT(far, 0);
    const Case cases[] = {{"499", near, true}, {"500", far, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        const Vector3<int32_t> p{kFloorX, 0, hero().position.z - c.distance};
        lying(state::Poison::Phase1, p);
        ASSERT_TRUE(process().ok());
        const std::vector<size_t> pickups = slots_of<state::behavior::Pickup>();
        // Taking back does not reuse the item: the bait ends, and a new pickup of the same kind
        // appears at its place, at rest and owned by the user.
        EXPECT_EQ(slots_of<Used<state::Poison>>().empty(), c.taken);
        ASSERT_EQ(pickups.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            const Item& dropped = world().items.items[pickups[0]];
            EXPECT_EQ(dropped.kind, Kind::PoisonedFood);
            EXPECT_EQ(dropped.behavior.get<state::behavior::Pickup>()->owner, world().hero);
            EXPECT_EQ(at(dropped.model), p);
            EXPECT_EQ(dropped.rolling.velocity, (std::array<int16_t, 3>{}));
        }
    }
}

TEST_F(Bait, AGuardWithin999EatsItFromItsHandUntilFrame55) {
    watching(guard());
    lying(state::Poison::Phase1, {kFloorX, 0, 4600});
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(phase(), 1);
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(action(guard()), 0x0F01);
    EXPECT_EQ(guard().status, State::UseItem);
    const scene::Model& bait = world().scene.models[item().model];
    // On the hand the bait's own translation is an offset of 50 in y from part 14, and it follows
    // the meal motion through its parent.
    EXPECT_EQ(bait.parent, guard().models[14]);
    EXPECT_EQ(bait.local.translation, (Vector3<int32_t>{0, 50, 0}));
    // The meal plays to its frame 55 on the 55th update.
    for (int k = 1; k < 55; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(update().ok());
        ASSERT_EQ(guard().motion.count, k);
        ASSERT_EQ(phase(), 2);
        EXPECT_EQ(item_draws, 0u);
    }
    ASSERT_TRUE(update().ok());
    // Frame 55 turns the meal into sickness in one pass: Phase3 with 600 updates to go, the eater
    // back in action 0 but still kept as the target, because the sickness has to find it.
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(item().poison.remaining, 600);
    EXPECT_EQ(item().poison.target, world().guard);
    EXPECT_EQ(action(guard()), 0x0000);
    // Its program and target are its own again.
    EXPECT_EQ(guard().think.idle, Idle::Watch);
    EXPECT_EQ(guard().target_model, hero().root_model);
}

TEST_F(Bait, AnEaterWithoutTheBigHandHoldsItInPart2) {
    // A small body holds it in part 2; a body without parts fails once.
    struct Case {
        const char* what;
        bool parts;
        const char* error;
    };
    const Case cases[] = {{"four parts", true, nullptr}, {"no parts", false, "Actor has no body part 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        const size_t small = world().spawn(morvek_test::kBirdKind, {kFloorX - 400, 0, 4600}).value();
        actor::Actor& e = world().actor(small);
        watching(e);
        if (!c.parts) e.models.clear();
        lying(state::Poison::Phase1, {kFloorX - 400, 0, 4400});
        const morvek_assets::Status done = process();
        if (c.error) {
            // The error is reported on one update. The slot is emptied with it, so the second
            // process finds nothing to do and succeeds instead of failing again on each tick.
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error(), c.error);
            EXPECT_TRUE(gone());
            EXPECT_TRUE(process().ok());
            continue;
        }
        ASSERT_TRUE(done.ok()) << done.error();
        EXPECT_EQ(phase(), 2);
        const scene::Model& bait = world().scene.models[item().model];
        EXPECT_EQ(bait.parent, e.models[2]);
        EXPECT_EQ(bait.local.translation, (Vector3<int32_t>{0, 0, -150}));
    }
}

TEST_F(Bait, AnInterruptedMealThrowsItBackAndReArmsIt30UpdatesLater) {
    eaten();
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(update().ok());
    // Read before the throw, while the bait still hangs on the hand. The next call is process and
    // not update, as a step of the actors could move the hand away from this point.
    const Vector3<int32_t> hand = world_at(item().model);
    enter(guard(), 0x0000);  // struck out of the meal
    random::Random copy = world().random;
    ASSERT_TRUE(process(world().update).ok());
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(item_draws, 3u);
    const int16_t x = int16_t(copy.next() % 200 - 100);
    const int16_t y = int16_t(copy.next() % 100 - 200);
    const int16_t z = int16_t(copy.next() % 200 - 100);
    EXPECT_EQ(item().rolling.velocity, (std::array<int16_t, 3>{x, y, z}));
    EXPECT_EQ(item().rolling.status, rolling::Status::Airborne);
    EXPECT_FALSE(item().rolling.node);
    EXPECT_FALSE(world().scene.models[item().model].parent);
    EXPECT_EQ(at(item().model), hand);
    // Re-arming uses the same countdown as the first settling: set to 30 here, it keeps the bait
    // in Phase0 for 29 more updates and turns it to Phase1 on the 30th.
    EXPECT_EQ(item().poison.remaining, 30);
    // Straight down, so that it lands on this floor and not in the water.
    item().rolling.velocity[0] = 0;
    item().rolling.velocity[2] = 0;
    for (int k = 1; k < 30; ++k) {
        ASSERT_TRUE(update().ok());
        ASSERT_FALSE(gone());
        ASSERT_EQ(phase(), 0) << k;
    }
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(phase(), 1) << item().poison.remaining;
    EXPECT_EQ(at(item().model).y, 0);  // fell to the floor meanwhile
}

TEST_F(Bait, ADrawnWeaponPullsTheEaterOutUnlessItIsOfClass10) {
    struct Case {
        const char* what;
        int16_t kind;
        bool pulled;
    };
    const Case cases[] = {{"class 1", morvek_test::kGuardKind, true}, {"class 10", morvek_test::kTargetKind, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        const size_t eater = world().spawn(c.kind, {kFloorX - 400, 0, 4600}).value();
        actor::Actor& e = world().actor(eater);
        watching(e);
        lying(state::Poison::Phase1, {kFloorX - 400, 0, 4400});
        ASSERT_TRUE(process().ok());
        ASSERT_EQ(item().poison.target, eater);
        ASSERT_EQ(phase(), 2);
        e.attribute |= actor::kWeaponDrawn;
        // Two passes are needed. This one sees the drawn weapon and ends the eater's motion with
        // the bait still in Phase2; the next finds the motion gone and throws the bait back, as
        // after a blow.
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(action(e) == 0x0F01, !c.pulled);
        EXPECT_EQ(phase(), 2);
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), c.pulled ? 0 : 2);  // the next update throws it back
    }
}

TEST_F(Bait, TheEaterIsSickFor600UpdatesAndRetchesThreeTimesIn30) {
    struct Case {
        const char* what;
        int16_t kind;
        ai::Halt halt;
        uint16_t retch;  // 0: no motion
    };
    const Case cases[] = {
        {"class 1", morvek_test::kGuardKind, ai::Halt::Off, 0x100B},
        {"class 10", morvek_test::kTargetKind, ai::Halt::Off, 0x1000},
        {"halted: the voice alone", morvek_test::kGuardKind, ai::Halt::All, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        world().intelligence.action_halt = c.halt;
        const size_t sick = world().spawn(c.kind, {kFloorX - 400, 0, 4600}).value();
        lying(state::Poison::Phase3, {kFloorX - 400, 0, 4400}, 600);
        item().poison.target = sick;
        size_t updates = 0, retches = 0, quiet = 0;
        // The limit of 700 ends the loop if the sickness does not, so a wrong length fails the
        // count of 600 below instead of hanging the test.
        while (!gone() && updates < 700) {
            // The actors first: a retch ends and the eater stands again.
            ASSERT_TRUE(world().step().ok());
            const size_t voices = world().intelligence.voices.size();
            const State now = world().actor(sick).status;
            // The rule the item is expected to follow, worked out from the status after the
            // actors' step: a busy eater is not rolled for, so those updates take no draw.
            const bool may = now != State::Attack && now != State::Transition && now != State::UseItem &&
                             now != State::Damaged;
            // Copied after the step, so that the next draw of the copy is the one this pass makes.
            // Remainders 0, 1 and 2 of 30 mean a retch, about 60 in 600 rolls; fewer rolls are
            // made when the motions take up updates, hence the wide limits of 10 and 110.
            random::Random copy = world().random;
            ASSERT_TRUE(pass(world().update).ok());
            ++updates;
            if (gone()) break;
            const bool retched = may && copy.next() % 30 < 3;
            ASSERT_EQ(item_draws, may ? 1u : 0u) << updates;
            ASSERT_EQ(world().intelligence.voices.size(), voices + (retched ? 1 : 0)) << updates;
            if (retched) {
                ++retches;
                EXPECT_EQ(world().intelligence.voices.back().actor, sick);
                EXPECT_EQ(world().intelligence.voices.back().sound, 6);
                if (c.retch) {
                    EXPECT_EQ(action(world().actor(sick)), c.retch);
                    EXPECT_EQ(world().actor(sick).status, State::UseItem);
                }
            }
            if (!may) ++quiet;
        }
        EXPECT_EQ(updates, 600u);
        EXPECT_GT(retches, 10u);
        EXPECT_LT(retches, 110u);
        // While retching it is not rolled for again; halted it never stops.
        if (c.retch) {
            // A retch motion covers more than one update, so the updates without a roll outnumber
            // the retches. Under a halt the eater is not put into the motion and is rolled for on
            // each update.
            EXPECT_GT(quiet, retches);
        } else {
            EXPECT_EQ(quiet, 0u);
        }
    }
}

TEST_F(Bait, ADeadEaterEndsTheSickness) {
    lying(state::Poison::Phase3, {kFloorX, 0, 4600}, 600);
    item().poison.target = world().guard;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().poison.remaining, 599);
    guard().health = 0;
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(gone());
    EXPECT_EQ(world().random.calls, calls);
}

TEST_F(Bait, AnEaterOrOwnerThatLeftTheRosterEndsItWithoutAnError) {
    struct Case {
        const char* what;
        state::Poison phase;
        bool owner;  // the owner removed, else the eater
    };
    const Case cases[] = {
        {"eater gone while eating", state::Poison::Phase2, false},
        {"eater gone while sick", state::Poison::Phase3, false},
        {"owner gone while baiting", state::Poison::Phase1, true},
        {"owner gone while settling", state::Poison::Phase0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // 600 is set in each row so that the countdown cannot be what ends the item: the missing
        // actor ends it at once, even for a bait that is still settling.
        lying(c.phase, {kFloorX, 0, 4600}, 600);
        item().poison.target = world().guard;
        auto ctx = world().context();
        ASSERT_TRUE(world().roster.remove(c.owner ? world().hero : world().guard, ctx).ok());
        ASSERT_TRUE(process().ok());
        EXPECT_TRUE(gone());
        EXPECT_TRUE(process().ok());
    }
}

// ---------------------------------------------------------------------------
// Sleeping gas

struct Gas : Potions {
    // A cloud of `age` at `p`, drifting by `v`.
    void cloud(const Vector3<int32_t>& p, std::array<int16_t, 3> v = {}, uint8_t age = 0) {
        world().occupy(kPotionSlot, Behavior{Used<state::Sleep>{world().hero, state::Sleep::Phase2}}, Kind::SleepingGas, p);
        item().napalm = {v, age};
    }
    // The cloud's body on `p`, touching what stands there.
    void touching(const Vector3<int32_t>& p) {
        cloud(p);
        // The size 1000 and class 8 are what a thrown cloud gets on release. compute must follow,
        // or process would find no touch.
        ASSERT_TRUE(world().items.contact(kPotionSlot, 1000, 8, world().scene, world().collision).ok());
        ASSERT_TRUE(world().collision.compute(world().scene).ok());
    }
};

TEST_F(Gas, IsThrownFromTheLeftHandOnFrame3) {
    world().occupy(kPotionSlot, Behavior{Used<state::Sleep>{world().hero, state::Sleep::Phase0}}, Kind::SleepingGas,
                   {kFloorX, -1200, 3000});
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(action(hero()), 0x0F02);
    EXPECT_EQ(sounds({38}), (std::vector<int16_t>{38}));
    EXPECT_EQ(phase(), 1);
    // The motion begins on the first update. Its frames 1 and 2 leave the gas in Phase1 without a
    // body, and frame 3 releases it.
    for (int k = 1; k < 3; ++k) {
        ASSERT_TRUE(update().ok());
        EXPECT_EQ(phase(), 1) << k;
        EXPECT_EQ(item().collision.size, 0);
    }
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(item().napalm.count, 0);
    // The release moves the item from where it was placed, 1200 above the floor, to part 14 of the
    // thrower.
    EXPECT_EQ(at(item().model), world_at(hero().models[14]));
    EXPECT_EQ(item().collision.size, 1000);
    EXPECT_EQ(item().collision.class_, 8);
}

TEST_F(Gas, AThrowCutShortEndsIt) {
    world().occupy(kPotionSlot, Behavior{Used<state::Sleep>{world().hero, state::Sleep::Phase1}}, Kind::SleepingGas,
                   {kFloorX, -1200, 3000});
    // Phase1 expects the throwing motion, which this hero is not in. The gas ends at once, where
    // colored rice would start over.
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(gone());
}

TEST_F(Gas, TheCloudDriftsInAHazeAndDissolvesAfterAge100) {
    const Vector3<int32_t> start{kFloorX, -1500, 1500};
    cloud(start, {0, 0, -5});
    const math::Math& math = world().math;
    size_t updates = 0;
    while (!gone() && updates < 200) {
        // The age is read before the pass, which uses this value and then raises it by one. The
        // drift is applied first: at age 0 the cloud is seen at z 1500 - 5 = 1495, at age 100 at
        // 1500 - 505 = 995.
        const int32_t c = item().napalm.count;
        ASSERT_TRUE(process().ok());
        ++updates;
        if (gone()) break;
        if (c > 100) continue;
        SCOPED_TRACE(c);
        EXPECT_EQ(at(item().model), (Vector3<int32_t>{start.x, start.y, start.z - 5 * (c + 1)}));
        // 136 c stays within 16 bits while the cloud lives.
        const int32_t wave = math.pair(int16_t(136 * c)).first / 64;
        ASSERT_EQ(world().effects.billboards.size(), 1u);
        const effects::Billboard& b = world().effects.billboards[0];
        EXPECT_EQ(b.scale[0], 2 * wave + 16640);
        EXPECT_EQ(b.rotation, c * 184320);
        EXPECT_EQ(b.colour[0], uint8_t(wave + 128));
        EXPECT_EQ(b.graphic, (effects::Graphic{effects::Plain{6, 2}}));
        if (c < 99) {
            // Two bleeds are added on each update: 2 are there after age 0, 198 after age 98.
            EXPECT_EQ(world().effects_of<effects::blood::Bleed>(), size_t(2 * (c + 1)));  // until the table fills
        }
        // Age 100 is the last one drawn and sets Phase3, and the following pass empties the slot:
        // 101 + 1 = 102 updates.
        EXPECT_EQ(phase(), c >= 100 ? 3 : 2);
    }
    EXPECT_EQ(updates, 102u);  // ages 0 to 100, then the end
}

TEST_F(Gas, ACloudOverNoFloorEnds) {
    cloud({kHoleX, -1500, 1500});
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(gone());
    EXPECT_TRUE(world().effects.billboards.empty());
}

TEST_F(Gas, PutsTheFirstActorItTouchesToSleepButNeverItsThrower) {
    struct Case {
        const char* what;
        int16_t kind;  // -1: the thrower
        uint16_t action;
        int16_t health;
        bool sleeps;
        bool programs;  // its idle program and held bits changed
    };
    // The cloud is spent on the sleeper and the dead as well, with sound and smoke, though neither
    // is put to sleep. The guard of class 8 does fall asleep but keeps its idle program and its
    // attribute bits.
    const Case cases[] = {
        {"the thrower", -1, 0, 100, false, false},
        {"a guard", morvek_test::kGuardKind, 0, 60, true, true},
        {"a guard of class 8", morvek_test::kExecutedKind, 0, 60, true, false},
        {"already asleep", morvek_test::kGuardKind, 0x0100, 60, false, false},
        {"dead", morvek_test::kGuardKind, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // Only the one actor stands where the cloud is.
        const Vector3<int32_t> spot{kFloorX + 700, 0, 1000};
        size_t id = world().hero;
        if (c.kind >= 0) id = world().spawn(c.kind, spot).value();
        actor::Actor& a = world().actor(id);
        place(a, spot);
        if (c.action) enter(a, c.action);
        a.health = c.health;
        a.think.idle = Idle::Watch;
        a.attribute |= kHeld | actor::kWeaponDrawn;
        const uint16_t before = action(a);
        touching({spot.x, spot.y - 900, spot.z});
        random::Random copy = world().random;
        ASSERT_TRUE(process().ok());
        if (c.kind < 0) {
            EXPECT_EQ(phase(), 2);
            EXPECT_EQ(action(a), before);
            EXPECT_TRUE(world().intelligence.voices.empty());
            continue;
        }
        EXPECT_TRUE(gone());
        EXPECT_EQ(sounds({35}), (std::vector<int16_t>{35}));
        EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 10u);
        // The haze, one draw for a part and three for an offset (unused),
        // then the ten puffs.
        effects::Effects scratch;
        // The expected draws are played on a scratch Effects, which moves the copy forward.
        // Comparing the two generators afterwards shows a draw too many or too few anywhere in the
        // pass.
        scratch.scatter_bleeds({spot.x, spot.y - 900, spot.z}, 10, {10, 300, 2, {110, 110, 110}}, copy);
        for (int i = 0; i < 4; ++i) (void)copy.next();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(scratch.new_smoke(at(a.root_model), {0, -150, 0}, 30, true, copy).ok());
        EXPECT_EQ(world().random, copy);
        EXPECT_EQ(action(a), c.sleeps ? 0x0100 : before);
        EXPECT_EQ(world().intelligence.voices.size(), c.sleeps ? 1u : 0u);
        EXPECT_EQ(a.think.idle, c.programs ? Idle::Sleep : Idle::Watch);
        EXPECT_EQ((a.attribute & kHeld) == 0, c.programs);
        EXPECT_EQ((a.attribute & actor::kWeaponDrawn) == 0, c.programs);
    }
}

TEST_F(Gas, AThrowerWithoutTheLeftHandFailsOnce) {
    world().occupy(kPotionSlot, Behavior{Used<state::Sleep>{world().hero, state::Sleep::Phase1}}, Kind::SleepingGas,
                   {kFloorX, -1200, 3000});
    // Motion 0x0F02 at count 3 is the release frame. resize(14) leaves parts 0 to 13, so part 14,
    // where the gas leaves, is the first one missing.
    enter(hero(), 0x0F02);
    hero().motion.count = 3;
    hero().models.resize(14);
    EXPECT_EQ(process().error(), "Sleeping gas owner has no throwing hand");
    EXPECT_TRUE(gone());
    EXPECT_TRUE(process().ok());
}

// ---------------------------------------------------------------------------
// Fire breath

struct Breath : Potions {
    Vector3<int32_t> mouth() { return {hero().position.x, hero().position.y - 1500, hero().position.z}; }
    void breathing(state::Breath ph, uint8_t timer = 0) {
        world().occupy(kPotionSlot, Behavior{Used<state::Breath>{world().hero, ph}}, Kind::FireBreath, mouth());
        item().breath = {mouth(), timer, world().hero};
    }
    // The napalm items, removed so that the table never fills.
    std::vector<Item> take_blobs() {
        std::vector<Item> out;
        auto actors = world().actors();
        auto ctx = world().context();
        // slots_of has finished its list before the first slot is disposed, so emptying slots does
        // not disturb the loop. The items are copied out first, because dispose leaves the slot
        // empty.
        for (const size_t s : slots_of<Used<state::Napalm>>()) {
            out.push_back(world().items.items[s]);
            EXPECT_TRUE(world().items.dispose(s, actors, ctx).ok());
        }
        return out;
    }
};

TEST_F(Breath, Emits39BlobsAfterTheMotionEnds) {
    breathing(state::Breath::Phase0);
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(action(hero()), 0x0F04);
    EXPECT_EQ(hero().status, State::UseItem);
    EXPECT_EQ(sounds({76}), (std::vector<int16_t>{76}));
    EXPECT_EQ(phase(), 1);
    // The 16-frame motion ends on the 17th update.
    for (int k = 1; k <= 16; ++k) {
        ASSERT_TRUE(update().ok());
        EXPECT_EQ(phase(), 1) << k;
        EXPECT_TRUE(sounds({40}).empty());
    }
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(sounds({40}), (std::vector<int16_t>{40}));
    EXPECT_EQ(phase(), 2);
    // The timer goes from 40 to 39 with the first blob and to 1 with the 39th, and the pass that
    // reaches 0 ends the breath without one.
    EXPECT_EQ(item().breath.timer, 40);
    EXPECT_TRUE(take_blobs().empty());
    const Vector3<int32_t> origin = item().breath.origin;
    // Facing -z, each blob starts 12 steps of 60 ahead and flies 2 steps an update.
    size_t blobs = 0;
    while (!gone() && blobs < 50) {
        ASSERT_TRUE(update().ok());
        const std::vector<Item> made_now = take_blobs();
        if (gone()) {
            EXPECT_TRUE(made_now.empty());
            break;
        }
        ASSERT_EQ(made_now.size(), 1u);
        ++blobs;
        const Item& blob = made_now[0];
        EXPECT_EQ(blob.kind, Kind::Napalm);
        EXPECT_EQ(blob.behavior.owner(), world().hero);
        // Twelve steps of 60 are 720 and two are 120, both along -z. As the blobs are taken off
        // the table after each update, the one found is new and still at its starting place.
        EXPECT_EQ(at(blob.model), (Vector3<int32_t>{origin.x, origin.y, origin.z - 720}));
        EXPECT_EQ(blob.napalm.velocity, (std::array<int16_t, 3>{0, 0, -120}));
    }
    EXPECT_EQ(blobs, 39u);
    // The end stands the user again.
    EXPECT_NE(action(hero()), 0x0F04);
}

TEST_F(Breath, SteersBy32WithTheTurnButtons) {
    struct Case {
        const char* what;
        uint16_t held;
        int16_t turn;
    };
    using namespace actor::button;
    // With both buttons held right wins, so the turn is +32 and not 0. Starting from 100 the rows
    // end at 132, 68, 132 and 100.
    const Case cases[] = {
        {"right", kRight, 32}, {"left", kLeft, -32}, {"both", uint16_t(kRight | kLeft), 32}, {"none", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // The breath checks that its user is in motion 0x0F04; without this line the pass would
        // end the item and no turn would be seen.
        enter(hero(), 0x0F04);
        breathing(state::Breath::Phase2, 10);
        hero().rotation[1] = 100;
        hero().pad.held = c.held;
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(hero().rotation[1], 100 + c.turn);
        EXPECT_EQ(item().breath.timer, 9);
    }
}

TEST_F(Breath, ThePlayerInFirstPersonBreathesWhereTheCameraLooks) {
    struct Case {
        const char* what;
        uint8_t mode;
        bool player;
        bool along_camera;
    };
    const Case cases[] = {
        {"player, first person", 1, true, true},
        {"player, following camera", 0, true, false},
        {"another user, first person", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        enter(hero(), 0x0F04);
        breathing(state::Breath::Phase2, 10);
        // The hero stays the user, but the breath is told that someone else is the player. The
        // camera then has no say, even in mode 1.
        if (!c.player) item().breath.player = world().guard;
        world().camera.mode = c.mode;
        world().camera.position = {0, -1000, 3000};
        world().camera.reference = {4000, -1000, 3000};  // looking along +x
        ASSERT_TRUE(process().ok());
        const std::vector<size_t> blobs = slots_of<Used<state::Napalm>>();
        ASSERT_EQ(blobs.size(), 1u);
        const std::array<int16_t, 3> v = world().items.items[blobs[0]].napalm.velocity;
        if (c.along_camera) {
            // A margin is left, as the aim along the camera need not come out at exactly 120; the
            // user's own facing gives exactly -120 in z.
            EXPECT_GT(v[0], 110);
            EXPECT_LE(std::abs(v[2]), 2);
        } else {
            EXPECT_EQ(v, (std::array<int16_t, 3>{0, 0, -120}));
        }
    }
}

TEST_F(Breath, EveryTwoHundredFiftySixthUpdateTakesASlotWithoutABlob) {
    struct Case {
        uint32_t tick;
        bool blob;
    };
    // 256 and 512 are multiples of 256 and give no blob, 257 is not and gives one. The cursor
    // moves from 6 to 7 in each row, so the slot is used up even when nothing is put in it.
    for (const Case c : {Case{256, false}, Case{257, true}, Case{512, false}}) {
        SCOPED_TRACE(c.tick);
        made = std::make_unique<ItemWorld>();
        enter(hero(), 0x0F04);
        breathing(state::Breath::Phase2, 10);
        world().items.cursor = kPotionSlot;
        ASSERT_TRUE(process(c.tick).ok());
        EXPECT_EQ(world().items.cursor, kPotionSlot + 1);
        EXPECT_EQ(slots_of<Used<state::Napalm>>().size(), c.blob ? 1u : 0u);
    }
}

TEST_F(Breath, AnInterruptedStartLeavesTheBreathAsAPickup) {
    // Phase1 without the motion is a start that was interrupted. The item is not lost: a pickup of
    // the same kind is thrown from the mouth, with three draws for its velocity, the first of
    // which is compared below.
    breathing(state::Breath::Phase1);
    random::Random copy = world().random;
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(gone());
    EXPECT_EQ(item_draws, 3u);
    const std::vector<size_t> pickups = slots_of<state::behavior::Pickup>();
    ASSERT_EQ(pickups.size(), 1u);
    const Item& p = world().items.items[pickups[0]];
    EXPECT_EQ(p.kind, Kind::FireBreath);
    EXPECT_EQ(p.behavior.owner(), world().hero);
    EXPECT_EQ(at(p.model), mouth());
    const int16_t x = int16_t(copy.next() % 200 - 100);
    EXPECT_EQ(p.rolling.velocity[0], x);

    // Past the start, a breath cut short simply ends.
    made = std::make_unique<ItemWorld>();
    breathing(state::Breath::Phase2, 10);
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(gone());
    EXPECT_TRUE(slots_of<state::behavior::Pickup>().empty());
}

// ---------------------------------------------------------------------------
// Colored rice

struct Rice : Potions {
    void throwing(state::Rice ph) {
        world().occupy(kPotionSlot, Behavior{Used<state::Rice>{world().hero, ph}}, Kind::ColoredRice,
                       {kFloorX, -1200, 3000});
        // Held by the item until the release. The pickup must then carry exactly this velocity and
        // no random one.
        item().rolling.velocity = {0, -20, -100};
    }
};

TEST_F(Rice, IsReleasedExactlyAtFrame15) {
    throwing(state::Rice::Phase0);
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(action(hero()), 0x0F03);
    EXPECT_EQ(hero().status, State::Transition);
    EXPECT_EQ(phase(), 1);
    for (int k = 1; k < 15; ++k) {
        ASSERT_TRUE(update().ok());
        ASSERT_EQ(hero().motion.count, k);
        EXPECT_EQ(phase(), 1);
        EXPECT_TRUE(slots_of<state::behavior::Pickup>().empty());
    }
    // update is split into its two halves here, so that the hand can be read after the actors have
    // moved to frame 15 and before the rice leaves it.
    ASSERT_TRUE(world().step().ok());
    const Vector3<int32_t> hand = world_at(hero().models[13]);
    ASSERT_TRUE(process(world().update).ok());
    EXPECT_TRUE(gone());
    const std::vector<size_t> pickups = slots_of<state::behavior::Pickup>();
    ASSERT_EQ(pickups.size(), 1u);
    const Item& rice = world().items.items[pickups[0]];
    EXPECT_EQ(rice.kind, Kind::ColoredRice);
    EXPECT_EQ(rice.behavior.owner(), world().hero);
    EXPECT_EQ(at(rice.model), hand);
    EXPECT_EQ(rice.rolling.velocity, (std::array<int16_t, 3>{0, -20, -100}));
    // Back to its idle action: the stance with the weapon drawn.
    EXPECT_EQ(action(hero()), hero().attribute & actor::kWeaponDrawn ? 0x0501 : 0x0000);
    EXPECT_NE(hero().status, State::Transition);
}

TEST_F(Rice, AThrowCutShortOrNeverStartedStartsOver) {
    struct Case {
        const char* what;
        ai::Halt halt;
        int16_t health;
        bool throws;
    };
    const Case cases[] = {
        {"free", ai::Halt::Off, 100, true},
        {"halted", ai::Halt::All, 100, false},
        {"dead", ai::Halt::Off, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        world().intelligence.action_halt = c.halt;
        hero().health = c.health;
        throwing(state::Rice::Phase1);  // the user is not throwing
        // This pass finds no throw and goes back to Phase0, and the second tries again. The phase
        // becomes 1 even if the user is halted or dead and the motion did not start, so the same
        // check would send it back on the pass after.
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), 0);
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), 1);
        EXPECT_EQ(action(hero()) == 0x0F03, c.throws);
        EXPECT_EQ(hero().status == State::Transition, c.throws);
    }
}

TEST_F(Rice, AThrowerWithoutTheRightHandFailsOnceAndTheGameGoesOn) {
    throwing(state::Rice::Phase1);
    enter(hero(), 0x0F03);
    // Count 15 of motion 0x0F03 is the release frame, and resize(13) leaves parts 0 to 12, so the
    // hand in part 13 is missing.
    hero().motion.count = 15;
    hero().models.resize(13);
    EXPECT_EQ(process().error(), "Colored rice owner has no hand");
    EXPECT_TRUE(gone());
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(process().ok());
    EXPECT_TRUE(slots_of<state::behavior::Pickup>().empty());
}

// ---------------------------------------------------------------------------
// Determinism

// The hero throws sleeping gas at a guard, breathes fire, throws colored
// rice and baits the second guard, who eats and falls sick.
struct PotionScenario {
    // world.save() gives the bytes that are compared. The four flags below lie outside it and
    // merely note what a run went through.
    ItemWorld world;
    // What the run went through.
    bool slept = false, sick = false, blobs = false, rice = false;
    PotionScenario() {
        // Both guards watch the hero with the weapon away, the state in which a bait can take a
        // guard over and a drawn weapon does not pull it out of the meal.
        for (const size_t g : {world.guard, world.second_guard}) {
            actor::Actor& a = world.actor(g);
            a.target_model = world.actor(world.hero).root_model;
            a.think.idle = Idle::Watch;
            a.attribute = uint16_t(a.attribute & ~actor::kWeaponDrawn);
        }
    }
    morvek_assets::Status use(Kind kind) {
        auto ctx = world.context();
        actor::Actor& h = world.actor(world.hero);
        const Vector3<int32_t> hand{h.position.x, h.position.y - 1200, h.position.z};
        if (kind == Kind::PoisonedFood) {
            // Placed where the second guard can reach it.
            const Vector3<int32_t> near = world.actor(world.second_guard).position;
            auto actors = world.actors();
            // Goes around request, which starts from the hero's hand, and puts the bait 600 in z
            // from where the second guard stands, within the 999 at which a guard eats.
            return world.items.throw_rolling(kind, world.hero, {near.x, -600, near.z - 600}, {0, -30, 0}, actors,
                                             ctx);
        }
        return world.items.request({hand, hand, kind}, h, world.hero, world.roster, ctx);
    }
    morvek_assets::Status step() {
        const uint32_t u = world.update;
        const uint16_t pad = u % 90 < 30 ? actor::button::kRight : 0;
        // The uses are made inside stage and at fixed update numbers, so that the runs make them
        // at the same point of the same update.
        MORVEK_TRY(world.stage({{world.hero, pad}}, [&]() -> morvek_assets::Status {
            if (u == 5) {
                // Face the guard for the gas.
                world.actor(world.hero).rotation[1] = 2048;
                MORVEK_TRY(use(Kind::SleepingGas));
            }
            // Undisturbed, the breath takes 1 + 17 + 40 = 58 updates and is over before the rice
            // at 160.
            if (u == 60) MORVEK_TRY(use(Kind::FireBreath));
            if (u == 160) MORVEK_TRY(use(Kind::ColoredRice));
            if (u == 200) MORVEK_TRY(use(Kind::PoisonedFood));
            return {};
        }));
        slept |= uint16_t(world.actor(world.guard).motion.action) == 0x0100;
        for (const Item& i : world.items.items) {
            if (const auto* p = i.behavior.get<Used<state::Poison>>()) sick |= p->phase == state::Poison::Phase3;
            blobs |= i.behavior.get<Used<state::Napalm>>() != nullptr;
            rice |= i.kind == Kind::ColoredRice && i.behavior.get<state::behavior::Pickup>() != nullptr;
        }
        return {};
    }
};

TEST(PotionsDeterminism, RunsTwiceAndRestoresMidwayToTheSameBytes) {
    PotionScenario a, b, c;
    const morvek_assets::Status ran = ItemWorld::replay(a, b, c, 250);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(a.world.random, b.world.random);
    EXPECT_EQ(a.world.save(), b.world.save());
    EXPECT_EQ(c.world.save(), a.world.save());
    // Equal bytes would prove little if hardly anything had happened. More than 300 draws and the
    // flags show that the gas, the breath, the rice and the bait took effect.
    EXPECT_GT(a.world.random.calls, 300u);
    EXPECT_TRUE(a.slept);
    EXPECT_TRUE(a.blobs);
    EXPECT_TRUE(a.rice);
    // The flag is not part of the saved world, so it tells what c itself stepped through.
    EXPECT_TRUE(c.sick);
}

}  // namespace
}  // namespace morvek_core::items
