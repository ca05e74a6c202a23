#include "pc/visuals/models/models.h"

namespace morvek_pc::visuals::models {

// Refined and replaced meshes are not built in this build: the set stays
// empty, and the disc's own faces are drawn.
Result<Models> Models::build(const morvek_assets::stage::MissionAssets&, const pack::Pack&, const settings::Graphics&) {
    return Models{};
}

Result<Models> Models::with_player(Models models, const morvek_core::game::Game&, const std::string&,
                                   const pack::Pack&, const pack::Pack&, const settings::Graphics&,
                                   const appearance::library::Library*) {
    return models;
}

void Models::bind(const Bind&) {}

bool Models::visit_deformed(render_mesh::Geometries, const morvek_core::math::Matrix&, bool, uint32_t, bool,
                            std::vector<render_mesh::Vertex>&) const {
    return false;
}

bool Models::visit_part(const interpolation::Part&, render_mesh::Geometries, const morvek_core::math::Matrix&, bool,
                        uint32_t, bool, std::vector<render_mesh::Vertex>&) const {
    return false;
}

bool Models::append_indexed(const interpolation::Part&, render_mesh::Geometries, const morvek_core::math::Matrix&,
                            render_mesh::Indexed&) const {
    return false;
}

std::shared_ptr<const posing::Token> Models::skinning_source() const { return nullptr; }

}  // namespace morvek_pc::visuals::models
