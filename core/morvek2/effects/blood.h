// Blood: four drops that fall, run down walls, splat and soak, the pool that
// spreads under a body, and the mark a drawing carries while it is a drop in
// flight.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/effects/surface.h"

namespace morvek_core::scene {
class Scene;
}
namespace morvek_assets::morvek2::collision {
struct Collision;
}
namespace morvek_assets::terrain {
struct Node;
}
namespace morvek_core::morvek2::terrain {
struct Cursor;
}
namespace morvek_core::morvek2::visibility {
struct View;
}
namespace morvek_core::morvek2::effects {
struct Frame;
}
namespace morvek_core::morvek2::effects::sprites {
struct Drawing;
}

namespace morvek_core::morvek2::effects::blood {

inline constexpr size_t kDrops = 4;

enum class State : uint8_t { Falling, Wall, Splat, Soak, Spread };
MORVEK_ENUM_NAMES(State, "Falling", "Wall", "Splat", "Soak", "Spread")

struct Drop {
    math::Vector3<int32_t> position{};
    int32_t floor = 0;  // the last floor found under the falling drop
    math::Vector3<int16_t> velocity{};
    State state = State::Falling;
    int32_t size = 0;
    surface::Plane plane;  // a wall run uses only its span, as an axis flag
    int16_t age = 0;       // negative: a start delay
    int16_t run = 0;       // frames down a wall

    MORVEK_FIELDS(position, floor, velocity, state, size, plane, age, run)
    bool operator==(const Drop&) const = default;

    // The drop as a camera-facing sprite, in the attachment's space when it
    // has one; nothing off screen. Sprite 1 marks a drop in flight.
    void billboard(uint8_t sprite, surface::Blend blend, uint8_t shade, const std::optional<math::Matrix>& attachment,
                   const visibility::View& view, std::vector<sprites::Drawing>& drawings) const;
};

struct Blood {
    static constexpr std::string_view variant_name = "Blood";
    std::optional<size_t> node;  // the drops are then in its space
    std::array<Drop, kDrops> drops{};  // the first alone reports landings
    int16_t lifetime = 0;
    int16_t gravity = 0;

    MORVEK_FIELDS(node, drops, lifetime, gravity)
    bool operator==(const Blood&) const = default;

    // One frame of every drop: falls probe the floor through `cursor`,
    // which is left on the last surface probed. Alive while any drop is.
    morvek_assets::Result<bool> update(scene::Scene& scene, const visibility::View& view,
                                       const morvek_assets::morvek2::collision::Collision& collision,
                                       terrain::Cursor& cursor, Frame& frame);
};

struct Pool {
    static constexpr std::string_view variant_name = "Pool";
    std::optional<size_t> node;
    surface::Plane plane;
    math::Vector3<int32_t> position{};
    int16_t age = 0;
    int16_t lifetime = 0;

    // Stored position first.
    MORVEK_FIELDS(position, node, age, lifetime, plane)
    bool operator==(const Pool&) const = default;

    // Grows to its full size over 40 frames and fades over its last 64.
    morvek_assets::Result<bool> update(std::vector<surface::Quad>& quads);
};

// The slope of a stage surface: its extent, and its rise along the axis its
// shape names.
surface::Plane lying_on(const morvek_assets::terrain::Node& surface);

struct Particle {
    math::Vector3<int32_t> velocity{};  // in world orientation
    uint8_t index = 0;                  // the point's number in its spray; 0 for drops
    std::optional<int16_t> size;        // a drop's size; none for spray points

    MORVEK_FIELDS(velocity, index, size)
    bool operator==(const Particle&) const = default;
};

}  // namespace morvek_core::morvek2::effects::blood
