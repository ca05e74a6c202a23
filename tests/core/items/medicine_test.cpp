/*
 * Drives used items (medicine, charm, dash, flute, resurrection) through one slot of a test world
 * and checks the user, effects, sounds and random draws after each update. The fixture holds a
 * replaceable world: a test fills the slot with a behavior, calls the update helper repeatedly,
 * and reads the phase or the emptied slot to follow progress. Motions advance only when an update
 * names the actor to move, so tests decide whether a motion plays, stands still or is broken off.
 * Counts of random draws are compared because one draw too many or too few would shift everything
 * after it. The last test leaves the single slot behind and replays a whole scripted session to
 * compare saved worlds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>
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

// Shared by the tests of the other items too, not just medicine; the fixture's helpers look only
// at this slot.
constexpr size_t kMedicineSlot = 9;
// Twenty Bleed effects at five random draws each, so one sparkle moves the random call counter by
// 100.
constexpr uint64_t kSparkDraws = 20 * 5;  // one healing sparkle

// One item slot run update by update as the game runs it: the effect and
// draw lists emptied, the user's motion played (the actors run before the
// items), then the slot.
struct UseItems : ::testing::Test {
    // Held by pointer so that each table case can start from a fresh world. Replacing it destroys
    // the old one, so references from world(), item(), hero() or guard() must be fetched again
    // afterwards.
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kMedicineSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& guard() { return world().actor(world().guard); }

    // Puts the behavior straight into the slot, past any request or inventory check, so the user's
    // stock isn't charged. The collision size is cleared after occupy() has filled the slot.
    void use(const Behavior& behavior, Kind kind) {
        world().occupy(kMedicineSlot, behavior, kind, hero().position);
        item().collision.size = 0;
    }
    // `moving` is the id of the actor whose motion advances one step; without it motions stay
    // where they are. An error from the motion returns before the slot is processed; otherwise the
    // slot's own status is returned, so tests can read its error text.
    morvek_assets::Status update(std::optional<size_t> moving = std::nullopt) {
        ItemWorld& w = world();
        // The lists are emptied before the slot runs, so sounds and billboards read after an
        // update belong to that update. The effect slots counted by effects_of() live on across
        // updates, which is why tests compare them with a count taken before.
        w.effects.begin_tick();
        w.items.begin_tick();
        ++w.update;
        auto ctx = w.context();
        // The motion plays before the slot is processed, so a motion the item starts in this
        // update shows its first frame only in the next one.
        if (moving) MORVEK_TRY(w.actor(*moving).play_pose(ctx));
        auto actors = w.actors();
        return w.items.process(kMedicineSlot, actors, w.intelligence, w.hero, w.update, ctx);
    }
    uint16_t phase() const { return made->items.items[kMedicineSlot].behavior.phase(); }
    // The pickups lying in the table, by kind.
    std::vector<Kind> pickups() const {
        std::vector<Kind> out;
        for (const Item& i : made->items.items)
            if (i.behavior.get<state::behavior::Pickup>()) out.push_back(i.kind);
        return out;
    }
    // Position and root model are moved together, keeping the model's rotation; the dash tests
    // check both and would otherwise start with the two apart.
    void place(actor::Actor& a, const Vector3<int32_t>& p) {
        a.position = p;
        world().scene.models[a.root_model].set_local({world().scene.models[a.root_model].local.rotation, p});
    }
};

// ---------------------------------------------------------------------------
// Medicine

TEST_F(UseItems, MedicineHealsTheUpdateAfterFrame55AndStopsTheWoundWhenAllowed) {
    struct Case {
        const char* what;
        std::optional<bool> medicine;  // the bleeding settings' flag; none: no bleeding record
        bool stopped;
    };
    // The wound closes only when a bleeding record exists and its flag allows it; healing itself
    // happens in all three cases.
    const Case cases[] = {
        {"medicine allowed", true, true},
        {"medicine not allowed", false, false},
        {"no bleeding record", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        if (c.medicine) world().wound_player(*c.medicine);
        // Below the maximum, so that the later healing shows.
        hero().health = 20;
        use(Behavior{Used<state::Medicine>{world().hero, state::Medicine::Phase0}}, Kind::Medicine);
        const size_t hand = hero().models[14];

        // The first update only starts the motion and hangs the item's model on the hand. The
        // motion was already played for this update, so frame 1 comes with the next.
        ASSERT_TRUE(update(world().hero).ok());
        EXPECT_EQ(hero().motion.action, int16_t(0x0F01));
        EXPECT_EQ(hero().status, actor::state::State::UseItem);
        EXPECT_EQ(world().scene.models[item().model].parent, std::optional<size_t>(hand));
        EXPECT_EQ(world().scene.models[item().model].local.translation, (Vector3<int32_t>{0, 50, 0}));
        EXPECT_EQ(phase(), 1);
        // Frames 1 to 55: shown in the hand from frame 4, at icon size 8192.
        for (int16_t frame = 1; frame <= 55; ++frame) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(update(world().hero).ok());
            ASSERT_EQ(hero().motion.count, frame);
            EXPECT_EQ(world().effects.billboards.size(), frame >= 4 ? 1u : 0u);
            // Phase 2 is reached in the update that shows frame 55, but health is still 20 there.
            // Healing comes one update later, the 57th in all: 1 to start, 55 frames, 1 to heal.
            EXPECT_EQ(phase(), frame == 55 ? 2 : 1);
            EXPECT_EQ(hero().health, 20);
        }
        EXPECT_EQ(world().items.icon_sizes[size_t(Kind::Medicine)], 8192);
        // The next update heals.
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(update(world().hero).ok());
        EXPECT_EQ(hero().health, hero().max_health);
        EXPECT_EQ(world().random.calls, calls + kSparkDraws);
        EXPECT_EQ(world().effects_of<effects::blood::Bleed>(), 20u);
        EXPECT_EQ(world().sounds(), (std::vector<int16_t>{36}));
        EXPECT_TRUE(item().behavior.empty());
        // The record is optional and must not be dereferenced in the third case. Where medicine
        // isn't allowed, the wound stays active with time remaining.
        if (c.medicine) {
            const auto& wound = *hero().bleeding;
            EXPECT_EQ(wound.active, !c.stopped);
            EXPECT_EQ(wound.remaining == 0, c.stopped);
        }
    }
}

TEST_F(UseItems, MedicineInterruptedOrHaltedComesBackAsAPickup) {
    struct Case {
        const char* what;
        bool halted;
        size_t updates;  // until the medicine is refunded
    };
    // Interrupted: 1 update starts the motion, 30 bring it to frame 30, and the 32nd finds another
    // action and refunds. Halted: the first update can't get the motion going and the second
    // refunds.
    const Case cases[] = {
        {"interrupted after frame 30", false, 32},
        {"the motion never starts", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        if (c.halted) world().intelligence.action_halt = ai::Halt::All;
        hero().health = 20;
        const uint8_t stock = hero().inventory[size_t(Kind::Medicine)];
        use(Behavior{Used<state::Medicine>{world().hero, state::Medicine::Phase0}}, Kind::Medicine);
        size_t updates = 0;
        // Asks for a used medicine instead of an empty slot, because the refund leaves a Pickup in
        // the table and the loop must also end if that lands in this very slot. The limit of 100
        // keeps a stuck item from looping forever.
        while (item().behavior.get<Used<state::Medicine>>() && updates < 100) {
            if (hero().motion.count == 30 && !c.halted) {
                auto ctx = world().context();
                // Another action replaces the item's motion between two updates, so the next
                // update finds the user no longer in it.
                ASSERT_TRUE(hero().enter(ctx, 0x0000, 1).ok());
            }
            const uint64_t calls = world().random.calls;
            ASSERT_TRUE(update(world().hero).ok());
            ++updates;
            if (!item().behavior.get<Used<state::Medicine>>()) {
                // The refunding update draws exactly three random numbers; they belong to the
                // pickup, and no sparkle is drawn.
                EXPECT_EQ(world().random.calls, calls + 3);  // the pickup's scatter
            }
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(pickups(), (std::vector<Kind>{Kind::Medicine}));
        EXPECT_EQ(hero().health, 20);
        // The refund lies in the world as a pickup; it isn't added back to the stock.
        EXPECT_EQ(hero().inventory[size_t(Kind::Medicine)], stock);
    }
}

TEST_F(UseItems, MedicineForAUserWithoutTheHandFailsOnceAndIsFreed) {
    // A guard of two parts: neither the left hand nor the small body's part 2.
    // With the actors halted nothing else of the guard is looked at.
    guard().models.resize(2);
    world().intelligence.action_halt = ai::Halt::All;
    world().occupy(kMedicineSlot, Behavior{Used<state::Medicine>{world().guard, state::Medicine::Phase0}}, Kind::Medicine,
                   guard().position);
    // The failing update also empties the slot, so the error is reported once and the next update
    // has nothing to run.
    EXPECT_EQ(update().error(), "Actor has no body part 2");
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_TRUE(update().ok());
}

// ---------------------------------------------------------------------------
// Protection charm

TEST_F(UseItems, ACharmProtectsFor450UpdatesWithAnAuraEvery64) {
    // Timeline: update 1 starts the motion and the sound, updates 2 to 17 play its 16 frames, and
    // update 18 gives the burst and starts the protection.
    use(Behavior{Used<state::Charm>{world().hero, state::Bare<0>{}}}, Kind::ProtectionCharm);
    ASSERT_TRUE(update(world().hero).ok());
    EXPECT_EQ(hero().motion.action, int16_t(0x0F04));
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{76}));
    EXPECT_EQ(phase(), 1);
    // The 16-frame motion runs out: frames 1 to 16, then back at 0.
    for (int i = 1; i <= 16; ++i) {
        ASSERT_TRUE(update(world().hero).ok());
        EXPECT_EQ(phase(), 1) << i;
    }
    // The charm isn't marked active while its motion plays; that comes with the protection itself.
    EXPECT_EQ(hero().active_item, 0);
    ASSERT_TRUE(update(world().hero).ok());
    EXPECT_NE(hero().motion.action, int16_t(0x0F04));  // back to normal
    EXPECT_EQ(world().effects_of<effects::blood::Bleed>(), 20u);  // the gold burst
    EXPECT_EQ(hero().active_item, int16_t(Kind::ProtectionCharm));
    // Must stop the test on failure, since std::get on the next line throws if the phase holds
    // another alternative.
    ASSERT_EQ(phase(), 2);
    EXPECT_EQ(std::get<state::charm::Protecting>(item().behavior.get<Used<state::Charm>>()->phase).remaining, 450);

    // Starts at 1 because the update that began the protection already counts. The loop then sees
    // 449 down to 1 remaining, which makes 450.
    size_t protected_updates = 1, auras = 0;
    while (!item().behavior.empty() && protected_updates < 500) {
        const uint64_t calls = world().random.calls;
        const size_t impacts = world().effects_of<effects::impact::Impact>();
        ASSERT_TRUE(update().ok());
        // Leaves before the phase is read, as an ended charm has none. It also keeps 0, a multiple
        // of 64, from being counted as an aura.
        if (item().behavior.empty()) break;
        const uint16_t remaining =
            std::get<state::charm::Protecting>(item().behavior.get<Used<state::Charm>>()->phase).remaining;
        // 450 isn't a multiple of 64, so the first aura comes two updates after the start, at 448.
        // Each aura costs one random draw and adds one Impact; the updates between cost nothing.
        const bool aura = remaining % 64 == 0;
        EXPECT_EQ(world().random.calls, calls + (aura ? 1 : 0)) << remaining;
        EXPECT_EQ(world().effects_of<effects::impact::Impact>(), impacts + (aura ? 1 : 0)) << remaining;
        auras += aura;
        EXPECT_EQ(hero().active_item, int16_t(Kind::ProtectionCharm));
        ++protected_updates;
    }
    EXPECT_EQ(protected_updates, 450u);
    EXPECT_EQ(auras, 7u);  // at 448, 384, ..., 64
    EXPECT_EQ(hero().active_item, 0);
    for (const auto& s : world().effects.slots)
        if (s && std::holds_alternative<effects::impact::Impact>(*s)) {
            const auto& aura = std::get<effects::impact::Impact>(*s);
            // The aura hangs on the user's root model, so its offset is relative to the user and
            // not a place in the world.
            EXPECT_EQ(aura.node, std::optional<size_t>(hero().root_model));
            EXPECT_EQ(aura.offset, (Vector3<int32_t>{0, -1200, 400}));
            EXPECT_EQ(aura.duration, 120);
        }
}

TEST_F(UseItems, ACharmInterruptedComesBackAsAPickup) {
    // Two updates start the motion and play one frame; the changed action is noticed in the third.
    // The protection never began, so the charm is given back and active_item stays 0.
    use(Behavior{Used<state::Charm>{world().hero, state::Bare<0>{}}}, Kind::ProtectionCharm);
    ASSERT_TRUE(update(world().hero).ok());
    ASSERT_TRUE(update(world().hero).ok());
    auto ctx = world().context();
    ASSERT_TRUE(hero().enter(ctx, 0x0000, 1).ok());
    ASSERT_TRUE(update(world().hero).ok());
    EXPECT_EQ(pickups(), (std::vector<Kind>{Kind::ProtectionCharm}));
    EXPECT_FALSE(item().behavior.get<Used<state::Charm>>());
    EXPECT_EQ(hero().active_item, 0);
}

TEST_F(UseItems, ACharmForAUserWithoutPartOneFailsOnceAndIsFreed) {
    // Starts in phase 1, past the update that would start the motion, so the test has to put the
    // hero into action 0x0F04 itself.
    use(Behavior{Used<state::Charm>{world().hero, state::Bare<1>{}}}, Kind::ProtectionCharm);
    auto ctx = world().context();
    ASSERT_TRUE(hero().enter(ctx, 0x0F04, 1).ok());
    hero().motion.loops = -1;  // ended, as the actor's control leaves it
    // Only part 0 remains. The charm needs part 1 once the motion has ended, and the failure frees
    // the slot without leaving active_item set.
    hero().models.resize(1);
    EXPECT_EQ(update().error(), "Actor has no body part 1");
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(hero().active_item, 0);
    EXPECT_TRUE(update().ok());
}

// ---------------------------------------------------------------------------
// Speed dash

struct Dash : UseItems {
    // The hero dashing at `at` along `v`, with `count` updates left.
    void dashing(const Vector3<int32_t>& at, const std::array<int16_t, 3>& v, uint8_t count = 75) {
        // Builds by hand the state a run has after its burst: terrain, position, motion 0x0F05 and
        // Phase2. Velocity and count are written last, after use() has filled the slot. The
        // default of 75 is the count a real run gets.
        world().use_terrain(morvek_test::dash_terrain());
        place(hero(), at);
        auto ctx = world().context();
        ASSERT_TRUE(hero().enter(ctx, 0x0F05, 1).ok());
        use(Behavior{Used<state::Speed>{world().hero, state::Speed::Phase2}}, Kind::SpeedScroll);
        item().rolling.velocity = v;
        item().count = count;
    }
};

TEST_F(Dash, ItClimbsStepsOfUpTo500) {
    using morvek_test::kHighStepX;
    using morvek_test::kHighStepY;
    using morvek_test::kStepUpX;
    using morvek_test::kStepUpY;
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        std::array<int16_t, 3> v;
        Vector3<int32_t> to;
    };
    // Up is negative y. Starting at y 1 instead of 0 therefore turns the climbable step of 500
    // into one of 501, which is refused. A refused step leaves the whole position unchanged, and
    // going off an edge doesn't drop the user.
    const Case cases[] = {
        {"along the floor", {1000, 0, 3000}, {0, 0, -400}, {1000, 0, 2600}},
        {"up a step of 500", {1800, 0, 3000}, {400, 0, 0}, {2200, kStepUpY, 3000}},
        {"not up a step of 501", {1800, 1, 3000}, {400, 0, 0}, {1800, 1, 3000}},
        {"not up a step of 510", {kStepUpX + 800, kStepUpY, 3000}, {400, 0, 0}, {kStepUpX + 800, kStepUpY, 3000}},
        {"off a step: the height kept", {2200, kStepUpY, 3000}, {-400, 0, 0}, {1800, kStepUpY, 3000}},
        {"no floor ahead", {kHighStepX + 800, kHighStepY, 3000}, {400, 0, 0}, {kHighStepX + 800, kHighStepY, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        dashing(c.at, c.v);
        ASSERT_TRUE(update().ok());
        EXPECT_EQ(hero().position, c.to);
        EXPECT_EQ(world().scene.models[hero().root_model].local.translation, c.to);
        EXPECT_EQ(phase(), 2);
        // The time runs down even when the step was refused, so a dash against a wall still ends.
        EXPECT_EQ(item().count, 74);
    }
}

TEST_F(Dash, ARunStartsWithTheBurstAndLasts75Updates) {
    struct Case {
        const char* what;
        bool player;
    };
    for (const Case& c : {Case{"the player", true}, Case{"a guard", false}}) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // Taken after the world is replaced; a reference from the previous case would dangle.
        actor::Actor& user = c.player ? hero() : guard();
        const size_t id = user.id;
        world().occupy(kMedicineSlot, Behavior{Used<state::Speed>{id, state::Speed::Phase0}}, Kind::SpeedScroll,
                       user.position);
        item().rolling.velocity = {0, 0, -20};
        ASSERT_TRUE(update(id).ok());
        EXPECT_EQ(user.motion.action, int16_t(0x0F05));
        EXPECT_EQ(world().sounds(), (std::vector<int16_t>{76}));
        // The 10-frame motion, then the burst.
        size_t waited = 0;
        while (phase() == 1 && waited < 20) {
            const size_t smoke = world().effects_of<effects::smoke::Smoke>();
            ASSERT_TRUE(update(id).ok());
            ++waited;
            if (phase() == 1) {
                EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), smoke);
            }
        }
        // Ten updates play the motion's frames and the eleventh makes the burst. No smoke may
        // appear before that one.
        EXPECT_EQ(waited, 11u);
        EXPECT_EQ(world().effects_of<effects::smoke::Smoke>(), 8u);
        EXPECT_EQ(item().count, 75);
        // The actor's control freezes the ended motion.
        user.motion.loops = -1;
        const int32_t z = user.position.z;
        size_t dashed = 0, images = 0;
        while (!item().behavior.empty() && dashed < 100) {
            // Read before the update, so it tests the count the update starts with: 75 down to 1.
            // The multiples of 4 in that range are 72 to 4, which gives 18 images; 0 is never seen
            // because the slot is empty by then.
            const bool image = item().count % 4 == 0;
            const size_t impacts = world().effects_of<effects::impact::Impact>();
            ASSERT_TRUE(update().ok());
            ++dashed;
            images += image;
            EXPECT_EQ(world().effects_of<effects::impact::Impact>(), impacts + (image ? 1 : 0));
            if (!item().behavior.empty()) {
                // Only the player's dash takes over the camera, and only while it lasts; the check
                // after the loop wants mode 0 again for both users.
                EXPECT_EQ(world().camera.mode, c.player ? 11 : 0);
            }
        }
        EXPECT_EQ(dashed, 75u);
        EXPECT_EQ(images, 18u);  // at 72, 68, ..., 4 updates left
        // The last update still moves the user before the dash ends, so all 75 steps of 20 count:
        // 1500 in all.
        EXPECT_EQ(user.position.z, z - 75 * 20);
        EXPECT_NE(user.motion.action, int16_t(0x0F05));  // back to normal
        EXPECT_EQ(world().camera.mode, 0);
    }
}

TEST_F(Dash, ANewlyPressedButtonFrom0x0010To0x0080EndsItAtOnce) {
    struct Case {
        uint16_t button;
        bool ends;
    };
    // 0x0008 and 0x0100 lie just outside the range on either side and must leave the dash running.
    const Case cases[] = {{0x0010, true}, {0x0040, true}, {0x0080, true}, {0x0008, false}, {0x0100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        made = std::make_unique<ItemWorld>();
        // 40 updates are left, so an ended dash can only come from the button and not from the
        // time running out.
        dashing({1000, 0, 5000}, {0, 0, -100}, 40);
        hero().pad.trigger = c.button;
        hero().pad.held = c.button;
        ASSERT_TRUE(update().ok());
        EXPECT_EQ(item().behavior.empty(), c.ends);
        EXPECT_EQ(hero().position.z, 4900);  // the last step is taken first
        EXPECT_EQ(hero().motion.action == int16_t(0x0F05), !c.ends);
    }
}

TEST_F(Dash, TurnButtonsSteerBy64AndBothTurnRight) {
    struct Case {
        const char* what;
        uint16_t held;
        int16_t turn;
    };
    // 0xA000 is 0x2000 and 0x8000 together; the result is +64, not a cancelled turn. The heading
    // goes from 100 to 164, or to 36 for left.
    const Case cases[] = {
        {"right", 0x2000, 64},
        {"left", 0x8000, -64},
        {"both", 0xA000, 64},
        {"none", 0x1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        dashing({1000, 0, 5000}, {0, 0, -500});
        hero().rotation[1] = 100;
        // Steering reads the held buttons, so the trigger is left alone here, unlike in the test
        // of the ending buttons.
        hero().pad.held = c.held;
        ASSERT_TRUE(update().ok());
        EXPECT_EQ(hero().rotation[1], 100 + c.turn);
        const auto& v = item().rolling.velocity;
        // The velocity is turned by this update's 64 only, not by the user's full heading, since
        // it already points along the dash. The result is cut to 16 bits per axis like the stored
        // one.
        const math::Matrix r{world().math.rotate_yxz({0, c.turn, 0}), {}};
        const Vector3<int32_t> turned = r.transform({0, 0, -500});
        EXPECT_EQ(v, (std::array<int16_t, 3>{int16_t(turned.x), int16_t(turned.y), int16_t(turned.z)}));
        // Makes sure the turn is large enough to survive the rounding; without it, a velocity that
        // never changed might pass.
        EXPECT_EQ(v[0] != 0, c.turn != 0);
        // The turn takes effect from the next step.
        EXPECT_EQ(hero().position, (Vector3<int32_t>{1000, 0, 4500}));
    }
}

// ---------------------------------------------------------------------------
// Flute and resurrection

TEST_F(UseItems, TheFluteClearsTheAlertOnItsFirstUpdateOnly) {
    world().intelligence.alert = 300;
    use(Behavior{Used<state::Flute>{world().hero, state::Flute::Phase0}}, Kind::Flute);
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(world().intelligence.alert, 0);
    EXPECT_EQ(hero().active_item, int16_t(Kind::Flute));
    ASSERT_EQ(world().effects.sounds.size(), 1u);
    EXPECT_EQ(world().effects.sounds[0], (std::pair<Vector3<int32_t>, int16_t>{{0, 0, 0}, 67}));
    EXPECT_EQ(item().count, 30);
    // Raised again after the first update, so that a second clearing during the remaining 30
    // updates would be noticed.
    world().intelligence.alert = 300;
    size_t updates = 0;
    while (!item().behavior.empty() && updates < 50) {
        EXPECT_EQ(hero().active_item, int16_t(Kind::Flute));
        // No actor is moved: the flute runs on its count of 30 and not on a motion. With the first
        // update it lasts 31 in all.
        ASSERT_TRUE(update().ok());
        ++updates;
    }
    EXPECT_EQ(updates, 30u);
    EXPECT_EQ(world().intelligence.alert, 300);
    EXPECT_EQ(hero().active_item, 0);
}

TEST_F(UseItems, ResurrectionSparklesOn31Updates) {
    use(Behavior{Used<state::Resurrection>{world().hero, state::Resurrection::Phase0}}, Kind::Resurrection);
    ASSERT_TRUE(update().ok());
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(item().count, 0);
    // Read after the first update, so only the sparkling phase is counted: 31 updates at 100 draws
    // make 3100. The update after that empties the slot without drawing.
    const uint64_t start = world().random.calls;
    size_t updates = 0;
    while (phase() == 1 && updates < 50) {
        ASSERT_TRUE(update().ok());
        ++updates;
    }
    EXPECT_EQ(updates, 31u);
    EXPECT_EQ(world().random.calls, start + 31 * kSparkDraws);
    for (const auto& s : world().effects.slots)
        if (s && std::holds_alternative<effects::blood::Bleed>(*s)) {
            EXPECT_EQ(std::get<effects::blood::Bleed>(*s).colour, (effects::Colour{0x64, 0xC8, 0xDC}));
        }
    ASSERT_TRUE(update().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().random.calls, start + 31 * kSparkDraws);
}

// ---------------------------------------------------------------------------
// A user who left the roster

TEST_F(UseItems, AnItemWhoseUserLeftEndsSilently) {
    struct Case {
        const char* what;
        Behavior behavior;
        Kind kind;
    };
    // Only lends its guard's id, which the table needs before the cases make their own worlds; it
    // relies on the guard getting the same id in each of them.
    ItemWorld ids;
    const size_t g = ids.guard;
    // Each item is already past its first phase, so ending here means noticing the missing user in
    // mid-use. Neither a refund, a sound nor a random draw may come from it.
    const Case cases[] = {
        {"medicine", Behavior{Used<state::Medicine>{g, state::Medicine::Phase1}}, Kind::Medicine},
        {"charm", Behavior{Used<state::Charm>{g, state::charm::Protecting{100}}}, Kind::ProtectionCharm},
        {"dash", Behavior{Used<state::Speed>{g, state::Speed::Phase2}}, Kind::SpeedScroll},
        {"flute", Behavior{Used<state::Flute>{g, state::Flute::Phase1}}, Kind::Flute},
        {"resurrection", Behavior{Used<state::Resurrection>{g, state::Resurrection::Phase1}}, Kind::Resurrection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // The guard's position has to be read before the guard is removed from the roster below.
        world().occupy(kMedicineSlot, c.behavior, c.kind, guard().position);
        // Leaves time on the counted items, so a dash or flute ends because its user is gone and
        // not because it ran out.
        item().count = 5;
        auto ctx = world().context();
        ASSERT_TRUE(world().roster.remove(g, ctx).ok());
        // Read after the removal, so that draws made by removing the guard wouldn't be charged to
        // the item.
        const uint64_t calls = world().random.calls;
        ASSERT_TRUE(update().ok());
        EXPECT_TRUE(item().behavior.empty());
        EXPECT_TRUE(pickups().empty());
        EXPECT_TRUE(world().effects.sounds.empty());
        EXPECT_EQ(world().random.calls, calls);
    }
}

// ---------------------------------------------------------------------------
// Determinism

// The player uses each of the seven items once over 900 updates, through the
// requests and the actors' own control; the charm's protection and a dash
// are under way at the half.
struct Using {
    ItemWorld world;
    Using() {
        // A wound that medicine may stop, and low health, give the medicine something to change;
        // the stock of 3 covers the one use of each item.
        world.wound_player(true);
        world.actor(world.hero).health = 30;
        world.actor(world.hero).inventory.fill(3);
    }
    // The pad of the coming update.
    uint16_t pad() const {
        // Asked before the step advances the counter, hence the + 1: the pad for update 600 is
        // chosen while the counter is at 599.
        const uint32_t u = world.update + 1;
        if ((u >= 600 && u < 606) || (u >= 700 && u < 710)) return 0x0010;  // the hook's and teleport's aim held
        // The dash requested at 420 takes 12 updates to start and 75 to run, until about 507, so
        // the steering falls inside it and spans the replay's half at 450.
        if (u >= 440 && u < 470) return 0x2000;                              // steering the dash
        return 0;
    }
    morvek_assets::Status step() {
        return world.stage({{world.hero, pad()}}, [&]() -> morvek_assets::Status {
            const uint32_t u = world.update;
            auto ctx = world.context();
            actor::Actor& hero = world.actor(world.hero);
            const std::pair<uint32_t, Kind> uses[] = {
                {10, Kind::Medicine},     {100, Kind::ProtectionCharm}, {150, Kind::Flute},
                {200, Kind::Resurrection}, {420, Kind::SpeedScroll},     {600, Kind::Grapple},
                {700, Kind::Teleport},
            };
            // Entered before the requests of the same update, so the user is already in action
            // 0x0400 when the Grapple is requested.
            if (u == 600) (void)MORVEK_TRY(hero.enter(ctx, 0x0400, 1));  // aiming the hook
            for (const auto& [when, kind] : uses)
                if (u == when) MORVEK_TRY(world.items.request_default(kind, hero, world.hero, world.roster, ctx));
            // Raised one update before the flute is requested, so that the flute has an alert to
            // clear.
            if (u == 149) world.intelligence.alert = 300;
            // Gathered after the requests, so an item placed in this update counts too. The set
            // lives outside the world and so isn't part of the saves compared later.
            for (const Item& i : world.items.items)
                if (const auto p = i.processor()) seen.insert(*p);
            return {};
        });
    }
    std::set<Processor> seen;  // the routines that had a slot to run
};

TEST(UsedItems, RunTwiceAndRestoredTheyGoTheSameWay) {
    Using a, b, c;
    // 450 is half of the 900 updates, with the charm and the dash both under way, so state in
    // mid-use has to survive the restore.
    const morvek_assets::Status ran = ItemWorld::replay(a, b, c, 450);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(a.world.random, b.world.random);
    // Equal saves of a and b show that the same inputs give the same world; c against a shows the
    // same for the restored run.
    EXPECT_EQ(a.world.save(), b.world.save());
    EXPECT_EQ(c.world.save(), a.world.save());
    // Equal worlds would prove little if an item had never run, so each of the seven routines must
    // have held a slot in a's run.
    for (const Processor p : {Processor::Medicine, Processor::Charm, Processor::Flute, Processor::Resurrection,
                              Processor::Speed, Processor::Grapple, Processor::Teleport})
        EXPECT_TRUE(a.seen.contains(p)) << int(p);
    const actor::Actor& hero = a.world.actor(a.world.hero);
    // The medicine must really have worked: health is back from 30 to its maximum, and the wound,
    // which allowed it, is closed.
    EXPECT_EQ(hero.health, hero.max_health);
    EXPECT_FALSE(hero.bleeding->active);
}

}  // namespace
}  // namespace morvek_core::items
