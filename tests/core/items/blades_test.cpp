/*
 * Runs thrown blades one item update at a time in a small built world and checks what is left
 * behind: behavior, pickups, sounds, alert, camera and inventory. The fixture puts an item by hand
 * into one fixed slot, can give it a body that touches the guard, and then processes that slot
 * alone. The first tests cover shurikens, darts and arrows in flight, on landing and on contact.
 * The later ones add a hero who is aiming and follow the item through cancel, interruption, hold
 * and release.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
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
using morvek_test::kWaterX;
using state::Behavior;

constexpr size_t kBladeSlot = 4;

// Height is subtracted because y grows downward; falling items likewise have a positive y
// velocity.
Vector3<int32_t> above(const Vector3<int32_t>& p, int32_t height) { return {p.x, p.y - height, p.z}; }

struct Blades : ::testing::Test {
    // Held by pointer so that a test can replace the whole world between cases. The accessors
    // below look things up on each call, since a reference kept across a replacement would dangle.
    std::unique_ptr<ItemWorld> made = std::make_unique<ItemWorld>();
    ItemWorld& world() { return *made; }
    Item& item() { return world().items.items[kBladeSlot]; }
    actor::Actor& hero() { return world().actor(world().hero); }
    actor::Actor& guard() { return world().actor(world().guard); }

    // A thrown item already on the ground at `at`, falling by `velocity`.
    void thrown(const Behavior& behavior, Kind kind, const Vector3<int32_t>& at,
                const std::array<int16_t, 3>& velocity, rolling::Status status = rolling::Status::Airborne) {
        world().occupy(kBladeSlot, behavior, kind, at);
        item().flight = flight::Flight{flight::Ground{}};
        item().rolling = {std::nullopt, velocity, status};
        item().count = 10;
    }
    // A body on the item touching the guard in the last collision pass.
    void touching_guard() {
        // The body has to be in place before the collision pass runs. A failed assertion here
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(world().items.contact(kBladeSlot, 300, 1, world().scene, world().collision).ok());
        ASSERT_TRUE(world().collision.compute(world().scene).ok());
    }
    morvek_assets::Status process(uint32_t tick = 1) {
        world().items.begin_tick();
        auto actors = world().actors();
        auto ctx = world().context();
        return world().items.process(kBladeSlot, actors, world().intelligence, world().hero, tick, ctx);
    }
    // The busy slots holding a pickup.
    std::vector<size_t> pickups() {
        std::vector<size_t> out;
        for (size_t s = 0; s < kSlots; ++s)
            if (world().items.items[s].behavior.get<state::behavior::Pickup>()) out.push_back(s);
        return out;
    }
    Vector3<int32_t> position() { return world().scene.models[item().model].local.translation; }
};

TEST_F(Blades, AShurikenSpinsAndEndsByHowItLands) {
    struct Case {
        const char* what;
        Vector3<int32_t> at;
        std::array<int16_t, 3> velocity;
        bool busy;       // still a flying blade afterwards
        bool pickup;     // a pickup of its kind where it lies
        std::vector<int16_t> sounds;
    };
    // Landing ends the blade even at a speed that would bounce it, water leaves no pickup, and a
    // wall costs only sound 49 while the blade flies on.
    const Case cases[] = {
        {"comes to rest on the floor", {kFloorX, 0, 2000}, {0, 5, 0}, false, true, {}},
        {"bounces on the floor", {kFloorX, 0, 2000}, {0, 60, 0}, false, true, {}},
        {"falls into the water", {kWaterX, 0, 3000}, {0, 30, 0}, false, false, {}},
        {"rebounds off a wall", {3900, -1200, 3000}, {200, 0, 40}, true, false, {49}},
        {"still falling", {kFloorX, -3000, 2000}, {0, 5, 0}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        made = std::make_unique<ItemWorld>();
        thrown(Behavior{state::behavior::Shuriken{world().hero}}, Kind::Shuriken, c.at, c.velocity);
        ASSERT_TRUE(process(100).ok());
        EXPECT_EQ(world().sounds(), c.sounds);
        EXPECT_EQ(!item().behavior.empty() && item().behavior.get<state::behavior::Shuriken>(), c.busy);
        const std::vector<size_t> lying = pickups();
        ASSERT_EQ(lying.size(), c.pickup ? 1u : 0u);
        if (c.busy) {
            // The spin is 682 per tick in a signed 16-bit angle: 100 * 682 = 68200 wraps to 2664.
            EXPECT_EQ(item().rotation, (std::array<int16_t, 3>{0, int16_t(100 * 682 - 65536), 0}));
        }
        if (c.pickup) {
            const Item& p = world().items.items[lying[0]];
            EXPECT_EQ(p.kind, Kind::Shuriken);
            EXPECT_EQ(p.owner(), world().hero);
            EXPECT_EQ(p.rolling.velocity, (std::array<int16_t, 3>{0, 0, 0}));
            const Vector3<int32_t> at = world().scene.models[p.model].local.translation;
            EXPECT_EQ(at.x, c.at.x);
            EXPECT_EQ(at.z, c.at.z);
        }
    }
}

TEST_F(Blades, ARebondRaisesTheAlertByDifficulty) {
    struct Case {
        bool ignore;
        ai::Difficulty difficulty;
        int32_t alert;
    };
    const Case cases[] = {{true, ai::Difficulty::Hard, 0}, {false, ai::Difficulty::Hard, 600},
                          {false, ai::Difficulty::Normal, 300}};
    for (const Case& c : cases) {
        made = std::make_unique<ItemWorld>();
        world().intelligence.ignore_player = c.ignore;
        world().intelligence.difficulty = c.difficulty;
        // Starts at a value that no case expects, so the 0 for an ignored player shows that the
        // alert is written and not merely left alone.
        world().intelligence.alert = 77;
        thrown(Behavior{state::behavior::Shuriken{world().hero}}, Kind::Shuriken, {3900, -1200, 3000}, {200, 0, 40});
        ASSERT_TRUE(process().ok());
        EXPECT_EQ(world().intelligence.alert, c.alert);
        EXPECT_EQ(world().effects.sounds.at(0).first, (Vector3<int32_t>{3900, -1200, 3000}));
    }
}

TEST_F(Blades, AShurikenThatTouchesAnActorEndsWithAnImpact) {
    // Even a blade at rest leaves no pickup when it touches an actor: the impact, sound 48, uses
    // it up.
    thrown(Behavior{state::behavior::Shuriken{world().hero}}, Kind::Shuriken, guard().position, {}, rolling::Status::Rest);
    touching_guard();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{48}));
    EXPECT_TRUE(pickups().empty());
}

TEST_F(Blades, AShurikenWhoseThrowerLeftIsFreedSilently) {
    // The same fall stays busy in the first test when the hero is the owner, so the freeing here
    // is due to owner 25, for whom the world has no actor.
    thrown(Behavior{state::behavior::Shuriken{25}}, Kind::Shuriken, {kFloorX, -3000, 2000}, {0, 5, 0});
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
}

TEST_F(Blades, ADartThatLandsTouchingAnActorStillHits) {
    thrown(Behavior{state::behavior::Darts{world().hero}}, Kind::Darts, guard().position, {0, 5, 0});
    touching_guard();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    // The landing sound 49 comes first and the impact 48 after it, so touching down does not
    // cancel the hit.
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{49, 48}));
    EXPECT_FALSE(world().scene.models[item().model].slot);
    EXPECT_TRUE(pickups().empty());

    // In flight a touch takes the body away and the dart flies on.
    made = std::make_unique<ItemWorld>();
    thrown(Behavior{state::behavior::Darts{world().hero}}, Kind::Darts, above(guard().position, 300),
           {0, 5, 0});
    touching_guard();
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.get<state::behavior::Darts>());
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{48}));
    EXPECT_FALSE(world().scene.models[item().model].slot);
}

TEST_F(Blades, AStuckArrowShowsFor120UpdatesThenBlinksFor15) {
    thrown(Behavior{state::Used<state::Arrow>{world().hero, state::Arrow::Phase0}}, Kind::Arrow,
           above(guard().position, 300), {}, rolling::Status::Rest);
    touching_guard();
    const size_t parts = guard().models.size();
    // A copy of the generator foretells the draw that picks the body part without advancing the
    // real one.
    random::Random copy = world().random;
    const int32_t r = copy.next();
    ASSERT_TRUE(process().ok());
    const size_t part = guard().models[size_t(r) % parts];
    ASSERT_EQ(item().behavior, (Behavior{state::Used<state::Arrow>{world().hero, state::Arrow::Phase1}}));
    EXPECT_EQ(item().count, 120);
    EXPECT_EQ(world().scene.models[item().model].parent, part);
    // Once parented, the arrow's translation is relative to the part, so zero puts it at the
    // part's origin.
    EXPECT_EQ(position(), (Vector3<int32_t>{0, 0, 0}));
    EXPECT_FALSE(world().scene.models[item().model].slot);
    EXPECT_EQ(world().sounds(), (std::vector<int16_t>{48}));
    EXPECT_EQ(world().effects.sounds[0].first, world().scene.world(part).value().translation);

    // Drawn on each of 120 updates (the last one starts the blinking), then
    // on even counts, gone on the 15th.
    std::vector<bool> drawn;
    // 135 updates are expected; the cap of 200 ends the loop if the arrow does not go away.
    while (!item().behavior.empty() && drawn.size() < 200) {
        // Emptied first, so that a model in the list belongs to this update.
        world().items.models.clear();
        ASSERT_TRUE(process().ok());
        drawn.push_back(!world().items.models.empty());
    }
    std::vector<bool> expected(120, true);
    // Counts 14 down to 0 give 15 entries: drawn at 14, 12 and so on to 2, hidden at odd counts,
    // and undrawn at 0, when the item is freed.
    for (int count = 14; count >= 0; --count) expected.push_back(count != 0 && count % 2 == 0);
    EXPECT_EQ(drawn, expected);
}

TEST_F(Blades, AnArrowVanishesOnAClassOneBody) {
    thrown(Behavior{state::Used<state::Arrow>{world().hero, state::Arrow::Phase0}}, Kind::Arrow,
           above(guard().position, 300), {}, rolling::Status::Rest);
    touching_guard();
    // Bit 0 of the kind is set after the collision pass, so the touch is already recorded and only
    // the class of the touched body changes.
    for (collision::Slot& s : world().collision.slots)
        if (s.owner && std::get_if<collision::owner::Actor>(&*s.owner)) s.kind |= 1;
    const uint64_t calls = world().random.calls;
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_TRUE(world().sounds().empty());
    // The arrow must go before a body part is drawn for it, or the random sequence would shift.
    EXPECT_EQ(world().random.calls, calls);
}

TEST_F(Blades, AnArrowInAnActorWithoutPartsEndsOnce) {
    thrown(Behavior{state::Used<state::Arrow>{world().hero, state::Arrow::Phase0}}, Kind::Arrow,
           above(guard().position, 300), {}, rolling::Status::Rest);
    touching_guard();
    guard().models.clear();
    random::Random copy = world().random;
    const int32_t r = copy.next();
    // With no parts there is no remainder to take, so the message carries the raw draw. The item
    // is freed despite the error; otherwise the next update would fail in the same way.
    EXPECT_EQ(process().error(), morvek_assets::format("Actor has no body part {}", r));
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_TRUE(process().ok());
}

TEST_F(Blades, AFlyingArrowPointsAlongItsTravelAndRolls) {
    thrown(Behavior{state::Used<state::Arrow>{world().hero, state::Arrow::Phase0}}, Kind::Arrow,
           {kFloorX, -3000, 2000}, {0, 40, 20});
    ASSERT_TRUE(process(3).ok());
    const Vector3<int16_t> angles =
        world().math.vector_rotation({kFloorX, -3000, 2000}, {kFloorX, -2960, 2020}).value();
    EXPECT_EQ(item().rotation, (std::array<int16_t, 3>{angles.x, angles.y, 768}));
    EXPECT_EQ(world().items.models.size(), 1u);
}

// ---------------------------------------------------------------------------
// The aimed throw

struct Aim : Blades {
    // The count is the delay still to run. The hero must be both aiming and in action 0x0E00 for
    // the aim to go on; pad bit 0x0010 then keeps it up, and without that bit the next update
    // throws.
    void aiming(uint8_t delay, bool held) {
        world().occupy(kBladeSlot, Behavior{state::behavior::SightShot{world().hero}}, Kind::Shuriken,
                       above(hero().position, 1200));
        item().count = delay;
        hero().aiming = true;
        hero().motion.action = int16_t(0x0E00);
        hero().pad.held = held ? 0x0010 : 0;
    }
    std::vector<size_t> flying() {
        std::vector<size_t> out;
        for (size_t s = 0; s < kSlots; ++s)
            if (world().items.items[s].behavior.get<state::behavior::Shuriken>()) out.push_back(s);
        return out;
    }
};

TEST_F(Aim, CancelledAimingGivesTheItemBack) {
    aiming(5, true);
    // Only the flag is cleared while the action stays, which counts as a cancel: one item goes
    // back to the inventory and the camera to look mode.
    hero().aiming = false;
    const uint8_t before = hero().inventory[size_t(Kind::Shuriken)];
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    EXPECT_EQ(hero().inventory[size_t(Kind::Shuriken)], uint8_t(before + 1));
    EXPECT_EQ(world().camera.mode, camera::kModeLook);
}

TEST_F(Aim, AnInterruptedAimDropsTheItem) {
    aiming(5, true);
    // Here the action changes while the aiming flag stays set, so the item falls as the hero's
    // pickup and the inventory does not get it back.
    hero().motion.action = 0;
    const uint8_t before = hero().inventory[size_t(Kind::Shuriken)];
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
    ASSERT_EQ(pickups().size(), 1u);
    EXPECT_EQ(world().items.items[pickups()[0]].owner(), world().hero);
    EXPECT_EQ(hero().inventory[size_t(Kind::Shuriken)], before);
}

TEST_F(Aim, HoldingShowsTheSightOnceTheDelayRanOut) {
    aiming(2, true);
    // The first update takes the count from 2 to 1 and must leave camera and sprites alone. The
    // second reaches 0, adds the one sprite for 24 bytes of drawing memory and switches the
    // camera.
    const camera::Camera camera = world().camera;
    const uint32_t bytes = world().drawing.bytes;
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().count, 1);
    EXPECT_EQ(world().camera, camera);
    EXPECT_TRUE(world().items.sprites.empty());
    ASSERT_TRUE(process().ok());
    EXPECT_EQ(item().count, 0);
    EXPECT_EQ(world().items.sprites.size(), 1u);
    EXPECT_EQ(world().drawing.bytes, bytes + 24);
    // The slow look the throw asks for.
    EXPECT_EQ(world().camera.mode, camera::kModeLook);
    EXPECT_TRUE(flying().empty());
}

TEST_F(Aim, AQuickThrowGoesAlongTheFacingWithoutCameraChanges) {
    aiming(5, false);
    const Vector3<int32_t> from = position();
    const camera::Camera camera = world().camera;
    ASSERT_TRUE(process().ok());
    ASSERT_EQ(flying().size(), 1u);
    // The release came with the delay of 5 still running, so the camera was not touched.
    EXPECT_EQ(world().camera, camera);
    const Item& blade = world().items.items[flying()[0]];
    const auto* arc = std::get_if<flight::Arc>(&blade.flight.value);
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->start, from);
    EXPECT_FALSE(hero().aiming);
}

TEST_F(Aim, AFullAimThrowsFromTheCameraAndFreezesIt) {
    // A delay of 1 runs out in this very update, so the release already counts as a full aim,
    // unlike the 5 in the quick throw.
    aiming(1, false);
    ASSERT_TRUE(process().ok());
    ASSERT_EQ(flying().size(), 1u);
    EXPECT_EQ(world().camera.mode, camera::kModeFrozen);
}

TEST_F(Aim, AnAimWhoseUserLeftIsFreedSilently) {
    // Index 25 again stands for a user who is gone: the slot has to be freed without an error
    // although no hero is there to take the item back.
    world().occupy(kBladeSlot, Behavior{state::behavior::SightShot{25}}, Kind::Shuriken);
    ASSERT_TRUE(process().ok());
    EXPECT_TRUE(item().behavior.empty());
}

}  // namespace
}  // namespace morvek_core::items
