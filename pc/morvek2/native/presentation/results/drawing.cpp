#include "pc/morvek2/native/presentation/results/drawing.h"

#include <algorithm>

namespace morvek_pc::morvek2::native::presentation::results {

morvek_assets::Result<Drawing> Drawing::create(const native::results::Results&, Backdrop backdrop,
                                               const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = empty_frame(drawing.artwork);
    drawing.backdrop = std::move(backdrop);
    return drawing;
}

void Drawing::update(const native::results::Results&, bool sharp, bool confirm) {
    sharp_text = sharp;
    circle_confirm = confirm;
}

morvek_assets::frontend::Image grayscale(uint32_t width, uint32_t height, std::span<const uint8_t> rgba,
                                         size_t row_bytes) {
    morvek_assets::frontend::Image image;
    image.width = kCanvasWidth;
    image.height = kCanvasHeight;
    image.pixels.assign(size_t(kCanvasWidth) * kCanvasHeight, 0);
    const uint64_t w = width;
    const uint64_t h = height;
    const uint64_t crop_width = std::min(h * 4 / 3, w);
    const uint64_t crop_height = std::min(w * 3 / 4, h);
    const uint64_t left = (w - crop_width) / 2;
    const uint64_t top = (h - crop_height) / 2;
    for (uint64_t r = 0; r < kCanvasHeight; ++r) {
        const uint64_t row = top + r * crop_height / kCanvasHeight;
        for (uint64_t k = 0; k < kCanvasWidth; ++k) {
            const uint64_t column = left + k * crop_width / kCanvasWidth;
            const uint64_t offset = row_bytes * row + 4 * column;
            // A picture shorter than its size says reads as black there.
            if (offset + 3 > rgba.size() || offset + 3 < offset) continue;
            const uint8_t level = std::max({rgba[offset], rgba[offset + 1], rgba[offset + 2]}) / 16;
            image.pixels[r * kCanvasWidth + k] = uint16_t(level * 0x0421);
        }
    }
    return image;
}

}  // namespace morvek_pc::morvek2::native::presentation::results
