// The stage-surface tree: the stage's triangles sorted for the ray casts of
// shelter, hits and projection. Not in this build: a tree holds nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_pc::visuals::models {
class Models;
}

namespace morvek_pc::visuals::surfaces {

struct Surfaces {
    using Point = std::array<float, 3>;
    // Where a segment first meets a surface, as a fraction of its length.
    struct Hit {
        float fraction = 0;
    };

    bool operator==(const Surfaces&) const = default;

    // The first surface the segment from `from` to `to` meets, surfaces
    // with any of the `mask` flags skipped; an empty tree meets nothing.
    std::optional<Hit> cast_excluding(const Point&, const Point&, uint32_t) const { return std::nullopt; }

    // The tree of the game's stage, its scenery from the model set.
    static Surfaces stage(const morvek_core::game::Game&, const morvek_core::math::Math&, const models::Models*) {
        return {};
    }
};

}  // namespace morvek_pc::visuals::surfaces
