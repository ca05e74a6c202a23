#include "pc/morvek2/native/render/particles.h"

#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render {

uint8_t image_blend(uint8_t image) {
    switch (image) {
    case 1: case 5: case 11: case 18: case 27: case 31: return kOpaque;
    case 24: case 25: case 28: return kSubtract;
    case 30: return kHalf;
    default: return kAdd;
    }
}

void Builder::screen_sprite(const std::array<float, 3>&, std::array<float, 2>, std::array<float, 2>, int32_t,
                            const std::array<float, 3>&, const std::optional<morvek_assets::texture::Image>&,
                            uint8_t) {}

void Builder::particle_sprite(const morvek_core::morvek2::effects::sprites::Drawing&,
                              const morvek_assets::texture::Image&, const Matrix&, bool) {}

bool Builder::blood_particle(const Vector3<int32_t>&,
                             const std::optional<morvek_core::morvek2::effects::blood::Particle>&,
                             settings::blood::Style, float) {
    return false;
}

// Not drawn yet: the frame's particles are left out.
Status Builder::particles(const ParticleInputs&, const settings::Graphics&, float, bool) { return {}; }

}  // namespace morvek_pc::morvek2::native::render
