#include "pc/morvek2/native/render/scrolling.h"

#include "pc/renderer/materials.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_pc::morvek2::native::render::scrolling {

Scrolling Scrolling::bind(visuals::models::Meshes&, std::span<const TextureScroll>, renderer::materials::Materials&) {
    return {};
}

void Scrolling::update(std::span<const TextureScroll>, renderer::materials::Materials&) const {}

}  // namespace morvek_pc::morvek2::native::render::scrolling
