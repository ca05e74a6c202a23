/*
 * Counts the caption's sprites by line from the cinematic's laid-out text, or as one sprite when
 * the caption is an image.
 */
#include "pc/render_effects/dravel_state.h"

#include <algorithm>

namespace morvek_pc::render_effects::dravel_state {

namespace {

constexpr uint8_t kLineFeed = 10;

}  // namespace

uint8_t CaptionLines::total() const {
    uint8_t k = 0;
    for (size_t i = 0; i < std::min<size_t>(count, kCounted); ++i) k = uint8_t(k + glyphs[i]);
    return k;
}

CaptionLines caption_glyphs(const Game& game) {
    const auto& c = game.cinematic;
    CaptionLines out;
    if (c.caption_image) {
        out.count = 1;
        out.glyphs[0] = 1;
        return out;
    }
    if (c.laid_text.empty()) return out;
    size_t line = 0;
    for (const uint8_t b : c.laid_text) {
        if (b == kLineFeed) {
            ++line;
            continue;
        }
        if (line < CaptionLines::kCounted) out.glyphs[line] = uint8_t(out.glyphs[line] + 1);
    }
    // The bytes 65, 66, 10, 67 give 2 lines with 2 and 1 sprites. Lines past the sixth raise the
    // count but have no glyph entry, and a trailing line feed counts as an empty line.
    out.count = uint8_t(std::min<size_t>(line + 1, 255));
    return out;
}

}  // namespace morvek_pc::render_effects::dravel_state
