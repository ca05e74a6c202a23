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
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/rig.h"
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
