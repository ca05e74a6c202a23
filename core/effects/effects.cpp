#include "core/effects/effects.h"

#include "assets/wrap.h"

namespace morvek_core::effects {

namespace w = morvek_assets::wrap;

uint32_t Drawing::bytes() const {
    if (std::holds_alternative<Particle>(graphic) || std::holds_alternative<GunParticle>(graphic)) return 24;
    const bool unscaled = w::to_i16(scale[0]) == 4096 && w::to_i16(scale[1]) == 4096;
    return unscaled && rotation == 0 ? 24 : 40;
}

}  // namespace morvek_core::effects
