// The per-frame meshes of everything that moves in a mission: the visible
// characters, the moving shadow casters (tile-mission objects, door and gate
// leaves, characters) and the indexed character mesh of the posing pass.
// Nothing is kept between calls; the lists belong to the caller.
#pragma once

#include <vector>

#include "core/game/game.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/mesh/model_set.h"
#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::render_mesh {

// The visible characters.
std::vector<Vertex> characters(const morvek_core::game::Game& game, const ModelSet* models);

// One character part: opaque faces with fog for display; every face without
// fog for a caster; with `translucent_only`, only the semi-transparent ones.
void append_character(std::vector<Vertex>& out, Geometries geometries, const Matrix& matrix, const ModelSet* models,
                      const Part& key, bool caster, bool translucent_only);

// Refills `out` with the moving casters: tile-mission objects and hinged
// leaves (SCENERY), then the characters. `frame` may be null.
void update_shadow_models(std::vector<Vertex>& out, const morvek_core::game::Game& game, const ModelSet* models,
                          const visuals::interpolation::Frame* frame, bool translucent_only);
std::vector<Vertex> shadow_models(const morvek_core::game::Game& game, const ModelSet* models);

// Refills `indexed` with the characters, one range per run of parts of one
// actor. `frame` may be null.
void update_indexed_characters(Indexed& indexed, const morvek_core::game::Game& game, const ModelSet* models,
                               bool presented, const visuals::interpolation::Frame* frame);

}  // namespace morvek_pc::render_mesh
