// One retail-shaped main-game mission made in code, the mission every game
// test plays: the files and executable tables of one stage on a DravelDisc,
// kept as the values they are written from so that a test edits them first.
//
//     MissionKit kit;                                  // stage 3, both heroes, three layouts
//     kit.disc.layouts[1].pickups.clear();             // edit before it is written
//     kit.stage_enemy = true;                          // a fault switch
//     auto assets = kit.mission_assets(0).value();     // through the real loader
//     ActorWorld world;
//     MissionKit::install(world, std::move(assets));   // the actor world plays it
//
// Contents: mission number 3 (stage 3, folder ST03), its files and tables
// planted a second time as mission 1 (below); the drawn room (kKitScenery*)
// whose floor is the terrain's, walled in on its four sides by terrain
// walls kKitTerrainWall thick that no jump or climb tops, with a step and a
// ramp (kKitStep*) and the pool; beyond the walls, out of the player's reach,
// a flat floor at y 0 over x 0 to 64,000 and z -64,000 to 0 with a raised
// block (kBlock*) for the probes and the actors tests place there; drawn
// scenery, textures and textured bodies that a frame shows at a glance
// (below); both
// heroes, the guard, boss and citizen kinds of the actor world, kind 169 and
// the disguise kind, each with the 15-part humanoid body and the actor
// world's clips (attack 0x0700 with a hit timing; 0x1000 and 0x1100 added;
// the guards' 0x0700 lunges and their sword reaches as a sword does, so
// that they fight: they notice the player, close in, strike and hurt);
// three layouts, each with a patrolling guard and a pickup; STAGE.CON with
// two objects, a clone and a pickup; a story citizen and a story boss; the
// appearance table, body tables, commands, camera tables, life styles and
// map placement; stage events (start 0, an area-triggered end 1, deaths 2
// (an area) and 3 (the boss's health)) and a cutscene of one sequence
// (place and play the hero, caption, waits, the end at 60); the front end's
// layer (`menus`: the menu archives in four languages, the menu tables, the
// mission screens and the menu sound banks). For Level Studio's mixed-game
// example: the training stage's copy adds the garden models "SAKURA",
// "TOUROU" and "TSUBO" in the floor's far corner, `trial` carries theme 2
// (theme 0's files, tile 16 an ornament); the tile missions play with the
// mission's own cast and clips (TrialFiles::cast_from) in all twelve
// themes (TrialFiles::add_themes), and with `library` the training's
// first-hero bank of sound stage 3 ends with a short effect (program 16).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "assets/trial/setup.h"
#include "assets/weapon/equipment.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/mission_disc.h"
#include "tests/support/trial_files.h"

namespace morvek_test {

inline constexpr size_t kKitStage = 3;
// The disc carries the same stage as stage 1 (folder ST01), mission 1, the
// mission start-up builds when nothing chooses another.
inline constexpr size_t kFirstStage = 1;
// Mission 2 and the training (mission 0) are copies of it too, each with a
// floor of its own colours.
inline constexpr size_t kSecondStage = 2;
inline constexpr size_t kTrainingStage = 0;
inline constexpr std::array<size_t, 4> kKitStages = {kKitStage, kFirstStage, kSecondStage, kTrainingStage};
// The stages of a disc.
inline constexpr size_t kDiscStages = 11;
inline constexpr int16_t kDisguiseKind = 20;  // the stage's `hero_stage_kind` for both heroes
inline constexpr int16_t kHiddenKind = 169;
// The floor (world units).
inline constexpr int32_t kKitFloorX = 64000;   // x 0 to 63,999
inline constexpr int32_t kKitFloorZ = -64000;  // z -64,000 to -1
// The terrain walls round the drawn room: kKitTerrainWall thick outside
// each drawn wall, their tops kKitTerrainWallY (above any ledge a hero can
// reach, so that nothing stands on them).
inline constexpr int32_t kKitTerrainWall = 1000;
inline constexpr int32_t kKitTerrainWallY = -6000;
// The raised block, 1,000 units high, for wall and ledge probes.
inline constexpr int32_t kBlockX = 30000;  // x 30,000 to 31,999
inline constexpr int32_t kBlockZ = -2000;  // z -2,000 to -1
inline constexpr int32_t kBlockY = -1000;
// The step in view of the start: a block kKitStepWidth square and 1,000 high
// from (kKitStepX, kKitStepZ), and a ramp kKitRampLength long climbing to its top
// from +x (a terrain slope along x).
inline constexpr int32_t kKitStepX = 3000;   // the block x 3,000 to 4,999, the ramp 5,000 to 7,499
inline constexpr int32_t kKitStepZ = -7500;  // z -7,500 to -5,501
inline constexpr int32_t kKitStepWidth = 2000;
inline constexpr int32_t kKitRampLength = 2500;
inline constexpr int32_t kKitStepY = -1000;
// The player starts at (10,000, 0, -10,000) facing 1024 (toward -x), the
// camera behind and above. The drawn scenery before it (MAP.MAD): a
// floor checkered in tiles of kKitTile over x 0 to kKitSceneryX and z
// kKitSceneryZ to kKitSceneryNearZ, brick walls kKitWallHeight high along
// its four edges, the step (a gradient) and the block (brick, beyond the
// walls). Texture pages:
// a 4-bit checker, an 8-bit brick and a 15-bit gradient, and a 4-bit cloth
// under five palettes (Vendaryo's red, Quira's blue, the guards', the other
// kinds', the heads'); every face is gouraud textured with corner colours
// about mid grey. Mission 1's copy of the stage checkers its floor in
// other colours, so that a picture tells it from mission 3.
// Object 1 of STAGE.CON, "LANTERN" at kKitLantern facing -2048, is a paper
// lantern: a box of bright warm paper (15-bit, kKitPaperPage, 64 × 64 at
// x 896, y 256; dark ribs on rows 16 k and 16 k + 1) hanging from y -900 to
// -300 on a dark post, so that the built-in light rules take it for a lamp.
inline constexpr std::array<int32_t, 3> kKitLantern = {8000, 0, -6000};
inline constexpr uint16_t kKitPaperPage = 896 / 64 | 0x10 | 2 << 7;
// Against the far wall in the corner at kKitSceneryZ, out of the start's
// view: a waterfall sheet facing +x at x kKitWaterfallX, over z
// kKitWaterfallZ to kKitWaterfallZ + kKitWaterfallWidth, falling
// kKitWaterfallHeight to the floor, textured with the cloth picture under
// the blue palette (kKitWaterPage, kKitWaterPalette): a pack's water rule
// for that texture makes it a waterfall.
inline constexpr int32_t kKitWaterfallX = 300;
inline constexpr int32_t kKitWaterfallZ = -24500;
inline constexpr int32_t kKitWaterfallWidth = 1600;
inline constexpr int32_t kKitWaterfallHeight = 1400;
inline constexpr uint16_t kKitWaterPage = 832 / 64;
inline constexpr uint16_t kKitWaterPalette = 5 | 480 << 6;
// Near the side wall at z -1,000, out of the start's view: two vegetation
// cards facing +x, a leaves card (a 15-bit picture of round clumps, green
// and orange, on transparent texels; kKitLeavesPage, 64 × 64 at x 896,
// y 0) kKitTreeWidth wide and kKitTreeHeight high from (kKitTreeX,
// kKitTreeZ), its foot kKitTreeFoot above the floor, and a bamboo card
// (four opaque stalk columns, kKitBambooPage at x 960, y 0) as wide and
// kKitBambooHeight high from the floor at (kKitTreeX, kKitBambooZ). A
// pack's vegetation rules for those textures make them leaves (or autumn)
// and bamboo; they are drawn scenery only and never touch the game.
inline constexpr int32_t kKitTreeX = 11000;
inline constexpr int32_t kKitTreeZ = -4600;
inline constexpr int32_t kKitTreeWidth = 1600;
inline constexpr int32_t kKitTreeHeight = 1800;
inline constexpr int32_t kKitTreeFoot = 600;
inline constexpr int32_t kKitBambooZ = -2400;
inline constexpr int32_t kKitBambooHeight = 2400;
inline constexpr uint16_t kKitLeavesPage = 896 / 64 | 2 << 7;
inline constexpr uint16_t kKitBambooPage = 960 / 64 | 2 << 7;
// A few steps from the leaves card toward +x: a wading pool of the
// floor's height, kKitPoolSize square from (kKitPoolX, kKitPoolZ), whose
// terrain carries the wading attribute (kKitWading): an actor walking
// there throws up the game's water rings. Drawn 2 above the floor in a
// deep blue 15-bit picture (kKitLeavesPage, 64 × 64 at x 896, y 64). Out
// of the trace replay's path.
inline constexpr int32_t kKitPoolX = 12400;
inline constexpr int32_t kKitPoolZ = -3600;
inline constexpr int32_t kKitPoolSize = 1200;
inline constexpr uint16_t kKitWading = 0x0008;
inline constexpr int32_t kKitSceneryX = 14000;
inline constexpr int32_t kKitSceneryZ = -25000;
inline constexpr int32_t kKitSceneryNearZ = -1000;
inline constexpr int32_t kKitTile = 2000;
inline constexpr int32_t kKitWallHeight = 1500;
// The layouts' guards: guard s of layout l (s is 0 but in the full cast)
// stands at (kLayoutGuardX - 500 l - 2500 (s / 10), 0, kLayoutGuardZ - 1500
// (s mod 10)) facing 1024, with program word kGuardProgram and a patrol of
// two points (3,000 along +x, and 3,000 along -z but at least 1,000 short
// of the far wall); guards 0 and 1 (the full cast's) stand 3,500 before the start,
// either side of the player's line.
inline constexpr int32_t kLayoutGuardX = 6500;
inline constexpr int32_t kLayoutGuardZ = -9250;
inline constexpr int16_t kGuardProgram = 0x5434;  // watch, turn, chase, pursue
// Layout l's pickup: item kind 3 + l, at (13,000, 0, -15,000 - 500 l).
inline constexpr uint32_t kLayoutPickupKind = 3;
// The stage events' areas (x min, x max, z min, z max, in thousands), both
// on the drawn floor: the player entering the first (the floor's far corner
// on the +x side, out of the guards' ground) ends the mission, dying in the
// second (among the guards of the full cast) answers the death events.
inline constexpr std::array<int16_t, 4> kEndArea = {11, 13, -24, -21};
inline constexpr std::array<int16_t, 4> kDeathArea = {1, 3, -16, -14};
// A point inside each, on the floor.
inline constexpr morvek_core::math::Vector3<int32_t> kInEndArea{1000 * (kEndArea[0] + kEndArea[1]) / 2, 0,
                                                                1000 * (kEndArea[2] + kEndArea[3]) / 2};
inline constexpr morvek_core::math::Vector3<int32_t> kInDeathArea{1000 * (kDeathArea[0] + kDeathArea[1]) / 2, 0,
                                                                  1000 * (kDeathArea[2] + kDeathArea[3]) / 2};

struct MissionKit {
    // `full_cast`: every layout fills all 30 slots with guards.
    explicit MissionKit(bool full_cast = false);

    MissionDisc disc;  // every value the files are written from (hero 0's)
    // The title and menus' files and tables; the menu heroes are the
    // mission's hero bodies.
    FrontendKit menus;
    // The mission editor's TRIAL.EXE and TRIAL/ files, for the tile missions.
    TrialFiles trial;

    // Executable tables: the controller commands and the stage's appearance
    // table (every kind of the kit when empty).
    std::vector<morvek_assets::executable::Command> commands = {{1, {0x1000, 0x1000}}, {2, {0x0040}}};
    std::vector<int16_t> appearance;
    // The casts of other sound stages, by stage (those the disc does not
    // carry; every stage stays readable only when each is given).
    std::map<size_t, std::vector<int16_t>> other_appearances;

    // Fault switches (the last two apply to `mission_assets` only).
    bool stage_enemy = false;  // STAGE.CON gets a guard's enemy record
    size_t layouts = 3;        // the loaded mission keeps this many of its layouts
    std::optional<int16_t> missing_definition;  // the loaded mission loses this kind's definitions

    // The disc carries the kit's stage as every one of the eleven stages,
    // not only as kKitStages.
    bool every_stage = false;
    // The library variant: what the appearance library reads beside the
    // missions. Every stage is carried; the rows kLibraryRows follow the
    // kit's (NINJA, BUSI without a model, KUMA, and two DOG rows sharing a
    // name), with models NINJA, KUMA, DOG and kRowlessModel (no row) in no
    // mission; HUMAN/MOTION/BEAST.AMD holds the animal rows' clips
    // kBeastClips, which no mission loads (kMissingClip is in no file);
    // kinds kNinjaKind and kSecondDogKind join every stage's cast; and each
    // stage and hero has a voice bank in each of the four languages (sound
    // stages 1 to 3 named "SOUND/FR", "SOUND/IT", "SOUND/JA"; their
    // programs 0 to 15 are set, of volume 90 + the sound stage); each of the
    // twelve tile-mission themes has a bank for either hero.
    bool library = false;
    // The stages the disc carries: kKitStages, then the others in order
    // with `every_stage` or `library`.
    std::vector<size_t> stages() const;

    // Every layout gets exactly `count` sword guards (kGuardKind).
    void set_sword_guards(size_t count);

    // The disc's values with the fault switches and the variant applied.
    MissionDisc written() const;
    // Every file, by short path.
    std::map<std::string, morvek_assets::Bytes> files() const;
    // The disc with the tables and files planted.
    DravelDisc dravel() const;
    morvek_assets::Result<morvek_assets::game::GameAssets> game_assets() const;
    // MAIN.EXE with the tables planted. The executable borrows bytes the kit
    // keeps, so it stays valid while the kit lives.
    morvek_assets::Result<morvek_assets::executable::Executable> executable() const;
    // The stage for a hero through the mission loader; layout 0 keeps all
    // three for the setup to draw from.
    morvek_assets::Result<morvek_assets::stage::MissionAssets> mission_assets(uint16_t hero = 0,
                                                                              uint32_t layout = 0) const;

    // The tile-mission variant: the hero's mission assets with `setup` as
    // their tile-mission setup, over a flat 32 × 32-tile floor at y 0 (the
    // kit's floor without its step and block). The tiles of the setup's
    // crumbling floors are floor nodes of their own with attribute 0x1000,
    // each entry's placed object moved onto its tile's centre and marked as
    // moving. Kinds kTileLordKind, kTilePrincessKind, kTileHerbKind and
    // kTileCivilianKind join the cast as copies of the guard.
    morvek_assets::Result<morvek_assets::stage::MissionAssets> tile_mission_assets(
        morvek_assets::trial::setup::Setup setup, uint16_t hero = 0) const;
    // A setup of `objective`: the mission as created for it, with the
    // player on tile (5, 5) and `placements` after it; a trap map without
    // traps, no crumbling floors, the digit sheet kTileDigits and the
    // marker pictures kTileMarkers, and the kit's kinds as the appearance
    // list.
    static morvek_assets::trial::setup::Setup tile_setup(
        morvek_assets::trial::mission::Objective objective,
        std::vector<morvek_assets::trial::mission::Placement> placements);
    // A tile mission's game through Game::with_random.
    morvek_assets::Result<morvek_core::game::Game> tile_game(morvek_assets::trial::setup::Setup setup,
                                                             uint32_t seed = 1, uint16_t hero = 0) const;

    // The kit's mission number, which the launch options select it by.
    static constexpr uint64_t kMission = kKitStage;
    // A new game of the mission through the launch options, with the
    // default equipment.
    morvek_assets::Result<morvek_core::game::Game> game(uint32_t seed = 1, uint16_t hero = 0,
                                                        uint64_t layout = 0) const;

    // The kit's game built once per process for each cast and seed; tests
    // play copies of it. A kit that does not build stops the tests.
    static const morvek_core::game::Game& shared(bool full_cast = false, uint32_t seed = 0x5EED);

    // The game plays `script` (CadBuilder bytes) as its stage's cutscenes.
    static morvek_assets::Status use_cutscene(morvek_core::game::Game& game, const morvek_assets::Bytes& script);
    // The game's only stage event is a start event on the player playing
    // sequence 1: the scene begins with the next update.
    static void start_scene(morvek_core::game::Game& game);

    // The actor world takes the mission: its assets, terrain and the props
    // table of its stage.
    static void install(ActorWorld& world, morvek_assets::stage::MissionAssets assets);

private:
    mutable std::list<morvek_assets::Bytes> executables_;  // every file `executable` was made from
};

// The tile-mission variant's added kinds and HUD pictures: a sheet of
// eleven 8 × 10 glyphs stacked from v 20, and three 6 × 6 markers.
inline constexpr int16_t kTilePrincessKind = 5;
inline constexpr int16_t kTileLordKind = 6;
inline constexpr int16_t kTileHerbKind = 170;
inline constexpr int16_t kTileCivilianKind = 144;  // 0x90
inline const morvek_assets::texture::Image kTileDigits{0x30, 0x40, {0, 20}, 8, 110};
inline const std::array<morvek_assets::texture::Image, 3> kTileMarkers = {
    morvek_assets::texture::Image{0x31, 0x40, {0, 0}, 6, 6}, morvek_assets::texture::Image{0x31, 0x40, {8, 0}, 6, 6},
    morvek_assets::texture::Image{0x31, 0x40, {16, 0}, 6, 6}};

// The library variant's rows and files (MissionKit::library).
inline constexpr int16_t kNinjaKind = 40;
inline constexpr int16_t kBusiKind = 41;
inline constexpr int16_t kKumaKind = 42;
inline constexpr int16_t kFirstDogKind = 43;
inline constexpr int16_t kSecondDogKind = 44;
inline constexpr const char* kRowlessModel = "STATUE";
// The animal rows register idle (action 0) kBeastClips[0], action 0x100
// kBeastClips[1] and action 0x200 kMissingClip.
inline constexpr std::array<int16_t, 2> kBeastClips = {0x2E10, 0x2E11};
inline constexpr int16_t kMissingClip = 0x2E99;

// The draw / sheathe and walking edits' rows, in every kit: the ninja
// characters (model kWalkingNinjaKind registers walking, kFirstSheathNinjaKind
// the four sheathing motions, kOtherNinjaKind both) and the boss Murreth,
// whose sixteen unarmed attacks kMurrethAttacks (actions 0x700–0x70D,
// 0x711, 0x712) each have a timing row, and the unarmed weapon (model 2)
// has its contacts. Their clips are in the kit stage's
// motion file, and so in every stage's (STAGE2.AMD, STAGE4.AMD among them);
// no mission's cast names them. Stage 1's appearance list ends with
// kFirstSheathNinjaKind and kOtherNinjaKind.
inline constexpr int16_t kWalkingNinjaKind = 32;
inline constexpr int16_t kFirstSheathNinjaKind = 33;
inline constexpr int16_t kOtherNinjaKind = 34;
inline constexpr int16_t kMurrethKind = 135;

// Stage 10, whose counts lose two bosses for the first hero, holds two: the
// story boss and, when the disc carries the stage, the execution victim
// (kind 0x8F, model kVictimModel). In that stage both stand in the drawn
// room by the near wall at kStageTenBosses (thousands), off the route to
// the end area.
inline constexpr size_t kStageTen = 10;
inline constexpr int16_t kVictimKind = 0x8F;
inline constexpr const char* kVictimModel = "ZAININ";
inline constexpr std::array<std::array<int16_t, 3>, 2> kStageTenBosses = {{{5, 0, -3}, {2, 0, -3}}};
// Idle, turn, draw and sheathe (actions 0, 2, 0x80E, 0x80F).
inline constexpr std::array<int16_t, 4> kSheathingClips = {0x400, 0x401, 0x402, 0x403};
inline constexpr int16_t kNinjaWalkClip = 0x404;
inline constexpr int16_t kFirstMurrethClip = 0x410;
inline constexpr size_t kMurrethAttacks = 16;

// The kit's disc opened once through a counter of the image's reads, so
// that a test sees whether an operation went to the disc.
class CountedKit {
public:
    static const CountedKit& shared();
    const morvek_assets::game::GameAssets& assets() const { return *assets_; }
    const morvek_assets::executable::Executable& executable() const { return *executable_; }
    uint64_t reads() const { return *reads_; }

private:
    CountedKit();
    std::shared_ptr<uint64_t> reads_;
    std::unique_ptr<morvek_assets::game::GameAssets> assets_;
    std::unique_ptr<morvek_assets::executable::Executable> executable_;
};

// A pad for replays of the kit's game: walks, turns, jumps, attacks and
// rests in turn, 23 updates each.
uint16_t scripted_pad(size_t update);
// The pad a player presses to bring an actor round toward a point on the
// floor (Left or Right while it faces more than 64 away) and, with `run`,
// on toward it (Up once it faces it within 400).
uint16_t steer(const morvek_core::actor::Actor& actor, const morvek_core::math::Vector3<int32_t>& to,
               bool run = true);
// Whether a point lies over the drawn room's floor (its walls included).
// A body's centre may stand one terrain cell past a wall's face before the
// wall pushes it back; `margin` allows more.
inline constexpr int32_t kTerrainCell = 10;
bool on_drawn_floor(const morvek_core::math::Vector3<int32_t>& at, int32_t margin = kTerrainCell);
// A body thrown faster than the walls push back (30 an update) may pass a
// wall's face for one update by about its width before the wall takes it
// back.
inline constexpr int32_t kThrownPastWall = 300;

// The kit's game posed for the render walks, every id in the 900s:
// - the player (kind 0, model kPosedModels[0]) and a second actor (kind 1,
//   model kPosedModels[1]) of five body parts each, on scene nodes of
//   their own (roots appended to the scene) with distinct part matrices;
//   the player's visible-part mask lacks part 3;
// - held items kPosedItems in slots 0 and 4 (player) and 1 (second);
//   sheathed swords (models 4 and 19) in slots 2 and 3 of both, both with a
//   sheathing set-up; every slot on a scene root of its own;
// - a third actor with attribute 0x80 (left out of the presented walk);
// - roster order (player, second, third), shown list (second, player);
// - every geometry one opaque and one semi-transparent triangle whose
//   vertices carry a tag of its own (kit_geometry);
// - a map part at offset (1, -2, 3); object models 0 to 3; placements of
//   models 0 to 3 with placements 1 and 2 moving in a tile mission's set-up
//   and placement 2 parked at y 1,000,000;
// - a door (object 0; hinge row 0: leaves of models 0 and 1, D = 1000,
//   E = 1024), a plain prop (object 1) and a gate (object 2; row 0 of the
//   gate list: leaf 0 of model 2, D = 500, E = 512).
inline constexpr std::array<int16_t, 2> kPosedModels = {900, 901};
inline constexpr std::array<int16_t, 3> kPosedItems = {910, 911, 912};
morvek_assets::model::Geometry kit_geometry(int16_t tag);
morvek_core::game::Game posed_game();
// The posed game with a frame's effect records: a 61-entry sprite table
// (entry i i + 1 texels wide, 16 high, page 0x100 + i, palette 0x200 + i,
// u i, v 2i), kit geometries for models 25 (shadow, tag 700), 26 (hook,
// 701) and 31 (pool, 702), one blob shadow and one blood pool of size 4096
// at z 2000, one rope (a screen segment and a two-point world line, the hook
// drawn and free-camera matrices at z 1500), a four-sample trail on the
// player's first slot, two HUD sprites, the minimap's screen fade at 64, a
// drawing (sprite 5, blend 1, depth 100), a screen-quad billboard (sprite
// 20) at z 1000 and a 2-D line; the view is identity.
morvek_core::game::Game effects_game();
// Imported equipment for the posed game's player (draw style Fixed): entry
// i (0 to 5) a model of the kit geometry tagged 800 + i at offset
// (10 i + 1, 20, -30); entries 0 to 4 of class (slot) i on body parts 0, 1,
// 2, 3, 3 (part 3 is the hidden one), entry 5 of class 4 on body part 99.
morvek_assets::weapon::Equipment kit_equipment();

// The kit's game with faces of every kind planted for the HD-pack template
// export. Pictures on the 15-bit page kExportPage (x 960, y 256), each
// word i of a picture fill + i but for its alpha texels: A (16 × 8 at u 0,
// fill 0x1000; words 16 r are 0, words 16 r + 1 have the semi-transparency
// bit: 8, 8 and 112 pixels of alpha 0, 128 and 255), B (8 × 8 at u 16, fill
// 0x2000), C (4 × 4 at u 24, fill 0x3000, used by a sprite only) and D (4 ×
// 4 at u 28, fill 0x4000). The map parts replace the kit's:
// - part 0 (offset 0), geometry 0: vertices (0,0,0) (100,0,0) (0,0,100)
//   (100,0,100) (200,0,0); faces in order: a triangle on A (corners 0 1 2,
//   uv (0,0) (15,0) (0,7), colours (128,64,255) (129,0,0) (0,0,0)); a quad
//   on A (0 1 2 3), semi-transparent on mode 2, double-sided; a quad on A
//   whose corners 0 1 4 are collinear (0 1 4 3, semi-transparent mode 1);
//   an untextured double-sided opaque triangle of colour 255; an
//   untextured semi-transparent triangle; a lit face, which ends the walk;
//   a textured triangle after it. Geometry 1: a lit face first, then a
//   textured one.
// - part 1 (offset (100, 0, 0), origin x 1000): horizontal triangles on B
//   with centres (x + 1, 0, z + 1) + origin: the first at x -30,000, z 0,
//   the second exactly 5000 from it (3000, 4000 in x, z), then x -24,000
//   to 30,000 every 6000 at z 0 and two more at z 6000, x -30,000 and
//   -24,000 (13 spaced candidates in all).
// - part 2 (offset 0): on D, a face with |n.y| just above 0.95 centred at
//   (-19,005, 329, 20,033) and one with |n.y| 0.949 at (-19,667, 111, 20,033).
// The area map, one row: a node under part 0's triangle (0..10 × 0..10,
// level 0, attributes 0x41); under part 2's steep face three nodes over
// -1900..-1890 × 1990..2010 (level 33 attributes 0x10; no level,
// attributes 0x40; level 40, attributes 0x80); under the other one
// (-1970..-1960 × 1990..2010, level 11, attributes 0x20).
// Sprite definitions: the kit's, then A's and C's pictures. Characters: the
// kit's and kind 999 "Nobody", which has no body. Spawns: one of every kind
// and a door whose hinged record does not exist.
inline constexpr uint16_t kExportPage = 15 | 0x10 | 2 << 7;
morvek_core::game::Game export_game();

}  // namespace morvek_test
