/*
 * Turns posed character parts, and for shadows the hinged parts too, into vertex lists or one
 * indexed mesh. Each function runs a part visitor whose callback receives a key, geometries and a
 * matrix, offers the part to the model set, and converts the disc faces when the set declines. The
 * output lists are the only state shared between callbacks, so the order of visits fixes the order
 * of vertices and ranges.
 */
#include "pc/visuals/mesh/characters.h"

#include <optional>

#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::render_mesh {

namespace {

using morvek_assets::model::Face;
using morvek_core::game::Game;
using visuals::interpolation::Frame;

}  // namespace

void append_character(std::vector<Vertex>& out, Geometries geometries, const Matrix& matrix, const ModelSet* models,
                      const Part& key, bool caster, bool translucent_only) {
    const bool fog = !caster;
    const uint32_t required = translucent_only ? TRANSLUCENT : 0;
    // A true answer means the part is already in the list; going on would draw it twice.
    if (models && models->visit_part(key, geometries, matrix, fog, required, caster, out)) return;
    for (const auto& geometry : geometries)
        for (const Face& face : draw_tmd_faces(geometry)) {
            // translucent_only outranks caster: with both set, only translucent faces pass. With
            // caster alone every face passes, and with neither only the opaque ones.
            const bool drawn = translucent_only ? face.translucent : caster || !face.translucent;
            if (drawn) append_face(out, geometry, face, matrix, fog);
        }
}

std::vector<Vertex> characters(const Game& game, const ModelSet* models) {
    // The disc faces' vertices first, so that the new list is allocated once.
    size_t expected = 0;
    // Takes the same arguments as the drawing pass below, so both see the same parts. Two quads
    // and a triangle count as 6 + 6 + 3 = 15 vertices. The sum is only a reservation: degenerate
    // faces add nothing and a model set's mesh may differ in size.
    visuals::appearance::visit_parts(game, false, models, nullptr, [&](const Part&, Geometries geometries, const Matrix&) {
        for (const auto& geometry : geometries)
            for (const Face& face : draw_tmd_faces(geometry))
                if (!face.translucent) expected += face.corners.size() == 4 ? 6 : 3;
    });
    std::vector<Vertex> out;
    out.reserve(expected);
    visuals::appearance::visit_parts(game, false, models, nullptr,
                                     [&](const Part& key, Geometries geometries, const Matrix& matrix) {
                                         append_character(out, geometries, matrix, models, key, false, false);
                                     });
    return out;
}

void update_shadow_models(std::vector<Vertex>& out, const Game& game, const ModelSet* models, const Frame* frame,
                          bool translucent_only) {
    out.clear();
    visit_hinged_parts(game, [&](const Part& key, Geometries geometries, const Matrix& matrix) {
        // The frame is applied here by hand, since visit_hinged_parts takes none, whereas
        // visit_parts below is handed the frame itself.
        append_caster(out, geometries, Frame::transform(frame, key, matrix), models);
    });
    // Must run before the characters are appended, because it marks everything in the list so far.
    for (Vertex& v : out) v.flags |= SCENERY;
    visuals::appearance::visit_parts(game, true, models, frame,
                                     [&](const Part& key, Geometries geometries, const Matrix& matrix) {
                                         append_character(out, geometries, matrix, models, key, true,
                                                          translucent_only);
                                     });
}

std::vector<Vertex> shadow_models(const Game& game, const ModelSet* models) {
    std::vector<Vertex> out;
    update_shadow_models(out, game, models, nullptr, false);
    return out;
}

void update_indexed_characters(Indexed& indexed, const Game& game, const ModelSet* models, bool presented,
                               const Frame* frame) {
    indexed.clear(models ? models->skinning_source() : nullptr);
    // Whether the last range belongs to an actor, and which.
    std::optional<size_t> last_owner;
    visuals::appearance::visit_parts(
        game, presented, models, frame, [&](const Part& key, Geometries geometries, const Matrix& matrix) {
            const size_t first_vertex = indexed.vertices.size();
            const size_t first_index = indexed.indices.size();
            // The fallback passes a null model set, which leads straight to the disc faces. Those
            // vertices are unshared, so each index is simply its vertex's own position, counted
            // from the start of the whole mesh.
            if (!models || !models->append_indexed(key, geometries, matrix, indexed)) {
                append_character(indexed.vertices, geometries, matrix, nullptr, key, false, false);
                for (size_t i = first_vertex; i < indexed.vertices.size(); ++i) indexed.indices.push_back(uint32_t(i));
            }
            // A part that added no indices makes no range and leaves last_owner alone, so parts of
            // one actor on either side of it still join.
            if (indexed.indices.size() == first_index) return;
            const std::optional<size_t> owner = visuals::interpolation::owner(key);
            // The test of owner itself matters: two parts without an owner compare equal, yet each
            // must get its own range. For one actor, a quad and then a triangle from disc faces
            // give {0, 6, 0, 6}, extended to {0, 9, 0, 9}.
            if (owner && last_owner == owner && !indexed.ranges.empty()) {
                indexed.ranges.back().end_vertex = indexed.vertices.size();
                indexed.ranges.back().end_index = uint32_t(indexed.indices.size());
            } else {
                indexed.ranges.push_back({first_vertex, indexed.vertices.size(), uint32_t(first_index),
                                          uint32_t(indexed.indices.size())});
            }
            last_owner = owner;
        });
}

}  // namespace morvek_pc::render_mesh
