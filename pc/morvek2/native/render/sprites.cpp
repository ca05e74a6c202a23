#include "pc/morvek2/native/render/sprites.h"

#include <tuple>

#include "pc/renderer/materials.h"

namespace morvek_pc::morvek2::native::render::sprites {

bool ImageOrder::operator()(const Image& a, const Image& b) const {
    return std::tie(a.page, a.clut, a.uv, a.width, a.height) < std::tie(b.page, b.clut, b.uv, b.width, b.height);
}

Sprites Sprites::create(std::span<const Image>, const morvek_assets::texture::Vram&, renderer::materials::Materials&) {
    return {};
}

Status Sprites::retain(std::span<render_effects::Surface>, renderer::materials::Materials&) { return {}; }

}  // namespace morvek_pc::morvek2::native::render::sprites
