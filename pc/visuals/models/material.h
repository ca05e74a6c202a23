// The render material of one face group: the texture identity, its shared
// image, the stage's scroll entry for its region and, for disc faces, the
// texture-memory region whose retail texels it stands for.
#pragma once

#include <optional>
#include <string>

#include "assets/texture/vram.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::models {

struct Material {
    std::string identity;
    pixels::SharedImage image;
    std::optional<morvek_assets::texture::TextureScroll> scroll;
    std::optional<catalog::Region> region;
    bool operator==(const Material&) const = default;
};

}  // namespace morvek_pc::visuals::models
