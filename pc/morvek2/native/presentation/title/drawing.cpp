/*
 * Keeps the title screen's frame and renews it when the title's revision differs from the recorded
 * one; build() returns an empty frame for the given artwork.
 */
#include "pc/morvek2/native/presentation/title/drawing.h"

namespace morvek_pc::morvek2::native::presentation::title {

morvek_assets::Result<Drawing> Drawing::create(const native::title::Title& title, const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = build(title, drawing.artwork);
    drawing.revision = title.state.revision;
    return drawing;
}

void Drawing::update(const native::title::Title& title) {
    // A test for equality, so a revision that wraps around or moves back also causes a rebuild.
    if (title.state.revision == revision) return;
    frame = build(title, artwork);
    revision = title.state.revision;
}

SharedFrame build(const native::title::Title&, const frontend::draw::SharedReplacements& artwork) {
    return empty_frame(artwork);
}

}  // namespace morvek_pc::morvek2::native::presentation::title
