// The pictures of the introduction and the prologue: their recorded
// front-end canvas, with the sharpened column pieces of the narration
// built on first need.
//
// Not built yet: the canvas stays empty.
#pragma once

#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/presentation/canvas.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::film {

struct Drawing {
    std::vector<std::vector<morvek_assets::frontend::Image>> pieces;  // one list per column sheet
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;

    static morvek_assets::Result<Drawing> introduction(const native::film::Introduction& introduction,
                                                       const settings::Graphics& graphics);
    static morvek_assets::Result<Drawing> prologue(const native::film::Prologue& prologue,
                                                   const settings::Graphics& graphics);
    void update_introduction(const native::film::Introduction& introduction, bool sharp_text);
    void update_prologue(const native::film::Prologue& prologue, bool sharp_text);
};

SharedFrame introduction(const native::film::Introduction& introduction,
                         const std::vector<morvek_assets::frontend::Image>* pieces,
                         const frontend::draw::SharedReplacements& artwork);
SharedFrame prologue(const native::film::Prologue& prologue, const std::vector<morvek_assets::frontend::Image>* pieces,
                     const frontend::draw::SharedReplacements& artwork);

}  // namespace morvek_pc::morvek2::native::presentation::film
