#include "core/effects/texture.h"

#include "assets/format.h"
#include "core/effects/effects.h"

namespace morvek_core::effects {

using morvek_assets::fail;
using morvek_assets::format;

Status texture::TextureScroll::validate() const {
    const uint32_t x = texture[0], y = texture[1], width = texture[2], height = texture[3];
    if (width == 0 || height == 0) return fail("Scrolling texture has a zero width or height");
    if (x + width > kVramWidth || y + height > kVramHeight)
        return fail(format("Scrolling texture {}x{} at ({}, {}) lies outside video memory", width, height, x, y));
    // The step copies from anywhere in the 2 x 2 tiling.
    if (source[0] + 2 * width > kVramWidth || source[1] + 2 * height > kVramHeight)
        return fail(format("Scrolling texture tiling at ({}, {}) lies outside video memory", source[0], source[1]));
    return {};
}

// Placeholder until texture scrolling is built: the scroll stays as it is.
Outcome Effects::update_scroll(texture::TextureScroll&) { return Outcome::Keep; }

}  // namespace morvek_core::effects
