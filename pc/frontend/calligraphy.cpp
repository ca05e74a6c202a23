/*
 * Cuts an image into 16-column strips, enlarges each four times with a Lanczos filter and passes
 * every resulting pixel through a contrast curve that leaves faint ones transparent.
 */
#include "pc/frontend/calligraphy.h"

#include <algorithm>
#include <cmath>

#include "pc/visuals/texture_recipe/resize.h"

namespace morvek_pc::frontend::calligraphy {

namespace {

constexpr size_t kStrip = 16;
constexpr uint32_t kScale = 4;

uint16_t sharpened(uint8_t red) {
    // Red up to 20 gives 0 and from 180 gives 1, with a smooth curve between: 100 gives 0.5, then
    // 15.5, rounded to level 16.
    const double c = std::clamp((double(red) - 20.0) / 160.0, 0.0, 1.0);
    const double s = c * c * (3.0 - 2.0 * c);
    const auto level = uint16_t(std::lround(31.0 * s));  // halves away from zero
    // Level 0 must stay the all-zero word, without the top bit, to be transparent.
    return level == 0 ? 0 : uint16_t(level | level << 5 | level << 10 | 0x8000);
}

}  // namespace

std::vector<morvek_assets::frontend::Image> sharpen(const morvek_assets::frontend::Image& image) {
    namespace recipe = visuals::texture_recipe;
    std::vector<morvek_assets::frontend::Image> strips;
    // Too few pixels for the stated size gives no strips.
    if (image.pixels.size() < image.width * image.height) return strips;
    for (size_t x0 = 0; x0 < image.width; x0 += kStrip) {
        // The last strip may be narrower: 40 columns give 16, 16 and 8.
        const size_t w = std::min(kStrip, image.width - x0);
        visuals::pixels::Image grey;
        grey.width = uint32_t(w);
        grey.height = uint32_t(image.height);
        grey.pixels.reserve(w * image.height * 4);
        for (size_t y = 0; y < image.height; ++y)
            for (size_t x = x0; x < x0 + w; ++x) {
                // Widens five bits to eight: 31 becomes 255, 16 becomes 131.
                const auto level = uint8_t((image.pixels[y * image.width + x] & 0x1F) * 255 / 31);
                grey.pixels.insert(grey.pixels.end(), {level, level, level, 255});
            }
        if (image.height == 0) {
            strips.push_back(*morvek_assets::frontend::Image::from_pixels(w * kScale, 0, {}));
            continue;
        }
        const auto big =
            recipe::resize::resize(grey, {grey.width * kScale, grey.height * kScale}, recipe::Filter::lanczos);
        std::vector<uint16_t> words(size_t(big.width) * big.height);
        // Four bytes per pixel; the first is enough because the strip is grey.
        for (size_t i = 0; i < words.size(); ++i) words[i] = sharpened(big.pixels[4 * i]);
        strips.push_back(*morvek_assets::frontend::Image::from_pixels(big.width, big.height, std::move(words)));
    }
    return strips;
}

}  // namespace morvek_pc::frontend::calligraphy
