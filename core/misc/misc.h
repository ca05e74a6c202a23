// The stage props of a mission: burning props, smoke vents, doors, gates,
// snowfall, lamp sprites, sprite fires and ambient sounds, placed from the
// stage's environmental records. Once per update every prop near the camera
// turns into effects, sounds, sprite records, collision bodies (doors and
// gates) and the leaf frames of doors and gates for the renderers.
//
// Props far from the camera sleep; the activation pass runs only on every
// tenth update, as on the console, so a prop wakes up to nine updates late.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/misc/misc.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/context.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "core/scene.h"

namespace morvek_core::misc {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::misc::Kind;
using morvek_assets::stage::MissionAssets;
using math::Matrix;
using math::Vector3;

// The console's table holds 200 props.
inline constexpr size_t kMaxObjects = 200;

// The scene models of a door's or gate's two leaves, none where its row
// names no model.
using Leaves = std::array<std::optional<size_t>, 2>;
// A leaf drawn this update: its environment model and world frame.
using Hinge = std::pair<size_t, Matrix>;

// The world of the update, as actors get it: the props use the mission's
// stage lists and object models, the math, the terrain cursor, the
// generator, the effect table, the scene, the collision set, the camera's
// view, eye and look-at point, and the packet count.
using World = actor::Context;

struct Object {
    Vector3<int32_t> position{};
    Kind kind;
    bool dormant = true;  // far from the camera: does nothing
    // Doors and gates: 0 at rest, 1 swinging, 2 open (gates); others: 0
    // active, anything else silences the prop.
    uint8_t state = 0;
    // Bursting fire: updates to the next flare; ambient sound: the update
    // count at which it is next due.
    int32_t timer = 0;
    std::optional<size_t> node;  // doors and gates: the scene model of the door
    int16_t angle = 0;           // doors and gates: the swing, 4096 to a turn
    int16_t speed = 0;           // doors: the swing per update, +64 or -64

    MORVEK_FIELDS(position, kind, dormant, state, timer, node, angle, speed)
    bool operator==(const Object&) const = default;

    // One update of a door or gate: its swing, then its leaves drawn.
    Status hinged(World& world, const Leaves& leaves, std::vector<Hinge>& hinges);
    // The frames of the two leaves relative to the door, from the swing and
    // the row's hinge distance; the renderers build the leaves the same way.
    std::array<Matrix, 2> hinged_matrices(const morvek_assets::misc::Hinged& row, const math::Math& math) const;
};

struct Misc {
    std::vector<Object> objects;
    std::vector<Hinge> hinges;                // this update's drawn leaves
    std::vector<effects::Drawing> drawings;   // this update's lamp and fire sprites
    std::vector<Leaves> door_leaves;          // per row of the stage's door list
    std::vector<Leaves> gate_leaves;          // per row of the stage's gate list
    std::vector<size_t> lamp_nodes;           // per row of the stage's lamp list

    MORVEK_FIELDS(objects, hinges, drawings, door_leaves, gate_leaves, lamp_nodes)
    bool operator==(const Misc&) const = default;
    // The advance indexes the leaf and lamp lists by the props' rows and
    // treats doors and gates by their node: a stored table must agree.
    Status validate() const;

    // An empty table with the scene models of every door and gate leaf and
    // every lamp of the stage.
    static Misc make(const morvek_assets::misc::Misc& stage, scene::Scene& scene);
    // One prop from a spawn record, or a texture scroll in the effect
    // table; nothing past the 200th prop.
    void spawn(const morvek_assets::misc::Spawn& record, World& world);
    // One update of every awake prop; `full` false leaves doors and gates
    // out. The first error ends it.
    Status advance(int32_t update, World& world, bool full);
    Status step(int32_t update, World& world) { return advance(update, world, true); }
    Status step_ambient(int32_t update, World& world) { return advance(update, world, false); }

private:
    Status activate(World& world, bool full);
};
MORVEK_CODEC_COMPILED(Misc)

}  // namespace morvek_core::misc
