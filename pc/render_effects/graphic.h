// How the effect builders read a retail sprite's kind: the variant number
// (declaration order) and the bytes and flags the variants carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "core/effects/effects.h"

namespace morvek_pc::render_effects::graphic {

namespace fx = morvek_core::effects;

// 0 plain, 1 smoke, 2 fire, 3 ring, 4 particle, 5 glow, 6 blood, 7 impact,
// 8 gun impact, 9 gun particle.
inline constexpr size_t kPlain = 0;
inline constexpr size_t kParticle = 4;
inline constexpr size_t kGlow = 5;
inline constexpr size_t kBlood = 6;
inline constexpr size_t kImpact = 7;
inline constexpr size_t kGunImpact = 8;
inline constexpr size_t kGunParticle = 9;

inline size_t variant(const fx::Graphic& graphic) { return graphic.index(); }

// The index byte of a blood sprite.
inline std::optional<uint8_t> blood_index(const fx::Graphic& graphic) {
    if (const auto* b = std::get_if<fx::BloodImage>(&graphic)) return b->image;
    return std::nullopt;
}

// The three flags of a blood sprite; `airborne` set is a spurt, clear a
// stain on the ground.
struct BloodFlags {
    bool second = false;
    bool fading = false;
    bool airborne = false;
    bool operator==(const BloodFlags&) const = default;
};
inline std::optional<BloodFlags> blood_flags(const fx::Graphic& graphic) {
    if (const auto* b = std::get_if<fx::BloodImage>(&graphic)) return BloodFlags{b->second, b->fading != 0, b->airborne};
    return std::nullopt;
}

// The one byte of the smoke, fire, impact and gun-impact sprites and the
// sprite number of a plain one.
inline std::optional<uint8_t> byte_of(const fx::Graphic& graphic) {
    switch (graphic.index()) {
        case 0: return std::get<fx::Plain>(graphic).image;
        case 1: return std::get<fx::SmokeImage>(graphic).image;
        case 2: return std::get<fx::FireImage>(graphic).frame;
        case 7: return std::get<fx::ImpactImage>(graphic).image;
        case 8: return std::get<fx::GunImpactImage>(graphic).image;
        default: return std::nullopt;
    }
}

// The blend byte of a plain sprite.
inline std::optional<uint8_t> plain_mode(const fx::Graphic& graphic) {
    if (const auto* p = std::get_if<fx::Plain>(&graphic)) return p->mode;
    return std::nullopt;
}

}  // namespace morvek_pc::render_effects::graphic
