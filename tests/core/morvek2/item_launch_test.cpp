/*
 * Checks how launched, thrown and set items start, move and end, against numbers worked out by
 * hand or through the same math tables the launchers are given. Where an item needs a world, the
 * test builds a fresh Bench, inserts the item to get a model and a collision slot, then updates it
 * with a context and effects made from that Bench. Item, slot, sounds and alert are read back
 * afterwards, so insertion has to come before an update that takes the model. Directions are fixed
 * point with 4096 as one, and y grows downward, so heights are negative. At the end a mixed table
 * of items is stepped for 300 updates, and encoded states are compared to show that a run repeats
 * and can resume from a save.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "assets/fields.h"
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
    scene::Models models = scene::Models(1);
    collision::Collision slots;
    world::assets::Assets assets;
    effects::Effects pool;
    ai::status::Alert alert;
    random::Random random{7};
    Items table;

    Bench() { assets.combat_rules.alert_raise = {400, 302, 222}; }
    // The tests read models and slots back from the Bench after an update, so a context works on
    // the Bench's own members and must not outlive it.
    ItemContext context() { return {stage, cursor, m(), models, slots, 0}; }
    // The sounds gather in the returned object, while the alert is written through to the Bench.
    // One object kept over several updates therefore holds all their sounds.
    ItemEffects effects() { return {{}, {}, assets, pool, alert, 0, 2}; }
    // Gives the model index the table assigned. A failed insert is recorded without stopping the
    // test, because gtest's ASSERT macros need a void function; the caller then goes on with 0,
    // the root model.
    size_t insert(State state) {
        const auto model = table.insert(std::move(state), models, slots);
        EXPECT_TRUE(model.ok()) << model.error();
        return model.ok() ? *model : 0;
    }
    // A body's slot on a model of its own, touched by `model`'s slot.
    void touch_body(size_t model, uint16_t flags = collision::kBody) {
        // Read before the model is added, so the old size is the new model's index.
        const size_t body = models.size();
        models.emplace_back();
        collision::Slot* s = slots.insert(body).value();
        s->flags = flags;
        // Contacts hold slot indices, which are not model indices, so the body's model has to be
        // looked up first.
        const size_t index = *slots.index(body);
        slots.get_mut(model)->contacts.push_back(index);
    }
};

// Scales a fixed-point direction by a speed. The shift rounds toward minus infinity, so the signs
// are not symmetrical: 4097 * 400 >> 12 is 400, but -4097 * 400 >> 12 is -401.
Vector3<int32_t> times(const Vector3<int32_t>& unit, int32_t speed) {
    return {unit.x * speed >> 12, unit.y * speed >> 12, unit.z * speed >> 12};
}

TEST(Morvek2Launch, BladesAndDarts) {
    const Vector3<int32_t> origin{1000, -900, 5000};
    const Vector3<int16_t> d{300, -40, 400};
    const Vector3<int32_t> unit = m().normalized_components(d);
    const auto shuriken = projectile::Projectile::launch(projectile::Kind::Shuriken, 2, origin, d, m());
    const auto kunai = projectile::Projectile::launch(projectile::Kind::Kunai, 2, origin, d, m());
    // A blade keeps the bare unit vector and its speed apart. The dart below stores the vector
    // already multiplied by 700, with the speed beside it.
    EXPECT_EQ(shuriken.flight, (flight::Flight{origin, unit, 0, 500, 0, false}));
    EXPECT_EQ(kunai.flight, (flight::Flight{origin, unit, 0, 300, 0, false}));
    // The same direction, the model's up turned over for the kunai.
    EXPECT_EQ(shuriken.transform, (math::Matrix{facing(unit, 4096, m()), origin}));
    EXPECT_EQ(kunai.transform, (math::Matrix{facing(unit, -4096, m()), origin}));
    // Without this the two checks above could both pass if facing() ignored the sign of the up
    // value.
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

TEST(Morvek2Launch, ALandedBladeFallsOrRests) {
    struct Case {
        std::string name;
        projectile::Phase phase;
        int32_t y;
        int32_t after;
        projectile::Phase then;
    };
    using projectile::Phase;
    // A fall covers 180 per update: -500 becomes -320, and -100 would become 80 but stops at the
    // floor, 0. A blade at rest that finds no floor under it changes phase and does not move until
    // the next update.
    for (const Case& c : {Case{"falling", Phase::Falling, -500, -320, Phase::Falling},
                          Case{"falling onto its floor", Phase::Falling, -100, 0, Phase::Resting},
                          Case{"resting on its floor", Phase::Resting, 0, 0, Phase::Resting},
                          Case{"its ground gone from under it", Phase::Resting, -500, -500, Phase::Falling}}) {
        SCOPED_TRACE(c.name);
        Bench b;
        projectile::Projectile p =
            projectile::Projectile::launch(projectile::Kind::Kunai, 0, {3000, c.y, kAimOpenLane}, {0, 0, 100}, m());
        // Launch sets the phase to Flying, so the phase under test has to be put in afterwards.
        p.phase = c.phase;
        // The table takes a copy. The update below runs on the local blade and shares just the
        // model and slot with the table's entry.
        const size_t model = b.insert(p);
        ItemContext context = b.context();
        const auto stays = p.settled(model, context);
        ASSERT_TRUE(stays.ok()) << stays.error();
        EXPECT_TRUE(*stays);
        EXPECT_EQ(p.phase, c.then);
        EXPECT_EQ(p.flight.position.y, c.after);
        // The model still shows the height from before the fall step: -500 while the flight is
        // already at -320.
        EXPECT_EQ(b.models[model].local.translation.y, c.phase == Phase::Falling ? c.y : c.after);
    }
}

TEST(Morvek2Launch, Arrows) {
    const Vector3<int32_t> origin{1000, -900, 5000};
    const Vector3<int32_t> unit = m().normalized_components({3000, 0, 4000});
    struct Case {
        std::string name;
        // A plain function pointer, which a lambda converts to only if it captures nothing. That
        // is why the rows repeat the origin and direction as literals.
        arrow::Arrow (*make)(random::Random&);
        Vector3<int32_t> velocity;
        int32_t speed;
        bool flaming;
        std::optional<uint64_t> owner;
        uint16_t flags;
        uint64_t draws;
    };
    // The velocity at speed 400 with no lift, about (240, 0, 320) for this direction.
    const Vector3<int32_t> level = times(unit, 400);
    // The lift cancels gravity over the flight: 5,000 at 400 per update takes 12.5 updates, and
    // with a gravity of 4 the arrow must start upward at 4 * 12.5 / 2 = 25, which is 5000 * 2 /
    // 400. The argument after the distance selects the kind of fire arrow: 2 leaves it unlaunched,
    // 0 aims it exactly, 1 adds spread.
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
             // The smallest int32_t in the distance's place means no target. It must not reach the
             // lift formula, where doubling it would overflow.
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
        // A new generator for every row, so the call count below belongs to this launch alone.
        random::Random random{99};
        const arrow::Arrow a = c.make(random);
        // The number of draws is part of the behaviour: one more or one less would shift each
        // random value taken later from the same generator.
        EXPECT_EQ(random.calls, c.draws);
        // The spread row's velocity depends on the draw, so its empty velocity is just filler. The
        // row is picked by its name; renaming it in one place would compare the arrow against
        // zero.
        if (c.name != "fire arrow with spread") {
            EXPECT_EQ(a.flight.velocity, c.velocity);
        }
        EXPECT_EQ(a.flight.speed, c.speed);
        EXPECT_EQ(a.flight.gravity, 4);
        EXPECT_EQ(a.flight.position, origin);
        EXPECT_EQ(a.transform.translation, origin);
        EXPECT_EQ(a.fire_model, c.flaming);
        EXPECT_EQ(std::holds_alternative<arrow::phase::Flaming>(a.phase), c.flaming);
        EXPECT_EQ(a.owner, c.owner);
        EXPECT_EQ(a.launched_by, c.owner);
        EXPECT_FALSE(a.flame);
        // An unlaunched arrow has zero velocity and so no direction to turn to, which leaves its
        // rotation at identity.
        if (c.speed == 0) {
            EXPECT_EQ(a.transform.rotation, math::kIdentityRotation);
        }
        Bench b;
        const size_t model = b.insert(a);
        const collision::Slot* slot = b.slots.get(model);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->owner, c.owner);
        // The collider follows the phase: the flaming rows expect 0x5049, the plain short shot
        // 0x5056.
        EXPECT_EQ(slot->flags, c.flags);
        EXPECT_EQ(slot->size, (Vector3<int16_t>{400, 200, 400}));
    }
}

TEST(Morvek2Launch, ArrowTurnsAlongItsFlight) {
    // The second velocity points straight down. There the usual up vector, (0, -4096, 0), lies on
    // the line of flight and the two span no frame, so up is taken along z instead, with the sign
    // and size of the flight's y.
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

// The control sink's gun reports, in order.
struct ShotSink {
    // The defaulted comparison lets whole vectors of shots be compared, order and count included.
    struct Shot {
        Vector3<int32_t> position;
        Vector3<int32_t> direction;
        uint8_t kind;
        bool operator==(const Shot&) const = default;
    };
    std::vector<Shot> shots;
    // The one method gun::Report is given to call here; CountingSink below offers the same
    // signature and keeps just a count.
    void gunshot(const Vector3<int32_t>& p, const Vector3<int32_t>& d, uint8_t kind) { shots.push_back({p, d, kind}); }
};

using Shot = ShotSink::Shot;

TEST(Morvek2Gunshot, LaunchAlongTheFloorOrTheView) {
    struct Case {
        std::string name;
        Vector3<int32_t> origin;
        bool aimed;
        int32_t reach;
        Vector3<int32_t> position;
        int32_t distance;
    };
    // The wall's face is at x 9984, 7,680 ahead of the rows that start at 2304. A shot that ends
    // short of it keeps its distance, 16,000 or 7,400, while one stopped by it gets distance 0.
    // The next test shows what that value decides.
    const std::vector<Case> cases = {
        // 16,000 along the table's unit of 4,097.
        {"unaimed and clear", {1000, -500, kAimOpenLane}, false, 0, {1000 + 16003, -500, kAimOpenLane}, 16000},
        {"unaimed into the wall", {2304, -500, kAimWallLane}, false, 0, {9984, -500, kAimWallLane}, 0},
        // 7,400 usable: 28 steps, short of the wall.
        {"aimed and clear", {2304, -500, kAimWallLane}, true, 8000, {2304 + 7401, -500, kAimWallLane}, 7400},
        {"aimed at the wall", {2304, -500, kAimWallLane}, true, 9000, {9984, -500, kAimWallLane}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        const auto shot = gun::Gunshot::launch(4, c.origin, {4000, 0, 0}, c.aimed, c.reach, b.stage, b.cursor, m());
        ASSERT_TRUE(shot.ok()) << shot.error();
        EXPECT_EQ(*shot, (gun::Gunshot{4, c.position, {4097, 0, 0}, c.distance, 0}));
    }
}

TEST(Morvek2Gunshot, StrikesTheGroundOnItsThirdUpdate) {
    for (const bool full_reach : {true, false}) {
        SCOPED_TRACE(full_reach);
        Bench b;
        const Vector3<int32_t> end{17003, -500, kAimOpenLane};
        // Distance 16,000 stands for a shot that met nothing, and 0 for one stopped by the stage.
        // Only the first is carried down to the ground when it strikes.
        gun::Gunshot shot{4, end, {4097, 0, 0}, full_reach ? 16000 : 0, 0};
        const size_t model = b.insert(shot);
        ShotSink sink;
        ItemEffects fx = b.effects();
        for (int update = 0; update < 2; ++update) {
            bool reported = false;
            ItemContext context = b.context();
            const auto stays = shot.advance(model, context, gun::Report<ShotSink>{sink, reported, fx, b.random});
            ASSERT_TRUE(stays.ok()) << stays.error();
            EXPECT_TRUE(*stays);
        }
        // The same effects object served both updates, so this covers the two of them: until its
        // third update the bullet has no visible result.
        EXPECT_TRUE(sink.shots.empty());
        EXPECT_TRUE(fx.sounds.empty());
        bool reported = false;
        ItemContext context = b.context();
        const auto stays = shot.advance(model, context, gun::Report<ShotSink>{sink, reported, fx, b.random});
        ASSERT_TRUE(stays.ok()) << stays.error();
        EXPECT_FALSE(*stays);
        EXPECT_EQ(shot.age, 3);
        // Beyond a full reach the bullet comes down on the floor below.
        const Vector3<int32_t> hit{end.x, full_reach ? 0 : end.y, end.z};
        EXPECT_EQ(shot.position, hit);
        // A stage hit is reported with the direction turned back toward the shooter. A body hit,
        // in the next test, keeps the direction of flight.
        EXPECT_EQ(sink.shots, (std::vector<Shot>{{hit, {-4097, 0, 0}, gun::kStageShot}}));
        EXPECT_EQ(fx.sounds, (std::vector<world::items::SoundRequest>{{hit, 59}}));
        EXPECT_EQ(b.alert.position, hit);
        // A stage hit reports a gunshot but leaves the flag unset; hitting a body is what sets it.
        EXPECT_FALSE(reported);
    }
}

TEST(Morvek2Gunshot, BodiesGiveOneReportAndASoundEach) {
    Bench b;
    const Vector3<int32_t> end{5000, -500, kAimOpenLane};
    // Starting at age 2 makes the next update the third, the one that strikes.
    gun::Gunshot shot{4, end, {4097, 0, 0}, 16000, 2};
    const size_t model = b.insert(shot);
    b.touch_body(model);
    b.touch_body(model, collision::kStriking);  // a weapon: no body
    b.touch_body(model);
    ShotSink sink;
    ItemEffects fx = b.effects();
    // A copy taken before the update, to show that a body hit raises no alert although a ground
    // hit does.
    const ai::status::Alert calm = b.alert;
    bool reported = false;
    ItemContext context = b.context();
    const auto stays = shot.advance(model, context, gun::Report<ShotSink>{sink, reported, fx, b.random});
    ASSERT_TRUE(stays.ok()) << stays.error();
    EXPECT_FALSE(*stays);
    EXPECT_TRUE(reported);
    // Three contacts, one of them a weapon, give a single report but a sound for both bodies.
    // Contacts are settled before the ground probe, so the shot stays at its end point in spite of
    // its full distance.
    EXPECT_EQ(sink.shots, (std::vector<Shot>{{end, {4097, 0, 0}, gun::kBodyShot}}));
    EXPECT_EQ(fx.sounds, (std::vector<world::items::SoundRequest>{{end, 50}, {end, 50}}));
    EXPECT_EQ(b.alert, calm);
    EXPECT_EQ(shot.position, end);  // no ground probe

    // A second shot of the same frame reports nothing more.
    gun::Gunshot again{4, end, {4097, 0, 0}, 16000, 2};
    // The flag, sink and effects carry over from the first shot. The flag holds back the second
    // report, yet the sound is still made: two from before and one now.
    const size_t other = b.insert(again);
    b.touch_body(other);
    const auto more = again.advance(other, context, gun::Report<ShotSink>{sink, reported, fx, b.random});
    ASSERT_TRUE(more.ok()) << more.error();
    EXPECT_EQ(sink.shots.size(), 1u);
    EXPECT_EQ(fx.sounds.size(), 3u);
}

// Builds the hero with the two values Rice::launch branches on or turns by: the action, where
// 0x0310 and 0x0311 are the wall throws, and the yaw that gives the direction of the other throws.
actor::Actor thrower(int16_t action, const Vector3<int32_t>& at, int16_t yaw) {
    actor::Actor a = morvek_test::control_actor(morvek_test::kControlHero, at);
    a.motion.action = action;
    a.rotation.y = yaw;
    return a;
}

TEST(Morvek2Rice, Launches) {
    struct Case {
        std::string name;
        int16_t action;
        Vector3<int32_t> landing;
        Vector3<int32_t> lands;
        Vector3<int32_t> direction;
        int32_t floor;
        bool initialized;
    };
    const Vector3<int32_t> from{1000, 0, kAimOpenLane};
    const auto [s, c] = m().pair(1024);
    // The sideways turn changes x first and then uses the new x for z. Left: x = 1000 - 2000 / 4 =
    // 500, z = 2000 + 500 / 4 = 2125. Right: x = 1500, z = 2000 - 1500 / 4 = 1625. The mirrored
    // point is twice the landing less the thrower: 2 * 1500 - 1000 = 2000. In the last row,
    // halving 35000 puts the mirrored point, not the given one, off the grid.
    const std::vector<Case> cases = {
        // Mirrored beyond the point, 14 degrees aside: (1000 - 500, 2000 + 125).
        {"wall throw, left", 0x0310, {1500, -800, kAimOpenLane + 400}, {2000, -800, kAimOpenLane + 800},
         m().normalized_components({500, 0, 2125}), 0, false},
        {"wall throw, right", 0x0311, {1500, -800, kAimOpenLane + 400}, {2000, -800, kAimOpenLane + 800},
         m().normalized_components({1500, 0, 2000 - 375}), 0, false},
        // The ground found from 500 above: on the block's top.
        {"onto the ledge", 0, {15000, -3400, kAimWallLane}, {15000, -3000, kAimWallLane}, {-s, 0, -c}, -3000, true},
        // Probed from inside the block, whose top lies above: no ground.
        {"inside the block", 0, {15000, -2000, kAimWallLane}, from, {-s, 0, -c}, 0, false},
        // Beyond the grid: it starts at the thrower.
        {"no ground", 0, {15000, -800, 35000}, from, {-s, 0, -c}, 0, false},
        {"wall throw without ground", 0x0310, {1500, -800, 35000 / 2 + kAimOpenLane}, from,
         m().normalized_components({500, 0, 2125}), 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bench b;
        // A copy, because launch rewrites the landing in place: with the mirrored point, the
        // ground height found, or the thrower's position when there is no ground.
        Vector3<int32_t> landing = k.landing;
        const actor::Actor a = thrower(k.action, from, 1024);
        const auto rice = rice::Rice::launch(5, landing, a, {1000, 0, 2000}, b.stage, b.cursor, m());
        ASSERT_TRUE(rice.ok()) << rice.error();
        EXPECT_EQ(landing, k.lands);
        // Without ground the position falls back to the thrower, but the direction is still the
        // one of the throw, turned aside for a wall throw.
        EXPECT_EQ(rice->flight, (flight::Flight{k.lands, k.direction, 0, 200, k.floor, false}));
        EXPECT_EQ(rice->floor_initialized, k.initialized);
        EXPECT_EQ(rice->transform, (math::Matrix{m().rotate_yxz({0, 1024, 0}), k.lands}));
        EXPECT_EQ(rice->rotation, (std::array<int16_t, 3>{0, 1024, 0}));
        EXPECT_EQ(rice->owner, 5u);
        EXPECT_EQ(rice->target, std::nullopt);
    }
}

TEST(Morvek2Rice, NearestOpenStandingActor) {
    const Collision stage = morvek_test::aim_stage();
    const Vector3<int32_t> point{5000, 0, kAimOpenLane};
    auto agent = [](const Vector3<int32_t>& at) {
        ai::runtime::Agent g;
        g.actor = morvek_test::control_actor(morvek_test::kControlGuard, at);
        return g;
    };
    struct Case {
        std::string name;
        std::vector<ai::runtime::Agent> actors;
        std::optional<size_t> chosen;
    };
    // Index 1 is one unit over the height limit of 4,000. Indices 3 and 4 tie at 2,000, and the
    // earlier one must win, so a later actor has to be strictly nearer to replace it.
    std::vector<ai::runtime::Agent> crowd = {
        agent(point),                                 // 0, the thrower
        agent({5000, -4001, kAimOpenLane}),           // 1, too far above
        agent({8000, 0, kAimOpenLane}),               // 2, 3,000 away
        agent({5000, 0, kAimOpenLane + 2000}),        // 3, 2,000 away
        agent({5000, 0, kAimOpenLane - 2000}),        // 4, as near as 3
    };
    std::vector<ai::runtime::Agent> ignored = {agent(point), agent({5100, 0, kAimOpenLane}),
                                               agent({5200, 0, kAimOpenLane}), agent({5300, 0, kAimOpenLane}),
                                               agent({5000, -4000, kAimOpenLane})};
    // One actor has flag 0x8, one is dead and one is hurt. Index 4 stands at exactly 4,000 above,
    // the last height that counts.
    ignored[1].actor.flags |= 0x8;
    ignored[2].actor.state = actor::State::Dead;
    ignored[3].actor.state = actor::State::Hurt;
    const std::vector<Case> cases = {
        {"the nearer, the first of equals", crowd, 3},
        {"4,000 above still counts", ignored, 4},
        {"only the thrower", {agent(point)}, std::nullopt},
        // Beyond the block's face the path is closed: the farther one.
        {"behind the wall",
         {agent({9000, 0, kAimWallLane}), agent({11000, -3000, kAimWallLane}), agent({5000, 0, kAimWallLane})}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terrain::Cursor cursor;
        // The wall row searches from its own point, chosen by the row's name, so the name must
        // match the table. Index 1 is 2,000 away there but behind the block's face; index 2, 4,000
        // away, is in the open.
        const Vector3<int32_t> at = c.name == "behind the wall" ? Vector3<int32_t>{9000, 0, kAimWallLane} : point;
        // The first argument is the thrower's own index, which keeps it from being chosen although
        // it stands at the search point.
        const auto found = rice::nearest(0, at, c.actors, stage, cursor, m());
        ASSERT_TRUE(found.ok()) << found.error();
        EXPECT_EQ(*found, c.chosen);
    }
}

TEST(Morvek2Spear, ThrustsOutWaitsAndComesBack) {
    Bench b;
    const trap::Spear spear = trap::Spear::launch({1000, -500, kAimOpenLane}, {4000, 0, 0}, m());
    const size_t model = b.insert(spear);
    b.touch_body(model);
    b.touch_body(model);
    // This test updates the table's own entry instead of a local copy. Nothing is inserted or
    // removed while the reference is held.
    trap::Spear& live = std::get<trap::Spear>(b.table.entries[0].state);
    ItemEffects fx = b.effects();
    std::vector<int32_t> xs;
    std::vector<bool> stays;
    for (int update = 0; update < 40; ++update) {
        ItemContext context = b.context();
        const auto r = live.advance(model, context, fx, b.random);
        ASSERT_TRUE(r.ok()) << r.error();
        stays.push_back(*r);
        xs.push_back(live.flight.position.x);
        EXPECT_EQ(b.models[model].local, live.transform);
        EXPECT_EQ(live.transform.translation, live.flight.position);
    }
    // The path by update: 5 steps of 400 out to 3000, 30 updates there, 4 steps back to 1400, and
    // a last one that ends the spear without moving it. That is 5 + 30 + 4 + 1 = 40, the length of
    // the loop.
    std::vector<int32_t> expected;
    for (int i = 1; i <= 5; ++i) expected.push_back(1000 + 400 * i);
    expected.insert(expected.end(), 30, 3000);  // the wait, and the turn
    for (int i = 1; i <= 4; ++i) expected.push_back(3000 - 400 * i);
    expected.push_back(1400);
    EXPECT_EQ(xs, expected);
    std::vector<bool> alive(39, true);
    alive.push_back(false);
    EXPECT_EQ(stays, alive);
    // Two bodies struck on the first update, each heard once; never again.
    EXPECT_EQ(fx.sounds, (std::vector<world::items::SoundRequest>{{{1400, -500, kAimOpenLane}, 50},
                                                                  {{1400, -500, kAimOpenLane}, 50}}));
    // The spear frees its own collider on its last update, so a later removal from the table finds
    // the slot already gone.
    EXPECT_EQ(b.slots.get(model), nullptr);
}

TEST(Morvek2Grenade, ExplodesThroughItsCollider) {
    Bench b;
    grenade::Grenade g;
    g.owner = 1;
    g.flight.position = {3000, -200, kAimOpenLane};
    g.phase = projectile::Phase::Resting;
    {
        // Model 9 has no collider. Both calls must fail before they write anything, so the grenade
        // and the slots have to compare equal to their copies.
        grenade::Grenade alone = g;
        const collision::Collision before = b.slots;
        for (const bool lit : {false, true}) {
            const auto r = lit ? alone.ignite(9, b.slots) : alone.explode(9, b.slots);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), "Missing Morvek 2 grenade collider");
            EXPECT_EQ(alone, g);
            EXPECT_EQ(b.slots, before);
        }
    }
    const size_t model = b.insert(g);
    b.slots.get_mut(model)->flags = 0x1006;  // a resting grenade's collider does not strike
    grenade::Grenade lit = g;
    const auto blast = lit.ignite(model, b.slots);
    ASSERT_TRUE(blast.ok()) << blast.error();
    EXPECT_EQ(*blast, (effect::Explosion{1, true, g.flight.position}));
    // Igniting a resting grenade raises 0x4100 in the flags and puts it back to Flying. Exploding
    // it, below, raises just 0x0100 and leaves the phase as it was. Both set the age to 256.
    EXPECT_EQ(b.slots.get(model)->flags, 0x5106);
    EXPECT_EQ(lit.phase, projectile::Phase::Flying);
    EXPECT_EQ(lit.age, 256);

    // Both calls write to the same slot, so the flags are set back before the second one.
    b.slots.get_mut(model)->flags = 0x1006;
    grenade::Grenade thrown = g;
    ASSERT_TRUE(thrown.explode(model, b.slots).ok());
    EXPECT_EQ(b.slots.get(model)->flags, 0x1106);
    EXPECT_EQ(thrown.phase, projectile::Phase::Resting);
    EXPECT_EQ(thrown.age, 256);
}

TEST(Morvek2Powder, BlownAheadOntoTheThrowersFloor) {
    struct Case {
        std::string name;
        Vector3<int32_t> thrower;
        int32_t height;
    };
    const auto [s, c] = m().pair(1024);
    // The powder lands an eighth of a unit vector ahead of the thrower, about 512, at the height
    // of the ground below. Having no ground is a valid result and not an error. The minus applies
    // before the shift, which matters for rounding: -4097 >> 3 is -513, while -(4097 >> 3) is
    // -512.
    for (const Case& k : {Case{"on the block", {15000, -3500, kAimWallLane}, -3000},
                          Case{"on the floor", {3000, -10, kAimOpenLane}, 0},
                          // Under the block's top: no floor, the smallest height.
                          Case{"no ground", {15000, -2000, kAimWallLane}, std::numeric_limits<int32_t>::min()}}) {
        SCOPED_TRACE(k.name);
        Bench b;
        const auto powder = powder::Powder::blow(6, k.thrower, 1024, b.stage, b.cursor, m());
        ASSERT_TRUE(powder.ok()) << powder.error();
        EXPECT_EQ(*powder, (powder::Powder{6, {k.thrower.x + (-s >> 3), k.height, k.thrower.z + (-c >> 3)}, k.height, 0}));
    }
}

// A stage of flying items stepped in table order: a hook thrown at the
// block's ledge and pulling, an unaimed shot, a spear thrust, a shuriken,
// a dart and an arrow. The whole state is saved field by field.
struct Flights {
    Items table;
    scene::Models models = scene::Models(1);
    collision::Collision slots;
    terrain::Cursor cursor;
    random::Random random{11};
    ai::status::Alert alert;
    effects::Effects pool;
    std::vector<world::items::SoundRequest> heard;
    uint32_t shots = 0;

    // Encoding goes by this list. A new member that affects stepping has to be added here, or it
    // would be neither saved nor compared by the replay test.
    MORVEK_FIELDS(table, models, slots, cursor, random, alert, pool, heard, shots)
};

// Refers to the counter in Flights, so the total outlasts the sink, which step() makes anew for
// every shot update.
struct CountingSink {
    uint32_t& shots;
    void gunshot(const Vector3<int32_t>&, const Vector3<int32_t>&, uint8_t) { ++shots; }
};

// Built once and shared by all runs. It does not change between updates, so it is kept out of the
// saved state.
const Collision& flight_stage() {
    static const Collision stage = morvek_test::aim_stage();
    return stage;
}
const world::assets::Assets& flight_assets() {
    static const world::assets::Assets assets = [] {
        world::assets::Assets a;
        a.combat_rules.alert_raise = {400, 302, 222};
        a.resources.math = m();
        return a;
    }();
    return assets;
}

// Used both to launch the hook and in every step, so the hand stays still while the hook pulls.
constexpr Vector3<int32_t> kHookHand{2200, -1000, kAimWallLane};

Flights launched() {
    Flights f;
    const Collision& stage = flight_stage();
    // The order of insertion is the order of stepping, and the last test relies on the hook being
    // entry 0.
    const auto add = [&](State s) { EXPECT_TRUE(f.table.insert(std::move(s), f.models, f.slots).ok()); };
    // The aim has to be updated before the hook is launched, since the launch takes its direction
    // and its locked target from it.
    const auto reticle = f.table.aim.update({{2000, -2000, kAimWallLane}, {10000, -3400, kAimWallLane}, kHookHand,
                                             aim::kAimingMode, true},
                                            stage, f.cursor, m());
    EXPECT_TRUE(reticle.ok() && reticle->has_value() && (*reticle)->locked);
    Vector3<int32_t> up = f.table.aim.direction;
    add(*grapple::Grapple::launch(0, kHookHand, up, f.table.aim, m()));
    add(gun::Gunshot::launch(1, {1000, -500, kAimOpenLane}, {4000, 0, 100}, false, 0, stage, f.cursor, m()).value());
    add(trap::Spear::launch({1000, -500, kAimOpenLane}, {4000, 0, -300}, m()));
    add(projectile::Projectile::launch(projectile::Kind::Shuriken, 0, {1000, -600, kAimOpenLane}, {300, -60, 200}, m()));
    add(dart::Dart::launch(0, {1000, -700, kAimOpenLane}, {400, -20, 100}, m()));
    // At 5,000 the target is far enough for spread, so this launch takes the one random draw the
    // last test counts.
    add(arrow::Arrow::launch({1000, -800, kAimOpenLane}, {400, 0, -100}, 5000, m(), f.random));
    return f;
}

void step(Flights& f) {
    const Collision& stage = flight_stage();
    // The index moves on at the bottom of the loop, and only when the item stays. After a removal
    // the next item has moved into place i, and advancing would skip it.
    for (size_t i = 0; i < f.table.entries.size();) {
        Entry& e = f.table.entries[i];
        const size_t model = size_t(e.model);
        ItemContext context{stage, f.cursor, m(), f.models, f.slots, 0};
        ItemEffects fx{{}, {}, flight_assets(), f.pool, f.alert, 0, 2};
        // Only the shot and the spear can clear this, so the other four items remain in the table
        // to the end.
        bool stays = true;
        std::visit(
            [&](auto& k) {
                using K = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<K, grapple::Grapple>) {
                    k.advance(f.table.aim.target, kHookHand, m());
                } else if constexpr (std::is_same_v<K, gun::Gunshot>) {
                    bool reported = false;
                    CountingSink sink{f.shots};
                    stays = k.advance(model, context, gun::Report<CountingSink>{sink, reported, fx, f.random}).value();
                } else if constexpr (std::is_same_v<K, trap::Spear>) {
                    stays = k.advance(model, context, fx, f.random).value();
                } else if constexpr (std::is_same_v<K, projectile::Projectile>) {
                    if (k.phase == projectile::Phase::Flying) {
                        // Blades pass true and hold a unit vector as velocity; arrow and dart pass
                        // false and hold a velocity already scaled by speed. The update that ends
                        // the flight just changes the phase, and falling starts on the next one.
                        if (k.flight.advance(true, stage, f.cursor, m()).value().status != flight::Outcome::Flying)
                            k.phase = projectile::Phase::Falling;
                    } else {
                        EXPECT_TRUE(k.settled(model, context).ok());
                    }
                } else if constexpr (std::is_same_v<K, arrow::Arrow>) {
                    EXPECT_TRUE(k.flight.advance(false, stage, f.cursor, m()).ok());
                    // Turned after the move, so that the rotation follows the velocity the move
                    // left behind.
                    k.orient(m());
                } else if constexpr (std::is_same_v<K, dart::Dart>) {
                    EXPECT_TRUE(k.flight.advance(false, stage, f.cursor, m()).ok());
                }
            },
            e.state);
        // The effects object lives for one item's update, so its sounds are taken over here,
        // before the item may be removed.
        f.heard.insert(f.heard.end(), fx.sounds.begin(), fx.sounds.end());
        if (stays)
            ++i;
        else
            f.table.remove(i, f.slots);
    }
}

TEST(Morvek2ItemFlights, RunsReplayAndResumeExactly) {
    namespace codec = morvek_assets::codec;
    Flights first = launched();
    Flights second = launched();
    EXPECT_EQ(first.random.calls, 1u);  // the arrow's spread
    for (int update = 0; update < 300; ++update) {
        step(first);
        step(second);
    }
    // Two separate runs must encode alike, which would fail if stepping depended on addresses, on
    // leftover static state or on an unseeded draw.
    EXPECT_EQ(codec::encode(first), codec::encode(second));
    // The shot and the spear are gone, the hook pulled its way up and let go.
    ASSERT_EQ(first.table.entries.size(), 4u);
    const auto& hook = std::get<grapple::Grapple>(first.table.entries[0].state);
    EXPECT_EQ(hook.state, grapple::State::Released);
    // Up is negative, so the hook's origin has risen by more than 1,000 from the hand.
    EXPECT_LT(hook.origin.y, kHookHand.y - 1000);
    EXPECT_EQ(first.heard.back().second, 59);  // the shot on the ground
    EXPECT_EQ(first.shots, 1u);

    Flights resumed = launched();
    for (int update = 0; update < 150; ++update) step(resumed);
    // Saved halfway and decoded into a new object, which then runs the other 150 updates. Anything
    // lost in the save shows up as a difference from the unbroken run.
    Flights restored = codec::decode<Flights>(codec::encode(resumed)).value();
    for (int update = 150; update < 300; ++update) step(restored);
    EXPECT_EQ(codec::encode(restored), codec::encode(first));
}

}  // namespace
}  // namespace morvek_core::morvek2::items::launches
