// The surfaces effects lie on and the textured quads they leave there:
// blood decals, ripples, paper and leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::effects::surface {

// A surface slope: the height at (x, z) from the reference point is
// rise.x * x / span.x + rise.z * z / span.z, in collision units.
struct Plane {
    std::array<int16_t, 2> span{1, 1};  // x, z
    std::array<int16_t, 2> rise{};      // x, z

    MORVEK_FIELDS(span, rise)
    bool operator==(const Plane&) const = default;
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
};

}  // namespace morvek_core::morvek2::effects::surface
