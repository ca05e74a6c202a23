// The texels a vegetation pass reads of a material: its image and its
// rectangle in the texture page. An image whose pixel data is shorter than
// its width × height texels, or that is empty, counts as having none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::vegetation {

struct Texture {
    const pixels::Image* image = nullptr;  // null without usable texels
    std::array<float, 2> origin{0, 0};     // the rectangle; (0, 0) and (1, 1) without one
    std::array<float, 2> size{1, 1};

    static Texture of(const models::Material& material) {
        Texture t;
        const auto* image = material.image.get();
        if (image && image->width != 0 && image->height != 0 &&
            image->pixels.size() / 4 / image->width >= image->height)
            t.image = image;
        if (material.region) {
            t.origin = {float(material.region->u), float(material.region->v)};
            t.size = {float(material.region->width), float(material.region->height)};
        }
        return t;
    }
    // The RGBA bytes of texel (column, row) of a usable image.
    const uint8_t* texel(uint32_t column, uint32_t row) const {
        return image->pixels.data() + (size_t(row) * image->width + column) * 4;
    }
};

}  // namespace morvek_pc::visuals::vegetation
