// The equipment selection's picture: its recorded front-end canvas, rebuilt
// when the screen steps or a flag changes, and the texts of the last build.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/frontend/raster.h"
#include "pc/morvek2/native/equipment/selection.h"
#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/morvek2/native/presentation/canvas.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::equipment {

// The background's Circle and Cross icons, exchanged while Cross confirms.
inline constexpr IconSwap kButtonIcons{.columns = {7, 55}, .y = 197, .size = {16, 16}};

struct Drawing {
    std::vector<fonts::Text> texts;
    morvek_assets::frontend::Image swapped;  // the background with the two button icons exchanged
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;
    uint32_t steps = 0;  // the screen's step counter at the last build
    bool sharp_text = false;
    bool circle_confirm = true;

    // The artwork of the screen's pictures and the exchanged background,
    // built once from the disc's own pictures.
    static morvek_assets::Result<Drawing> create(const native::equipment::Selection& equipment,
                                                 const settings::Graphics& graphics);
    // Rebuilds when the screen stepped or a flag changed.
    void update(const native::equipment::Selection& equipment, bool sharp_text, bool circle_confirm);
};

struct Built {
    SharedFrame frame;
    std::vector<fonts::Text> texts;
};

// Steps 1 to 8 of a build into `canvas`, recording or painting; the
// canvas's text mode decides how numbers are drawn.
void draw(const native::equipment::Selection& equipment, frontend::raster::Canvas& canvas, bool sharp_text,
          const morvek_assets::frontend::Image& background);
// The frame over `background`; counts and capacity as font text when
// `sharp_text`.
Built build(const native::equipment::Selection& equipment, bool sharp_text,
            const morvek_assets::frontend::Image& background, const frontend::draw::SharedReplacements& artwork);
// The count right-aligned on x from the small digits, or in the canvas's
// text mode as one run of font text.
void quantity(frontend::raster::Canvas& canvas, const morvek_assets::frontend::Image& digits, uint32_t count,
              float x, float y);

}  // namespace morvek_pc::morvek2::native::presentation::equipment
