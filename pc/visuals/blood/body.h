// What the cosmetic blood reads of the main game's bodies: one watched
// blood effect, whether a dead body has come to rest, and where the model
// parts it follows are now. One body part's rendered surface in world space,
// collected for placing a wound on it, is built per use, never stored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/effects/effects.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/model_set.h"

namespace morvek_core::actor {
struct Actor;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::visuals::blood::body {

struct BodyPart {
    std::vector<render_mesh::Vertex> triangles;  // three per triangle
    interpolation::Part part;
    morvek_core::math::Matrix matrix;

    bool operator==(const BodyPart&) const = default;
};

// One watched blood effect as the last update saw it, to tell a continuing
// effect from a new one.
struct Sample {
    std::array<float, 3> position{};
    uint8_t phase = 0;
    int16_t counter = 0;
    bool marked = false;  // its spot or stain is already left, or it was taken over
    int32_t parameter_a = 0;
    int32_t parameter_b = 0;
    uint8_t variant = 0;

    MORVEK_FIELDS(position, phase, counter, marked, parameter_a, parameter_b, variant)
    bool operator==(const Sample&) const = default;
};

// A place where a new blood spurt appeared this update, with the scene
// coordinate it belongs to; rebuilt every update.
struct Contact {
    std::optional<uint64_t> owner;
    std::array<float, 3> position{};

    bool operator==(const Contact&) const = default;
};

// The slot's blood effect, none for an empty slot or another kind.
std::optional<Sample> sample(const std::optional<morvek_core::effects::Effect>* slot, bool marked);
std::optional<Sample> sample(const morvek_core::effects::Effect* effect, bool marked);

std::array<float, 3> translation(const morvek_core::math::Matrix& matrix);

// A cosmetic point in game units: each coordinate truncated toward zero,
// saturating at the 32-bit range, not-a-number 0.
morvek_core::math::Vector3<int32_t> game_point(const std::array<float, 3>& p);

// The frame's presentation when it presents this actor (by its second part).
const death::blood::Presented* presentation(const morvek_core::actor::Actor& actor,
                                            const interpolation::Frame* frame);

// Whether a dead body has come to rest; the replayed actor of the frame's
// presentation follows the presentation alone.
bool corpse_ready(const morvek_core::actor::Actor& actor, const interpolation::Frame* frame);

// The key the blood layer stores a part under: an actor part's posing flag
// cleared, so a part has one key whatever the posing.
interpolation::Part normalised(interpolation::Part key);

using Transforms = std::map<interpolation::Part, morvek_core::math::Matrix>;

using StagePart = std::function<void(const interpolation::Part& key, render_mesh::Geometries geometries,
                                     const morvek_core::math::Matrix& matrix)>;

// Each moving stage object not parked out of play, then each leaf of each
// door and gate, with its model and its world matrix from the game. A table
// that disagrees with the game's lists (a restored state) is a message.
morvek_assets::Status visit_stage_parts(const morvek_core::game::Game& game, const StagePart& visit);

// The drawn surface of the victim (by root coordinate) in world space, one
// entry per drawn body part in the visitor's order: the model set's
// deformed mesh, else the plain faces. Empty when no actor has that root.
std::vector<BodyPart> collect(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                              const interpolation::Frame* frame, uint64_t victim);

// The way across the ground from the contact towards the nearest other
// living actor within 3,000 units (the lower slot on ties); zero when it
// stands at the contact, none without one.
std::optional<std::array<float, 3>> blow_direction(const morvek_core::game::Game& game,
                                                   const std::array<float, 3>& contact, uint64_t victim);

// Every wanted part (by its blood key) that is drawn, under the key it is
// drawn with, with its geometry and its world matrix now, as `transforms`
// gives them.
morvek_assets::Status visit_wanted(const morvek_core::game::Game& game, const render_mesh::ModelSet* models,
                                   const interpolation::Frame* frame, bool presented,
                                   const std::set<interpolation::Part>& wanted, const StagePart& visit);

// The world matrix now of every wanted part that is drawn: actor parts from
// the appearance visitor, moving stage objects and door or gate leaves from
// the game, the frame's matrix winning for the latter two. A table that
// disagrees with the game's lists (a restored state) is a message.
morvek_assets::Result<Transforms> transforms(const morvek_core::game::Game& game,
                                             const render_mesh::ModelSet* models,
                                             const interpolation::Frame* frame, bool presented,
                                             const std::set<interpolation::Part>& wanted);

}  // namespace morvek_pc::visuals::blood::body
