// Paper scraps and leaves: eight pieces circling, hovering or scattering
// around an origin.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/surface.h"
#include "core/random.h"

namespace morvek_core::morvek2::effects::paper {

inline constexpr size_t kPieces = 8;

enum class Kind : uint8_t { Fall, Hover, Whirl, Scatter };
MORVEK_ENUM_NAMES(Kind, "Fall", "Hover", "Whirl", "Scatter")

struct Particle {
    math::Vector3<int16_t> offset{};  // from the origin
    int16_t radius = 0;               // of the circle a circling piece flies
    math::Vector3<int16_t> angles{};  // y is also the place on the circle
    math::Vector3<int16_t> velocity{};
    MORVEK_FIELDS(offset, radius, angles, velocity)
    bool operator==(const Particle&) const = default;
};

struct Paper {
    static constexpr std::string_view variant_name = "Paper";
    math::Vector3<int32_t> origin{};
    std::array<Particle, kPieces> particles{};
    int32_t count = 0;  // frames since start; negative: a delay
    int32_t lifetime = 0;
    Kind kind = Kind::Fall;
    MORVEK_FIELDS(origin, particles, count, lifetime, kind)
    bool operator==(const Paper&) const = default;

    // Eight pieces placed by the kind's draws: 48, 32, 48 or 40 in all.
    static Paper create(const math::Vector3<int32_t>& origin, Kind kind, const math::Math& math,
                        random::Random& random);
    // One frame; whether the paper is still alive.
    bool update(const math::Math& math, std::vector<surface::Quad>& quads);
};

struct Leaves {
    static constexpr std::string_view variant_name = "Leaves";
    math::Vector3<int32_t> origin{};
    std::array<Particle, kPieces> particles{};  // radius stays 0
    int32_t count = 0;
    int32_t lifetime = 0;
    MORVEK_FIELDS(origin, particles, count, lifetime)
    bool operator==(const Leaves&) const = default;

    // Eight leaves spread wide above the origin, carried by `wind`; 72 draws.
    static Leaves create(const math::Vector3<int32_t>& origin, const math::Vector3<int32_t>& wind,
                         random::Random& random);
    bool update(const math::Math& math, std::vector<surface::Quad>& quads);
};

// One quad per piece, turned by its three angles.
void draw(const math::Math& math, const math::Vector3<int32_t>& origin, const std::array<Particle, kPieces>& pieces,
          bool secondary, uint8_t sprite, const std::array<uint8_t, 3>& colour, std::vector<surface::Quad>& quads);

}  // namespace morvek_core::morvek2::effects::paper
