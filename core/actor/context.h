// The two records every actor operation is given: the world of the update
// (mission assets, math, terrain cursor, generator, effects, scene, collision
// table, camera and drawing record) and what the game adds for an update that
// can act on other actors. Both borrow; the game builds them per update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/executable_tables.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/actor/combat.h"
#include "core/ai/intelligence.h"
#include "core/camera/camera.h"
#include "core/collision.h"
#include "core/drawing.h"
#include "core/effects/effects.h"
#include "core/game/setup.h"
#include "core/items/items.h"
#include "core/math/math.h"
#include "core/motion/pose_memo.h"
#include "core/random.h"
#include "core/roster/roster.h"
#include "core/scene.h"
#include "core/terrain.h"
#include "core/terrain_cache.h"

namespace morvek_core::actor {

using morvek_assets::Status;
using morvek_assets::executable::BodyTables;
using morvek_assets::stage::MissionAssets;

struct Context {
    MissionAssets& assets;
    const math::Math& math;
    const BodyTables& directions;  // the 16 slope steps and wall angles
    terrain::Cursor& terrain;
    random::Random& random;
    effects::Effects& effects;
    scene::Scene& scene;
    collision::Collision& collision;
    camera::Camera& camera;
    drawing::Drawing& view;
    // Where given, the clip samples remembered across updates; none: every
    // pose is sampled afresh, with the same result.
    motion::PoseMemo* poses = nullptr;
    // Where given, the contact probes remembered across updates; none:
    // every probe searches, with the same result.
    terrain::ProbeMemo* probes = nullptr;

    // Exchanges the mission's terrain with the alternative map, which must
    // hold nodes; on a message both maps and the cursor stay as they were.
    Status swap_orvan_terrain();
};

// The walking mode byte of the player's optional walking clip.
inline constexpr uint8_t kWalkingOff = 2;
// The HUD entry of the bandage.
inline constexpr size_t kBandageEntry = 26;
inline constexpr uint8_t kNoItem = 255;

struct ActionContext {
    std::optional<size_t> walking_clip;  // the player's walking clip
    uint8_t walking_mode = kWalkingOff;  // 2 off; bit 0 walking requested this update
    size_t player = 0;                   // the player's roster index
    items::Items& items;
    roster::Roster& roster;
    ai::Intelligence& intelligence;
    game::setup::Statistics& statistics;
    combat::Combat& combat;
    uint32_t clock = 0;              // the game's update counter
    uint8_t selected_item = kNoItem;  // the player's selected item kind
    bool bandage_selected = false;   // the HUD's item cursor stands on the bandage

    // Queues a voice of `source` heard by the player; `actor` is the actor
    // running this update, which the roster does not hold meanwhile. "Actor
    // no longer exists" when the source or the player is in no slot.
    Status voice(const Actor& actor, const camera::Camera& camera, size_t source, int16_t number);
};

}  // namespace morvek_core::actor
