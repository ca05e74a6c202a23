/*
 * Steps fired items through their updates and checks what each update leaves behind. The Shots
 * fixture keeps one item in a fixed slot: a test places it with occupy, then calls process once
 * per update and reads phase, sounds and effects from the same world. The duel at the end instead
 * runs the whole item pass and the collision pass for 300 updates, with new items added on a fixed
 * schedule, and compares three such runs for identical state.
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

using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using state::Behavior;
using state::Used;

// The fixture's accessors and process all use this slot, so a test must place its item here.
constexpr size_t kShotSlot = 8;

// The world is held by pointer so that a test looping over cases can replace it. The accessors
// look it up on every call; a reference kept from before the replacement would dangle.
struct Shots : ::testing::Test {
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kShotSlot]; }
    actor::Actor& guard() { return world().actor(world().guard); }

    // Runs one update of the item under test alone. begin_tick comes first, as in the duel's step
    // below, and the tick matters to lightning, which re-aims on multiples of 3.
    morvek_assets::Status process(uint32_t tick = 1) {
        world().items.begin_tick();
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(kShotSlot, actors, world().intelligence, world().hero, tick, ctx);
    }
    // The gun parts the effects spawned so far belong to.
    std::vector<effects::GunPart> parts() const {
        // Walks slots and gun_effects side by side and counts a slot only when both are set. Each
        // part is listed once, in order of its first slot, so the expected lists rely on the
        // muzzle effects lying in lower slots than those of the outcome.
        std::vector<effects::GunPart> out;
        const auto& e = made->effects;
        for (size_t s = 0; s < e.slots.size(); ++s)
            if (e.slots[s] && e.gun_effects[s] &&
                std::find(out.begin(), out.end(), e.gun_effects[s]->part) == out.end())
                out.push_back(e.gun_effects[s]->part);
        return out;
    }
    uint16_t phase() const { return made->items.items[kShotSlot].behavior.phase(); }
};

TEST_F(Shots, AGunshotTakesThreeUpdatesAndHitsOrMisses) {
    // Expected outcome of a shot. The green value tells the sprays apart: 0 gives pure red for a
    // hit, 255 gives yellow for a miss.
    struct Case {
        const char* what;
        bool at_guard;
        int16_t sound;
        effects::GunPart part;
        uint8_t green;
    };
    const Case cases[] = {
        {"hit", true, 52, effects::GunPart::Hit, 0},
        {"miss", false, 53, effects::GunPart::Miss, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        // Both shots along -z: the guard 1,000 ahead of one muzzle, nobody
        // but the shooter ahead of the other.
        const Vector3<int32_t> body = world().scene.world(guard().models[0]).value().translation;
        const Vector3<int32_t> muzzle{body.x, body.y, c.at_guard ? body.z + 1000 : 3500};
        const Vector3<int32_t> target = c.at_guard ? body : Vector3<int32_t>{body.x, body.y, 1000};
        // Starts at stage 0 with the target fixed in the behavior; the item's own position serves
        // as the muzzle.
        world().occupy(kShotSlot, Behavior{Used<state::Gun>{world().hero, state::gun::Aimed<0>{target}}}, Kind::Gun,
                       muzzle);
        // The first update only shows the muzzle effect. Whether the shot hits is not yet visible:
        // there is no sound and no outcome part.
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), 1);
        EXPECT_EQ(parts(), (std::vector<effects::GunPart>{effects::GunPart::Muzzle}));
        EXPECT_FALSE(world().effects.gun);
        EXPECT_TRUE(world().sounds().empty());

        // The second update settles the shot: it plays the sound, spawns the outcome's effects and
        // gives the item a collision size of 100.
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(phase(), 2);
        EXPECT_EQ(world().sounds(), (std::vector<int16_t>{c.sound}));
        EXPECT_EQ(parts(), (std::vector<effects::GunPart>{effects::GunPart::Muzzle, c.part}));
        EXPECT_FALSE(world().effects.gun);
        EXPECT_EQ(item().collision.size, 100);
        const Vector3<int32_t> point = world().scene.models[item().model].local.translation;
        // A hit moves the item onto the guard's body exactly. Where a miss ends is not checked.
        if (c.at_guard) {
            EXPECT_EQ(point, body);
        }
        // The spray flies along the shooter's facing, coloured by the outcome.
        size_t spray = 0;
        for (size_t s = 0; s < world().effects.slots.size(); ++s) {
            const auto& e = world().effects.slots[s];
            const auto& g = world().effects.gun_effects[s];
            // Skips empty slots, other gun parts and effects that are not a Bleed. The tests
            // short-circuit from left to right, so neither optional is dereferenced while empty,
            // and std::get below cannot throw.
            if (!e || !g || g->part != c.part || !std::holds_alternative<effects::blood::Bleed>(*e)) continue;
            ++spray;
            // The shot travels towards -z but the spray has +150 in z, because it takes the
            // shooter's facing and not the line of fire.
            EXPECT_EQ(g->vector, (Vector3<int32_t>{0, 0, 150}));
            EXPECT_EQ(std::get<effects::blood::Bleed>(*e).colour, (effects::Colour{255, c.green, 0}));
        }
        EXPECT_EQ(spray, 15u);

        // The third update does nothing but free the slot as far as is checked here.
        ASSERT_TRUE(process().ok());
        EXPECT_TRUE(item().behavior.empty());
    }
}

TEST_F(Shots, AGunshotWhoseShooterLeftIsFreedSilently) {
    // Owner 25 plays the shooter who is gone. The shot starts at stage 1, the one that would
    // otherwise play a hit or miss sound, so the silence is meaningful.
    world().occupy(kShotSlot, Behavior{Used<state::Gun>{25, state::gun::Aimed<1>{{kFloorX, -1000, 1000}}}}, Kind::Gun,
                   {kFloorX, -1000, 3500});
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_TRUE(world().sounds().empty());
}

TEST_F(Shots, ALightningBoltLivesSixteenUpdatesAndReaimsEveryThird) {
    struct Case {
        const char* what;
        bool player;
    };
    for (const Case c : {Case{"player", true}, Case{"guard", false}}) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        const size_t owner = c.player ? world().hero : world().guard;
        world().occupy(kShotSlot, Behavior{Used<state::Lightning>{owner, state::Lightning::Phase0}}, Kind::Lightning,
                       {kFloorX, -1000, 3000});
        item().lightning.start = {kFloorX, -3000, 3000};
        // A full turn is 4096, so -1024 is a quarter turn.
        item().lightning.rotation = {-1024, 0, 0};  // straight down
        std::vector<uint16_t> phases;
        uint32_t tick = 1;
        // The limit of 40 ends the loop if the bolt is not freed; the check for 16 then fails
        // instead of the test hanging.
        while (!item().behavior.empty() && phases.size() < 40) {
            // Recorded before the update, so phases[i] is the state left by the update with tick
            // i.
            phases.push_back(phase());
            const uint32_t bytes = world().drawing.bytes;
            ASSERT_TRUE(process(tick).ok());
            // Something must be drawn on each update, including the one that frees the bolt.
            EXPECT_NE(world().drawing.bytes, bytes);
            ++tick;
        }
        ASSERT_EQ(phases.size(), 16u);
        // Phase 1 aims, phase 2 waits for a tick divisible by 3.
        for (size_t i = 1; i < phases.size(); ++i) {
            const uint32_t previous_tick = uint32_t(i);
            if (phases[i - 1] == 1) {
                EXPECT_EQ(phases[i], 2);
            } else if (phases[i - 1] == 2) {
                // If phases[2] is 2, the update with tick 3 sends the bolt back to aiming and
                // phases[3] is 1. Tick 4 then makes phases[4] 2, where it stays until tick 6.
                EXPECT_EQ(phases[i], previous_tick % 3 == 0 ? 1 : 2) << i;
            }
        }
        // Only the player's bolt is heard, and just once in its whole life. Its sound is placed at
        // the origin, not at the bolt.
        const std::vector<int16_t> expected = c.player ? std::vector<int16_t>{57} : std::vector<int16_t>{};
        EXPECT_EQ(world().sounds(), expected);
        if (c.player) {
            EXPECT_EQ(world().effects.sounds[0].first, (Vector3<int32_t>{0, 0, 0}));
        }
    }
}

}  // namespace
}  // namespace morvek_core::items

namespace morvek_core::items {
namespace {

// Thrown and fired items between the player and both guards, every routine
// of the kind in play at some point; the item pass and the collision pass on
// every update, the actors standing.
struct Duel {
    ItemWorld world;
    morvek_assets::Status step() {
        const uint32_t tick = ++world.update;
        const size_t fighters[] = {world.hero, world.guard, world.second_guard};
        auto ctx = world.context();
        auto actors = world.actors();
        // The shooter and target rotate with the tick: at tick 1 the guard fires at the second
        // guard, at tick 2 the second guard at the hero. As 40 is not a multiple of 3, each kind
        // gets a different shooter in the next round.
        const size_t from = fighters[tick % 3];
        const size_t to = fighters[(tick + 1) % 3];
        const Vector3<int32_t> a = world.actor(from).position;
        const Vector3<int32_t> b = world.actor(to).position;
        const Vector3<int32_t> hand{a.x, a.y - 1200, a.z};
        const Vector3<int32_t> chest{b.x, b.y - 1000, b.z};
        // Puts an item straight into a given behavior, for kinds that are not launched here. The
        // rolling state is set after initialize and gives the item a small drift. The pointer
        // refers into the item table and is used at once.
        const auto place = [&](const state::Behavior& behavior, Kind kind,
                               const Vector3<int32_t>& at) -> morvek_assets::Result<Item*> {
            const size_t slot = MORVEK_TRY(world.items.allocate(actors, ctx));
            MORVEK_TRY(world.items.initialize(slot, behavior, kind, at, world.math, world.scene));
            Item& item = world.items.items[slot];
            item.rolling = {std::nullopt, {3, 0, 2}, rolling::Status::Airborne};
            return &item;
        };
        // One new item every four ticks up to 33, then a pause until the next round of 40, so that
        // items of several kinds overlap.
        switch (tick % 40) {
        case 1: MORVEK_TRY(world.items.launch(Kind::Shuriken, from, hand, chest, actors, ctx)); break;
        case 5: MORVEK_TRY(world.items.launch(Kind::Gun, from, hand, chest, actors, ctx)); break;
        case 9: MORVEK_TRY(world.items.launch(Kind::Arrow, from, hand, chest, actors, ctx)); break;
        case 13: MORVEK_TRY(place(Behavior{Used<state::Fire>{from, state::Fire::Phase0}}, Kind::Grenade, hand))->count = 30; break;
        case 17: (void)MORVEK_TRY(place(Behavior{Used<state::Mine>{from, state::Mine::Phase0}}, Kind::Mine, chest)); break;
        case 21: MORVEK_TRY(place(Behavior{Used<state::Smoke>{from, state::Smoke::Phase0}}, Kind::SmokeBomb, hand))->count = 10; break;
        case 25: MORVEK_TRY(place(Behavior{Used<state::Napalm>{from, state::Napalm::Phase0}}, Kind::Napalm, hand))->napalm.velocity = {0, 0, 20}; break;
        case 29: MORVEK_TRY(place(Behavior{Used<state::Lightning>{from, state::Lightning::Phase0}}, Kind::Lightning, hand))->lightning = {hand, {-1024, 0, 0}}; break;
        case 33: {
            Item* darts = MORVEK_TRY(place(Behavior{state::behavior::Darts{from}}, Kind::Darts, hand));
            // place gives no flight, so the darts get one here before the item pass below first
            // updates them. The world's own generator is passed in, which keeps replays
            // comparable.
            darts->flight = flight::Flight::make(hand, chest, 0, 1024, 300, world.math, world.random);
            darts->count = 5;
            break;
        }
        default: break;
        }
        // Items added above get their first update in this same tick. Collisions are computed
        // last, from the positions the item pass has left.
        world.items.begin_tick();
        MORVEK_TRY(world.items.step(ctx, world.roster, world.intelligence, world.hero, tick));
        return world.collision.compute(world.scene);
    }
};

// Comparing the generators as well as the items catches a run that drew a different number of
// times yet ended with the same table.
TEST(ItemDuel, RunsTheSameTwiceAndThroughASave) {
    Duel a, b, c;
    const morvek_assets::Status ran = ItemWorld::replay(a, b, c, 300);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(morvek_assets::codec::encode(a.world.items), morvek_assets::codec::encode(b.world.items));
    EXPECT_EQ(a.world.random, b.world.random);
    // Guards against a run that passes because little happened: more than 600 draws in 300 updates
    // is over two per update on average.
    EXPECT_GT(a.world.random.calls, 600u);
    EXPECT_EQ(morvek_assets::codec::encode(c.world.items), morvek_assets::codec::encode(a.world.items));
    EXPECT_EQ(c.world.random, a.world.random);
    EXPECT_EQ(c.world.save(), a.world.save());
}

}  // namespace
}  // namespace morvek_core::items
