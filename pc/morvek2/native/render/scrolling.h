// The model materials that lie on a stage's scrolling textures: marked once
// per bound model set, then given the scrolls' running offsets every drawn
// frame. The scrolls themselves advance in the simulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/effects/texture.h"

namespace morvek_pc::renderer::materials {
class Materials;
}
namespace morvek_pc::visuals::models {
struct Meshes;
}

namespace morvek_pc::morvek2::native::render::scrolling {

using morvek_core::effects::texture::TextureScroll;

struct Scrolling {
    // (texture-scroll index, material-table slot), one per marked material.
    std::vector<std::pair<size_t, uint32_t>> pairs;

    // Marks the materials whose video-memory rectangle is exactly a
    // scroll's, binds the whole set again and writes the offsets.
    static Scrolling bind(visuals::models::Meshes& meshes, std::span<const TextureScroll> scrolls,
                          renderer::materials::Materials& materials);
    // Once per drawn frame: the scrolls' offsets into their materials. A
    // pair whose scroll is not in `scrolls` (a state restored with fewer)
    // is skipped.
    void update(std::span<const TextureScroll> scrolls, renderer::materials::Materials& materials) const;
};

}  // namespace morvek_pc::morvek2::native::render::scrolling
