// The shared world of the actor, item and effect tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/misc/misc.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "assets/terrain.h"
#include "core/actor/actor.h"
#include "core/actor/combat.h"
#include "core/actor/context.h"
#include "core/actor/sight.h"
#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/game/setup.h"
#include "core/items/items.h"
#include "core/roster/roster.h"
#include "core/camera/camera.h"
#include "core/collision.h"
#include "core/drawing.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "core/misc/misc.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_test {

// ---------------------------------------------------------------------------
// Actor records.
//
//     morvek_core::actor::Actor a = full_actor(20);  // every optional part present
//
// The actor has `parts` body parts on scene coordinates 10, 11, ... with a
// matrix and a posed motion track each, two weapons (slots 0 and 2), two trails, a patrol of three
// waypoints, a sheathing state with two attack records, a bleeding state, a
// severed part, a motion table whose pairs are out of motion order, and a
// value of its own in every other field.
morvek_core::actor::Actor full_actor(size_t parts = 4);
// World parts: terrain, scene, collision, camera and the effect table.
//
//     EffectWorld world;                  // seeded generator, eye at the origin looking along +z
//     world.effects.splash(world.floor_point(3000), 100, 50, 4);
//     ASSERT_TRUE(world.tick().ok());     // begin_tick, the next update count, the advance
//
// The view has the identity rotation and its eye at the origin, so a point's
// view depth is its z. Every floor region spans world z 0 to 9999.

// x of a point over each floor region (world units).
inline constexpr int32_t kFloorX = 1000;   // floor at y 0, x 0..1999
inline constexpr int32_t kWaterX = 3000;   // water (attribute 0x0004) at y 0, x 2000..3999
inline constexpr int32_t kRaisedX = 5000;  // floor at y -2000 (2,000 units higher), x 4000..5999
inline constexpr int32_t kHoleX = 7000;    // no floor from x 6000 on
inline constexpr int32_t kRaisedY = -2000;
inline constexpr uint16_t kWaterAttribute = 0x0004;

// The four floor regions above as an area map.
morvek_assets::terrain::AreaMap world_terrain();

// Stage props as the stage loader gives them: spawn records with the door,
// gate and lamp rows they use, leaf models k and k + 1 of a row numbered by
// the row count so far.
//
//     EffectWorld world;
//     world.place(StageProps().door({kFloorX, 0, 3000}, 0, 600).lamp({0, -800, 5000}, 9, 4096).misc);
//     ASSERT_TRUE(world.run_update().ok());  // collisions, effects, props
struct StageProps {
    morvek_assets::misc::Misc misc;

    StageProps& spawn(const std::array<int32_t, 3>& position, const morvek_assets::misc::Kind& kind);
    StageProps& door(const std::array<int32_t, 3>& position, int16_t yaw, uint16_t width);
    StageProps& gate(const std::array<int32_t, 3>& position, int16_t yaw, uint16_t width);
    StageProps& lamp(const std::array<int32_t, 3>& position, uint8_t image, int32_t scale);
};

struct EffectWorld {
    const morvek_core::math::Math& math;
    morvek_assets::terrain::AreaMap terrain;
    morvek_core::terrain::Cursor cursor;
    morvek_core::scene::Scene scene;
    morvek_core::collision::Collision collision;
    morvek_core::camera::Camera camera;  // identity view at the origin
    morvek_core::drawing::Drawing drawing;
    morvek_core::random::Random random;
    morvek_core::effects::Effects effects;
    // A body part: a scene model at (0, -1000, 3000) turned a quarter turn
    // about the vertical axis (its x axis points along world -z).
    size_t body = 0;
    uint32_t update = 0;  // the game's update count
    morvek_core::math::Vector3<int32_t> player{};
    morvek_core::math::Vector3<int32_t> camera_target{};
    morvek_assets::executable::BodyTables body_tables;  // all zero
    // The stage the props come from (its object models are the door and
    // gate leaves) and the props table.
    morvek_assets::stage::MissionAssets assets;
    morvek_core::misc::Misc props;

    explicit EffectWorld(uint32_t seed = 0x5EED);

    // The world of an update as actors and props get it.
    morvek_core::actor::Context world_context();
    // Takes the stage's props: the table built and every spawn placed. The
    // stage gets as many leaf models (each without geometry) as its rows name.
    void place(const morvek_assets::misc::Misc& stage);
    // One update as the game runs these parts: begin_tick, the count up by
    // one, the collision pass, the effect advance and the props' advance.
    morvek_assets::Status run_update(bool full = true);

    morvek_core::effects::View view() const;
    morvek_core::effects::AdvanceContext context();
    // The camera's probes: the terrain, the cursor, the math, the scene.
    morvek_core::camera::Context camera_context();
    // Byte offset of the floor node under a point of one of the floor regions.
    uint64_t floor_node(int32_t x = kFloorX) const;
    // The advance of this update.
    morvek_assets::Status advance(bool all_kinds = true);
    // One whole update as the game runs it: begin_tick, the count up by one,
    // the advance.
    morvek_assets::Status tick(bool all_kinds = true);

    // A point at depth z over a floor region, at height y.
    static morvek_core::math::Vector3<int32_t> floor_point(int32_t z, int32_t y = 0, int32_t x = kFloorX) {
        return {x, y, z};
    }
};

// A distance along one axis that the synthetic tables measure as exactly
// `length` (Math::vector_distance is a table square root, off by a unit or
// two); -1 when there is none nearby.
int32_t exact_span(int32_t length);

// An effect table holding the given effects in the given slots.
morvek_core::effects::Effects effects_with(
    const std::vector<std::pair<size_t, morvek_core::effects::Effect>>& placed);

// ---------------------------------------------------------------------------
// Actor world: a mission made in code, a roster built from it and one whole
// actor update.
//
//     ActorWorld world;                                    // flat floor, the cast below
//     size_t hero = world.spawn(kHeroKind, {kFloorX, 0, 3000}).value();
//     world.commands = {{1, {0x1000, 0x1000}}};           // forward, forward
//     ASSERT_TRUE(world.step({{hero, 0x1000}}).ok());      // latch the pads, run control
//
// Every definition lists its own pairs; the common registrations hold only
// the fall, so a definition without action 0 has no first motion.

// Character kinds of the mission.
inline constexpr int16_t kHeroKind = 0;       // style 22 (waist pair, hand blade), width 300
inline constexpr int16_t kGuardKind = 16;     // class 0x10: hard landings hurt; style 9 (hand blade)
inline constexpr int16_t kStoryKind = 3;      // draws by returning to idle; no weapons
inline constexpr int16_t kBossKind = 129;     // style 4 (a blade in each hand, carried)
inline constexpr int16_t kLowKind = 134;      // the fixed collision offset
inline constexpr int16_t kMedicKind = 135;    // starts with one of item 3
inline constexpr int16_t kCitizenKind = 145;  // no weapons
inline constexpr int16_t kClimberKind = 166;  // never falls
inline constexpr int16_t kDogKind = 50;       // six parts; style 1 (hitboxes only)
inline constexpr int16_t kBirdKind = 51;      // four parts, no weapons
inline constexpr int16_t kNoModelKind = 60;   // a definition without a body
inline constexpr int16_t kNoIdleKind = 61;    // no pair for action 0
inline constexpr int16_t kNoPartsKind = 62;   // a body without parts
inline constexpr int16_t kNoHandKind = 63;    // style 9 on a six-part body
inline constexpr int16_t kMarksmanKind = 138;  // 0x8A: catches shuriken; its guards' blocks draw once more
inline constexpr int16_t kExecutedKind = 143;  // 0x8F: loses its head on the first frame of its death
inline constexpr int16_t kTargetKind = 161;    // class 0xA0: hits take a path of their own
inline constexpr int16_t kBruteKind = 169;     // 0xA9: six-fold melee damage, kills not scored
// Ranged styles: their 0x0700 plays the clip whose id picks the weapon.
inline constexpr int16_t kArcherKind = 70;    // the bow
inline constexpr int16_t kGunnerKind = 71;    // the gun, fired on frame 20
inline constexpr int16_t kSorcererKind = 72;  // lightning
inline constexpr int16_t kDragonKind = 73;    // fire breath
inline constexpr int16_t kDrawnKind = 74;     // the humanoid with a geometry on every part
// A weapon model with a geometry (the others have none): the arrow ornament.
inline constexpr int16_t kArrowModel = 25;
inline constexpr int16_t kHeroWidth = 300;
inline constexpr int16_t kHumanHeight = 1800;
inline constexpr int16_t kTurnStep = 32;

// Clip ids; the clip list holds them in this order.
namespace clip {
inline constexpr int16_t kIdle = 100;
inline constexpr int16_t kTurn = 101;
inline constexpr int16_t kRun = 102;           // forward speed 60
inline constexpr int16_t kFall = 103;
inline constexpr int16_t kLanding = 104;       // 0x0804
inline constexpr int16_t kHeavyLanding = 105;  // 0x0805
inline constexpr int16_t kFlipLanding = 106;   // 0x0806
inline constexpr int16_t kDraw = 107;          // 0x080E, 20 frames
inline constexpr int16_t kSheathe = 108;       // 0x080F, 20 frames
inline constexpr int16_t kStance = 109;        // 0x0501
inline constexpr int16_t kFidget = 110;        // 0x0104 and 0x0105
inline constexpr int16_t kSheathedStep = 111;  // 0x0607, forward speed 50
inline constexpr int16_t kKnockdown = 112;     // 0x1007, 0x1008 and 0x1108
inline constexpr int16_t kSheathedIdle = 113;  // the sheathing state's clips
inline constexpr int16_t kSheathedWalk = 114;  // 0x0600, forward speed 40
inline constexpr int16_t kGuard = 115;         // 0x0506
inline constexpr int16_t kTransition = 116;    // 0x0801, 20 frames
inline constexpr int16_t kPunch = 117;         // the sheathing state's unarmed 0x0709
inline constexpr int16_t kSlash = 118;         // the definition's 0x070B
inline constexpr int16_t kDogIdle = 130;       // six bones
inline constexpr int16_t kBirdIdle = 131;      // four bones
inline constexpr int16_t kJump = 119;          // 0x0900 and 0x0902 to 0x0905, 20 frames
inline constexpr int16_t kRunningJump = 120;   // 0x0906 and 0x0907, 24 frames
inline constexpr int16_t kHang = 121;          // 0x0A00 to 0x0A04, 10 frames
inline constexpr int16_t kCrouch = 122;        // 0x0B00 to 0x0B09, 10 frames, forward speed 20
inline constexpr int16_t kSwim = 123;          // 0x0300 to 0x0302, 16 frames
inline constexpr int16_t kWall = 124;          // 0x0C00 to 0x0C04, 8 frames
inline constexpr int16_t kHook = 125;          // 0x0400 to 0x0402, 12 frames
inline constexpr int16_t kCut = 132;           // the humanoid's attacks 0x0700, 0x070F, 0x0710, stealth kills
inline constexpr int16_t kHit = 133;           // 0x1000 to 0x1004 and 0x100A to 0x100C, 12 frames
inline constexpr int16_t kLaunch = 134;        // 0x1005 and 0x1006, 16 frames
inline constexpr int16_t kLie = 135;           // 0x1009, 10 frames
inline constexpr int16_t kDeath = 136;         // 0x1100 and 0x1101, 30 frames
inline constexpr int16_t kBow = 170;           // 40 frames; arrow windows (10, 20) and (15, 15)
inline constexpr int16_t kGun = 171;           // 30 frames
inline constexpr int16_t kLightning = 233;     // 30 frames
inline constexpr int16_t kFire = 245;          // 80 frames
}  // namespace clip

// The 15-part humanoid body: waist first, torso, head 2, the arms down to
// the hands (4 and 6 the arms, 13 right hand, 14 left hand) and the legs.
std::vector<morvek_assets::model::Part> humanoid_body();
// A clip of `bones` tracks turning over `duration` frames.
morvek_assets::motion::Clip humanoid_clip(int16_t id, int16_t duration, int16_t forward = 0, size_t bones = 15);
// A definition named "K{kind}" with parameters (style, kTurnStep, health,
// width, kHumanHeight).
morvek_assets::executable::Character character_definition(
    int16_t kind, uint16_t style, int16_t width, int16_t health,
    std::vector<morvek_assets::executable::MotionRegistration> motions);
// The humanoid's registrations of the clips above.
std::vector<morvek_assets::executable::MotionRegistration> human_motions();

// The index of a clip id in the mission's clip list.
size_t clip_index(const morvek_assets::stage::MissionAssets& assets, int16_t id);

// The blood pool's geometry, entry 31 of the mission's item models: two
// triangles facing the view, 900 wide and 1000 high.
inline constexpr uint32_t kPoolModel = 31;

// The mission: the definitions and bodies above (the humanoid has 15 parts,
// 13 and 14 its hands), the clips, weapons 4, 9 and 22 to 24 with a hitbox
// row each and row 1 for the dog, attack rows for the slash and the cut
// (power 30, volumes 3 to 8, combo frame 12, steering 6, trail 5 to 7), the
// flat terrain of world_terrain().
morvek_assets::stage::MissionAssets mission_assets();
// Ledges: a ground at y 0 where x >= 1000 and z >= 5000 (world units, x up
// to 1999, z up to 9999), and a block whose top is at `ledge_y` where
// x < 1000 or z < 5000. An actor at (1200, y, 5200) has the block ahead of
// it facing 0 (along -z) and facing 0x0400 (along -x).
morvek_assets::terrain::AreaMap ledge_terrain(int32_t ledge_y);
// Ledges every 300 units from y -93,000 down to y 320,000 where x < 1000,
// one layer each, and under every layer a floor at y 327,000 where
// x >= 1000: an actor hanging at (1200, -90000, 5200) facing 0x0400 finds a
// ledge at every height of a release.
morvek_assets::terrain::AreaMap release_terrain();
// Floors for the contact steps, each region spanning world z 0 to 9999: a
// floor at y 0 (x 0..1999), a step 100 units lower (x 2000..3999: a probe
// near x 2000 meets a wall indicator, no edge), a deadly floor (x
// 4000..5999), burning ground (x 6000..7999) and no floor from x 8000 on.
inline constexpr int32_t kStepX = 2000;
inline constexpr int32_t kDeadlyX = 5000;
inline constexpr int32_t kBurningX = 7000;
inline constexpr int32_t kVoidX = 8000;
morvek_assets::terrain::AreaMap contact_terrain();
// Open ground hidden from a lookout: a pad at y 0 (x 0..9999, z 0..9999),
// no floor over z 10000..19999, and a field at y 0 (x 0..99999, z 20000 on).
// Lines from the pad to the field cross the gap and are blocked; lines
// within the field are open.
inline constexpr morvek_core::math::Vector3<int32_t> kLookout{5000, 0, 5000};
inline constexpr morvek_core::math::Vector3<int32_t> kHiddenField{50000, 0, 50000};
morvek_assets::terrain::AreaMap hidden_terrain();
// Slope steps: entry i is (16 i - 120, 120 - 16 i); the actor world's
// `body_tables`.
morvek_assets::executable::BodyTables slope_tables();
// The tables as a disc's executable holds them: for each contact code (the
// probe's corner bits) the facing away from those corners, in multiples of
// 512 (-1 where they cancel), and the unit (x, z) step away from them.
morvek_assets::executable::BodyTables wall_tables();

// The mission is the world's `assets`; the item table is made over the
// scene, before any actor.
struct ActorWorld : EffectWorld {
    morvek_core::roster::Roster roster;
    morvek_core::items::Items items;
    morvek_core::ai::Intelligence intelligence;
    morvek_core::game::setup::Statistics statistics;
    morvek_core::actor::combat::Combat combat;
    std::vector<morvek_assets::executable::Command> commands;
    size_t player = 0;
    uint8_t selected_item = morvek_core::actor::kNoItem;  // the player's, as Triangle uses it

    explicit ActorWorld(uint32_t seed = 0x5EED);

    morvek_core::actor::Context context();
    morvek_core::actor::ActionContext action_context();
    // An actor of the kind's first definition in the roster's free slot.
    morvek_assets::Result<size_t> spawn(int16_t kind, const morvek_core::math::Vector3<int32_t>& position,
                                        int16_t facing = 0);
    morvek_core::actor::Actor& actor(size_t id) { return *roster.slots.at(id); }
    // One update: the retired slots emptied, the collision pass, then per
    // live actor that is not dormant, taken out of the roster in update
    // order, its pad latched with its mask (0 when none is given), the
    // corpse step of a dead guard whose waist lost its slot, and its
    // control; the scene's next tick.
    morvek_assets::Status step(const std::vector<std::pair<size_t, uint16_t>>& masks = {});
    // One update of the stage as the game runs the actor steps: the draw
    // lists and counters emptied, the collision pass, then per live actor
    // that is not dormant, in roster order, its pad latched; with a waist
    // slot the terrain and body contact, the root placed at the position
    // and the shadow before control with the slot's centre, else control
    // with a zero centre. Visible actors turn their heads; after all of
    // them each is prepared for drawing in that order, the first with the
    // visibility test. The enemy controller and corpses are not run.
    morvek_assets::Status stage_step(const std::vector<std::pair<size_t, uint16_t>>& masks = {});
    // Runs `f` on the enemy controller of one actor, built as the game's
    // actor pass builds it: the actor taken out of the roster, the player's
    // facts read from the actor itself or from the player's slot, the clock
    // the update count; the actor goes back whatever `f` answers.
    //
    //     ASSERT_TRUE(world.think(guard).ok());  // the controller's update
    //     auto m = world.with_controller(guard, 0, [](morvek_core::ai::Controller& c) { return c.wander(); });
    template <class F>
    auto with_controller(size_t id, uint16_t pad, F&& f) -> decltype(f(std::declval<morvek_core::ai::Controller&>()));
    morvek_assets::Status think(size_t id, uint16_t pad = 0);
    // The controller of `a`, in its slot or taken out, as `with_controller`
    // builds it.
    morvek_assets::Result<morvek_core::ai::Controller> controller(morvek_core::actor::Actor& a,
                                                                  morvek_core::actor::Context& ctx, uint16_t pad);
    // One update of the stage as the game runs its actor pass with the enemy
    // controller: the retired slots emptied, the collision pass, then per
    // live actor that is not dormant, in roster order, with a waist slot
    // the terrain and body contact and the root placed at the position, the
    // controller with the user's pad, and control; the scene's next tick.
    morvek_assets::Status controlled_step(uint16_t pad = 0);
    // Replaces the mission's terrain; the cursor starts afresh.
    void use_terrain(morvek_assets::terrain::AreaMap map);
    // The state the updates change, as bytes; restore() reads it back.
    std::vector<uint8_t> save() const;
    morvek_assets::Status restore(const std::vector<uint8_t>& bytes);
};

// An item behaviour of a shuriken thrown by the actor `owner`.
inline morvek_core::items::state::Behavior shuriken(size_t owner) {
    return morvek_core::items::state::Behavior{morvek_core::items::state::behavior::Shuriken{owner}};
}

// The enemy controller's stage on world_terrain(): a guard posted at
// kGuardPost facing +z, sight at 50 percent (near range 5000, view 8000,
// far 10000). The player at sight_point(d) gives the guard's full sight test
// the detection d; the test runs on the clocks sight_clock gives.
inline constexpr morvek_core::math::Vector3<int32_t> kGuardPost{kFloorX, 0, 500};
// Where the actor tests place an actor: the hero's usual point, and the
// hero's spot when a guard stands at the first.
inline constexpr morvek_core::math::Vector3<int32_t> kFloorSpot{kFloorX, 0, 3000};
inline constexpr morvek_core::math::Vector3<int32_t> kHeroSpot{kFloorX, 0, 5000};
inline constexpr int16_t kFacingPlusZ = 2048;
inline constexpr uint16_t kControllerSight = 50;
// Think words: an idle program over notice, combat and search 4.
namespace think {
inline constexpr uint16_t kQuiet = 0x4440;  // no idle program
inline constexpr uint16_t kWatch = 0x4444;
inline constexpr uint16_t kTrace = 0x4443;
inline constexpr uint16_t kWander = 0x4445;
inline constexpr uint16_t kNinja = 0x4446;
inline constexpr uint16_t kSleep = 0x4447;
inline constexpr uint16_t kHunt = 0x4448;
inline constexpr uint16_t kFollow = 0x4449;
}  // namespace think
morvek_core::math::Vector3<int32_t> sight_point(morvek_core::actor::sight::Detection detection);
// The first clock from `from` on which the actor's staggered sight test runs.
int32_t sight_clock(const ActorWorld& world, size_t id, int32_t from = 0);
// A roof edge: the raised floor ends at x 5999 over the hole, and at z 9999.
// A guard at kRoofCorner facing +x (kFacingPlusX) has no floor ahead, none
// on its right (+z) and floor on its left.
inline constexpr morvek_core::math::Vector3<int32_t> kRoofCorner{5800, kRaisedY, 9800};
inline constexpr int16_t kFacingPlusX = -1024;
// A patrol route of three points on the floor region, closed at its start.
morvek_core::actor::patrol::Patrol patrol_route(const morvek_core::math::Vector3<int32_t>& start);

// The controller's stage with its cast: the player (the Player programs,
// sight off) at sight_point(Gone) and a guard of a program word at
// kGuardPost facing +z, aiming at the player.
//
//     GuardPost post(0x4444);                      // Watch, Contact, Chase, Investigate
//     post.place(Detection::Seen);                  // the player where the guard sees it
//     post.on_sight();                              // the clock of its next sight test
//     ASSERT_TRUE(post.think().ok());               // the controller's update
//     auto m = post.run([](morvek_core::ai::Controller& c) { return c.go_to(0, 0); });
struct GuardPost {
    ActorWorld world;
    size_t hero = 0;
    size_t guard = 0;

    explicit GuardPost(uint16_t word = 0x4440, int16_t kind = kGuardKind);
    // Another guard of the word, aiming at the player.
    size_t add_guard(uint16_t word, int16_t kind, const morvek_core::math::Vector3<int32_t>& at,
                     int16_t facing = kFacingPlusZ);
    morvek_core::actor::Actor& g() { return world.actor(guard); }
    // The player and its root model moved.
    void place_player(const morvek_core::math::Vector3<int32_t>& p);
    void place(morvek_core::actor::sight::Detection d) { place_player(sight_point(d)); }
    // The clock of the guard's next full sight test, or the one after it.
    void on_sight() { world.update = uint32_t(sight_clock(world, guard, int32_t(world.update))); }
    void off_sight() {
        on_sight();
        world.update += 1;
    }
    morvek_assets::Status think(uint16_t pad = 0) { return world.think(guard, pad); }
    uint16_t mode() { return g().attribute & morvek_core::ai::kModeBits; }
    void set_mode(uint16_t m) { g().attribute = uint16_t((g().attribute & ~morvek_core::ai::kModeBits) | m); }
    // Runs f on the guard's controller.
    template <class F>
    auto run(F&& f) {
        return world.with_controller(guard, 0, std::forward<F>(f));
    }
    // The sounds of the voices queued so far.
    std::vector<int16_t> voices() const;
};

// The controller's stage of guards on world_terrain(): the player walks a
// square through it, and the guards, in rows across the floor, patrol a
// route (Trace), look out (Watch), wander, sleep, hunt and follow, the six
// programs repeated for every further six.
//
//     GuardStage stage(6);
//     for (int i = 0; i < 3000; ++i) ASSERT_TRUE(stage.step().ok());
struct GuardStage {
    ActorWorld world;
    size_t hero = 0;
    std::vector<size_t> guards;

    explicit GuardStage(size_t count = 6, uint32_t seed = 0x5EED);
    // The player's pad of this update.
    uint16_t pad() const;
    // One update with the controller: controlled_step(pad()).
    morvek_assets::Status step();
};

// A busy stage: 30 actors on world_terrain() run through the stage's actor
// pass. The player runs up the floor and turns; 27 guards walk their own
// loops (every third one with a drawn body), some into the water and against
// the raised floor; an archer at the far end shoots at the player every 90
// updates.
//
//     BusyStage stage;
//     for (int i = 0; i < 1800; ++i) ASSERT_TRUE(stage.step().ok());
struct BusyStage {
    ActorWorld world;
    size_t hero = 0;
    size_t archer = 0;
    std::vector<size_t> guards;

    BusyStage();
    // The pad words of this update.
    std::vector<std::pair<size_t, uint16_t>> masks() const;
    morvek_assets::Status step();
};

// The locomotion course: segments of the player's pads, each on its own
// floors from its own start, run through the stage's actor pass and the item
// pass. Lost floors slide nobody off (the slope steps are zero), so the
// segments stay on their floors.
//
//     for (const CourseSegment& c : course_segments()) {
//         ActorWorld w;
//         ASSERT_TRUE(start_segment(w, c).ok());
//         for (uint16_t pad : c.unrolled()) ASSERT_TRUE(course_step(w, pad).ok());
//     }
struct CourseSegment {
    const char* name;
    morvek_assets::terrain::AreaMap (*terrain)();  // none: the world's floors
    morvek_core::math::Vector3<int32_t> start;
    int16_t facing;
    std::vector<std::pair<uint16_t, int>> pads;  // a mask and how many updates it is held
    std::vector<uint16_t> visits;               // actions the segment passes through
    bool hook = false;  // the hook selected and the view raised toward the raised floor's face

    std::vector<uint16_t> unrolled() const;
};
// Run and jump, swim, grab and climb, and the hook.
std::vector<CourseSegment> course_segments();
// The hero alone in slot 0, holstered and standing, on the segment's floors.
morvek_assets::Status start_segment(ActorWorld& world, const CourseSegment& segment);
// One update of a course: the stage's actor pass with the player's pad, then
// the item pass.
morvek_assets::Status course_step(ActorWorld& world, uint16_t pad);

// ---------------------------------------------------------------------------
// Item world: the actor world's mission with the four item models, the 62
// pictures and the item-use clips, the item table made over its scene, and
// a cast.
//
//     ItemWorld world;                                   // hero, two guards, a dog of kind 169
//     auto actors = world.actors();
//     auto ctx = world.context();
//     size_t slot = world.items.allocate(actors, ctx).value();

inline constexpr int16_t kAnimalKind = 169;  // six parts, the summoned dog; style 3 (parts 2 and 1 bite)
inline constexpr int16_t kUseItemClip = 137;  // 0x0F02 and 0x0F04, 16 frames, forward speed 30
inline constexpr int16_t kMedicineClip = 138;  // 0x0F01, 60 frames
inline constexpr int16_t kDashClip = 139;      // 0x0F05, 10 frames
// Floors for the speed dash, each region spanning world z 0 to 9999: y 0
// (x 0..1999), a step 500 up (x 2000..3999), one 510 further up (x
// 4000..5999) and no floor from x 6000 on.
inline constexpr int32_t kStepUpX = 3000;
inline constexpr int32_t kStepUpY = -500;
inline constexpr int32_t kHighStepX = 5000;
inline constexpr int32_t kHighStepY = -1010;
morvek_assets::terrain::AreaMap dash_terrain();
inline constexpr int16_t kDogAttackClip = 140;  // the dog's 0x080E, 20 frames, six bones
inline constexpr int16_t kDogFollowClip = 141;  // the dog's 0x080F, 20 frames, six bones
// The look a disguise lends: a twelve-part body.
inline constexpr int16_t kLenderKind = 52;
inline constexpr int16_t kLenderClip = 142;  // twelve bones
// The sight's picture, entry 52 of the mission's pictures.
inline constexpr uint16_t kSightWidth = 24;
inline constexpr uint16_t kSightHeight = 16;

// The mission of the actor world with the item models 20, 21, 27 and 28
// (strips of 4 faces), 62 pictures, the definition of kind 169 and the
// twelve-part lender.
morvek_assets::stage::MissionAssets item_assets();

struct ItemWorld : ActorWorld {
    size_t hero = 0;  // the player, at (kFloorX, 0, 3000)
    size_t guard = 0;
    size_t second_guard = 0;
    // Dormant and parked at kParkedDog, recorded as the summoned dog, as the
    // stage setup leaves it.
    size_t dog = 0;

    explicit ItemWorld(uint32_t seed = 0x5EED);

    // The roster, with `current` held apart when given.
    morvek_core::roster::Actors actors(morvek_core::actor::Actor* current = nullptr) {
        return morvek_core::roster::Actors{roster, current};
    }
    // Slot `slot` made busy with `behavior` at `position`.
    void occupy(size_t slot, const morvek_core::items::state::Behavior& behavior,
                morvek_core::items::kind::Kind kind = morvek_core::items::kind::Kind::Shuriken,
                const morvek_core::math::Vector3<int32_t>& position = {kFloorX, 0, 3000});
    // The player bleeding from an open wound of 10 seconds; `medicine` is
    // the settings' flag that lets the Medicine tool stop it.
    void wound_player(bool medicine);
    // The disguise's two looks as the stage setup takes them: the 15-part
    // player's own and a 12-part lender's, which is spawned and removed.
    morvek_assets::Status capture_disguises();
    // A loose body of class 1, a thrown weapon's, of half-size `size` at
    // `at`; its scene model. The next collision pass finds what it touches.
    //
    //     world.thrown_body({kFloorX, -250, 3100});
    //     ASSERT_TRUE(world.collision.compute(world.scene).ok());
    size_t thrown_body(const morvek_core::math::Vector3<int32_t>& at, int16_t size = 100, int16_t class_ = 1);

    // The numbers of the sounds asked for since the lists were last emptied.
    std::vector<int16_t> sounds() const;
    // The busy effect slots holding a T.
    template <class T>
    size_t effects_of() const;
    // One update of an item scenario as the game runs it: the item lists
    // emptied, the actors stepped with their pads (step()), `between` (the
    // scenario's own uses, after the count went up), then the item pass on
    // the new count; the effects advanced after it when `advance_effects`.
    //
    //     MORVEK_TRY(world.stage({{world.hero, pad}}, [&]() -> morvek_assets::Status { return {}; }));
    template <class F>
    morvek_assets::Status stage(const std::vector<std::pair<size_t, uint16_t>>& pads, F&& between,
                                bool advance_effects = false);
    // The determinism runs of a scenario `S` (an ItemWorld `world` and a
    // `Status step()`): `first` and `second` go side by side for `half`
    // updates, `restored` then takes the first's saved state, and all three go
    // on for `half` more. `each(i)` runs after update i of the first (counted
    // from 0); the first failing step's text comes back with its run and
    // update.
    //
    //     Scenario a, b, c;
    //     ASSERT_TRUE(ItemWorld::replay(a, b, c, 250).ok());
    //     EXPECT_EQ(c.world.save(), a.world.save());
    template <class S, class Each>
    static morvek_assets::Status replay(S& first, S& second, S& restored, uint32_t half, Each&& each);
    template <class S>
    static morvek_assets::Status replay(S& first, S& second, S& restored, uint32_t half) {
        return replay(first, second, restored, half, [](uint32_t) {});
    }
};

template <class T>
size_t ItemWorld::effects_of() const {
    size_t n = 0;
    for (const auto& s : effects.slots)
        if (s && std::holds_alternative<T>(*s)) ++n;
    return n;
}

template <class F>
morvek_assets::Status ItemWorld::stage(const std::vector<std::pair<size_t, uint16_t>>& pads, F&& between,
                                       bool advance_effects) {
    items.begin_tick();
    MORVEK_TRY(step(pads));
    MORVEK_TRY(between());
    auto ctx = context();
    MORVEK_TRY(items.step(ctx, roster, intelligence, hero, update));
    if (advance_effects) return advance();
    return {};
}

template <class S, class Each>
morvek_assets::Status ItemWorld::replay(S& first, S& second, S& restored, uint32_t half, Each&& each) {
    const auto stepped = [](S& run, const char* name, uint32_t i) -> morvek_assets::Status {
        auto done = run.step();
        if (!done.ok()) return morvek_assets::fail(std::string(name) + " run, update " + std::to_string(i) + ": " +
                                                   done.error());
        return {};
    };
    for (uint32_t i = 0; i < half; ++i) {
        MORVEK_TRY(stepped(first, "first", i));
        MORVEK_TRY(stepped(second, "second", i));
        each(i);
    }
    MORVEK_TRY(restored.world.restore(first.world.save()));
    for (uint32_t i = half; i < 2 * half; ++i) {
        MORVEK_TRY(stepped(first, "first", i));
        MORVEK_TRY(stepped(second, "second", i));
        MORVEK_TRY(stepped(restored, "restored", i));
        each(i);
    }
    return {};
}

// One effect of every kind, in kind order, each field set to a value of its own.
std::vector<morvek_core::effects::Effect> every_kind();
// One graphic of every variant, in variant order.
std::vector<morvek_core::effects::Graphic> every_graphic();

template <class F>
auto ActorWorld::with_controller(size_t id, uint16_t pad, F&& f)
    -> decltype(f(std::declval<morvek_core::ai::Controller&>())) {
    auto taken = roster.take(id);
    if (!taken.ok()) return std::move(taken).take_error();
    morvek_core::roster::Held held = std::move(*taken);
    morvek_core::actor::Actor& a = *held;
    auto ctx = context();
    auto ran = [&]() -> decltype(f(std::declval<morvek_core::ai::Controller&>())) {
        morvek_core::ai::Controller c = MORVEK_TRY(controller(a, ctx, pad));
        return f(c);
    }();
    auto back = roster.restore(std::move(held));
    if (!back.ok()) return std::move(back).take_error();
    return ran;
}

}  // namespace morvek_test
