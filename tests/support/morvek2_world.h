// The second game's world for the actor, motion and control tests, built in
// code: shared actor resources over a Japanese registry and a small clip
// map, and the models the actors play them on.
//
//     const actor::Resources resources = morvek2_resources();
//     Actor hero = Actor::with_definition(kHumanoid, kHumanoid, humanoid_parts(), resources).value();
//     ASSERT_TRUE(hero.motion.select(kWalk, kHumanoid, resources.registry, *resources.clips).ok());
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "assets/terrain.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/environment/scenery.h"
#include "core/morvek2/hud.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/tutorial.h"
#include "core/scene.h"

namespace morvek_test {

// Definition kinds of the registry.
inline constexpr int16_t kHumanoid = 10;  // own idle, walk, still and blend clips
inline constexpr int16_t kDog = 40;       // no clip of its own: idle from the shared list
inline constexpr int16_t kImmortal = 104;
inline constexpr int16_t kSquare = 113;
inline constexpr int16_t kLarge = 121;
// Definition words of the humanoid (health, weapon, turn, sight step, skill).
inline constexpr int16_t kHumanoidHealth = 120;
inline constexpr int16_t kHumanoidTurn = 96;
inline constexpr int16_t kHumanoidSkill = 7;

// Action codes and the clips they name.
inline constexpr int16_t kIdle = 0x0000;
inline constexpr int16_t kWalk = 0x0003;
inline constexpr int16_t kStill = 0x0700;
inline constexpr int16_t kBlend = 0x0100;
inline constexpr int16_t kIdleClip = 200;   // 30 frames, no blend, root and joints at rest
inline constexpr int16_t kWalkClip = 201;   // 30 frames, 4 blend frames, moving root, swinging joints
inline constexpr int16_t kStillClip = 202;  // 0 frames: one key per track
inline constexpr int16_t kBlendClip = 203;  // 20 frames, 12 blend frames
inline constexpr int16_t kSharedIdleClip = 210;  // the shared list's idle
inline constexpr size_t kHumanoidJoints = 15;

// A Japanese registry with a cast for every map: the humanoid (own clips),
// the dog (shared idle only) and kinds 104, 113 and 121 over the humanoid's
// clips.
morvek_assets::morvek2::registry::Registry morvek2_registry();
// The five clips above by number.
morvek_assets::morvek2::motions::Clips morvek2_clips();
// One blade on joint 11 for the humanoid's weapon code 0x0102, and two
// attack rows (the walk's and the blend clip's).
morvek_assets::morvek2::weapons::Weapons morvek2_weapons();
// The registry, the clips, the weapons, the commands (three empty lists) and the
// synthetic math tables.
morvek_core::morvek2::actor::Resources morvek2_resources();

// 15 joints, each hanging from the one before by (8, -60, 4): bounds 120
// wide, 900 high and 60 deep.
std::vector<morvek_assets::model::Part> humanoid_parts();
// 4 joints by (20, -30, 10): bounds 80, 120 and 40.
std::vector<morvek_assets::model::Part> dog_parts();

// ---------------------------------------------------------------------------
// AI agents
//
//     for (const Active& state : every_active_state()) {
//         const Agent agent = agent_in(state);
//         ...
//     }

// The humanoid standing at (-7000, 0, 12000), facing 1024.
morvek_core::morvek2::actor::Actor ai_actor();
// Two layout waypoints (a left turn with pause 30, a back turn with pause 0).
std::vector<morvek_assets::morvek2::layout::Waypoint> ai_waypoints();
// An agent of `ai_actor` in `state`, with the route of `ai_waypoints`
// partway walked, a bait, a forced input, its programs and every other
// field off its default.
morvek_core::morvek2::ai::runtime::Agent agent_in(const morvek_core::morvek2::ai::behavior::Active& state);
// One busy value of every variant of the running state, in variant order.
std::vector<morvek_core::morvek2::ai::behavior::Active> every_active_state();

// --- Actor bodies: weapons, hand layouts, colliders -----------------------
//
//     const actor::Resources resources = morvek2_body_resources();
//     BodyStage stage = BodyStage::create(resources);
//     stage.actors[0].set_weapon(stage.rigs[0], 0, stage.collision, resources, 0);

// Definition kinds over the humanoid's model, one per weapon code.
inline constexpr int16_t kSwordsman = 20;    // weapon 0x0102: one hand, one blade
inline constexpr int16_t kDualWielder = 21;  // weapon 0x0205: both hands, four blades and a 0-radius row
inline constexpr int16_t kBadJoint = 22;     // weapon 0x0303: a blade on joint 20, past the rig
inline constexpr int16_t kOneHandedWeapon = 0x0102;
inline constexpr int16_t kTwoHandedWeapon = 0x0205;
inline constexpr int16_t kBadJointWeapon = 0x0303;
// Clips and actions of the body kinds besides those above.
inline constexpr int16_t kRun = 0x0004;
inline constexpr int16_t kAnyWeapon = 0x0110;  // no kind has a clip for it
inline constexpr int16_t kSlash = 0x0911;  // an attack outside the unarmed moveset's ranges
inline constexpr int16_t kUnarmedJab = 0x0905;
inline constexpr int16_t kBeyondStates = 0x0C00;
// The status reactions the body kinds play: stunned, poisoned, dazed, and
// the poison's death.
inline constexpr int16_t kStunHurt = 0x0A10;
inline constexpr int16_t kPoisonHurt = 0x0A11;
inline constexpr int16_t kDazeHurt = 0x0A15;
inline constexpr int16_t kPoisonDeath = 0x0B07;
inline constexpr int16_t kRunClip = 204;    // 30 frames, speeds (0, 40)
inline constexpr int16_t kSlashClip = 205;  // 10 frames, speeds (0, 12)
inline constexpr int16_t kJabClip = 206;    // the unarmed moveset's 0x0905, speeds (8, 0)

// The world's resources with the body kinds, their clips and weapons
// added: the swordsman and the dual wielder have idle, walk, run, slash
// and 0x0C00 and the status reactions; only the swordsman has 0x0100.
morvek_core::morvek2::actor::Resources morvek2_body_resources();

// A swordsman and a dual wielder bound in one scene (node 0 the world's
// root), each with a stowed weapon node in attachment slots 3 and 4, and an
// empty collision table.
struct BodyStage {
    morvek_core::scene::Scene scene;
    std::vector<morvek_core::morvek2::actor::Actor> actors;
    std::vector<morvek_core::morvek2::rig::Rig> rigs;
    morvek_core::morvek2::collision::Collision collision;

    static BodyStage create(const morvek_core::morvek2::actor::Resources& resources);
};

}  // namespace morvek_test

// ---- One mission area on a synthetic Japanese disc ----------------------
//
//     Morvek2Area area;                  // hero 0, map 3, sequence 20
//     area.hero = 2; area.map = 12;      // every piece can be replaced
//     const auto files = area.disc().files();
//     const Assets assets = area.assets().value();

#include <array>
#include <map>
#include <optional>
#include <string>

#include "assets/morvek2/camera.h"
#include "assets/morvek2/combat.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/layout.h"
#include "assets/result.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_test {

// Actor kinds of the area besides the heroes 0 to 2.
inline constexpr int16_t kAreaGuard = 33;    // weapon 0x0102, as the captain
inline constexpr int16_t kAreaCaptain = 34;  // a second model sharing the guard's weapon
inline constexpr int16_t kAreaHound = 60;    // weapon 0x0103
inline constexpr int16_t kAreaStory = 101;   // the story character map 12 dresses
// Registered, in no cast, its clip in another bundle; its model "wanderer"
// sorts after every other rig of the area.
inline constexpr int16_t kAreaStranger = 70;
// Clips of the area's map bundle, and the stranger's in hero 1's map 0 bundle.
inline constexpr int16_t kAreaWalkClip = 301;
inline constexpr int16_t kAreaIdleClip = 302;
inline constexpr int16_t kAreaStillClip = 303;
inline constexpr int16_t kAreaDeathClip = 304;
inline constexpr int16_t kAreaStrangerClip = 0x120;
// Weapon ids and the weapon models they name.
inline constexpr int16_t kAreaHeroWeapon = 0x0101;   // "ninjato"
inline constexpr int16_t kAreaGuardWeapon = 0x0102;  // "katana" and a part without a model
inline constexpr int16_t kAreaHoundWeapon = 0x0103;  // "fang"

struct Morvek2Area {
    size_t hero = 0;
    size_t map = 3;
    size_t sequence = 20;
    bool alternate = false;
    Edition edition = Edition::Japan;
    // The registry's records, its shared motion list and, for every map and
    // hero, the cast.
    std::vector<ModuleActor> actors;
    std::vector<std::pair<int16_t, int16_t>> shared_motions;
    std::array<std::vector<int16_t>, 3> cast;
    size_t cast_maps = 24;
    // Actor models by name (name.mdl and name.arc).
    std::map<std::string, std::pair<Bytes, Bytes>> models;
    WeaponFiles weapons;
    // Hero h's map bundles by (hero, map); the area's own is added for
    // (hero, map) unless given here.
    std::map<std::pair<uint32_t, uint32_t>, Bytes> bundles;
    Mot clips;
    StageFiles stage;
    ItemFiles items;
    // Textures of effect.arc and objectef.arc (the third sprite archive is
    // the items' own).
    std::array<size_t, 2> effect_counts{36, 8};
    morvek_assets::morvek2::effects::Rules effect_rules;
    morvek_assets::morvek2::camera::Tables camera;
    CampaignTables campaign;
    std::array<Bytes, 3> commands;
    morvek_assets::morvek2::combat::Rules combat;
    std::array<uint8_t, 6> loot_columns{1, 2, 3, 4, 5, 6};
    std::vector<LootRecord> loot;
    std::vector<uint8_t> collision_rules;  // 128 bytes
    std::vector<uint8_t> spline_basis;     // 264 bytes
    std::vector<int16_t> intervals;        // per map

    Morvek2Area();

    // The disc written from every piece through the kit's builders.
    Morvek2Disc disc() const;
    // A layout of the area's map and sequence (its actor list is not read).
    morvek_assets::morvek2::layout::Layout layout() const;
    // Assets::equipped of the area on its own disc.
    morvek_assets::Result<morvek_core::morvek2::world::assets::Assets> assets() const;
    // The area's World of `layout` for hero `hero`, seed 1, difficulty 2.
    morvek_assets::Result<morvek_core::morvek2::world::World> world(
        const morvek_assets::morvek2::layout::Layout& layout) const;
};

// Busy stage-side records of the world: every optional present, every
// variant of every tagged value used, negative values in signed fields and
// lists of two or more.
morvek_core::morvek2::terrain::Cursor busy_cursor();
morvek_core::morvek2::terrain::probe::Options busy_probe_options();
morvek_core::morvek2::physics::Water busy_water();
morvek_core::morvek2::camera::Camera busy_camera();
morvek_core::morvek2::audio::Audio busy_audio();
morvek_core::morvek2::hud::Hud busy_hud();
morvek_core::morvek2::environment::Environment busy_environment();
morvek_core::morvek2::environment::scenery::Frame busy_scenery_frame();
// Each of the eight kinds, sprite groups of all seven motions.
morvek_core::morvek2::effects::Effects busy_effects();
morvek_core::morvek2::effects::Frame busy_effects_frame();
// Ending; the other phases are listed by `mission_phases`.
morvek_core::morvek2::mission::Mission busy_mission();
std::vector<morvek_core::morvek2::mission::Phase> mission_phases();
// 27 lessons over four courses, every cue narrated, the last lesson waiting
// for nothing: the course data `Training::validate` accepts.
morvek_assets::morvek2::tutorial::Tutorial training_tutorial();
// A lesson under way with its narration playing.
morvek_core::morvek2::tutorial::Training busy_training();

// ---------------------------------------------------------------------------
// Whole worlds
//
//     World world = busy_world();
//     World copy = world;  // shares the tutorial, the unarmed moves and the grid

// A World assembled by hand: three agents in running states with their
// instances bound in the scene (agents 1 and 2 share one unarmed moveset, a
// second one of agent 0's own), the busy stage records, a training course,
// the flat stage grid, live and freed items, colliders, a hidden slot,
// tracking, statistics and the three move-control fields off their
// defaults. The mission is under way.
morvek_core::morvek2::world::World busy_world();
// The busy World grown to `agents` agents (cycling through the running
// states) with instances, and scene nodes appended up to `nodes`.
morvek_core::morvek2::world::World crowded_world(size_t agents, size_t nodes);

// ---------------------------------------------------------------------------
// Stage terrain
//
// Stage collision grids built in code, in tenths of world units. A cell's
// surfaces keep their order; its height range and band starts are computed.
//
//     Collision grid = stage_grid({.columns = 2, .cells = {{flat_node(0, 0, 100, 100, 0, kPlainFloor)}, {}}});
//     Collision slope = terrain_stage(TerrainStage::SlopeX);
struct StageGrid {
    int16_t x = 0;
    int16_t z = 0;
    size_t columns = 1;
    size_t rows = 1;
    int16_t cell_size = 100;
    std::vector<std::vector<morvek_assets::terrain::Node>> cells{};
};
morvek_assets::morvek2::collision::Collision stage_grid(const StageGrid& grid);

// Attributes words of the stages' surfaces.
inline constexpr uint16_t kPlainFloor = 0x4000;   // flat, shape 01
inline constexpr uint16_t kHoleFloor = 0x0000;    // flat, shape 00
inline constexpr uint16_t kSlopeAlongX = 0x8000;
inline constexpr uint16_t kSlopeAlongZ = 0xC000;
inline constexpr uint16_t kCeiling = 0x4100;      // class 1
inline constexpr uint16_t kWater = 0x4200;        // class 2
inline constexpr uint16_t kEnclosed = 0x4300;     // class 3

enum class TerrainStage {
    Flat,       // 2 x 2 cells of 100, each one solid floor at 0
    SlopeX,     // one cell: 0 rising by 50 along X (shape 10)
    SlopeZ,     // the same along Z (shape 11)
    Hole,       // a shape-00 floor at -50 with sub-cell 0 open, over a floor at 0
    Mask,       // the same upper floor with shape 01
    Ceiling,    // a class-1 surface at -50 over a floor at 0
    Water,      // a class-2 surface at -20 over its bed at 0
    Enclosed,   // x 0..50 class 3, x 50..100 plain, both at 0
    Empty,      // two cells, the second without surfaces
    ZeroSize,   // the flat floor with cell size 0
    Imported,   // a grid built from a one-row main-game map
};
inline constexpr TerrainStage kTerrainStages[] = {
    TerrainStage::Flat,  TerrainStage::SlopeX,   TerrainStage::SlopeZ,  TerrainStage::Hole,
    TerrainStage::Mask,  TerrainStage::Ceiling,  TerrainStage::Water,   TerrainStage::Enclosed,
    TerrainStage::Empty, TerrainStage::ZeroSize, TerrainStage::Imported};
morvek_assets::morvek2::collision::Collision terrain_stage(TerrainStage stage);

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Camera
//
// Grounds in one cell of 8000 tenths whose origin is (-4000, -4000) tenths:
// world x and z -40000..40000, floors at y 0 unless named.
//
//     CameraWorld world(CameraGround::Corner);  // a ground, camera_tables(), a cursor
//     camera.advance(target, world.context(), world.random);

#include "core/morvek2/camera/geometry.h"
#include "core/morvek2/visibility.h"
#include "core/random.h"
#include "tests/support/math_tables.h"

namespace morvek_test {

enum class CameraGround {
    Open,         // floor everywhere
    Enclosed,     // floor everywhere, of class 3
    Corridor,     // floor for z in -1000..1000, walls (no floor) beyond
    Corner,       // floor for x and z from -1000 up
    Room,         // floor for x and z in -900..900
    Ceiling,      // a class-1 ceiling at y -2500 over the floor
    Overhead,     // a class-2 floor at y -2000 over the floor
    HighCeiling,  // a class-1 ceiling at y -7000 over the floor
    West,         // floor for x in -30000..1000 and z in -10000..10000
    Rise400,      // the floor at z below 0 is 400 higher
    Rise700,      // the floor at z below 0 is 700 higher
    Small,        // floor for x and z in -1500..1500 only
    Yard,         // floor for x and z in -5000..5000 only
    Quadrants,    // four floors, surfaces 0 to 3: (-x, -z), (+x, -z), (-x, +z), (+x, +z)
    MissingEast,  // no floor from x 300 (and so on for the other three)
    MissingWest,
    MissingSouth,  // no floor from z 300
    MissingNorth,  // no floor below z -300
};
morvek_assets::morvek2::collision::Collision camera_ground(CameraGround ground);

// Each framing told apart by its far eye and far look: mode m, variant v
// has near look (0, 0, 0), far look (10m + v, 0, 2000), near eye
// (10m + v, -300, -1000) and far eye (10m + v, -300, -3000). Stealth entry e,
// set s: near look 0, far look (0, 0, 1000 + 100e + 10s), near eye
// (-(100e + 10s + 1), -300, -500), far eye (-(100e + 10s + 1), -300, -1500).
// Idle modes 0, 1, 2,
// 3, 5; action mode i is i mod 12 (never 6 or 7: 8 and 9 instead); the look
// limiter (2, 14, 0, 0) and the eye limiter (4, 14, 0, 0); wall probes
// (600, 0, 0) and (0, 0, 600); the push of mask m is (m, -m).
morvek_assets::morvek2::camera::Tables camera_tables();

// A hero standing at `position`, facing +z, doing `action`.
morvek_core::morvek2::camera::Focus camera_focus(int16_t action, morvek_core::math::Vector3<int32_t> position = {});

// A ground with the camera tables, the world's cursor and its generator.
struct CameraWorld {
    morvek_assets::morvek2::collision::Collision ground;
    morvek_assets::morvek2::camera::Tables tables = camera_tables();
    morvek_core::morvek2::terrain::Cursor cursor;
    morvek_core::random::Random random{1};
    size_t hero = 0;
    uint16_t sequence = 20;

    explicit CameraWorld(CameraGround g = CameraGround::Open) : ground(camera_ground(g)) {}
    morvek_core::morvek2::camera::Context context();
};

// Looking along +z from 1000 up, the focus 2000 ahead on the ground, range
morvek_core::morvek2::visibility::View camera_view();

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Move control
//
//     const Collision stage = control_stage(true);   // flat, with a raised step
//     Actor guard = control_actor(kControlGuard, {0, 0, -2000});

#include "core/morvek2/actor.h"

namespace morvek_test {

// Kinds of the control tests: the hero (group 0), a guard (group 1 of the
// searches' sense: 0x10 is group 1) and a civilian of group 6, and a
// hostile of group 2 that the searches may find.
inline constexpr int16_t kControlHero = 0x00;
inline constexpr int16_t kControlGuard = 0x10;
inline constexpr int16_t kControlCivilian = 0x60;
inline constexpr int16_t kControlHostile = 0x20;

// A flat floor at 0 over x and z from -6000 to 5999, in four cells; with
// `step` a block raised by 500 across the whole width for z from -1500 to
// -1001, which cuts a line at half a body's height.
morvek_assets::morvek2::collision::Collision control_stage(bool step);
// The body height of the control tests' actors.
inline constexpr int16_t kControlHeight = 900;
// A standing humanoid of `kind` at `position`, 200 wide and kControlHeight
// high, on its floor (probe floor 0, height 0), facing 0 (toward -z), with
// 100 health and its idle playing.
morvek_core::morvek2::actor::Actor control_actor(int16_t kind, const morvek_core::math::Vector3<int32_t>& position);

// The definition every control actor plays: a clip for each standing move
// of both standing states, the guard and its steps, crouch, the sheathe and
// rise moves and the ready attack.
inline constexpr int16_t kControlBody = 11;
inline constexpr int16_t kControlWalkClip = 221;  // 0x0003 and 0x0103: 15 frames, speeds (0, -40)
inline constexpr int16_t kControlBackClip = 222;  // 0x0004 and 0x0104: 15 frames, speeds (0, 30)
// The standing pattern (square, then cross: newest first cross, square) and
// the ready ones: 0x0921 for circle then square, 0x0910 for square twice.
inline constexpr int16_t kStandingPattern = 0x0601;
inline constexpr int16_t kReadyPattern = 0x0921;
inline constexpr int16_t kReadyAttack = 0x0910;
// The world's resources with that definition and those command tables.
morvek_core::morvek2::actor::Resources control_resources();

}  // namespace morvek_test

// ---- Driving actors through the control step -----------------------------
//
//     ControlWorld w = ControlWorld::create();
//     ControlRecord sink;
//     press(w.actor(kControlHeroSlot).pad, input::kUp);
//     const ControlStep step = w.drive(kControlHeroSlot, sink);   // build, state, motion
//     EXPECT_EQ(sink.standing, (std::vector<uint32_t>{5}));

#include <vector>

#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/move_bodies/driver.h"
// ---- A campaign run's table and one of its areas --------------------------
//
//     const Campaign c = run_campaign();
//     RunArea area = RunArea::create(0, kRunFirstArea);  // the swordsman as hero 0's player
//     run.restore_area(area.world, area.assets, false);

#include "assets/morvek2/campaign.h"
#include "core/morvek2/progress.h"
#include "core/morvek2/world/world.h"

namespace morvek_test {

// A stand-in event sink that records the codes the standing body hands to
// its action handler, in order, and answers a ledge grab with `grab`. With
// `touch` the handler also marks the standing record (held 0x0101,
// ledge_check 7, story_triggered set, mode19 cleared), to show what the
// body writes back.
// One call the recording sink received: the event's debug text (or the
// operation's name), the emitter's index, listener and voice set.
struct SinkCall {
    std::string what;
    size_t index = 0;
    morvek_core::morvek2::audio::Listener listener;
    size_t listener_actor = 0;
    uint8_t voice = 0;
    morvek_core::math::Vector3<int32_t> at{};  // the emitting actor's position
    bool operator==(const SinkCall&) const = default;
};

struct ControlRecord {
    std::vector<uint32_t> standing;
    bool grab = false;
    bool touch = false;
    std::vector<SinkCall> calls;  // every sink call in order

    morvek_assets::Status emit(const morvek_core::morvek2::world::controls::Emitter& emitter,
                               const morvek_core::morvek2::world::controls::Event& event,
                               morvek_core::random::Random&) {
        calls.push_back({morvek_core::morvek2::world::controls::debug_text(event), emitter.index, emitter.listener,
                         emitter.listener_actor, emitter.voice, emitter.actor.position});
        return {};
    }
    void blood(size_t a, size_t, const morvek_core::math::Vector3<int32_t>&) { operation("blood", a); }
    void gunshot(const morvek_core::math::Vector3<int32_t>&, const morvek_core::math::Vector3<int32_t>&,
                 uint8_t kind) {
        operation("gunshot", kind);
    }
    void melee_hit(size_t index) { operation("melee_hit", index); }
    // An operation without an emitter, logged with its first number.
    void operation(const char* what, size_t number) {
        SinkCall call;
        call.what = what;
        call.index = number;
        calls.push_back(call);
    }
};

}  // namespace morvek_test

namespace morvek_core::morvek2::control::dispatch {
// The handler seen through the recording sink: it records and succeeds.
template <>
Result<bool> standing_action<morvek_test::ControlRecord>(
    world::controls::Context<morvek_test::ControlRecord>& context, world::controls::Parts& parts,
    const actor::Resources& tables, uint16_t held, world::controls::Standing& record, actor::Actor& actor,
    Request& request, morvek_test::ControlRecord& sink, random::Random& random, StandingCue cue);
}  // namespace morvek_core::morvek2::control::dispatch

namespace morvek_test {

inline constexpr size_t kControlHeroSlot = 0;
inline constexpr size_t kControlGuardSlot = 1;
inline constexpr size_t kControlCivilianSlot = 2;

// One control step's outcome: the request the state step left and the
// input after it.
struct ControlStep {
    morvek_assets::Status status;
    morvek_core::morvek2::control::Request request;
    morvek_core::morvek2::control::ControlInput input;
};

// Latches one frame's buttons into the pad as the player's controller and
// the AI do: a new non-zero mask enters the history, eight frames without
// one clear it.
void press(morvek_core::morvek2::input::Pad& pad, uint16_t buttons);

// The hero (kind 0, the player and the camera actor) at (0, 0, 0), a guard
// (kind 0x10) at (0, 0, -2000) and a civilian (kind 0x60) at (2500, 0,
// 1000), all standing idle on the flat control stage, each with a rig bound
// in the world's scene; the assets hold the control resources.
struct ControlWorld {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;

    static ControlWorld create();

    morvek_core::morvek2::actor::Actor& actor(size_t slot) { return world.agents[slot].actor; }
    const morvek_core::morvek2::actor::Resources& tables() const { return assets.resources; }

    // The control step of the world update for one actor: the driver, the
    // input and the request built, `state`, then `motion` unless the request
    // is still the actor's action with kind 1, then the camera mode stored
    // back.
    ControlStep drive(size_t slot, ControlRecord& sink,
                      const morvek_core::morvek2::world::controls::Permissions& permissions = {});
    // One world frame for every actor, in slot order: the step's preamble
    // (previous position, velocity applied, facing kept in one turn), the
    // frame's buttons latched, the control step, then the motion advanced.
    // The first failure is returned.
    morvek_assets::Status frame(const std::vector<uint16_t>& buttons, ControlRecord& sink);
};

// Sequences of `run_campaign`.
inline constexpr size_t kRunIntroduction = 0;  // hero 0, mission 0: introduction, story,
inline constexpr size_t kRunFirstArea = 2;     // area 3 (eliminate all, failure link to 9),
inline constexpr size_t kRunInterlude = 3;     // story,
inline constexpr size_t kRunSameArea = 4;      // area 3 again (unseen reach),
inline constexpr size_t kRunResults = 5;       // results
inline constexpr size_t kRunAreaOne = 6;       // hero 0, mission 1: area 1, a weaken area 5, results
inline constexpr size_t kRunWeakenArea = 7;
inline constexpr size_t kRunLastResults = 8;
inline constexpr size_t kRunFailureStory = 9;  // no next
inline constexpr size_t kRunLoop = 10;         // hero 0, mission 2: a story and a movie leading to each other
inline constexpr size_t kRunDeadEnd = 12;      // hero 0, mission 3: a movie into the failure story
inline constexpr size_t kRunSkippable = 13;    // hero 1, mission 0: story, movie, a defeat area 7
inline constexpr size_t kRunDefeatArea = 15;
inline constexpr size_t kRunLinkless = 16;     // hero 1, mission 1: an introduction and nothing else
// Its rewards, none reached without 200 top ranks: items 2, 7 to 11 and 13.
morvek_assets::morvek2::campaign::Campaign run_campaign();

// Records off their defaults: supplies taken and added (item 20 at 99,
// hero 2 with only item 7, at 0), a negative score, a time past the open
// mark, both flags.
morvek_core::morvek2::progress::Progress busy_progress();

// A world of one of `run_campaign`'s gameplay sequences with the swordsman
// of `morvek2_body_resources` as its player (slot 0, rig bound, weapon
// sheathed) and the assets it was built from.
struct RunArea {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;

    static RunArea create(size_t hero, size_t sequence);
};

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// Effects
//
//     scene::Scene scene = effects_scene();   // node 1: a quarter turn, 3000 ahead
//     group.update(scene, effects_view(20000), rotations, frame.sprites, frame.emitters);
//     EXPECT_EQ(FrameProbe::of(frame), (FrameProbe{.sprites = 2}));

#include <ostream>

#include "core/morvek2/effects.h"

namespace morvek_test {

// Looking down +z from the origin (identity view matrix), far distance `far`.
morvek_core::morvek2::visibility::View effects_view(int32_t far = 20000);

// The rotation of node 1 of `effects_scene`: a quarter turn about y, so
// local x goes to world -z and local z to world +x.
inline constexpr morvek_core::math::Rotation kEffectsTurn = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
inline constexpr morvek_core::math::Vector3<int32_t> kEffectsNodeAt{0, 0, 3000};
// The root and node 1 (turned by kEffectsTurn, at kEffectsNodeAt).
morvek_core::scene::Scene effects_scene();

// How many entries each list of a frame holds.
struct FrameProbe {
    size_t contacts = 0, emitters = 0, sprites = 0, points = 0, quads = 0, ribbons = 0, landings = 0, pieces = 0;

    static FrameProbe of(const morvek_core::morvek2::effects::Frame& frame);
    bool operator==(const FrameProbe&) const = default;
};
void PrintTo(const FrameProbe& p, std::ostream* os);

}  // namespace morvek_test

// ---- Activation: guards placed around a chosen eye -----------------------
//
//     ControlWorld w = activation_world({{0, 0, -8100}});  // slot 3, 8,100 ahead of the eye
//     w.world.agents[3].actor.flags |= activation::kInactive;

namespace morvek_test {

inline constexpr int32_t kActivationReach = 8000;
inline constexpr size_t kFirstPlacedGuard = 3;

// The control world with a view distance of 8,000, the camera tables, and
// one living, idle guard (kind 0x10, at home where it stands) per position
// from slot 3 on, each with its rig bound and its body slot inserted.
ControlWorld activation_world(const std::vector<morvek_core::math::Vector3<int32_t>>& guards);

}  // namespace morvek_test

// ---- Control events: water and short rigs --------------------------------
//
//     ControlWorld w = ControlWorld::create();
//     flood(w);                                 // the actors stand in water at kWaterSurface
//     trim_rig(w, kControlGuardSlot, 2);        // the guard's rig keeps joints 0 and 1

namespace morvek_test {

inline constexpr int32_t kWaterSurface = -300;
inline constexpr int32_t kWaterBottom = 400;

// The world's water this update: swimming, the surface at `surface` and
// the bed at kWaterBottom.
void flood(ControlWorld& w, int32_t surface = kWaterSurface);
// The actor's rig keeps its first `joints` joints (the control actors have
// kHumanoidJoints).
void trim_rig(ControlWorld& w, size_t slot, size_t joints);

}  // namespace morvek_test

// ---- Items: a stage to fly over and a record of every kind ---------------
//
//     const Collision stage = item_stage();   // pit | floor | water | wall along x
//     for (const items::State& s : every_item_kind()) table.insert(s, models, slots);

#include "core/morvek2/items/items.h"

namespace morvek_test {

// One row of four cells 10,000 wide along x (z 0..10,000): a pit without
// surfaces (x -10,000..0), a floor at y 0 (x 0..10,000), water of kind 0x200
// at y 0 over its bed at y 100 (x 10,000..20,000) and a wall (x
// 20,000..30,000) whose only surface lies at y -5,000, over every item.
inline constexpr int32_t kItemFloorX = 0;
inline constexpr int32_t kItemWaterX = 10000;
inline constexpr int32_t kItemWallX = 20000;
inline constexpr int32_t kItemBed = 100;
inline constexpr int32_t kItemWallTop = -5000;
// The decoded grid, checked with its validate.
morvek_assets::morvek2::collision::Collision item_stage();

// One record of each kind, in tag order, with plausible values: owners 1
// (the optional ones present), floors of their own (flights' 640) and
// transforms or positions told apart by kind.
std::vector<morvek_core::morvek2::items::State> every_item_kind();

}  // namespace morvek_test

// ---- Random draws: a seed whose next draws show a chosen case ------------
//
//     random.seed = seed_where([](random::Random& r) { return r.next() % 300 == 0; });

namespace morvek_test {

// The first seed from 1 up from which the draws `wanted` makes satisfy it.
template <class P>
uint32_t seed_where(P wanted) {
    for (uint32_t s = 1;; ++s) {
        morvek_core::random::Random r(s);
        if (wanted(r)) return s;
    }
}

}  // namespace morvek_test

// ---- Victorious guards: the taunt and the sheathing motions ---------------
//
//     const actor::Resources resources = victory_resources(true);
//     Actor guard = victory_guard(resources);   // weapon out, taunting, alive

namespace morvek_test {

inline constexpr int16_t kVictor = 27;

// The world's resources with kind `kVictor`: idle and walk, the sheathing
// motion 1793, and the taunt 1805 when `taunt`.
morvek_core::morvek2::actor::Resources victory_resources(bool taunt);
// A standing `kVictor` with its weapon out and flag bit 0x2 (it taunts).
morvek_core::morvek2::actor::Actor victory_guard(const morvek_core::morvek2::actor::Resources& resources);

}  // namespace morvek_test

// ---- HUD: a busy frame's inputs, and a printer of its draw items ----------
//
//     HudScene scene = full_hud_scene();
//     ASSERT_TRUE(scene.step().ok());   // a full strip, five bars, four notices

#include <ostream>

#include "core/morvek2/items/inventory.h"

namespace morvek_core::morvek2::hud {
// One line of compact JSON, so a frame that differs reads as its items.
void PrintTo(const Sprite& sprite, std::ostream* os);
void PrintTo(const Breath& breath, std::ostream* os);
}  // namespace morvek_core::morvek2::hud

namespace morvek_test {

struct HudScene {
    morvek_core::morvek2::hud::Hud hud;
    morvek_core::morvek2::hud::Health health{70, 120};
    uint32_t flags = 0;
    uint8_t breath = 60;
    morvek_core::morvek2::inventory::Inventory inventory;
    uint8_t awareness = morvek_core::morvek2::hud::kAwarenessNearby;
    uint8_t awareness_value = 40;
    std::vector<morvek_core::morvek2::ai::runtime::Agent> agents;

    morvek_assets::Status step();
};
// Items 0 to 9 held and 7 selected with the strip's offset 2, 5 bandages,
// five enemy bars over agents 1 to 5 of six (their health 10 × slot of 60,
// the last a boss's without time-out), four pickup notices.
HudScene full_hud_scene();

}  // namespace morvek_test

// ---- Inventories: a loot table of one guard row --------------------------

#include "assets/morvek2/loot.h"

namespace morvek_test {

inline constexpr uint16_t kLootGuard = 0x41;   // has the row 0x81, 3, 0, 0, 0, 0
inline constexpr uint16_t kLootRice = 0x21;    // class 1, the same row
inline constexpr uint16_t kLootStranger = 0x42;  // no row
// Columns fill items 1 to 6.
morvek_assets::morvek2::loot::Loot guard_loot();

}  // namespace morvek_test

// ---- Effects: a stage for blood drops -------------------------------------
//
//     BloodStage stage;                        // the grid below, a fresh cursor
//     drop_blood.update(scene, stage.view_over(kBloodWaterX), stage.collision, stage.cursor, frame);

#include "core/morvek2/terrain.h"
#include "core/morvek2/visibility.h"

namespace morvek_test {

// One row of cells 10,000 wide (z 0..10,000), every floor at y 0 unless
// named: an ordinary floor around x 0, water (class 2), an enclosed floor
// (class 3), a floor rising by 500 along x, an ordinary floor whose far edge
// at x 45,000 borders a cell without surfaces, then the stage's end at
// x 55,000.
inline constexpr int32_t kBloodFloorX = 0;
inline constexpr int32_t kBloodWaterX = 10000;
inline constexpr int32_t kBloodEnclosedX = 20000;
inline constexpr int32_t kBloodSlopeX = 30000;
inline constexpr int32_t kBloodWallEdgeX = 45000;
inline constexpr int32_t kBloodOutsideX = 60000;
inline constexpr int32_t kBloodZ = 3000;

struct BloodStage {
    morvek_assets::morvek2::collision::Collision collision = blood_stage_grid();
    morvek_core::morvek2::terrain::Cursor cursor;

    static morvek_assets::morvek2::collision::Collision blood_stage_grid();
    // effects_view() moved along x to stand in front of `x`.
    static morvek_core::morvek2::visibility::View view_over(int32_t x);
};

}  // namespace morvek_test

// ---- Effects: pools built from a list of kinds -----------------------------
//
//     Effects pool = effect_pool({PoolKind::Ribbon, PoolKind::Sprites});

namespace morvek_test {

enum class PoolKind { Sprites, Points, Blood, Pool, Ripple, Ribbon, Paper, Leaves, Debris };

// The debris' shape and its collider's half height.
inline constexpr size_t kDebrisShape = 3;
inline constexpr int32_t kDebrisTall = 200;

// One entry per kind in order, each long-lived and told apart by its
// position in the list (its x is 100 × the index): sprites and points
// ahead of effects_view, blood over the blood stage's floor, an attached
// ribbon of three samples, a ripple without a node, debris of a box 400
// across 400 above the blood stage's floor.
morvek_core::morvek2::effects::Effects effect_pool(const std::vector<PoolKind>& kinds);

}  // namespace morvek_test

// ---- Standing and crouched handlers: ledges, triggers and their sinks ----
//
//     HandlerWorld h = HandlerWorld::create();
//     h.place(LedgeSite::Axis);                  // the hero 1 above its floor, facing -z
//     auto grabbed = h.standing(StandingCue::of(StandingCue::LedgeGrab));

#include "core/morvek2/environment/environment.h"
#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/world/move_bodies/driver.h"

namespace morvek_test {

// Control events as their debug text, in order.
struct HandlerRecord {
    std::vector<std::string> events;

    morvek_assets::Status emit(const morvek_core::morvek2::world::controls::Emitter&,
                               const morvek_core::morvek2::world::controls::Event& event,
                               morvek_core::random::Random&) {
        events.push_back(morvek_core::morvek2::world::controls::debug_text(event));
        return {};
    }
    void blood(size_t, size_t, const morvek_core::math::Vector3<int32_t>&) {}
    void gunshot(const morvek_core::math::Vector3<int32_t>&, const morvek_core::math::Vector3<int32_t>&, uint8_t) {}
    void melee_hit(size_t) {}
};

// Environment events in order.
struct EnvironmentRecord : morvek_core::morvek2::environment::Events {
    std::vector<morvek_core::morvek2::environment::Event> events;

    morvek_assets::Status emit(const morvek_core::morvek2::environment::Event& event) override {
        events.push_back(event);
        return {};
    }
};

// The sites of `ledge_stage`, one cell of 10,000 each along x from 0, all
// at z kLedgeSiteZ on a floor at 0. Axis: a block topped 1800 up whose face
// lies 300 toward -z. High: the same topped 2210 up. LowCeiling: Axis under
// a ceiling 2000 up. Diagonal: the Axis block turned to face +x, 300 toward
// -x. Uneven: Diagonal with the half at z < site z topped 1810 up. Triggers:
// a trigger floor of 1000 by 1000 at the site whose low byte is trigger 2.
enum class LedgeSite { Axis, High, LowCeiling, Diagonal, Uneven, Triggers };
inline constexpr int32_t kLedgeSiteZ = -112300;
inline int32_t ledge_site_x(LedgeSite site) { return 10000 * int32_t(site); }
morvek_assets::morvek2::collision::Collision ledge_stage();

// Trigger kinds of the environment, trigger i aimed at object i.
inline constexpr std::array<int16_t, 8> kHandlerTriggers = {0, 6, 9, 10, 12, 14, 18, 19};

// The control world over the ledge stage, with the trigger environment,
// the clips of jumps 0x0600, 0x0601 and 0x0606 and of the hang 0x0400, and
// both recording sinks. Slots as in ControlWorld.
struct HandlerWorld {
    ControlWorld control;
    HandlerRecord events;
    EnvironmentRecord environment;
    morvek_core::morvek2::world::controls::Standing record;

    static HandlerWorld create();

    morvek_core::morvek2::actor::Actor& actor(size_t slot = kControlHeroSlot) { return control.actor(slot); }
    morvek_core::morvek2::world::World& world() { return control.world; }
    // The actor at the site's centre, 1 above its floor (as the standing
    // body lowers it for a grab), body height above it, facing `yaw`.
    void place(LedgeSite site, int16_t yaw = 0, size_t slot = kControlHeroSlot);
    morvek_core::morvek2::world::controls::Driver<HandlerRecord> driver(size_t slot = kControlHeroSlot);
    // One code of a handler for the actor in `slot`, with `request` in and out.
    morvek_assets::Result<bool> standing(morvek_core::morvek2::control::dispatch::StandingCue cue,
                                         morvek_core::morvek2::control::Request& request, uint16_t held = 0,
                                         size_t slot = kControlHeroSlot);
    morvek_assets::Status crouched(morvek_core::morvek2::control::dispatch::CrouchCue cue,
                                   morvek_core::morvek2::control::Request& request, uint16_t held = 0,
                                   size_t slot = kControlHeroSlot);
};

}  // namespace morvek_test

// ---- Whole second-game worlds built from an area -------------------------
//
//     Morvek2Area area = playable_area();     // sequence 20 plays map 3
//     Layout layout = placed_layout(area);    // a guard, a stranger, a hound
//     World world = area.world(layout).value();

namespace morvek_test {

// Placed actors of `placed_layout`: the guard and the hound stay, the
// stranger (in no cast) is left out.
inline constexpr std::array<int32_t, 3> kPlacedGuardAt{1000, -40, 2000};
inline constexpr std::array<int32_t, 3> kPlacedHoundAt{-500, 0, 300};
inline constexpr std::array<int32_t, 3> kPlayerStart{100, -20, 300};
inline constexpr uint32_t kPlayerFacing = 0x12345;  // facing 0x2345
inline constexpr size_t kWorldJoints = 4;

// A chain of `joints` joints, each 100 above the one before.
Bytes chain_model(size_t joints);
// The area with every model a chain of `kWorldJoints`, sequence 20 an
// eliminate-all area of map 3 whose `next` (21) is a results sheet.
Morvek2Area playable_area();
// The area's layout, the player at kPlayerStart facing kPlayerFacing.
morvek_assets::morvek2::layout::Layout player_layout(const Morvek2Area& area);
// That layout and the guard (program 0x0003, layout slot 7, facing 512, two waypoints), the
// stranger and the hound placed in that order.
morvek_assets::morvek2::layout::Layout placed_layout(const Morvek2Area& area);
morvek_assets::morvek2::layout::Actor placed_actor(int16_t kind, const std::array<int32_t, 3>& at);

}  // namespace morvek_test

// ---- A large second-game area ---------------------------------------------
//
//     Morvek2Area area = large_area();        // 400 cells, 40 kinds, 15 cast
//     Layout layout = large_layout(area);     // 60 placed actors
//     World world = area.world(layout).value();

namespace morvek_test {

inline constexpr size_t kLargeCells = 400;       // a 20 x 20 grid, every cell occupied
// A map's cast holds at most 15 kinds (16 slots with the end mark): the
// area casts 15 and registers 40 guard kinds, each with its own model.
inline constexpr size_t kLargeCastKinds = 15;
inline constexpr size_t kLargeKinds = 40;
inline constexpr size_t kLargePlaced = 60;       // placed actors, the cast in turn
inline constexpr size_t kLargeJoints = 16;       // joints of every cast model
inline constexpr size_t kLargeItemTextures = 128;
inline constexpr std::array<size_t, 2> kLargeEffectTextures{96, 32};

// The playable area grown to a whole mission's size: every kind its own
// model of kLargeJoints joints, 256 item and effect textures.
Morvek2Area large_area();
// The area's layout with kLargePlaced actors on a 500-unit grid around the
// player, every other one on a four-field program.
morvek_assets::morvek2::layout::Layout large_layout(const Morvek2Area& area);

}  // namespace morvek_test

// ---- The equipment menu -----------------------------------------------------
//
//     EquipmentRun run = EquipmentRun::opened(stock);   // faded in
//     const auto sounds = run.feed({0x0020, 0, 0x2000});  // per update

#include "core/morvek2/equipment.h"

namespace morvek_test {

// A 3 x 3 grid, cells row by row; neighbour slots 0 up, 1 down, 2 left,
// 3 right, inside the grid only, except cell 5, whose right neighbour is
// itself. Cells 0 to 8 offer items 4, 8, 17, 19, 9, 1, 2, 3, 5.
inline constexpr std::array<uint8_t, 9> kEquipmentItems = {4, 8, 17, 19, 9, 1, 2, 3, 5};
// Newest first; each value differs from the one before it, as the menu
// records only changes.
inline constexpr std::array<uint16_t, 17> kEquipmentFirst = {0x0100, 0x0200, 0x0100, 0x0200, 0x0100, 0x0200,
                                                             0x0100, 0x0200, 0x0100, 0x0200, 0x0100, 0x0200,
                                                             0x0100, 0x0200, 0x0100, 0x0200, 0x0400};
inline constexpr std::array<uint16_t, 7> kEquipmentSecond = {0x0001, 0x0002, 0x0001, 0x0002, 0x0001, 0x0002,
                                                             0x0004};
morvek_assets::morvek2::equipment::Rules equipment_rules();

struct EquipmentRun {
    morvek_core::morvek2::equipment::Equipment menu;
    morvek_assets::morvek2::equipment::Rules rules = equipment_rules();

    // A new menu on `stock` stepped through its 30 updates of fade-in.
    static EquipmentRun opened(const morvek_core::morvek2::equipment::Stock& stock, bool large_bag = false);
    // One update per value; the sounds of each.
    std::vector<std::vector<uint8_t>> feed(const std::vector<uint16_t>& values);
};

}  // namespace morvek_test

// ---- Live editing: the placed layout's World over an open stage ----------
//
//     const EditingArea& area = EditingArea::shared();   // loaded once
//     World world = area.world;                          // each test edits its copy
//     ASSERT_TRUE(world.kill_actor(kEditingGuard, area.assets).ok());

namespace morvek_test {

// Tenths of world units: cells of 1,000 from (-1,000, -1,000), three
// columns by two rows, floors at 0 but for the third column, which has no
// surface. In world units x and z start at kEditingNear, the floor ends at
// kEditingVoidX and the grid at kEditingFarX (x) and kEditingFarZ (z).
inline constexpr int32_t kEditingNear = -10000;
inline constexpr int32_t kEditingVoidX = 10000;
inline constexpr int32_t kEditingFarX = 20000;
inline constexpr int32_t kEditingFarZ = 10000;
morvek_assets::morvek2::collision::Collision editing_stage();

// Slots of `placed_layout`'s World.
inline constexpr size_t kEditingPlayer = 0;
inline constexpr size_t kEditingGuard = 1;
inline constexpr size_t kEditingHound = 2;

struct EditingArea {
    // Over `editing_stage`, as built otherwise.
    morvek_core::morvek2::world::World world;
    // `playable_area`'s with the synthetic math tables, whose probe looks
    // along +x, -x, +z and -z.
    morvek_core::morvek2::world::assets::Assets assets;

    static const EditingArea& shared();
};

}  // namespace morvek_test

// ---- Gameplay settings: on-duty guards and a training course --------------
//
//     SettingsWorld s = SettingsWorld::create();   // player, guards 40, 41, 96, dummy 95
//     s.world.configure_profiles(settings, s.assets);
//     SettingsWorld t = SettingsWorld::training(); // the same with a course under way

namespace morvek_test {

// Kinds of the settings world's placed actors: two guards, an actor just
// past the guard kinds and a training dummy.
inline constexpr int16_t kSettingsGuard = 40;
inline constexpr int16_t kSettingsSecondGuard = 41;
inline constexpr int16_t kSettingsOutsider = 96;
inline constexpr int16_t kSettingsDummy = 95;
// Their slots, the player's 0.
inline constexpr size_t kSettingsGuardSlot = 1;
inline constexpr size_t kSettingsSecondSlot = 2;
inline constexpr size_t kSettingsOutsiderSlot = 3;
inline constexpr size_t kSettingsDummySlot = 4;
// The layout program of all four: look around, watch, fight, pursue.
inline constexpr uint16_t kSettingsProgram = 0x2113;
inline constexpr std::array<int32_t, 3> kSettingsDummyHome{-2000, 0, 1500};

struct SettingsWorld {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;

    // The playable area with the four actors placed on duty (flag 0x10,
    // programs of kSettingsProgram), the mission under way; one load of the
    // assets is shared by every call.
    static SettingsWorld create();
    // `create` with the course data of `training_tutorial` and nothing
    // under way.
    static SettingsWorld training();
};

}  // namespace morvek_test

// ---- Dismemberment ---------------------------------------------------------
//
//     ControlWorld w = severing_world();
//     w.actor(kControlGuardSlot).health = 0;   // then cut, fly and restore
//     w.world.controls.stealth = stealth_session(0);

namespace morvek_test {

// The stealth style whose list `stealth_table` fills.
inline constexpr size_t kSeveringStyle = 1;

// The control world with the control body's rig (15 joints) in the assets
// under its model name and both dismemberment switches on, the chances at
// their defaults.
ControlWorld severing_world();
// A stealth table whose list for hero 0 and kSeveringStyle is `events`,
// every other list empty.
morvek_assets::morvek2::registry::stealth::Table stealth_table(
    std::vector<morvek_assets::morvek2::registry::stealth::StealthEvent> events);
// A stealth kill of hero 0 in kSeveringStyle whose next event is `next`.
morvek_core::morvek2::control::stealth::StealthSession stealth_session(size_t next);

}  // namespace morvek_test

// ---- Fighting guards: the combat context over a planted stage ------------
//
//     CombatStage stage = CombatStage::create(kCombatBladeKind);  // 2500 ahead of its target
//     stage.random.seed = seed_where({draw::byte_below(64), draw::quarter()});
//     auto context = stage.context();
//     uint16_t buttons = context.close_combat(0, 200, 0).value();

#include <functional>
#include <initializer_list>
#include <optional>

#include "assets/morvek2/combat.h"
#include "core/morvek2/ai/combat/context.h"

namespace morvek_test {

// One draw's wanted outcome, tested on the new seed.
struct Draw {
    std::function<bool(uint32_t)> holds;
};

namespace draw {
Draw any();
Draw byte_below(uint32_t value);  // (s >> 16) & 0xFF
Draw byte_at_least(uint32_t value);
Draw r15_multiple(uint32_t n, bool yes = true);  // ((s >> 16) & 0x7FFF) mod n = 0
Draw quarter(bool yes = true);                   // (s & 0x30000) = 0
Draw sixteenth(bool yes = true);                 // (s & 0xF0000) = 0
Draw thirty_second(bool yes = true);             // (s & 0x1F0000) = 0
Draw bit16(bool yes = true);                     // s & 0x10000
}  // namespace draw

// The first seed from 1 up whose next draws show `draws` in order; 0 when
// no 32-bit seed does.
uint32_t seed_where(const std::vector<Draw>& draws);

// Registry kinds of the combat stage: kCombatKinds[c] fights in category c.
inline constexpr std::array<int16_t, 6> kCombatKinds = {200, 201, 202, 203, 204, 205};
inline constexpr int16_t kCombatBladeKind = 201;
inline constexpr int16_t kCombatInvalidKind = 206;  // weapon code 0x6000
inline constexpr int16_t kCombatMissingKind = 207;  // no registry record
// Kinds with a manner of their own, all of category 1.
inline constexpr std::array<int16_t, 6> kCombatMannerKinds = {224, 225, 226, 233, 238, 241};
// The weapon row the guard attacks with and its combo frame.
inline constexpr size_t kCombatAttackRow = 0;
inline constexpr int16_t kCombatCombo = 12;
// The planted rules.
inline constexpr std::array<int32_t, 4> kCombatChances = {0, 64, 128, 192};
inline constexpr std::array<int16_t, 6> kCombatApproach = {1000, 1100, 1200, 1300, 1400, 1500};
inline constexpr std::array<int16_t, 6> kCombatReach = {2500, 2600, 2700, 2800, 2900, 3000};
// Commands planted: 273 in the first list and 2320 in the third, each with a
// decoy of the other code, so a wrong list shows in the pad.
inline constexpr uint16_t kLeapPattern = 0x4010;
inline constexpr uint16_t kRushPattern = 0x8040;
inline constexpr uint16_t kDecoyPattern = 0x0101;

// A guard of `kind` at the origin facing +z (yaw 2048), health 100 of 100, turn
// speed 16, its target (actor 1, standing, no flags) `distance` straight
// ahead, the rules and commands above, difficulty 2, `facing` 0.
struct CombatStage {
    morvek_core::morvek2::actor::Resources resources;
    morvek_assets::morvek2::combat::Rules rules;
    morvek_core::morvek2::ai::runtime::Agent guard;
    morvek_core::morvek2::ai::sight::Visibility visibility = morvek_core::morvek2::ai::sight::Visibility::Unnoticed;
    morvek_core::random::Random random;
    std::optional<morvek_core::morvek2::ai::combat::Target> target;  // none: state 255
    morvek_core::morvek2::ai::navigation::Ground ahead;
    uint64_t difficulty = 2;
    int32_t facing = 0;
    int16_t player_held = 0;

    static CombatStage create(int16_t kind = kCombatBladeKind, int32_t distance = 2500);
    // The target `distance` ahead (position and sight distance).
    void place_target(int32_t distance);
    // A context over the stage, flags copied from the guard's actor.
    morvek_core::morvek2::ai::combat::Context context();
    morvek_core::morvek2::actor::Actor& actor() { return guard.actor; }
};

}  // namespace morvek_test

// ---- The environment phase's stage ----------------------------------------
//
//     EnvironmentStage stage = EnvironmentStage::create();
//     const size_t door = stage.add_object(0, {0, 0, 500});
//     stage.touch(door, stage.add_slot(kBodySlot, 0, {0, 0, 600}));
//     const auto frame = stage.update();   // the phase, its events in stage.events

#include "core/morvek2/environment/environment.h"

namespace morvek_test {

// Slot flags of the stage's colliders.
inline constexpr uint16_t kBodySlot = 0x2000;
inline constexpr uint16_t kAttackSlot = 0x4000;  // sub-kind 0
inline constexpr uint16_t kStruckSlot = 0x0100;

// Bounds shapes of the stage: 0 half extents 500 by 300 and height 200; 1
// to 4 the torches whose height offsets are -500, -600, -50 and 0; 5 has no
// height offset record.
inline constexpr size_t kTorchShapes = 1;
inline constexpr size_t kShapes = 6;

// The control world over its flat floor with its actors, a camera behind
// the hero looking at it (the view sees every point near the hero), the
// stage light table (entry i: i, 16, 2i, 3i, 100 + i), the light colour
// table (entry i: 10i, i + 1, 10i + 2, 10i + 3, 10i + 4, eight entries), the
// bounds and scenery model lists of the shapes above, and a recording
// environment sink. Its one grid cell (cell 0) holds scenery. No objects,
// triggers or emitters yet; stage 3.
struct EnvironmentStage {
    ControlWorld control;
    EnvironmentRecord events;

    static EnvironmentStage create();

    morvek_core::morvek2::world::World& world() { return control.world; }
    morvek_core::morvek2::world::assets::Assets& assets() { return control.assets; }
    morvek_core::morvek2::environment::Environment& environment() { return control.world.environment; }

    // An object of `kind` at `position` with its own scene node there, and
    // a live collision slot when it has a shape.
    size_t add_object(int16_t kind, const morvek_core::math::Vector3<int32_t>& position,
                      std::optional<size_t> shape = 0, int16_t param = 0);
    size_t add_trigger(int16_t kind, uint16_t target, const morvek_core::math::Vector3<int32_t>& position = {});
    // An emitter with its phase word.
    size_t add_emitter(int16_t kind, const morvek_core::math::Vector3<int32_t>& position, int16_t phase = 0,
                       bool enabled = true, uint16_t index = 0);
    // A live collider of its own scene node at `position`; its slot index.
    size_t add_slot(uint16_t flags, std::optional<size_t> owner, const morvek_core::math::Vector3<int32_t>& position);
    // The object's slot and `slot` touch each other.
    void touch(size_t object, size_t slot);
    // The object's live slot, or none.
    const morvek_core::morvek2::collision::Slot* object_slot(size_t object) const;
    // The flags of the object's slot, live or removed since the last compute.
    std::optional<uint16_t> slot_flags(size_t object) const;

    morvek_assets::Result<morvek_core::morvek2::environment::scenery::Frame> update();
};

}  // namespace morvek_test

// ---- One actor's frame: a row of floor kinds -----------------------------
//
//     ControlWorld w = frame_world();            // the control world on frame_stage()
//     stand(w, kControlGuardSlot, kFrameWading); // on the cell's floor, at rest
//     FrameRecord sink;
//     ASSERT_TRUE(w.world.update_actor(kControlGuardSlot, 0, w.assets, sink).ok());

#include "core/morvek2/environment/environment.h"

namespace morvek_test {

// The cells of `frame_stage`, one row along x, each 10,000 wide (z 0 to
// 10,000), floors at y 0 unless named.
enum FrameCell : size_t {
    kFrameGround,    // plain floor
    kFrameCeiling,   // a class-1 ceiling at kFrameCeilingY over the floor
    kFrameShallow,   // water (class 2) 300 above its bed
    kFrameWading,    // water 800 above its bed
    kFrameSwimming,  // water 1,500 above its bed
    kFrameDeep,      // water of class 3 at y 0
    kFrameTrigger,   // a trigger floor naming trigger 0
    kFrameSlope,     // slope code 3
    kFrameConveyor,  // slope code 5: the planted conveyor
    kFrameCodeSixteen,  // a floor whose low byte is 16: past both tables
    kFrameSlopedCeiling,  // the ceiling and the floor both of slope code 3
    kFrameCells,
};
inline constexpr int32_t kFrameCellSize = 10000;
inline constexpr int32_t kFrameCeilingY = -3000;
inline constexpr std::array<int32_t, 3> kFrameWaterDepths{300, 800, 1500};
// The planted tables: slope 3 pushes (2, -1); conveyor 5 (kind 1) runs
// toward kFrameConveyorDirection.
inline constexpr int16_t kFrameSlopeCode = 3;
inline constexpr int16_t kFrameConveyorCode = 5;
inline constexpr uint16_t kFrameConveyorDirection = 1024;

// Clips the frame world adds to the shared motion list: the two stumbles
// (moving at (0, -100) and (0, 100)), the floating corpse (30 frames) and
// the beasts' corpse motion, registered to a clip that does not exist.
inline constexpr int16_t kFrameBackAwayClip = 231;
inline constexpr int16_t kFrameTurnAwayClip = 232;
inline constexpr int16_t kFrameCorpseClip = 233;
inline constexpr int16_t kFrameMissingClip = 234;

morvek_assets::morvek2::collision::Collision frame_stage();
// The middle of a cell along x.
constexpr int32_t frame_cell_x(size_t cell) { return int32_t(cell) * kFrameCellSize + kFrameCellSize / 2; }

// The control world on `frame_stage`, the planted slope and conveyor
// tables in its level, and one stage object (model: a fresh scene node
// with a live collider) for the triggers to name.
ControlWorld frame_world();
// Puts the actor at rest on the cell's floor (the water's surface for
// water cells), its probe taken there.
void stand(ControlWorld& w, size_t slot, size_t cell);

// The world step's sink: the controls' calls and the stage's events.
struct FrameRecord : ControlRecord {
    std::vector<morvek_core::morvek2::environment::Event> stage;

    using ControlRecord::emit;
    morvek_assets::Status emit(const morvek_core::morvek2::environment::Event& event) {
        stage.push_back(event);
        return {};
    }
};

}  // namespace morvek_test

// ---- Walls, drops, slopes and water: terrain constants and their stage ----
//
//     ControlWorld w = wall_world();
//     stand(w, kControlHeroSlot, {kCorridorX, 0, kNearSouthWall}, 2048, 0x0300);
//     const ControlStep step = w.drive(kControlHeroSlot, sink);

namespace morvek_test {

// Wall direction indices (sets of probe directions 0 -z, 1 +x, 2 +z, 3 -x)
// present in `wall_rules`, the angle an actor with its back to that wall
// faces: one per quarter, and the keep-only corner of +z and -x.
inline constexpr uint16_t kWallSouth = 1;  // the wall lies toward -z: face +z
inline constexpr uint16_t kWallEast = 2;
inline constexpr uint16_t kWallNorth = 4;
inline constexpr uint16_t kWallWest = 8;
inline constexpr uint16_t kWallCorner = 12;     // +z and -x
inline constexpr int16_t kCornerAngle = 0x0E00;  // bit 0x200: kept, never entered
// The probe directions in order, the push directions away from each single
// wall, the wall table above, no transition barred.
morvek_assets::morvek2::collision::Rules wall_rules();

// One row of cells 10,000 wide along x, z 0..10,000, floors at y 0:
// the corridor x 1,000..5,000 by z 0..1,000 with nothing around it (walls on
// every side); the drop, a floor 1,000 lower from x 15,000 on, and beside it
// (z > 5,000) water level with the floor from x 12,000; x slopes at
// x 20,000..21,000 rising 3,000 (z < 5,000) and 500 (z > 5,000); pools
// from x 30,000 of the kinds 0x200 (x < 35,000) and 0x300 over their beds
// at kPoolBed.
inline constexpr int32_t kCorridorX = 3000;
inline constexpr int32_t kNearSouthWall = 200;  // 200 from the -z wall: its probe reaches past
inline constexpr int32_t kNearNorthWall = 800;
inline constexpr int32_t kCorridorMiddle = 500;
inline constexpr int32_t kDropX = 15000;
inline constexpr int32_t kLevelWaterX = 12000;
inline constexpr int32_t kSteepX = 20500;
inline constexpr int32_t kPoolX = 32500;      // kind 0x200
inline constexpr int32_t kDeepPoolX = 37500;  // kind 0x300
inline constexpr int32_t kPoolBed = 2000;
morvek_assets::morvek2::collision::Collision wall_stage();

// Clips of the crouched, wall, ledge and swimming moves, 20 frames unless
// named, each with its own number (0x0200 + move: clip 0x6200 + move).
// The wall clip 0x0300 has every joint track; kShortWallClip, played by
// the wall in the table's test only, two.
inline constexpr int16_t kWallClip = 0x6300;
inline constexpr int16_t kShortWallClip = 0x63FF;
inline constexpr int16_t kCrawlSpeed = 40;  // 0x0201's forward speed: 640 in the drop test's 16 frames
inline constexpr int16_t kRollYaw = 300;     // the roll's first root-track key
inline constexpr int16_t kThrowFrames = 30;  // 0x0310 and 0x0311: the throw at frame 20
inline constexpr int16_t kWallBlend = 4;     // 0x0300's lead-in, over which the actor aligns

// The control world on the wall stage with `wall_rules`, those clips, the
// crouch patterns (0x0220 for cross then cross) and walls allowed.
ControlWorld wall_world();
// The actor at `at` facing `yaw`, on its floor, playing `action` from its
// first frame (frame 0 after its blend-in).
void stand(ControlWorld& w, size_t slot, const morvek_core::math::Vector3<int32_t>& at, int16_t yaw,
           uint16_t action);

}  // namespace morvek_test

// ---- Hanging from a ledge between walls -----------------------------------
//
//     ControlWorld w = ledge_world();
//     hang(w, kControlHeroSlot);   // on the High site's edge, facing it

namespace morvek_test {

// `ledge_stage` with a wall topped 1,000 up beside the High site's hanging
// point on the hanger's right (-x, from 200 beside it), and a pit 3,000 deep
// under the Axis site's face.
inline constexpr int16_t kHangerHeight = 1800;
inline constexpr int32_t kHangY = -2210 + kHangerHeight;  // the High edge, body height below
morvek_assets::morvek2::collision::Collision ledge_wall_stage();
// `wall_world` on that stage.
ControlWorld ledge_world();
// The actor kHangerHeight tall hanging at `site`'s edge facing -z, in
// `action`, at its first frame.
void hang(ControlWorld& w, size_t slot, LedgeSite site = LedgeSite::High, uint16_t action = 0x0401);

}  // namespace morvek_test

// ---- Reinforcements: a caller behind a wall, a death in a guard's view ----
//
//     ReinforcementStage s = reinforcement_stage();
//     s.world.agents[kStageCaller].behavior.profile.recruitment = Recruitment::Requested;
//     ASSERT_TRUE(s.world.update_reinforcements(s.assets).ok());

namespace morvek_test {

// Slots of the stage's guards (kind kAreaGuard, program 0x2123: on duty and
// awake), after the player in slot 0.
inline constexpr size_t kStageCaller = 1;
inline constexpr size_t kStageVictim = 2;
inline constexpr size_t kStageWitness = 3;
inline constexpr std::array<int32_t, 3> kStageCallerAt{17100, 0, 300};
inline constexpr std::array<int32_t, 3> kStageVictimAt{30000, 0, 300};
inline constexpr std::array<int32_t, 3> kStageWitnessAt{35000, 0, 300};

struct ReinforcementStage {
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::World world;
};
// The playable area's World with the three guards, every actor active, on
// a grid of 10,000-unit cells (x -5,000 to 45,000, z -5,000 to 15,000)
// with a floor at 0 everywhere but the cell x 5,000 to 15,000 of the first
// row: a wall between the player at kPlayerStart and the caller 17,000
// away. The witness faces the victim 5,000 away over open floor. The
// assets' math tables are the synthetic ones, so that distances measure.
ReinforcementStage reinforcement_stage();
// The guard at `slot` asking for aid as a coward that fled: standing ready,
// engaged (flags 0x03), its request pending, its combat profile `coward`.
void request_as_coward(morvek_core::morvek2::world::World& world, size_t slot = kStageCaller);
// The facing (0 to 4095) of an actor at `from` that turns least to look at
// `to`.
int16_t facing_toward(const std::array<int32_t, 3>& from, const std::array<int32_t, 3>& to);

}  // namespace morvek_test

// ---- Training courses that follow the player ---------------------------------
//
//     auto course = morvek_test::training_course();  // 27 lessons, four courses
//     lessons[kCourseRuleLesson[4]] waits on rule 4, and so on
//
// Course 0's entry (lesson 0, at the origin, radius 2) overlaps course 1's
// (lesson 7, at x 3, radius 3): (1, 0, 0) in area units stands in both.
// Lessons 1 to 10 carry rule kinds 1 to 10; lessons 3 and 4 share their cue.
// Cue 19, the throw reminder, is in the narration map with cues 20 to 24,
// two sectors each on channel 1 of NARAT_J.XA (cue 19 from sector 0).

namespace morvek_test {

inline constexpr size_t kTrainingCourseStarts[4] = {0, 7, 14, 21};
inline constexpr uint16_t kTrainingReminder = 19;

morvek_assets::morvek2::tutorial::Tutorial training_course();

}  // namespace morvek_test

// ---- A level for the stage furniture -------------------------------------
//
//     Level level = furniture_level();                         // grid, shapes, sizes
//     level.objects.dynamics.push_back(furniture_placement(14, {kUsedColumnX, 0, 8000}));
//     Environment e = Environment::create(level, scene, synthetic_math(), random).value();

#include "assets/morvek2/level.h"
#include "core/morvek2/visibility.h"

namespace morvek_test {

// The grid: two columns along x (0 to 16,000 and 16,000 to 32,000), one
// row along z (0 to 16,000), two layers, a point at y 0 to -999 in the upper
// one. The first column's cells are used; the second's are empty, and a
// point there falls back to its empty lower cell. Beyond x 32,000 lies
// outside the grid.
inline constexpr int32_t kUsedColumnX = 8000;
inline constexpr int32_t kEmptyColumnX = 24000;
inline constexpr int32_t kOutsideGridX = 40000;
inline constexpr size_t kUsedCell = 1;
inline constexpr size_t kEmptyCell = 2;

// Bounds shapes: 0 offsets (100, -200, 300), height 200, half-extents 500
// and 300; 1 offsets 0, height 0, half-extents 200 and 700. Scenery size
// 100 each.
inline constexpr size_t kOffsetShape = 0;
inline constexpr size_t kPlainShape = 1;

morvek_assets::morvek2::level::Level furniture_level();
morvek_assets::morvek2::level::objects::Dynamic furniture_placement(uint16_t kind,
                                                                    const std::array<int32_t, 3>& at,
                                                                    std::optional<uint32_t> shape = kOffsetShape,
                                                                    std::optional<uint32_t> param = std::nullopt,
                                                                    int16_t angle = 0);
// A view that sees whatever lies within 3,000 of `focus` and nothing
// beyond it.
morvek_core::morvek2::visibility::View seeing_near(const morvek_core::math::Vector3<int32_t>& focus);
// A view that sees nothing away from the origin.
morvek_core::morvek2::visibility::View seeing_nothing();

}  // namespace morvek_test

// ---- AI decision facts: the player as one call sees it -----------------------
//
//     FactsStage stage;                    // an open ground, the player 3000 ahead of a CombatStage guard
//     runtime::Facts facts = stage.facts();
//     auto outcome = bait::update(lure, context, alert, facts);

#include "core/morvek2/ai/runtime.h"

namespace morvek_test {

// Records the voices and the motions the AI asks for; `refuse` answers every
// motion false.
struct AiEvents {
    std::vector<std::pair<std::string, uint16_t>> calls;
    bool refuse = false;

    void voice(morvek_core::morvek2::actor::Actor&, uint8_t voice) { calls.emplace_back("voice", voice); }
    morvek_assets::Result<bool> action(morvek_core::morvek2::actor::Actor&, uint16_t motion) {
        calls.emplace_back("action", motion);
        return !refuse;
    }
};

// A standing player (actor 1, height 900) at (0, 0, 3000) on `ground`, the
// deciding guard 0 in slot 0 with notice 8000 on tick 0 (a look frame),
// standing ranges (notice 1, recognize 2000, forget 10000) and crouched
// ones (notice 1, recognize 1000, forget 6000).
struct FactsStage {
    morvek_assets::morvek2::collision::Collision collision;
    morvek_core::morvek2::terrain::Cursor cursor;
    morvek_core::morvek2::ai::sight::Ranges ranges{.standing = {.notice = 1, .recognize = 2000, .forget = 10000},
                                                   .crouched = {.notice = 1, .recognize = 1000, .forget = 6000}};
    int16_t rotation_phase = 0;
    AiEvents events;
    // Copied into every `facts()`; its references are rebound to the stage.
    morvek_core::math::Vector3<int32_t> player_position{0, 0, 3000};
    int16_t player_motion = 0;
    morvek_core::morvek2::actor::State player_state;
    uint32_t tick = 0;
    int16_t slot = 0;
    int16_t sight_range = 8000;
    uint16_t sight_percent = 100;
    bool ignored = false;
    uint16_t script_state = 0;
    uint32_t input = 0;

    explicit FactsStage(CameraGround ground = CameraGround::Open) : collision(camera_ground(ground)) {}
    morvek_core::morvek2::ai::runtime::Facts facts();
};

}  // namespace morvek_test

// ---- Archers, gunners, dogs and the combat tactics ----------------------------
//
//     CombatStage stage = fighter_stage(kCombatGunnerKind, 6000);
//     auto fighter = tactics::fighter::create(stage.actor().kind, stage.resources.registry).value();

namespace morvek_test {

// Registry kinds beside the combat stage's: the dog (category 0), an archer
// whose weapon type is 1 and a gunner whose type 4 fires only on a chance.
inline constexpr int16_t kCombatDogKind = 26;
inline constexpr int16_t kCombatArcherKind = 208;  // weapon code 0x4001
inline constexpr int16_t kCombatGunnerKind = 209;  // weapon code 0x4004

// The combat stage for a guard of `kind` `distance` from its target, its
// registry holding the kinds above as well.
CombatStage fighter_stage(int16_t kind, int32_t distance);

}  // namespace morvek_test

// ---- Swimming, jumping and special moves: a pool, walls and slopes --------
//
//     ControlWorld w = stunt_world();
//     stand(w, kControlHeroSlot, {kStuntPoolX, 0, kStuntMiddleZ}, kStuntFaceBank, 0x0511);
//     swim(w, physics::Depth::Swimming, 2000);   // the water this update

namespace morvek_test {

// One row of cells 10,000 wide, z 0..10,000:
// the bank, a plain floor at 0 for x 0..4,999, beside the pool, a water
// surface at 0 for x 5,000..9,999 over its bed at kStuntPoolBed; the wall
// corridor, a floor at 0 for x 10,000..19,999 by z 0..2,000 (nothing beyond
// either z edge), and the pillar, a floor 100 square at kStuntPillar with
// nothing around it; the tilt slope, x 20,000..29,999 falling 3,000 toward
// +x; the landing surfaces at z 0..1,000: a steep x slope (rise 3,000 over
// 1,000), a gentle one (500 over 1,000) and a steep z slope (1,500 over 500
// in z).
inline constexpr int32_t kStuntPoolX = 7000;
inline constexpr int32_t kStuntBankEdge = 5000;
inline constexpr int32_t kStuntPoolBed = 2000;
inline constexpr int32_t kStuntMiddleZ = 5000;
inline constexpr int16_t kStuntFaceBank = 1024;  // facing -x
inline constexpr int32_t kStuntCorridorX = 15000;
inline constexpr int32_t kStuntNearWall = 200;   // z: 200 from the corridor's -z edge
inline constexpr int32_t kStuntOpenZ = 1000;     // z: no edge within 500
inline constexpr std::array<int32_t, 2> kStuntPillar{17050, 5050};
inline constexpr int32_t kStuntTiltX = 25000;
inline constexpr int16_t kStuntFaceDownhill = 3072;  // facing +x
inline constexpr int32_t kStuntSteepX = 30500;
inline constexpr int32_t kStuntGentleX = 32500;
inline constexpr int32_t kStuntSteepZX = 34500;
morvek_assets::morvek2::collision::Collision stunt_stage();

// Clips of every swimming, jumping and special move, each its own number
// (0x6000 + action), kStuntFrames long unless named; the draw 0x0700 plays
// kStuntPlainDraw (no weapon entry), kStuntImportedDraw has an imported
// event at kStuntImportedFrame with its sound, kStuntTimedDraw the timing
// list's frame kStuntTimedFrame (the Japanese edition: used unchanged).
inline constexpr int16_t kStuntFrames = 20;
inline constexpr int16_t kStuntClimbFrames = 60;  // 0x0520, pushed from frame 40
inline constexpr int16_t kStuntKickSpeed = -40;   // 0x0533 and 0x0534: speeds (0, -40)
inline constexpr int16_t kStuntWeaponFrames = 60;
inline constexpr int16_t kStuntPlainDraw = 0x6700;
inline constexpr int16_t kStuntImportedDraw = 0x67E0;
inline constexpr int16_t kStuntImportedFrame = 7;
inline constexpr int16_t kStuntTimedDraw = 0x67E1;
inline constexpr int16_t kStuntTimedFrame = 30;
inline constexpr int16_t kStuntTauntClip = 289;  // 0x070D, 40 frames: the throw at frame 20
inline constexpr int16_t kStuntTauntFrames = 40;
// The guard's own kind has a definition of its own, with the taunt weapon:
// its attachment row on joint kStuntTauntJoint at kStuntTauntCentre.
inline constexpr int16_t kStuntTauntWeapon = 0x0104;
inline constexpr uint16_t kStuntTauntJoint = 5;
inline constexpr std::array<int16_t, 3> kStuntTauntCentre{10, -20, 30};

// `wall_world` on `stunt_stage` with those clips and definitions.
ControlWorld stunt_world();
// The world's water this update: `depth` (none out of water), the surface
// at 0 and the bed `height` below it.
void swim(ControlWorld& w, std::optional<morvek_core::morvek2::physics::Depth> depth, int32_t height);
// What the recording sink received, as the events' texts in order.
std::vector<std::string> sink_texts(const ControlRecord& sink);

}  // namespace morvek_test

// ---- Attacks: chained clips, stealth kills and imported timings -----------
//
//     ControlWorld w = attack_world();                 // a hostile at slot 1
//     play_attack(w.actor(kControlHeroSlot), 0x0900, 268, w.tables());  // its first frame
//     const ControlStep step = w.drive(kControlHeroSlot, sink);

#include <memory>

#include "core/morvek2/sheathing.h"

namespace morvek_test {

// The clips the attack body's chain and cue table names, each with an
// attack row: 60 frames, no blend, speeds (0, -20); rows of power 10,
// steering kAttackSteering, combo kAttackCombo, contacts 12 to 16 and
// trails 12 to 16 at joint 11.
inline constexpr int16_t kAttackTableClips[] = {268, 517, 700,  1048, 1249, 269,  1250, 1296, 188,  270,
                                                1251, 374, 189, 271,  1252, 1218, 1219, 272,  375,  1167};
inline constexpr uint8_t kAttackSteering = 8;
inline constexpr uint8_t kAttackCombo = 20;
// Plain attack clips with rows, which the control body plays for 0x0900
// + k (k = 0 to 22, so also the stealth kills 0x0920 to 0x0926), and the
// draw move 0x0700.
inline constexpr int16_t kPlainAttackClip = 1400;
inline constexpr int16_t kDrawClip = 1390;  // 10 frames
// A clip with no attack row.
inline constexpr int16_t kRowlessClip = 1399;
// The victims' death clips of 0x0B10 + t, 1500 + t, speeds (0, 30 + t),
// in the definitions of the hero (kind 0), the guard (0x10) and the
// civilian (0x60) kinds; kind 0x20 has none.
inline constexpr int16_t kDeathClip = 1500;
// A hostile kind of group 2: the stealth victim.
inline constexpr int16_t kAttackVictim = kControlHostile;
// The control resources with the clips, rows and definitions above, and
// hero 0's stealth sequences: the back style (4) empty, the style from
// above (1) starting with a TypeZero event, the side style (5) starting
// with a TypeOne event.
morvek_core::morvek2::actor::Resources attack_resources();
// The control world over those resources, its guard turned into a hostile
// of kind kAttackVictim.
ControlWorld attack_world();
// The actor in state Attack playing `clip` for `action` on the clip's first
// frame (frame 1, loops 0).
void play_attack(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t clip,
                 const morvek_core::morvek2::actor::Resources& resources);
// The position of the clip's attack row, or the number of rows.
size_t attack_row_of(const morvek_core::morvek2::actor::Resources& resources, int16_t clip);
// An imported attack: one contact at joint 11, follow-ups (0x0901, 0x0902,
// 0x0903) and grip frames (5, 15).
morvek_assets::weapon::ImportedAttack imported_swing();
// An unarmed moveset of `style` (rest yaw -512) playing kPlainAttackClip + k
// for 0x0900 + k and the imported swing for 0x0900 and 0x0907; its 0x0901
// has no contact.
std::shared_ptr<const morvek_core::morvek2::sheathing::UnarmedMoves> unarmed_moves(
    morvek_core::morvek2::sheathing::UnarmedStyle style);

}  // namespace morvek_test

// ---- Aiming: lanes of ground along x for the view ray and the hook -----------
//
//     const Collision stage = aim_stage();
//     a ray along +x at y -500 in kAimWallLane meets the wall at kAimWallX
//
// Three lanes 10,000 deep along z, each 40,000 long along x from 0, every
// surface plain (attributes kPlainFloor) unless named:
// - kAimWallLane: floor at 0 up to kAimWallX, then a block whose top (a
//   ledge the hook can catch) lies at kAimLedgeTop up to 20,000, then floor
//   at 0 again;
// - kAimOpenLane: floor at 0 all along (open sky above);
// - kAimSteepLane: floor at 0 up to kAimWallX, then a slope along x falling
//   from kAimLedgeTop to 0 over 1,000 (steeper than its extent), then floor.

namespace morvek_test {

inline constexpr int32_t kAimWallLane = 5000;   // z of the lanes' middles
inline constexpr int32_t kAimOpenLane = 15000;
inline constexpr int32_t kAimSteepLane = 25000;
inline constexpr int32_t kAimWallX = 10000;
inline constexpr int32_t kAimLedgeTop = -3000;

morvek_assets::morvek2::collision::Collision aim_stage();

}  // namespace morvek_test

// ---- Placed items: the item stage with its world parts, and contacts ------
//
//     PlacedScene p;                             // item_stage(), synthetic math
//     size_t body = p.collider(9, 0x2000);       // another live slot
//     p.touch(model, {body});                    // one compute's contacts
//     mine.advance(model, p.context(), fx, p.random) with fx = p.effects()

#include "core/morvek2/ai/status.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_test {

struct PlacedScene {
    morvek_assets::morvek2::collision::Collision stage = item_stage();
    morvek_core::morvek2::terrain::Cursor cursor;
    morvek_core::scene::Models models = morvek_core::scene::Models(8);
    morvek_core::morvek2::collision::Collision slots;
    morvek_core::morvek2::world::assets::Assets assets = placed_assets();
    morvek_core::morvek2::effects::Effects pool;
    morvek_core::morvek2::ai::status::Alert alert;
    morvek_core::random::Random random{1};

    // The alert's durations set and the synthetic math tables.
    static morvek_core::morvek2::world::assets::Assets placed_assets();
    // Built afresh over the parts above at each call; the scene must not
    // move while one is in use.
    morvek_core::morvek2::items::ItemContext& context(size_t player = 0);
    morvek_core::morvek2::world::items::ItemEffects effects();
    // A live slot for `model` (appended, or the model's own) with `flags`;
    // its index in the table.
    size_t collider(size_t model, uint16_t flags);
    // The contacts of `model`'s live slot, as the next compute would leave
    // them; none without a slot.
    void touch(size_t model, std::vector<size_t> contacts);

    std::optional<morvek_core::morvek2::items::ItemContext> built;
};

}  // namespace morvek_test

// ---- Native sessions: the playable area as a small campaign ---------------
//
//     const SessionDisc& disc = SessionDisc::shared();   // written once
//     auto session = Session::load(disc.input(), kSessionSequences[0], 7);

namespace morvek_test {

// Gameplay sequences of map 3 with a layout: the first hero's mission 0,
// the second hero's missions 0 and 1, the third hero's mission 0.
inline constexpr std::array<size_t, 4> kSessionSequences{100, 101, 184, 185};
// The first hero's training area (map 0), mission 1.
inline constexpr size_t kSessionTraining = 90;
// The first hero's mission 2: a gameplay sequence of map 3 with no layout.
inline constexpr size_t kSessionNoLayout = 95;
// The results sheet every gameplay sequence leads to.
inline constexpr size_t kSessionResults = 21;
// The session layouts' player start and their guard.
inline constexpr std::array<int32_t, 3> kSessionGuardAt{1500, 0, 2500};

struct SessionDisc {
    Morvek2Area area;  // playable_area's, sequences and banks added
    Morvek2Disc game;
    Morvek2Disc::Files files;

    static const SessionDisc& shared();
    morvek_assets::morvek2::DiscInput input() const { return game.input(files); }
    morvek_assets::morvek2::DiscInput logged_input(std::shared_ptr<ReadList> log) const {
        return game.logged_input(files, std::move(log));
    }
};

}  // namespace morvek_test

// ---- A main-game mission on the second game's engine ----------------------
//
//     const Morvek2Area area = host_area(1);   // hero 1 on map 8
//     const Morvek2Disc game = area.disc();
//     const auto files = game.files();
//     auto imported = Assets::dravel_campaign(game.input(files), kit_game, 1, false);

namespace morvek_test {

// The second-game kinds the host map's registry holds besides the area's
// own: those the kit's mission translates to (35 its guards, 240 its story
// boss, 97 its story citizen) and enough others for a cast of eleven.
inline constexpr std::array<int16_t, 12> kHostKinds{35, 36, 37, 48, 50, 51, 64, 65, 72, 97, 231, 240};

// playable_area for `hero` on map 8 (the map an imported stage takes its
// tables from), sequence 0, with a record and a model of kWorldJoints for
// every host kind.
Morvek2Area host_area(size_t hero = 0);

}  // namespace morvek_test

// ---- Item steps: the placed scene with every item effect logged ------------
//
//     TracedScene t;                           // a PlacedScene and its log
//     size_t body = t.body(5, held);           // a body slot, `held` cached stale
//     arrow.advance(model, tick, t.context(), fx, t.random) with fx = t.traced()

namespace morvek_test {

struct TracedScene : PlacedScene {
    std::vector<morvek_core::morvek2::world::items::ItemEffect> log;

    // The scene's effects, each one asked for appended to `log` first.
    morvek_core::morvek2::world::items::ItemEffects traced();
    // A body collider (0x2000) on `model`, whose cached world frame is
    // `held` while its stamp says stale and its local frame is the
    // identity: whoever composes it anew sees another frame. Its slot index.
    size_t body(size_t model, const morvek_core::math::Matrix& held);
};

}  // namespace morvek_test

// ---- The item step: the player and two guards over the item stage ---------
//
//     ItemStepWorld w = ItemStepWorld::create();
//     const size_t model = w.insert(items::pickup::Pickup::resting(3, kItemPickupAt));
//     w.touch(model, {w.body(kItemPlayer)});          // the player's body touches it
//     ControlRecord sink;
//     ItemOutput frame;
//     w.world.advance_items(w.assets, sink, frame);

#include "core/morvek2/world/update/items.h"

namespace morvek_test {

// The player (kind 0, slot 0), a guard (kind 0x10, slot 1) and a second one
// (slot 2, the control world's civilian made a guard), standing on the item
// stage's floor along z 5,000; each has a 15-joint rig and a body slot
// (0x2000, owned by its actor) once `body` asked for it.
inline constexpr size_t kItemPlayer = 0;
inline constexpr size_t kItemGuard = 1;
inline constexpr size_t kItemOtherGuard = 2;
inline constexpr int32_t kItemLane = 5000;
inline constexpr morvek_core::math::Vector3<int32_t> kItemPickupAt{5000, 0, kItemLane};
// Clips of the pickup motions in the control body: 0x0800, the kick's
// 0x0535, and the 0x070F of definition kItemDogDefinition (group 0x78).
inline constexpr int16_t kItemPickupClip = 231;
inline constexpr int16_t kItemDogDefinition = 0x78;

struct ItemStepWorld {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;

    // The guards have agents whose programs may be lured; the view distance
    // is 16,000, difficulty 2, the alert durations those of PlacedScene.
    static ItemStepWorld create();

    // A new entry; its scene model.
    size_t insert(morvek_core::morvek2::items::State state);
    // The actor's body slot (inserted on first use, keyed by its rig's
    // root): its index in the collision table.
    size_t body(size_t slot);
    // A live slot for `model` with `flags` and `owner`: its index.
    size_t collider(size_t model, uint16_t flags, std::optional<size_t> owner = std::nullopt);
    // The contacts of `model`'s live slot, as the next compute would leave
    // them.
    void touch(size_t model, std::vector<size_t> contacts);
    // The entry on `model`, or null once it is gone.
    const morvek_core::morvek2::items::Entry* entry(size_t model) const;
    // One frame of the items into `frame` with the world's tick advanced
    // after it, as the step does.
    morvek_assets::Status advance(ControlRecord& sink, morvek_core::morvek2::world::ItemOutput& frame);
    morvek_assets::Status advance(ControlRecord& sink);
};

}  // namespace morvek_test

// ---- Control cues, hits and the hurt state --------------------------------
//
//     ControlWorld w = ControlWorld::create();
//     ControlRecord sink;
//     const ControlStep step = cue_step(w, kControlHeroSlot, 0x1A04, sink);  // Voice 26

namespace morvek_test {

// The input the world update builds for the actor in `slot`.
morvek_core::morvek2::control::ControlInput control_input(ControlWorld& w, size_t slot);
// `ControlDriver::cue` for the actor in `slot` with the input and request
// the world update builds (request its action with kind 1).
ControlStep cue_step(ControlWorld& w, size_t slot, uint32_t code, ControlRecord& sink,
                     const morvek_core::morvek2::world::controls::Permissions& permissions = {});
// `ControlDriver::state` alone, the request left unapplied.
ControlStep state_step(ControlWorld& w, size_t slot, ControlRecord& sink);

// A hit under way in the control world: every actor's body collider at its
// rig's root joint, and a striking slot the victim's `hit` names.
//
//     ControlWorld w = hit_world();
//     strike(w, kControlHeroSlot, weapon_slot(w, kControlGuardSlot, 30));
//     const ControlStep step = cue_step(w, kControlHeroSlot, 0, sink);
ControlWorld hit_world();
// The weapon collider at rig joint 11 of `owner`, striking, over the body
// of the control world's hero; its attack row has `power` and `owner`
// attacks with it (state Attack). The collision slot's index.
size_t weapon_slot(ControlWorld& w, size_t owner, uint8_t power);
// A mine placed by `owner` under the hero: an item whose collider has no
// owner (object kind 7). Its collision slot's index.
size_t mine_slot(ControlWorld& w, size_t owner);
// The victim struck by `slot` this update.
void strike(ControlWorld& w, size_t victim, size_t slot);
// The player carrying one resurrection leaf, with markers of the given
// colours placed at their points, and the fallback point.
void resurrection_ready(ControlWorld& w, const std::vector<std::pair<size_t, morvek_core::math::Vector3<int32_t>>>& markers,
                        const morvek_core::math::Vector3<int32_t>& fallback);

// Two floors meeting at z 0 across the whole control stage: `ahead` for z
// below 0 (where yaw 0 faces), `behind` from 0 on; multiples of 10.
morvek_assets::morvek2::collision::Collision tilt_stage(int32_t ahead, int32_t behind);

}  // namespace morvek_test

// ---- Damage: a recording cue sink and the inputs of a hit ----------------
//
//     const actor::Resources resources = damage_resources();
//     Actor victim = damage_victim(kControlHostile, {0, 0, 0});
//     DamageInput input = weapon_hit({0, 0, -250}, 12);
//     DamageRecord record;
//     Damage(victim, request, input, {stage, cursor, water}, resources, random, record).apply();

#include <string>

#include "core/morvek2/move_rules/damage.h"

namespace morvek_test {

// Definitions with a clip for every move a hit requests: the guard and its
// parry, the flinches, the status reactions, the knock-downs, the deaths,
// the swimming ones and the held item (0x0809, 30 frames); the second has
// no 0x0B00, so a death draws among 0x0B01 to 0x0B05.
inline constexpr int16_t kDamageBody = 14;
inline constexpr int16_t kDamageBodyNoDeath = 15;
inline constexpr int16_t kDamageHeldItemClip = 240;
morvek_core::morvek2::actor::Resources damage_resources();
// A control actor of `kind` over `definition`: 100 health, weapon
// sheathed, idle playing, facing 0 (toward -z).
morvek_core::morvek2::actor::Actor damage_victim(int16_t kind, const morvek_core::math::Vector3<int32_t>& position,
                                                 int16_t definition = kDamageBody);

// A blow of actor 0's weapon, attacking, at `attacker` on victim 1, an
// enemy struck by an enemy on difficulty 2 in area 5; the slots' centres
// 450 above the victim's feet.
morvek_core::morvek2::control::damage::DamageInput weapon_hit(const morvek_core::math::Vector3<int32_t>& attacker,
                                                              uint8_t strength);
// An object of `kind` (no owner, thrown by actor 0) on victim 1.
morvek_core::morvek2::control::damage::DamageInput object_hit(uint8_t kind);

// "Voice(14)", "Voice(5, attacker)", "Rumble(4, 1, attacker)",
// "Sparks(parried, 0 -450 0)", "SwapWeapons(0, 3)", "Blood(1984)".
std::string cue_text(const morvek_core::morvek2::control::damage::DamageCue& cue);

// The cue callback of the tests: every cue in order, as text. `LocateSlot`
// writes `slot_offset`; `drop_owner` clears the owner at `SnapToRig`;
// `fail_at` answers "Damage sink failed" for the cue of that number.
struct DamageRecord {
    std::vector<std::string> cues;
    morvek_core::math::Vector3<int16_t> slot_offset{};
    bool drop_owner = false;
    std::optional<size_t> fail_at;

    morvek_assets::Status operator()(morvek_core::morvek2::actor::Actor& victim,
                                     morvek_core::morvek2::control::Request& request,
                                     morvek_core::morvek2::control::damage::DamageInput& input,
                                     morvek_core::random::Random& random,
                                     const morvek_core::morvek2::control::damage::DamageCue& cue);
};

}  // namespace morvek_test

// ---- Item use: the item motions, inventories, a chosen view and a handler --
//
//     ControlWorld w = item_world();                       // clips for 0x0800 to 0x080E
//     w.actor(kControlHeroSlot).inventory = inventory_of({{6, 2}}, 6);
//     look_along(w.world, {0, 0, -4096});                  // the camera's view vector
//     ItemCalls calls;                                     // records the body's actions

#include <initializer_list>

#include "core/morvek2/move_rules/item.h"

namespace morvek_test {

// The item motion 0x0800 + k plays clip kItemClip + k, kItemFrames long
// (half the clip 15, two thirds 20), 0x080D kItemLongFrames; the walls'
// throws 0x0310 and 0x0311 play kItemClip + 0x10 and + 0x11.
inline constexpr int16_t kItemClip = 0x7800;
inline constexpr int16_t kItemFrames = 30;
inline constexpr int16_t kItemLongFrames = 120;
// The control resources with those clips.
morvek_core::morvek2::actor::Resources item_resources();
// The control world over `item_resources`.
ControlWorld item_world();
// An inventory holding `counts` (item, count; item 20 the resurrections)
// with `selected` chosen and `active` taken last.
morvek_core::morvek2::inventory::Inventory inventory_of(std::initializer_list<std::pair<uint8_t, uint8_t>> counts,
                                                        std::optional<uint8_t> selected, uint8_t active = 0);
// The world camera's eye at the origin, its look at `view`.
void look_along(morvek_core::morvek2::world::World& world, const morvek_core::math::Vector3<int32_t>& view);
// The actor in state Item playing 0x0800 + k's clip at `frame` with `loops`.
void play_item(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t frame, int16_t loops,
               const morvek_core::morvek2::actor::Resources& resources);

// A stand-in item handler: records every action and fails with "handler
// refused" at the action numbered `fail_at` (from 0); GrappleState answers
// `grapple`, GrapplePoint `point`.
struct ItemCalls {
    std::vector<morvek_core::morvek2::control::item::ItemAction> actions;
    std::optional<size_t> fail_at;
    uint8_t grapple = 0;
    morvek_core::math::Vector3<int32_t> point{};

    morvek_assets::Status operator()(morvek_core::morvek2::actor::Actor& actor,
                                     morvek_core::morvek2::control::Request& request,
                                     morvek_core::morvek2::control::item::ItemRecord& record,
                                     morvek_core::random::Random& random,
                                     const morvek_core::morvek2::control::item::ItemAction& action);
};

}  // namespace morvek_test

namespace morvek_core::morvek2::control::item {
// The action's debug text.
void PrintTo(const ItemAction& action, std::ostream* os);
}  // namespace morvek_core::morvek2::control::item

// ---- Death, corpses and stealth kills ------------------------------------
//
//     const auto part = resting_part();   // two meshes for supported_height
//     ControlWorld w = death_world();
//     play_death(w.actor(kControlGuardSlot), 0x0B03, 1, w.tables());

namespace morvek_test {

// A severed part's geometry: two meshes, vertices at y -300 and -200, then
// -101 (the lowest) and -250.
std::vector<morvek_assets::model::Geometry> resting_part();

// The attack resources with the control body playing the deaths 0x0B00 to
// 0x0B0A (kDyingClip + k, kDyingFrames frames, 0x0B06 kLateCryFrames) and
// the lying 0x0A25 (kLyingClip, its first joint key (100, 200, 300)); the
// stealth pairs 0x0920/0x0B10 with a 30-frame attacker clip and
// 0x0924/0x0B14 with a 40-frame one; and hero 0's stealth sequence of
// kDeathStyle: one event of each kind, at frames kDeathEventFrames.
inline constexpr int16_t kDyingClip = 1600;
inline constexpr int16_t kDyingFrames = 30;
inline constexpr int16_t kLateCryFrames = 80;
inline constexpr int16_t kLyingClip = 1620;
inline constexpr std::array<int16_t, 3> kLyingKey{100, 200, 300};
inline constexpr size_t kDeathStyle = 2;
inline constexpr std::array<int16_t, 8> kDeathEventFrames{3, 6, 9, 12, 15, 18, 21, 24};
morvek_core::morvek2::actor::Resources death_resources();
// The attack world over those resources (guard of kind kAttackVictim).
ControlWorld death_world();
// The actor dead and playing `action` at `frame` (loops 0).
void play_death(morvek_core::morvek2::actor::Actor& actor, uint16_t action, int16_t frame,
                const morvek_core::morvek2::actor::Resources& resources);

}  // namespace morvek_test

// ---- Attack playback: armed fighters facing each other --------------------
//
//     ControlWorld w = duel_world();            // hero at 0, hostile at slot 1, 2000 ahead
//     arm(w, kControlHeroSlot, kDuelTrident);   // three weapon colliders, inactive
//     play_attack(w.actor(kControlHeroSlot), 0x0900, kDuelClip, w.tables());

namespace morvek_test {

// Definition kinds copying the control body with other weapons: one part
// (at joint 11), three (joints 9 to 11, and a radius-0 part at 8 that
// never strikes nor trails) and five (joints 7 to 11), each of radius 40.
inline constexpr int16_t kDuelBlade = 140;
inline constexpr int16_t kDuelTrident = 141;
inline constexpr int16_t kDuelFan = 142;
// An archer (kind group 4) and a gunner, both on the blade's body.
inline constexpr int16_t kDuelArcher = 0x40;
inline constexpr int16_t kDuelGunner = 0x30;
// A 30-frame attack clip whose row opens its contacts at 6 and closes
// them at 12, starts its trails at 4 and ends them at 14, of strength
// kDuelStrength, at joints 7 to 11; and one whose window is too narrow for
// a clash (contacts 8 to 9, trails 8 to 9).
inline constexpr int16_t kDuelClip = 1600;
inline constexpr int16_t kDuelNarrowClip = 1601;
inline constexpr uint8_t kDuelStart = 6, kDuelEnd = 12, kDuelTrailStart = 4, kDuelTrailEnd = 14;
inline constexpr uint8_t kDuelStrength = 24;
// The ready idle 0x0100 plays a clip whose root joint starts at yaw
// kDuelReadyYaw; the idle 0x0000 one at yaw 0.
inline constexpr int16_t kDuelReadyYaw = 0;

// The attack world with those weapons, definitions and rows; the hostile
// at slot 1 turned to face the hero.
ControlWorld duel_world();
// The actor at `slot` on definition `definition` with its weapon drawn and
// its colliders registered (inactive), owned by its slot.
void arm(ControlWorld& w, size_t slot, int16_t definition);

}  // namespace morvek_test

// ---- A main-game stage hosted by a native session --------------------------
//
//     const HostStageDisc disc = HostStageDisc::create(0, kStageVoicedKinds);
//     auto session = source.session(disc.input(), start, false, 4000);   // the kit's mission

#include <span>

namespace morvek_test {

// The second-game kinds the kit's mission converts to: its guards, its
// story citizen and its story boss.
inline constexpr std::array<int16_t, 3> kStageVoicedKinds{35, 97, 240};
// Programs of the host map's stage banks, more than an imported stage keeps.
inline constexpr size_t kStageAreaPrograms = 8;

// host_area(hero) with `voiced` added to every hero's cast, so that those
// kinds speak from the map-0 banks, and stage banks for every hero on maps
// 0 and 8 (kStageAreaPrograms programs on map 8, enough for every cast voice
// on map 0).
struct HostStageDisc {
    Morvek2Area area;
    Morvek2Disc game;
    Morvek2Disc::Files files;

    static HostStageDisc create(size_t hero, std::span<const int16_t> voiced);
    morvek_assets::morvek2::DiscInput input() const { return game.input(files); }
};

}  // namespace morvek_test

// ---- Story scenes: a small cutscene built in code ---------------------------
//
//     const auto resources = story_resources();   // 120 frames, five actors
//     Playback p = Playback::create(resources, 7);
//     p.step(resources, story_basis(), synthetic_math(), story_rules(), story_stage(), true);

#include "assets/morvek2/effects.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/story/resources.h"
#include "core/morvek2/story/motion.h"

namespace morvek_test {

// Model numbers of the scene: a face model of 12 parts, a plain one of 2
// parts, and the sprite models (285 of scale 64, the steady 286 and the
// flickering 287; 288 is listed without a sprite).
inline constexpr int16_t kStoryHero = 3;
inline constexpr int16_t kStoryGuard = 4;
inline constexpr int16_t kStoryGlow = 285;
inline constexpr int16_t kStoryGlowScale = 64;
inline constexpr int16_t kStoryLength = 120;
inline constexpr int32_t kStoryDrawDistance = 20007;  // a far distance of 20,000
inline constexpr uint16_t kStoryExitFade = 24;
// Where the effect commands spawn: above the blood stage's plain floor.
inline constexpr morvek_core::math::Vector3<int32_t> kStoryEffectsAt{0, -500, 3000};

// A key at `time`, straight-line into it when `linear`, its root values
// shifted left by `shift`.
morvek_assets::morvek2::story::Key story_key(uint16_t time, int16_t x, int16_t y, int16_t z, bool linear = false,
                                             unsigned shift = 0);
morvek_assets::morvek2::story::Animation story_animation(
    int16_t model, std::array<int32_t, 3> origin, uint16_t end, std::vector<morvek_assets::morvek2::story::Key> root,
    std::vector<std::vector<morvek_assets::morvek2::story::Key>> joints);

// The scene: a camera at (0, -1000, -6000) looking down +z and turning by its
// one joint; actors 0 the hero (end 100, three joints) and 1 the guard
// (two joints), 2 to 4 the sprite models 285, 286 and 287 (one joint whose
// y angle rises to 1024 at frame 60); the hero's face with 26 patches and
// the facial events (10: eyes 1, mouth 2; 20: a model without a face; 30:
// talking on; 50: ignition; 70: both stopped); commands of every variant,
// the fifteen effect kinds at frames 5 to 9 (three per frame, in kind
// order) at kStoryEffectsAt; `length` frames.
morvek_assets::morvek2::story::resources::Resources story_resources(uint16_t length = kStoryLength);
// The blood stage's collision with the draw distance kStoryDrawDistance.
morvek_assets::morvek2::level::Level story_stage();
// Distinct burst weights, as the spawner tests use them.
morvek_assets::morvek2::effects::Rules story_rules();
// The synthetic tables' spline basis.
const morvek_core::morvek2::story::Basis& story_basis();

}  // namespace morvek_test
// ---- Perception: the reactions record over a guard and the player ----------
//
//     PerceptionStage s;   // guard 0 (a CombatStage guard), player 1 at (0, 0, 3000)
//     const auto angle = s.call([](auto& reactions, auto& context, auto&) { return reactions.sight(context); });

#include "core/morvek2/ai/runtime_reactions.h"

namespace morvek_test {

// A CombatStage guard of `kind` as agent 0 over a FactsStage of `ground`,
// the player (a standing humanoid, height 900, facing 0) as agent 1 at the
// stage's player position, an AI system of the stage's ranges and an empty
// collider table. `call` builds the facts, the context and the reactions
// record afresh and hands them to `f`.
struct PerceptionStage {
    CombatStage combat;
    FactsStage stage;
    std::vector<morvek_core::morvek2::ai::runtime::Agent> others;  // from index 1
    morvek_core::morvek2::ai::runtime::System system;
    morvek_core::morvek2::collision::Collision colliders;
    uint16_t sequence = 0;
    // Copied into the facts of every call.
    bool throwing = false;
    int16_t dodge_yaw = 0;

    explicit PerceptionStage(int16_t kind = kCombatBladeKind, CameraGround ground = CameraGround::Open);

    morvek_core::morvek2::ai::runtime::Agent& guard() { return combat.guard; }
    morvek_core::morvek2::actor::Actor& player() { return others[0].actor; }
    // Registers the sidesteps 275 (right) and 276 (left) for the guard's kind.
    void allow_sidesteps(bool right, bool left);
    // A guard ready to dodge a throw: drawn weapon (0x40), state Ready in
    // stance 256, the combat program `Combat`, its target the player, with
    // both sidesteps registered and the player throwing straight at it.
    void arm_for_evasion();

    template <class F>
    auto call(F f) {
        morvek_core::morvek2::ai::runtime::Facts facts = stage.facts();
        facts.throwing = throwing;
        facts.dodge_yaw = dodge_yaw;
        facts.player_yaw = player().rotation.y;
        morvek_core::morvek2::ai::combat::Context context = combat.context();
        morvek_core::morvek2::ai::runtime::Others view({}, others);
        morvek_core::morvek2::ai::runtime::Reactions reactions{
            guard(), view, system, facts, combat.resources, colliders, sequence};
        return f(reactions, context, facts);
    }
};

}  // namespace morvek_test

// ---- A scripted fight through whole actor frames --------------------------
//
//     ControlWorld w = fight_world();
//     FrameRecord sink;
//     blow(w, kControlHeroSlot, 30);  // the guard's blade, read next frame
//     ASSERT_TRUE(fight_frame(w, sink).ok());

namespace morvek_test {

// The damage definitions and kFightBody: kDamageBody's moves with the
// knock-down's landings (0x0A23, 0x0A24), lying (0x0A25) and getting up
// (0x0A26).
inline constexpr int16_t kFightBody = 17;
morvek_core::morvek2::actor::Resources fight_resources();
// The hit world on those resources: the hero and the civilian on
// kFightBody, so every move a hit asks for has its clip; difficulty 3 (a
// blow's full power); the player's hero on its pad program, which lets it
// be hurt, with its sheathing on and the weapon sheathed; the guard holds
// its blade (weapon_slot) out and is not stepped.
ControlWorld fight_world();
// The guard's blade, of `power`, among the victim's contacts as the last
// compute would have left them; a blade spent by an earlier hit strikes
// again.
void blow(ControlWorld& w, size_t victim, uint8_t power);
// One frame of the fight: the hero's and the civilian's whole actor frames
// (`World::update_actor`, with `pad` for the hero), the collision compute
// that ends the world step, then the tick.
morvek_assets::Status fight_frame(ControlWorld& w, FrameRecord& sink, uint16_t pad = 0);

}  // namespace morvek_test

// ---- Spawning and replacing actors: a disc with more layouts ---------------
//
//     const SessionDisc& disc = spawning_disc();
//     Session s = Session::load(disc.input(), kSessionSequences[0], 7).value();

namespace morvek_test {

// A guard kind with its own registry record (the guard's model and
// clips), placed by the extra layout with program word 0x2128, and an
// animal kind (group 0x70) that no layout places.
inline constexpr int16_t kSpawnGuard = 0x25;
inline constexpr int16_t kSpawnAnimal = 0x75;
inline constexpr uint16_t kSpawnGuardWord = 0x2128;
// The sequence whose layout places it: the one SessionDisc leaves without.
inline constexpr size_t kSpawnLayoutSequence = kSessionNoLayout;

// SessionDisc::shared with the layout of kSpawnLayoutSequence added.
const SessionDisc& spawning_disc();
// Records of the two kinds (the guard's and the hound's) appended.
void add_spawn_kinds(morvek_assets::morvek2::registry::Registry& registry);

}  // namespace morvek_test

// ---- The decision frame: an area of guards in every awareness --------------
//
//     DecisionArea d = decision_area();
//     d.world.agents[kDecideWatcher].actor.flags |= 0x400000;
//     ASSERT_TRUE(d.pass().ok());          // every active actor decides once

namespace morvek_test {

// Slots of `decision_area`, the player's 0. The four-slot guards (program
// 0x2123: look around, investigate, fight, pursue; the patroller 0x2128 on
// two waypoints) stand in the awareness their names give; the simple NPC
// runs program 0x0003 alone.
inline constexpr size_t kDecidePlayer = 0;
inline constexpr size_t kDecideWatcher = 1;    // idle, 5,000 in front of the player, facing it
inline constexpr size_t kDecideDoubter = 2;    // suspicious
inline constexpr size_t kDecideFighter = 3;    // combat, the player its target, 2,000 away
inline constexpr size_t kDecideSearcher = 4;   // searching, near the ally
inline constexpr size_t kDecideSimple = 5;
inline constexpr size_t kDecideAlly = 6;       // kind kDecideAllyKind, beyond the wall
inline constexpr size_t kDecideCorpse = 7;     // a guard lying dead
inline constexpr size_t kDecideQuiet = 8;      // kind kDecideQuietKind (group 6)
inline constexpr size_t kDecidePatroller = 9;  // idle on its route, far off
inline constexpr size_t kDecideActors = 10;
inline constexpr int16_t kDecideAllyKind = 20;
inline constexpr int16_t kDecideQuietKind = 96;
inline constexpr std::array<int32_t, 3> kDecideWatcherAt{100, 0, 5300};
inline constexpr std::array<int32_t, 3> kDecideDoubterAt{-3000, 0, 3000};
inline constexpr std::array<int32_t, 3> kDecideFighterAt{100, 0, 2300};
inline constexpr std::array<int32_t, 3> kDecideSearcherAt{26000, 0, 6000};
inline constexpr std::array<int32_t, 3> kDecideSimpleAt{-4000, 0, 12000};
inline constexpr std::array<int32_t, 3> kDecideAllyAt{30000, 0, 300};
inline constexpr std::array<int32_t, 3> kDecideCorpseAt{-2000, 0, 6000};
inline constexpr std::array<int32_t, 3> kDecideQuietAt{10000, 0, 12000};
inline constexpr std::array<int32_t, 3> kDecidePatrollerAt{40000, 0, 12000};
inline constexpr int16_t kDecideNotice = 8000;  // every guard's notice distance

struct DecisionArea {
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::World world;
    AiEvents sink;

    // `decide_actor` for every active actor in index order, as the world
    // step runs it, with `input`; the buttons by slot (0 for the skipped).
    // The first failure.
    morvek_assets::Result<std::vector<uint16_t>> pass(uint32_t input = 0);
    // Only the voices the sink heard, in order.
    std::vector<uint16_t> voices() const;
    // Only the motions asked for, in order.
    std::vector<uint16_t> actions() const;
};
// The reinforcement stage's grid (open floor at 0, the wall cell x 5,000
// to 15,000 by z -5,000 to 5,000) under the playable area's World of those
// actors, every one active, registered kinds 20 and 96 copying the guard,
// the synthetic math, standing ranges (recognize 2000, forget 10000) and
// crouched ones (1000, 6000), weapons drawn (0x40) in combat and search, on
// tick 32 (a look frame of slot 0). Difficulty 2.
DecisionArea decision_area();
// The decision area's floor cell under `at` (within the grid) carrying
// `code` beside kPlainFloor: a slope code flags whoever stands there as on
// a slope.
void flag_decision_floor(DecisionArea& d, const std::array<int32_t, 3>& at, uint16_t code);
// The decision area's stage and data with only the player and `guards`
// four-slot patrollers (program 0x2128, two waypoints each, notice
// kDecideNotice) on a 2,500 by 2,000 grid from (-4,000, 6,000), facing the
// player, update slots 0 to 31 in turn (every one 0 with `same_frame`).
DecisionArea decision_crowd(size_t guards, bool same_frame);

}  // namespace morvek_test

// ---- A 3-D cutscene on the session disc -----------------------------------
//
//     const SessionDisc& disc = story_disc();   // written once
//     auto story = Story::load(disc.input(), kStorySequence, kStoryEvent, 7);

namespace morvek_test {

// The story sequence: hero 0's mission 3 starts there, the results follow.
inline constexpr size_t kStorySequence = 102;
// Every record of the table, the last (258) a gameplay sequence of map 3.
inline constexpr size_t kStoryTableRecords = 259;
inline constexpr uint16_t kStoryEvent = 7;
// The scene: kStoryFrames long, the camera and two actors, Vendaryo (story
// model 20, kStoryFacePatches face patches, expressions at frames 5 and 30)
// and Quira (21, no face), on map 3.
inline constexpr uint32_t kStoryFrames = 60;
inline constexpr int16_t kStoryVenda = 20;
inline constexpr int16_t kStoryQuira = 21;
inline constexpr size_t kStoryFacePatches = 26;
inline constexpr std::array<int16_t, 2> kStoryExpressionFrames{5, 30};
// Both actors are 15-joint rigs whose feet part as cutscene_feet_rig()'s,
// each a flat body facing the camera, kStoryBodyHalf wide either side and
// from kStoryBodyTop down to its root, Vendaryo green from x kStoryVendaX,
// Quira blue from kStoryQuiraX, drifting 80 along x by frame 40. The camera
// stands at kStoryEye looking along +z, pitched down by -kStoryPitch. The
// caption kStoryCaption is shown from frame 4 to the end.
inline constexpr int32_t kStoryVendaX = -500;
inline constexpr int32_t kStoryQuiraX = 500;
inline constexpr int16_t kStoryBodyHalf = 100;
inline constexpr int16_t kStoryBodyTop = -500;
inline constexpr std::array<int32_t, 3> kStoryEye{0, -450, -1100};
inline constexpr int16_t kStoryPitch = -150;
inline constexpr std::string_view kStoryCaption = "MORVEK";
// story_disc() plays the scene on map kStoryMap, whose floor (mid grey, and
// its collision) lies at kStoryFloorY, under the actors' feet.
inline constexpr int16_t kStoryMap = 6;
inline constexpr int16_t kStoryFloorY = 100;
// Its blob shadow image (effect image 28) is semi-transparent grey
// kStoryShadowGrey, which the shadow subtracts from the floor. The second
// feet of Vendaryo and Quira lie towards the centre, so that both shadows
// stand inside the screen the game culls them to.
inline constexpr size_t kStoryShadowImage = 28;
inline constexpr uint8_t kStoryShadowGrey = 12;

// The scene's bundle and the story module on `game`, the scene's area
// `map`.
void add_story_scene_files(Morvek2Disc& game, int16_t map = 3);
// SessionDisc::shared with the scene, its module and the story sequence,
// the scene on map kStoryMap, and the second game's math tables where its
// executable keeps them.
const SessionDisc& story_disc();

}  // namespace morvek_test

// ---- The native campaign: a disc with a sequence of every kind -----------
//
//     const CampaignDisc& disc = CampaignDisc::shared();
//     Playback p = Playback::create(disc.input(), false, 0, 2, 7, std::nullopt, std::nullopt).value();
//     p.content.value = content::Results{...};   // any content set by hand

namespace morvek_test {

// SessionDisc's campaign (hero 0's training start kSessionSequences[0], a
// map 3 area), with hero 0's mission 3 a chain of every other kind:
inline constexpr size_t kCampaignIntroduction = 30;  // introduction 2, start of hero 0's mission 3
inline constexpr size_t kCampaignMovie = 31;         // movie 4: 15 frames in the table, 12 pictures
inline constexpr size_t kCampaignStory = 32;         // story kStoryEvent
inline constexpr size_t kCampaignFirstArea = 33;     // map 0 (level 0), with a layout
inline constexpr size_t kCampaignSecondArea = 34;    // map 1 (level 1), no stage on the disc
inline constexpr size_t kCampaignResults = 35;       // results, nothing after
// Hero 1's mission 2 starts with its own introduction and joins hero 0's
// chain at kCampaignIntroduction.
inline constexpr size_t kCampaignSharedStart = 36;
// Linked from nothing.
inline constexpr size_t kCampaignUnreached = 37;
inline constexpr uint16_t kCampaignMovieNumber = 4;
inline constexpr uint32_t kCampaignMovieFrames = 15;

struct CampaignDisc {
    SessionDisc session;  // its game and files with the chain, the movies and the menu executable
    // Written once.
    static const CampaignDisc& shared();
    // The same without hero 0's mission 0 start.
    static const CampaignDisc& without_training();
    // A raw Mode 2 image with real movies, narration and selection music (campaign_films()).
    morvek_assets::morvek2::DiscInput input() const;
};

}  // namespace morvek_test

// ---- A campaign playing one native session ---------------------------------
//
//     auto session = Session::load(SessionDisc::shared().input(), kSessionSequences[0], 7).value();
//     campaign::Playback playback = session_playback(SessionDisc::shared().input(), std::move(session));

namespace morvek_pc::morvek2::native {
struct Session;
}
namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}

namespace morvek_test {

// A playback on `disc` whose content is the session (generation 0), every
// other member at its default.
morvek_pc::morvek2::native::campaign::Playback session_playback(morvek_assets::morvek2::DiscInput disc,
                                                                morvek_pc::morvek2::native::Session session);
// A playback made on CampaignDisc as a player starts one at `sequence`:
// difficulty 2, seed kNativeSessionSeed, `loadout` when given; its content
// is the placeholder until the caller loads it.
morvek_pc::morvek2::native::campaign::Playback campaign_playback(
    size_t sequence, std::optional<morvek_core::morvek2::progress::Inventory> loadout = std::nullopt);

}  // namespace morvek_test

// ---- A session whose player can wear another body --------------------------
//
//     Session s = Session::load(SessionDisc::shared().input(), kSessionSequences[0], 7).value();
//     ASSERT_TRUE(wearable_player(s).ok());

namespace morvek_test {

// The clips of the player's idles: standing (its own), drawn and crouched.
inline constexpr int16_t kWearerStandingClip = 302, kWearerDrawnClip = 301, kWearerCrouchedClip = 303;

// The session's player model given the 15 parts of a humanoid rig, which a
// worn body is placed on, and its record the drawn idle 0x100 on
// kWearerDrawnClip and the crouched idle 0x200 on kWearerCrouchedClip, or neither.
morvek_assets::Status wearable_player(morvek_pc::morvek2::native::Session& session, bool idles = true);

}  // namespace morvek_test

// ---- Randomizer runs: a playback in gameplay with its native catalog -------
//
//     Playback p = randomizer_playback();
//     ASSERT_TRUE(p.start_planned(seed_run(), mission_plan(kPlanMission)).ok());

namespace morvek_pc::morvek2::native::randomizer {
struct Resources;
}
namespace morvek_pc::randomizer::generate {
struct Run;
struct Plan;
}

namespace morvek_test {

// Catalog keys of the session disc: the first hero's mission 0 (sequence
// 100), the third hero's mission 0, a key past the last mission, and the
// main-game stage 5 of the catalog's stage records.
inline constexpr uint32_t kPlanMission = 0;
inline constexpr uint32_t kPlanThirdHero = 22;
inline constexpr uint32_t kPlanNoHero = 33;
inline constexpr uint32_t kPlanStage = 105;
// The playback's own position: the first hero on sequence 100, difficulty 2.
inline constexpr uint8_t kCampaignDifficulty = 2;
inline constexpr uint32_t kCampaignSeed = 7;

// The path of a main-game disc image written once per test program
// (tests/support/dravel_disc.h).
const std::filesystem::path& dravel_disc_path();
// The native catalog of the session disc: its campaign table, three
// entries (the area's guard, and its captain twice, with their bodies in
// the library), two main-game stage records (0 "Dojo", 5 "Castle") and
// dravel_disc_path().
morvek_pc::morvek2::native::randomizer::Resources campaign_catalog();
// A playback loaded in gameplay on the first hero's sequence 100
// (difficulty 2, seed 7, a loadout of one hook), then given origin Menu,
// no loadout and campaign_catalog(); no randomizer run.
morvek_pc::morvek2::native::campaign::Playback randomizer_playback();
// A seed document of the second game with rules that replace nothing.
morvek_pc::randomizer::generate::Run seed_run(uint32_t round = 3);
// A round of the mission: hero 0, difficulty index 1, seed 9, a loadout of
// 21 entries (the hook, 255 shuriken, 3 grenades), no health.
morvek_pc::randomizer::generate::Plan mission_plan(uint32_t mission);

}  // namespace morvek_test

// ---- Story host: a one-actor cutscene whose face patches a model ------------
//
//     Story story = story_host();          // nothing stepped yet
//     ASSERT_TRUE(story.step(true).ok());  // frame 0: the face's frame 0

#include "pc/morvek2/native/story.h"

namespace morvek_test {

// Models of the scene, loaded plain first: kHostFaced, worn by the one
// actor, has two 2×2 texture frames at kHostFrameAt; kHostPlain has none.
inline constexpr int16_t kHostFaced = 7;
inline constexpr int16_t kHostPlain = 2;
inline constexpr std::array<uint16_t, 2> kHostFrameAt{40, 30};
// The face's texture events, one frame early: frame 0 stops the blinking
// (frame 0 shown), frame 10 shows frame 1, frame 20 shows frames 0 then 1.
inline constexpr int16_t kHostFirstEvent = 0;
inline constexpr int16_t kHostSecondFrame = 10;
inline constexpr int16_t kHostTwoEvents = 20;

// Texel (column, row) of texture frame `frame`: 0x1000 × (frame + 1) + 16 × row + column.
uint16_t host_texel(size_t frame, size_t column, size_t row);
// `story_resources` cut to its hero's animation worn by kHostFaced, the two
// models and the face events above; `length` frames.
morvek_assets::morvek2::story::resources::Resources story_host_resources(uint16_t length = kStoryLength);
// The host of those resources over `story_stage`, `story_rules`, the
// synthetic tables and their basis, its playback seeded with 7.
morvek_pc::morvek2::native::story::Story story_host(uint16_t length = kStoryLength);

}  // namespace morvek_test

// ---- The kit's mission as a hosted main-game stage -------------------------
//
//     const dravel::Source& source = kit_stage_source();   // stage 3, hero 0, any layout
//     auto session = source.session(disc.input(), start, false, 4000);

namespace morvek_pc::morvek2::native::dravel {
struct Source;
}

namespace morvek_test {

// The mission kit's disc written once per process (CUE/BIN, Mode 2) and
// opened as the source of a hosted stage: stage kKitStage, hero 0, layout
// 0 (any), English; its path serves the music loader.
const morvek_pc::morvek2::native::dravel::Source& kit_stage_source();

}  // namespace morvek_test


// ---- A campaign playback over the cutscene's session disc -----------------
//
//     Playback p = session_playback(kSessionSequences[0]);   // hero 0's first area
//     Playback s = story_playback();                          // the cutscene of kStorySequence

namespace morvek_pc::morvek2::native::campaign {
struct Playback;
}

namespace morvek_test {

// Hero 0's mission 1, the training area: a second gameplay area of the
// first hero's campaign.
inline constexpr size_t kSessionOtherArea = kSessionTraining;
inline constexpr uint32_t kPlaybackSeed = 7;

// A playback assembled through its fields over story_disc: the disc's
// campaign table (two gameplay areas of hero 0 and the story sequence),
// a run of hero 0 at `sequence` (difficulty 2, seed kPlaybackSeed) with its
// area prepared, and the session built for that run as the gameplay
// content, generation 1; the rest as a new playback has it.
morvek_pc::morvek2::native::campaign::Playback session_playback(size_t sequence);
// The same at kStorySequence with the cutscene loaded as the content, or
// the loader's message.
morvek_assets::Result<morvek_pc::morvek2::native::campaign::Playback> story_playback();

}  // namespace morvek_test

// ---- Native sessions: the session area's floor ------------------------------

namespace morvek_test {

// The stage collision of SessionDisc's map 3: a plain floor at height 0
// from -10,000 to 10,000 on x and z, in 4 × 4 cells.
Bytes session_floor();

}  // namespace morvek_test

// ---- HUD primitives for the render tests ------------------------------------
//
//     const m2hud::Primitive bar = hud_sprite(image::PlayerFill{}, {40, -90});

namespace morvek_test {

// A HUD sprite of `picture` centred at `position`, upright, colour 128.
morvek_core::morvek2::hud::Sprite hud_sprite(morvek_core::morvek2::hud::Image picture,
                                             std::array<int16_t, 2> position = {}, int16_t scale = 4096);

}  // namespace morvek_test

// ---- The render builder's model set ---------------------------------------
//
//     Assets assets = render_assets();    // terrain, props, a stump, two rigs, three weapons, items
//     World world = render_world(assets);  // the hero holding two weapons

namespace morvek_test {

// The hero's definition: rig kRenderHeroRig, weapon set kRenderWeaponSet.
inline constexpr int16_t kRenderHero = 5;
// "blade" on native joint 11 in holster slot 2 (a contact part), then the
// imported "bow" on joint 3 in slot 0.
inline constexpr int16_t kRenderWeaponSet = 0x0105;
// "flail", a weapon of two parts.
inline constexpr int16_t kRenderFlailSet = 0x0106;
inline constexpr std::string_view kRenderHeroRig = "hero";  // 15 parts
inline constexpr std::string_view kRenderCinematicRig = "override-player";  // 16 parts
inline constexpr uint64_t kRenderMap = 3;
inline constexpr uint32_t kRenderStump = 7;
inline constexpr size_t kRenderTerrain = 4;
inline constexpr size_t kRenderProps = 2;
// The scene nodes of the hero's two weapons, in slot order (not ascending).
inline constexpr size_t kRenderFirstWeaponNode = 40;
inline constexpr size_t kRenderSecondWeaponNode = 30;

// One textured square of half size `half` at `centre`, its vertices tagged
// with `tag`.
morvek_assets::model::Geometry render_square(int16_t half, std::array<int16_t, 3> centre = {}, uint8_t tag = 0);
// A chain of `parts` parts: part i numbered i, hanging from part i − 1 at
// (0, 10, 0), each with one render_square of half size 5 tagged i.
std::vector<morvek_assets::model::Part> render_rig(size_t parts);
// Assets with kRenderTerrain terrain parts, kRenderProps props and one
// stump on map kRenderMap, the rigs kRenderHeroRig and kRenderCinematicRig
// (kRenderHeroRig with a list of three identities), the weapons "blade",
// "bow" (imported) and "flail", item models 0, 4, 7 and 22, 16 effect
// sprite cells and the hero's definition.
morvek_core::morvek2::world::assets::Assets render_assets();
// A World on map kRenderMap with the hero at actor slot 0 holding weapons
// on scene nodes kRenderFirstWeaponNode and kRenderSecondWeaponNode.
morvek_core::morvek2::world::World render_world(const morvek_core::morvek2::world::assets::Assets& assets);

}  // namespace morvek_test

// ---- Render builder: a drawn cast ------------------------------------------

#include <map>
#include <string>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_test {

// Actor kinds of the cast, each its own model of kCastJoints parts.
inline constexpr int16_t kCastPlayerKind = 0x01;
inline constexpr int16_t kCastGuardKind = 0x21;
inline constexpr int16_t kCastCorpseKind = 0x22;
inline constexpr int16_t kCastHiddenKind = 0x23;
inline constexpr size_t kCastJoints = 15;
inline constexpr int32_t kCastPartRise = 60;  // each part stands this far above its parent
inline constexpr int32_t kCastPartHalf = 30;  // each part a cube of this half size
// Slots: the player with a grapple out and an item in hand, a guard
// holding a sword in slot 0 and a stowed one in slot 3, a dead guard whose
// head (joint 2) was cut off, and a hidden guard.
inline constexpr size_t kCastPlayer = 0;
inline constexpr size_t kCastGuard = 1;
inline constexpr size_t kCastCorpse = 2;
inline constexpr size_t kCastHidden = 3;
inline constexpr uint64_t kCastCutJoint = 2;
inline constexpr std::array<int32_t, 3> kCastPlayerAt{-600, 0, 0};
inline constexpr std::array<int32_t, 3> kCastGuardAt{600, 0, 0};
inline constexpr std::array<int32_t, 3> kCastCorpseAt{0, 0, 1500};
inline constexpr std::array<int32_t, 3> kCastHookAt{-200, -1400, 0};
inline constexpr int32_t kCastCameraDepth = 3000;  // the camera looks along +z from z = -3000
inline constexpr uint8_t kCastHeldItem = 3;
inline constexpr const char* kCastSword = "sword";
// Vertex colours of the models: red channels a ramp can tell apart.
inline constexpr float kCastPlayerRed = 0.25f;
inline constexpr float kCastGuardRed = 0.75f;

struct DrawnCast {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_core::morvek2::world::frame::Frame frame;
    std::map<size_t, std::string> weapon_names;  // weapon instance (its scene node) → weapon model
    size_t guard_sword = 0;                      // the drawn sword's instance
    size_t guard_stowed = 0;                     // the one in slot 3
};
// `crowd` more guards, each with a sword in hand and a shadow, stand in
// rows behind the cast.
DrawnCast drawn_cast(size_t crowd = 0);

// The mesh sets the model set would hold for the cast's assets, keyed by
// the parts the assets hold: build them from the assets that are drawn.
struct CastMeshes {
    std::map<std::string, morvek_pc::visuals::models::Meshes> actors;
    morvek_pc::visuals::models::Meshes weapons;
    morvek_pc::visuals::models::Meshes items;
};
CastMeshes cast_meshes(const morvek_core::morvek2::world::assets::Assets& assets);

// The model set over cast_meshes of the cast's assets and the cast's
// weapon table.
struct CastModels {
    morvek_pc::morvek2::native::render::Models models;

    explicit CastModels(const DrawnCast& cast);
};

}  // namespace morvek_test

// ---- Render builder: wounds over the drawn cast ----------------------------
//
//     DrawnCast cast = wound_cast();   // the drawn cast, its swords taking blood

namespace morvek_test {

// The cast's weapon set (every definition's) and the sword's row of it,
// which carries blood.
inline constexpr int16_t kWoundWeaponSet = 0;
inline constexpr int16_t kWoundSwordValue = 10;

// drawn_cast(crowd) with the sword row; `severed` false heals the corpse's
// cut, so that a quiet tick needs no part.
DrawnCast wound_cast(size_t crowd = 0, bool severed = true);

}  // namespace morvek_test

// ---- The kit's hosted stage as a session, built once ------------------------
//
//     Session s = hosted_stage_session();   // a copy, to change freely

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_test {

// The host kind whose rig is render_rig(15) in the hosted session: no actor
// of the kit's mission is of it.
inline constexpr int16_t kHostedCastKind = 36;
inline constexpr std::string_view kHostedCastRig = "host36";

// kit_stage_source()'s session on HostStageDisc::create(0, kStageVoicedKinds)
// (seed 11, difficulty 2, water 4000 deep), with its director and the rig
// kHostedCastRig; built once per process. A build that fails fails the test
// asking.
const morvek_pc::morvek2::native::Session& hosted_stage_session();

}  // namespace morvek_test


// ---------------------------------------------------------------------------
// Stages of the visual environment and the lighting
//
//     VisualStage stage;  // one map piece (floor, waterfall and sky faces), one static, five effect sprites
//     RecordedRenderer r;
//     auto environment = Environment::create(stage.level, stage.meshes, stage.math, r.renderer, stage.textures);
//     environment->advance(stage.inputs(100, &history), graphics);
#include "assets/morvek2/level.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/render/environment.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_test {

struct VisualStage {
    morvek_assets::morvek2::level::Level level;
    morvek_pc::visuals::models::Meshes meshes;
    const morvek_core::math::Math& math;
    // Five regions, entry i told apart by its u of i.
    std::vector<morvek_pc::render_effects::QuadTexture> textures;

    // Map piece 0 at offset (10, 0, 20) holds a floor triangle, a waterfall
    // triangle rising 600 from its foot (0, 0, 0)-(100, 0, 0) and a sky
    // triangle; object model 0 holds one floor triangle, placed by the one
    // static at (500, 0, 0).
    VisualStage();
    VisualStage(const VisualStage&) = delete;
    // A view from (0, -1000, -3000) along +z; no world and no objects.
    morvek_pc::morvek2::native::render::environment::Inputs inputs(
        uint64_t tick, const morvek_pc::morvek2::native::contact::History* history = nullptr) const;
};

// A hidden static (a code, never drawn) at the position.
morvek_assets::morvek2::level::objects::Static code_static(uint16_t code, std::array<int32_t, 3> position);

}  // namespace morvek_test

// ---- The gameplay drawing: a drawn session ---------------------------------
//
//     Session session = drawn_session();   // the drawn cast on a checkered floor
//     auto drawing = Drawing::create(session, renderer, graphics);

#include "pc/morvek2/native/session.h"

namespace morvek_test {

// The floor: one map piece 8,000 wide from z = -2,000 to 6,000 at height 0,
// of the checker page, its corners of grey kDrawnFloorGrey, which the stage's
// ramp sends to kDrawnFloorRamp.
inline constexpr uint8_t kDrawnFloorGrey = 64;
inline constexpr std::array<uint8_t, 3> kDrawnFloorRamp{40, 220, 60};
// The camera stands at (0, -1,500, -3,000) looking along +z, pitched 20
// degrees down.
inline constexpr std::array<int32_t, 3> kDrawnEye{0, -1500, -3000};

// drawn_cast(crowd)'s World and assets as a session, on the floor above.
morvek_pc::morvek2::native::Session drawn_session(size_t crowd = 0);
// Where the session's camera shows a world point, in pixels of a frame of
// `width` × `height` (the console's 240 lines scaled to the height).
std::array<float, 2> drawn_pixel(const morvek_core::math::Matrix& view, std::array<float, 3> point, uint32_t width,
                                 uint32_t height);

}  // namespace morvek_test

// ---- The drawn session in motion: a clip table its actors play -------------
//
//     Session session = moving_drawn_session(40);   // steps with any pad

namespace morvek_test {

// The clips of every kind of the drawn cast: standing still and walking
// (kDrawnWalkSpeed units an update along the walker's facing), each over
// kCastJoints joints.
inline constexpr int16_t kDrawnStandClip = 0x0A0;
inline constexpr int16_t kDrawnWalkClip = 0x0A1;
inline constexpr int16_t kDrawnWalkSpeed = 40;
inline constexpr int16_t kDrawnMaxHealth = 100;

// drawn_session(crowd) whose definitions register those clips for idling
// and walking, every actor standing in the first with its rig's pose and a
// maximum health of kDrawnMaxHealth. The world has no camera tables: a
// step leaves its camera degenerate.
morvek_pc::morvek2::native::Session moving_drawn_session(size_t crowd = 0);

}  // namespace morvek_test

// ---- Cutscene drawing: the story host with a drawable model table ---------
//
//     Story story = cutscene_host();   // actors 0 (proxy 292 → 12) and 1 (model 12)
//     auto set = render::story::models::Models::create(story, graphics, renderer);

#include "pc/morvek2/native/story.h"

namespace morvek_test {

// Model ids of the cutscene beside the host's own 2 and 7: 12 a 15-part body
// whose texture a face patch overlaps, 75 the shadowless actor, 150 a
// weapon-range model, 290 an actor id that is no proxy, 292 a proxy worn by
// actor 0 over model 12, 293 a proxy no actor wears, −3 an event model.
inline constexpr int16_t kCutsceneBody = 12;
inline constexpr int16_t kCutsceneShadowless = 75;
inline constexpr int16_t kCutsceneWeaponRange = 150;
inline constexpr int16_t kCutsceneExtraActor = 290;
inline constexpr int16_t kCutsceneProxy = 292;
inline constexpr int16_t kCutsceneLoneProxy = 293;
inline constexpr int16_t kCutsceneEvent = -3;
inline constexpr std::string_view kCutsceneWeapon = "knife";
inline constexpr std::string_view kCutsceneGear = "morvek2/gear";
// The face patch over model 12's texture page (0x101 at x 64), in 16-bit
// texels of its image.
inline constexpr std::array<uint16_t, 2> kCutscenePatchAt{70, 10};
// The solid 15-bit colour of the own images of 150, 290, 292, 293 and −3.
inline constexpr uint16_t kCutsceneProxyWord = 0x7C1F;
// Model 12's (and 75's) joint 1 sideways and forward from the root: a
// shadow size of their sum.
inline constexpr std::array<int16_t, 2> kCutsceneReach{20, 5};

// The effect sprites of the scene, enough for the blob shadow's.
inline constexpr size_t kCutsceneEffectSprites = 32;

// `story_host` with the model table above (12 and 75 over the checker stage
// image, the others over a solid kCutsceneProxyWord image), actor 0 wearing 292 over 12 and actor 1 wearing 12, the weapon
// kCutsceneWeapon held by actor 0 at joint 1, and the equipment piece
// kCutsceneGear on actor 1 at joint 2, offset (1, 2, 3); a one-part terrain
// and prop on the stage over the checker image; kCutsceneEffectSprites
// effect sprites.
morvek_pc::morvek2::native::story::Story cutscene_host();

}  // namespace morvek_test

// ---- Films and results: STR movies, XA narration and result sheets ----------
//
//     const auto movie = film_sectors();   // 12 numbered pictures with sound
//     DiscInput input = film_input(game, files, {{"MORVEK2/MOVIE/MOV03S.STR", movie}});
//
// CampaignDisc::input() is such an image: its three movies are
// film_sectors() and its NARAT_J.XA is real XA sound (campaign_films()).

#include "tests/support/iso_builder.h"

namespace morvek_test {

inline constexpr uint32_t kFilmPictures = 12;
inline constexpr uint16_t kFilmWidth = 32;
inline constexpr uint16_t kFilmHeight = 16;
// The campaign disc's introductions: kCampaignIntroduction's (narrated, on
// the title sheets' first row) and kCampaignSharedStart's (narrated, second
// row); introduction 9 of the same disc has no narration.
inline constexpr uint16_t kCampaignIntroductionNumber = 2;
inline constexpr uint16_t kCampaignSharedIntroduction = 3;
inline constexpr uint16_t kSilentIntroduction = 9;
// NARAT_J.XA interleaves so many channels, sector k on channel k mod it.
inline constexpr uint8_t kNarrationChannels = 16;

// Pictures numbered 1 to `pictures` of kFilmWidth × kFilmHeight, picture n a
// flat grey that brightens with n, each followed by a stereo 37,800 Hz XA
// sector of file 1 on channel 1 (the movie's track).
std::vector<RawSector> film_sectors(uint32_t pictures = kFilmPictures);
// The sectors' 2,352-byte raw form, as tools read an STR file.
morvek_assets::Bytes raw_film(const std::vector<RawSector>& sectors);
// The game's files as a raw Mode 2 image, the `raw` files (by disc path)
// written sector by sector in place of any extra file of that path.
morvek_assets::Bytes film_image(const Morvek2Disc& game, const Morvek2Disc::Files& files,
                                const std::map<std::string, std::vector<RawSector>>& raw);
morvek_assets::morvek2::DiscInput film_input(const Morvek2Disc& game, const Morvek2Disc::Files& files,
                                             const std::map<std::string, std::vector<RawSector>>& raw);
// The campaign disc's raw files: MOV04S.STR, TITLE.STR and OP_MOV.STR as
// film_sectors(), NARAT_J.XA's 450 sectors as interleaved XA sound, and the
// selection music MUSIC_J.XA (channel 5, 150 sectors).
const std::map<std::string, std::vector<RawSector>>& campaign_films();
// A 4-bit sheet over a 16-entry grey palette, pixel (x, y) of index
// (x + 3 y) mod 16, as the results screen reads its sheets.
morvek_assets::Bytes result_sheet(uint16_t width, uint16_t height);

}  // namespace morvek_test

// ---- The selection and equipment screens: their front-end files on a disc
//
//     const ScreensDisc& disc = ScreensDisc::shared();
//     auto screen = selection::Selection::load(disc.input(), progress, false).value();
//     auto items = equipment::Selection::load(disc.input(), 0, kScreensArea, stock).value();

namespace morvek_test {

// Hero 0 is offered missions 0 to kScreensOffered - 1 (title 10 + m), hero 1
// missions 0 and 1 (titles 20, 21), hero 2 mission 0 (title 30); entry e's
// line l reads "e<e>.<l>"; the two button sequences are of buttons no
// script presses.
inline constexpr size_t kScreensOffered = 11;
MenuRules screens_rules();

// The equipment screen's pictures in place of any written: a 320 × 240
// background whose button icons at (7, 197) and (55, 197) differ, a 40 × 20
// name sheet, 8 × 50 capacity digits, three 8 × 8 cursors, with `icons` a
// 16 × 16 icon per item (else the item textures already written serve),
// and, in an effect archive of `effects` entries (effect_archive's but
// entry 27), 40 × 5 small digits; with the module's grid and texts
// (equipment_tables({})) and the three heroes' banks of `maps`.
void add_equipment_files(Morvek2Disc& game, bool icons, size_t effects, const std::vector<uint32_t>& maps);
// The menu models add_menu_files writes, of these of its stems only.
void add_menu_rigs(Morvek2Disc& game, const std::vector<std::string>& stems);
// The game's files as a raw Mode 2 image whose selection music
// (MORVEK2/XA/MUSIC_J.XA, add_menu_files' cue) is real XA audio.
morvek_assets::morvek2::DiscInput xa_music_input(const Morvek2Disc& game, const Morvek2Disc::Files& files);

// The area whose hero banks the equipment files come with.
inline constexpr uint16_t kScreensArea = 3;

struct ScreensDisc {
    Morvek2Disc game;  // add_menu_files with screens_rules(), the synthetic math tables, both screens' banks
    Morvek2Disc::Files files;
    std::optional<morvek_assets::morvek2::DiscInput> raw;  // xa_music_input's

    static const ScreensDisc& shared();
    morvek_assets::morvek2::DiscInput input() const { return *raw; }
};

}  // namespace morvek_test

// ---- Cutscene shadows: a raised floor with a hole and a slope, rigs whose feet part ----
//
//     Story story = cutscene_shadow_host(kCutsceneLongLegged, kCutsceneSlopeX);  // actor 1 on the slope
//     set.players.emplace(kCutsceneLongLegged, *cutscene_body(story, kCutsceneLongLegged, render_rig(15), graphics, renderer));

#include "pc/morvek2/native/render/custom.h"

namespace morvek_test {

// Models 33 (whose second shadow joint is 11) and 34 (14), both of
// cutscene_feet_rig(): render_rig(15) with joint 11 kCutsceneFootSpread
// forward of joint 8 and joints 12 to 14 as far sideways of it, so that a
// shadow between joints 8 and 11 lies along z and one between 8 and 14
// along x. Joint 8 also stands back from joint 7 by half the spread, so
// that an override body, whose joint 9 follows joint 8 and whose joint 8
// follows joint 7, holds its feet apart from the rig's numbering.
inline constexpr int16_t kCutsceneShortLegged = 33;
inline constexpr int16_t kCutsceneLongLegged = 34;
inline constexpr int16_t kCutsceneFootSpread = 200;
std::vector<morvek_assets::model::Part> cutscene_feet_rig();

// The shadow stage: one row of 2,000-unit cells over z 2,000 to 4,000 from
// x −3,000 to 25,000, its floor at kCutsceneFloorY (below the actors' feet)
// but for the cell from x 1,000 to 3,000 at height 0, which a cutscene takes
// for a hole, and the cell from 3,000 to 5,000 sloping down by 500 along x.
// The story camera sees x 0 to 5,000 at z 3,000; kCutsceneAsideX is off its
// screen.
inline constexpr int32_t kCutsceneFloorY = 300;
inline constexpr int32_t kCutsceneHoleX = 2000;
inline constexpr int32_t kCutsceneHoleEdgeX = 1000;
inline constexpr int32_t kCutsceneSlopeX = 4000;
inline constexpr int32_t kCutsceneAsideX = 20000;
inline constexpr int32_t kCutsceneShadowZ = 3000;

// The shadow's effect sprite (28): 8 × 8 texels at the origin of the
// 15-bit page at x 192, semi-transparent grey (the checker's texels are
// opaque, and a semi-transparent draw leaves opaque texels as they are).
inline constexpr uint16_t kCutsceneShadowPage = 0x103;
inline constexpr uint16_t kCutsceneShadowTexel = 0x8000 | 12 | (12 << 5) | (12 << 10);

// cutscene_host() with models 33 and 34 on the shadow stage, whose scenery
// is a floor square at kCutsceneFloorY under x −1,500 to 1,500 (grey
// kDrawnFloorGrey over the checker page), with the shadow's sprite above,
// actor 1 wearing `model` from (x, 0, kCutsceneShadowZ); stepped once.
morvek_pc::morvek2::native::story::Story cutscene_shadow_host(int16_t model, int32_t x = 0);

// A body drawn in place of `story`'s model `model`: the fifteen parts
// `joints` prepared as actors over the stage image and bound to `renderer`,
// posed from the model's own rig. Insert it into the model set's `players`.
morvek_assets::Result<morvek_pc::morvek2::native::render::custom::Player> cutscene_body(
    const morvek_pc::morvek2::native::story::Story& story, int16_t model,
    std::vector<morvek_assets::model::Part> joints, const morvek_pc::settings::Graphics& graphics,
    morvek_pc::renderer::Renderer& renderer);

// ---- The second game's math tables ----

// The synthetic math tables where `game`'s own executable keeps them, for its
// edition: the arctangent, the square-root and fourth windows, then the
// quarter sine wave over the words it shares with the roots' negative
// halves (as in the executable, those words are the wave's).
void plant_morvek2_math(Morvek2Disc& game);

}  // namespace morvek_test
