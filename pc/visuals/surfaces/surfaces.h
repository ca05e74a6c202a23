// The stage-surface tree: an immutable bounding-volume tree over one mesh's
// triangles (most often the current stage's scenery), into which the
// cosmetic systems cast segments and onto which they lay stamps. Queries
// walk the flattened node list in one loop, allocating nothing, because
// they run for every particle, foot and camera move of every update.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/surfaces/projected.h"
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

// One entry of the flattened tree. An inner node's first child follows it;
// its second child starts at the first child's `skip`.
struct Node {
    struct Range {
        uint64_t start = 0;
        uint64_t end = 0;
        bool operator==(const Range&) const = default;
    };
    Range triangles;  // a leaf's, at most 12; 0..0 for an inner node
    Point min{};      // bounds of every vertex of the subtree
    Point max{};
    uint64_t skip = 0;  // the first node after the subtree

    bool operator==(const Node&) const = default;
};

struct Surfaces {
    using Point = surfaces::Point;
    // Where a segment first meets a surface.
    struct Hit {
        Point point{};
        Point normal{};      // unit, facing the segment's start; zero for a zero-area triangle
        float fraction = 0;  // along the segment, 0 at its start and 1 at its end
        uint32_t flags = 0;  // the hit triangle's first vertex's

        MORVEK_FIELDS(point, normal, fraction, flags)
        bool operator==(const Hit&) const = default;
    };
    // Decal vertices and, for flat floor stamps, the floor triangles they
    // came from.
    struct Decal {
        std::vector<render_mesh::Vertex> vertices;
        std::vector<projected::SourceRange> sources;
    };

    std::vector<render_mesh::Triangle> triangles;  // reordered by the build
    std::vector<Node> nodes;                       // root first; none for an empty mesh
    uint32_t flags = 0;  // the union over every input vertex that lacks FOLIAGE

    bool operator==(const Surfaces&) const = default;

    // The tree over vertices taken three at a time; a trailing one or two
    // are left out.
    static Surfaces make(std::span<const render_mesh::Vertex> vertices);
    // The tree of the game's stage scenery, FOG set on every vertex.
    static Surfaces stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                          const models::Models* models);

    // The nearest hit of the segment from `from` to `to`.
    std::optional<Hit> cast(const Point& from, const Point& to) const { return cast_excluding(from, to, 0); }
    // The nearest hit among triangles whose first vertex's flags share no
    // bit with `mask`; on equal fractions the one met first.
    std::optional<Hit> cast_excluding(const Point& from, const Point& to, uint32_t mask) const;
    // Whether any triangle, whatever its flags, meets the segment.
    bool blocked(const Point& from, const Point& to) const;
    // Whether nothing lies between `point` and the sky against `direction`,
    // the way rain falls (positive Y).
    bool exposed(const Point& point, const Point& direction) const;

    // The stamp laid onto every triangle near it.
    std::vector<render_mesh::Vertex> project(const Stamp& stamp) const;
    // As `project`; a round floor stamp (normal exactly (0, -1, 0)) also
    // names the flat triangle behind each run of vertices. The sources of
    // `earlier`, an earlier decal of this tree in its order, are shared
    // again where they name the same triangle (a mark re-laid as it grows).
    Decal project_decal(const Stamp& stamp, std::span<const projected::SourceRange> earlier = {}) const;
    // A rectangle of half extents `along` `axis` and `across` it, in the
    // stamp's plane; the stamp's radius only bounds the search. The first
    // two colour components run from -1 to 1 over it.
    std::vector<render_mesh::Vertex> project_rectangle(const Stamp& stamp, const Point& axis, float along,
                                                       float across) const;

private:
    template <class Visit>
    void walk_segment(const Point& from, const Point& to, Visit&& visit) const;
    template <class Visit>
    void walk_cube(const Stamp& stamp, Visit&& visit) const;
};

// The segment test against one triangle (both faces).
std::optional<Surfaces::Hit> intersect(const render_mesh::Triangle& triangle, const Point& from, const Point& to);
// The point of the triangle nearest to `point`.
Point closest(const render_mesh::Triangle& triangle, const Point& point);

}  // namespace morvek_pc::visuals::surfaces
