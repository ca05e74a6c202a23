/*
 * Builds coloured quads from the terrain map's nodes and finds the floor point that a ray hits.
 * surfaces appends up to sixteen quads for each node, and pick tests the two triangles of each
 * quad, then asks the quad's own node for the height. Nodes count in steps of ten world units, so
 * building multiplies by 10 and picking divides by 10 again. The list is computed once from the
 * map, so it has to be built again when the map changes.
 */
#include "pc/debug/terrain.h"

#include <cmath>
#include <limits>

#include "core/game/game.h"
#include "core/terrain.h"

namespace morvek_pc::debug::terrain {

namespace {

using morvek_assets::terrain::Node;

// The first matching bit decides, so the order of the tests is a priority: 0x300 takes the colour
// of 0x200.
std::array<float, 3> colour(uint16_t attributes) {
    if (attributes & 0x200) return {1.0f, 0.18f, 0.3f};
    if (attributes & 0x100) return {1.0f, 0.48f, 0.16f};
    if (attributes & 0x004) return {0.12f, 0.57f, 1.0f};
    if (attributes & 0x008) return {0.24f, 0.86f, 0.94f};
    if (attributes & 0x002) return {0.74f, 0.35f, 1.0f};
    return {0.23f, 0.84f, 0.65f};
}

Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Rounded half away from zero, saturated to 32 bits; not a number is 0.
int32_t world_coordinate(float v) {
    if (std::isnan(v)) return 0;
    // Done in double, which holds both 32-bit limits exactly; as a float the upper one would round
    // to 2147483648, which does not fit.
    const double r = std::round(double(v));
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

void append_cells(const Node& node, std::vector<Surface>& out) {
    // Spans in 32 bits: a malformed map's inverted bounds would otherwise
    // give corners at negative or infinite offsets.
    const int32_t width = int32_t(node.x_max()) - node.x_min() + 1;
    // Bounds are inclusive, hence the 1: from 10 to 13 is 4 deep.
    const int32_t depth = int32_t(node.z_max()) - node.z_min() + 1;
    // This also keeps the divisions by width and depth below from meeting a 0.
    if (width <= 0 || depth <= 0) return;
    const uint16_t slope = node.attributes & 0xC000;
    const float w = float(width), d = float(depth), dy = float(node.dy);
    // Bit 0x4000 slopes along x and 0x8000 along z; with neither or both the node is flat. With y
    // 5, dy 4 and width 8, an x offset of 2 adds 1 and gives a height of 60.
    const auto height = [&](float x_offset, float z_offset) {
        float s = 0;
        if (slope == 0x4000) s = x_offset * dy / w;
        if (slope == 0x8000) s = z_offset * dy / d;
        return (float(node.y) + s) * 10.0f;
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Bit 4 * i + j stands for row i along z and column j along x, so 0x0021 keeps cells
            // (0, 0) and (1, 1).
            if (!(node.division & (1u << (4 * i + j)))) continue;
            const float xa = float(j) * w * 0.25f, xb = float(j + 1) * w * 0.25f;
            const float za = float(i) * d * 0.25f, zb = float(i + 1) * d * 0.25f;
            const auto corner = [&](float x, float z) -> Point {
                return {(float(node.x_min()) + x) * 10.0f, height(x, z), (float(node.z_min()) + z) * 10.0f};
            };
            out.push_back({node, {corner(xa, za), corner(xb, za), corner(xa, zb), corner(xb, zb)},
                           colour(node.attributes)});
        }
}

}  // namespace

morvek_assets::Result<std::vector<Surface>> surfaces(const morvek_assets::terrain::AreaMap& map) {
    std::vector<Surface> out;
    for (const auto& row : map.rows)
        for (uint64_t k = 0; k < row.count; ++k) append_cells(MORVEK_TRY(map.node(row.node_offset(k))), out);
    return out;
}

morvek_assets::Result<std::vector<Surface>> surfaces(const morvek_core::game::Game& game) {
    return surfaces(game.assets.terrain);
}

std::optional<float> triangle(const Point& origin, const Point& direction, const Point& c0, const Point& c1,
                              const Point& c2) {
    const Point e1 = minus(c1, c0), e2 = minus(c2, c0);
    const Point p = cross(direction, e2);
    const float det = dot(e1, p);
    // A determinant near 0 means a ray parallel to the triangle or a triangle without area. Taking
    // the absolute value lets hits from either side count.
    if (std::fabs(det) < 0.00001f) return std::nullopt;
    const Point s = minus(origin, c0);
    const float u = dot(s, p) / det;
    const Point q = cross(s, e1);
    const float v = dot(direction, q) / det;
    if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f)) return std::nullopt;
    const float t = dot(e2, q) / det;
    // t counts lengths of direction, so the limit is in world units only for a unit vector.
    if (!(t > 0.0f && t < 250000.0f)) return std::nullopt;
    return t;
}

std::optional<std::array<int32_t, 3>> pick(const std::vector<Surface>& surfaces, const Point& origin,
                                           const Point& direction) {
    std::optional<std::array<int32_t, 3>> best;
    float nearest = 0;
    for (const auto& surface : surfaces) {
        const auto& c = surface.corners;
        for (const auto& [a, b, e] : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{1, 3, 2}}) {
            const auto t = triangle(origin, direction, c[a], c[b], c[e]);
            if (!t) continue;
            // Only a strictly nearer hit replaces one found earlier; t is
            // finite here, so the plain order is the total order.
            if (best && !(*t < nearest)) continue;
            const int32_t x = world_coordinate(origin[0] + direction[0] * *t);
            const int32_t z = world_coordinate(origin[2] + direction[2] * *t);
            const Node& node = surface.node;
            // The division truncates towards zero, so 1999 becomes 199 and -5 becomes 0. A point
            // that this puts outside the node is dropped.
            if (!node.contains(x / 10, z / 10)) continue;
            const auto level = morvek_core::terrain::node_level(node, x / 10, z / 10);
            // A hit without a floor leaves best and nearest alone, so a farther quad can still
            // win.
            if (!level || *level == morvek_core::terrain::kNoFloor) continue;
            best = std::array<int32_t, 3>{x, int32_t(int64_t(*level) * 10), z};
            nearest = *t;
        }
    }
    return best;
}

}  // namespace morvek_pc::debug::terrain
