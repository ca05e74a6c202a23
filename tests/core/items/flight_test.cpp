/*
 * Checks how a thrown item travels and how its target is picked. A flight is made as an arc whose
 * step count and control point come from distance, speed and random draws; stepping it moves the
 * item to the arc's end, and the last step hands over to the rolling motion, which deals with
 * floor, water, walls and holes. The aiming tests place actors by hand and ask for the target.
 * Where random numbers matter, a test copies the generator before the call and repeats the draws
 * in the same order, so both values and order are fixed. Height grows downward: a smaller y is
 * higher.
 */
#include "core/items/flight.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/actor/context.h"
#include "core/items/projectile.h"
#include "core/items/rolling.h"
#include "tests/support/actor_world.h"

namespace morvek_core::items {
namespace {

using flight::Arc;
using flight::Flight;
using math::Vector3;
using morvek_test::ItemWorld;
using morvek_test::kFloorX;
using morvek_test::kHoleX;
using morvek_test::kWaterX;
using rolling::Rolling;
using rolling::Status;

// Works only while the flight is still an arc; once it is rolling, std::get throws. The reference
// points into the flight, so it must not be kept across a step or an assignment.
const Arc& arc_of(const Flight& f) { return std::get<Arc>(f.value); }

// The step count is the distance divided by the speed, cut to 8 bits, and at least one. 2560 / 11
// gives 232 and 4096 / 300 gives 13, while 2560 / 10 gives 256, which wraps to 0 and becomes 1. A
// draw is made only where it has a range: 3 x 2560 = 7680 is below 8192, so that case makes no
// sideways draws.
TEST(Flight, StepCountsAndDraws) {
    ItemWorld world;
    const int32_t d2560 = morvek_test::exact_span(2560);
    const int32_t d4096 = morvek_test::exact_span(4096);
    ASSERT_GT(d2560, 0);
    ASSERT_GT(d4096, 0);
    struct Case {
        const char* what;
        int32_t distance, spread, rise, speed;
        uint8_t total;
        uint64_t draws;
    };
    const Case cases[] = {
        {"speed 0: one step", 1000, 0, 0, 0, 1, 0},
        {"256 steps wrap to none, which is one", d2560, 0, 0, 10, 1, 0},
        {"2560 / 11: 232 steps", d2560, 0, 0, 11, 232, 0},
        {"spread x distance below 8192: no sideways draws", d2560, 3, 0, 300, 8, 0},
        {"side 1: both sideways draws", d4096, 4, 0, 300, 13, 2},
        {"rise: one draw between the low and high lift", d4096, 0, 2048, 300, 13, 1},
        {"rise 1 halves to nothing: no draw", d4096, 0, 1, 300, 13, 0},
        {"all three", d4096, 1024, 1024, 300, 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one world and its generator, so the draws are counted as a difference.
        const uint64_t before = world.random.calls;
        const Flight f = Flight::make({0, 0, 0}, {0, 0, c.distance}, c.spread, c.rise, c.speed, world.math,
                                      world.random);
        EXPECT_EQ(arc_of(f).total, c.total);
        // The count runs down to zero and the step taken at zero is the last, so it starts one
        // below the total.
        EXPECT_EQ(arc_of(f).count, c.total - 1);
        EXPECT_EQ(world.random.calls - before, c.draws);
    }
}

TEST(Flight, ControlPointFromTheDraws) {
    ItemWorld world;
    const int32_t d = morvek_test::exact_span(4096);
    // Copied before the arc is made; afterwards the generator would already be past the draws to
    // be repeated.
    random::Random copy = world.random;
    const Flight f = Flight::make({100, -1000, 0}, {300, -1000, d}, 1024, 1024, 300, world.math, world.random);
    // side = 512 x 4096 / 4096, lift between 256 and 512.
    const int32_t dx = copy.next() % 1024;
    const int32_t lift = 256 + copy.next() % 256;
    const int32_t dz = copy.next() % 1024;
    // The sideways draws are centred on the midpoint. For x that is (100 + 300) / 2 = 200, so the
    // control point lies between 200 - 512 = -312 and -312 + 1023 = 711. The lift is subtracted
    // because up is negative.
    EXPECT_EQ(arc_of(f).control, (Vector3<int32_t>{200 - 512 + dx, -1000 - lift, d / 2 - 512 + dz}));
    // Equal generators prove that exactly three draws were made.
    EXPECT_EQ(world.random, copy);
}

TEST(Flight, ArcLandsOnItsEndAndRollsOn) {
    ItemWorld world;
    auto ctx = world.context();
    // Two steps through a control point: the Bezier midpoint, then the end.
    Flight f{Arc{{kFloorX, -2000, 3000}, {kFloorX + 200, -2000, 3000}, {kFloorX + 100, -2200, 3000}, 1, 2}};
    Rolling r;
    // Starts at rest, a state in which the item would not move, so the test sees whether the
    // hand-over sets it to airborne.
    r.status = Status::Rest;
    Vector3<int32_t> p{kFloorX, -2000, 3000};
    ASSERT_TRUE(f.step(p, r, ctx).ok());
    // Halfway along, the control point counts double: y is (-2000 - 2 x 2200 - 2000) / 4 = -2100,
    // and x is (0 + 2 x 100 + 200) / 4 = 100 past the start.
    EXPECT_EQ(p, (Vector3<int32_t>{kFloorX + 100, -2100, 3000}));
    EXPECT_EQ(arc_of(f).count, 0);
    EXPECT_EQ(r.status, Status::Rest);  // untouched until the last step
    ASSERT_TRUE(f.step(p, r, ctx).ok());
    EXPECT_EQ(p, (Vector3<int32_t>{kFloorX + 200, -2000, 3000}));
    EXPECT_TRUE(f.is_rolling());
    // The hand-over velocity is the move of the last step: x from 100 to 200, y from -2100 to
    // -2000. The item therefore goes on without a jump in speed.
    EXPECT_EQ(r.velocity, (std::array<int16_t, 3>{100, 100, 0}));
    EXPECT_EQ(r.status, Status::Airborne);
    EXPECT_FALSE(r.node);
    // Then the ground motion: the last step's velocity and gravity.
    ASSERT_TRUE(f.step(p, r, ctx).ok());
    EXPECT_EQ(p, (Vector3<int32_t>{kFloorX + 300, -1900, 3000}));
    // The move uses the old velocity and gravity is added after it: y goes from -2000 to -1900,
    // and the speed from 100 to 115.
    EXPECT_EQ(r.velocity[1], 115);

    // An arc made by the table of n steps is on its end after n updates.
    world.random = random::Random(7);
    const Vector3<int32_t> start{kFloorX, -1500, 1000}, end{kFloorX + 300, -1200, 5000};
    f = Flight::make(start, end, 1024, 1024, 300, world.math, world.random);
    // Read before stepping, because the arc is gone once the flight is rolling.
    const uint8_t n = arc_of(f).total;
    ASSERT_GT(n, 5);
    p = start;
    // Takes n - 1 steps, each of which must stay short of the end; the step after the loop is the
    // one that lands.
    for (uint8_t i = 0; i + 1 < n; ++i) {
        ASSERT_TRUE(f.step(p, r, ctx).ok());
        ASSERT_FALSE(f.is_rolling());
        EXPECT_NE(p, end);
    }
    ASSERT_TRUE(f.step(p, r, ctx).ok());
    EXPECT_EQ(p, end);
    EXPECT_TRUE(f.is_rolling());
}

struct Roll {
    ItemWorld world;
    Rolling r;
    Vector3<int32_t> p;
    Roll(const Vector3<int32_t>& at, const std::array<int16_t, 3>& v) : p(at) { r.velocity = v; }
    // The assertion ends this helper, not the test that called it, so a failed step is reported
    // while the test goes on.
    void step() {
        auto ctx = world.context();
        ASSERT_TRUE(r.step(p, ctx).ok());
    }
};

// The floor is at y 0. From -100 a fall of 40 ends at -60, still in the air, and the speed grows
// to 55. From -10 a fall of 45 would end at 35, below the floor, so the item is put on the floor
// at its old x and z. Up to 45 it rests with its sideways speed halved; from 46 it bounces at half
// the speed, upward.
TEST(Rolling, FallsAndSettles) {
    struct Case {
        const char* what;
        int32_t y;
        int16_t vy;
        Status status;
        int32_t landed_y;
        std::array<int16_t, 3> velocity;
        uint64_t draws;
    };
    const Case cases[] = {
        {"above the floor: gravity", -100, 40, Status::Airborne, -60, {8, 55, -6}, 0},
        {"soft landing: rest on the floor", -10, 45, Status::Rest, 0, {4, 45, -3}, 0},
        {"hard landing at 46: bounce", -10, 46, Status::Bounce, 0, {0, -23, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Roll roll({kFloorX, c.y, 3000}, {8, c.vy, -6});
        // Taken before the step so that the bounce's two draws can be repeated below.
        random::Random copy = roll.world.random;
        roll.step();
        EXPECT_EQ(roll.r.status, c.status);
        if (c.status == Status::Airborne) {
            EXPECT_EQ(roll.p, (Vector3<int32_t>{kFloorX + 8, c.landed_y, 2994}));
            EXPECT_EQ(roll.r.velocity, c.velocity);
        } else {
            // Put back where it was, then onto the floor.
            EXPECT_EQ(roll.p, (Vector3<int32_t>{kFloorX, c.landed_y, 3000}));
        }
        if (c.status == Status::Rest) {
            EXPECT_EQ(roll.r.velocity, c.velocity);
        }
        if (c.status == Status::Bounce) {
            // The slope step of open ground (entry 0: -120, 120) scales the kick.
            const int32_t x = copy.next() % 25 + 25;
            const int32_t z = copy.next() % 25 + 25;
            // Each draw gives a kick of 25 to 49. The halved sideways speed stays in the sum: a
            // draw of 25 gives x = 4 - 3000 = -2996 and z = -3 + 3000 = 2997.
            EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{int16_t(4 - 120 * x), -23, int16_t(-3 + 120 * z)}));
        }
        EXPECT_EQ(roll.world.random.calls, c.draws);
    }
}

TEST(Rolling, RestNeverMovesAgain) {
    Roll roll({kFloorX, -10, 3000}, {0, 20, 0});
    // A fall of 20 from -10 passes the floor slowly enough to come to rest there.
    roll.step();
    ASSERT_EQ(roll.r.status, Status::Rest);
    // The floor drops away beneath it: it stays where it lies.
    roll.world.use_terrain(morvek_test::contact_terrain());
    roll.world.use_terrain(morvek_test::ledge_terrain(3000));
    const Vector3<int32_t> at = roll.p;
    for (int i = 0; i < 5; ++i) roll.step();
    EXPECT_EQ(roll.p, at);
    // The speed at landing is kept but no longer applied, and gravity no longer adds to it.
    EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{0, 20, 0}));
    EXPECT_EQ(roll.world.random.calls, 0u);
}

// At both speeds the water puts the item back where it was and gives it a random sideways speed of
// -10 to 9. From 21 on there is also a splash effect and status; the two draws are the same either
// way, so the splash itself draws nothing.
TEST(Rolling, WaterSplashesFrom21) {
    for (const int16_t vy : {20, 21}) {
        SCOPED_TRACE(vy);
        Roll roll({kWaterX, -5, 3000}, {30, vy, 30});
        random::Random copy = roll.world.random;
        roll.step();
        const int32_t x = copy.next() % 20 - 10;
        const int32_t z = copy.next() % 20 - 10;
        EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{int16_t(x), -2, int16_t(z)}));
        EXPECT_EQ(roll.p, (Vector3<int32_t>{kWaterX, -5, 3000}));
        EXPECT_EQ(roll.r.status, vy == 21 ? Status::Splash : Status::Airborne);
        size_t splashes = 0;
        // Looks through all effect slots, so the test does not depend on which one the splash
        // takes.
        for (const auto& slot : roll.world.effects.slots)
            if (slot && std::holds_alternative<effects::splash::Splash>(*slot)) {
                ++splashes;
                const auto& s = std::get<effects::splash::Splash>(*slot);
                EXPECT_EQ(s.position, (Vector3<int32_t>{kWaterX, -5, 3000}));
            }
        EXPECT_EQ(splashes, vy == 21 ? 1u : 0u);
        EXPECT_EQ(roll.world.random.calls, 2u);
    }
}

// A step of 200 from x 3900 would end at 4100, inside the raised floor.
TEST(Rolling, WallPushesBackAlongTheSlopeStep) {
    // Over the water into the raised floor's side: the far corners are
    // walled off (code 2 | 8 = 10: entry (40, -40)). A wall needs the floor
    // under the item 501 or more below it; nearer, the item meets the water.
    for (const int32_t y : {-1200, -501, -500}) {
        SCOPED_TRACE(y);
        Roll roll({3900, y, 3000}, {200, 0, 40});
        random::Random copy = roll.world.random;
        roll.step();
        EXPECT_EQ(roll.p, (Vector3<int32_t>{3900, y, 3000}));
        if (y <= -501) {
            EXPECT_EQ(roll.r.status, Status::Rebound);
            // A quarter of each speed is multiplied by the slope entry: 200 / 4 = 50 times 40 is
            // 2000, and 40 / 4 = 10 times -40 is -400. No random draw is involved.
            EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{50 * 40, 0, 10 * -40}));
            EXPECT_EQ(roll.world.random.calls, 0u);
        } else {
            // At 500 the water answers instead, with its two draws in the order x, z.
            const int32_t x = copy.next() % 20 - 10;
            const int32_t z = copy.next() % 20 - 10;
            EXPECT_EQ(roll.r.status, Status::Airborne);
            EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{int16_t(x), 0, int16_t(z)}));
        }
    }
}

// The step that finds no floor sets a fixed velocity of 250 in y without drawing. From then on
// each step draws a new velocity in x, y, z order, each part from -800 to 799, and the item stays
// lost.
TEST(Rolling, LostWithoutAnyFloor) {
    Roll roll({kHoleX, -100, 3000}, {5, 5, 5});
    roll.step();
    EXPECT_EQ(roll.r.status, Status::Lost);
    EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{0, 250, 0}));
    EXPECT_EQ(roll.world.random.calls, 0u);
    for (int i = 0; i < 3; ++i) {
        random::Random copy = roll.world.random;
        roll.step();
        const int32_t x = copy.next() % 1600 - 800;
        const int32_t y = copy.next() % 1600 - 800;
        const int32_t z = copy.next() % 1600 - 800;
        EXPECT_EQ(roll.r.velocity, (std::array<int16_t, 3>{int16_t(x), int16_t(y), int16_t(z)}));
        EXPECT_EQ(roll.r.status, Status::Lost);
        EXPECT_EQ(roll.world.random, copy);
    }
    // Every sinking step puts it back where it was.
    EXPECT_EQ(roll.p, (Vector3<int32_t>{kHoleX, -100, 3000}));
}

// ---------------------------------------------------------------------------
// Aiming

struct FlightAim {
    ItemWorld world;
    // The aim runs toward smaller z, so the dog at 20000 lies behind the origin and cannot be
    // picked by accident.
    FlightAim() { put(world.dog, {kFloorX, 0, 20000}); }
    // The guards' first parts placed by hand, in world space.
    void put(size_t id, const Vector3<int32_t>& at) {
        scene::Model& m = world.scene.models[world.actor(id).models[0]];
        // Without a parent the local frame is the world frame, so the given place holds exactly,
        // whatever the actor's pose.
        m.parent.reset();
        m.set_local({math::kIdentityRotation, at});
    }
    projectile::Target aim(const Vector3<int32_t>& origin) {
        auto actors = world.actors();
        auto ctx = world.context();
        return projectile::target(world.hero, {0, 0, 0}, origin, actors, ctx).value();
    }
};

// A candidate must be more than 100 ahead, less than 500 to the side and less than 1000 above or
// below, and alive. With the origin at z 8000, 7900 is exactly 100 ahead and fails while 7899
// passes. The nearest wins, and an equal distance does not replace the earlier actor.
TEST(Projectile, TargetIsTheNearestInFront) {
    const Vector3<int32_t> o{kFloorX, -1000, 8000};
    struct Case {
        const char* what;
        Vector3<int32_t> guard, second;
        int16_t guard_health = 10;
        std::optional<int> chosen;  // 0 the guard, 1 the second guard
    };
    const Case cases[] = {
        {"exactly 100 ahead: not picked", {kFloorX, -1000, 7900}, {kFloorX, 0, 20000}, 10, std::nullopt},
        {"101 ahead: picked", {kFloorX, -1000, 7899}, {kFloorX, 0, 20000}, 10, 0},
        {"behind", {kFloorX, -1000, 8500}, {kFloorX, 0, 20000}, 10, std::nullopt},
        {"499 across", {kFloorX + 499, -1000, 7000}, {kFloorX, 0, 20000}, 10, 0},
        {"500 across", {kFloorX - 500, -1000, 7000}, {kFloorX, 0, 20000}, 10, std::nullopt},
        {"999 below", {kFloorX, -1, 7000}, {kFloorX, 0, 20000}, 10, 0},
        {"1000 above", {kFloorX, -2000, 7000}, {kFloorX, 0, 20000}, 10, std::nullopt},
        {"the nearer wins", {kFloorX, -1000, 6000}, {kFloorX, -1000, 7000}, 10, 1},
        {"a tie keeps the earlier", {kFloorX, -1000, 7000}, {kFloorX, -1000, 7000}, 10, 0},
        {"a dead actor is passed over", {kFloorX, -1000, 7500}, {kFloorX, -1000, 7000}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlightAim a;
        a.put(a.world.guard, c.guard);
        a.put(a.world.second_guard, c.second);
        a.world.actor(a.world.guard).health = c.guard_health;
        const projectile::Target t = a.aim(o);
        if (!c.chosen) {
            EXPECT_FALSE(t.actor);
            continue;
        }
        const size_t id = *c.chosen == 0 ? a.world.guard : a.world.second_guard;
        EXPECT_EQ(t.actor, id);
        // The aim is the place of the actor's first part, the one set by hand above.
        EXPECT_EQ(t.aim, *c.chosen == 0 ? c.guard : c.second);
    }
}

TEST(Projectile, NeverTheShooterNorAnActorWithoutParts) {
    FlightAim a;
    const Vector3<int32_t> o{kFloorX, -1000, 8000};
    a.put(a.world.hero, {kFloorX, -1000, 7000});
    a.put(a.world.guard, {kFloorX, -1000, 6000});
    // Both the shooter, nearest of all, and an actor with an empty part list have to be skipped
    // for the farther guard to be chosen.
    a.world.actor(a.world.second_guard).models.clear();
    const projectile::Target t = a.aim(o);
    EXPECT_EQ(t.actor, a.world.guard);
    // Without a candidate the aim is where the line meets the ground.
    a.world.actor(a.world.guard).health = -1;
    const projectile::Target ground = a.aim(o);
    EXPECT_FALSE(ground.actor);
    // The aim keeps the origin's x, as the line runs straight along z, and the ground point still
    // lies ahead of the origin.
    EXPECT_EQ(ground.aim.x, kFloorX);
    EXPECT_LT(ground.aim.z, o.z);
}

// The local rotation is rewritten so that the parent's rotation followed by it gives the item's
// old world rotation. The translation is left alone, which the values 1, 2, 3 make visible.
TEST(Projectile, ArrangeLocalKeepsTheWorldRotation) {
    ItemWorld world;
    math::Matrix item{world.math.rotate_yxz({200, -700, 100}), {1, 2, 3}};
    // The console's elimination does not pivot: parents with a small first
    // entry (a quarter turn) are outside what it keeps.
    for (const Vector3<int16_t> angles : {Vector3<int16_t>{0, 0, 0}, Vector3<int16_t>{100, -600, 50},
                                          Vector3<int16_t>{300, 512, 0}, Vector3<int16_t>{-200, 1800, 150}}) {
        SCOPED_TRACE(angles.y);
        const math::Matrix parent{world.math.rotate_yxz(angles), {}};
        math::Matrix local = item;
        projectile::arrange_local(local, parent);
        EXPECT_EQ(local.translation, item.translation);
        // The inverse is computed in whole numbers with 4096 as 1.0, so the product may be off by
        // a little; 16 is about 0.4 percent.
        const math::Matrix seen = math::Matrix::compose(parent, local);
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(seen.rotation[r][c], item.rotation[r][c], 16) << r << c;
    }
    // A parent scaled beyond 1.0 or below 0.5 leaves the matrix as it is.
    for (const int16_t scale : {2047, 4200, 8192}) {
        SCOPED_TRACE(scale);
        math::Matrix parent;
        parent.rotation = {{{scale, 0, 0}, {0, scale, 0}, {0, 0, scale}}};
        math::Matrix local = item;
        projectile::arrange_local(local, parent);
        EXPECT_EQ(local, item);
    }
    // Just above half the volume the inverse still applies.
    math::Matrix shrunk;
    // 3300 / 4096 is about 0.806, and cubed about 0.52, just over one half.
    shrunk.rotation = {{{3300, 0, 0}, {0, 3300, 0}, {0, 0, 3300}}};
    math::Matrix local{math::kIdentityRotation, {}};
    projectile::arrange_local(local, shrunk);
    // The inverse of a plain scale is 4096 x 4096 / 3300, rounded down to 5084, or about 1.24.
    EXPECT_EQ(local.rotation[0][0], 16777216 / 3300);
    EXPECT_EQ(local.rotation[2][2], 16777216 / 3300);
}

}  // namespace
}  // namespace morvek_core::items
