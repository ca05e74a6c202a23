#include "pc/morvek2/native/presentation/equipment/drawing.h"

namespace morvek_pc::morvek2::native::presentation::equipment {

morvek_assets::Result<Drawing> Drawing::create(const native::equipment::Selection&, const settings::Graphics&) {
    Drawing drawing;
    drawing.artwork = no_artwork();
    drawing.frame = empty_frame(drawing.artwork);
    return drawing;
}

void Drawing::update(const native::equipment::Selection&, bool sharp, bool confirm) {
    sharp_text = sharp;
    circle_confirm = confirm;
}

}  // namespace morvek_pc::morvek2::native::presentation::equipment
