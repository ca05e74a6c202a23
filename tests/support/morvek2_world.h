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
#include "core/morvek2/audio.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/environment/scenery.h"
#include "core/morvek2/hud.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/tutorial.h"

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

}  // namespace morvek_test
