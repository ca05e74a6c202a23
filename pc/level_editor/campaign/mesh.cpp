/*
 * Cuts the visible floor of a model along an edited terrain surface and moves the part inside to
 * the new height. Floor triangles over the surface are clipped to its rectangles, the inside
 * pieces are shifted by the difference between the old and new heights, and walls close the gaps
 * at the edges. Vertices are world-space floats during the work and are stored as whole numbers
 * relative to their part's offset. The parts are changed in place, so after an error they are half
 * done and must be thrown away.
 */
#include "pc/level_editor/campaign/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace morvek_pc::level_editor::campaign::mesh {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::model::Corner;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_assets::terrain::Node;
using Float3 = std::array<float, 3>;

constexpr size_t kMaxVertices = 65536;
constexpr float kFloorTolerance = 150.0f;
// Compared with twice the triangle's area seen from above, which is near zero for upright faces.
constexpr float kMinArea = 0.1f;
constexpr float kMinCross = 0.01f;

// A byte from a worked value: rounded, halves away from zero, and clamped.
uint8_t byte_of(float value) {
    const float r = std::round(value);
    if (!(r >= 0.0f)) return 0;
    return r >= 255.0f ? 255 : uint8_t(r);
}

bool changes_floor(const Node& a, const Node& b) {
    return a.y != b.y || a.dy != b.dy || a.division != b.division || (a.attributes >> 14) != (b.attributes >> 14);
}

// A stretch of ground to cut along, in world units. Where solid is false, the edited surface has
// no floor and the pieces inside are dropped.
struct Rectangle {
    float x0, z0, x1, z1;
    bool solid;
};

Vertex lerp(const Vertex& a, const Vertex& b, float t) {
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    return Vertex{mix(a.u, b.u), mix(a.v, b.v), mix(a.x, b.x), mix(a.y, b.y),
                  mix(a.z, b.z), mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// Keeps the side where `distance` is not negative; the rest goes to `cut`.
template <class Distance>
std::vector<Vertex> clip(const std::vector<Vertex>& polygon, Distance distance, std::vector<Vertex>& cut) {
    std::vector<Vertex> kept;
    if (polygon.empty()) return kept;
    const Vertex* previous = &polygon.back();
    for (const Vertex& current : polygon) {
        const float dp = distance(*previous), dc = distance(current);
        // The ends lie on different sides, so dp - dc can't be zero: dp = 30 and dc = -10 cross at
        // t = 0.75. Both polygons get the crossing point, which leaves no gap between them.
        if ((dp >= 0.0f) != (dc >= 0.0f)) {
            const Vertex crossing = lerp(*previous, current, dp / (dp - dc));
            kept.push_back(crossing);
            cut.push_back(crossing);
        }
        (dc >= 0.0f ? kept : cut).push_back(current);
        previous = &current;
    }
    return kept;
}

using Rounded = std::array<int64_t, 3>;
// Whole units make edges of separate triangles comparable despite small float differences from
// clipping.
Rounded rounded(const Vertex& v) { return {std::llround(v.x), std::llround(v.y), std::llround(v.z)}; }

// A side wall waiting for the end of the rectangle's pass; a second entry
// of its edge (a neighbouring floor piece) cancels it.
struct Wall {
    bool cancelled = false;
    size_t part = 0, geometry = 0;
    Face face;
    Float3 origin{};
    std::vector<Vertex> quad;  // start, end, end moved, start moved
};

struct SetAside {
    size_t part, geometry;
    std::vector<Face> faces;
};

}  // namespace

// The top two attribute bits mean different axes in the two games: 0x4000 slopes along x in the
// first and is level in the second.
bool level(const Node& node, bool second_game) {
    const unsigned ramp = node.attributes >> 14;
    return second_game ? ramp != 2 && ramp != 3 : ramp != 1 && ramp != 2;
}

// First-game bounds span one cell more than their difference, hence the extra 10 units. With x
// bounds 10 and 19, ramp 1, y = 100 and dy = 20, a point at x = 150 gives l = 50 / 100 and a
// height of 1100. l is not clamped, so points outside the bounds continue the slope.
float height(const Node& node, const Float3& point, bool second_game) {
    const float e = second_game ? 0.0f : 10.0f;
    const float x0 = 10.0f * float(node.bounds[0]), z0 = 10.0f * float(node.bounds[1]);
    const float x1 = 10.0f * float(node.bounds[2]), z1 = 10.0f * float(node.bounds[3]);
    const unsigned ramp = node.attributes >> 14;
    const bool along_x = second_game ? ramp == 2 : ramp == 1;
    const bool along_z = second_game ? ramp == 3 : ramp == 2;
    float l = 0.0f;
    if (along_x) l = (point[0] - x0) / (x1 - x0 + e);
    if (along_z) l = (point[2] - z0) / (z1 - z0 + e);
    return (float(node.y) + float(node.dy) * l) * 10.0f;
}

// Splits the polygon into a fan from its first point, so it must be convex. Fewer than three
// points add nothing.
Status append(Geometry& geometry, const Face& templ, const std::vector<Vertex>& polygon, const Float3& origin) {
    if (polygon.size() < 3) return {};
    const Vertex& p0 = polygon[0];
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        const Vertex& a = polygon[i];
        const Vertex& b = polygon[i + 1];
        const float ax = a.x - p0.x, ay = a.y - p0.y, az = a.z - p0.z;
        const float bx = b.x - p0.x, by = b.y - p0.y, bz = b.z - p0.z;
        const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        if (cx * cx + cy * cy + cz * cz < kMinCross) continue;
        Face face = templ;
        face.mode = uint8_t(templ.mode & ~0x08);
        face.corners.clear();
        for (const Vertex* p : {&p0, &a, &b}) {
            // Each triangle adds three vertices of its own, so repeated cuts use up the limit
            // quickly. The limit keeps the index within the corner's 16 bits.
            if (geometry.vertices.size() >= kMaxVertices)
                return fail("Terrain edit produces too many vertices in one chunk");
            const float local[3] = {std::round(p->x - origin[0]), std::round(p->y - origin[1]),
                                    std::round(p->z - origin[2])};
            // Checked while still a float, since converting an out-of-range value to int16_t is
            // undefined; NaN fails too.
            for (const float c : local)
                if (!(c >= -32768.0f && c <= 32767.0f))
                    return fail("Terrain edit exceeds this chunk's local coordinate range");
            geometry.vertices.push_back({int16_t(local[0]), int16_t(local[1]), int16_t(local[2])});
            Corner corner;
            corner.vertex = uint16_t(geometry.vertices.size() - 1);
            corner.uv = {byte_of(p->u), byte_of(p->v)};
            corner.colour = {byte_of(p->r), byte_of(p->g), byte_of(p->b)};
            face.corners.push_back(corner);
        }
        geometry.faces.push_back(std::move(face));
    }
    return {};
}

// Returns how many clipped floor triangles lay inside the surface, counting those removed; an edit
// that leaves the floor's shape alone gives 0 without a search.
Result<uint64_t> sculpt(std::vector<Part>& parts, const Node& original, const Node& node, bool second_game) {
    if (!changes_floor(original, node)) return uint64_t{0};
    const float e = second_game ? 0.0f : 10.0f;
    const float fx0 = 10.0f * float(original.bounds[0]), fz0 = 10.0f * float(original.bounds[1]);
    const float fx1 = 10.0f * float(original.bounds[2]) + e, fz1 = 10.0f * float(original.bounds[3]) + e;
    if (fx1 <= fx0 || fz1 <= fz0) return fail("Terrain surface has no area");
    std::vector<Rectangle> rectangles;
    if (original.division == 0xFFFF && node.division == 0xFFFF) {
        rectangles.push_back({fx0, fz0, fx1, fz1, true});
    } else {
        const float w = fx1 - fx0, d = fz1 - fz0;
        for (unsigned i = 0; i < 16; ++i) {
            // Each bit is one cell of a 4 by 4 grid, skipped when clear in both nodes. Bit 6 is
            // column 2, row 1: on a surface 400 units square, that is x from 200 to 300 and z from
            // 100 to 200.
            if (((original.division | node.division) >> i & 1) == 0) continue;
            const float c = float(i % 4), r = float(i / 4);
            rectangles.push_back({fx0 + c * w / 4.0f, fz0 + r * d / 4.0f, fx0 + (c + 1.0f) * w / 4.0f,
                                  fz0 + (r + 1.0f) * d / 4.0f, ((node.division >> i) & 1) != 0});
        }
    }
    auto h_original = [&](const Vertex& v) { return height(original, {v.x, v.y, v.z}, second_game); };
    auto h_node = [&](const Vertex& v) { return height(node, {v.x, v.y, v.z}, second_game); };

    uint64_t found = 0;
    for (const Rectangle& rect : rectangles) {
        std::map<std::pair<Rounded, Rounded>, Wall> walls;
        std::vector<SetAside> set_aside;
        for (size_t pi = 0; pi < parts.size(); ++pi) {
            Part& part = parts[pi];
            const Float3 origin{10.0f * float(part.offset[0]), 10.0f * float(part.offset[1]),
                                10.0f * float(part.offset[2])};
            for (size_t gi = 0; gi < part.geometry.size(); ++gi) {
                Geometry& geometry = part.geometry[gi];
                if (!geometry.vertex_tags.empty()) continue;
                // 4.1. The run from the first lit face on is put back last.
                std::vector<Face> faces = std::move(geometry.faces);
                geometry.faces.clear();
                const auto lit = std::find_if(faces.begin(), faces.end(), [](const Face& f) { return !(f.flags & 1); });
                set_aside.push_back({pi, gi, std::vector<Face>(std::make_move_iterator(lit),
                                                               std::make_move_iterator(faces.end()))});
                faces.erase(lit, faces.end());
                for (Face& face : faces) {
                    if (face.corners.size() < 3) {
                        geometry.faces.push_back(std::move(face));
                        continue;
                    }
                    std::vector<Vertex> corners;
                    for (const Corner& c : face.corners) {
                        if (c.vertex >= geometry.vertices.size()) return fail("Invalid terrain model face");
                        const auto& p = geometry.vertices[c.vertex];
                        corners.push_back(Vertex{float(c.uv[0]), float(c.uv[1]), float(p[0]) + origin[0],
                                                 float(p[1]) + origin[1], float(p[2]) + origin[2], float(c.colour[0]),
                                                 float(c.colour[1]), float(c.colour[2])});
                    }
                    const Vertex &a = corners[0], &b = corners[1], &c = corners[2];
                    const float area = std::fabs((c.x - a.x) * (b.z - a.z) - (c.z - a.z) * (b.x - a.x));
                    // One corner too far from the old surface rules the whole face out, which
                    // keeps ceilings and other storeys in place: at surface height 1100, a corner
                    // at 1260 is 160 away.
                    const bool off_surface = std::any_of(corners.begin(), corners.end(), [&](const Vertex& v) {
                        return std::fabs(v.y - h_original(v)) > kFloorTolerance;
                    });
                    auto any = [&](auto test) { return std::any_of(corners.begin(), corners.end(), test); };
                    if (area < kMinArea || off_surface || !any([&](const Vertex& v) { return v.x > rect.x0; }) ||
                        !any([&](const Vertex& v) { return v.x < rect.x1; }) ||
                        !any([&](const Vertex& v) { return v.z > rect.z0; }) ||
                        !any([&](const Vertex& v) { return v.z < rect.z1; })) {
                        geometry.faces.push_back(std::move(face));
                        continue;
                    }
                    std::vector<std::array<size_t, 3>> triangles = {{0, 1, 2}};
                    // The corners of a four-cornered face are taken in strip order, so its halves
                    // share the 1-2 diagonal and turn the same way.
                    if (corners.size() >= 4) triangles.push_back({1, 3, 2});
                    for (const auto& t : triangles) {
                        std::vector<Vertex> inside = {corners[t[0]], corners[t[1]], corners[t[2]]};
                        std::vector<Vertex> cuts[4];
                        // Each clip works on what the last one kept, so the four cut-off pieces do
                        // not overlap and, with the inside, make up the triangle. They are written
                        // back at their old height.
                        inside = clip(inside, [&](const Vertex& v) { return v.x - rect.x0; }, cuts[0]);
                        inside = clip(inside, [&](const Vertex& v) { return rect.x1 - v.x; }, cuts[1]);
                        inside = clip(inside, [&](const Vertex& v) { return v.z - rect.z0; }, cuts[2]);
                        inside = clip(inside, [&](const Vertex& v) { return rect.z1 - v.z; }, cuts[3]);
                        for (const auto& piece : cuts) MORVEK_TRY(append(geometry, face, piece, origin));
                        if (inside.size() < 3) continue;
                        ++found;
                        if (!rect.solid) continue;
                        std::vector<Vertex> moved = inside;
                        // Adding the difference keeps small offsets of the model: from 1000 to
                        // 1300, a vertex at 1005 goes to 1305.
                        for (Vertex& v : moved) v.y = v.y + (h_node(v) - h_original(v));
                        MORVEK_TRY(append(geometry, face, moved, origin));
                        for (size_t i = 0; i < inside.size(); ++i) {
                            const size_t j = (i + 1) % inside.size();
                            Rounded start = rounded(inside[i]), end = rounded(inside[j]);
                            if (start == end) continue;
                            // Neighbouring pieces run along a shared edge in opposite directions;
                            // ordering the ends gives both the same key. A second entry marks an
                            // inner edge, where no wall belongs.
                            auto key = start < end ? std::pair{start, end} : std::pair{end, start};
                            auto [at, fresh] = walls.try_emplace(std::move(key));
                            if (!fresh) {
                                at->second.cancelled = true;
                                continue;
                            }
                            // Where one end did not move, the quad loses a triangle to append's
                            // area test; if neither moved, no wall is made.
                            at->second = Wall{false, pi, gi, face, origin, {inside[i], inside[j], moved[j], moved[i]}};
                        }
                    }
                }
            }
        }
        // Waits until all parts are cut, since a neighbour in a later part can still cancel a
        // wall.
        for (auto& [key, wall] : walls) {
            if (wall.cancelled) continue;
            Face templ = wall.face;
            templ.double_sided = true;
            uint8_t u_min = 0, u_max = 0, v_min = 0, v_max = 0;
            if (!templ.corners.empty()) {
                u_min = v_min = 255;
                for (const Corner& c : templ.corners) {
                    u_min = std::min(u_min, c.uv[0]);
                    u_max = std::max(u_max, c.uv[0]);
                    v_min = std::min(v_min, c.uv[1]);
                    v_max = std::max(v_max, c.uv[1]);
                }
            }
            // The old edge gets the largest v and the moved edge the smallest, so the face's whole
            // texture range is stretched over the wall whatever its height.
            const float uv[4][2] = {{float(u_min), float(v_max)}, {float(u_max), float(v_max)},
                                    {float(u_max), float(v_min)}, {float(u_min), float(v_min)}};
            for (size_t k = 0; k < 4; ++k) {
                wall.quad[k].u = uv[k][0];
                wall.quad[k].v = uv[k][1];
            }
            MORVEK_TRY(append(parts[wall.part].geometry[wall.geometry], templ, wall.quad, wall.origin));
        }
        // Put back behind the new pieces, which keep their template's flags, so the next
        // rectangle's pass finds the same first lit face.
        for (SetAside& run : set_aside) {
            auto& list = parts[run.part].geometry[run.geometry].faces;
            list.insert(list.end(), std::make_move_iterator(run.faces.begin()), std::make_move_iterator(run.faces.end()));
        }
    }
    return found;
}

}  // namespace morvek_pc::level_editor::campaign::mesh
