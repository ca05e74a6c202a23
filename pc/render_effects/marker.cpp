/*
 * Picks the shading flag for a retail sprite's quad from its variant, narrowed for some variants
 * by its byte, blend byte or colour; 0 leaves the quad unmarked.
 */
#include "pc/render_effects/marker.h"

#include "pc/render_effects/graphic.h"

namespace morvek_pc::render_effects {

uint32_t marker(const morvek_core::effects::Graphic& graphic, const morvek_core::effects::Colour& color) {
    const int red = color[0], blue = color[2];
    switch (graphic::variant(graphic)) {
        case graphic::kPlain:
            return graphic::byte_of(graphic) == 55 && graphic::plain_mode(graphic) == 2 ? RETAIL_WEATHER : 0;
        case 3: return RETAIL_SPLASH;
        case graphic::kParticle:
        // Red must lie strictly between four fifths of blue and blue: with blue at 100, red 81 to
        // 99 passes.
        case graphic::kGunParticle: return blue > red && 5 * red > 4 * blue ? RETAIL_SPLASH : 0;
        case graphic::kBlood: return render_mesh::STAIN;
        case graphic::kImpact: return graphic::byte_of(graphic) == 2 ? render_mesh::STAIN : 0;
        default: return 0;
    }
}

}  // namespace morvek_pc::render_effects
