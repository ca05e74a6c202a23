#include "pc/morvek2/native/render/background.h"

#include "assets/morvek2/level.h"

namespace morvek_pc::morvek2::native::render::background {

std::vector<visuals::catalog::ModelSource> sources(const morvek_assets::morvek2::level::Level&) { return {}; }

std::vector<render_effects::Geometry> geometry(const morvek_assets::morvek2::level::background::Background&,
                                               const morvek_assets::morvek2::level::shading::Shading&,
                                               const visuals::models::Meshes&, const morvek_core::math::Matrix&,
                                               const morvek_core::math::Math&, uint64_t) {
    return {};
}

}  // namespace morvek_pc::morvek2::native::render::background
