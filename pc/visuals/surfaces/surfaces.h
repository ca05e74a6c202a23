// The stage-surface tree: the stage's triangles sorted for the ray casts of
// shelter, hits and projection. Not in this build: a tree holds nothing
// and meets nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/surfaces/stamp.h"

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
    // Where a segment first meets a surface.
    struct Hit {
        Point point{};
        Point normal{};      // of the hit triangle, facing the segment's start
        float fraction = 0;  // along the segment, 0 at its start and 1 at its end
        uint32_t flags = 0;  // the hit triangle's first vertex's

        MORVEK_FIELDS(point, normal, fraction, flags)
        bool operator==(const Hit&) const = default;
    };

    size_t triangles = 0;  // the tree was made over

    bool operator==(const Surfaces&) const = default;

    // The first surface the segment from `from` to `to` meets, surfaces
    // with any of the `mask` flags skipped; an empty tree meets nothing.
    std::optional<Hit> cast_excluding(const Point&, const Point&, uint32_t) const { return std::nullopt; }

    // The stamp laid onto every triangle within its reach, as decal
    // triangles; an empty tree takes nothing.
    std::vector<render_mesh::Vertex> project(const Stamp&) const { return {}; }

    // The tree over vertices taken three at a time; a trailing one or two
    // are left out.
    static Surfaces make(std::span<const render_mesh::Vertex> vertices) {
        Surfaces out;
        out.triangles = vertices.size() / 3;
        return out;
    }

    // The tree of the game's stage, its scenery from the model set.
    static Surfaces stage(const morvek_core::game::Game&, const morvek_core::math::Math&, const models::Models*) {
        return {};
    }
};

}  // namespace morvek_pc::visuals::surfaces
