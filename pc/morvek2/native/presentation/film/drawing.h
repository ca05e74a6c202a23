// The pictures of the introduction and the prologue: their recorded
// front-end canvas, with the sharpened column pieces built on first need
// and kept for the drawing's life.
#pragma once

#include <array>
#include <vector>

#include "assets/frontend/image.h"
#include "assets/result.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/presentation/canvas.h"

struct ImGuiContext;

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::presentation::film {

using Pieces = std::vector<morvek_assets::frontend::Image>;

struct Drawing {
    std::vector<Pieces> pieces;  // one list per column sheet
    SharedFrame frame;
    frontend::draw::SharedReplacements artwork;

    static morvek_assets::Result<Drawing> introduction(const native::film::Introduction& introduction,
                                                       const settings::Graphics& graphics);
    static morvek_assets::Result<Drawing> prologue(const native::film::Prologue& prologue,
                                                   const settings::Graphics& graphics);
    void update_introduction(const native::film::Introduction& introduction, bool sharp_text);
    void update_prologue(const native::film::Prologue& prologue, bool sharp_text);
};

// The canvas with the columns from `pieces` when given, else from the
// column sheets' strips.
SharedFrame introduction(const native::film::Introduction& introduction, const Pieces* pieces,
                         const frontend::draw::SharedReplacements& artwork);
SharedFrame prologue(const native::film::Prologue& prologue, const std::vector<Pieces>* pieces,
                     const frontend::draw::SharedReplacements& artwork);

// The canvas's rectangle (left, top, right, bottom) on the GUI's screen.
std::array<float, 4> rect(ImGuiContext& context);

}  // namespace morvek_pc::morvek2::native::presentation::film
