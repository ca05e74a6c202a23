// The title screen's picture: the recorded front-end canvas of the title,
// rebuilt when the title's revision changes.
//
// Not built yet: the canvas stays empty.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/result.h"
#include "pc/frontend/draw.h"
#include "pc/morvek2/native/presentation/canvas.h"
#include "pc/morvek2/native/title/title.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::title {

struct Drawing {
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;  // the HD artwork the frame was built with
    uint32_t revision = 0;                       // the title's, when `frame` was built

    static morvek_assets::Result<Drawing> create(const native::title::Title& title,
                                                 const settings::Graphics& graphics);
    // Rebuilds the frame when the title's revision moved.
    void update(const native::title::Title& title);
};

// The title's canvas with the artwork attached.
SharedFrame build(const native::title::Title& title, const frontend::draw::SharedReplacements& artwork);

}  // namespace morvek_pc::morvek2::native::presentation::title
