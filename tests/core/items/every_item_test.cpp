#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using ai::programs::Idle;
using kind::Kind;
using math::Vector3;
using morvek_test::ItemWorld;
using state::Used;

constexpr int kUpdates = 900;
constexpr int kMiddle = 450;

// The player uses each of the eleven items once over 900 updates, in turn so
// that no use cuts another's motion short. At the half the charm, the dash
// and the bait are under way.
struct Scenario {
    ItemWorld world;
    // Random draws of each update: the actors' pass and the items' pass.
    std::vector<std::pair<uint64_t, uint64_t>> draws;
    std::set<Processor> seen;  // the routines that had a slot to run
    bool slept = false, sick = false, rice = false, healed = false;

    Scenario() {
        world.wound_player(true);
        world.actor(world.hero).health = 30;
        world.actor(world.hero).inventory.fill(3);
        for (const size_t g : {world.guard, world.second_guard}) {
            actor::Actor& a = world.actor(g);
            a.target_model = world.actor(world.hero).root_model;
            a.think.idle = Idle::Watch;
            a.attribute = uint16_t(a.attribute & ~actor::kWeaponDrawn);
        }
    }
    // The pad of the coming update.
    uint16_t pad() const {
        const uint32_t u = world.update + 1;
        if ((u >= 600 && u < 606) || (u >= 700 && u < 710)) return 0x0010;  // the hook's and teleport's aim held
        if ((u >= 270 && u < 290) || (u >= 440 && u < 470)) return 0x2000;  // steering the breath and the dash
        return 0;
    }
    morvek_assets::Status use(Kind kind) {
        auto ctx = world.context();
        actor::Actor& hero = world.actor(world.hero);
        if (kind == Kind::PoisonedFood) {
            // Rolled where the second guard can reach it.
            const Vector3<int32_t> near = world.actor(world.second_guard).position;
            auto actors = world.actors();
            return world.items.throw_rolling(kind, world.hero, {near.x, -600, near.z - 600}, {0, -30, 0}, actors,
                                             ctx);
        }
        return world.items.request_default(kind, hero, world.hero, world.roster, ctx);
    }
    morvek_assets::Status step() {
        world.items.begin_tick();
        const uint64_t before = world.random.calls;
        MORVEK_TRY(world.step({{world.hero, pad()}}));
        const uint32_t u = world.update;
        auto ctx = world.context();
        actor::Actor& hero = world.actor(world.hero);
        if (u == 5) hero.rotation[1] = 2048;  // the gas toward the guards
        if (u == 240) hero.rotation[1] = 0;   // the breath away from them
        if (u == 149) world.intelligence.alert = 300;
        if (u == 600) (void)MORVEK_TRY(hero.enter(ctx, 0x0400, 1));  // aiming the hook
        const std::pair<uint32_t, Kind> uses[] = {
            {5, Kind::SleepingGas},     {30, Kind::Medicine},    {100, Kind::ProtectionCharm},
            {150, Kind::Flute},         {200, Kind::Resurrection}, {250, Kind::FireBreath},
            {330, Kind::ColoredRice},   {380, Kind::PoisonedFood}, {420, Kind::SpeedScroll},
            {600, Kind::Grapple},       {700, Kind::Teleport},
        };
        for (const auto& [when, kind] : uses)
            if (u == when) MORVEK_TRY(use(kind));
        for (const Item& i : world.items.items)
            if (const auto p = i.processor()) seen.insert(*p);
        const uint64_t actors = world.random.calls - before;
        MORVEK_TRY(world.items.step(ctx, world.roster, world.intelligence, world.hero, u));
        draws.emplace_back(actors, world.random.calls - before - actors);

        slept |= uint16_t(world.actor(world.guard).motion.action) == 0x0100;
        healed |= hero.health == hero.max_health;
        for (const Item& i : world.items.items) {
            if (const auto* p = i.behavior.get<Used<state::Poison>>()) sick |= p->phase == state::Poison::Phase3;
            rice |= i.kind == Kind::ColoredRice && i.behavior.get<state::behavior::Pickup>() != nullptr;
        }
        return {};
    }
};

TEST(EveryItem, RunTwiceAndRestoredMidwayTheyGoTheSameWay) {
    Scenario a, b;
    for (int i = 0; i < kMiddle; ++i) {
        ASSERT_TRUE(a.step().ok()) << i;
        ASSERT_TRUE(b.step().ok()) << i;
    }
    const std::vector<uint8_t> saved = a.world.save();
    Scenario c;
    ASSERT_TRUE(c.world.restore(saved).ok());
    EXPECT_EQ(c.world.random, a.world.random);
    for (int i = kMiddle; i < kUpdates; ++i) {
        ASSERT_TRUE(a.step().ok()) << i;
        ASSERT_TRUE(b.step().ok()) << i;
        ASSERT_TRUE(c.step().ok()) << i;
    }
    EXPECT_EQ(a.world.random, b.world.random);
    EXPECT_EQ(c.world.random, a.world.random);
    EXPECT_EQ(a.world.save(), b.world.save());
    EXPECT_EQ(c.world.save(), a.world.save());
    EXPECT_EQ(a.draws, b.draws);
    const std::vector<std::pair<uint64_t, uint64_t>> second_half(a.draws.begin() + kMiddle, a.draws.end());
    EXPECT_EQ(c.draws, second_half);

    for (const Processor p :
         {Processor::Medicine, Processor::Charm, Processor::Speed, Processor::Flute, Processor::Resurrection,
          Processor::Poison, Processor::Sleep, Processor::Breath, Processor::Rice, Processor::Grapple,
          Processor::Teleport})
        EXPECT_TRUE(a.seen.contains(p)) << int(p);
    EXPECT_TRUE(a.slept);
    EXPECT_TRUE(a.healed);
    EXPECT_TRUE(a.rice);
    EXPECT_TRUE(a.sick);

    // The items' own draws, update by update: the medicine's sparkle as it
    // heals, the charm's one per aura, the resurrection's sparkle on each of
    // its 31 updates and nothing after, the teleport's white flash.
    const auto item_draws = [&](uint32_t from, uint32_t to) {
        uint64_t n = 0;
        for (uint32_t u = from; u <= to; ++u) n += a.draws[u - 1].second;
        return n;
    };
    constexpr uint64_t kSparkle = 20 * 5;
    EXPECT_EQ(item_draws(86, 86), kSparkle);
    for (const uint32_t aura : {119u, 183u, 247u, 375u, 439u}) EXPECT_EQ(item_draws(aura, aura), 1u) << aura;
    for (uint32_t u = 201; u <= 231; ++u) EXPECT_EQ(item_draws(u, u), kSparkle) << u;
    EXPECT_EQ(item_draws(232, 246), 0u);
    EXPECT_EQ(item_draws(710, 710), 350u);
    // The whole run, as it stands: any added, lost or reordered draw shows.
    uint64_t actors = 0, items = 0;
    for (const auto& [by_actors, by_items] : a.draws) {
        actors += by_actors;
        items += by_items;
    }
    EXPECT_EQ(actors, 74u);
    EXPECT_EQ(items, 5523u);
    EXPECT_EQ(a.world.random.calls, actors + items);
}

}  // namespace
}  // namespace morvek_core::items
