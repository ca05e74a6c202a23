// The equipment selection's picture: its recorded front-end canvas and the
// texts of the last build.
//
// Not built yet: the canvas stays empty and holds no texts.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/morvek2/native/equipment/selection.h"
#include "pc/morvek2/native/presentation/canvas.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::equipment {

struct Drawing {
    std::vector<fonts::Text> texts;
    morvek_assets::frontend::Image swapped;  // the background with the two button icons exchanged
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;
    uint32_t steps = 0;  // the screen's step counter at the last build
    bool sharp_text = false;
    bool circle_confirm = true;

    static morvek_assets::Result<Drawing> create(const native::equipment::Selection& equipment,
                                                 const settings::Graphics& graphics);
    // Rebuilds when the screen stepped or a flag changed.
    void update(const native::equipment::Selection& equipment, bool sharp_text, bool circle_confirm);
};

}  // namespace morvek_pc::morvek2::native::presentation::equipment
