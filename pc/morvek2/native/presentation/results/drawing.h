// The results screen's picture: its recorded front-end canvas over the grey
// backdrop of the last game picture, and the texts of the last build.
//
// Not built yet: the canvas stays empty and holds no texts; the backdrop is
// kept as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/fonts/text.h"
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

// The 320 × 240 grey still of an RGBA picture of `width` × `height` whose
// rows are `row_bytes` apart.
morvek_assets::frontend::Image grayscale(uint32_t width, uint32_t height, std::span<const uint8_t> rgba,
                                         size_t row_bytes);

}  // namespace morvek_pc::morvek2::native::presentation::results
