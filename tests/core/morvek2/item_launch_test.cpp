#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/item_effects.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items::launches {
namespace {

using morvek_assets::morvek2::collision::Collision;
using morvek_test::kAimOpenLane;
using morvek_test::kAimWallLane;
using world::items::ItemEffects;
namespace effect = world::items::effect;

const math::Math& m() { return morvek_test::synthetic_math(); }

// The world's parts an item's update reaches: the scene's models (the
// root first), the collision table, the stage, a cursor and the effects.
struct Bench {
    Collision stage = morvek_test::aim_stage();
    terrain::Cursor cursor;
    std::vector<scene::Model> models = std::vector<scene::Model>(1);
    collision::Collision slots;
    world::assets::Assets assets;
    effects::Effects pool;
    ai::status::Alert alert;
    random::Random random{7};
    Items table;

    Bench() { assets.combat_rules.alert_raise = {400, 302, 222}; }
    ItemContext context() { return {stage, cursor, m(), models, slots, 0}; }
    ItemEffects effects() { return {{}, {}, assets, pool, alert, 0, 2}; }
    size_t insert(State state) {
        const auto model = table.insert(std::move(state), models, slots);
        EXPECT_TRUE(model.ok()) << model.error();
        return model.ok() ? *model : 0;
    }
    // A body's slot on a model of its own, touched by `model`'s slot.
    void touch_body(size_t model, uint16_t flags = collision::kBody) {
        const size_t body = models.size();
        models.emplace_back();
        collision::Slot* s = slots.insert(body).value();
        s->flags = flags;
        const size_t index = *slots.index(body);
        slots.get_mut(model)->contacts.push_back(index);
    }
};

Vector3<int32_t> times(const Vector3<int32_t>& unit, int32_t speed) {
    return {unit.x * speed >> 12, unit.y * speed >> 12, unit.z * speed >> 12};
}

TEST(Morvek2Launch, BladesAndDarts) {
    const Vector3<int32_t> origin{1000, -900, 5000};
    const Vector3<int16_t> d{300, -40, 400};
    const Vector3<int32_t> unit = m().normalized_components(d);
    const auto shuriken = projectile::Projectile::launch(projectile::Kind::Shuriken, 2, origin, d, m());
    const auto kunai = projectile::Projectile::launch(projectile::Kind::Kunai, 2, origin, d, m());
    EXPECT_EQ(shuriken.flight, (flight::Flight{origin, unit, 0, 500, 0, false}));
    EXPECT_EQ(kunai.flight, (flight::Flight{origin, unit, 0, 300, 0, false}));
    // The same direction, the model's up turned over for the kunai.
    EXPECT_EQ(shuriken.transform, (math::Matrix{facing(unit, 4096, m()), origin}));
    EXPECT_EQ(kunai.transform, (math::Matrix{facing(unit, -4096, m()), origin}));
    EXPECT_NE(shuriken.transform.rotation, kunai.transform.rotation);
    for (const auto* p : {&shuriken, &kunai}) {
        EXPECT_EQ(p->owner, 2u);
        EXPECT_EQ(p->phase, projectile::Phase::Flying);
        EXPECT_TRUE(p->trail);
        EXPECT_EQ(p->rotation, (std::array<int16_t, 3>{}));
    }
    const auto dart = dart::Dart::launch(3, origin, d, m());
    EXPECT_EQ(dart, (dart::Dart{3, {origin, times(unit, 700), 0, 700, 0, false}, 0, true}));
}

TEST(Morvek2Launch, Arrows) {
    const Vector3<int32_t> origin{1000, -900, 5000};
    const Vector3<int32_t> unit = m().normalized_components({3000, 0, 4000});
    struct Case {
        std::string name;
        arrow::Arrow (*make)(random::Random&);
        Vector3<int32_t> velocity;
        int32_t speed;
        bool flaming;
        std::optional<uint64_t> owner;
        uint16_t flags;
        uint64_t draws;
    };
    const Vector3<int32_t> level = times(unit, 400);
    const std::vector<Case> cases = {
        {"fire arrow not launched",
         [](random::Random& r) { return arrow::Arrow::fire(2, {1000, -900, 5000}, {3000, 0, 4000}, 5000, 2, m(), r); },
         {0, 0, 0}, 0, true, 2, 0x5049, 0},
        // Aimed without spread: lifted to come back to launch height 5,000 ahead.
        {"fire arrow aimed",
         [](random::Random& r) { return arrow::Arrow::fire(2, {1000, -900, 5000}, {3000, 0, 4000}, 5000, 0, m(), r); },
         {level.x, level.y - 5000 * 2 / m().length({level.x, 0, level.z}), level.z}, 400, true, 2, 0x5049, 0},
        {"fire arrow with spread",
         [](random::Random& r) { return arrow::Arrow::fire(2, {1000, -900, 5000}, {3000, 0, 4000}, 5000, 1, m(), r); },
         {}, 400, true, 2, 0x5049, 1},
        // No target: a flaming arrow lifted by exactly 100, no draw.
        {"no target",
         [](random::Random& r) {
             return arrow::Arrow::launch({1000, -900, 5000}, {3000, 0, 4000}, std::numeric_limits<int32_t>::min(),
                                         m(), r);
         },
         {level.x, level.y - 100, level.z}, 400, true, std::nullopt, 0x5049, 0},
        // Spread shots this close fly level, without a draw.
        {"short shot",
         [](random::Random& r) { return arrow::Arrow::launch({1000, -900, 5000}, {3000, 0, 4000}, 2048, m(), r); },
         level, 400, false, std::nullopt, 0x5056, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        random::Random random{99};
        const arrow::Arrow a = c.make(random);
        EXPECT_EQ(random.calls, c.draws);
        if (c.name != "fire arrow with spread") EXPECT_EQ(a.flight.velocity, c.velocity);
        EXPECT_EQ(a.flight.speed, c.speed);
        EXPECT_EQ(a.flight.gravity, 4);
        EXPECT_EQ(a.flight.position, origin);
        EXPECT_EQ(a.transform.translation, origin);
        EXPECT_EQ(a.fire_model, c.flaming);
        EXPECT_EQ(std::holds_alternative<arrow::phase::Flaming>(a.phase), c.flaming);
        EXPECT_EQ(a.owner, c.owner);
        EXPECT_EQ(a.launched_by, c.owner);
        EXPECT_FALSE(a.flame);
        if (c.speed == 0) EXPECT_EQ(a.transform.rotation, math::kIdentityRotation);
        Bench b;
        const size_t model = b.insert(a);
        const collision::Slot* slot = b.slots.get(model);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->owner, c.owner);
        EXPECT_EQ(slot->flags, c.flags);
        EXPECT_EQ(slot->size, (Vector3<int16_t>{400, 200, 400}));
    }
}

TEST(Morvek2Launch, ArrowTurnsAlongItsFlight) {
    for (const Vector3<int32_t>& v : {Vector3<int32_t>{300, 40, -200}, Vector3<int32_t>{0, 60, 0}}) {
        arrow::Arrow a;
        a.flight.velocity = v;
        a.orient(m());
        const Vector3<int32_t> u = m().normalized_components(as_short(v));
        // Straight down the up vector is the flight's own, not its reverse.
        const Vector3<int32_t> up = v.x == 0 && v.z == 0 ? Vector3<int32_t>{0, 0, u.y} : Vector3<int32_t>{0, -4096, 0};
        EXPECT_EQ(a.transform.rotation, basis({-u.x, -u.y, -u.z}, up, m()));
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::items::launches
