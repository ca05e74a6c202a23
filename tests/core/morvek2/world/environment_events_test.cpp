/*
 * Checks the two event sinks that stand between the environment phase and the host. The alarm sink
 * turns an alert into the global alarm and hands other events on; the adapter turns explosions,
 * shots, burns, debris and pickups into effects or queued items and forwards what the host should
 * hear. Both write to state the test can see, so a test emits events and then compares the world,
 * the generator and a recording sink at the end of the chain. Shots and pickups wait in a queue
 * until publish_items moves them into the item table.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "core/morvek2/collision.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/world/environment_events.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

// Ends a chain in place of the host. It keeps events in the order they arrive and reports success,
// so a failed status in these tests comes from the sink in front of it.
struct Inner {
    std::vector<environment::Event> events;
    morvek_assets::Status emit(const environment::Event& event) {
        events.push_back(event);
        return {};
    }
};

TEST(Morvek2AlertEvents, AlertSetsTheGlobalAlarmByKindAndDifficulty) {
    struct Case {
        uint8_t kind;
        uint8_t difficulty;
        int16_t counter;
    };
    // Difficulty 3's raise is negative: the shifts are unsigned on 16 bits.
    const std::array<int16_t, 3> raise = {1000, 400, -4};
    // Kind 1 gives half the raise, kind 2 three quarters and kinds 0 and 7 the whole. With -4 read
    // as 65,532, half is 32,766; three quarters is 65,532 - 16,383 = 49,149, which stored in a
    // signed 16-bit counter reads -16,387.
    for (const Case& c : std::vector<Case>{
             {2, 1, 750}, {1, 1, 500}, {0, 1, 1000}, {7, 1, 1000}, {1, 2, 200}, {1, 3, 32766}, {2, 3, -16387}}) {
        SCOPED_TRACE(int(c.kind) * 10 + c.difficulty);
        ai::runtime::System ai;
        Inner inner;
        AlertEvents<Inner> sink{ai, raise, c.difficulty, inner};
        ASSERT_TRUE(sink.emit(environment::event::Alert{{5, -6, 7}, c.kind}).ok());
        EXPECT_EQ(ai.global.perception.alert.remaining, c.counter);
        EXPECT_EQ(ai.global.perception.alert.position, (math::Vector3<int32_t>{5, -6, 7}));
        EXPECT_TRUE(inner.events.empty());
    }
}

TEST(Morvek2AlertEvents, DifficultyOutsideOneToThreeFailsAndChangesNothing) {
    const std::array<int16_t, 3> raise = {1000, 1000, 1000};
    for (const uint8_t difficulty : {0, 4}) {
        ai::runtime::System ai;
        Inner inner;
        // The raise table is read at difficulty less one, so 0 and 4 have no entry. The sink has
        // to refuse them before it touches the alarm, which is compared with a default one below.
        AlertEvents<Inner> sink{ai, raise, difficulty, inner};
        EXPECT_EQ(sink.emit(environment::event::Alert{{}, 0}).error(), "Invalid Morvek 2 alert difficulty");
        EXPECT_EQ(ai.global.perception.alert, ai::status::Alert{});
    }
}

TEST(Morvek2AlertEvents, OtherEventsPassToTheInnerSinkUnchanged) {
    const std::array<int16_t, 3> raise = {1000, 1000, 1000};
    ai::runtime::System ai;
    Inner inner;
    AlertEvents<Inner> sink{ai, raise, 0, inner};  // the difficulty is read for alerts only
    const std::vector<environment::Event> events = {environment::event::Pickup{{1, 2, 3}, 9},
                                                    environment::event::Explosion{{4, 5, 6}, true}};
    for (const auto& e : events) ASSERT_TRUE(sink.emit(e).ok());
    EXPECT_EQ(inner.events, events);
    EXPECT_EQ(ai.global.perception.alert, ai::status::Alert{});
}

// The adapter over the control world's effect pool, actors and generator,
// its burns setting parts 0 to 2 alight.
struct Adapter {
    morvek_test::ControlWorld w = morvek_test::ControlWorld::create();
    // The 99s fill up the list of fourteen and set nothing alight: the burn test counts three
    // effects, one for each of parts 0, 1 and 2.
    morvek_assets::morvek2::effects::Rules rules = [] {
        morvek_assets::morvek2::effects::Rules r;
        r.burn_parts = {0, 1, 2, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
        return r;
    }();
    Inner outer;
    // The sink works on the members above in place, so it has to be declared after them: members
    // are initialised in the order they are declared. Copying or moving an Adapter would leave the
    // new sink working on the old one's world.
    effects::EnvironmentEvents<Inner> sink{w.world.effects, w.tables().math, rules, w.world.instances,
                                           w.world.random,  outer};
};

TEST(Morvek2EnvironmentEvents, ExplosionSpawnsItsEffectAndReachesTheHostAsSoundFiftyOne) {
    for (const bool small : {false, true}) {
        Adapter a;
        // The expected result comes from running the same explosion directly on copies of the pool
        // and the generator. Both copies must be taken before the emit, or they would already hold
        // its effect and its draws.
        morvek2::effects::Effects expected = a.w.world.effects;
        random::Random draws = a.w.world.random;
        ASSERT_TRUE(expected.explosion({100, -200, 300}, small, a.w.tables().math, draws).ok());

        ASSERT_TRUE(a.sink.emit(environment::event::Explosion{{100, -200, 300}, small}).ok());
        EXPECT_EQ(a.w.world.effects, expected);
        EXPECT_EQ(a.w.world.random, draws);
        // The host gets a sound in place of the explosion, at the same position; the explosion
        // event itself goes no further than the adapter.
        EXPECT_EQ(a.outer.events,
                  (std::vector<environment::Event>{environment::event::Sound{{100, -200, 300}, 51}}));
    }
}

TEST(Morvek2EnvironmentEvents, ShotsQueueASpearAnArrowAndASmokeBombPublishedInOrder) {
    Adapter a;
    const uint64_t before = a.w.world.random.calls;
    // What the last vector means depends on the shot. A spear or an arrow takes its direction from
    // it and flies at 400, so {1000, 0, 0} becomes {400, 0, 0}; a smoke bomb takes it as its
    // velocity unchanged.
    ASSERT_TRUE(a.sink.emit(environment::event::Shoot{environment::Shot::Spear, {10, -20, 30}, {1000, 0, 0}}).ok());
    // 1,000 away: too near for the arrow's spread, so no draw.
    ASSERT_TRUE(a.sink.emit(environment::event::Shoot{environment::Shot::Arrow, {0, -500, 0}, {0, 0, 1000}}).ok());
    ASSERT_TRUE(a.sink.emit(environment::event::Shoot{environment::Shot::Smoke, {5, 6, 7}, {8, 9, 10}}).ok());
    EXPECT_EQ(a.w.world.random.calls, before);
    EXPECT_TRUE(a.w.world.items.entries.empty());
    EXPECT_TRUE(a.outer.events.empty());
    // The launches are held in the adapter's own queue in the order they were emitted. The item
    // table checked just above stays empty until they are published.
    ASSERT_EQ(a.sink.launches.size(), 3u);

    const auto& spear = std::get<morvek2::items::trap::Spear>(a.sink.launches[0]);
    EXPECT_EQ(spear.flight.position, (math::Vector3<int32_t>{10, -20, 30}));
    EXPECT_EQ(spear.flight.velocity, (math::Vector3<int32_t>{400, 0, 0}));
    EXPECT_EQ(spear.flight.speed, 400);
    EXPECT_EQ(spear.flight.gravity, 0);
    EXPECT_EQ(spear.transform.translation, spear.flight.position);
    // It points back along its flight: its main axis is -x (the synthetic
    // tables' unit is a little long).
    EXPECT_LT(spear.transform.rotation[0][2], -4000);

    const auto& arrow = std::get<morvek2::items::arrow::Arrow>(a.sink.launches[1]);
    // At this distance the velocity is worked out without a draw, so a default generator gives the
    // same answer as the world's.
    random::Random unused;
    EXPECT_EQ(arrow.flight.velocity,
              morvek2::items::arrow::launch_velocity({0, 0, 1000}, 1000, true, a.w.tables().math, unused));
    EXPECT_EQ(arrow.flight.velocity, (math::Vector3<int32_t>{0, 0, 400}));  // no arc this near
    EXPECT_EQ(arrow.flight.gravity, 4);
    // The arrow flies along +z and its third axis points along -z. A whole unit is 4,096 here, so
    // a value below -4,000 means almost exactly backwards.
    EXPECT_LT(arrow.transform.rotation[2][2], -4000);
    EXPECT_EQ(arrow.phase, morvek2::items::arrow::Phase{morvek2::items::arrow::phase::Flying{}});
    EXPECT_FALSE(arrow.fire_model);

    const auto& smoke = std::get<morvek2::items::smoke::Smoke>(a.sink.launches[2]);
    EXPECT_EQ(smoke.flight.position, (math::Vector3<int32_t>{5, 6, 7}));
    EXPECT_EQ(smoke.flight.velocity, (math::Vector3<int32_t>{8, 9, 10}));
    EXPECT_EQ(smoke.age, 0);

    // Publishing empties the queue, so it is copied first. The copy then shows that the table
    // received the same kinds of item in the same order.
    const std::vector<morvek2::items::State> queued = a.sink.launches;
    std::vector<uint64_t> evicted;
    ASSERT_TRUE(a.sink.publish_items(a.w.world.items, a.w.world.scene, a.w.world.collision, evicted).ok());
    EXPECT_TRUE(a.sink.launches.empty());
    EXPECT_TRUE(evicted.empty());  // the table had room
    ASSERT_EQ(a.w.world.items.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(a.w.world.items.entries[i].state.index(), queued[i].index());
}

TEST(Morvek2EnvironmentEvents, AFarArrowTakesTheSpreadDraw) {
    Adapter a;
    const uint64_t before = a.w.world.random.calls;
    ASSERT_TRUE(a.sink.emit(environment::event::Shoot{environment::Shot::Arrow, {}, {3000, 0, 0}}).ok());
    // The arrow 1,000 away in the test above drew nothing and this one at 3,000 draws once, so the
    // distance where the spread begins lies between the two.
    EXPECT_EQ(a.w.world.random.calls, before + 1);
}

TEST(Morvek2EnvironmentEvents, ARefusedInsertDropsTheLaunchesAfterIt) {
    Adapter a;
    // One slot left: the first launch takes it, the second is refused.
    while (a.w.world.collision.count + 1 < collision::kSlots)
        ASSERT_TRUE(a.w.world.collision.insert(1000 + a.w.world.collision.count).ok());
    // The x position numbers the launches 0, 1 and 2, so the one that reached the table can be
    // told apart afterwards.
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(a.sink.emit(environment::event::Shoot{environment::Shot::Spear, {i, 0, 0}, {0, 0, 100}}).ok());
    std::vector<uint64_t> evicted;
    const auto published = a.sink.publish_items(a.w.world.items, a.w.world.scene, a.w.world.collision, evicted);
    ASSERT_FALSE(published.ok());
    EXPECT_EQ(published.error(), "No free Morvek 2 collision slot");
    ASSERT_EQ(a.w.world.items.entries.size(), 1u);
    EXPECT_EQ(std::get<morvek2::items::trap::Spear>(a.w.world.items.entries[0].state).flight.position.x, 0);
    // The queue is emptied even though publishing failed. Launches 1 and 2 are lost, not tried
    // again at the next publish.
    EXPECT_TRUE(a.sink.launches.empty());
}

TEST(Morvek2EnvironmentEvents, BurnSetsTheActorsRigAlightOrFailsPastTheActors) {
    Adapter a;
    morvek2::effects::Effects expected = a.w.world.effects;
    // Actor 1's joints are burned directly on a copy of the pool. The event has to find the same
    // rig from the actor's index alone.
    ASSERT_TRUE(expected.burn(a.w.world.instances[1].rig.joints, 4, 90, a.rules).ok());
    ASSERT_TRUE(a.sink.emit(environment::event::Burn{1, 4, 90}).ok());
    EXPECT_EQ(a.w.world.effects, expected);
    EXPECT_EQ(a.w.world.effects.effects.size(), 3u);

    // The actor count is the first index past the end. The lookup must fail before a flame is
    // added, so the pool still equals the copy after the error.
    const size_t actors = a.w.world.instances.size();
    const auto missing = a.sink.emit(environment::event::Burn{actors, 4, 90});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing Morvek 2 burning actor");
    EXPECT_EQ(a.w.world.effects, expected);
    EXPECT_TRUE(a.outer.events.empty());
}

TEST(Morvek2EnvironmentEvents, OtherEventsPassToTheHostUnchanged) {
    Adapter a;
    // This sink also lets alerts through untouched; raising the alarm is left to the wrapper
    // tested at the end.
    const std::vector<environment::Event> events = {environment::event::Sound{{4, 5, 6}, 12},
                                                    environment::event::Alert{{7, 8, 9}, 1}};
    for (const auto& e : events) ASSERT_TRUE(a.sink.emit(e).ok());
    EXPECT_EQ(a.outer.events, events);
    EXPECT_TRUE(a.w.world.effects.effects.empty());
    EXPECT_TRUE(a.sink.launches.empty());
}

// A broken object's debris is thrown into the effect pool, its pieces half
// as tall as the shape's collider (300 less its bounds' height); a shape
// past the bounds list gives flat pieces. The host still hears of it, and
// nothing is drawn from the generator.
TEST(Morvek2EnvironmentEvents, DebrisIsThrownIntoThePoolSizedByItsShapesColliderAndReachesTheHost) {
    std::vector<morvek_assets::morvek2::level::objects::Bounds> bounds(2);
    bounds[1].height = 100;
    // Shape 1 gives 300 - 100 = 200, so its pieces have a half height of 100. Shape 5 lies past
    // the two bounds and gives 0.
    for (const auto& [shape, tall] : {std::pair{size_t(1), 200}, std::pair{size_t(5), 0}}) {
        SCOPED_TRACE(shape);
        Adapter a;
        a.sink.bounds = bounds;
        environment::event::Debris debris;
        debris.model = shape;
        debris.position = {100, -600, 200};
        debris.extent = {400, 0, 400};
        debris.velocity = {0, -512, 0};
        debris.speed = 10;
        debris.gravity = 7;
        debris.age = 45;
        const random::Random before = a.w.world.random;
        ASSERT_TRUE(a.sink.emit(debris).ok());
        EXPECT_EQ(a.outer.events, (std::vector<environment::Event>{debris}));
        EXPECT_EQ(a.w.world.random, before);
        ASSERT_EQ(a.w.world.effects.effects.size(), 1u);
        EXPECT_EQ(std::get<morvek2::effects::debris::Debris>(a.w.world.effects.effects[0]),
                  morvek2::effects::debris::Debris::thrown(debris, tall));
        EXPECT_EQ(std::get<morvek2::effects::debris::Debris>(a.w.world.effects.effects[0]).half, tall / 2);
    }
}

// A broken object's pickup: the host hears of it, and it waits as a resting
// pickup of its kind where it was reported until the items are published.
TEST(Morvek2EnvironmentEvents, APickupReachesTheHostAndWaitsAsARestingItem) {
    Adapter a;
    const environment::Event drop = environment::event::Pickup{{1, -2, 3}, 9};
    ASSERT_TRUE(a.sink.emit(drop).ok());
    EXPECT_EQ(a.outer.events, (std::vector<environment::Event>{drop}));
    ASSERT_EQ(a.sink.launches.size(), 1u);
    const auto* laid = std::get_if<morvek_core::morvek2::items::pickup::Pickup>(&a.sink.launches[0]);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(*laid, morvek_core::morvek2::items::pickup::Pickup::resting(9, {1, -2, 3}));
}

// The environment phase's chain: the alarm wrapper over the adapter.
TEST(Morvek2EnvironmentEvents, TheAlarmWrapperTakesAlertsAndHandsTheRestToTheAdapter) {
    Adapter a;
    const std::array<int16_t, 3> raise = {1000, 1000, 1000};
    // The wrapper has to be the outer one. The adapter passes alerts on to the host, so with the
    // order reversed an alert would reach the host before the wrapper saw it. Kind 2 of a raise of
    // 1,000 sets 750.
    AlertEvents<effects::EnvironmentEvents<Inner>> chain{a.w.world.ai, raise, 2, a.sink};
    ASSERT_TRUE(chain.emit(environment::event::Alert{{1, 1, 1}, 2}).ok());
    ASSERT_TRUE(chain.emit(environment::event::Explosion{{7, 8, 9}, true}).ok());
    EXPECT_EQ(a.w.world.ai.global.perception.alert.remaining, 750);
    EXPECT_EQ(a.outer.events, (std::vector<environment::Event>{environment::event::Sound{{7, 8, 9}, 51}}));
}

}  // namespace
}  // namespace morvek_core::morvek2::world
