/*
 * Steps a fixed mix of arrows, bombs and clouds through the item table and checks that the outcome
 * is deterministic. ItemStepRun holds the state that changes between updates, so a run can be
 * compared byte for byte, or encoded halfway, decoded and continued. Each update advances the
 * table's entries, drops the finished ones, then recomputes colliders and closes the scene's tick.
 * One test compares whole runs and counts the logged effects; the other replays a log on a copy of
 * the starting generator to account for the random draws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/cloud.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/items/sleep_bomb.h"
#include "core/morvek2/items/smoke.h"
#include "core/morvek2/world/item_effects.h"
#include "core/scene.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using math::Vector3;
using world::items::ItemEffect;
namespace fx = world::items::effect;

// The braces fill Flight by position, so this and bomb_at depend on the order of its members.
flight::Flight thrown_flight(const Vector3<int32_t>& at, const Vector3<int32_t>& velocity, int32_t gravity) {
    return {at, velocity, gravity, 400, 0, false};
}

arrow::Arrow running_arrow(const Vector3<int32_t>& at, const Vector3<int32_t>& velocity, bool fire) {
    arrow::Arrow a;
    // Only a fire arrow gets an owner here; a plain one keeps the default, though both carry
    // launched_by.
    if (fire) a.owner = 1;
    a.launched_by = 1;
    a.flight = thrown_flight(at, velocity, 4);
    a.transform.translation = at;
    a.fire_model = fire;
    // Both branches name Phase because Flaming and Flying are different types and the conditional
    // needs a common one.
    a.phase = fire ? arrow::Phase{arrow::phase::Flaming{}} : arrow::Phase{arrow::phase::Flying{}};
    // Called last, once flight, transform and phase are filled in.
    a.orient(morvek_test::synthetic_math());
    return a;
}

template <class Bomb>
Bomb bomb_at(const Vector3<int32_t>& at, const Vector3<int32_t>& velocity, int32_t age) {
    Bomb b;
    b.owner = 1;
    // A bomb of age 0 starts with 300 in the fourth place, an older one with 0. Only the smoke
    // bomb at {1000, 0, 1000} in start() takes the second case, with age 1 and no velocity.
    b.flight = {at, velocity, 16, age == 0 ? 300 : 0, 0, false};
    b.transform.translation = at;
    b.age = age;
    return b;
}

// Fire arrows landing and diving, arrows into a guard, the ground and the
// wall's foot, bombs on the ground and in the water, clouds with and
// without an owner, all through the item table, its colliders computed
// after every update as the world step does.
struct ItemStepRun {
    items::Items table;
    scene::Scene scene;
    collision::Collision slots;
    terrain::Cursor cursor;
    effects::Effects pool;
    ai::status::Alert alert;
    random::Random random{7};
    std::vector<ItemEffect> log;
    std::vector<world::items::SoundRequest> sounds;
    uint32_t tick = 0;

    // This list decides what bytes() writes and what a decode brings back. A new field that
    // carries over between updates has to be added, or a restored run would continue without it
    // and the byte comparison would not notice it.
    MORVEK_FIELDS(table, scene, slots, cursor, pool, alert, random, log, sounds, tick)

    // Only the kinds whose State index is in `kinds`, when given.
    static ItemStepRun start(std::optional<size_t> kind = std::nullopt) {
        ItemStepRun r;
        // A guard standing across the third arrow's path.
        const size_t guard = r.scene.add(std::nullopt, {math::kIdentityRotation, {8000, -1000, 5000}});
        // The pointer is used up before any item goes in, since table.insert is also handed these
        // slots.
        collision::Slot* body = *r.slots.insert(guard);
        body->flags = collision::kBody;
        body->owner = 2;
        body->size = {300, 800, 300};
        // Order matters: the items share one generator, so moving a line can change which draws an
        // item gets. The third arrow shares the guard's z of 5000 and starts 3000 short of it in
        // x, about 20 updates at its starting speed of 150.
        const std::vector<State> states = {
            running_arrow({2000, -1500, 2000}, {60, -20, 0}, true),
            running_arrow({11000, -45, 5000}, {50, 50, 0}, true),
            running_arrow({5000, -1000, 5000}, {150, -20, 0}, false),
            running_arrow({18000, -1000, 5000}, {200, -10, 0}, false),
            running_arrow({3000, -800, 8000}, {50, 0, 30}, false),
            bomb_at<smoke::Smoke>({4000, -1200, 3000}, {30, -30, 20}, 0),
            bomb_at<smoke::Smoke>({12000, -800, 3000}, {20, -10, 0}, 0),
            bomb_at<smoke::Smoke>({1000, 0, 1000}, {}, 1),
            bomb_at<sleep_bomb::SleepBomb>({6000, -1500, 7000}, {-20, -40, 10}, 0),
            bomb_at<sleep_bomb::SleepBomb>({14000, -500, 7000}, {0, -20, 10}, 0),
            cloud::Cloud{std::nullopt, {7000, -500, 5000}, {10, 0, 5}, 0},
            cloud::Cloud{3, {5000, -500, 2000}, {0, -10, 0}, 0},
        };
        for (const State& s : states)
            if (!kind || s.index() == *kind)
                if (!r.table.insert(s, r.scene.models, r.slots).ok()) std::abort();
        return r;
    }

    void run(const morvek_assets::morvek2::collision::Collision& stage, const world::assets::Assets& assets,
             int updates) {
        // The tick moves with the loop but is kept in the struct, so a second call carries on the
        // count instead of starting at 0.
        for (int u = 0; u < updates; ++u, ++tick) {
            ItemContext context{stage, cursor, assets.resources.math, scene.models, slots, 0};
            // Built anew each update, so fx.sounds holds one update's sounds when they are
            // appended below, while the trace goes to the log that lasts the whole run.
            world::items::ItemEffects fx{{}, {}, assets, pool, alert, 0, 2};
            fx.trace = &log;
            // The index moves on only when the entry survives. After a removal the same index is
            // visited again, so the entry now standing there is not skipped.
            for (size_t i = 0; i < table.entries.size();) {
                Entry& e = table.entries[i];
                const auto alive = std::visit(
                    [&](auto& item) -> morvek_assets::Result<bool> {
                        using T = std::decay_t<decltype(item)>;
                        if constexpr (std::is_same_v<T, arrow::Arrow>) {
                            return item.advance(e.model, tick, context, fx, random);
                        } else if constexpr (std::is_same_v<T, smoke::Smoke> ||
                                             std::is_same_v<T, sleep_bomb::SleepBomb>) {
                            return item.advance(e.model, context, fx, random);
                        } else if constexpr (std::is_same_v<T, cloud::Cloud>) {
                            return item.advance(e.model, slots, fx, random);
                        } else {
                            // Other kinds stay in the table untouched; start() inserts none.
                            return true;
                        }
                    },
                    e.state);
                ASSERT_TRUE(alive.ok()) << alive.error();
                if (*alive) {
                    ++i;
                } else {
                    table.remove(i, slots);
                }
            }
            sounds.insert(sounds.end(), fx.sounds.begin(), fx.sounds.end());
            // Placed after all items have moved, so the next update tests against these colliders.
            const auto placed = slots.compute([&](size_t model) { return scene.world(model); });
            ASSERT_TRUE(placed.ok()) << placed.error();
            scene.finish_tick();
        }
    }
    std::vector<uint8_t> bytes() const { return morvek_assets::codec::encode(*this); }
};

TEST(Morvek2ItemStepRun, TheMixRunsTheSameTwiceAndAcrossARestore) {
    morvek_test::PlacedScene parts;
    ItemStepRun first = ItemStepRun::start(), second = ItemStepRun::start();
    first.run(parts.stage, parts.assets, 300);
    second.run(parts.stage, parts.assets, 300);
    // A failed ASSERT inside run() only leaves run(), so the caller has to stop the test itself.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(first.log, second.log);
    // Everything ran its course.
    EXPECT_TRUE(first.table.entries.empty());
    size_t stuck = 0, grounded = 0, blasts = 0, splashes = 0, gas = 0, clouds = 0;
    for (const ItemEffect& e : first.log) {
        if (const auto* s = std::get_if<fx::Sound>(&e)) {
            stuck += s->id == 50;
            grounded += s->id == 48;
        }
        blasts += std::holds_alternative<fx::Explosion>(e);
        splashes += std::holds_alternative<fx::Splash>(e);
        gas += std::holds_alternative<fx::SleepGas>(e);
        clouds += std::holds_alternative<fx::DispersingSmoke>(e);
    }
    EXPECT_EQ(stuck, 1u);
    EXPECT_GE(grounded, 2u);
    EXPECT_GE(blasts, 1u);
    EXPECT_GE(splashes, 3u);
    EXPECT_EQ(gas, 6u);  // the dry sleeping bomb's; the wet one makes none
    EXPECT_EQ(clouds, 2u);

    ItemStepRun broken = ItemStepRun::start();
    // 150 updates before the restore and 150 after add up to the 300 of the first run, so the
    // bytes, tick and log included, must match.
    broken.run(parts.stage, parts.assets, 150);
    auto restored = morvek_assets::codec::decode<ItemStepRun>(broken.bytes());
    ASSERT_TRUE(restored.ok()) << restored.error();
    restored->run(parts.stage, parts.assets, 150);
    EXPECT_EQ(restored->bytes(), first.bytes());
}

// The steps draw nothing themselves: every draw of 100 updates is one the
// effects they asked for make when played again on the starting generator.
TEST(Morvek2ItemStepRun, EveryDrawIsTheEffectsOwn) {
    morvek_test::PlacedScene parts;
    // These are positions in the State variant and must follow any change to its order. One kind
    // per run lets the trace name the kind that drew too much or too little.
    for (const size_t kind : {size_t(2), size_t(6), size_t(10), size_t(18)}) {  // arrow, smoke, sleep, cloud
        SCOPED_TRACE(kind);
        ItemStepRun r = ItemStepRun::start(kind);
        const random::Random before = r.random;
        r.run(parts.stage, parts.assets, 100);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        // With an empty log the replay would draw nothing and the comparison could pass without
        // proving anything.
        EXPECT_FALSE(r.log.empty());
        random::Random replayed = before;
        effects::Effects pool;
        ai::status::Alert alert;
        // The trace stays unset here, so the replay does not write to the log it is walking
        // through.
        world::items::ItemEffects fx{{}, {}, parts.assets, pool, alert, 0, 2};
        for (const ItemEffect& e : r.log) ASSERT_TRUE(fx.emit(e, replayed).ok());
        // A draw made by a step itself would move r.random past the replayed generator and show up
        // here.
        EXPECT_EQ(replayed, r.random);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::items
