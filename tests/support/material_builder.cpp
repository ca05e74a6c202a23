/*
 * Builds small pictures, scroll records and materials whose contents follow from the arguments, so
 * a test can work out any texel it expects.
 */
#include "tests/support/material_builder.h"

#include <memory>

namespace morvek_test {

morvek_pc::visuals::pixels::Image image(uint32_t width, uint32_t height, Alpha alpha, uint8_t seed) {
    morvek_pc::visuals::pixels::Image out{width, height, {}};
    out.pixels.reserve(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            Alpha a = alpha;
            // Three columns are needed to show all three kinds; a picture two wide has no hole.
            if (alpha == Alpha::Mixed) a = x % 3 == 0 ? Alpha::Opaque : x % 3 == 1 ? Alpha::Semi : Alpha::Hole;
            const uint8_t value = a == Alpha::Opaque ? 255 : a == Alpha::Semi ? 128 : 0;
            // The casts wrap at 256: with seed 0, column 16 has red 0 again, like column 0, and
            // differs from it only in blue.
            out.pixels.insert(out.pixels.end(), {uint8_t(16 * x + seed), uint8_t(16 * y), uint8_t(x + y), value});
        }
    }
    return out;
}

morvek_assets::texture::TextureScroll scroll(std::array<int16_t, 2> step, uint32_t start,
                                             std::array<uint16_t, 2> wrap) {
    morvek_assets::texture::TextureScroll s;
    s.speed = step;
    s.start = start;
    // The wrap size travels as the size of the scroll's image.
    s.image.width = wrap[0];
    s.image.height = wrap[1];
    return s;
}

morvek_pc::visuals::models::Material own_material(std::string identity, morvek_pc::visuals::pixels::Image picture,
                                                  std::optional<morvek_assets::texture::TextureScroll> scrolling) {
    // The picture is moved into shared, read-only storage, so copies of the material point to the
    // same pixels.
    return {std::move(identity), std::make_shared<const morvek_pc::visuals::pixels::Image>(std::move(picture)),
            std::move(scrolling), std::nullopt};
}

}  // namespace morvek_test
