// Stamps: flat marks (blood, wet patches, footprints) laid onto surface
// triangles. A triangle is cut to the stamp's twelve-sided outline and to a
// thin slab around its plane; what is left comes back as decal triangles
// lifted off the surface, their opacity fading towards the slab's faces
// and, for directional stamps, towards the outline.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/render_mesh/vertex.h"

namespace morvek_pc::visuals::surfaces {

using Point = std::array<float, 3>;

struct StampProjection;

// A flat decal to lay onto surfaces, filled in by the caller.
struct Stamp {
    // Present: elongated along the direction in the stamp's plane. Absent:
    // round, jagged and with a seeded texture rotation.
    std::optional<Point> direction;
    float aspect = 0;  // a directional stamp's half width as a fraction of `radius`
    Point center{};
    Point normal{};    // unit; (0, -1, 0) on a floor
    float radius = 0;  // 0 or less projects nothing
    float depth = 0;   // half thickness of the slab that takes the stamp
    uint32_t seed = 0;

    // The outline, tangent frame and rotation of the stamp.
    static StampProjection prepare(const Stamp& stamp);
    bool operator==(const Stamp&) const = default;
};

// One side of the outline: points whose offset from the centre reaches at
// most `distance` along `direction` are inside.
struct Edge {
    Point direction{};
    float distance = 0;
};

// A stamp made ready for projection.
struct StampProjection {
    // Columns (cos, sin) and (−sin, cos) turning the decal coordinates;
    // present exactly for round stamps and rectangles.
    std::optional<std::array<std::array<float, 2>, 2>> rotation;
    std::array<Edge, 12> outline{};
    Stamp stamp;
    Point tangent{};
    Point bitangent{};  // normal × tangent

    // Appends the decal triangles of one surface triangle, nothing when the
    // triangle does not take the stamp (water, turned away, outside).
    void project(const render_mesh::Triangle& triangle, std::vector<render_mesh::Vertex>& output) const;

    // A surface vertex as a decal vertex: faded, lifted 0.5 along the
    // stamp's normal, drawn as a stain.
    render_mesh::Vertex map(const render_mesh::Vertex& vertex) const;
};

// Sutherland-Hodgman: keeps the part of the polygon where
// normal · position − offset ≤ 0.
void clip(std::vector<render_mesh::Vertex>& polygon, const Point& normal, float offset);

using VertexMap = std::function<render_mesh::Vertex(const render_mesh::Vertex&)>;

// Appends the triangle's mapped corners; below `limit` a triangle whose
// mapped opacity is not linear over it is split into four first.
void stamp_triangle(const render_mesh::Triangle& triangle, int level, int limit, const VertexMap& map,
                    std::vector<render_mesh::Vertex>& output);

}  // namespace morvek_pc::visuals::surfaces
