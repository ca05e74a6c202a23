// The second game's world for the actor, motion and control tests, built in
// code: shared actor resources over a Japanese registry and a small clip
// map, and the models the actors play them on.
//
//     const actor::Resources resources = morvek2_resources();
//     Actor hero = Actor::with_definition(kHumanoid, kHumanoid, humanoid_parts(), resources).value();
//     ASSERT_TRUE(hero.motion.select(kWalk, kHumanoid, resources.registry, *resources.clips).ok());
#pragma once

#include <cstdint>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/collision.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "assets/terrain.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"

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
