/*
 * Checks the flight shared by thrown items, arrows and spears: how it is launched, what one update
 * does on ground, in water, at walls and outside the world, and how an item settles on its floor
 * afterwards. An airborne item goes through Flight::advance until it reports Landed or Lost; a
 * dropped one goes through settle, whose result tells the caller which mode to pass next time. The
 * terrain cursor is carried from one query to the next and is part of the state, so a test shares
 * or renews it on purpose. The item stage has ground at 0, a pit at negative x, water around x =
 * 15000 and a wall beyond it. Y grows downwards.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/flight.h"
#include "core/morvek2/items/trap.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

namespace codec = morvek_assets::codec;
using flight::Flight;
using flight::FlightStep;
using flight::Outcome;
using math::Matrix;
using morvek_assets::morvek2::collision::Collision;
using morvek_test::kItemBed;

// One set of synthetic tables serves the whole file, so expected values include its rounding and
// can be off by one from exact arithmetic.
const math::Math& tables() { return morvek_test::synthetic_math(); }

// The start is passed by reference and rewritten when there is no ground under it, so the caller's
// point and the flight agree afterwards. The direction's length does not matter: 100 along z still
// gives a velocity of 300, the requested speed.
TEST(Morvek2Flight, ThrownStartsAtTheFallbackWithoutGround) {
    const Collision stage = morvek_test::item_stage();
    terrain::Cursor cursor;
    Vector3<int32_t> start{-5000, -300, 5000};  // over the pit
    const Vector3<int32_t> fallback{5000, -300, 5000};
    const auto f = Flight::thrown(start, fallback, {0, 0, 100}, 300, stage, cursor, tables());
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_EQ(start, fallback);
    EXPECT_EQ(*f, (Flight{fallback, {0, 0, 300}, 16, 300, 0, false}));

    // A start with ground below is kept, and the fallback is ignored.
    Vector3<int32_t> grounded{6000, -300, 5000};
    const auto kept = Flight::thrown(grounded, fallback, {-100, 0, 0}, 300, stage, cursor, tables());
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(grounded, (Vector3<int32_t>{6000, -300, 5000}));
    EXPECT_EQ(kept->position, grounded);
    // The table's unit vector along -x is a little over 4096 long.
    EXPECT_EQ(kept->velocity, (Vector3<int32_t>{-301, 0, 0}));
}

// A plain flight moves by its velocity as it is; a scaled one treats the velocity as a direction
// of length 4096 and multiplies it by the speed. When something blocks the way, a plain flight
// loses its horizontal velocity and its speed, while a scaled one keeps the direction and loses
// only the speed.
TEST(Morvek2Flight, OneUpdateInEachSituation) {
    struct Case {
        std::string name;
        bool scaled;
        Flight start;
        // The whole flight is compared, so fields that must stay untouched are checked as well.
        Flight after;
        FlightStep step;
    };
    // Plain updates move first and add gravity afterwards: from -20 with velocity 40 the item
    // reaches 20, is set on the floor at 0, and is left with velocity 56. Landing there clears
    // gravity. Being at or below the recorded floor counts as landed even when the sideways move
    // was undone, as with floor -400 and height -300. A splash is reported one velocity step
    // ahead, at 15020 + 20 = 15040. Outside the range the result is Lost, and the floor becomes
    // the item's own height.
    const std::vector<Case> cases = {
        // Into the pit: put back, its horizontal push gone, falling from there.
        {"plain off the edge", false, {{500, -300, 5000}, {-1000, -20, 0}, 16, 300, 0, false},
         {{500, -300, 5000}, {0, -4, 0}, 16, 0, 0, false}, {Outcome::Flying, std::nullopt}},
        {"plain off the edge below its floor", false, {{500, -300, 5000}, {-1000, 0, 0}, 16, 300, -400, false},
         {{500, -400, 5000}, {-1000, 16, 0}, 0, 300, -400, false}, {Outcome::Landed, std::nullopt}},
        {"plain falling onto the floor", false, {{5000, -20, 5000}, {30, 40, 0}, 16, 0, 0, false},
         {{5030, 0, 5000}, {30, 56, 0}, 0, 0, 0, false}, {Outcome::Landed, std::nullopt}},
        {"scaled without speed or gravity", true, {{5000, -300, 5000}, {4096, 0, 0}, 0, 0, 0, false},
         {{5000, -300, 5000}, {4096, 0, 0}, 0, 0, 0, false}, {Outcome::Flying, std::nullopt}},
        // The traverse stops on the water's last sample before the wall.
        {"scaled at 600 into the wall", true, {{19800, -300, 5000}, {4096, 0, 0}, 16, 600, 0, false},
         {{19800, -316, 5000}, {4096, 0, 0}, 16, 0, 0, false}, {Outcome::Flying, std::nullopt}},
        {"plain at 600 into the wall", false, {{19800, -300, 5000}, {600, 0, 0}, 16, 600, 0, false},
         {{19800, -300, 5000}, {0, 16, 0}, 16, 0, 0, false}, {Outcome::Flying, std::nullopt}},
        // At 500 nothing walks the path: the undo puts it back.
        {"plain at 500 into the wall", false, {{19800, -300, 5000}, {600, 0, 0}, 16, 500, 0, false},
         {{19800, -300, 5000}, {0, 16, 0}, 16, 0, 0, false}, {Outcome::Flying, std::nullopt}},
        {"plain through the water's surface", false, {{15000, -45, 5000}, {20, 50, 0}, 16, 100, 0, false},
         {{15020, 5, 5000}, {20, 66, 0}, 16, 100, kItemBed, true},
         {Outcome::Flying, Vector3<int32_t>{15040, 5, 5000}}},
        // 300 below the surface lies no bed: it comes down on the water.
        {"scaled onto the water", true, {{15000, -45, 5000}, {0, 4096, 0}, 16, 34, 0, false},
         {{15000, 0, 5000}, {0, 4096, 0}, 16, 34, 0, false}, {Outcome::Landed, std::nullopt}},
        {"plain beyond the world's range", false, {{16777200, -300, 5000}, {100, 0, 0}, 16, 0, 0, false},
         {{16777300, -300, 5000}, {100, 16, 0}, 0, 0, -300, false}, {Outcome::Lost, std::nullopt}},
        {"plain above the floor beyond the range", false, {{5000, -16777200, 5000}, {0, -100, 0}, 16, 0, 0, false},
         {{5000, -16777300, 5000}, {0, -84, 0}, 0, 0, -16777300, false}, {Outcome::Lost, std::nullopt}},
    };
    const Collision stage = morvek_test::item_stage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f = c.start;
        // A new cursor for each case keeps the terrain found by one from steering the next.
        terrain::Cursor cursor;
        const auto step = f.advance(c.scaled, stage, cursor, tables());
        ASSERT_TRUE(step.ok()) << step.error();
        EXPECT_EQ(*step, c.step);
        EXPECT_EQ(f, c.after);
    }
}

// The first update ends at -45 + 50 = 5, under the surface, which gives the splash and makes the
// bed the new floor. Later updates must not report the surface again while the item sinks on.
TEST(Morvek2Flight, IntoWaterOneSplashThenDownToTheBed) {
    const Collision stage = morvek_test::item_stage();
    terrain::Cursor cursor;
    Flight f{{15000, -45, 5000}, {0, 50, 0}, 16, 100, 0, false};
    int splashes = 0;
    for (int update = 0; update < 20; ++update) {
        const auto step = f.advance(false, stage, cursor, tables());
        ASSERT_TRUE(step.ok()) << step.error();
        splashes += step->splash.has_value();
        if (step->status == Outcome::Landed) break;
        EXPECT_EQ(step->status, Outcome::Flying);
    }
    EXPECT_EQ(splashes, 1);
    EXPECT_EQ(f.position.y, kItemBed);
    EXPECT_TRUE(f.submerged);
    // Landing on the bed clears gravity just as landing on ground does.
    EXPECT_EQ(f.gravity, 0);
}

// However far below the surface an update ends, a falling item enters the
// water once and comes to rest on its bed: at 5 an update the floor query
// sees the surface itself; at 50 the update ends under it, at 400 under the
// bed too.
TEST(Morvek2Flight, AnyFallIntoWaterSplashesOnceAndRestsOnTheBed) {
    const Collision stage = morvek_test::item_stage();
    for (const int32_t speed : {5, 50, 400}) {
        SCOPED_TRACE(speed);
        terrain::Cursor cursor;
        // Gravity is 0, so the item falls at a constant rate, and the first update ends at 4, 49
        // or 399. At 5 an update, 40 updates cover 200 units, so the bed must lie within that
        // depth for the slowest fall to land.
        Flight f{{15000, -1, 5000}, {0, speed, 0}, 0, 100, 0, false};
        int splashes = 0;
        std::optional<Vector3<int32_t>> splash;
        for (int update = 0; update < 40; ++update) {
            const auto step = f.advance(false, stage, cursor, tables());
            ASSERT_TRUE(step.ok()) << step.error();
            splashes += step->splash.has_value();
            if (step->splash) splash = step->splash;
            if (step->status == Outcome::Landed) break;
            ASSERT_EQ(step->status, Outcome::Flying);
        }
        EXPECT_EQ(splashes, 1);
        ASSERT_TRUE(splash);
        // Only x is checked, because the height at which the splash appears depends on how fast
        // the item fell.
        EXPECT_EQ(splash->x, 15000);
        EXPECT_EQ(f.position.y, kItemBed);
        EXPECT_TRUE(f.submerged);
    }
}

// Over plain ground a falling item lands as before, with no splash.
TEST(Morvek2Flight, AFallOntoGroundDoesNotSplash) {
    const Collision stage = morvek_test::item_stage();
    terrain::Cursor cursor;
    // The heights are -600, -200 and then 200, which is under the ground, so the third update sets
    // the item on the floor at 0.
    Flight f{{5000, -1000, 5000}, {0, 400, 0}, 0, 100, 0, false};
    for (int update = 0; update < 10; ++update) {
        const auto step = f.advance(false, stage, cursor, tables());
        ASSERT_TRUE(step.ok()) << step.error();
        EXPECT_FALSE(step->splash);
        if (step->status == Outcome::Landed) break;
    }
    EXPECT_EQ(f.position.y, 0);
    EXPECT_FALSE(f.submerged);
}

TEST(Morvek2Flight, ErrorsOfTheStage) {
    // From the hole in the upper floor onto that floor: the point ahead has
    // ground, but the wall walk's miss in the hole left the cursor on none.
    Flight f{{100, -600, 100}, {4096, 0, 0}, 16, 600, 0, false};
    terrain::Cursor cursor;
    const auto hole = f.advance(true, morvek_test::terrain_stage(morvek_test::TerrainStage::Hole), cursor, tables());
    ASSERT_FALSE(hole.ok());
    EXPECT_EQ(hole.error(), "Missing Morvek 2 projectile surface");

    // This reuses the cursor left by the failed walk above. A stage whose cells have no size is
    // reported as an error, and the caller gets no step to act on.
    Flight g{{50, -100, 50}, {0, 10, 0}, 16, 100, 0, false};
    const auto zero = g.advance(false, morvek_test::terrain_stage(morvek_test::TerrainStage::ZeroSize), cursor,
                                tables());
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Invalid Morvek 2 collision cell size");
}

// The models, collision table and cursor a settling item works with.
struct Ground {
    Collision stage = morvek_test::item_stage();
    terrain::Cursor cursor;
    // Three models give the valid indices 0 to 2, so 7 serves further down as an item without a
    // model.
    scene::Models models = scene::Models(3);
    collision::Collision slots;

    // Settling writes to the models through the context and the tests read them back from this
    // object, so the Ground has to outlive each context made from it.
    ItemContext context() { return {stage, cursor, tables(), models, slots, 0}; }
};

// Each update places the model first and drops the item by 180 afterwards, so the picture is one
// update behind the position. The sixth drop would reach 900 + 180 = 1080; it is cut to the floor
// at 1000, and the result turns false.
TEST(Morvek2Flight, SettlingFalls180PerUpdateToItsFloor) {
    Ground g;
    Flight f{{5000, 0, 5000}, {}, 0, 0, 1000, false};
    Matrix transform;
    // A rotation other than the identity lets the comparison with the model catch a settle that
    // copies the translation alone.
    transform.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    // A leftover tick shows that settling resets it and does not merely leave a zero in place.
    g.models[1].tick = 9;
    std::vector<std::pair<int32_t, bool>> seen;
    for (int update = 0; update < 8; ++update) {
        const int32_t before = f.position.y;
        ItemContext context = g.context();
        const auto falling = f.settle(true, 1, transform, context);
        ASSERT_TRUE(falling.ok()) << falling.error();
        seen.push_back({f.position.y, *falling});
        EXPECT_EQ(transform.translation, (Vector3<int32_t>{5000, before, 5000})) << "placed before the drop";
        EXPECT_EQ(g.models[1].local, transform);
        EXPECT_EQ(g.models[1].tick, 0u);
        if (!*falling) break;
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{
                        {180, true}, {360, true}, {540, true}, {720, true}, {900, true}, {1000, false}}));

    Flight outside = f;
    ItemContext context = g.context();
    // The missing model is an error even for an item that has already come to rest.
    EXPECT_EQ(outside.settle(true, 7, transform, context).error(), "Missing Morvek 2 item model");
}

// A falling item that touches another collider stops where it is, before the drop, so its height
// stays 0 and not 180. A body with flags 0x2000 does not hold it up.
TEST(Morvek2Flight, SettlingRestsOnObjectsButNotOnBodies) {
    struct Case {
        const char* name;
        uint16_t other_flags;
        size_t contact;
        bool falling;
    };
    const Case cases[] = {
        {"on an object", 0x1004, 1, false},
        {"on a body", 0x2000, 1, true},
        {"a contact past the live slots", 0x1004, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground g;
        // The item's model 1 is inserted first and so owns slots[0]; the collider it may rest on
        // is slots[1]. Contacts are slot indices, and with two live slots an index of 5 has to be
        // skipped, not read.
        ASSERT_TRUE(g.slots.insert(1).ok());
        ASSERT_TRUE(g.slots.insert(2).ok());
        g.slots.slots[1].flags = c.other_flags;
        g.slots.slots[0].contacts = {c.contact};
        Flight f{{5000, 0, 5000}, {}, 0, 0, 1000, false};
        Matrix transform;
        ItemContext context = g.context();
        const auto falling = f.settle(true, 1, transform, context);
        ASSERT_TRUE(falling.ok()) << falling.error();
        EXPECT_EQ(*falling, c.falling);
        EXPECT_EQ(f.position.y, c.falling ? 180 : 0);
        EXPECT_EQ(g.models[1].local.translation, (Vector3<int32_t>{5000, 0, 5000}));
    }
}

// With false as its first argument, settle does not move the item but looks up the ground beneath
// it. Ground lower than the recorded floor becomes the new floor and starts a fall. Where there is
// no ground at all, as over the pit, the old floor stays and the item rests on.
TEST(Morvek2Flight, ARestingItemWatchesItsGround) {
    struct Case {
        const char* name;
        Vector3<int32_t> position;
        int32_t floor;
        bool falling;
        int32_t floor_after;
    };
    const Case cases[] = {
        {"lying on the floor", {5000, 0, 5000}, 0, false, 0},
        {"its platform taken away", {5000, -200, 5000}, -200, true, 0},
        {"over the pit", {-5000, -200, 5000}, -200, false, -200},
        {"on the wall's top", {25000, morvek_test::kItemWallTop, 5000}, morvek_test::kItemWallTop, false, morvek_test::kItemWallTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ground g;
        Flight f{c.position, {}, 0, 0, c.floor, false};
        Matrix transform;
        ItemContext context = g.context();
        const auto falling = f.settle(false, 2, transform, context);
        ASSERT_TRUE(falling.ok()) << falling.error();
        EXPECT_EQ(*falling, c.falling);
        EXPECT_EQ(f.floor, c.floor_after);
        // Noticing the fall does not yet move the item; the first drop belongs to the next update.
        EXPECT_EQ(f.position, c.position);
        EXPECT_EQ(g.models[2].local.translation, c.position);
    }
    // The platform gone, it falls on from the next update.
    Ground g;
    Flight f{{5000, -200, 5000}, {}, 0, 0, -200, false};
    Matrix transform;
    ItemContext context = g.context();
    // The returned flag is what the caller passes to the next settle. Here it leads from -200 to
    // -20, and then a drop that would reach 160 is cut to the new floor at 0.
    bool falling = *f.settle(false, 1, transform, context);
    ASSERT_TRUE(falling);
    falling = *f.settle(true, 1, transform, context);
    EXPECT_EQ(f.position.y, -20);
    EXPECT_TRUE(falling);
    falling = *f.settle(true, 1, transform, context);
    EXPECT_EQ(f.position.y, 0);
    EXPECT_FALSE(falling);
}

// The direction is scaled from 4096 to a speed of 400, and the lift depends on the distance. Any
// negative distance means no target and gives a fixed lift of -100. Otherwise the lift grows with
// distance and is divided by the horizontal speed: 4000 gives 8000 / 400 = 20, and 8000 gives 40.
// With jitter, a distance of up to and including 2048 gets no lift and makes no draw.
TEST(Morvek2Flight, LaunchVelocity) {
    struct Case {
        const char* name;
        Vector3<int32_t> direction;
        int32_t distance;
        bool jitter;
        Vector3<int32_t> velocity;
        // Draws are counted because the generator's state is shared by its users: one draw too
        // many or too few would change each later random result.
        uint64_t draws;
    };
    const Case cases[] = {
        {"no target", {0, 0, 4096}, std::numeric_limits<int32_t>::min(), true, {0, -100, 400}, 0},
        {"no target, steady", {0, 0, 4096}, -1, false, {0, -100, 400}, 0},
        {"jitter within 2048", {0, 0, 4096}, 2048, true, {0, 0, 400}, 0},
        // (4000 * 16 >> 3) / 400
        {"steady at 4000", {0, 0, 4096}, 4000, false, {0, -20, 400}, 0},
        {"steady along -x", {-4096, 0, 0}, 8000, false, {-400, -40, 0}, 0},
        // Straight up: no horizontal speed, no lift, the draw still made.
        {"jitter straight up", {0, -4096, 0}, 5000, true, {0, -400, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        random::Random random(77);
        EXPECT_EQ(arrow::launch_velocity(c.direction, c.distance, c.jitter, tables(), random), c.velocity);
        EXPECT_EQ(random.calls, c.draws);
    }
    // With jitter beyond 2048 one draw shortens the shot.
    random::Random random(77);
    // The copy makes the same draw the launch will make. Comparing the two generators afterwards
    // proves that exactly one was taken.
    random::Random copy = random;
    // The draw is masked to 0 to 8191 and 2000 is added, so a distance of 10000 shrinks to
    // somewhere between 8000 and -191.
    const int32_t shortened = 10000 - ((copy.next() & 0x1FFF) + 2000);
    const Vector3<int32_t> v = arrow::launch_velocity({0, 0, 4096}, 10000, true, tables(), random);
    EXPECT_EQ(random, copy);
    // The divisor is the table's length of the horizontal velocity, which need not be exactly 400,
    // so it is taken from the same tables the launch uses.
    const int32_t h = tables().length({0, 0, 400});
    // Times 2 is the same scale as the 16 >> 3 used for the steady shots above.
    EXPECT_EQ(v, (Vector3<int32_t>{0, -(shortened * 2 / h), 400})) << h;
}

// Distance alone decides between the two: a target at 1000 is near enough for a level shot, while
// no target gives the -100 lift and a flaming arrow. Neither takes a random draw, and the arrow
// starts without an owner.
TEST(Morvek2Flight, AnAttacksArrowFliesOrFlamesWithoutATarget) {
    struct Case {
        const char* name;
        int32_t distance;
        bool fire;
        int32_t lift;
    };
    for (const Case& c : std::vector<Case>{{"aimed", 1000, false, 0},
                                           {"no target", std::numeric_limits<int32_t>::min(), true, -100}}) {
        SCOPED_TRACE(c.name);
        random::Random random(77);
        const arrow::Arrow a = arrow::Arrow::launch({1, 2, 3}, {0, 0, 4096}, c.distance, tables(), random);
        EXPECT_EQ(a.flight.position, (Vector3<int32_t>{1, 2, 3}));
        EXPECT_EQ(a.flight.velocity, (Vector3<int32_t>{0, c.lift, 400}));
        EXPECT_EQ(a.flight.gravity, 4);
        EXPECT_EQ(a.flight.speed, 400);
        EXPECT_EQ(a.transform.translation, (Vector3<int32_t>{1, 2, 3}));
        // The fire model and the Flaming phase are separate fields and have to be set together.
        EXPECT_EQ(a.fire_model, c.fire);
        EXPECT_EQ(std::holds_alternative<arrow::phase::Flaming>(a.phase), c.fire);
        EXPECT_EQ(a.owner, std::nullopt);
        EXPECT_EQ(a.launched_by, std::nullopt);
        EXPECT_EQ(random.calls, 0u);
    }
}

// The direction here is 9000 long and is brought to the speed of 400. Without gravity the spear
// keeps flying in a straight line.
TEST(Morvek2Flight, ASpearFliesAtFourHundredAlongItsDirection) {
    const trap::Spear straight = trap::Spear::launch({5, 6, 7}, {0, -9000, 0}, tables());
    EXPECT_EQ(straight.flight.velocity.x, 0);
    EXPECT_EQ(straight.flight.velocity.z, 0);
    // A bound and not an exact value, because the rounding of the tables can leave the length
    // slightly short of 400.
    EXPECT_LT(straight.flight.velocity.y, -390);
    EXPECT_EQ(straight.flight.gravity, 0);
    EXPECT_EQ(straight.flight.speed, 400);
    EXPECT_EQ(straight.age, 0);
    // Straight up it still gets a rotation: its up axis is then z.
    EXPECT_NE(straight.transform.rotation, math::Rotation{});
    // This entry is the y part of the third column, which agrees with facing below: that column
    // holds the negated direction, and minus a direction pointing up is close to +4096.
    EXPECT_GT(straight.transform.rotation[1][2], 4000);
}

// The third column of basis is the axis itself, and the third column of facing is its negative.
// For level axes that makes facing the same rotation with a half turn about y. Straight down, the
// axis is parallel to the up vector, so basis is left with zeros in its other two columns, while
// facing switches to another up vector and stays a full rotation.
TEST(Morvek2Flight, BasisAndFacing) {
    using R = math::Rotation;
    struct Case {
        const char* name;
        Vector3<int32_t> axis;
        int32_t up_y;
        R basis;   // over (0, up_y, 0)
        R facing;
    };
    const Case cases[] = {
        {"along x", {4096, 0, 0}, 4096, R{{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}},
         R{{{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}}}},
        {"along z", {0, 0, 4096}, 4096, R{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}},
         R{{{-4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}}},
        // Straight down the facing's up is (0, 0, -4096), whatever up_y.
        {"straight down", {0, 4096, 0}, 4096, R{{{0, 0, 0}, {0, 0, 4096}, {0, 0, 0}}},
         R{{{-4096, 0, 0}, {0, 0, -4096}, {0, -4096, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basis(c.axis, {0, c.up_y, 0}, tables()), c.basis);
        EXPECT_EQ(facing(c.axis, c.up_y, tables()), c.facing);
    }
}

// The point moves 512 ahead of the given angle and takes the height of the ground there. Angle 0
// faces -z, so 5000 becomes 5000 - 512 = 4488. The caller's point is overwritten with the result.
TEST(Morvek2Flight, SurfaceAhead) {
    const Collision stage = morvek_test::item_stage();
    terrain::Cursor cursor;
    Vector3<int32_t> point{5000, -300, 5000};
    const auto ahead = surface_ahead(point, 0, stage, cursor, tables());
    ASSERT_TRUE(ahead.ok()) << ahead.error();
    EXPECT_EQ(*ahead, (Vector3<int32_t>{5000, 0, 4488}));
    EXPECT_EQ(point, *ahead);
    // A quarter turn faces -x; over the pit there is no height.
    Vector3<int32_t> pit{-5000, -300, 5000};
    // No ground is not an error here: the result is ok with the lowest int32 as its height, so a
    // caller must test for that value before using it.
    EXPECT_EQ(*surface_ahead(pit, 1024, stage, cursor, tables()),
              (Vector3<int32_t>{-5512, std::numeric_limits<int32_t>::min(), 5000}));
}

// Ten flights over the item stage, plain and scaled, over water and walls,
// each advanced once per update on one shared cursor.
struct Flights {
    // Order matters: the first five are plain velocities, and the last five are directions about
    // 4096 long that run() advances as scaled. The diagonal 2896, 0, 2896 has nearly that length
    // too. The ninth has neither speed nor gravity and so hangs in place.
    std::vector<Flight> flights = {
        {{1000, -2000, 5000}, {60, -40, 10}, 4, 400, 0, false},
        {{9000, -1500, 5000}, {120, -10, 0}, 16, 300, 0, false},
        {{15000, -45, 5000}, {0, 50, 0}, 16, 100, 0, false},
        {{18000, -400, 5000}, {300, -5, 0}, 4, 600, 0, false},
        {{2000, -800, 5000}, {-40, 0, 0}, 16, 300, 0, false},
        {{3000, -500, 5000}, {4096, 0, 0}, 16, 700, 0, false},
        {{12000, -900, 6000}, {2896, 0, 2896}, 16, 400, 0, false},
        {{17000, -300, 5000}, {4096, 0, 0}, 16, 900, 0, false},
        {{4000, -1000, 2000}, {0, 0, 4096}, 0, 0, 0, false},
        {{500, -600, 5000}, {-4096, 0, 0}, 16, 200, 0, false},
    };
    terrain::Cursor cursor;
    std::vector<FlightStep> steps;

    void run(const Collision& stage, int updates) {
        // Updates are the outer loop, so the flights take turns on the cursor. Running each flight
        // to its end first would hand the cursor over in another order. Flights that have landed
        // go on being advanced as well.
        for (int u = 0; u < updates; ++u)
            for (size_t i = 0; i < flights.size(); ++i) {
                const auto step = flights[i].advance(i >= 5, stage, cursor, tables());
                // A failed assertion leaves only this function; the calling test carries on with
                // the steps gathered so far.
                ASSERT_TRUE(step.ok()) << step.error();
                steps.push_back(*step);
            }
    }
    // The cursor is encoded along with the flights because later queries start from it. The
    // recorded steps are left out, so a resumed run can be compared by its final state.
    std::vector<uint8_t> bytes() const { return codec::encode(std::pair{flights, cursor}); }
};

TEST(Morvek2Flight, TenFlightsRunTheSameTwiceAndAcrossARestore) {
    const Collision stage = morvek_test::item_stage();
    Flights first, second;
    first.run(stage, 200);
    second.run(stage, 200);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(first.steps, second.steps);
    size_t splashes = 0, landed = 0;
    for (const FlightStep& s : first.steps) {
        splashes += s.splash.has_value();
        landed += s.status == Outcome::Landed;
    }
    // Guards against a run in which nothing happens, since two idle runs would compare equal as
    // well.
    EXPECT_GT(landed, 0u);
    EXPECT_GT(splashes, 0u);

    // Stops halfway, passes the state through its encoded bytes and runs the other 100 updates on
    // a new object. Ending with the same bytes as 200 updates in one go shows that flights and
    // cursor together are all the state a run depends on.
    Flights broken;
    broken.run(stage, 100);
    const auto restored = codec::decode<std::pair<std::vector<Flight>, terrain::Cursor>>(broken.bytes());
    ASSERT_TRUE(restored.ok()) << restored.error();
    Flights resumed;
    resumed.flights = restored->first;
    resumed.cursor = restored->second;
    resumed.run(stage, 100);
    EXPECT_EQ(resumed.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::items
