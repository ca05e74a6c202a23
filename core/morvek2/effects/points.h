// Point sprays: twelve points flung from an origin, blood or sparks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/effects.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/blood.h"
#include "core/morvek2/effects/contact.h"

namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::morvek2::visibility {
struct View;
}

namespace morvek_core::morvek2::effects::points {

struct Drawing;

inline constexpr size_t kPoints = 12;

struct Particle {
    math::Vector3<int16_t> position{};  // from the origin
    math::Vector3<int16_t> velocity{};
    MORVEK_FIELDS(position, velocity)
    bool operator==(const Particle&) const = default;
};

struct Points {
    static constexpr std::string_view variant_name = "Points";
    bool blood = false;
    std::optional<ContactKind> contact;
    math::Vector3<int32_t> origin{};
    std::optional<size_t> node;
    std::array<Particle, kPoints> particles{};
    std::array<uint8_t, 3> colour{};
    math::Vector3<int16_t> fade{};
    int16_t age = 0;  // negative: a start delay
    int16_t lifetime = 0;
    int16_t gravity = 0;
    uint8_t transparency = 0;  // bit 2: semi-transparent in the mode of bits 0-1
    std::optional<std::array<int16_t, 2>> size;  // fixed drawing size; such points are never culled

    MORVEK_FIELDS(blood, contact, origin, node, particles, colour, fade, age, lifetime, gravity, transparency, size)
    bool operator==(const Points&) const = default;

    // A plain spray along the rules' burst pattern, the weights applied to
    // the four corners; 24 frames.
    static Points burst(const math::Vector3<int32_t>& origin, const std::array<math::Vector3<int16_t>, 4>& corners,
                        int16_t gravity, const morvek_assets::morvek2::effects::Rules& pattern);

    // Moves, falls and draws the points; whether the spray is still alive.
    morvek_assets::Result<bool> update(scene::Scene& scene, const visibility::View& view,
                                       std::vector<Drawing>& drawings);
};

struct Drawing {
    std::optional<blood::Particle> blood;
    std::optional<ContactKind> contact;
    math::Vector3<int32_t> position{};
    std::array<uint8_t, 3> colour{};
    std::array<int16_t, 2> size{};
    uint8_t transparency = 0;

    MORVEK_FIELDS(blood, contact, position, colour, size, transparency)
    bool operator==(const Drawing&) const = default;
};

}  // namespace morvek_core::morvek2::effects::points
