#include "pc/morvek2/native/render/story/overlay.h"

namespace morvek_pc::morvek2::native::render::story::overlay {

render_effects::Surface& rectangle(std::vector<render_effects::Surface>& surfaces, std::array<float, 2>,
                                   std::array<float, 2>, float depth, std::array<float, 3>, uint8_t blend, bool) {
    return surfaces.emplace_back(render_effects::Surface{{}, depth, blend});
}

render_effects::Surface& image(std::vector<render_effects::Surface>& surfaces, renderer::Renderer&,
                               const morvek_assets::morvek2::story::resources::Picture&, const std::string&,
                               std::array<float, 2> centre, float, int16_t, float depth) {
    return rectangle(surfaces, centre, {}, depth, {}, 0, false);
}

std::vector<fonts::Text> append(std::vector<render_effects::Surface>&,
                                const morvek_assets::morvek2::story::resources::Resources&,
                                const morvek_core::morvek2::story::presentation::PresentationFrame&,
                                renderer::Renderer&, uint16_t) {
    return {};
}

}  // namespace morvek_pc::morvek2::native::render::story::overlay
