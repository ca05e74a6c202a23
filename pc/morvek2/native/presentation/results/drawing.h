// The results screen's picture: its recorded front-end canvas over the grey
// backdrop of the last game picture, and the texts of the last build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/frontend/raster.h"
#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/morvek2/native/presentation/canvas.h"
#include "pc/morvek2/native/results/results.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::results {

using Backdrop = std::shared_ptr<const morvek_assets::frontend::Image>;

struct Drawing {
    std::vector<fonts::Text> texts;
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;
    Backdrop backdrop;                       // none: nothing under the sheet
    morvek_assets::frontend::Image swapped;  // the result sheet with its two button icons exchanged
    bool sharp_text = false;
    bool circle_confirm = true;

    static morvek_assets::Result<Drawing> create(const native::results::Results& results, Backdrop backdrop,
                                                 const settings::Graphics& graphics);
    // Rebuilds when a flag changed.
    void update(const native::results::Results& results, bool sharp_text, bool circle_confirm);
};

// Where the result sheet's two button icons lie.
inline constexpr IconSwap kButtonIcons{.columns = {84, 195}, .y = 204, .size = {16, 20}};

struct Built {
    SharedFrame frame;
    std::vector<fonts::Text> texts;  // empty unless `sharp_text`
};

// The screen with `sheet` as its result sheet.
Built build(const native::results::Results& results, const Backdrop& backdrop, bool sharp_text,
            const morvek_assets::frontend::Image& sheet, const frontend::draw::SharedReplacements& artwork);

// One number of the digit sheet, its characters 8 pixels apart from `x`:
// digits, "+" and "-"; anything else only takes its place. In the canvas's
// text mode each character is a font text instead.
void number(frontend::raster::Canvas& canvas, const morvek_assets::frontend::Image& digits, std::string_view text,
            int32_t x, int32_t y);

// The 320 × 240 grey still of an RGBA picture of `width` × `height` whose
// rows are `row_bytes` apart.
morvek_assets::frontend::Image grayscale(uint32_t width, uint32_t height, std::span<const uint8_t> rgba,
                                         size_t row_bytes);

}  // namespace morvek_pc::morvek2::native::presentation::results
