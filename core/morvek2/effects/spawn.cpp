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

Status Effects::impact(const math::Vector3<int32_t>&, const math::Vector3<int32_t>&,
                       const morvek_assets::morvek2::effects::Rules&, const morvek_assets::morvek2::effects::Sprites&,
                       random::Random&) {
    return {};
}

Status Effects::explosion(const math::Vector3<int32_t>&, uint8_t, const morvek_assets::morvek2::effects::Rules&,
                          random::Random&) {
    return {};
}

Status Effects::dispersing_smoke(const math::Vector3<int32_t>&, const math::Vector3<int32_t>&, uint8_t,
                                 random::Random&) {
    return {};
}

Status Effects::sleep_gas(const math::Vector3<int32_t>&, uint16_t, const morvek_assets::morvek2::effects::Rules&) {
    return {};
}

Status Effects::sample_ribbon(const ribbon::Source&, const std::optional<ribbon::Sample>&) { return {}; }

}  // namespace morvek_core::morvek2::effects
