// The mission and character selection's picture: its recorded front-end
// canvas and the texts of the last build.
//
// Not built yet: the canvas stays empty and holds no texts.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/result.h"
#include "pc/fonts/text.h"
#include "pc/morvek2/native/presentation/canvas.h"
#include "pc/morvek2/native/selection/selection.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::selection {

struct Drawing {
    std::vector<fonts::Text> texts;
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;
    uint32_t steps = 0;  // the screen's step counter at the last build
    bool circle_confirm = true;

    static morvek_assets::Result<Drawing> create(const native::selection::Selection& selection,
                                                 const settings::Graphics& graphics);
    // Rebuilds when the screen stepped or the confirm button changed.
    morvek_assets::Status update(const native::selection::Selection& selection, bool circle_confirm);
};

}  // namespace morvek_pc::morvek2::native::presentation::selection
