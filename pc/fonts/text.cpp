/*
 * Moves a text run through a HUD layout and multiplies its size and width limit by the layout's
 * scale.
 */
#include "pc/fonts/text.h"

namespace morvek_pc::fonts {

Text placed(Text text, const render_effects::HudLayout& layout) {
    const auto [x, y] = layout.place({text.x, text.y}, {text.x, text.y});
    text.x = x;
    text.y = y;
    text.size *= layout.scale();
    text.max_width *= layout.scale();
    return text;
}

}  // namespace morvek_pc::fonts
