// The surfaces effects lie on and the textured quads they leave there:
// blood decals, ripples, paper and leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::effects::surface {

// A surface slope: the height at (x, z) from the reference point is
// rise.x * x / span.x + rise.z * z / span.z, in collision units.
struct Plane {
    std::array<int16_t, 2> span{1, 1};  // x, z
    std::array<int16_t, 2> rise{};      // x, z

    MORVEK_FIELDS(span, rise)
    bool operator==(const Plane&) const = default;

    // The square of half size `half` lying on the plane around its reference
    // point, corners in the order of Quad::corners; "Invalid Morvek 2 effect
    // surface" for a zero span or a quotient that overflows 32 bits.
    morvek_assets::Result<std::array<math::Vector3<int16_t>, 4>> corners(int32_t half) const;
    // The point (x, height, z), by the same rules.
    morvek_assets::Result<math::Vector3<int16_t>> point(int32_t x, int32_t z) const;
};

// Sprite: the renderer chooses from the image number.
enum class Blend : uint8_t { Sprite, Mode1, Mode2, Mode3 };
MORVEK_ENUM_NAMES(Blend, "Sprite", "Mode1", "Mode2", "Mode3")

enum class Mark : uint8_t { Splat, Soak, Pool };
MORVEK_ENUM_NAMES(Mark, "Splat", "Soak", "Pool")

struct Quad {
    std::optional<Mark> mark;  // none for paper, leaves and ripples
    bool secondary = false;    // the image is from the second list of effect quads
    uint8_t sprite = 0;
    math::Vector3<int32_t> position{};
    std::optional<size_t> node;
    std::array<math::Vector3<int16_t>, 4> corners{};  // (-,-), (+,-), (-,+), (+,+)
    std::array<uint8_t, 3> colour{};
    Blend blend = Blend::Sprite;

    MORVEK_FIELDS(mark, secondary, sprite, position, node, corners, colour, blend)
    bool operator==(const Quad&) const = default;

    // The one rule by which decals fade, shade being twice the frames left:
    // drawn once as built from shade 128 up, else as a Mode2 and a Mode3 copy
    // coloured by the shade.
    static void blood(const Quad& quad, int32_t shade, std::vector<Quad>& quads);
};

}  // namespace morvek_core::morvek2::effects::surface
