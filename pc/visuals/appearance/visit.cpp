#include "pc/visuals/appearance/visit.h"

namespace morvek_pc::visuals::appearance {

void visit_parts_filtered(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                          const interpolation::Frame* frame, const Filter& filter,
                          const render_mesh::PartCallback& visitor) {
    // Without the appearance library's bodies, casts and equipment the walk
    // is the roster pass alone.
    (void)models;
    render_mesh::visit_character_parts(
        game, presented, [&](const interpolation::Part& key, render_mesh::Geometries geometries,
                             const interpolation::Matrix& matrix) {
            if (filter && !filter(key)) return;
            visitor(key, geometries, interpolation::Frame::transform(frame, key, matrix));
        });
}

void visit_parts(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                 const interpolation::Frame* frame, const render_mesh::PartCallback& visitor) {
    visit_parts_filtered(game, presented, models, frame, nullptr, visitor);
}

}  // namespace morvek_pc::visuals::appearance
