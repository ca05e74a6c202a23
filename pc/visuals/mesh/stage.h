// Disc model faces as render triangles, and the two static stage meshes of
// a mission: the visible one and the shadow-casting one. Each part is first
// offered to the model set, which may draw a refined mesh in its place.
#pragma once

#include <span>
#include <vector>

#include "assets/model/model.h"
#include "core/game/game.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/mesh/model_set.h"

namespace morvek_pc::render_mesh {

// The triangles of one face, transformed exactly in integers: (0, 1, 2)
// and for a quad (1, 3, 2) too; nothing when corners 0, 1 and 2 span no
// area. `fog` is set for display, clear for shadow casters.
void append_face(std::vector<Vertex>& out, const morvek_assets::model::Geometry& geometry,
                 const morvek_assets::model::Face& face, const morvek_core::math::Matrix& matrix, bool fog);

// The faces the console draws: those before the first lit face.
std::span<const morvek_assets::model::Face> draw_tmd_faces(const morvek_assets::model::Geometry& geometry);

// The visible form: opaque faces with fog. `models` may be null.
void append_geometry(std::vector<Vertex>& out, Geometries geometries, const morvek_core::math::Matrix& matrix,
                     const ModelSet* models);
// The shadow-casting form: every drawn face, without fog.
void append_caster(std::vector<Vertex>& out, Geometries geometries, const morvek_core::math::Matrix& matrix,
                   const ModelSet* models);

// The static stage meshes, SCENERY on every vertex.
std::vector<Vertex> stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                          const ModelSet* models);
// The visible one of a mission's assets before its game exists.
std::vector<Vertex> stage(const morvek_assets::stage::MissionAssets& assets, const morvek_core::math::Math& math,
                          const ModelSet* models);
std::vector<Vertex> shadow_stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                                 const ModelSet* models);

}  // namespace morvek_pc::render_mesh
