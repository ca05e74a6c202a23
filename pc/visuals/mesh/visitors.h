// The walks over the model parts of a running mission that every consumer
// of its geometry shares: the static stage, the actors with their carried
// and sheathed weapons, and the moving props. Each hands every part to a
// callback with its key, its disc geometry and its world matrix, always in
// the same order, so that consumers agree on keys and order.
#pragma once

#include <functional>

#include "core/actor/actor.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/model_set.h"

namespace morvek_pc::render_mesh {

using morvek_core::math::Matrix;
using visuals::interpolation::Part;

using PartCallback = std::function<void(const Part& key, Geometries geometries, const Matrix& matrix)>;
using StageCallback = std::function<void(Geometries geometries, const Matrix& matrix)>;

// The static stage: the map parts at ten times their offsets, then the
// placements that a tile mission does not move.
void visit_stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                 const StageCallback& callback);
// The same over a mission's assets before its game exists.
void visit_stage(const morvek_assets::stage::MissionAssets& assets, const morvek_core::math::Math& math,
                 const StageCallback& callback);

// One actor's visible body parts, its held items (slots 0, 1 and 4) and,
// while its weapon is put away, its sheathed weapons.
void visit_actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor, bool presented,
                 const PartCallback& callback);

// Every drawn actor: the simulation's own pose of the actors the last
// update showed, or re-posed copies of the whole roster.
void visit_character_parts(const morvek_core::game::Game& game, bool presented, const PartCallback& callback);

// The moving placements of a tile mission, then the leaves of doors and
// gates.
void visit_hinged_parts(const morvek_core::game::Game& game, const PartCallback& callback);

}  // namespace morvek_pc::render_mesh
