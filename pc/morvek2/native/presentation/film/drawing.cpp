#include "pc/morvek2/native/presentation/film/drawing.h"

namespace morvek_pc::morvek2::native::presentation::film {

morvek_assets::Result<Drawing> Drawing::introduction(const native::film::Introduction& introduction,
                                                     const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = film::introduction(introduction, nullptr, drawing.artwork);
    return drawing;
}

morvek_assets::Result<Drawing> Drawing::prologue(const native::film::Prologue& prologue, const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = film::prologue(prologue, nullptr, drawing.artwork);
    return drawing;
}

void Drawing::update_introduction(const native::film::Introduction& introduction, bool) {
    frame = film::introduction(introduction, nullptr, artwork);
}

void Drawing::update_prologue(const native::film::Prologue& prologue, bool) {
    frame = film::prologue(prologue, nullptr, artwork);
}

SharedFrame introduction(const native::film::Introduction&, const std::vector<morvek_assets::frontend::Image>*,
                         const frontend::draw::SharedReplacements& artwork) {
    return empty_frame(artwork);
}

SharedFrame prologue(const native::film::Prologue&, const std::vector<morvek_assets::frontend::Image>*,
                     const frontend::draw::SharedReplacements& artwork) {
    return empty_frame(artwork);
}

}  // namespace morvek_pc::morvek2::native::presentation::film
