// The drawing of the campaign's current content, held by the window next to
// the playback and replaced when the content changes.
//
// Not built yet: the front-end screens have no drawing of their own here;
// every content other than gameplay and a 3-D cutscene holds `Screen`.
#pragma once

#include <cstdint>
#include <variant>

#include "pc/morvek2/native/render/drawing.h"
#include "pc/morvek2/native/render/story.h"

namespace morvek_pc::morvek2::native::presentation {

struct Screen {
    bool operator==(const Screen&) const = default;
};

struct ContentDrawing {
    std::variant<Screen, render::Drawing, render::story::Drawing> drawing;

    bool operator==(const ContentDrawing&) const = default;

    // The blend factor of a gameplay or cutscene drawing; none for others.
    float* blend();
};

}  // namespace morvek_pc::morvek2::native::presentation
