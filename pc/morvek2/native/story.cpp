#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::story {

morvek_assets::Status Story::step(bool) {
    return {};
}

morvek_assets::Status Story::interpolate(bool) {
    return {};
}

std::map<int16_t, const morvek_assets::texture::Vram*> Story::textures() const {
    std::map<int16_t, const morvek_assets::texture::Vram*> images;
    for (const auto& [id, model] : resources.models) images.emplace(id, &model.vram);
    return images;
}

morvek_assets::Result<std::optional<std::vector<morvek_core::math::Matrix>>> Story::matrices(size_t) const {
    return std::optional<std::vector<morvek_core::math::Matrix>>{};
}

}  // namespace morvek_pc::morvek2::native::story
