// The main game's effect table and its per-update output: sprite draw
// records, shadows, ropes, fades and texture moves that the renderers and the
// packet budget read after an update. The output lists here keep their
// places in the table's field order; the effect slots and the other lists
// join them there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "core/effects/texture.h"
#include "core/effects/wire.h"
#include "core/math/vector.h"

namespace morvek_core::effects {

// Which effect image a record shows.
struct Plain {
    static constexpr std::string_view variant_name = "Plain";
    uint8_t image = 0;
    uint8_t mode = 0;
    MORVEK_FIELDS(image, mode)
    bool operator==(const Plain&) const = default;
};
struct SmokeImage {
    static constexpr std::string_view variant_name = "SmokeImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const SmokeImage&) const = default;
};
struct FireImage {
    static constexpr std::string_view variant_name = "FireImage";
    uint8_t frame = 0;
    MORVEK_FIELDS(frame)
    bool operator==(const FireImage&) const = default;
};
struct RingImage {
    static constexpr std::string_view variant_name = "RingImage";
    MORVEK_NO_FIELDS()
    bool operator==(const RingImage&) const = default;
};
struct Particle {
    static constexpr std::string_view variant_name = "Particle";
    MORVEK_NO_FIELDS()
    bool operator==(const Particle&) const = default;
};
struct GlowImage {
    static constexpr std::string_view variant_name = "GlowImage";
    int16_t frame = 0;
    MORVEK_FIELDS(frame)
    bool operator==(const GlowImage&) const = default;
};
struct BloodImage {
    static constexpr std::string_view variant_name = "BloodImage";
    uint8_t image = 0;
    bool second = false;
    uint8_t fading = 0;
    bool airborne = false;
    MORVEK_FIELDS(image, second, fading, airborne)
    bool operator==(const BloodImage&) const = default;
};
struct ImpactImage {
    static constexpr std::string_view variant_name = "ImpactImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const ImpactImage&) const = default;
};
struct GunImpactImage {
    static constexpr std::string_view variant_name = "GunImpactImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const GunImpactImage&) const = default;
};
struct GunParticle {
    static constexpr std::string_view variant_name = "GunParticle";
    MORVEK_NO_FIELDS()
    bool operator==(const GunParticle&) const = default;
};

using Graphic = std::variant<Plain, SmokeImage, FireImage, RingImage, Particle, GlowImage, BloodImage, ImpactImage,
                             GunImpactImage, GunParticle>;

// A sprite as the console draws it on screen.
struct Drawing {
    std::optional<size_t> link;       // the scene node it belongs to
    Graphic graphic;
    std::array<int16_t, 2> screen{};  // x, y
    std::array<int32_t, 2> scale{};   // already divided by distance
    std::array<uint8_t, 3> colour{};
    int32_t rotation = 0;
    int16_t depth = 0;                // ordering depth, at most 1249

    // Bytes of the console primitive that draws the record: 24 for a plain
    // sprite (particles, or unscaled and unrotated), 40 for a rotated or
    // scaled one.
    uint32_t bytes() const;

    MORVEK_FIELDS(link, graphic, screen, scale, colour, rotation, depth)
    bool operator==(const Drawing&) const = default;
};

// An actor's ground shadow.
struct Shadow {
    size_t node = 0;                   // the actor's scene node
    math::Vector3<int32_t> position{};  // the ground point
    std::array<int16_t, 3> params{};   // tilt angles, 4096ths of a turn
    int32_t size = 0;                  // 4.12 scale

    MORVEK_FIELDS(node, position, params, size)
    bool operator==(const Shadow&) const = default;
};

// A running screen fade: its value and colour.
using Fade = std::pair<int32_t, std::array<uint8_t, 3>>;

struct Effects {
    std::vector<Drawing> drawings;
    std::vector<Shadow> shadows;
    std::vector<wire::Wire> wires;
    std::vector<Fade> fades;
    std::vector<texture::TextureMove> texture_moves;

    MORVEK_FIELDS(drawings, shadows, wires, fades, texture_moves)
    bool operator==(const Effects&) const = default;
};

}  // namespace morvek_core::effects
