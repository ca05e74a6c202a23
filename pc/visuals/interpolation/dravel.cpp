// The main game's capture: the renderers' own walks over the drawn parts,
// so that every key and matrix is exactly what the renderers look up.
#include "core/game/game.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::visuals::interpolation {

Snapshot Snapshot::create(const morvek_core::game::Game& game) {
    Snapshot snapshot;
    snapshot.tick = game.tick;
    // The walks' parts, then sorted once: the later of a key repeated wins.
    Parts::Entries parts;
    const auto insert = [&](const Part& key, render_mesh::Geometries, const Matrix& matrix) {
        parts.emplace_back(key, matrix);
    };
    render_mesh::visit_character_parts(game, false, insert);
    render_mesh::visit_character_parts(game, true, insert);
    render_mesh::visit_hinged_parts(game, insert);
    snapshot.parts.take(parts);
    Roots::Entries roots;
    for (const size_t index : game.roster.live)
        if (const auto* actor = game.roster.get(index)) roots.emplace_back(actor->id, actor->position);
    snapshot.roots.take(roots);
    snapshot.view = game.view;
    snapshot.cinematic = game.cinematic.active;
    snapshot.cinematic_id = game.cinematic.sequence;
    snapshot.camera_mode = game.camera.mode;
    return snapshot;
}

void History::tick(const morvek_core::game::Game& game) { record(Snapshot::create(game)); }

void History::reset(const morvek_core::game::Game& game) { reset_to(Snapshot::create(game)); }

}  // namespace morvek_pc::visuals::interpolation
