// One actor's frame within the World step: the move, falls, trigger floors,
// ceilings, water, slopes and conveyors, contacts, death events, control,
// air and item selection.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/update/actor.h"
#include "tests/support/acm_writer.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::ControlWorld;
using morvek_test::FrameRecord;
using morvek_test::frame_cell_x;
using morvek_test::frame_world;
using morvek_test::kControlCivilianSlot;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeight;
using morvek_test::kControlHeroSlot;
using morvek_test::stand;
namespace m = morvek_test;

// Runs `frames` frames of one actor, the display counter advancing by one
// after each; the first message is returned.
morvek_assets::Status run(ControlWorld& w, size_t slot, FrameRecord& sink, int frames = 1, uint16_t pad = 0) {
    for (int i = 0; i < frames; ++i) {
        MORVEK_TRY(w.world.update_actor(slot, pad, w.assets, sink));
        w.world.tick += 1;
    }
    return {};
}

// A guard out of view of the camera, which the triggers skip, is put on
// screen by the test where it matters.
actor::Actor& guard(ControlWorld& w) { return w.actor(kControlGuardSlot); }

// The physics half of the frame (steps 1 to 9) on its own: a falling
// actor's control step belongs to the ledge handler.
TEST(Morvek2ActorFrame, FallingDeath) {
    struct Case {
        const char* what;
        int16_t speed;
        int16_t motion;
        int32_t above;  // the floor distance after the move
        bool dies;
    };
    const Case cases[] = {
        {"falling fast enough dies", 380, 1794, 25500, true},
        {"one slower keeps falling", 379, 1794, 25500, false},
        {"at the band's ends", 400, 1794, 25000, true},
        {"", 400, 1794, 25999, true},
        {"past them", 400, 1794, 24999, false},
        {"", 400, 1794, 26000, false},
        {"another motion does not die", 380, 3, 25500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.above));
        ControlWorld w = frame_world();
        stand(w, kControlGuardSlot, m::kFrameGround);
        actor::Actor& a = guard(w);
        a.position.y = kControlHeight - c.above - c.speed;
        a.velocity.y = c.speed;
        a.motion.action = c.motion;
        m::EnvironmentRecord stage;
        const auto physics = update::move_actor(w.world, kControlGuardSlot, w.assets, stage);
        ASSERT_TRUE(physics.ok()) << physics.error();
        EXPECT_EQ(a.terrain.height, c.above);
        EXPECT_EQ(physics->fall.has_value(), c.dies);
        EXPECT_EQ(a.health, c.dies ? 0 : 100);
        EXPECT_EQ(a.fall_speed, c.speed);
        EXPECT_TRUE(a.flags & update::kAirborne);
        // Still falling: 20 more while at most 399.
        EXPECT_EQ(a.velocity.y, c.speed <= 399 ? c.speed + 20 : c.speed);
        if (c.dies) {
            EXPECT_EQ(a.previous, (Vector3<int32_t>{a.position.x, 0, a.position.z}));
        }
    }

    // An invulnerable actor keeps its health, but still dies as far as the
    // frame is concerned; without a floor the previous height is the
    // lowest.
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    actor::Actor& a = guard(w);
    a.invulnerable = true;
    a.position.y = kControlHeight - 25500 - 380;
    a.velocity.y = 380;
    a.motion.action = 1794;
    m::EnvironmentRecord stage;
    const auto physics = update::move_actor(w.world, kControlGuardSlot, w.assets, stage);
    ASSERT_TRUE(physics.ok());
    EXPECT_EQ(physics->fall, update::Fall::Drop);
    EXPECT_EQ(a.health, 100);
}

TEST(Morvek2ActorFrame, TerminalSpeedAndNoFall) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    actor::Actor& a = guard(w);
    a.position.y = -20000;
    a.velocity.y = 399;
    FrameRecord sink;
    ASSERT_TRUE(run(w, kControlGuardSlot, sink).ok());
    EXPECT_EQ(a.velocity.y, 419);
    ASSERT_TRUE(run(w, kControlGuardSlot, sink, 2).ok());
    EXPECT_EQ(a.velocity.y, 419);
    EXPECT_EQ(a.position.y, -20000 + 399 + 419 + 419);

    // A no-fall actor hangs where it is.
    ControlWorld held = frame_world();
    stand(held, kControlGuardSlot, m::kFrameGround);
    actor::Actor& b = guard(held);
    b.position.y = -5000;
    b.flags |= update::kNoFall;
    ASSERT_TRUE(run(held, kControlGuardSlot, sink, 3).ok());
    EXPECT_EQ(b.position.y, -5000);
    EXPECT_EQ(b.velocity.y, 0);
    EXPECT_FALSE(b.flags & update::kAirborne);
}

TEST(Morvek2ActorFrame, TheMoveKeepsTheHeadingInOneTurnAndClearsTheFrameFlags) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    actor::Actor& a = guard(w);
    a.velocity = {7, 0, -3};
    a.rotation.y = 4096 + 100;
    a.hit = 3;
    a.flags = 0x00FFF000 | 0x40;
    const Vector3<int32_t> start = a.position;
    FrameRecord sink;
    ASSERT_TRUE(run(w, kControlGuardSlot, sink).ok());
    EXPECT_EQ(a.previous, start);
    EXPECT_EQ(a.rotation.y, 100);
    EXPECT_EQ(a.hit, std::nullopt);
    // Bit 21 and the weapon bit stay; 12 to 19, 22 and 23 go (bit 20 is
    // the animation's).
    EXPECT_EQ(a.flags & 0x00EFF0F0u, 0x00200040u);
}


// --- Trigger floors -------------------------------------------------------

namespace env = environment;

struct TriggerCase {
    const char* what;
    int16_t kind;
    uint16_t clock = 0;
    size_t slot = kControlHeroSlot;  // the controlled actor
    bool on_screen = false;
    bool hidden = false;
    uint16_t target = 0;
    bool object_live = true;
    // What the stage hears and the trigger's word afterwards, or the message.
    std::vector<env::Event> events{};
    uint16_t clock_after = 0;
    std::string message{};
};

constexpr Vector3<int32_t> kTrap{frame_cell_x(m::kFrameTrigger) + 3000, -700, 2000};
constexpr int16_t kTrapAngle = 64;  // a quarter turn once multiplied by 16

TEST(Morvek2ActorFrame, TriggerFloors) {
    ControlWorld probe = frame_world();
    const math::Math& math = probe.assets.resources.math;
    const auto [u, v] = math.pair(int16_t(kTrapAngle * 16));
    // A quarter turn: all sine, no cosine.
    ASSERT_EQ(u, 4096);
    ASSERT_EQ(v, 0);
    stand(probe, kControlHeroSlot, m::kFrameTrigger);
    const Vector3<int32_t> hero = probe.actor(kControlHeroSlot).position;
    stand(probe, kControlGuardSlot, m::kFrameTrigger);
    const Vector3<int32_t> other = probe.actor(kControlGuardSlot).position;
    // (-4096 >> 7) x 1000 >> 5, and 4096 >> 7 x 5 >> 4.
    const env::event::Shoot spear{env::Shot::Spear, kTrap, {-1000, 0, 0}};
    const env::event::Shoot smoke{env::Shot::Smoke, kTrap, {10, 0, 0}};
    const env::event::Shoot arrow{env::Shot::Arrow, kTrap,
                                  {hero.x - kTrap.x, hero.y - kControlHeight / 2 - kTrap.y, hero.z - kTrap.z}};
    const env::event::Shoot guard_arrow{
        env::Shot::Arrow, kTrap, {other.x - kTrap.x, other.y - kControlHeight / 2 - kTrap.y, other.z - kTrap.z}};
    const env::Event spear_sound = env::event::Sound{kTrap, 63};
    const env::Event arrow_sound = env::event::Sound{kTrap, 61};

    const TriggerCase cases[] = {
        {.what = "a spear trap fires", .kind = 10, .events = {spear_sound, spear}, .clock_after = 0x8000},
        {.what = "its twin", .kind = 11, .events = {spear_sound, spear}, .clock_after = 0x8000},
        {.what = "an arrow trap aims at the actor", .kind = 12, .events = {arrow_sound, arrow}, .clock_after = 0x8000},
        {.what = "a smoke trap makes no sound", .kind = 15, .events = {smoke}, .clock_after = 0x8000},
        {.what = "a running trap does nothing for another actor", .kind = 10, .clock = 0x8003,
         .slot = kControlGuardSlot, .on_screen = true, .clock_after = 0x8003},
        {.what = "once its word is 0 the next actor fires it", .kind = 13, .slot = kControlGuardSlot,
         .on_screen = true, .events = {arrow_sound, guard_arrow}, .clock_after = 0x8000},
        {.what = "an actor neither controlled nor on screen", .kind = 10, .slot = kControlGuardSlot},
        {.what = "a hidden scene", .kind = 10, .hidden = true},
        {.what = "kind 0xFFFF", .kind = -1},
        {.what = "a door trigger starts with its object live", .kind = 2, .clock_after = 0x8000},
        {.what = "not while its object is inactive", .kind = 2, .object_live = false},
        {.what = "an object past the list", .kind = 0, .target = 1, .message = "Missing Morvek 2 trigger object"},
        {.what = "a falling object's past the list", .kind = 7, .target = 4,
         .message = "Missing Morvek 2 trigger object"},
        {.what = "a running door trigger is not asked for its object", .kind = 0, .clock = 0x8001, .target = 1,
         .clock_after = 0x8001},
        {.what = "a collapsing platform keeps its count", .kind = 6, .clock = 0x0005, .clock_after = 0x8005},
        {.what = "a running one goes on for the controlled actor", .kind = 7, .clock = 0x8005, .clock_after = 0x8005},
        {.what = "but not for another", .kind = 7, .clock = 0x8005, .slot = kControlGuardSlot, .on_screen = true,
         .clock_after = 0x8005},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        stand(w, kControlHeroSlot, m::kFrameTrigger);
        stand(w, kControlGuardSlot, m::kFrameTrigger);
        actor::Actor& a = w.actor(c.slot);
        if (c.on_screen) a.flags |= update::kOnScreen;
        w.world.hidden_scene = c.hidden;
        if (!c.object_live) w.world.collision = collision::Collision{};
        w.world.environment.triggers = {{kTrap, kTrapAngle, c.kind, c.target, c.clock}};
        m::EnvironmentRecord stage;
        const auto physics = update::move_actor(w.world, c.slot, w.assets, stage);
        if (!c.message.empty()) {
            EXPECT_EQ(physics.error(), c.message);
            continue;
        }
        ASSERT_TRUE(physics.ok()) << physics.error();
        EXPECT_EQ(stage.events, c.events);
        EXPECT_EQ(w.world.environment.triggers[0].clock, c.clock_after);
        EXPECT_EQ(physics->fall, std::nullopt);
        // Only the platforms and falling objects take an owner.
        const bool owns = (c.kind == 6 || c.kind == 7) && c.slot == kControlHeroSlot;
        EXPECT_EQ(w.world.environment.objects[0].actor, owns ? std::optional<size_t>(c.slot) : std::nullopt);
    }
}

TEST(Morvek2ActorFrame, ARunningTrapFiresAgainOnceItsWordIsZero) {
    ControlWorld w = frame_world();
    stand(w, kControlHeroSlot, m::kFrameTrigger);
    w.world.environment.triggers = {{kTrap, kTrapAngle, 14, 0, 0}};
    FrameRecord sink;
    ASSERT_TRUE(run(w, kControlHeroSlot, sink).ok());
    // The smoke waits as an item until the frame publishes it.
    EXPECT_EQ(w.world.items.entries.size(), 1u);
    ASSERT_TRUE(run(w, kControlHeroSlot, sink).ok());
    EXPECT_EQ(w.world.items.entries.size(), 1u);
    w.world.environment.triggers[0].clock = 0;
    ASSERT_TRUE(run(w, kControlHeroSlot, sink).ok());
    EXPECT_EQ(w.world.items.entries.size(), 2u);
}

TEST(Morvek2ActorFrame, AFloorTriggerRewritesItsSurfaceAndMoves) {
    ControlWorld w = frame_world();
    stand(w, kControlHeroSlot, m::kFrameTrigger);
    // The sample lands on the ground cell's floor.
    const Vector3<int32_t> at{frame_cell_x(m::kFrameGround), -100, 5000};
    w.world.environment.triggers = {{at, 0, 9, 0, 0}, {at, 0, 0, 0, 0}, {at, 0, 0, 0, 0}};
    const morvek_assets::morvek2::collision::Collision before = w.world.stage_collision;
    m::EnvironmentRecord stage;
    ASSERT_TRUE(update::move_actor(w.world, kControlHeroSlot, w.assets, stage).ok());
    const auto& trigger = w.world.environment.triggers[0];
    EXPECT_EQ(trigger.clock, 0x8000);
    // The object's angle is a quarter turn: (4096, 0) >> 12 is (1, 0).
    EXPECT_EQ(trigger.position, (Vector3<int32_t>{-200, at.y, 0}));
    // 0x400 plus the table's length: a trigger floor naming no trigger.
    EXPECT_EQ((*w.world.stage_collision.cells)[m::kFrameGround].surfaces[0].attributes, 0x403);
    EXPECT_EQ((*before.cells)[m::kFrameGround].surfaces[0].attributes, m::kPlainFloor);
    EXPECT_TRUE(stage.events.empty());
}

TEST(Morvek2ActorFrame, APitKillsAndTheDeadControlledActorTakesTheCamera) {
    ControlWorld w = frame_world();
    stand(w, kControlHeroSlot, m::kFrameTrigger);
    w.world.environment.triggers = {{kTrap, 0, 19, 0, 0}};
    w.world.camera.mode = 4;
    m::EnvironmentRecord stage;
    const auto first = update::move_actor(w.world, kControlHeroSlot, w.assets, stage);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->fall, update::Fall::Pit);
    EXPECT_EQ(w.actor(kControlHeroSlot).health, 0);
    EXPECT_EQ(w.world.camera.mode, 4);
    const auto second = update::move_actor(w.world, kControlHeroSlot, w.assets, stage);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->fall, std::nullopt);
    EXPECT_EQ(w.world.environment.latch, 1);
    EXPECT_EQ(w.world.camera.mode, 19);

    // Far above the pit nobody dies; a hidden scene has no pit.
    for (const bool hidden : {false, true}) {
        ControlWorld far = frame_world();
        stand(far, kControlGuardSlot, m::kFrameTrigger);
        far.world.environment.triggers = {{kTrap, 0, 19, 0, 0}};
        far.world.hidden_scene = hidden;
        actor::Actor& a = guard(far);
        if (!hidden) a.position.y = kControlHeight - 20000;
        const auto result = update::move_actor(far.world, kControlGuardSlot, far.assets, stage);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result->fall, std::nullopt) << hidden;
        EXPECT_EQ(a.health, 100);
    }
}

// --- Ceilings, water and the ground ----------------------------------------

TEST(Morvek2ActorFrame, CeilingsWaterAndGround) {
    using physics::Depth;
    struct Case {
        const char* what;
        size_t cell;
        int32_t y;  // before the move
        int16_t speed;
        int32_t y_after;
        int16_t speed_after;
        std::optional<Depth> depth;
        uint32_t flags;  // of kAirborne, kInWater, kUnderCeiling and kLanded
        std::optional<int32_t> floor_after;
        int32_t height_after;
    };
    constexpr int32_t h = kControlHeight;
    const Case cases[] = {
        // Head through the ceiling at -3000: held at the ceiling plus half
        // the height, dropping.
        {"a rising actor under a ceiling", m::kFrameCeiling, -2600, -30, -3000 + h / 2, 20, std::nullopt,
         update::kUnderCeiling, std::nullopt, 0},
        {"a still one", m::kFrameCeiling, -2650, 0, -3000 + h / 2, 0, std::nullopt, update::kUnderCeiling,
         std::nullopt, 0},
        // Water 300 deep: shallow, the floor its bed (falls toward it).
        {"shallow water", m::kFrameShallow, -300, 0, -300, 20, Depth::Shallow, update::kInWater, 0, 1200},
        {"wading water", m::kFrameWading, -800, 0, -800, 20, Depth::Wading, update::kInWater, 0, 1700},
        // 1,500 deep: swimming, the floor left at the surface.
        {"swimming water", m::kFrameSwimming, -1500, 0, -1500, 0, Depth::Swimming, update::kInWater, -1500, h},
        // A class-3 floor holds the actor its height above.
        {"deep water", m::kFrameDeep, -100, 50, -h, 0, Depth::Submerged, update::kInWater, 0, h + 50},
        {"landing on the ground", m::kFrameGround, -40, 40, 0, 0, std::nullopt, update::kLanded, 0, h},
        {"standing a little below it", m::kFrameGround, 30, 0, 0, 0, std::nullopt, 0, 0, h - 30},
        // Above its floor it falls, rising or not.
        {"rising above it", m::kFrameGround, -10, -20, -30, 0, std::nullopt, update::kAirborne, 0, h + 30},
        {"falling far above it", m::kFrameGround, -5000, 60, -4940, 80, std::nullopt, update::kAirborne, 0,
         h + 4940},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        stand(w, kControlGuardSlot, c.cell);
        actor::Actor& a = guard(w);
        a.position.y = c.y;
        a.velocity.y = c.speed;
        w.world.water.depth = Depth::Wading;  // the frame starts without water
        m::EnvironmentRecord stage;
        const auto physics = update::move_actor(w.world, kControlGuardSlot, w.assets, stage);
        ASSERT_TRUE(physics.ok()) << physics.error();
        EXPECT_EQ(a.position.y, c.y_after);
        EXPECT_EQ(a.velocity.y, c.speed_after);
        EXPECT_EQ(w.world.water.depth, c.depth);
        const uint32_t seen = update::kAirborne | update::kInWater | update::kUnderCeiling | update::kLanded;
        EXPECT_EQ(a.flags & seen, c.flags);
        EXPECT_EQ(a.terrain.floor, c.floor_after);
        if (c.floor_after) {
            EXPECT_EQ(a.terrain.height, c.height_after);
        }
    }
}

// On a stage imported from the main game the floor query names no surface:
// a ceiling node there has none to hold the actor under.
TEST(Morvek2ActorFrame, ACeilingWithoutItsSurface) {
    ControlWorld w = frame_world();
    w.world.stage_collision = morvek_assets::morvek2::collision::Collision::from_dravel(
                                  m::terrain_map({{0, {m::flat_node(0, 0, 100, 100, 0, 0x2)}}}))
                                  .value();
    actor::Actor& a = guard(w);
    a.position = {500, 0, 500};
    a.previous = a.position;
    m::EnvironmentRecord stage;
    const auto physics = update::move_actor(w.world, kControlGuardSlot, w.assets, stage);
    EXPECT_EQ(physics.error(), "Missing Morvek 2 ceiling surface");
    EXPECT_TRUE(a.flags & update::kUnderCeiling);
}

TEST(Morvek2ActorFrame, WaterRecordsItsFaceAndBed) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameWading);
    m::EnvironmentRecord stage;
    ASSERT_TRUE(update::move_actor(w.world, kControlGuardSlot, w.assets, stage).ok());
    // The water floor height is the face the probe met, the level the bed
    // found under it.
    EXPECT_EQ(w.world.water.bottom, -800);
    EXPECT_EQ(w.world.water.surface, 0);

    stand(w, kControlGuardSlot, m::kFrameDeep);
    ASSERT_TRUE(update::move_actor(w.world, kControlGuardSlot, w.assets, stage).ok());
    EXPECT_EQ(w.world.water.bottom, 0);
    EXPECT_EQ(w.world.water.surface, 0);
}

// --- Slopes and conveyors --------------------------------------------------

TEST(Morvek2ActorFrame, SlopesAndConveyors) {
    struct Case {
        const char* what;
        size_t cell;
        size_t slot = kControlGuardSlot;
        actor::State::Value state = actor::State::Normal;
        Vector3<int16_t> velocity{};
        int16_t heading = 0;
        int32_t y = 0;
        Vector3<int32_t> moved{};  // from the start, after the frame
        int16_t heading_after = 0;
        bool on_slope = true;
    };
    ControlWorld probe = frame_world();
    const int16_t turn = probe.actor(kControlGuardSlot).turn;
    ASSERT_GT(turn, 0);
    // Two samples (here and at the previous x, z) on code 3, each pushing
    // by 256 x the collision rules' pair of code 3, (2, -1), on a still
    // axis: a band whose pair opposes +z.
    const Case cases[] = {
        {.what = "a push on both still axes", .cell = m::kFrameSlope, .moved = {1024, 0, -512}},
        {.what = "a push against the move reverts that axis", .cell = m::kFrameSlope, .velocity = {0, 0, 30},
         .moved = {1024, 0, 0}},
        {.what = "walking into the pair: z held, x moves", .cell = m::kFrameSlope, .velocity = {20, 0, 30},
         .moved = {20, 0, 0}},
        {.what = "walking away along -z is unhindered", .cell = m::kFrameSlope, .velocity = {0, 0, -30},
         .moved = {1024, 0, -30}},
        {.what = "a push along the move changes nothing", .cell = m::kFrameSlope, .velocity = {30, 0, -30},
         .moved = {30, 0, -30}},
        // Under a sloped ceiling there is no floor: the previous point's
        // sample pushes 64 x (2, -1) once.
        {.what = "without a floor", .cell = m::kFrameSlopedCeiling, .y = -2650,
         .moved = {128, -3000 + kControlHeight / 2 + 2650, -64}},
        {.what = "a conveyor turns a walker by its turn speed", .cell = m::kFrameConveyor, .heading_after = turn},
        {.what = "a crouched one by a quarter", .cell = m::kFrameConveyor, .state = actor::State::Crouched,
         .heading_after = int16_t(turn / 4)},
        {.what = "from the other side", .cell = m::kFrameConveyor, .heading = 2000,
         .heading_after = int16_t(2000 - turn)},
        {.what = "the short way round past a full turn", .cell = m::kFrameConveyor, .heading = 3900,
         .heading_after = int16_t((3900 + turn) & 0xFFF)},
        {.what = "the player facing 1,800 away is not turned", .cell = m::kFrameConveyor, .slot = kControlHeroSlot,
         .heading = 1024 + 1800, .heading_after = 1024 + 1800},
        {.what = "1,799 away it is", .cell = m::kFrameConveyor, .slot = kControlHeroSlot, .heading = 1024 + 1799,
         .heading_after = int16_t(1024 + 1799 - turn)},
        {.what = "another actor facing away is", .cell = m::kFrameConveyor, .heading = 1024 + 1800,
         .heading_after = int16_t(1024 + 1800 - turn)},
        {.what = "a wall state is not turned and stops", .cell = m::kFrameConveyor, .state = actor::State::Wall,
         .velocity = {20, 0, 20}, .moved = {20, 0, 20}},
        {.what = "code 16 has no entry", .cell = m::kFrameCodeSixteen, .velocity = {20, 0, 0}, .moved = {20, 0, 0}},
        {.what = "plain ground is no slope", .cell = m::kFrameGround, .on_slope = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        stand(w, c.slot, c.cell);
        actor::Actor& a = w.actor(c.slot);
        a.state = actor::State(c.state);
        a.velocity = c.velocity;
        a.rotation.y = c.heading;
        if (c.y != 0) a.position.y = c.y;
        const Vector3<int32_t> start = a.position;
        m::EnvironmentRecord stage;
        const auto physics = update::move_actor(w.world, c.slot, w.assets, stage);
        ASSERT_TRUE(physics.ok()) << physics.error();
        EXPECT_EQ(a.position.x - start.x, c.moved.x);
        EXPECT_EQ(a.position.y - start.y, c.moved.y);
        EXPECT_EQ(a.position.z - start.z, c.moved.z);
        EXPECT_EQ(a.rotation.y, c.heading_after);
        EXPECT_EQ((a.flags & update::kOnSlope) != 0, c.on_slope);
        if (c.state == actor::State::Wall) {
            EXPECT_EQ(a.velocity, (Vector3<int16_t>{}));
        }
    }
}

// --- Contacts --------------------------------------------------------------

// Body colliders for the control world's actors at their positions, 100 x
// 450 x 100 half extents, touching nothing yet.
void bodies(ControlWorld& w) {
    for (size_t slot = 0; slot < w.world.agents.size(); ++slot) {
        collision::Slot* s = w.world.collision.insert(w.world.instances[slot].rig.joints[0]).value();
        s->owner = slot;
        s->flags = collision::kBody;
        s->size = {100, 450, 100};
        s->position = w.actor(slot).position;
    }
}

size_t collider(ControlWorld& w, uint16_t flags, std::optional<size_t> owner, const Vector3<int32_t>& at,
                const Vector3<int16_t>& size = {300, 300, 300}) {
    const size_t model = w.world.scene.add(size_t{0}, math::Matrix{});
    collision::Slot* s = w.world.collision.insert(model).value();
    s->owner = owner;
    s->flags = flags;
    s->position = at;
    s->size = size;
    return *w.world.collision.index(model);
}

collision::Slot& body_of(ControlWorld& w, size_t slot) {
    return *w.world.collision.get_mut(w.world.instances[slot].rig.joints[0]);
}

size_t body_index(ControlWorld& w, size_t slot) {
    return *w.world.collision.index(w.world.instances[slot].rig.joints[0]);
}

TEST(Morvek2ActorFrame, AttackContacts) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    bodies(w);
    const Vector3<int32_t> at = guard(w).position;
    const size_t blade = collider(w, 0x4000, kControlHeroSlot, at);
    const size_t single = collider(w, 0x5000, kControlHeroSlot, at);
    const size_t excluding = collider(w, 0x4000, kControlHeroSlot, at);
    w.world.collision.slots[excluding].hit_targets = {w.world.instances[kControlGuardSlot].rig.joints[0]};
    std::vector<uint8_t> voices;

    // The first attack hits; a single-hit one after it does not.
    body_of(w, kControlGuardSlot).contacts = {blade, single};
    ASSERT_TRUE(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).ok());
    EXPECT_EQ(guard(w).hit, blade);
    EXPECT_TRUE(guard(w).flags & update::kHit);

    // First, the single-hit one does; a later plain attack takes over.
    guard(w).flags &= ~update::kHit;
    body_of(w, kControlGuardSlot).contacts = {single, blade};
    ASSERT_TRUE(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).ok());
    EXPECT_EQ(guard(w).hit, blade);

    // An attack that lists the body already passes it by.
    guard(w).flags &= ~update::kHit;
    guard(w).hit.reset();
    body_of(w, kControlGuardSlot).contacts = {excluding};
    ASSERT_TRUE(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).ok());
    EXPECT_EQ(guard(w).hit, std::nullopt);
    EXPECT_TRUE(voices.empty());
}

TEST(Morvek2ActorFrame, SolidContacts) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    bodies(w);
    actor::Actor& a = guard(w);
    const Vector3<int32_t> p = a.position;
    // Beside the actor (dy 0), and under it (dy 100, inside the extents).
    const size_t beside = collider(w, 0, std::nullopt, {p.x + 200, p.y, p.z});
    const size_t under = collider(w, 0, std::nullopt, {p.x, p.y + 100, p.z}, {300, 250, 300});
    std::vector<uint8_t> voices;

    // From the side as the first contact: no push.
    body_of(w, kControlGuardSlot).contacts = {beside};
    ASSERT_TRUE(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).ok());
    EXPECT_EQ(a.position, p);

    body_of(w, kControlGuardSlot).contacts = {under, beside};
    a.velocity.y = 30;
    ASSERT_TRUE(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).ok());
    // On its top (y - half height + 200), then pushed away from the side one.
    const int32_t top = p.y + 100 - 250 + 200;
    EXPECT_EQ(a.position.y, top);
    EXPECT_EQ(a.terrain.floor, top);
    EXPECT_EQ(a.terrain.height, kControlHeight);
    EXPECT_EQ(a.velocity.y, 0);
    EXPECT_TRUE(a.flags & update::kLanded);
    EXPECT_EQ(a.position.x, p.x - a.dimensions[0] / 8);

    // A jumping actor stands only from its sixth frame, within half its
    // height.
    ControlWorld jump = frame_world();
    stand(jump, kControlGuardSlot, m::kFrameGround);
    bodies(jump);
    actor::Actor& j = guard(jump);
    j.state = actor::State::Jumping;
    const size_t below = collider(jump, 0, std::nullopt, {j.position.x, j.position.y + 100, j.position.z});
    body_of(jump, kControlGuardSlot).contacts = {below};
    j.motion.frame = 5;
    ASSERT_TRUE(update::touch_contacts(jump.world, kControlGuardSlot, jump.assets, voices).ok());
    EXPECT_FALSE(j.flags & update::kLanded);
    j.motion.frame = 6;
    ASSERT_TRUE(update::touch_contacts(jump.world, kControlGuardSlot, jump.assets, voices).ok());
    EXPECT_TRUE(j.flags & update::kLanded);
}

// The stumbling actor at `heading` seen from the guard facing 0, 1,000 away.
struct Stumble {
    ControlWorld w = frame_world();
    Stumble(int16_t heading, int16_t motion) {
        stand(w, kControlGuardSlot, m::kFrameGround);
        actor::Actor& other = w.actor(kControlCivilianSlot);
        const Vector3<int16_t> ahead = w.assets.resources.math.velocity(heading, 1000, 0);
        const Vector3<int32_t> p = w.actor(kControlGuardSlot).position;
        other.position = {p.x + ahead.x, p.y, p.z + ahead.z};
        other.motion.action = motion;
        bodies(w);
        body_of(w, kControlGuardSlot).contacts = {body_index(w, kControlCivilianSlot)};
    }
};

uint8_t stumble_voice(random::Random random) {
    random.next();
    return (random.seed & 0x10000) ? 14 : 13;
}

TEST(Morvek2ActorFrame, StumblingActorsPassItOn) {
    struct Case {
        const char* what;
        int16_t other_at;
        int16_t motion_after;
        int16_t heading_after;  // within the rounding of the turn toward the other
    };
    const Case cases[] = {
        {"straight ahead: back away facing it", 0, 2593, 0},
        {"behind: turn the back and move away", 2048, 2594, 0},
        {"to the right, a quarter turn", 1024, 2594, 1024 + 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stumble s(c.other_at, 2593);
        actor::Actor& a = guard(s.w);
        a.turn = 0;  // the push does not turn it
        const uint32_t calls = s.w.world.random.calls;
        const uint8_t voice = stumble_voice(s.w.world.random);
        std::vector<uint8_t> voices;
        const auto status = update::touch_contacts(s.w.world, kControlGuardSlot, s.w.assets, voices);
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(s.w.world.random.calls, calls + 1);
        EXPECT_EQ(voices, (std::vector<uint8_t>{voice}));
        EXPECT_EQ(a.health, 95);
        EXPECT_EQ(a.motion.action, c.motion_after);
        const int32_t off = ((a.rotation.y - c.heading_after) % 4096 + 6144) % 4096 - 2048;
        EXPECT_LT(std::abs(off), 64) << a.rotation.y;
        // The velocity is the new motion's, recomputed after the push.
        actor::Actor moved = a;
        ASSERT_TRUE(moved.update_velocity(2, s.w.assets.resources).ok());
        EXPECT_EQ(a.velocity, moved.velocity);
        EXPECT_NE(a.velocity, (Vector3<int16_t>{}));
    }

    // Not while attacking, nor past an actor in motion 2,825; the player
    // touched is marked.
    Stumble busy(0, 2594);
    guard(busy.w).state = actor::State::Attack;
    std::vector<uint8_t> voices;
    ASSERT_TRUE(update::touch_contacts(busy.w.world, kControlGuardSlot, busy.w.assets, voices).ok());
    EXPECT_TRUE(voices.empty());
    EXPECT_EQ(guard(busy.w).health, 100);
    Stumble calm(0, 2825);
    guard(calm.w).motion.action = 2825;
    const Vector3<int32_t> held = guard(calm.w).position;
    ASSERT_TRUE(update::touch_contacts(calm.w.world, kControlGuardSlot, calm.w.assets, voices).ok());
    EXPECT_EQ(guard(calm.w).position, held);
    Stumble player(0, 0);
    body_of(player.w, kControlGuardSlot).contacts = {body_index(player.w, kControlHeroSlot)};
    ASSERT_TRUE(update::touch_contacts(player.w.world, kControlGuardSlot, player.w.assets, voices).ok());
    EXPECT_TRUE(guard(player.w).flags & update::kTouchedPlayer);
    EXPECT_TRUE(voices.empty());
}

TEST(Morvek2ActorFrame, TwoActorsBumpingAStumblingOneEachLoseFive) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameGround);
    stand(w, kControlHeroSlot, m::kFrameGround);
    w.actor(kControlHeroSlot).position.x += 500;
    actor::Actor& stumbling = w.actor(kControlCivilianSlot);
    stumbling.position = guard(w).position;
    stumbling.position.z += 300;
    stumbling.motion.action = 2594;
    bodies(w);
    for (const size_t slot : {kControlGuardSlot, kControlHeroSlot}) {
        SCOPED_TRACE(slot);
        body_of(w, slot).contacts = {body_index(w, kControlCivilianSlot)};
        const uint8_t voice = stumble_voice(w.world.random);
        std::vector<uint8_t> voices;
        ASSERT_TRUE(update::touch_contacts(w.world, slot, w.assets, voices).ok());
        EXPECT_EQ(w.actor(slot).health, 95);
        EXPECT_EQ(voices, (std::vector<uint8_t>{voice}));
    }
    EXPECT_EQ(stumbling.health, 100);
}

TEST(Morvek2ActorFrame, ContactFailures) {
    struct Case {
        const char* what;
        void (*damage)(ControlWorld&);
        std::string message;
    };
    const Case cases[] = {
        {"a contact past the table",
         [](ControlWorld& w) { body_of(w, kControlGuardSlot).contacts = {w.world.collision.slots.size()}; },
         "Missing Morvek 2 contact"},
        {"an actor slot owned by nobody",
         [](ControlWorld& w) {
             body_of(w, kControlGuardSlot).contacts = {collider(w, collision::kBody, std::nullopt, {})};
         },
         "Missing Morvek 2 contact owner"},
        {"an owner past the actors",
         [](ControlWorld& w) { body_of(w, kControlGuardSlot).contacts = {collider(w, collision::kBody, 3, {})}; },
         "Missing Morvek 2 collision actor"},
        {"the actor itself",
         [](ControlWorld& w) {
             body_of(w, kControlGuardSlot).contacts = {collider(w, collision::kBody, kControlGuardSlot, {})};
         },
         "Missing Morvek 2 collision actor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        bodies(w);
        c.damage(w);
        std::vector<uint8_t> voices;
        EXPECT_EQ(update::touch_contacts(w.world, kControlGuardSlot, w.assets, voices).error(), c.message);
    }
}

// --- Death events ----------------------------------------------------------

TEST(Morvek2ActorFrame, DeathEvents) {
    struct Case {
        const char* what;
        size_t slot;
        int16_t kind;
        std::optional<int16_t> disguise;
        bool music;
        update::Fall fall;
        std::string event;
        uint8_t killed;
        int16_t mode;
    };
    const Case cases[] = {
        {"a guard's fall counts a kill", kControlGuardSlot, 0x21, std::nullopt, false, update::Fall::Drop,
         "Voice(15)", 1, 4},
        {"an ally's does not", kControlGuardSlot, 0x10, std::nullopt, false, update::Fall::Pit, "Voice(15)", 0, 4},
        {"the disguise decides, not the kind", kControlGuardSlot, 0x21, 0x61, false, update::Fall::Pit,
         "Voice(15)", 0, 4},
        {"nor group 7, death music or not", kControlGuardSlot, 0x75, std::nullopt, true, update::Fall::Drop,
         "Voice(15)", 0, 4},
        {"a disguised ally counts", kControlGuardSlot, 0x10, 0x40, false, update::Fall::Pit, "Voice(15)", 1, 4},
        {"the player's fall with death music", kControlHeroSlot, 0, std::nullopt, true, update::Fall::Drop,
         "DeathMusic", 0, 19},
        {"the player's pit without it", kControlHeroSlot, 0, std::nullopt, false, update::Fall::Pit, "Voice(15)", 0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        w.world.camera.mode = 4;
        actor::Actor& a = w.actor(c.slot);
        a.kind = c.kind;
        a.replaced_kind = c.disguise;
        w.world.controls.death_music = c.music;
        EXPECT_EQ(controls::debug_text(update::death_event(w.world, c.slot, c.fall)), c.event);
        EXPECT_EQ(w.world.statistics.killed, c.killed);
        EXPECT_EQ(w.world.camera.mode, c.mode);
    }
}

TEST(Morvek2ActorFrame, AGuardsPitDeathIsHeardInItsFrame) {
    ControlWorld w = frame_world();
    stand(w, kControlGuardSlot, m::kFrameTrigger);
    guard(w).replaced_kind = 0x21;
    w.world.environment.triggers = {{kTrap, 0, 19, 0, 0}};
    FrameRecord sink;
    const auto status = run(w, kControlGuardSlot, sink);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(guard(w).health, 0);
    EXPECT_EQ(w.world.statistics.killed, 1);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls[0].what, "Voice(15)");
    EXPECT_EQ(sink.calls[0].index, kControlGuardSlot);
}


// --- Control, air and item selection ---------------------------------------

// Records the driver's operations; `motion` plays the code as the real one
// does when it has a clip.
struct FakeDriver {
    std::vector<std::string> calls;

    morvek_assets::Status cue(actor::Actor&, control::Request&, control::ControlInput&, uint32_t code,
                              const actor::Resources&) {
        calls.push_back("cue " + std::to_string(code));
        return {};
    }
    morvek_assets::Result<bool> ledge(actor::Actor&, control::Request&, control::ControlInput&,
                                      const actor::Resources&, bool from_world) {
        calls.push_back(from_world ? "ledge" : "ledge?");
        return false;
    }
    morvek_assets::Status motion(actor::Actor& a, uint16_t action, uint8_t kind, const actor::Resources&) {
        calls.push_back("motion " + std::to_string(action) + "/" + std::to_string(kind));
        a.motion.action = int16_t(action);
        return {};
    }
};

struct Controlled {
    ControlWorld w = frame_world();
    FakeDriver driver;
    control::Request request{};
    control::ControlInput input{};

    actor::Actor& hero() { return w.actor(kControlHeroSlot); }
    morvek_assets::Status precedence(size_t slot = kControlHeroSlot) {
        return update::control_precedence(driver, w.actor(slot), request, input, w.assets.resources, w.world, slot);
    }
    morvek_assets::Status breathe() {
        return update::breathe(driver, hero(), request, input, w.assets.resources, w.world, kControlHeroSlot);
    }
    morvek_assets::Status select(size_t slot = kControlHeroSlot) {
        return update::select_item(driver, w.actor(slot), request, input, w.assets.resources, w.world, slot);
    }
};

using Calls = std::vector<std::string>;

TEST(Morvek2ActorFrame, ControlPrecedenceOnLand) {
    struct Case {
        const char* what;
        uint32_t flags;
        actor::State::Value state;
        int16_t motion;
        int32_t above;  // floor distance
        int16_t health;
        Calls calls;
        int16_t speed_after = 30;
        std::optional<size_t> struck = std::nullopt;
    };
    const int32_t h = kControlHeight;
    const Case cases[] = {
        {"a hit", update::kHit | update::kAirborne, actor::State::Normal, 3, h, 100, {"cue 0"}, 30, 4},
        // The search's sign-extended status raises the hit bit over nothing
        // struck: the body goes on as unhit.
        {"the hit bit alone", update::kHit | update::kAirborne, actor::State::Normal, 3, h, 100, {}},
        {"the hit bit alone high above", update::kHit | update::kAirborne, actor::State::Normal, 3, 2 * h + 1, 100,
         {"motion 1794/1"}},
        {"a jump reaches for a ledge", update::kAirborne, actor::State::Jumping, 3, 3 * h, 100, {"ledge"}},
        {"not from 1,543", update::kAirborne, actor::State::Jumping, 1543, 3 * h, 100, {}},
        {"hanging", update::kAirborne, actor::State::Ledge, 3, 3 * h, 100, {}},
        {"crouched at the first loop", update::kAirborne, actor::State::Crouched, 3, 3 * h, 100, {"ledge"}},
        {"falling", update::kAirborne, actor::State::Normal, 1794, 3 * h, 100, {"ledge"}},
        {"a stumble", update::kAirborne, actor::State::Normal, 2593, 3 * h, 100, {}},
        {"high above starts falling", update::kAirborne, actor::State::Normal, 3, 2 * h + 1, 100,
         {"motion 1794/1"}},
        // Twice its height below its head is always more than 100 below its feet.
        {"a corpse as high falls too", update::kAirborne, actor::State::Normal, 3, 2 * h + 1, 0,
         {"motion 1794/1"}},
        {"low above keeps falling", update::kAirborne, actor::State::Normal, 3, 2 * h, 100, {}},
        {"on the ground nothing", 0, actor::State::Normal, 3, h, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controlled t;
        actor::Actor& a = t.hero();
        a.flags = c.flags;
        a.state = actor::State(c.state);
        a.motion.action = c.motion;
        a.motion.loops = 0;
        a.terrain.height = c.above;
        a.health = c.health;
        a.velocity.y = 30;
        a.hit = c.struck;
        ASSERT_TRUE(t.precedence().ok());
        EXPECT_EQ(t.driver.calls, c.calls);
        EXPECT_EQ(a.velocity.y, c.speed_after);
    }

    // A wall actor starting to fall plays it with every part from frame -5.
    Controlled wall;
    wall.hero().flags = update::kAirborne;
    wall.hero().state = actor::State::Wall;
    wall.hero().motion.mask = 1;
    wall.hero().terrain.height = 3 * h;
    ASSERT_TRUE(wall.precedence().ok());
    EXPECT_EQ(wall.hero().motion.mask, 0xFFFFFFFFu);
    EXPECT_EQ(wall.hero().motion.frame, -5);
}

// Bodies within twice their height of the floor fall under gravity and
// land (beyond it they start the fall motion: ControlPrecedenceOnLand).
TEST(Morvek2ActorFrame, BodiesAboveTheirFloorLand) {
    const int32_t h = kControlHeight;
    struct Frame {
        bool airborne;
        bool landed;
        int16_t speed;
        int32_t above;  // the feet's height above the floor after the frame
    };
    struct Case {
        const char* what;
        size_t slot;
        int32_t above;  // the feet's height above the floor at the start
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"the player 10 above settles in a frame", kControlHeroSlot, 10,
         {{true, false, 20, 10}, {false, true, 0, 0}, {false, false, 0, 0}}},
        {"a guard 10 above as well", kControlGuardSlot, 10, {{true, false, 20, 10}, {false, true, 0, 0}}},
        {"half its height above drops and lands", kControlGuardSlot, h / 2,
         {{true, false, 20, h / 2}, {true, false, 40, h / 2 - 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = frame_world();
        stand(w, c.slot, m::kFrameGround);
        actor::Actor& a = w.actor(c.slot);
        const int16_t motion = a.motion.action;
        a.position.y -= c.above;
        a.previous = a.position;
        FrameRecord sink;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(run(w, c.slot, sink).ok());
            const Frame& f = c.frames[i];
            EXPECT_EQ((a.flags & update::kAirborne) != 0, f.airborne);
            EXPECT_EQ((a.flags & update::kLanded) != 0, f.landed);
            EXPECT_EQ(a.velocity.y, f.speed);
            EXPECT_EQ(-a.position.y, f.above);
            EXPECT_EQ(a.motion.action, motion);
        }
    }
    // Half its height above, it lands within a few frames, its motion kept.
    ControlWorld half = frame_world();
    stand(half, kControlGuardSlot, m::kFrameGround);
    actor::Actor& dropped = half.actor(kControlGuardSlot);
    const int16_t motion = dropped.motion.action;
    dropped.position.y = -h / 2;
    FrameRecord sink;
    bool landed = false;
    for (int frame = 0; frame < 10 && !landed; ++frame) {
        ASSERT_TRUE(run(half, kControlGuardSlot, sink).ok());
        landed = (dropped.flags & update::kLanded) != 0;
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(dropped.position.y, 0);
    EXPECT_EQ(dropped.motion.action, motion);
}

TEST(Morvek2ActorFrame, ControlInWater) {
    using physics::Depth;
    struct Case {
        const char* what;
        Depth depth;
        actor::State::Value state;
        int16_t motion;
        uint16_t held;
        Calls calls;
        bool at_level;
    };
    const Case cases[] = {
        {"shallow: a swimmer stands up", Depth::Shallow, actor::State::Swimming, 1296, 0, {"motion 0/2"}, true},
        {"holding R1 over a low floor it kneels", Depth::Shallow, actor::State::Swimming, 1296, 0x800,
         {"motion 512/2"}, true},
        {"others are left", Depth::Shallow, actor::State::Normal, 3, 0, {}, false},
        {"wading: a walk wades", Depth::Wading, actor::State::Normal, 3, 0, {"motion 1280/2"}, false},
        {"a run too", Depth::Wading, actor::State::Normal, 260, 0, {"motion 1281/2"}, false},
        {"a swimmer is cued", Depth::Wading, actor::State::Swimming, 1330, 0, {"cue 2"}, true},
        {"swimming: a dive turns back", Depth::Swimming, actor::State::Swimming, 1331, 0, {"motion 1296/2"}, true},
        {"held R1 keeps diving", Depth::Swimming, actor::State::Swimming, 1332, 0x800, {"motion 1334/2"}, true},
        {"a swim stays", Depth::Swimming, actor::State::Swimming, 1297, 0, {}, true},
        {"a crouched actor dives", Depth::Swimming, actor::State::Crouched, 3, 0, {"cue 6660", "motion 1334/2"},
         true},
        {"a walker paddles", Depth::Swimming, actor::State::Normal, 3, 0, {"motion 1314/2"}, true},
        {"submerged: a walker sinks", Depth::Submerged, actor::State::Normal, 3, 0, {"motion 1328/2"}, false},
        {"a diver stays", Depth::Submerged, actor::State::Swimming, 1330, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controlled t;
        stand(t.w, kControlHeroSlot, m::kFrameGround);
        actor::Actor& a = t.hero();
        a.flags = update::kInWater;
        a.state = actor::State(c.state);
        a.motion.action = c.motion;
        a.motion.frame = 9;
        a.pad.held = c.held;
        a.velocity = {5, 30, 7};
        a.rotation.x = 40;
        t.w.world.water.depth = c.depth;
        t.w.world.water.surface = -600;
        t.w.world.camera.mode = 4;
        t.input.mode = 4;
        const Vector3<int32_t> start = a.position;
        ASSERT_TRUE(t.precedence().ok());
        EXPECT_EQ(t.driver.calls, c.calls);
        EXPECT_EQ(a.position.y, c.at_level ? -600 : start.y);
        const bool changed = !c.calls.empty() && c.calls.back().starts_with("motion");
        EXPECT_EQ(a.dimensions[1], changed ? t.w.world.instances[0].bounds_height + 200 : kControlHeight);
        if (changed && c.at_level) {
            EXPECT_EQ(a.motion.frame, 0);
        }
        if (c.depth == Depth::Swimming) {
            EXPECT_EQ(a.velocity.y, 0);
        }
        if (c.motion == 3 && c.depth == Depth::Swimming && c.state == actor::State::Normal) {
            // Twice its horizontal velocity, and the player's camera mode 0.
            EXPECT_EQ(a.position.x, start.x + 10);
            EXPECT_EQ(a.position.z, start.z + 14);
            EXPECT_EQ(t.input.mode, 0);
        }
    }

    // Kind 117 does not swim.
    Controlled beast;
    beast.hero().kind = 117;
    beast.hero().flags = update::kInWater;
    beast.w.world.water.depth = Depth::Submerged;
    ASSERT_TRUE(beast.precedence().ok());
    EXPECT_TRUE(beast.driver.calls.empty());
}

// The pre-step and the state step share the frame's request: a swimmer
// that reaches wading depth is stood up by the cue of that frame.
TEST(Morvek2ActorFrame, ASwimmerReachingWadingDepthStandsUpInThatFrame) {
    ControlWorld w = frame_world();
    stand(w, kControlHeroSlot, m::kFrameWading);
    actor::Actor& a = w.actor(kControlHeroSlot);
    a.flags |= update::kInWater;
    a.state = actor::State::Swimming;
    a.motion.action = 1296;
    FrameRecord sink;
    ASSERT_TRUE(run(w, kControlHeroSlot, sink).ok());
    EXPECT_EQ(w.world.water.depth, physics::Depth::Wading);
    EXPECT_EQ(a.motion.action, 0x0000);
    EXPECT_EQ(a.state.value(), actor::State::Normal);
}

TEST(Morvek2ActorFrame, ADeadActorInWaterFloats) {
    struct Case {
        const char* what;
        int16_t kind;
        bool registered;
        std::string message;
    };
    const Case cases[] = {
        {"the floating corpse at its last frame", 0x21, true, ""},
        {"the beasts' clip is missing", 0x75, true, "Missing Morvek 2 drowning motion"},
        {"no clip registered", 0x21, false, "No Morvek 2 drowning motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controlled t;
        actor::Actor& a = t.w.actor(kControlGuardSlot);
        a.kind = c.kind;
        a.health = 0;
        a.flags = update::kInWater;
        if (!c.registered)
            std::erase_if(t.w.assets.resources.registry.motions, [](const auto& r) { return r.motion == 2824; });
        const auto status = t.precedence(kControlGuardSlot);
        if (!c.message.empty()) {
            EXPECT_EQ(status.error(), c.message);
            continue;
        }
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(t.driver.calls, (Calls{"motion 2824/2", "cue 259"}));
        EXPECT_EQ(a.motion.frame, 29);
        // Already floating: nothing more.
        ASSERT_TRUE(t.precedence(kControlGuardSlot).ok());
        EXPECT_EQ(t.driver.calls.size(), 2u);
    }
}

TEST(Morvek2ActorFrame, Breath) {
    struct Case {
        const char* what;
        int16_t motion;
        uint8_t air;
        uint32_t from;  // display counter of the first of 30 frames
        uint8_t air_after;
    };
    const Case cases[] = {
        {"under water: 1 every 10", 1328, 50, 1, 47},
        {"motion 1,332: 1 every 6", 1332, 50, 1, 45},
        {"gasping: 1 every frame and 1 more every 10", 2564, 50, 1, 17},
        {"a corpse keeps it", 2824, 50, 1, 50},
        {"recovering: 1 every 3", 3, 50, 1, 60},
        {"a value past 98 is full at once", 3, 99, 1, 100},
        {"so is one below -1", 3, uint8_t(int8_t(-2)), 1, 100},
        {"-1 recovers", 3, uint8_t(int8_t(-1)), 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controlled t;
        actor::Actor& a = t.hero();
        a.motion.action = c.motion;
        a.breath = c.air;
        for (uint32_t tick = c.from; tick < c.from + 30; ++tick) {
            t.w.world.tick = tick;
            ASSERT_TRUE(t.breathe().ok());
        }
        EXPECT_EQ(a.breath, c.air_after);
        EXPECT_TRUE(t.driver.calls.empty());
    }

    // Full air out of water is left alone; other actors have none.
    Controlled full;
    full.hero().motion.action = 1328;
    full.w.world.tick = 10;
    ASSERT_TRUE(full.breathe().ok());
    EXPECT_EQ(full.hero().breath, 100);
    full.hero().state = actor::State::Swimming;
    ASSERT_TRUE(full.breathe().ok());
    EXPECT_EQ(full.hero().breath, 99);
}

TEST(Morvek2ActorFrame, DrowningCostsHealth) {
    Controlled t;
    actor::Actor& a = t.hero();
    a.motion.action = 1332;
    a.breath = 1;
    a.health = 2;
    a.max_health = 100;
    // 1 left: the decrease at 6 reaches 0 on a counter divisible by 3.
    t.w.world.tick = 6;
    ASSERT_TRUE(t.breathe().ok());
    EXPECT_EQ(a.breath, 0);
    EXPECT_EQ(t.driver.calls, (Calls{"cue " + std::to_string(98 * 131072 + 5)}));
    EXPECT_EQ(a.health, 1);
    // Not on 7 or 8; on 9 the last health goes and the actor drowns.
    for (const uint32_t tick : {7u, 8u}) {
        t.w.world.tick = tick;
        ASSERT_TRUE(t.breathe().ok());
    }
    EXPECT_EQ(a.health, 1);
    t.w.world.tick = 9;
    ASSERT_TRUE(t.breathe().ok());
    EXPECT_EQ(a.health, 0);
    EXPECT_EQ(t.driver.calls, (Calls{"cue " + std::to_string(98 * 131072 + 5),
                                     "cue " + std::to_string(99 * 131072 + 5), "motion 2824/2"}));
    EXPECT_EQ(a.dimensions[1], t.w.world.instances[0].bounds_height + 200);

    // An invulnerable player is cued but keeps its health.
    Controlled held;
    held.hero().motion.action = 1328;
    held.hero().breath = 0;
    held.hero().invulnerable = true;
    held.w.world.tick = 3;
    ASSERT_TRUE(held.breathe().ok());
    EXPECT_EQ(held.driver.calls.size(), 1u);
    EXPECT_EQ(held.hero().health, 100);
}

TEST(Morvek2ActorFrame, ItemSelection) {
    struct Case {
        const char* what;
        uint16_t held;
        uint16_t previous;
        uint16_t script = 0;
        uint16_t mode = 0;
        actor::State::Value state = actor::State::Normal;
        int16_t motion = 0;
        size_t slot = kControlHeroSlot;
        Calls calls{};
    };
    const Case cases[] = {
        {.what = "a new press of bit 8", .held = 0x100, .previous = 0, .calls = {"cue 6", "cue 7"}},
        {.what = "of bit 9", .held = 0x200, .previous = 0, .calls = {"cue 262", "cue 7"}},
        {.what = "both", .held = 0x300, .previous = 0x200, .calls = {"cue 6", "cue 7"}},
        {.what = "held since the last frame", .held = 0x100, .previous = 0x100},
        {.what = "while the script holds the items", .held = 0x100, .previous = 0, .script = 3},
        {.what = "another script state", .held = 0x100, .previous = 0, .script = 2, .calls = {"cue 6", "cue 7"}},
        {.what = "aiming still selects", .held = 0x1F0, .previous = 0, .mode = 6, .calls = {"cue 6", "cue 7"}},
        {.what = "in the item state", .held = 0x100, .previous = 0, .state = actor::State::Item},
        {.what = "hurt", .held = 0x100, .previous = 0, .state = actor::State::Hurt},
        {.what = "dead", .held = 0x100, .previous = 0, .state = actor::State::Dead},
        {.what = "in motion 1,300", .held = 0x100, .previous = 0, .motion = 1300},
        {.what = "another actor", .held = 0x100, .previous = 0, .slot = kControlGuardSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controlled t;
        actor::Actor& a = t.w.actor(c.slot);
        a.pad.held = c.held;
        a.pad.previous = c.previous;
        a.state = actor::State(c.state);
        a.motion.action = c.motion;
        t.w.world.script = c.script;
        t.input.mode = c.mode;
        ASSERT_TRUE(t.select(c.slot).ok());
        EXPECT_EQ(t.driver.calls, c.calls);
    }
}

// --- Whole frames ----------------------------------------------------------

// Four actors on the ground, in shallow water, on the slope and on the
// conveyor, the hero walking to and fro, run for `frames` frames.
ControlWorld busy_frames() {
    ControlWorld w = frame_world();
    stand(w, kControlHeroSlot, m::kFrameGround);
    stand(w, kControlGuardSlot, m::kFrameShallow);
    stand(w, kControlCivilianSlot, m::kFrameSlope);
    ai::runtime::Agent extra = w.world.agents[kControlCivilianSlot];
    Instance instance;
    instance.rig = rig::Rig::bind(extra.actor, w.world.scene, w.assets.resources.math);
    w.world.agents.push_back(std::move(extra));
    w.world.instances.push_back(std::move(instance));
    stand(w, 3, m::kFrameConveyor);
    // The decision hands the frame's pad to the hero.
    w.world.agents[kControlHeroSlot].behavior.programs.idle = ai::Program::PlayerOne;
    return w;
}

morvek_assets::Status frames(ControlWorld& w, FrameRecord& sink, uint32_t from, uint32_t to) {
    for (uint32_t frame = from; frame < to; ++frame) {
        const uint16_t pad = (frame / 40) % 2 ? 0 : 0x0010;
        m::press(w.actor(kControlHeroSlot).pad, pad);
        for (size_t slot = 0; slot < w.world.agents.size(); ++slot)
            MORVEK_TRY(w.world.update_actor(slot, pad, w.assets, sink));
        w.world.tick += 1;
    }
    return {};
}

TEST(Morvek2ActorFrame, FramesAreDeterministicAcrossSaveAndRestore) {
    ControlWorld once = busy_frames();
    ControlWorld twice = busy_frames();
    FrameRecord a, b;
    ASSERT_TRUE(frames(once, a, 0, 600).ok());
    ASSERT_TRUE(frames(twice, b, 0, 600).ok());
    EXPECT_EQ(morvek_assets::codec::encode(once.world), morvek_assets::codec::encode(twice.world));
    EXPECT_EQ(a.calls, b.calls);
    // The actors went somewhere.
    EXPECT_NE(once.actor(kControlHeroSlot).position, busy_frames().actor(kControlHeroSlot).position);

    ControlWorld resumed = busy_frames();
    FrameRecord c;
    ASSERT_TRUE(frames(resumed, c, 0, 300).ok());
    ControlWorld restored = busy_frames();
    restored.world = morvek_assets::codec::decode<World>(morvek_assets::codec::encode(resumed.world)).value();
    ASSERT_TRUE(frames(restored, c, 300, 600).ok());
    EXPECT_EQ(morvek_assets::codec::encode(restored.world), morvek_assets::codec::encode(once.world));
}

TEST(Morvek2ActorFrame, AMissingActorEndsTheFrame) {
    ControlWorld w = frame_world();
    FrameRecord sink;
    EXPECT_EQ(w.world.update_actor(3, 0, w.assets, sink).error(), "Missing Morvek 2 actor");
}

}  // namespace
}  // namespace morvek_core::morvek2::world
