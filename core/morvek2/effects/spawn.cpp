// The effect spawners' bodies come with the effect pool's own simulation;
// until then they add nothing and succeed, so that their callers run.
#include "core/morvek2/effects.h"

namespace morvek_core::morvek2::effects {

Status Effects::blood(const Spurt&, const math::Math&, const morvek_assets::morvek2::effects::Rules&,
                      random::Random&) {
    return {};
}

Status Effects::smoke(const math::Vector3<int32_t>&, uint8_t, bool, const math::Math&, random::Random&) {
    return {};
}

Status Effects::burn(std::span<const size_t>, int32_t, int16_t, const morvek_assets::morvek2::effects::Rules&) {
    return {};
}

Status Effects::heal(std::span<const size_t>, uint8_t, const morvek_assets::morvek2::effects::Rules&,
                     random::Random&) {
    return {};
}

Status Effects::trail(const math::Vector3<int32_t>&, std::array<int32_t, 2>, uint8_t, bool, random::Random&) {
    return {};
}

Status Effects::splash(const math::Vector3<int32_t>&, int32_t, const math::Math&, random::Random&) {
    return {};
}

}  // namespace morvek_core::morvek2::effects
