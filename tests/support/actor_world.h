// The shared world of the actor, item and effect tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/misc/misc.h"
#include "assets/stage/mission_assets.h"
#include "assets/terrain.h"
#include "core/actor/actor.h"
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

    // The props' view of this world.
    morvek_core::misc::World prop_world();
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

// One effect of every kind, in kind order, each field set to a value of its own.
std::vector<morvek_core::effects::Effect> every_kind();
// One graphic of every variant, in variant order.
std::vector<morvek_core::effects::Graphic> every_graphic();

}  // namespace morvek_test
