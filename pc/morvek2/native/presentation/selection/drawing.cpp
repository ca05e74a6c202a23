#include "pc/morvek2/native/presentation/selection/drawing.h"

namespace morvek_pc::morvek2::native::presentation::selection {

morvek_assets::Result<Drawing> Drawing::create(const native::selection::Selection&, const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = empty_frame(drawing.artwork);
    return drawing;
}

morvek_assets::Status Drawing::update(const native::selection::Selection&, bool confirm) {
    circle_confirm = confirm;
    return {};
}

}  // namespace morvek_pc::morvek2::native::presentation::selection
