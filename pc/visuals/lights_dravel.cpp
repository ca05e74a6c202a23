// The main game's lamps: built from the loaded stage, asked once per frame.
#include "core/game/game.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/mesh/visitors.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::lights {

// Starts from what create makes of the lamp models and rules, then adds one source for each stage
// part that source() recognises as a lamp. The stage is visited only here, so these sources keep
// the poses they had at build time.
Emitters Emitters::build(const morvek_core::game::Game& game, const pack::Pack& pack, bool asset_pack) {
    const auto models = catalog::models(game.assets);
    Emitters out = create(game.assets.vram, models, rules(pack.lights, asset_pack));
    // With no lamp geometry nothing could match, so the stage walk is skipped.
    if (out.by_geometry.empty()) return out;
    const render_mesh::StageCallback placed = [&](render_mesh::Geometries geometry,
                                                  const morvek_core::math::Matrix& matrix) {
        if (auto lamp = out.source(geometry, matrix)) out.stage_sources.push_back(std::move(*lamp));
    };
    render_mesh::visit_stage(game, game.math, placed);
    return out;
}

std::vector<lighting::Source> Emitters::sources_presented(const morvek_core::game::Game& game,
                                                          const interpolation::Frame* presented) const {
    // A copy, because this const method must leave the stage lamps as they are for the next frame;
    // carried lamps are appended after them.
    std::vector<lighting::Source> out = stage_sources;
    // Without a lamp model no part can carry one: the walks, which re-pose
    // the whole roster, are left out.
    if (by_geometry.empty()) return out;
    const render_mesh::PartCallback carried = [&](const interpolation::Part& key, render_mesh::Geometries geometry,
                                                  const morvek_core::math::Matrix& matrix) {
        if (auto lamp = source(key, geometry, matrix, presented)) out.push_back(std::move(*lamp));
    };
    // Passing true walks the live roster instead of visible_actors, so an actor missing from that
    // list can still supply a lamp.
    render_mesh::visit_character_parts(game, true, carried);
    render_mesh::visit_hinged_parts(game, carried);
    return out;
}

std::vector<lighting::Source> Emitters::sources(const morvek_core::game::Game& game) const {
    // Only the frame is absent: the character part keys are still made with presented set.
    return sources_presented(game, nullptr);
}

}  // namespace morvek_pc::visuals::lights
