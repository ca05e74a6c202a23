/*
 * Runs single steps of an actor's update (terrain contact, body contact, shadow, head tracking,
 * draw preparation) against a small built world and checks the exact positions, speeds and flag
 * bits they leave. Most tests set up a Ground, change the hero's fields by hand, call one step and
 * read the fields back. The steps share the actor's map record, velocity and high attribute byte,
 * so what one leaves there feeds the next. Body tests need the collision pass first, because a
 * contact is found from its results. The last tests run whole stage steps, up to a busy stage
 * played twice and resumed from a save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/packets.h"
#include "core/visibility.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"
#include "tests/support/clip_builder.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
using state::State;
namespace t = morvek_test;

// An actor on the contact floors, its steps run directly.
struct Ground {
    ActorWorld world;
    // An index into the roster instead of a pointer; a() and h() look the actor up again on each
    // call.
    size_t hero;

    explicit Ground(const Vector3<int32_t>& spot = {t::kFloorX, 0, 3000}, int16_t kind = t::kHeroKind) {
        world.use_terrain(t::contact_terrain());
        // Room for eight slots up front keeps a reference from a() or h() valid when a test spawns
        // a few more actors, since the slots are not moved to grow.
        world.roster.slots.reserve(8);
        hero = world.spawn(kind, spot).value();
        h().position = h().previous = spot;  // wherever construction put it
        // Drops whatever spawning left in the map record, so that the height, wall masks and
        // attributes a test reads come from the step it ran.
        h().map = {};
        h().map.level = 0;
    }
    Actor& a(size_t id) { return world.actor(id); }
    Actor& h() { return a(hero); }
    // Adds a registration of the actor's own definition.
    void registers(size_t id, uint16_t action, int16_t clip) {
        // The registration goes into the definition, so other actors of the same definition see it
        // too. The object expression with its edit() is evaluated before the arguments, so begin()
        // is read from the list that is then changed.
        world.assets.characters.edit()[a(id).definition].motions.insert(
            world.assets.characters[a(id).definition].motions.begin(), {int16_t(action), clip});
    }
    // The centre is passed apart from the actor's position, which lets a test put the two over
    // different floors and see which one was probed. Bits, speed and position are then read from
    // the actor itself.
    Status terrain(size_t id, const Vector3<int32_t>& center, bool player) {
        auto ctx = world.context();
        return a(id).terrain_contact(ctx, center, player);
    }
    Status terrain(bool player = true) { return terrain(hero, h().position, player); }
    // Call collide() first: the contact works from the overlaps found there. The centre is taken
    // from the actor at the time of the call, so a body already pushed by an earlier step is seen
    // at its new place.
    Status body(size_t id) {
        auto ctx = world.context();
        const Vector3<int32_t> c = a(id).collision_center(ctx).value();
        return a(id).body_contact(ctx, c);
    }
    Status shadow(uint32_t clock) {
        auto ctx = world.context();
        return h().shadow(ctx, world.items, world.roster, clock);
    }
    // A collision volume of its own model at `center`.
    size_t volume(const Vector3<int32_t>& center, int16_t kind, const std::array<int16_t, 3>& extent) {
        // The model hangs below model 0, and its slot number is returned, not its model number.
        // Slot numbers matter to the callers: their parity decides which way a pushed actor turns,
        // and a struck actor keeps the slot that hit it.
        Matrix m;
        m.translation = center;
        const size_t model = world.scene.add(0, m);
        const size_t slot = world.collision.insert(world.scene, model).value();
        world.collision.slots[slot].kind = kind;
        world.collision.slots[slot].extent = extent;
        return slot;
    }
    // Run it after volumes and actors are placed and before body(). The assertion returns from
    // this helper alone, so a failure is recorded but the test that called it carries on.
    void collide() { ASSERT_TRUE(world.collision.compute(world.scene).ok()); }
};

// ---------------------------------------------------------------------------
// Terrain

TEST(TerrainContact, FallingSpeedGrowsBy20UpTo400FromRest) {
    // The limit is compared before the 20 is added, not after. From 399 one more step gives 419
    // and then the speed stays; from 390 it stops at 410. From rest 20 steps reach 400, and from
    // -60 it takes 23, so 30 updates are enough for each row.
    for (const auto& [start, settled] : {std::pair<int16_t, int16_t>{0, 400}, {399, 419}, {390, 410}, {-60, 400}}) {
        Ground g({t::kFloorX, -20000, 3000});
        g.h().velocity[1] = start;
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(g.terrain().ok());
            // While it falls the high byte holds the airborne bit and nothing else.
            EXPECT_EQ(g.h().attribute & 0xFF00, 0x0100);
        }
        EXPECT_EQ(g.h().velocity[1], settled) << start;
        // Heights are positive above the floor while y grows downward, so y -20000 reads as 20000.
        // It is still 20000 after 30 updates because this step changes the fall speed but does not
        // move the actor.
        EXPECT_EQ(g.h().map.height, 20000);
    }
}

TEST(TerrainContact, LandingMeetsTheFloor) {
    Ground g({t::kFloorX, 0, 3000});
    // A downward speed at height 0 is what makes this a landing. The speed is zeroed by the first
    // call, so the second call finds the actor at rest and sets no bit.
    g.h().velocity[1] = 300;
    g.h().attribute |= 0xFF00;  // last update's bits go
    ASSERT_TRUE(g.terrain().ok());
    EXPECT_EQ(g.h().attribute & 0xFF00, kMetFloor);
    EXPECT_EQ(g.h().velocity[1], 0);
    // Standing still: no new landing.
    ASSERT_TRUE(g.terrain().ok());
    EXPECT_EQ(g.h().attribute & 0xFF00, 0);
}

TEST(TerrainContact, ProbePoint) {
    // The position stands on the floor at y 0, the slot's centre over the
    // step 100 units lower.
    const Vector3<int32_t> center{t::kStepX + 500, -900, 3000};
    // Which point was probed shows in map.level: 100 for the step under the centre, 0 for the
    // floor under the position. The centre is used when attacking, or when the last probe had the
    // actor on the floor and it moves faster than 80 along x or z without crouching. Thus 81
    // probes ahead and 80 does not, and the sign of the speed is ignored.
    struct Case {
        const char* name;
        State status;
        std::array<int16_t, 3> velocity;
        // Set before the call, because the step reads the old height to decide where to probe and
        // then overwrites it.
        int32_t height;  // the previous probe's
        bool at_center;
    } cases[] = {
        {"attacking", State::Attack, {0, 0, 0}, 7, true},
        {"running along x", State::Walk, {81, 0, 0}, 0, true},
        {"running along z", State::Normal, {0, 0, -81}, 0, true},
        {"at walking speed", State::Walk, {80, 0, 80}, 0, false},
        {"crouching fast", State::Crouch, {200, 0, 0}, 0, false},
        {"fast in the air", State::Walk, {200, 0, 0}, 5, false},
    };
    for (const auto& c : cases) {
        Ground g;
        g.h().status = c.status;
        g.h().velocity = c.velocity;
        g.h().map.height = c.height;
        ASSERT_TRUE(g.terrain(g.hero, center, true).ok()) << c.name;
        EXPECT_EQ(g.h().map.level, c.at_center ? 100 : 0) << c.name;
    }
}

TEST(TerrainContact, DeadlyFloorKillsOnceStandingExactlyOnIt) {
    Ground g({t::kDeadlyX, 0, 3000});
    // The death motion has to be registered for the actor's definition before it can be entered as
    // action 0x1100.
    g.registers(g.hero, 0x1100, t::clip::kKnockdown);
    ASSERT_TRUE(g.terrain().ok());
    EXPECT_EQ(g.h().status, State::Dead);
    EXPECT_EQ(code(g.h().motion.action), 0x1100);
    EXPECT_EQ(g.h().attribute & kMetFloor, 0);  // a deadly floor is never "met"
    // A marker value: entering the motion afresh would change the count, so finding 7 again shows
    // that an actor already dead is left in its motion.
    g.h().motion.count = 7;
    ASSERT_TRUE(g.terrain().ok());
    EXPECT_EQ(g.h().motion.count, 7);  // not entered again

    // A unit above it the actor is falling, not standing.
    Ground above({t::kDeadlyX, -1, 3000});
    above.registers(above.hero, 0x1100, t::clip::kKnockdown);
    const State status = above.h().status;
    ASSERT_TRUE(above.terrain().ok());
    EXPECT_EQ(above.h().status, status);
}

TEST(TerrainContact, DeadlyFloorBelowAFallingActor) {
    // Above a deadly floor it is the health that drops to 0. The limit is exclusive: 24999 units
    // up still kills, 25000 does not. The camera turns to its look-at mode for the player alone;
    // the death of another actor leaves it following.
    struct Case {
        const char* name;
        int32_t height;
        bool player;
        bool invulnerable;
        bool killed;
    } cases[] = {
        {"player", 24999, true, false, true},
        {"another actor", 1000, false, false, true},
        {"too high above it", 25000, true, false, false},
        {"invulnerable", 1000, true, true, false},
    };
    for (const auto& c : cases) {
        // The height is negated because up is negative y: a height of 1000 puts the actor at y
        // -1000.
        Ground g({t::kDeadlyX, -c.height, 3000});
        g.h().invulnerable = c.invulnerable;
        const int16_t health = g.h().health;
        ASSERT_TRUE(g.terrain(c.player).ok()) << c.name;
        EXPECT_EQ(g.h().health, c.killed ? 0 : health) << c.name;
        EXPECT_EQ(g.world.camera.mode, c.killed && c.player ? camera::kModeLookAt : camera::kModeFollow) << c.name;
    }
}

TEST(TerrainContact, WallsLiftAnActorBelowTheFloor) {
    // The lift to y 0 happens at each of these depths, but past 450 below the floor the extra bit
    // 0x1000 is added to 0x2000. At depth 0 the bit 0x2000 still appears though nothing has to be
    // moved, since it comes from the corner over the step.
    for (const auto& [depth, bits] : {std::pair<int32_t, uint16_t>{450, 0x2000}, {451, 0x3000}, {0, 0x2000}}) {
        // One corner reaches the step: a wall indicator, no edge.
        Ground g({t::kStepX - 100, depth, 3000});
        ASSERT_TRUE(g.terrain().ok());
        EXPECT_EQ(g.h().map.height, -depth);
        // The step differs in level from the floor, so a corner over it sets the lower or higher
        // mask. The walls mask is for corners with no usable floor and stays 0, which keeps the
        // edge handling out of this case.
        EXPECT_NE(g.h().map.lower | g.h().map.higher, 0);
        EXPECT_EQ(g.h().map.walls, 0);
        EXPECT_EQ(g.h().attribute & 0xFF00, bits) << depth;
        EXPECT_EQ(g.h().position.y, 0) << depth;
    }
}

TEST(TerrainContact, EdgesWithAFloor) {
    // Corners 2 and 8 fall into the void east of the actor.
    constexpr uint8_t kEast = 0x0A;
    // With a table angle the actor moves 37 back from the edge, without one 75. The player also
    // gets 75 when it faces well away from the angle, as 3000 does from 1024. Walking or chasing
    // actors other than the player turn 32 units closer to the angle: 0 becomes 32, 1500 becomes
    // 1468. A moving actor without an angle just has its velocity taken back, so (30, -10) moves
    // it (-30, 10).
    struct Case {
        const char* name;
        int16_t wall_angle;
        bool player;
        State status;
        int16_t facing;
        std::array<int16_t, 3> velocity;
        Vector3<int32_t> moved;  // from (kVoidX - 100, 0, 3000)
        int16_t facing_after;
    } cases[] = {
        {"slides along the wall", 1024, true, State::Normal, 0, {0, 0, 0}, {-37, 0, 0}, 0},
        {"walkers turn away", 1024, false, State::Walk, 0, {0, 0, 0}, {-37, 0, 0}, 32},
        {"walkers turn the other way", 1024, false, State::Chase, 1500, {0, 0, 0}, {-37, 0, 0}, 1468},
        {"the player steps round a corner it faces away from", 1024, true, State::Normal, 3000, {0, 0, 0},
         {-75, 0, 0}, 3000},
        {"others do not", 1024, false, State::Normal, 3000, {0, 0, 0}, {-37, 0, 0}, 3000},
        {"no wall angle, standing", -1, true, State::Normal, 0, {0, 0, 0}, {-75, 0, 0}, 0},
        {"no wall angle, moving", -1, true, State::Normal, 0, {30, 0, -10}, {-30, 0, 10}, 0},
    };
    for (const auto& c : cases) {
        Ground g({t::kVoidX - 100, 0, 3000});
        // Each mask starts without an angle, and then the expected one is filled in, so a wrong
        // corner mask would find no wall angle and give a different move.
        g.world.body_tables.angles.fill(-1);
        g.world.body_tables.angles[kEast] = c.wall_angle;
        // The direction gives only the sign of the move on each axis; its length comes from the
        // actor. Here it points to -x, away from the void.
        g.world.body_tables.directions[kEast] = {-1, 0};
        g.h().status = c.status;
        g.h().rotation[1] = c.facing;
        g.h().velocity = c.velocity;
        ASSERT_TRUE(g.terrain(c.player).ok()) << c.name;
        EXPECT_EQ(g.h().map.walls, kEast) << c.name;
        EXPECT_EQ(g.h().attribute & 0xFF00, 0x0400) << c.name;
        EXPECT_EQ(g.h().position, (Vector3<int32_t>{t::kVoidX - 100 + c.moved.x, 0, 3000 + c.moved.z})) << c.name;
        EXPECT_EQ(g.h().rotation[1], c.facing_after) << c.name;
    }
}

TEST(TerrainContact, EdgeWithoutAFloorGoesBackAndIsPushedAlongTheLowerProbe) {
    Ground g({t::kVoidX + 500, 0, 3000});
    // Index 15 is the mask with the four corners walled, which is what the probe over the void
    // gives. Its direction pushes toward -x and +z.
    g.world.body_tables.directions[15] = {-1, 1};
    // The distances are measured from here, after the actor has been put back: 600 along x, from
    // kVoidX - 100 to kVoidX + 500, and 100 along z, from 2900 to 3000. With the direction's signs
    // that becomes -600 and +100.
    g.h().previous = {t::kVoidX - 100, 0, 2900};
    g.h().velocity = {40, 0, 40};
    const Vector3<int32_t> center{t::kVoidX + 500, -900, 3000};
    ASSERT_TRUE(g.terrain(g.hero, center, true).ok());
    EXPECT_EQ(g.h().attribute & 0xFF00, 0x2700);  // airborne, no floor, edge; the void walls every corner
    // Back at the previous position, then pushed by the distance to the centre.
    EXPECT_EQ(g.h().position, (Vector3<int32_t>{t::kVoidX - 100 - 600, 0, 2900 + 100}));
    // The horizontal speed is dropped, so that the actor is not carried over the edge again, and
    // the fall gains its first 20.
    EXPECT_EQ(g.h().velocity, (std::array<int16_t, 3>{0, 20, 0}));
}

TEST(TerrainContact, EdgeWithoutAFloorSinksOntoTheFloorTheLowerProbeFinds) {
    // A gap in the floor (terrain z 300 to 309) under the actor; the lower
    // probe, at the slot's centre, finds the floor beside it.
    Ground g;
    // Node coordinates are tenths of world units, so the gap at 300 to 309 covers z 3000 to 3099.
    // The actor at z 3050 is over it, while the centre at z 2950 is over the first floor.
    g.world.use_terrain(
        t::terrain_map({{100, {t::flat_node(0, 0, 199, 299, 0), t::flat_node(0, 310, 199, 999, 0)}}}));
    // The lower probe stands on plain floor and meets no wall, so the direction is read from mask
    // 0. It points to +z, which turns the distance of 100 between z 3050 and 2950 into a move to
    // 3150.
    g.world.body_tables.directions[0] = {0, 1};
    g.h().position = g.h().previous = {t::kFloorX, -2000, 3050};
    g.h().velocity = {5, 0, 6};
    ASSERT_TRUE(g.terrain(g.hero, {t::kFloorX, -2900, 2950}, true).ok());
    EXPECT_EQ(g.h().attribute & 0x0700, 0x0700);
    // Pushed by the distance to the centre along the lower probe's step, and
    // sinking by its fall speed (0, then gravity).
    EXPECT_EQ(g.h().position, (Vector3<int32_t>{t::kFloorX, -2000 + 20, 3050 + 100}));
    // Unlike the case where the lower probe finds no floor, the horizontal speed is kept.
    EXPECT_EQ(g.h().velocity, (std::array<int16_t, 3>{5, 20, 6}));
}

// ---------------------------------------------------------------------------
// Bodies

TEST(BodyContact, TwoBodiesSideBySidePushApartAndTurn) {
    Ground g;
    const size_t other = g.world.spawn(t::kGuardKind, {t::kFloorX + 200, 0, 3000}).value();
    // Clearing both attribute words leaves no mode or contact bits from spawning, so the high byte
    // checked at the end comes from this push.
    g.a(other).attribute = 0;
    g.h().attribute = 0;
    const State hero_status = g.h().status, other_status = g.a(other).status;
    // One pass serves both bodies. The overlap was found before either moved, so the second body
    // is still pushed although the first has already stepped away.
    g.collide();
    const size_t hero_slot = *g.world.scene.models[g.h().models[0]].slot;
    const size_t other_slot = *g.world.scene.models[g.a(other).models[0]].slot;
    // The way an actor turns depends on the parity of the other body's slot: odd adds the turn
    // step, even subtracts it. The slots must differ in parity here for the two to turn opposite
    // ways.
    ASSERT_NE(hero_slot % 2, other_slot % 2);
    ASSERT_TRUE(g.body(g.hero).ok());
    ASSERT_TRUE(g.body(other).ok());
    // Each by an eighth of its own width; both move toward -z, the offset
    // along z being 0.
    EXPECT_EQ(g.h().position, (Vector3<int32_t>{t::kFloorX - t::kHeroWidth / 8, 0, 3000 - t::kHeroWidth / 8}));
    EXPECT_EQ(g.a(other).position, (Vector3<int32_t>{t::kFloorX + 200 + 30, 0, 3000 - 30}));
    const int16_t turn = t::kTurnStep;
    EXPECT_EQ(g.h().rotation[1], other_slot % 2 ? turn : -turn);
    EXPECT_EQ(g.a(other).rotation[1], hero_slot % 2 ? turn : -turn);
    EXPECT_EQ(g.h().rotation[1], -g.a(other).rotation[1]);
    // Neither staggers.
    EXPECT_EQ(g.h().status, hero_status);
    EXPECT_EQ(g.a(other).status, other_status);
    // The bit 0x8000 marks that the actor was pushed by a body in this update.
    EXPECT_EQ(g.h().attribute & 0xFF00, 0x8000);
}

TEST(BodyContact, AttackVolumesMarkTheLatestStrike) {
    // A volume remembers in its marks the waist models it has struck, so one swing counts once for
    // each body. An actor that is dead or that owns the volume is not struck at all. In the last
    // three rows both volumes are ruled out, so a blow from either would show.
    struct Case {
        const char* name;
        bool marked_before;
        bool dead;
        bool own;
        bool struck;
    } cases[] = {
        {"struck", false, false, false, true},
        {"already struck by this volume", true, false, false, false},
        {"dead", false, true, false, false},
        {"its own volume", false, false, true, false},
    };
    for (const auto& c : cases) {
        Ground g;
        g.h().attribute = 0;
        g.h().hit_actor.reset();
        // Marks hold model numbers, and the waist, the first model, is the one that stands for the
        // body.
        const size_t waist = g.h().models[0];
        const size_t first = g.volume({t::kFloorX, -900, 3000}, collision::kKindAttack, {100, 100, 100});
        const size_t second = g.volume({t::kFloorX + 50, -900, 3000}, collision::kKindAttack, {100, 100, 100});
        for (const size_t s : {first, second}) {
            if (c.marked_before) g.world.collision.slots[s].marks = {waist};
            if (c.own) g.world.collision.slots[s].owner = collision::owner::Actor{g.hero};
        }
        if (c.dead) g.h().status = State::Dead;
        const auto before = g.h().position;
        g.collide();
        ASSERT_TRUE(g.body(g.hero).ok()) << c.name;
        // Despite its name, hit_actor holds the slot of the striking volume. Both volumes overlap
        // the body, and the one inserted later is the one kept.
        EXPECT_EQ(g.h().hit_actor, c.struck ? std::optional<size_t>(second) : std::nullopt) << c.name;
        EXPECT_EQ(g.h().attribute & 0xFF00, c.struck ? kStruck : 0) << c.name;
        EXPECT_EQ(g.h().position, before) << c.name;  // a blow never pushes
    }
}

TEST(BodyContact, StandingOnAVolume) {
    for (const bool surface : {true, false}) {
        Ground g;
        g.h().attribute = 0x0100;  // airborne this update
        g.h().velocity = {0, 90, 0};
        // Bits on purpose both inside and outside the part that is replaced: standing on the
        // volume turns 0x0185 into 0x0080, so 0x0105 is cleared and 0x0080 stays.
        g.h().map.attributes = 0x0185;
        // The volume's top at -500 is below the actor's centre at -900.
        g.volume({t::kFloorX + 30, -200, 3000 + 30}, surface ? 0x0004 : 0, {300, 300, 300});
        g.collide();
        ASSERT_TRUE(g.body(g.hero).ok());
        EXPECT_EQ(g.h().position.x, t::kFloorX);  // the push is taken back
        EXPECT_EQ(g.h().position.z, 3000);
        // Kind 0x0004 makes the volume a floor: the actor is set on its top, the centre -200 less
        // the extent 300, and the map record is rewritten as if terrain at -500 had been probed
        // with height 0. The airborne bit goes as well, or the next update would treat the actor
        // as falling. Without that kind the actor stays airborne, is marked as pushed, and its
        // fall speed of 90 becomes 10.
        if (surface) {
            EXPECT_EQ(g.h().position.y, -500);
            EXPECT_EQ(g.h().map.level, -500);
            EXPECT_EQ(g.h().map.height, 0);
            EXPECT_EQ(g.h().map.attributes, 0x0080);
            EXPECT_EQ(g.h().velocity[1], 0);
            EXPECT_EQ(g.h().attribute & 0xFF00, 0);
        } else {
            EXPECT_EQ(g.h().position.y, 0);
            EXPECT_EQ(g.h().velocity[1], 10);
            EXPECT_EQ(g.h().attribute & 0xFF00, 0x8100);
        }
        EXPECT_EQ(g.h().rotation[1], 0);  // no turn on top
    }
}

TEST(BodyContact, BumpFromAboveSwitchesAt1100) {
    // The motion depends on the size of the angle between the facing and the bearing: below 1100
    // it is 0x1000, from 1100 up 0x1003, whichever side it lies on. Attacking and crouching actors
    // keep the motion they are in, though they are still turned.
    struct Case {
        const char* name;
        State status;
        int16_t d;
        std::optional<uint16_t> entered;
    } cases[] = {
        {"in front", State::Normal, 1099, 0x1000},
        {"to the side", State::Walk, 1100, 0x1003},
        {"behind, folded", State::Chase, -2000, 0x1003},
        {"engaged", State::Engage, 0, 0x1000},
        {"attacking", State::Attack, 0, std::nullopt},
        {"crouching", State::Crouch, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        Ground g;
        // Both motions are registered for each row, so that the choice between them rests on the
        // angle and not on which one exists.
        g.registers(g.hero, 0x1000, t::clip::kKnockdown);
        g.registers(g.hero, 0x1003, t::clip::kKnockdown);
        g.h().status = c.status;
        // A marker action, so a row that enters nothing can be told from one that enters a motion.
        g.h().motion.action = 0x0777;
        // A volume whose bottom (-1750) is above the actor's centre (-900).
        const Vector3<int32_t> at{t::kFloorX + 100, -1850, 3000 + 40};
        const size_t slot = g.volume(at, 0, {100, 100, 100});
        // The bearing is taken after the push of an eighth of the width.
        auto ctx = g.world.context();
        // The volume lies toward +x and +z, so the push goes toward -x and -z on both axes. Taking
        // the angle from the old position would shift it slightly and put the rows at 1099 and
        // 1100 on the wrong side of the limit.
        const int32_t x = t::kFloorX - t::kHeroWidth / 8, z = 3000 - t::kHeroWidth / 8;
        const int16_t a = ctx.math.atan2(x - at.x, z - at.z).value();
        // Solved backwards from the wanted difference: a facing of a - d leaves exactly d between
        // the bearing and the facing.
        g.h().rotation[1] = int16_t(a - c.d);
        const int16_t facing = g.h().rotation[1];
        g.collide();
        ASSERT_TRUE(g.body(g.hero).ok()) << c.name;
        EXPECT_EQ(code(g.h().motion.action), c.entered.value_or(0x0777)) << c.name;
        const int16_t turn = (slot % 2) ? t::kTurnStep : -t::kTurnStep;
        EXPECT_EQ(g.h().rotation[1], int16_t(facing + turn)) << c.name;
    }
}

TEST(BodyContact, MovingPatrolsWaitAfterAPush) {
    Ground g;
    g.h().attribute = 0x0008;
    // The hero has no patrol of its own to rely on, so one is copied from a fully filled actor. It
    // must be moving for the delay to be set, hence the speed along z.
    g.h().patrol = t::full_actor().patrol;
    g.h().patrol->steer_delay = 5;
    g.h().velocity = {0, 0, 12};
    g.volume({t::kFloorX + 100, -900, 3000}, 0, {100, 100, 100});
    g.collide();
    ASSERT_TRUE(g.body(g.hero).ok());
    EXPECT_EQ(g.h().patrol->steer_delay, -20);
}

TEST(BodyContact, NoObstaclesAndClimbersAreNotPushed) {
    // Each row changes one thing: first a volume of kind 0x0008 against an ordinary actor, then an
    // ordinary volume against an actor with attribute 0x0020. Either is enough to stop the push
    // and its 0x8000 bit.
    for (const auto& [slot_kind, attribute] : {std::pair<int16_t, uint16_t>{0x0008, 0}, {0, 0x0020}}) {
        Ground g;
        g.h().attribute = attribute;
        g.volume({t::kFloorX + 100, -900, 3000}, slot_kind, {100, 100, 100});
        g.collide();
        ASSERT_TRUE(g.body(g.hero).ok());
        EXPECT_EQ(g.h().position, (Vector3<int32_t>{t::kFloorX, 0, 3000}));
        EXPECT_EQ(g.h().attribute & 0xFF00, 0);
    }
}

// A floor at y 0 up to a wall's face at x 2000, the wall 1000 thick with
// its top at y -6000, and the floor again beyond it; all over z 0..9999.
constexpr int32_t kWallFace = 2000;

morvek_assets::terrain::AreaMap walled_floor() {
    // Node values are tenths of world units: the middle node from 200 to 299 covers x 2000 to
    // 2999, and its level -600 is y -6000.
    return t::terrain_map({{100, {t::flat_node(0, 0, 199, 999, 0), t::flat_node(200, 0, 299, 999, -600),
                                  t::flat_node(300, 0, 399, 999, 0)}}});
}

// Four bodies at the hero's -x side, two a little to each side along z,
// push it toward a wall by four eighths of its width an update where the
// wall pushes back one. The face holds while they press, diagonally too
// (the push along the wall is kept), and once they go the hero stands on
// the floor and walks away.
TEST(BodyContact, ACrowdPressesTheHeroAgainstAWallNeverIntoIt) {
    struct Case {
        const char* name;
        int32_t spread;  // z offset of the bodies on each side
        int32_t slide;   // z the hero moves along the wall while pressed, at least
    } cases[] = {
        {"straight at the wall", 10, 0},
        {"along the wall", 40, 1000},
    };
    for (const auto& c : cases) {
        ActorWorld world;
        world.use_terrain(walled_floor());
        world.body_tables = t::wall_tables();
        world.roster.slots.reserve(8);
        const Vector3<int32_t> start{kWallFace - t::kHeroWidth, 0, 5000};
        const size_t hero = world.spawn(t::kHeroKind, start, 0x0400).value();  // facing -x
        world.player = hero;
        Actor& h = world.actor(hero);
        std::vector<size_t> crowd;
        // The bodies are made once and only moved later. Each has a model and a collision slot,
        // and moving the model is enough for the slot to follow.
        for (int i = 0; i < 4; ++i) {
            Matrix m;
            crowd.push_back(world.scene.add(0, m));
            const size_t slot = world.collision.insert(world.scene, crowd.back()).value();
            world.collision.slots[slot].extent = {100, 100, 100};
        }
        // Along the wall: three of the four bodies on the -z side.
        const int32_t dz[4] = {-c.spread, -c.spread, c.slide ? -c.spread : c.spread, c.spread};
        // Placed from the hero's present position before each update, so the pressure does not let
        // up when the hero is pushed. The far places lie near z 100 to 1000, well clear of the
        // hero, who starts at z 5000.
        const auto press = [&](bool near) {
            for (int i = 0; i < 4; ++i) {
                Matrix m;
                m.translation = near ? Vector3<int32_t>{h.position.x - 100, -900, h.position.z + dz[i]}
                                     : Vector3<int32_t>{100, -900, 100 + 300 * i};
                world.scene.models[crowd[size_t(i)]].set_local(m);
            }
        };
        int32_t nearest = 0;
        for (int update = 0; update < 60; ++update) {
            press(true);
            ASSERT_TRUE(world.stage_step().ok()) << c.name;
            // Confirms that the bodies really touched in this update; without it a crowd that
            // missed the hero would pass the wall check for nothing.
            EXPECT_NE(h.attribute & 0x8000, 0) << c.name << " " << update;
            ASSERT_LT(h.position.x, kWallFace) << c.name << " " << update;
            nearest = std::max(nearest, h.position.x);
        }
        // Guards the other side of the wall check: a hero that merely kept its distance would also
        // stay below the face, so it must have come within a quarter of its width.
        EXPECT_GT(nearest, kWallFace - t::kHeroWidth / 4) << c.name;  // pressed right up to the face
        EXPECT_GE(h.position.z - start.z, c.slide) << c.name;
        press(false);
        for (int update = 0; update < 40; ++update) {
            // This input makes the hero walk the way it faces, which is -x, away from the wall.
            // The checks after the loop then show that it was left on the floor and not stuck or
            // lifted.
            ASSERT_TRUE(world.stage_step({{hero, 0x1000}}).ok()) << c.name;
            ASSERT_LT(h.position.x, kWallFace) << c.name;
        }
        EXPECT_EQ(h.position.y, 0) << c.name;
        EXPECT_EQ(h.map.level, 0) << c.name;
        EXPECT_LT(h.position.x, kWallFace - 1000) << c.name;
    }
}

// A body left inside the wall with its last position there too, as a blow
// that throws it in faster than the wall pushes back leaves it: each update
// it steps out an eighth of its width until it stands on the floor again.
TEST(TerrainContact, ABodyLeftInsideAWallStepsOutOfIt) {
    ActorWorld world;
    world.use_terrain(walled_floor());
    world.body_tables = t::wall_tables();
    world.roster.slots.reserve(8);
    // From 2088 the steps of 37 give 2051, 2014 and 1977, so the second position is still inside
    // the face at 2000 and the third is out.
    const Vector3<int32_t> inside{kWallFace + 88, 0, 5000};
    const size_t hero = world.spawn(t::kHeroKind, inside, 0x0400).value();
    world.player = hero;
    Actor& h = world.actor(hero);
    // Both positions are set, because an actor whose previous position was outside could simply be
    // put back there. With both inside, the steps are the one way out.
    h.previous = h.position = inside;
    std::vector<int32_t> xs;
    for (int update = 0; update < 30; ++update) {
        ASSERT_TRUE(world.stage_step().ok());
        xs.push_back(h.position.x);
    }
    EXPECT_GE(xs[1], kWallFace);  // three steps of 37 take it out
    EXPECT_LT(xs[2], kWallFace);
    // Then the wall pushes it back as from any wall, until its corners are
    // clear of the face.
    EXPECT_LT(xs.back(), kWallFace - t::kHeroWidth);
    // The last push may overshoot the clear distance by part of a step, so the resting place is
    // bounded to one eighth of the width beyond it.
    EXPECT_GE(xs.back(), kWallFace - t::kHeroWidth - t::kHeroWidth / 8);
    EXPECT_EQ(h.position.y, 0);
    EXPECT_EQ(h.map.level, 0);
}

// ---------------------------------------------------------------------------
// Shadow, splashes and burning ground

const effects::splash::Splash* only_splash(const effects::Effects& fx) {
    // Returns null when no splash is active. A second one is reported as a failure without
    // stopping, because the fatal assertions of the test library cannot be used in a function that
    // returns a value. The pointer leads into the effects' own slots.
    const effects::splash::Splash* found = nullptr;
    for (const auto& slot : fx.active_slots())
        if (slot)
            if (const auto* s = std::get_if<effects::splash::Splash>(&*slot)) {
                EXPECT_EQ(found, nullptr);
                found = s;
            }
    return found;
}

TEST(Shadow, WadingSplashes) {
    // A splash needs the height at 0, an odd clock, and either speed along x or y or the landing
    // action 0x0804. Speed along z alone does not count. The rows without a splash still mark the
    // actor as in water and cast no shadow.
    struct Case {
        const char* name;
        std::array<int16_t, 3> velocity;
        uint16_t action;
        uint32_t clock;
        int32_t height;
        bool splash;
    } cases[] = {
        {"moving along x", {10, 0, 0}, 0, 3, 0, true},
        {"rising", {0, -5, 0}, 0, 3, 0, true},
        {"moving along z only", {0, 0, 40}, 0, 3, 0, false},
        {"landing in place", {0, 0, 0}, 0x0804, 5, 0, true},
        {"on an even clock", {10, 0, 0}, 0, 4, 0, false},
        {"off the floor", {10, 0, 0}, 0, 3, 2, false},
    };
    for (const auto& c : cases) {
        Ground g;
        const int32_t waist_y = g.world.scene.world(g.h().models[0]).value().translation.y;
        // Smaller y is higher, so a level 10 less than the waist's y puts the surface above it.
        g.h().map.level = waist_y - 10;  // the surface above the waist
        g.h().map.height = c.height;
        g.h().velocity = c.velocity;
        g.h().motion.action = int16_t(c.action);
        // A copy of the generator, so the test can draw the same numbers ahead without using up
        // the world's. The first draw sets x and the second z, so their order matters.
        random::Random expected = g.world.random;
        const int32_t r1 = expected.next(), r2 = expected.next();
        ASSERT_TRUE(g.shadow(c.clock).ok()) << c.name;
        EXPECT_NE(g.h().map.attributes & 0x0008, 0) << c.name;
        EXPECT_TRUE(g.world.effects.shadows.empty()) << c.name;
        const auto* s = only_splash(g.world.effects);
        ASSERT_EQ(s != nullptr, c.splash) << c.name;
        // A skipped splash must not draw at all: an extra draw would shift each random result that
        // follows in the run.
        EXPECT_EQ(g.world.random.calls, c.splash ? 2u : 0u) << c.name;
        if (!s) continue;
        const auto w = g.world.scene.world(g.h().models[0]).value().translation;
        // The remainder of 200 less 100 spreads the ring from -100 to 99 around the waist. It lies
        // at the surface level and not at the waist's own height.
        EXPECT_EQ(s->position, (Vector3<int32_t>{w.x - 100 + r1 % 200, waist_y - 10, w.z - 100 + r2 % 200}));
        EXPECT_EQ(s->width, 0x2000);
        EXPECT_EQ(s->height, 0x2000);
        EXPECT_EQ(s->duration, 4);
    }
}

TEST(Shadow, SwimmersSplashWider) {
    Ground g;
    g.h().status = State::Swim;
    g.h().map.level = terrain::kNoFloor;  // no floor counts as water
    g.h().velocity = {10, 0, 0};
    // Without a level the ring would sit at the no-floor value; give the
    // swimmer a surface to see the offsets.
    const auto w = g.world.scene.world(g.h().models[0]).value().translation;
    g.h().map.level = w.y - 10;
    random::Random expected = g.world.random;
    const int32_t r1 = expected.next(), r2 = expected.next();
    ASSERT_TRUE(g.shadow(1).ok());
    const auto* s = only_splash(g.world.effects);
    ASSERT_NE(s, nullptr);
    // Compared with wading, the spread grows from 200 to 600, now -300 to 299, and the ring lies
    // 100 below the surface level.
    EXPECT_EQ(s->position, (Vector3<int32_t>{w.x - 300 + r1 % 600, w.y - 10 + 100, w.z - 300 + r2 % 600}));
}

TEST(Shadow, BurningGroundCastsNoShadow) {
    // On burning ground neither a shadow nor a splash appears, on the floor
    // or off it, whatever the clock; on the floor every 16th update flashes
    // (five draws and ten drops of four).
    for (const int32_t height : {0, 300})
        for (const uint32_t clock : {0u, 1u, 16u, 32u, 65u, 129u}) {
            Ground g({t::kBurningX, 0, 3000});
            g.h().map.attributes = 0x0100;
            g.h().map.height = height;
            ASSERT_TRUE(g.shadow(clock).ok());
            EXPECT_TRUE(g.world.effects.shadows.empty());
            EXPECT_EQ(only_splash(g.world.effects), nullptr);
            // Of these clocks 0, 16 and 32 have their low four bits clear and flash; 1, 65 and 129
            // do not. Five draws and ten times four make the 45 counted below.
            const bool flash = height == 0 && (clock & 15) == 0;
            EXPECT_EQ(g.world.random.calls, flash ? 45u : 0u) << height << " " << clock;
            EXPECT_EQ(g.world.effects.damage_flashes.size(), flash ? 1u : 0u);
        }
}

TEST(Shadow, BurningGroundLightsANapalmFlameEverySixtyFourthUpdate) {
    // The update lights a flame when the clock's low six bits equal 1: 1, 65 and 129 do, 2 and 64
    // do not.
    for (const uint32_t clock : {1u, 2u, 64u, 65u, 129u}) {
        SCOPED_TRACE(clock);
        Ground g({t::kBurningX, 0, 3000});
        g.h().map.attributes = 0x0100;
        g.h().map.height = 0;
        g.h().velocity = {30, 0, -20};
        g.h().inventory[size_t(items::kind::Kind::Napalm)] = 5;
        ASSERT_TRUE(g.shadow(clock).ok());
        const bool lit = (clock & 63) == 1;
        // The cursor is stepped before the slot is used, so the first item lands at index 1 and
        // the cursor then reads 1.
        const items::Item& flame = g.world.items.items[1];
        EXPECT_EQ(g.world.items.cursor, lit ? 1u : 0u);
        EXPECT_EQ(flame.behavior.empty(), !lit);
        EXPECT_EQ(g.h().inventory[size_t(items::kind::Kind::Napalm)], lit ? 4 : 5);
        if (!lit) continue;
        EXPECT_EQ(flame.kind, items::kind::Kind::Napalm);
        EXPECT_EQ(flame.owner(), g.hero);
        // The flame keeps the actor's speed along x and z, but its vertical speed is set to -15,
        // so it starts upward.
        EXPECT_EQ(flame.napalm.velocity, (std::array<int16_t, 3>{30, -15, -20}));
        const auto root = g.world.scene.world(g.h().root_model).value().translation;
        EXPECT_EQ(g.world.scene.models[flame.model].local.translation,
                  (Vector3<int32_t>{root.x, root.y - 100, root.z}));
    }
}

TEST(Shadow, RecordOnTheGround) {
    // The shadow lies at the waist's x and z but on the floor's level. A height of 201 takes 100
    // off the size, half of it with the fraction dropped. Corners over higher ground tilt the
    // shadow: mask 3 gives 256 and 768.
    struct Case {
        int32_t height;
        uint8_t higher;
        std::array<int16_t, 3> tilt;
        int32_t size;
    } cases[] = {
        {0, 0, {0, 0, 0}, 3600},  // the waist's offset is -900
        {201, 0, {0, 0, 0}, 3500},
        {0, 3, {256, 768, 0}, 3600},
    };
    for (const auto& c : cases) {
        Ground g;
        g.h().map.level = 0;
        g.h().map.height = c.height;
        g.h().map.higher = c.higher;
        ASSERT_TRUE(g.shadow(0).ok());
        const auto w = g.world.scene.world(g.h().models[0]).value().translation;
        ASSERT_EQ(g.world.effects.shadows.size(), 1u);
        EXPECT_EQ(g.world.effects.shadows[0], (effects::Shadow{g.h().root_model, {w.x, 0, w.z}, c.tilt, c.size}));
    }
    Ground g;
    // An actor whose mesh kind has no model is reported as an error, even on plain ground where
    // only a shadow is due.
    g.h().mesh_kind = 999;
    EXPECT_EQ(g.shadow(0).error(), "Missing actor model");
}

// ---------------------------------------------------------------------------
// Head turning

TEST(Tracking, PlayerHeadFollowsTheCameraLook) {
    Ground g;
    auto& r = g.h().motion.pose.rotations;
    // The turns of the first two parts, 100 and 200, are taken off the camera's direction, because
    // the head hangs below them. For 1500 that leaves 1200, held to 900; for -200 it gives -500.
    // The other angle is not reduced, and 700 is held to 500.
    r[0].y = 100;
    r[1].y = 200;
    // Kept so the test can show that turning the head changes its model as well as the stored
    // pose.
    const Matrix rest = g.world.scene.models[g.h().models[2]].local;
    for (const uint8_t mode : {camera::kModeLook, camera::kModeSlowLook}) {
        g.world.camera.mode = mode;
        g.world.camera.direction = {700, 1500};
        auto ctx = g.world.context();
        ASSERT_TRUE(g.h().look_at_camera(ctx).ok());
        EXPECT_EQ(r[2].x, 500);
        EXPECT_EQ(r[2].y, 900);
        g.world.camera.direction = {-30, -200};
        ASSERT_TRUE(g.h().look_at_camera(ctx).ok());
        EXPECT_EQ(r[2].x, -30);
        EXPECT_EQ(r[2].y, -500);
    }
    // The head's model takes the new rotation.
    EXPECT_NE(g.world.scene.models[g.h().models[2]].local, rest);

    // Otherwise a held pose takes the head track's first key.
    g.world.camera.mode = camera::kModeFollow;
    r[2] = {40, 50, 0};
    // With no loops set to -1 the pose is not held, and the head keeps the 40 and 50 it was given.
    // The value -1 marks a held pose, which goes back to the track's first key, here zero.
    g.h().motion.loops = 0;
    auto ctx = g.world.context();
    ASSERT_TRUE(g.h().look_at_camera(ctx).ok());
    EXPECT_EQ(r[2], (Vector3<int16_t>{40, 50, 0}));
    g.h().motion.loops = -1;
    ASSERT_TRUE(g.h().look_at_camera(ctx).ok());
    EXPECT_EQ(r[2], (Vector3<int16_t>{0, 0, 0}));
}

TEST(Tracking, PlayerHeadErrors) {
    Ground g;
    g.h().motion.loops = -1;
    // The clips are copied before the two faulty ones are added, and the world is pointed at the
    // copy. Being appended, they are the last two entries, which is how they are picked below.
    auto shared = std::make_shared<morvek_assets::stage::Clips>(g.world.assets.clips());
    shared->push_back(t::humanoid_clip(900, 10, 0, 2));
    auto with_head = t::humanoid_clip(901, 10);
    with_head.bones[2].clear();
    shared->push_back(with_head);
    g.world.assets.motions = shared;
    const auto run = [&]() {
        auto ctx = g.world.context();
        return g.h().look_at_camera(ctx);
    };
    g.h().motion.clip = shared->size() - 2;
    EXPECT_EQ(run().error(), "Missing head motion");
    g.h().motion.clip = shared->size() - 1;
    EXPECT_EQ(run().error(), "Missing head motion");
    g.h().motion.clip.reset();
    EXPECT_EQ(run().error(), "Missing player motion");
    // The clip is still unset here, yet the call succeeds, so health is looked at before the
    // motion is.
    g.h().health = 0;
    EXPECT_TRUE(run().ok());  // nothing for the dead
    g.h().health = 1;
    // The clip is still unset too, but the missing head is what gets reported: the model list is
    // checked before the motion.
    g.h().models.resize(2);
    EXPECT_EQ(run().error(), "Player model has no head");
}

TEST(Tracking, HeadsTurnTowardTheirTarget) {
    // The head turns when the bearing is less than 1800 off, and its turn is held to 900, so 1799
    // gives 900. A target within one unit of the actor's y leaves the first angle at 33. From two
    // units on it is set, from -500 looking up to 100 looking down.
    struct Case {
        const char* name;
        int16_t d;     // the target's bearing from the head's direction
        int32_t rise;  // target y - actor y
        std::optional<Vector3<int16_t>> head;
    } cases[] = {
        {"1800 away", 1800, 0, std::nullopt},
        {"1799 away", 1799, 0, Vector3<int16_t>{33, 900, 0}},
        {"slightly left", -300, 0, Vector3<int16_t>{33, -300, 0}},
        {"one unit above", 100, -1, Vector3<int16_t>{33, 100, 0}},
        {"one unit below", 100, 1, Vector3<int16_t>{33, 100, 0}},
        {"two units above", 100, -2, Vector3<int16_t>{-1, 100, 0}},
        {"two units below", 100, 2, Vector3<int16_t>{1, 100, 0}},
        {"far above", 100, -3000, Vector3<int16_t>{-500, 100, 0}},
        {"far below", 100, 3000, Vector3<int16_t>{100, 100, 0}},
    };
    for (const auto& c : cases) {
        Ground g;
        const size_t guard = g.world.spawn(t::kGuardKind, {t::kFloorX, 0, 6000}).value();
        Actor& a = g.a(guard);
        a.attribute = 0;
        auto& r = a.motion.pose.rotations;
        r[0].y = 40;
        r[1].y = -60;
        r[2] = {33, 44, 0};
        const size_t mark = g.world.scene.add(0, Matrix::identity());
        const Vector3<int32_t> p{t::kFloorX + 700, c.rise, 6000 - 900};
        Matrix m;
        m.translation = p;
        g.world.scene.models[mark].set_local(m);
        a.target_model = mark;
        auto ctx = g.world.context();
        const int16_t bearing = ctx.math.atan2(a.position.x - p.x, a.position.z - p.z).value();
        // The head's direction is the facing plus the turns of the first two parts, 40 and -60.
        // Taking those off again leaves exactly d between that direction and the bearing.
        a.rotation[1] = int16_t(bearing - c.d - 40 + 60);
        ASSERT_TRUE(a.look_at_target(g.h().root_model, ctx).ok()) << c.name;
        EXPECT_EQ(r[2], c.head.value_or(Vector3<int16_t>{33, 44, 0})) << c.name;
    }
}

TEST(Tracking, WhoTurnsTowardWhat) {
    // The player is tracked only with mode bit 2 set, while another model is watched without it.
    // Action 0x0100 moves the head itself and so is left alone, and an actor with no health does
    // not track.
    struct Case {
        const char* name;
        uint16_t mode_bits;
        bool at_player;
        uint16_t action;
        int16_t health;
        bool turns;
    } cases[] = {
        {"watching something", 0, false, 0, 10, true},
        {"not the player outside combat", 0, true, 0, 10, false},
        {"the player in combat", 2, true, 0, 10, true},
        {"looking around", 0, false, 0x0100, 10, false},
        {"dead", 2, true, 0, 0, false},
    };
    for (const auto& c : cases) {
        Ground g;
        const size_t guard = g.world.spawn(t::kGuardKind, {t::kFloorX + 400, 0, 6000}).value();
        Actor& a = g.a(guard);
        a.attribute = c.mode_bits;
        a.health = c.health;
        a.motion.action = int16_t(c.action);
        // Starts at zero, so a nonzero head angle afterwards means the actor turned.
        a.motion.pose.rotations[2] = {0, 0, 0};
        a.target_model = c.at_player ? g.h().root_model : g.world.scene.add(0, Matrix::identity());
        if (!c.at_player) {
            Matrix m;
            m.translation = {t::kFloorX + 300, -600, 5000};
            g.world.scene.models[*a.target_model].set_local(m);
        }
        auto ctx = g.world.context();
        ASSERT_TRUE(a.look_at_target(g.h().root_model, ctx).ok()) << c.name;
        EXPECT_EQ(a.motion.pose.rotations[2] != (Vector3<int16_t>{0, 0, 0}), c.turns) << c.name;
    }
    Ground g;
    const size_t guard = g.world.spawn(t::kGuardKind, {t::kFloorX, 0, 6000}).value();
    g.a(guard).attribute = 2;
    g.a(guard).target_model = g.h().root_model;
    // The head is the third model, index 2, so two models leave none to turn.
    g.a(guard).models.resize(2);
    auto ctx = g.world.context();
    EXPECT_EQ(g.a(guard).look_at_target(g.h().root_model, ctx).error(), "Tracking actor has no head");
}

// ---------------------------------------------------------------------------
// Draw preparation

uint32_t body_bytes(ActorWorld& w, const Actor& a, bool far, std::optional<size_t> skipped = std::nullopt) {
    // Counts the cost apart from prepare_draw: for each part, its first geometry under the view
    // and the part's own frame. An empty skipped equals no index, so nothing is left out then. The
    // world is not const, as finding a frame also stores it in the scene.
    const auto& parts = w.assets.character_models().at(a.mesh_kind);
    uint32_t sum = 0;
    for (size_t i = 0; i < a.models.size(); ++i) {
        if (i == skipped) continue;
        const Matrix world = w.scene.world(a.models[i]).value();
        sum += packets::draw_tmd(parts[i].geometry.front(), Matrix::compose(w.camera.view, world), far).value();
    }
    return sum;
}

TEST(PrepareDraw, BodyPartsAddTheBytesOfTheirFirstGeometry) {
    Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
    Actor& a = g.h();
    ASSERT_EQ(a.models.size(), 15u);
    const auto seen = visibility::model(g.world.scene, g.world.camera.view, a.root_model).value();
    ASSERT_NE(seen.class_, visibility::Class::Hidden);
    const bool far = seen.class_ == visibility::Class::Far;
    // Stored as the opposite of what the visibility test will say, so the byte count shows which
    // of the two was used.
    a.draw_fog = !far;  // the test's answer wins over the stored flag
    const uint32_t expected = body_bytes(g.world, a, far);
    ASSERT_GT(expected, 0u);
    // Starts above zero to show that the cost is added to what other drawing has already used, not
    // written over it.
    g.world.drawing.bytes = 100;
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, true, g.world.drawing, g.world.assets).ok());
    EXPECT_EQ(g.world.drawing.bytes, 100 + expected);
    EXPECT_EQ(g.world.drawing.far, far);
    // One bit for each of the 15 parts, the lowest for part 0. Hiding part 3 below clears bit 3
    // and gives 0x7FF7.
    EXPECT_EQ(a.render_mask, 0x7FFFu);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(a.part_matrices[i], g.world.scene.world(a.models[i]).value());

    // A hidden part keeps its matrix and costs nothing; without the check
    // the stored fog flag is used.
    g.world.scene.models[a.models[3]].flags |= visibility::option::kHidden;
    // A marker matrix: a hidden part must not be written, so the identity has to survive the draw.
    a.part_matrices.edit()[3] = Matrix::identity();
    a.draw_fog = far;
    g.world.drawing.bytes = 0;
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
    EXPECT_EQ(g.world.drawing.bytes, body_bytes(g.world, a, far, 3));
    EXPECT_EQ(a.render_mask, 0x7FF7u);
    EXPECT_EQ(a.part_matrices[3], Matrix::identity());

    // A stored actor with fewer matrices than parts gets one for each.
    a.part_matrices.edit().resize(4);
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
    ASSERT_EQ(a.part_matrices.size(), 15u);
    EXPECT_EQ(a.part_matrices[14], g.world.scene.world(a.models[14]).value());
}

// Each part's frame, whatever the shape of its chain, is the one Scene::world
// finds, and a part whose model is missing fails after the parts before it
// are counted.
TEST(PrepareDraw, PartsOfEveryChainShapeTakeTheScenesFrames) {
    struct Case {
        const char* name;
        size_t part;
        int extra;      // models hung between the part and its parent
        bool missing;   // the part's model past the scene's list
        bool added;     // a model added after the part's, as spawning does
    } cases[] = {
        {"as spawned", 0, 0, false, false},
        {"a root's grandchild below a long chain", 4, 3, false, false},
        {"the last part below a long chain", 14, 5, false, false},
        {"the first part below a chain", 0, 2, false, true},
        {"a model added after the body", 9, 0, false, true},
        {"the last part missing", 14, 0, true, false},
        {"a middle part missing", 6, 0, true, true},
    };
    for (const auto& c : cases) {
        Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
        Actor& a = g.h();
        auto& scene = g.world.scene;
        Matrix turned = Matrix::identity();
        // A rotation of 30 degrees about y, with 4096 as one: 3547 is about 0.866 and 2048 is 0.5.
        // The frames in a chain therefore depend on the order in which they are combined.
        turned.rotation = {{{3547, 0, 2048}, {0, 4096, 0}, {-2048, 0, 3547}}};
        turned.translation = {40, -30, 20};
        if (c.extra > 0) {
            // Each new model hangs below the one before, and the part is then hung below the last.
            // The new models stand after the part in the list, so a parent may come later than its
            // child and frames cannot be found by walking the list in order.
            std::optional<size_t> above = scene.models[a.models[c.part]].parent;
            for (int k = 0; k < c.extra; ++k) above = scene.add(above, turned);
            scene.models[a.models[c.part]].parent = above;
        }
        if (c.added) scene.add(a.root_model, turned);
        // Past the end by more than one, so that the index names no model even in the row that has
        // just added one.
        if (c.missing) a.models[c.part] = scene.models.size() + 2;
        scene.finish_tick();
        a.draw_fog = true;
        const auto& parts = g.world.assets.character_models().at(a.mesh_kind);
        // Copied before the draw, so that the expected frames are worked out by Scene::world on a
        // scene prepare_draw has not touched.
        ActorWorld expected = g.world;
        uint32_t before = 0;
        for (size_t i = 0; i < c.part && c.missing; ++i) {
            const Matrix world = expected.scene.world(a.models[i]).value();
            before += packets::draw_tmd(parts[i].geometry.front(), Matrix::compose(expected.camera.view, world), true)
                          .value();
        }
        g.world.drawing.bytes = 0;
        const Status drawn = a.prepare_draw(scene, g.world.camera.view, false, g.world.drawing, g.world.assets);
        if (c.missing) {
            ASSERT_FALSE(drawn.ok()) << c.name;
            EXPECT_EQ(drawn.error(), "Missing coordinate") << c.name;
            // The failing part stops the draw, but the cost of the parts before it stays counted.
            EXPECT_EQ(g.world.drawing.bytes, before) << c.name;
            continue;
        }
        ASSERT_TRUE(drawn.ok()) << c.name << ": " << drawn.error();
        // This call also asks the copy for each part's frame, which fills in the copy's scene for
        // the full comparison at the end of the loop.
        EXPECT_EQ(g.world.drawing.bytes, body_bytes(expected, a, true)) << c.name;
        for (size_t i = 0; i < a.models.size(); ++i)
            ASSERT_EQ(a.part_matrices[i], expected.scene.world(a.models[i]).value()) << c.name << " part " << i;
        // The frames and stamps left in the scene are those Scene::world leaves.
        EXPECT_EQ(scene, expected.scene) << c.name;
    }
}

// A body's kept frames take a new change stamp when any of its parts moved,
// the last as much as the first, and keep theirs when none did, so that a
// rewind frame copies a standing body's unread.
TEST(PrepareDraw, KeptFramesRenewTheirStampOnlyWhenAPartMoved) {
    struct Case {
        const char* name;
        std::optional<size_t> moved;  // the part turned before the second draw
    } cases[] = {{"none moved", std::nullopt}, {"the first moved", 0}, {"a middle part moved", 6},
                 {"the last moved", 14}};
    auto& epoch = morvek_assets::checkpoint::memo::stamp_epoch;
    for (const auto& c : cases) {
        Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
        Actor& a = g.h();
        auto& scene = g.world.scene;
        ASSERT_TRUE(a.prepare_draw(scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
        scene.finish_tick();
        // Moves the stamp source on between the draws, so a stamp renewed by the second draw can
        // be told from the one taken by the first. It is a shared counter and is not put back.
        ++epoch;
        const uint64_t stamp = a.part_matrices.change_stamp().stamp;
        if (c.moved) {
            Matrix turned = scene.models[a.models[*c.moved]].local;
            turned.rotation = {{{3547, 0, 2048}, {0, 4096, 0}, {-2048, 0, 3547}}};
            scene.models[a.models[*c.moved]].set_local(turned);
        }
        ASSERT_TRUE(a.prepare_draw(scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
        EXPECT_EQ(a.part_matrices.change_stamp().stamp != stamp, c.moved.has_value()) << c.name;
        ActorWorld expected = g.world;
        for (size_t i = 0; i < a.models.size(); ++i)
            ASSERT_EQ(a.part_matrices[i], expected.scene.world(a.models[i]).value()) << c.name << " part " << i;
    }
}

TEST(PrepareDraw, OutOfViewTheBodyIsNotDrawn) {
    Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
    Actor& a = g.h();
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, true, g.world.drawing, g.world.assets).ok());
    // A copy of the frames from the last visible draw. A hidden body must keep these, although its
    // root has since moved far away.
    const auto matrices = a.part_matrices;
    // Beyond the far limit.
    Matrix behind = g.world.scene.models[a.root_model].local;
    behind.translation = {t::kFloorX, 0, 40000};
    g.world.scene.models[a.root_model].set_local(behind);
    g.world.scene.finish_tick();
    ASSERT_EQ(visibility::model(g.world.scene, g.world.camera.view, a.root_model).value().class_,
              visibility::Class::Hidden);
    // Set to a different value so the check below shows that the drawn mesh kind is still updated
    // when nothing is drawn.
    a.drawn_mesh_kind = 0;
    g.world.drawing.bytes = 0;
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, true, g.world.drawing, g.world.assets).ok());
    EXPECT_EQ(a.render_mask, 0u);
    EXPECT_EQ(a.part_matrices, matrices);
    EXPECT_EQ(a.drawn_mesh_kind, a.mesh_kind);
    EXPECT_EQ(g.world.drawing.bytes, 0u);
}

TEST(PrepareDraw, WeaponsInHandAreDrawn) {
    Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
    Actor& a = g.h();
    a.models.resize(1);  // the waist alone: its bytes are easy to take away
    const auto& arrow = g.world.assets.weapons.models->at(t::kArrowModel).front();
    std::array<size_t, kWeaponSlots> models{};
    for (size_t s = 0; s < kWeaponSlots; ++s) {
        Matrix m;
        m.translation = {int32_t(100 * s), -1000, 5000};
        models[s] = g.world.scene.add(0, m);
        // The stored offset starts as the identity, so a slot whose frame was taken can be told
        // from one that was left alone.
        a.weapons[s] = weapon::Weapon{t::kArrowModel, models[s], Matrix::identity(), 0};
    }
    a.weapons[1]->number = 77;  // not in the mission's models: nothing drawn
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
    const bool far = a.draw_fog;
    uint32_t expected = body_bytes(g.world, a, far);
    // Slots 0 and 4 are the hands. Slots 2 and 3 hold the same arrow but cost nothing and keep
    // their offset. Slot 1 has its frame taken as well, although its unknown model adds no bytes.
    for (const size_t s : {0, 4}) {
        const Matrix m = Matrix::compose(g.world.camera.view, g.world.scene.world(models[s]).value());
        expected += packets::draw_tmd(arrow, m, far).value();
    }
    EXPECT_EQ(g.world.drawing.bytes, expected);
    for (const size_t s : {0, 1, 4}) EXPECT_EQ(a.weapons[s]->offset, g.world.scene.world(models[s]).value()) << s;
    for (const size_t s : {2, 3}) EXPECT_EQ(a.weapons[s]->offset, Matrix::identity()) << s;

    a.mesh_kind = 999;
    EXPECT_EQ(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).error(),
              "Missing actor model");
}

// Through the count memo an actor costs what it costs counted afresh and keeps the frames and drawn
// parts the walk gives, update after update under a view that stays, while
// the weapons in its hands change model, move, leave the hand or fail their
// frame, when the view moves and comes back, and when a part is hidden.
TEST(PrepareDraw, TheMemoCountsTheWeaponsInHandAsTheyChange) {
    Ground g({t::kFloorX, 0, 5000}, t::kDrawnKind);
    Actor& a = g.h();
    ActorWorld& w = g.world;
    // A second model of twice the arrow's faces.
    constexpr int16_t kDoubled = 30;
    auto models = *w.assets.weapons.models;
    auto doubled = models.at(t::kArrowModel).front();
    // The faces are copied first, because a vector must not be given its own elements as the range
    // to insert.
    const auto faces = doubled.faces;
    doubled.faces.insert(doubled.faces.end(), faces.begin(), faces.end());
    models[kDoubled] = {doubled};
    w.assets.weapons.models = std::make_shared<const morvek_assets::weapon::GeometryMap>(std::move(models));
    std::array<size_t, 2> hands{};
    for (size_t k = 0; k < hands.size(); ++k) {
        Matrix m;
        m.translation = {int32_t(150 * k) - 75, -1000, 5000};
        hands[k] = w.scene.add(0, m);
    }
    const auto arrow_in = [&](size_t hand) { return weapon::Weapon{t::kArrowModel, hands[hand], Matrix::identity(), 0}; };
    a.weapons[0] = arrow_in(0);
    a.weapons[4] = arrow_in(1);

    // The steps build on each other: each starts from what the earlier ones left. The right hand,
    // once moved off the screen, stays there for the rest of the list.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"both arrows", [] {}},
        {"the left one doubled", [&] { a.weapons[0]->number = kDoubled; }},
        {"the right hand off the screen",
         [&] {
             Matrix m = w.scene.models[hands[1]].local;
             m.translation.x += 20000;
             w.scene.models[hands[1]].set_local(m);
         }},
        {"the left hand empty", [&] { a.weapons[0].reset(); }},
        {"the left arrow back", [&] { a.weapons[0] = arrow_in(0); }},
        {"a model the mission lacks", [&] { a.weapons[1] = weapon::Weapon{77, hands[0], Matrix::identity(), 0}; }},
        {"the right frame missing", [&] { a.weapons[4]->model = w.scene.models.size() + 3; }},
        {"the right frame back", [&] { a.weapons[4]->model = hands[1]; }},
        {"the unknown model gone", [&] { a.weapons[1].reset(); }},
        {"the view moved", [&] { w.camera.view.translation.x += 20000; }},
        {"the view back", [&] { w.camera.view.translation.x -= 20000; }},
        {"a part hidden", [&] { w.scene.models[a.models[3]].flags |= visibility::option::kHidden; }},
        {"the part shown", [&] { w.scene.models[a.models[3]].flags &= uint16_t(~visibility::option::kHidden); }},
    };
    // One memo serves the whole list of steps, so a count kept from an earlier step would show up
    // as a wrong cost in a later one.
    packets::CountMemo memo;
    // Each draw in an update of its own, the body posed again as the motion
    // player poses it.
    const auto draw = [&](packets::CountMemo* counts) {
        w.scene.finish_tick();
        // Setting a model's matrix to its present value does not move it, but it goes through the
        // same write as a new pose. The memo thus has to cope with parts that were written again
        // and yet stand still.
        for (const size_t m : a.models) w.scene.models[m].set_local(w.scene.models[m].local);
        w.drawing.bytes = 0;
        return a.prepare_draw(w.scene, w.camera.view, false, w.drawing, w.assets, counts);
    };
    std::vector<uint32_t> costs;
    for (const Step& step : steps) {
        step.change();
        // The first update after a change makes the memo count anew; the following ones, with
        // nothing changed, let it use what it kept. Each is compared with a draw that has no memo.
        for (int update = 0; update < 3; ++update) {
            const Status afresh = draw(nullptr);
            const uint32_t expected = w.drawing.bytes;
            // The frames the actor keeps and the scene's, as the walk leaves them.
            const auto frames = a.part_matrices;
            const uint32_t drawn = a.render_mask;
            std::vector<Matrix> worlds;
            for (const size_t m : a.models) worlds.push_back(w.scene.models[m].world);
            const Status remembered = draw(&memo);
            ASSERT_EQ(remembered.ok(), afresh.ok()) << step.what;
            // A missing frame is an expected result in one step, and then the memo must fail with
            // the same message and the same bytes counted.
            if (!afresh.ok()) {
                EXPECT_EQ(remembered.error(), afresh.error()) << step.what;
            }
            EXPECT_EQ(w.drawing.bytes, expected) << step.what << " " << update;
            EXPECT_EQ(a.part_matrices, frames) << step.what << " " << update;
            EXPECT_EQ(a.render_mask, drawn) << step.what << " " << update;
            for (size_t k = 0; k < a.models.size(); ++k)
                EXPECT_EQ(w.scene.models[a.models[k]].world, worlds[k]) << step.what << " " << k;
        }
        costs.push_back(w.drawing.bytes);
    }
    // Each change of model, frame or view changes the cost.
    EXPECT_GT(costs[1], costs[0]);
    EXPECT_LT(costs[2], costs[1]);
    EXPECT_LT(costs[3], costs[2]);
    EXPECT_EQ(costs[5], costs[4]);
    // Step 9 is the moved view, and 10 its return, which must match step 8 exactly. Steps 11 and
    // 12 hide and show one part.
    EXPECT_NE(costs[9], costs[8]);
    EXPECT_EQ(costs[10], costs[8]);
    EXPECT_LT(costs[11], costs[10]);
    EXPECT_EQ(costs[12], costs[10]);
}

TEST(PrepareDraw, TrailsGrowToNinePoints) {
    Ground g({t::kFloorX, 0, 5000});
    Actor& a = g.h();
    morvek_assets::weapon::Hitbox blade;
    blade.trail_from = {0, 0, 0};
    blade.trail_to = {0, 400, 0};
    a.trails = {trail::Trail::make(a.models[13], blade), std::nullopt};
    for (size_t n = 1; n <= 12; ++n) {
        g.world.drawing.bytes = 0;
        ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
        // A trail of n points has n - 1 pieces at 52 bytes each: the first draw costs 0, the
        // second 52, and from the ninth on it stays at 8 times 52, or 416.
        const size_t count = std::min<size_t>(n, 9);
        EXPECT_EQ(a.trails[0]->count, count);
        EXPECT_EQ(g.world.drawing.bytes, 52 * (count - 1)) << n;  // the humanoid's parts have no geometry
    }
    // Drawn with false, the trail loses one point a call. From nine points the first call leaves 8
    // and costs 364; the last leaves one point and costs nothing.
    for (size_t left = 8; left > 0; --left) {
        EXPECT_EQ(a.trails.edit()[0]->draw(g.world.scene, g.world.camera.view, false).value(), 52 * (left - 1));
        EXPECT_EQ(a.trails[0]->count, left);
    }

    // At the eye the trail costs nothing.
    Matrix at_eye = g.world.scene.models[a.root_model].local;
    at_eye.translation = {0, 0, -2000};
    g.world.scene.models[a.root_model].set_local(at_eye);
    g.world.scene.finish_tick();
    g.world.drawing.bytes = 0;
    ASSERT_TRUE(a.prepare_draw(g.world.scene, g.world.camera.view, false, g.world.drawing, g.world.assets).ok());
    EXPECT_EQ(a.trails[0]->depth, 0);
    EXPECT_EQ(g.world.drawing.bytes, 0u);
}

TEST(SightPercent, ScaledAndCappedOnlyWhileSheathed) {
    // With a visibility of 150 the percentage is scaled by one and a half and held to 400: 200
    // gives 300, 300 would give 450 and gives 400, and 50 gives 75. Without sheathing, or with the
    // weapon drawn, 500 comes back as it is, above that limit.
    struct Case {
        bool sheathing;
        bool drawn;
        uint16_t percent;
        uint16_t expected;
    } cases[] = {
        {false, false, 500, 500}, {true, true, 500, 500}, {true, false, 200, 300},
        {true, false, 300, 400},  {true, false, 50, 75},
    };
    for (const auto& c : cases) {
        Actor a;
        if (c.sheathing) {
            a.sheathing = game::sheathing::State{};
            a.sheathing->settings.visibility = 150;
        }
        if (c.drawn) a.attribute |= kWeaponDrawn;
        EXPECT_EQ(a.sight_percent(c.percent), c.expected) << c.percent;
    }
}

// ---------------------------------------------------------------------------
// The stage's actor pass

TEST(StageStep, AWaistWithoutASlotGetsNoContactsAndNoShadow) {
    Ground g;
    const size_t guard = g.world.spawn(t::kGuardKind, {t::kFloorX + 600, 0, 3000}).value();
    // Up in the air, so that the first step sets the airborne bit and a fall speed, which the
    // second step would change if it still ran the terrain contact.
    g.a(guard).position.y = -3000;
    ASSERT_TRUE(g.world.stage_step().ok());
    EXPECT_EQ(g.world.effects.shadows.size(), 2u);
    EXPECT_NE(g.a(guard).attribute & 0x0100, 0);  // falling

    // The actor and its models remain in the world; only the waist's collision slot goes, and with
    // it the contacts and the shadow.
    ASSERT_TRUE(g.world.collision.remove(g.world.scene, g.a(guard).models[0]).ok());
    // Every high bit but the pending hit, whose pass needs a struck slot.
    g.a(guard).attribute |= 0xBF00;
    const int16_t fall = g.a(guard).velocity[1];
    ASSERT_TRUE(g.world.stage_step().ok());
    EXPECT_EQ(g.world.effects.shadows.size(), 1u);
    EXPECT_EQ(g.world.effects.shadows[0].node, g.h().root_model);
    EXPECT_EQ(g.a(guard).attribute & 0xFF00, 0xBF00);  // no terrain contact cleared them
    EXPECT_EQ(g.a(guard).velocity[1], fall);
}

}  // namespace
}  // namespace morvek_core::actor

namespace morvek_core::actor {
namespace {

using morvek_test::BusyStage;

// What each update leaves for the renderers.
struct Frame {
    uint32_t bytes;
    std::vector<effects::Shadow> shadows;
    size_t bow_models;
    // Compares the fields in turn, so two runs agree on a frame only if bytes, shadows and the
    // number of bow models are the same.
    bool operator==(const Frame&) const = default;
};

std::vector<Frame> play(BusyStage& stage, uint32_t until) {
    std::vector<Frame> frames;
    // The limit is an update number and not a count of steps: a stage restored at update 900 and
    // played until 1800 gives 900 frames.
    while (stage.world.update < until) {
        const auto ran = stage.step();
        EXPECT_TRUE(ran.ok()) << "update " << stage.world.update << ": " << (ran.ok() ? "" : ran.error());
        // Stops at the first failure, since the update number might not go on and the loop would
        // not end. The caller sees a list that is too short.
        if (!ran.ok()) break;
        frames.push_back({stage.world.drawing.bytes, stage.world.effects.shadows, stage.world.items.bow_models.size()});
    }
    return frames;
}

TEST(StageStep, ThirtyActorsRunTheSameTwiceAndAcrossARestore) {
    BusyStage first, second;
    const auto frames = play(first, 1800);
    ASSERT_EQ(frames.size(), 1800u);
    EXPECT_EQ(play(second, 1800), frames);
    EXPECT_EQ(second.world.save(), first.world.save());

    // The run did what the stage is for.
    size_t drawn = 0, counted = 0;
    for (const auto& f : frames) {
        drawn += f.bow_models;
        counted += f.bytes > 0;
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(counted, 0u);
    EXPECT_GT(first.world.random.calls, 0u);  // the arrows drew

    BusyStage third;
    // A third stage makes the save halfway, so the first one's finished state stays intact for the
    // comparison.
    ASSERT_EQ(play(third, 900).size(), 900u);
    const auto saved = third.world.save();
    BusyStage resumed;
    ASSERT_TRUE(resumed.world.restore(saved).ok());
    const auto rest = play(resumed, 1800);
    // The resumed run must repeat the frames from index 900 on, and end in the same saved state as
    // the run that was never interrupted. State left out of the save that affects a later frame
    // would show here.
    EXPECT_EQ(rest, std::vector<Frame>(frames.begin() + 900, frames.end()));
    EXPECT_EQ(resumed.world.save(), first.world.save());
}

}  // namespace
}  // namespace morvek_core::actor
