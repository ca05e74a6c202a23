/*
 * Runs placed, scattered and dropped items through their own place and advance calls on the
 * fixture's small scene of floor, water, wall and pit. A test registers colliders and contacts,
 * calls advance once per update, and reads an error, true while the item lives or false once it is
 * gone. Sounds and blasts are not acted on by the items but collected in the effects object passed
 * to them. One test compares the collider rows with what insertion registers, and another advances
 * many kinds together to show that a run repeats exactly, also across an encode and decode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/caltrop.h"
#include "core/morvek2/items/cloud.h"
#include "core/morvek2/items/fire.h"
#include "core/morvek2/items/invisibility.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/items/marker.h"
#include "core/morvek2/items/mine.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/items/resurrection.h"
#include "core/morvek2/items/sleep_bomb.h"
#include "core/morvek2/items/smoke.h"
#include "core/morvek2/items/teleport.h"
#include "assets/codec.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/world/item_effects.h"
#include "core/random.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::items {
namespace {

using math::Vector3;
using morvek_test::PlacedScene;
using world::items::BlastSpawn;
using world::items::ItemEffect;
namespace fx = world::items::effect;
using world::items::SoundRequest;

// The floor a fire breath reports when there is no ground under its thrower.
constexpr int32_t kNoGround = std::numeric_limits<int32_t>::min();
// Yaws whose 512 ahead is an exact step along an axis.
constexpr int16_t kYawPlusX = -1024;
// Yaw counts 4096 to a full turn, so 512 is 45 degrees. Yaw 0 faces -z, and a quarter turn of
// -1024 faces +x.
constexpr int16_t kYawMinusZ = 0;

const math::Math& placed_math() { return morvek_test::synthetic_math(); }

// ---- Placement -------------------------------------------------------------

TEST(Morvek2PlacedMine, PlacedOnGroundOrRefusedWithSoundSix) {
    // Placing first moves the point 512 along the yaw and hands the move back through the
    // argument, even when no mine results. Heights grow downward: from -300 a placed mine drops to
    // 0, while a refused one leaves the height as it was.
    struct Case {
        std::string name;
        Vector3<int32_t> point;
        Vector3<int32_t> moved;
        std::optional<int32_t> floor;  // none: no mine
    };
    // For the wall rows the probe starts at -4500 - 1000 = -5500, above the top at -5000, and
    // finds it. From -3900 it starts at -4900, already below the top, and finds nothing to stand
    // on.
    const std::vector<Case> cases = {
        {"on the floor", {5000, -300, 5000}, {5512, 0, 5000}, 0},
        {"on the water", {15000, -300, 5000}, {15512, -300, 5000}, std::nullopt},
        {"off the map", {-5000, -300, 5000}, {-4488, -300, 5000}, std::nullopt},
        // The probe starts 1000 above: a wall top 500 above the point counts.
        {"under a wall top in reach", {25000, -4500, 5000}, {25512, -5000, 5000}, -5000},
        {"under a wall top out of reach", {25000, -3900, 5000}, {25512, -3900, 5000}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        Vector3<int32_t> point = c.point;
        std::optional<ItemEffect> slot;
        const auto mine = mine::Mine::place(2, kYawPlusX, point, p.stage, p.cursor, placed_math(), slot);
        ASSERT_TRUE(mine.ok()) << mine.error();
        EXPECT_EQ(point, c.moved);
        if (c.floor) {
            ASSERT_TRUE(mine->has_value());
            EXPECT_EQ(**mine, (mine::Mine{2, math::Matrix{math::kIdentityRotation, c.moved}, *c.floor, 0}));
            EXPECT_FALSE(slot);
        } else {
            EXPECT_FALSE(mine->has_value());
            // A refusal is not an error: the result is ok but empty, and the effect slot carries
            // sound 6 at the moved point.
            EXPECT_EQ(slot, (std::optional<ItemEffect>{fx::Sound{6, c.moved}}));
        }
    }
}

// ---- Mines -----------------------------------------------------------------

constexpr size_t kMineModel = 3;
constexpr size_t kOtherModel = 6;

mine::Mine armed_mine(const Vector3<int32_t>& at) {
    // The floor equals the mine's own height, so it starts out resting, and age 0 means it has not
    // gone off.
    return {1, math::Matrix{math::kIdentityRotation, at}, at.y, 0};
}

TEST(Morvek2PlacedMine, WhatSetsItOff) {
    struct Case {
        uint16_t flags;
        bool explodes;
    };
    // Read as bits, 0x2000 sets the mine off by itself, while fire (0x0100) or a blade (0x0040)
    // counts only together with 0x4000. So 0x4100 explodes it, but 0x0140 and a bare 0x4000 do
    // not.
    const std::vector<Case> cases = {
        {0x2000, true},   // a body
        {0x4100, true},   // striking fire
        {0x4040, true},   // a striking blade
        {0x0140, false},  // fire and blade, not striking
        {0x4000, false},  // striking, neither
        {0x1004, false},  // a resting object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PlacedScene p;
        p.collider(kMineModel, 0x5007);
        // Contacts are slot indices as returned by collider(), not model numbers, so the other
        // collider must be registered before it can be listed.
        p.touch(kMineModel, {p.collider(kOtherModel, c.flags)});
        mine::Mine m = armed_mine({5000, 0, 5000});
        auto effects = p.effects();
        const auto alive = m.advance(kMineModel, p.context(), effects, p.random);
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_TRUE(*alive);
        EXPECT_EQ(m.age, c.explodes ? 1 : 0);
        // Exploding adds 0x0100 to the mine's 0x5007. Together with the 0x4000 already there, this
        // makes the pair of bits that the striking fire row uses.
        EXPECT_EQ(p.slots.get(kMineModel)->flags, c.explodes ? 0x5107 : 0x5007);
        // The explosion's own sound comes with it.
        EXPECT_EQ(effects.sounds.size(), c.explodes ? 1u : 0u);
    }
}

TEST(Morvek2PlacedMine, ExplodesOnceThenGrowsFourUpdatesAndGoes) {
    PlacedScene p;
    p.collider(kMineModel, 0x5007);
    const size_t body = p.collider(kOtherModel, 0x2000);
    mine::Mine m = armed_mine({5000, 0, 5000});
    std::vector<int16_t> sizes;
    std::vector<bool> verdicts;
    size_t explosions = 0;
    for (int update = 0; update < 5; ++update) {
        // The contact is there on every update, so a single explosion in total shows that contacts
        // no longer matter once the age has left 0.
        p.touch(kMineModel, {body});  // the body stays on it throughout
        auto effects = p.effects();
        const auto alive = m.advance(kMineModel, p.context(), effects, p.random);
        ASSERT_TRUE(alive.ok()) << alive.error();
        verdicts.push_back(*alive);
        sizes.push_back(p.slots.get(kMineModel)->size.x);
        explosions += effects.sounds.size();
    }
    EXPECT_EQ(explosions, 1u);
    // The first update only sets the age to 1. After that the size is 1000 times age - 1, so age 5
    // gives 4000, and that same update returns false.
    EXPECT_EQ(sizes, (std::vector<int16_t>{0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(verdicts, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(p.slots.get(kMineModel)->size, (Vector3<int16_t>{4000, 4000, 4000}));
    EXPECT_EQ(m.age, 5);
}

TEST(Morvek2PlacedMine, FollowsItsGroundAndGoesOnWater) {
    struct Case {
        std::string name;
        Vector3<int32_t> at;
        int32_t height;
        bool alive;
    };
    const std::vector<Case> cases = {
        {"dropped onto the floor", {5000, -250, 5000}, 0, true},
        {"on water", {15000, 0, 5000}, 0, false},
        {"off the map keeps its height", {-5000, -250, 5000}, -250, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        p.collider(kMineModel, 0x5007);
        mine::Mine m = armed_mine(c.at);
        // A floor that matches no ground in these rows, so the test can tell a floor that was
        // written from one left alone.
        m.floor = 777;
        auto effects = p.effects();
        const auto alive = m.advance(kMineModel, p.context(), effects, p.random);
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_EQ(*alive, c.alive);
        EXPECT_EQ(m.transform.translation.y, c.height);
        // The height -250 singles out the row off the map, where no ground was found and both
        // height and floor stay as they were.
        EXPECT_EQ(m.floor, c.height == -250 ? 777 : c.height);
        // The model receives the mine's new matrix even on the update that ends it on water.
        EXPECT_EQ(p.models[kMineModel].local, m.transform);
        EXPECT_EQ(p.models[kMineModel].tick, 0u);
    }
}

TEST(Morvek2PlacedMine, WithoutItsColliderOrModel) {
    PlacedScene p;
    mine::Mine m = armed_mine({5000, 0, 5000});
    auto effects = p.effects();
    EXPECT_EQ(m.advance(kMineModel, p.context(), effects, p.random).error(), "Missing Morvek 2 mine collider");
    // A nonzero age takes the growing path instead of the contact check. That path also needs the
    // collider and must fail before counting, so the age stays 2.
    m.age = 2;
    EXPECT_EQ(m.advance(kMineModel, p.context(), effects, p.random).error(), "Missing Morvek 2 mine collider");
    EXPECT_EQ(m.age, 2);
    // Model 99 has no collider either, yet the message names the model, so the model is looked up
    // first.
    EXPECT_EQ(m.advance(99, p.context(), effects, p.random).error(), "Missing Morvek 2 item model");
}

// ---- Markers ---------------------------------------------------------------

TEST(Morvek2PlacedMarker, StandsOnGroundThatIsNotWater) {
    // Unlike a mine, a marker is made even where there is no ground to stand on. It then simply
    // has no floor and stays at the height it was given.
    struct Case {
        std::string name;
        Vector3<int32_t> point;
        Vector3<int32_t> moved;
        std::optional<int32_t> floor;
    };
    const std::vector<Case> cases = {
        {"on the floor", {5000, -300, 5000}, {5512, 0, 5000}, 0},
        {"on the water", {15000, -300, 5000}, {15512, -300, 5000}, std::nullopt},
        {"off the map", {-5000, -300, 5000}, {-4488, -300, 5000}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        Vector3<int32_t> point = c.point;
        const auto marker = marker::Marker::place(2, 4, point, kYawPlusX, p.stage, p.cursor, placed_math());
        ASSERT_TRUE(marker.ok()) << marker.error();
        EXPECT_EQ(point, c.moved);
        EXPECT_EQ(*marker, (marker::Marker{2, 4, c.moved, c.floor}));
        // Only a marker standing on ground can be touched.
        Items table;
        ASSERT_TRUE(table.insert(*marker, p.models, p.slots).ok());
        EXPECT_EQ(p.slots.get(table.entries[0].model) != nullptr, c.floor.has_value());
    }
}

TEST(Morvek2PlacedMarker, FindsItsGroundLaterAndGoesOnWater) {
    PlacedScene p;
    // Starts without a floor, as one placed off the ground would, so the first advance has to look
    // for it: it finds 0, drops the marker by 250 and stores the floor.
    marker::Marker m{2, 1, {5000, -250, 5000}, std::nullopt};
    auto alive = m.advance(4, p.context());
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_EQ(m, (marker::Marker{2, 1, {5000, 0, 5000}, 0}));
    EXPECT_EQ(p.models[4].local, (math::Matrix{math::kIdentityRotation, {5000, 0, 5000}}));

    marker::Marker wet{2, 1, {15000, 0, 5000}, std::nullopt};
    alive = wet.advance(4, p.context());
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_FALSE(*alive);
    EXPECT_EQ(wet.advance(99, p.context()).error(), "Missing Morvek 2 item model");
}

// ---- Caltrops --------------------------------------------------------------

actor::Actor caltrop_thrower(int16_t action, int16_t yaw) {
    actor::Actor a;
    a.motion.action = action;
    a.position = {5000, -300, 5000};
    a.rotation.y = yaw;
    return a;
}

// The thrower's action here is not one of the two wall actions, so the fan follows the yaw and the
// aim argument, all zero, plays no part.
TEST(Morvek2PlacedCaltrop, FourDrawsFannedBehindTheThrower) {
    random::Random random{77};
    // A copy in the same state, so drawing from it later gives the same numbers that scatter used,
    // in the same order.
    random::Random replay = random;
    const auto caltrops = caltrop::Caltrop::scatter(5, {5100, -300, 5000}, caltrop_thrower(0x0100, 0), {0, 0, 0},
                                                    placed_math(), random);
    EXPECT_EQ(random.calls, replay.calls + 4);
    for (const caltrop::Caltrop& c : caltrops) {
        // The low byte gives 0 to 255, so speeds run from 52 to 307. One draw per caltrop accounts
        // for the four calls counted above.
        const int32_t speed = (replay.next() & 0xFF) + 52;
        EXPECT_EQ(c.flight.speed, speed);
        EXPECT_GE(speed, 52);
        EXPECT_LE(speed, 307);
        EXPECT_EQ(c.owner, (std::optional<uint64_t>{5}));
        EXPECT_EQ(c.flight.position, (Vector3<int32_t>{5100, -300, 5000}));
        EXPECT_EQ(c.flight.gravity, 16);
        EXPECT_EQ(c.flight.velocity.y, 0);
        // Yaw 0 faces -z: all four fly toward +z.
        EXPECT_GT(c.flight.velocity.z, 0);
        EXPECT_FALSE(c.settled);
    }
    // Yaw - 512, - 256, 0, + 256: 45 and 22.5 degrees to -x, straight, 22.5 to +x.
    EXPECT_NEAR(caltrops[0].flight.velocity.x, -caltrops[0].flight.velocity.z, 1);
    EXPECT_LT(caltrops[1].flight.velocity.x, 0);
    // The third caltrop gets no turn, so its whole speed goes along z and can be compared exactly.
    // The first, at 45 degrees, is allowed 1 for rounding.
    EXPECT_EQ(caltrops[2].flight.velocity, (Vector3<int32_t>{0, 0, caltrops[2].flight.speed}));
    EXPECT_GT(caltrops[3].flight.velocity.x, 0);
}

// The expected directions are scaled to length 4096. For k = 1, (4096, 1024) has length 4222,
// which gives 3973.6 and 993.4; k = 3 gives 3276.8 and 2457.6.
TEST(Morvek2PlacedCaltrop, AgainstAWallTurnAwayFromTheAim) {
    // Aim (4096, 0, 0): r = 0, q = 1024; the directions (4096, 0, ±k·1024)
    // normalised: z/x = 0, 1/4, 1/2, 3/4.
    const std::vector<std::pair<double, double>> units = {
        {4096, 0}, {3973.6, 993.4}, {3663.5, 1831.8}, {3276.8, 2457.6}};
    for (const int16_t action : {int16_t(0x0310), int16_t(0x0311)}) {
        SCOPED_TRACE(action);
        random::Random random{5};
        const auto caltrops = caltrop::Caltrop::scatter(
            5, {5400, -300, 5000}, caltrop_thrower(action, 0), {4096, 0, 0}, placed_math(), random);
        // The two actions are mirror images: 0x0310 spreads the fan toward +z and 0x0311 toward
        // -z. The first caltrop flies straight along x in both.
        const double side = action == 0x0310 ? 1.0 : -1.0;
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // The start point lies as far past the given point as that point is from the thrower:
            // 5400 + (5400 - 5000) = 5800.
            const caltrop::Caltrop& c = caltrops[k];
            // Mirrored off the thrower at 5000.
            EXPECT_EQ(c.flight.position, (Vector3<int32_t>{5800, -300, 5000}));
            EXPECT_NEAR(c.flight.velocity.x, units[k].first * c.flight.speed / 4096, 1.5);
            EXPECT_NEAR(c.flight.velocity.z, side * units[k].second * c.flight.speed / 4096, 1.5);
            EXPECT_EQ(c.flight.velocity.y, 0);
        }
    }
}

constexpr size_t kCaltropModel = 2;

// After position and velocity, the flight's fields are gravity 16, speed 100, floor 0 and not
// submerged. It has an owner and is unsettled, so advance will move it.
caltrop::Caltrop falling_caltrop(const Vector3<int32_t>& at, const Vector3<int32_t>& velocity) {
    return {5, flight::Flight{at, velocity, 16, 100, 0, false}, false};
}

TEST(Morvek2PlacedCaltrop, LandsWithSoundAndLosesItsOwner) {
    PlacedScene p;
    p.collider(kCaltropModel, 0x5005);
    // The scene helper leaves the slot without an owner, so it is set here; landing must clear the
    // owner both in the record and on the collider.
    p.slots.get_mut(kCaltropModel)->owner = 5;
    // Only 20 above the floor and falling at 40, it passes the ground on the first update and is
    // set exactly on 0.
    caltrop::Caltrop c = falling_caltrop({5000, -20, 5000}, {0, 40, 0});
    auto effects = p.effects();
    const auto alive = c.advance(kCaltropModel, p.context(), effects, p.random);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_TRUE(*alive);
    EXPECT_TRUE(c.settled);
    EXPECT_FALSE(c.owner);
    EXPECT_FALSE(p.slots.get(kCaltropModel)->owner);
    EXPECT_EQ(effects.sounds, (std::vector<SoundRequest>{{{5000, 0, 5000}, 53}}));
    EXPECT_EQ(p.models[kCaltropModel].local, (math::Matrix{math::kIdentityRotation, {5000, 0, 5000}}));

    // Settled, it flies no more.
    const flight::Flight resting = c.flight;
    auto again = p.effects();
    ASSERT_TRUE(*c.advance(kCaltropModel, p.context(), again, p.random));
    EXPECT_EQ(c.flight, resting);
    EXPECT_TRUE(again.sounds.empty());

    caltrop::Caltrop lone = falling_caltrop({5000, -20, 5000}, {0, 40, 0});
    auto none = p.effects();
    // Without a collider the landing fails before the sound is requested or the owner dropped,
    // which the next two checks confirm.
    EXPECT_EQ(lone.advance(7, p.context(), none, p.random).error(), "Missing Morvek 2 caltrop collider");
    EXPECT_TRUE(none.sounds.empty());
    EXPECT_TRUE(lone.owner);
}

TEST(Morvek2PlacedCaltrop, IntoWaterSplashesOnceAndSinksToTheBed) {
    PlacedScene p;
    p.collider(kCaltropModel, 0x5005);
    // Falling 50 from a height of 45, it crosses the water surface at 0 on its first update and
    // goes on down to the bed.
    caltrop::Caltrop c = falling_caltrop({15000, -45, 5000}, {0, 50, 0});
    // The splash is the only effect on the way.
    size_t splashes = 0;
    // The limit of ten updates turns a caltrop that never settles into a failed check below
    // instead of an endless loop.
    for (int update = 0; update < 10 && !c.settled; ++update) {
        const size_t before = p.pool.effects.size();
        auto effects = p.effects();
        ASSERT_TRUE(*c.advance(kCaltropModel, p.context(), effects, p.random));
        // Counts the updates on which the pool changed size, so a second splash on a later update
        // would make it 2.
        splashes += p.pool.effects.size() != before;
    }
    EXPECT_EQ(splashes, 1u);
    EXPECT_TRUE(c.settled);
    EXPECT_EQ(c.flight.position.y, morvek_test::kItemBed);
}

TEST(Morvek2PlacedCaltrop, LostBeyondTheWorld) {
    PlacedScene p;
    p.collider(kCaltropModel, 0x5005);
    // It starts 16 short of 2^24, so a step of 100 carries it past. The result is a plain false,
    // not an error: the item is gone.
    caltrop::Caltrop c = falling_caltrop({16777200, -300, 5000}, {100, 0, 0});
    c.flight.speed = 0;
    auto effects = p.effects();
    const auto alive = c.advance(kCaltropModel, p.context(), effects, p.random);
    ASSERT_TRUE(alive.ok()) << alive.error();
    EXPECT_FALSE(*alive);
}

TEST(Morvek2PlacedCaltrop, WhatItsContactsDo) {
    struct Case {
        std::string name;
        std::vector<uint16_t> others;
        bool extra_out_of_table;
        std::optional<bool> alive;  // none: the message
        int32_t speed;
    };
    // Contacts are handled in the order listed. In the fourth row the object has already zeroed
    // the speed when the body takes the caltrop, so both results show.
    const std::vector<Case> cases = {
        {"a body takes it", {0x2000}, false, false, 100},
        {"an object stops it", {0x1004}, false, true, 0},
        {"a passable collider does not", {0x1200}, false, true, 100},
        {"an object, then a body", {0x1004, 0x2000}, false, false, 0},
        {"outside the table", {}, true, std::nullopt, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        p.collider(kCaltropModel, 0x5005);
        std::vector<size_t> contacts;
        // Models from 10 up stay clear of the caltrop's own model 2.
        for (size_t i = 0; i < c.others.size(); ++i) contacts.push_back(p.collider(10 + i, c.others[i]));
        // An index beyond the slots in use, so the contact cannot be resolved and advance has to
        // report it.
        if (c.extra_out_of_table) contacts.push_back(p.slots.count + 3);
        p.touch(kCaltropModel, contacts);
        // Settled, motionless and without an owner, so any change after the update comes from the
        // contacts and not from flight.
        caltrop::Caltrop resting{std::nullopt, flight::Flight{{5000, 0, 5000}, {0, 0, 0}, 0, 100, 0, false}, true};
        auto effects = p.effects();
        const auto alive = resting.advance(kCaltropModel, p.context(), effects, p.random);
        if (c.alive) {
            ASSERT_TRUE(alive.ok()) << alive.error();
            EXPECT_EQ(*alive, *c.alive);
        } else {
            EXPECT_EQ(alive.error(), "Missing Morvek 2 caltrop contact");
        }
        EXPECT_EQ(resting.flight.speed, c.speed);
    }
}

// ---- Smoke -----------------------------------------------------------------

TEST(Morvek2PlacedSmoke, BurstsOnGroundAheadOrAtThePoint) {
    struct Case {
        std::string name;
        Vector3<int32_t> point;
        int16_t yaw;
        std::optional<Vector3<int32_t>> at;  // none: no smoke
        bool submerged;
    };
    // The first try lies 1536 ahead, so 5000 becomes 6536. If there is no ground to use there, the
    // point itself is tried: yaw 1024 leads from 1000 to -536 over the pit, and the smoke comes
    // back to 1000.
    const std::vector<Case> cases = {
        {"on the floor ahead", {5000, -300, 5000}, kYawPlusX, Vector3<int32_t>{6536, 0, 5000}, false},
        {"on the water ahead", {14000, -300, 5000}, kYawPlusX, Vector3<int32_t>{15536, 0, 5000}, true},
        // Under the wall ahead: back to the point, here on the water.
        {"at a wall, back on the water", {19000, -300, 5000}, kYawPlusX, Vector3<int32_t>{19000, 0, 5000}, true},
        {"at the pit, back on the floor", {1000, -300, 5000}, 1024, Vector3<int32_t>{1000, 0, 5000}, false},
        {"no ground either way", {-5000, -300, 5000}, kYawPlusX, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        const auto smoke = smoke::Smoke::place(6, c.yaw, c.point, p.stage, p.cursor, placed_math());
        ASSERT_TRUE(smoke.ok()) << smoke.error();
        if (!c.at) {
            EXPECT_FALSE(smoke->has_value());
            continue;
        }
        ASSERT_TRUE(smoke->has_value());
        const smoke::Smoke& made = **smoke;
        // Placed smoke has no speed and starts at age 1, so it is already burst and its collider
        // row is that of burst smoke, not thrown smoke.
        EXPECT_EQ(made, (smoke::Smoke{6, flight::Flight{*c.at, {0, 0, 0}, 16, 0, c.at->y, c.submerged},
                                      math::Matrix{math::kIdentityRotation, *c.at}, 1}));
    }
}

// ---- Resurrection ----------------------------------------------------------

using resurrection::Resurrection;
using resurrection::ResurrectionStep;
using resurrection::ReturnPoint;

// A leaf 600 above its floor at 0, rocking to + from 341.
Resurrection rising_leaf(std::optional<uint64_t> attacker) {
    // The age is left at its default, which the tests treat as the start of the rise. An age of -1
    // marks the closing countdown, and tests that need it set it themselves.
    Resurrection r;
    r.owner = 0;
    r.attacker = attacker;
    r.rotation = {0, 512, 341};
    // The matrix must agree with the stored angles, because the rise keeps the two in step and the
    // test compares them after every update.
    r.transform = {placed_math().rotate_yxz(r.rotation), {5000, -600, 5000}};
    r.roll_step = 45;
    r.floor = 0;
    return r;
}

actor::Actor fallen_owner() {
    actor::Actor a;
    // Half of 101 is 50 in whole numbers, so a health of 3 has to be raised to 50. The odd maximum
    // also pins the rounding.
    a.health = 3;
    a.max_health = 101;
    a.position = {1, 2, 3};
    return a;
}

TEST(Morvek2PlacedResurrection, SinksRocksSmokesAndFadesOverItsRise) {
    Resurrection leaf = rising_leaf(std::nullopt);
    actor::Actor owner = fallen_owner();
    // The number after the position is `ticks` and the last one is `wait`. The wait starts at 9 so
    // that its reset to 0 by the end can be seen.
    ReturnPoint point{{7000, -10, 7000}, 0, 9};
    random::Random random{3};
    std::vector<int32_t> heights;
    std::vector<int16_t> rolls;
    std::vector<int> fades;  // -1: none
    std::optional<size_t> smoke_at;
    std::optional<size_t> finished_at;
    for (size_t update = 1; update <= 109; ++update) {
        const ResurrectionStep step = leaf.advance(owner, point, false, placed_math(), random);
        heights.push_back(leaf.transform.translation.y);
        rolls.push_back(leaf.rotation.z);
        fades.push_back(step.fade ? int(*step.fade) : -1);
        EXPECT_EQ(leaf.transform.rotation, placed_math().rotate_yxz(leaf.rotation));
        EXPECT_TRUE(step.alive);
        EXPECT_FALSE(step.voice);
        if (step.spawn) {
            EXPECT_FALSE(smoke_at);
            smoke_at = update;
            // By the fifteenth update the leaf has been on its floor at 0 for some time, so the
            // smoke appears 500 above it.
            EXPECT_EQ(*step.spawn, (Vector3<int32_t>{5000, -500, 5000}));
        }
        if (step.finished) finished_at = update;
        // Held at the return point with half its health at least.
        EXPECT_EQ(owner.position, point.position);
        EXPECT_EQ(owner.health, 50);
    }
    // 60 an update until 60 above the floor, then on it.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(heights[i], -540 + 60 * int32_t(i)) << i;
    EXPECT_EQ(heights[9], 0);
    EXPECT_EQ(heights.back(), 0);
    // Rocking from the tenth update in steps of 45 until |roll| reaches 796.
    EXPECT_EQ(rolls[8], 341);
    for (size_t i = 9; i < 20; ++i) EXPECT_EQ(rolls[i], 341 + 45 * int16_t(i - 8)) << i;
    // The nineteenth update reaches 791, still short of 796, so one more step of 45 is taken and
    // the roll stops at 836.
    EXPECT_EQ(rolls[19], 836);
    EXPECT_EQ(rolls.back(), 836);
    EXPECT_EQ(smoke_at, (std::optional<size_t>{15}));
    EXPECT_EQ(fades[44], -1);
    // The fade is 4 times the updates past 45: 4 on update 46 and 252 on update 108. Update 109
    // would give 256, is held to 255 and finishes the rise.
    EXPECT_EQ(fades[45], 4);    // update 46
    EXPECT_EQ(fades[107], 252); // update 108
    EXPECT_EQ(finished_at, (std::optional<size_t>{109}));
    EXPECT_EQ(fades[108], 255);
    EXPECT_EQ(leaf.age, -1);
    EXPECT_EQ(point.wait, 0);
    // Without an attacker there is no voice to decide on, so nothing is drawn. Other users of the
    // same random sequence would notice an extra draw.
    EXPECT_EQ(random.calls, 0u);
}

TEST(Morvek2PlacedResurrection, CountdownWaitsForTheTransitionThenFadesBack) {
    Resurrection leaf = rising_leaf(std::nullopt);
    leaf.age = -1;
    actor::Actor owner = fallen_owner();
    ReturnPoint point{{7000, -10, 7000}, 40, 0};
    random::Random random{3};
    // While the third argument is false the leaf stays fully faded: thirty updates move neither
    // its age nor the wait.
    for (int i = 0; i < 30; ++i) {
        const ResurrectionStep step = leaf.advance(owner, point, false, placed_math(), random);
        EXPECT_EQ(step, (ResurrectionStep{std::nullopt, std::nullopt, 255, true, false}));
    }
    EXPECT_EQ(leaf.age, -1);
    EXPECT_EQ(point.wait, 0);

    std::vector<int> fades;
    std::vector<bool> alive;
    for (int i = 0; i < 60 && (alive.empty() || alive.back()); ++i) {
        // Cleared before each update, so a position equal to the return point afterwards can only
        // have been written by this advance.
        owner.position = {};
        const ResurrectionStep step = leaf.advance(owner, point, true, placed_math(), random);
        // Held until the countdown reaches 15.
        EXPECT_EQ(owner.position == point.position, point.wait < 15) << i;
        fades.push_back(*step.fade);
        alive.push_back(step.alive);
    }
    // Fourteen updates at 255, then 4·age + 255 for age -1, -3, ... -65.
    ASSERT_EQ(fades.size(), 14u + 33u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(fades[i], 255);
    for (size_t i = 14; i < fades.size(); ++i) {
        const int age = -1 - 2 * int(i - 14);
        EXPECT_EQ(fades[i], std::clamp(4 * age + 255, 0, 255)) << i;
        EXPECT_EQ(alive[i], age >= -63) << i;
    }
    EXPECT_EQ(point.ticks, 0u);
    // The age is lowered after it has been used, so the last update worked with -65 and left -67.
    EXPECT_EQ(leaf.age, -67);
    EXPECT_EQ(random.calls, 0u);
}

TEST(Morvek2PlacedResurrection, AttackerHeardOnEverySixteenthUpdateOneInFour) {
    for (const bool heard : {true, false}) {
        SCOPED_TRACE(heard);
        Resurrection leaf = rising_leaf(7);
        actor::Actor owner = fallen_owner();
        ReturnPoint point{{7000, -10, 7000}, 0, 0};
        // Picks a seed whose first draw gives the wanted answer and whose second gives the
        // opposite. With draws on updates 16 and 32, the voice is heard once in either run, at a
        // different time.
        random::Random random{morvek_test::seed_where({morvek_test::draw::quarter(heard), morvek_test::draw::quarter(!heard)})};
        std::vector<size_t> voices;
        for (size_t update = 1; update <= 40; ++update) {
            // Read before the advance, because the voice comes from where the leaf was before this
            // update moved it.
            const Vector3<int32_t> before = leaf.transform.translation;
            const ResurrectionStep step = leaf.advance(owner, point, false, placed_math(), random);
            EXPECT_EQ(random.calls, update / 16) << update;
            if (step.voice) {
                voices.push_back(update);
                EXPECT_EQ(*step.voice, before);
            }
        }
        EXPECT_EQ(point.ticks, 40u);
        EXPECT_EQ(voices, heard ? std::vector<size_t>{16} : std::vector<size_t>{32});
    }
    // The closing countdown's first fourteen updates listen too.
    Resurrection closing = rising_leaf(7);
    closing.age = -1;
    actor::Actor owner = fallen_owner();
    // Starts at 15 ticks, so one update reaches the sixteenth and must draw, although the leaf has
    // finished rising.
    ReturnPoint point{{}, 15, 0};
    random::Random random{1};
    closing.advance(owner, point, false, placed_math(), random);
    EXPECT_EQ(random.calls, 1u);
    EXPECT_EQ(point.ticks, 16u);
}

// ---- Pickups ---------------------------------------------------------------

TEST(Morvek2PlacedPickup, FindsItsGroundMovedAndDropsToIt) {
    PlacedScene p;
    // At rest, a pickup takes its own height as its floor. The real ground at 0 differs from that,
    // which is what starts the fall on the first update.
    pickup::Pickup dropped = pickup::Pickup::resting(3, {5000, -200, 5000});
    EXPECT_EQ(dropped.flight, (flight::Flight{{5000, -200, 5000}, {0, 0, 0}, 0, 0, -200, false}));
    EXPECT_EQ(dropped.transform, (math::Matrix{math::kIdentityRotation, {5000, -200, 5000}}));
    EXPECT_FALSE(dropped.falling);
    std::vector<bool> falling;
    std::vector<int32_t> heights;
    for (int update = 0; update < 4; ++update) {
        const auto alive = dropped.advance(2, p.context());
        ASSERT_TRUE(alive.ok()) << alive.error();
        EXPECT_TRUE(*alive);
        falling.push_back(dropped.falling);
        heights.push_back(dropped.flight.position.y);
    }
    // The floor 200 below: found, then 180 and the rest of the way down.
    EXPECT_EQ(falling, (std::vector<bool>{true, true, false, false}));
    // The first update only notices the ground. The second falls 180, from -200 to -20, and the
    // third covers the last 20, lands on 0 and ends the fall.
    EXPECT_EQ(heights, (std::vector<int32_t>{-200, -20, 0, 0}));
    EXPECT_EQ(p.models[2].local.translation, (Vector3<int32_t>{5000, 0, 5000}));
    EXPECT_EQ(dropped.advance(99, p.context()).error(), "Missing Morvek 2 item model");
}

// ---- Teleports -------------------------------------------------------------

TEST(Morvek2PlacedTeleport, MovesBehindTheDestinationOnItsNinetySixthUpdate) {
    struct Case {
        std::string name;
        std::optional<teleport::Destination> destination;
        uint32_t flags;
        int updates;  // until it ends
        bool moves;
    };
    const teleport::Destination on_floor{{5000, -100, 5000}, 0};
    // A missing target or the 0x80000 flag ends the teleport on its first update. Missing ground
    // is found out only on the last one, so that row also takes 96 updates before it ends without
    // a move.
    const std::vector<Case> cases = {
        {"without a target", std::nullopt, 0, 1, false},
        {"an actor that stays put", on_floor, 0x80000, 1, false},
        {"onto the floor", on_floor, 0, 96, true},
        {"no ground behind the destination", teleport::Destination{{-5000, -100, 5000}, 0}, 0, 96, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        actor::Actor user;
        user.flags = c.flags;
        user.position = {1, 2, 3};
        user.rotation.y = 1000;
        teleport::Teleport t{0, c.destination ? std::optional<uint64_t>{1} : std::nullopt, 0};
        int16_t camera = 3;
        int updates = 0;
        // Counts the update that returns false as well, and stops at 200 so that a teleport which
        // never ends fails the count instead of hanging.
        for (bool alive = true; alive && updates < 200; ++updates) {
            const auto step = t.advance(user, c.destination, camera, p.context());
            ASSERT_TRUE(step.ok()) << step.error();
            alive = *step;
            if (alive) {
                // The user must not move on any update before the last, so the position is checked
                // while the teleport is still running.
                EXPECT_EQ(user.position, (Vector3<int32_t>{1, 2, 3}));
            }
        }
        EXPECT_EQ(updates, c.updates);
        if (c.moves) {
            // Yaw 0 faces -z: 1024 behind is +z, at the destination's height.
            EXPECT_EQ(user.position, (Vector3<int32_t>{5000, -100, 6024}));
            EXPECT_EQ(user.rotation.y, 0);
            EXPECT_EQ(camera, 21);
        } else {
            EXPECT_EQ(user.position, (Vector3<int32_t>{1, 2, 3}));
            EXPECT_EQ(user.rotation.y, 1000);
            EXPECT_EQ(camera, 3);
        }
    }
}

// ---- Colliders -------------------------------------------------------------

TEST(Morvek2PlacedColliders, EachKindRegistersItsRow) {
    constexpr Vector3<int16_t> kCube{400, 400, 400};
    constexpr Vector3<int16_t> kPuff{40, 20, 40};
    flight::Flight wet;
    wet.submerged = true;
    struct Case {
        std::string name;
        State state;
        std::optional<Collider> row;
    };
    // A row is keep_owner, owner, size and flags. The smoke rows differ only by 0x4000, which
    // burst smoke has in the open and lacks under water: 0x500A against 0x100A.
    const std::vector<Case> cases = {
        {"mine", mine::Mine{4, {}, 0, 0}, Collider{false, std::nullopt, kCube, 0x5007}},
        {"marker on ground", marker::Marker{4, 0, {}, 0}, Collider{true, std::nullopt, {200, 400, 200}, 0x120C}},
        {"marker without floor", marker::Marker{4, 0, {}, std::nullopt}, std::nullopt},
        {"caltrop in flight", caltrop::Caltrop{4, {}, false}, Collider{false, 4, kCube, 0x5005}},
        {"caltrop landed", caltrop::Caltrop{std::nullopt, {}, true}, Collider{false, std::nullopt, kCube, 0x5005}},
        {"smoke thrown", smoke::Smoke{4, {}, {}, 0}, Collider{false, 4, kPuff, 0x100A}},
        {"smoke burst", smoke::Smoke{4, {}, {}, 1}, Collider{false, 4, kPuff, 0x500A}},
        {"smoke burst under water", smoke::Smoke{4, wet, {}, 1}, Collider{false, 4, kPuff, 0x100A}},
        {"cloud of an actor", cloud::Cloud{4, {}, {}, 0}, Collider{false, 4, kPuff, 0x5012}},
        {"cloud of no one", cloud::Cloud{std::nullopt, {}, {}, 0}, Collider{false, std::nullopt, kPuff, 0x500A}},
        {"sleeping bomb", sleep_bomb::SleepBomb{4, {}, {}, 0}, Collider{false, 4, kCube, 0x1212}},
        {"fire blast", fire::Blast{4, {}, 0}, Collider{false, 4, kCube, 0x5106}},
        // The item table writes no owner; a new slot has none to keep.
        {"pickup", pickup::Pickup::resting(3, {}), Collider{false, std::nullopt, kCube, 0x1004}},
        {"fire breath", fire::Breath{}, std::nullopt},
        {"resurrection", resurrection::Resurrection{}, std::nullopt},
        {"teleport", teleport::Teleport{}, std::nullopt},
        {"invisibility", invisibility::Invisibility{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collider(c.state), c.row);
        // And the insertion registers exactly that row.
        PlacedScene p;
        Items table;
        const auto model = table.insert(c.state, p.models, p.slots);
        ASSERT_TRUE(model.ok()) << model.error();
        const collision::Slot* slot = p.slots.get(*model);
        // Fatal, so the lines below can rely on it: past this point a missing slot means that no
        // row was expected.
        ASSERT_EQ(slot != nullptr, c.row.has_value());
        if (!slot) continue;
        // With keep_owner set the slot's previous owner stays, so the row has no owner of its own
        // to compare.
        if (!c.row->keep_owner) {
            EXPECT_EQ(slot->owner, c.row->owner);
        }
        EXPECT_EQ(slot->size, c.row->size);
        EXPECT_EQ(slot->flags, c.row->flags);
    }
}

// ---- Determinism -----------------------------------------------------------

// One item of each placed kind with a step of its own, advanced together
// for a while: a body steps on the mine and on a caltrop, the breath leaves
// its blasts, the leaf rises with an attacker and counts down.
struct PlacedRun {
    // Model numbers are fixed by hand. The caltrops take 2 to 5, and the twelve blasts run from 30
    // to 41, clear of the body at 20 and inside the 64 models below.
    static constexpr size_t kMine = 0, kMarker = 1, kCaltrops = 2, kPickup = 7, kBody = 20, kBlasts = 30;

    mine::Mine mine{1, math::Matrix{math::kIdentityRotation, {5000, -100, 5000}}, 0, 0};
    marker::Marker marker{1, 2, {6000, -250, 5000}, std::nullopt};
    std::vector<caltrop::Caltrop> caltrops;
    fire::Breath breath{1, {5000, 0, 8000}, 0, 0};
    std::vector<fire::Blast> blasts;
    std::vector<uint64_t> blast_models;
    Resurrection leaf = rising_leaf(7);
    ReturnPoint point{{7000, 0, 7000}, 0, 0};
    actor::Actor revived = fallen_owner();
    pickup::Pickup pickup = pickup::Pickup::resting(4, {3000, -200, 3000});
    teleport::Teleport teleport{1, 2, 0};
    actor::Actor user;
    int16_t camera = 0;
    // The four caltrops fill 2 to 5, which puts the breath at 6, the leaf at 7 and the teleport at
    // 8. The pickup has no place here because it is advanced on every update.
    std::vector<uint8_t> alive = std::vector<uint8_t>(12, 1);  // mine, marker, caltrops, breath, leaf, teleport
    std::vector<uint8_t> blasts_alive;
    terrain::Cursor cursor;
    scene::Models models = scene::Models(64);
    collision::Collision slots;
    effects::Effects pool;
    ai::status::Alert alert;
    // One fixed seed serves everything in the run, so the order in which items draw is part of the
    // result. Changing the order of steps in run() changes all later draws.
    random::Random random{11};
    std::vector<SoundRequest> sounds;
    std::vector<int16_t> fades;
    int32_t update = 0;

    // This list is what the codec writes and reads. A member left out would start from its default
    // after a restore and would not be compared either, so anything that changes during a run
    // belongs here.
    MORVEK_FIELDS(mine, marker, caltrops, breath, blasts, blast_models, leaf, point, revived, pickup, teleport, user,
                  camera, alive, blasts_alive, cursor, models, slots, pool, alert, random, sounds, fades, update)

    static PlacedRun start() {
        PlacedRun r;
        r.add(kMine, 0x5007);
        r.add(kMarker, 0x120C);
        actor::Actor thrower;
        thrower.position = {5000, -600, 4000};
        const auto four =
            caltrop::Caltrop::scatter(1, {5000, -600, 4000}, thrower, {0, 0, 0}, placed_math(), r.random);
        r.caltrops.assign(four.begin(), four.end());
        for (size_t i = 0; i < 4; ++i) r.add(kCaltrops + i, 0x5005);
        r.add(kPickup, 0x1004);
        r.add(kBody, 0x2000);
        return r;
    }

    void add(size_t model, uint16_t flags) { (*slots.insert(model))->flags = flags; }
    // Sets the contact list anew on each call, so a touch lasts one update. The body's slot index
    // is looked up because contacts name slots, not models.
    void touch(size_t model, bool body) {
        slots.get_mut(model)->contacts =
            body ? std::vector<size_t>{*slots.index(kBody)} : std::vector<size_t>{};
    }

    void run(const morvek_assets::morvek2::collision::Collision& stage, const world::assets::Assets& assets,
             int updates) {
        // `update` is a stored member, not a local, so two runs of 75 meet the same scripted
        // touches and switches as one of 150.
        for (int u = 0; u < updates; ++u, ++update) {
            ItemContext context{stage, cursor, assets.resources.math, models, slots, 0};
            world::items::ItemEffects fx{{}, {}, assets, pool, alert, 0, 2};
            touch(kMine, update == 40);
            touch(kCaltrops, update == 60);
            // A failed assertion in here leaves only this lambda and the run goes on. The test
            // therefore asks for fatal failures after its runs.
            auto step = [&](size_t i, morvek_assets::Result<bool> verdict) {
                ASSERT_TRUE(verdict.ok()) << verdict.error();
                alive[i] = *verdict;
            };
            if (alive[0]) step(0, mine.advance(kMine, context, fx, random));
            if (alive[1]) step(1, marker.advance(kMarker, context));
            for (size_t i = 0; i < 4; ++i)
                if (alive[2 + i]) step(2 + i, caltrops[i].advance(kCaltrops + i, context, fx, random));
            if (alive[6]) step(6, breath.advance(1024, placed_math(), fx, random));
            // Existing blasts advance before this update's new ones are added, so a blast first
            // grows on the update after the breath spawned it.
            for (size_t i = 0; i < blasts.size(); ++i) {
                if (!blasts_alive[i]) continue;
                const auto verdict = blasts[i].advance(blast_models[i], slots);
                ASSERT_TRUE(verdict.ok()) << verdict.error();
                blasts_alive[i] = *verdict;
            }
            for (const auto& spawn : fx.blasts) {
                blast_models.push_back(kBlasts + blasts.size());
                blasts.push_back({spawn.owner, spawn.position, spawn.age});
                blasts_alive.push_back(1);
                add(blast_models.back(), 0x5106);
            }
            if (alive[7]) {
                // The rise finishes on the 109th update, numbered 108 here. The leaf then waits
                // until update 115 lets the closing countdown start.
                const ResurrectionStep s = leaf.advance(revived, point, update >= 115, placed_math(), random);
                fades.push_back(s.fade ? int16_t(*s.fade) : int16_t(-1));
                if (s.voice) sounds.emplace_back(*s.voice, 9);
                alive[7] = s.alive;
            }
            ASSERT_TRUE(pickup.advance(kPickup, context).ok());
            if (alive[8]) step(8, teleport.advance(user, teleport::Destination{{5000, -100, 5000}, 0}, camera, context));
            sounds.insert(sounds.end(), fx.sounds.begin(), fx.sounds.end());
        }
    }
    std::vector<uint8_t> bytes() const { return morvek_assets::codec::encode(*this); }
};

TEST(Morvek2PlacedDeterminism, OneOfEachRunsTheSameTwiceAndAcrossARestore) {
    PlacedScene parts;
    PlacedRun first = PlacedRun::start(), second = PlacedRun::start();
    first.run(parts.stage, parts.assets, 150);
    second.run(parts.stage, parts.assets, 150);
    // Two runs broken in the same way could still give equal bytes, so failures inside run() stop
    // the test before the comparison.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(first.bytes(), second.bytes());
    // The run went through each kind's moments.
    EXPECT_FALSE(first.alive[0]);  // the mine exploded and went
    EXPECT_FALSE(first.alive[2]);  // the caltrop stepped on
    EXPECT_TRUE(first.caltrops[1].settled);
    EXPECT_FALSE(first.alive[6]);
    // Three blasts for each of the four bursts, all spawned within the breath's first seventeen
    // updates.
    EXPECT_EQ(first.blasts.size(), 12u);
    EXPECT_EQ(first.teleport.age, 96);
    EXPECT_EQ(first.user.position, (Vector3<int32_t>{5000, -100, 6024}));
    // The closing countdown gets 35 updates by the end of the run but needs 47, so the leaf is
    // still in it.
    EXPECT_EQ(first.leaf.age < 0, true);
    EXPECT_EQ(first.marker.floor, (std::optional<int32_t>{0}));
    EXPECT_GT(first.random.calls, 4u);

    PlacedRun broken = PlacedRun::start();
    // Stops halfway, when the mine has gone off and one caltrop has been taken, while the leaf and
    // the teleport are still at work. Their progress has to survive the round trip.
    broken.run(parts.stage, parts.assets, 75);
    auto restored = morvek_assets::codec::decode<PlacedRun>(broken.bytes());
    ASSERT_TRUE(restored.ok()) << restored.error();
    restored->run(parts.stage, parts.assets, 75);
    EXPECT_EQ(restored->bytes(), first.bytes());
}

// ---- Fire breath -----------------------------------------------------------

TEST(Morvek2PlacedFire, BreathStartsAheadAtTheThrowersFloor) {
    struct Case {
        std::string name;
        Vector3<int32_t> thrower;
        Vector3<int32_t> position;
        int32_t floor;
    };
    // The breath starts 512 ahead of the thrower, at the height of the floor under the thrower. In
    // the pit row there is ground ahead but none below, so both height and floor become kNoGround.
    const std::vector<Case> cases = {
        {"over the floor", {5000, -300, 5000}, {5512, 0, 5000}, 0},
        // The floor is read under the thrower, not ahead: the pit's edge.
        {"at the pit's edge", {-100, -300, 5000}, {412, kNoGround, 5000}, kNoGround},
        {"on the water", {15000, -300, 5000}, {15512, 0, 5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedScene p;
        const auto breath = fire::Breath::begin(4, c.thrower, kYawPlusX, p.stage, p.cursor, placed_math());
        ASSERT_TRUE(breath.ok()) << breath.error();
        EXPECT_EQ(*breath, (fire::Breath{4, c.position, c.floor, 0}));
    }
}

TEST(Morvek2PlacedFire, BreathBurstsFourTimesThenEnds) {
    PlacedScene p;
    fire::Breath breath{3, {5000, -400, 5000}, -400, 0};
    std::vector<BlastSpawn> blasts;
    std::vector<SoundRequest> sounds;
    std::vector<int> bursts;
    int updates = 0;
    // The yaw is passed in again on every update, so the breath does not store it. Seventeen
    // updates are expected, and the limit of 40 stops one that never ends.
    for (;;) {
        auto fx = p.effects();
        const auto alive = breath.advance(kYawMinusZ, placed_math(), fx, p.random);
        ASSERT_TRUE(alive.ok()) << alive.error();
        ++updates;
        if (!fx.blasts.empty()) bursts.push_back(breath.age);
        blasts.insert(blasts.end(), fx.blasts.begin(), fx.blasts.end());
        sounds.insert(sounds.end(), fx.sounds.begin(), fx.sounds.end());
        if (!*alive) break;
        ASSERT_LT(updates, 40);
    }
    EXPECT_EQ(updates, 17);
    EXPECT_EQ(bursts, (std::vector<int>{3, 7, 11, 15}));
    EXPECT_EQ(sounds, (std::vector<SoundRequest>{{{5000, -400, 5000}, 51}}));
    ASSERT_EQ(blasts.size(), 12u);
    // The first burst lies 1024 below the breath's floor, and each later one is 1024 higher: 624,
    // -400, -1424 and -2448.
    const std::vector<int32_t> heights{-400 + 1024, -400, -400 - 1024, -400 - 2048};
    for (size_t burst = 0; burst < 4; ++burst) {
        SCOPED_TRACE(burst);
        // A burst adds its three blasts in a fixed order: straight ahead, then yaw - 682, then yaw
        // + 682, where 682 is about 60 degrees.
        const BlastSpawn& ahead = blasts[3 * burst];
        const BlastSpawn& left = blasts[3 * burst + 1];
        const BlastSpawn& right = blasts[3 * burst + 2];
        EXPECT_EQ(ahead, (BlastSpawn{3, {5000, heights[burst], 5000 - 2048}, 0}));
        // 60 degrees off: 2048 · sin 60 ≈ 1774 aside, 2048 · cos 60 = 1024 ahead.
        for (const BlastSpawn* flank : {&left, &right}) {
            EXPECT_EQ(flank->owner, 3u);
            EXPECT_EQ(flank->position.y, heights[burst]);
            EXPECT_NEAR(flank->position.z, 5000 - 1024, 2);
            EXPECT_NEAR(std::abs(flank->position.x - 5000), 1774, 2);
        }
        // Yaw - 682 first: its ahead lies toward +x.
        EXPECT_GT(left.position.x, 5000);
        EXPECT_LT(right.position.x, 5000);
    }
}

TEST(Morvek2PlacedFire, BlastGrowsFourUpdatesAndNeedsItsCollider) {
    PlacedScene p;
    p.collider(2, 0x5106);
    fire::Blast blast{1, {0, 0, 0}, 0};
    std::vector<int16_t> sizes;
    std::vector<bool> verdicts;
    for (int i = 0; i < 4; ++i) {
        const auto alive = blast.advance(2, p.slots);
        ASSERT_TRUE(alive.ok()) << alive.error();
        verdicts.push_back(*alive);
        const auto* slot = p.slots.get(2);
        EXPECT_EQ(slot->size.x, slot->size.z);
        EXPECT_EQ(slot->size.y, slot->size.z);
        sizes.push_back(slot->size.x);
    }
    // The size is 512 times the age in all three directions. The fourth update still sets 2048 on
    // the collider before it reports the end.
    EXPECT_EQ(sizes, (std::vector<int16_t>{512, 1024, 1536, 2048}));
    EXPECT_EQ(verdicts, (std::vector<bool>{true, true, true, false}));

    fire::Blast lone{1, {0, 0, 0}, 1};
    // The missing collider is found before the age is counted up, so a failed update leaves the
    // blast as it was.
    EXPECT_EQ(lone.advance(5, p.slots).error(), "Missing Morvek 2 fire-blast collider");
    EXPECT_EQ(lone.age, 1);
}

}  // namespace
}  // namespace morvek_core::morvek2::items
