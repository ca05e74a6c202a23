/*
 * Lays a stamp onto one surface triangle at a time and appends the resulting decal triangles.
 * Stamp::prepare derives the frame and the twelve sides once; project then rejects or cuts a
 * triangle, spreads a fan around the mean of the remaining corners and passes them through map.
 * Cutting and splitting work on surface vertices and map comes last, because a vertex mapped twice
 * would be lifted twice.
 */
#include "pc/visuals/surfaces/stamp.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::surfaces {

using render_mesh::Triangle;
using render_mesh::Vertex;
using vec3::cross;
using vec3::dot;
using vec3::normalised_or_zero;
using vec3::sub;

namespace {

constexpr float kTau = 6.2831855f;
constexpr float kCosineLimit = 0.3f;  // surfaces turned further from the stamp's plane are left bare
constexpr float kLift = 0.5f;         // off the surface, against depth fighting
constexpr float kMostOpacity = 0.92f;
constexpr float kRefineTolerance = 0.04f;

// The standard orthonormal vector of a unit normal.
Point orthonormal(const Point& n) {
    // The sign follows n[2], so s + n[2] has a magnitude of at least 1 and the division never
    // meets zero. A floor normal (0, -1, 0) gives a = -1 and the tangent (0, 0, 1).
    const float s = std::signbit(n[2]) ? -1.0f : 1.0f;
    const float a = -1.0f / (s + n[2]);
    const float b = n[0] * n[1] * a;
    return {b, s + n[1] * n[1] * a, -n[1]};
}

float unit_clamp(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

// Float attributes from a towards b by t; the integer ones and the opacity
// stay a's.
Vertex towards(const Vertex& a, const Vertex& b, float t) {
    Vertex out = a;
    for (int i = 0; i < 3; ++i) {
        out.position[i] = a.position[i] + (b.position[i] - a.position[i]) * t;
        out.color[i] = a.color[i] + (b.color[i] - a.color[i]) * t;
        out.normal[i] = a.normal[i] + (b.normal[i] - a.normal[i]) * t;
    }
    for (int i = 0; i < 2; ++i) out.uv[i] = a.uv[i] + (b.uv[i] - a.uv[i]) * t;
    return out;
}

}  // namespace

StampProjection Stamp::prepare(const Stamp& stamp) {
    StampProjection out;
    out.stamp = stamp;
    const Point& n = stamp.normal;
    Point tangent = orthonormal(n);
    if (stamp.direction) {
        const Point& d = *stamp.direction;
        const float along = dot(d, n);
        tangent = normalised_or_zero({d[0] - n[0] * along, d[1] - n[1] * along, d[2] - n[2] * along});
        // The normalised tangent has squared length 1 or 0, and 0.5 tells the two apart: a
        // direction along the normal leaves nothing in the plane and takes the default tangent.
        if (dot(tangent, tangent) < 0.5f) tangent = orthonormal(n);
    }
    out.tangent = tangent;
    out.bitangent = cross(n, tangent);
    // Turns the outline by up to 31/32 of a side: seed 16 gives 0.5, half of a 30 degree step.
    const float offset = float(stamp.seed % 32) * 0.03125f;
    for (uint32_t k = 0; k < 12; ++k) {
        const float phi = (offset + float(k)) * kTau / 12.0f;
        const float c = std::cos(phi), s = std::sin(phi);
        Edge& edge = out.outline[k];
        for (int i = 0; i < 3; ++i) edge.direction[i] = out.tangent[i] * c + out.bitangent[i] * s;
        if (stamp.direction) {
            // This is how far an ellipse with half axes radius and aspect * radius reaches along
            // the side's direction, so each side touches the ellipse. With radius 10 and aspect
            // 0.5, a side facing along the tangent stands at 10, one facing across at 5.
            const float across = stamp.aspect * s;
            edge.distance = stamp.radius * std::sqrt(c * c + across * across);
        } else {
            // Steps of 0 to 10 spread the sides over 0.85 to 1 radius. Seed 0 gives the steps 0, 7
            // and 3, so 0.85, 0.955 and 0.895 for the first three sides.
            const uint32_t step = (stamp.seed + 7 * k) % 11;
            edge.distance = stamp.radius * (0.85f + float(step) * 0.15f / 10.0f);
        }
    }
    if (!stamp.direction) {
        const float theta = float(stamp.seed % 1024) * kTau * (1.0f / 1024.0f);
        const float c = std::cos(theta), s = std::sin(theta);
        out.rotation = std::array<std::array<float, 2>, 2>{{{c, s}, {-s, c}}};
    }
    return out;
}

Vertex StampProjection::map(const Vertex& vertex) const {
    const Point rel = sub(vertex.position, stamp.center);
    // Full within 60% of the depth, then a linear fall to 0 at the slab's faces: with depth 10, a
    // vertex 8 off the plane gets (10 - 8) / 4 = 0.5.
    const float depth_fade = unit_clamp((stamp.depth - std::fabs(dot(rel, stamp.normal))) / (stamp.depth * 0.4f));
    Vertex out = vertex;
    float opacity;
    if (rotation) {
        const float a = dot(rel, tangent) / stamp.radius;
        const float b = dot(rel, bitangent) / stamp.radius;
        const auto& r = *rotation;
        // The first two colour channels now carry the turned decal coordinates in units of the
        // radius, and the third keeps only the luminance of the surface colour.
        out.color[0] = a * r[0][0] + b * r[1][0];
        out.color[1] = a * r[0][1] + b * r[1][1];
        out.color[2] = 0.2126f * vertex.color[0] + 0.7152f * vertex.color[1] + 0.0722f * vertex.color[2];
        out.flags |= render_mesh::SOFT;
        opacity = depth_fade;
    } else {
        // The nearest side decides. The margin fades the outer 0.3 radius and is negative outside,
        // which clamps to 0.
        float margin = outline[0].distance - dot(outline[0].direction, rel);
        for (size_t k = 1; k < outline.size(); ++k)
            margin = std::min(margin, outline[k].distance - dot(outline[k].direction, rel));
        opacity = depth_fade * unit_clamp(margin / (stamp.radius * 0.3f));
    }
    out.opacity = opacity * kMostOpacity;
    for (int i = 0; i < 3; ++i) out.position[i] = vertex.position[i] + stamp.normal[i] * kLift;
    out.flags = (out.flags & ~render_mesh::EMITTER) | render_mesh::ALPHA | render_mesh::STAIN;
    return out;
}

namespace {

template <class Map>
void refine(const Triangle& triangle, int level, int limit, const Map& map, std::vector<Vertex>& output) {
    const Vertex c0 = map(triangle[0]), c1 = map(triangle[1]), c2 = map(triangle[2]);
    if (level < limit) {
        const Vertex m01 = towards(triangle[0], triangle[1], 0.5f);
        const Vertex m12 = towards(triangle[1], triangle[2], 0.5f);
        const Vertex m20 = towards(triangle[2], triangle[0], 0.5f);
        // This is the centroid, where a linear opacity would be the mean of the three. Corners at
        // 0.92, 0.92 and 0 predict 0.46 halfway along the second side; a mapped 0.6 there is off
        // by 0.14 and splits the triangle.
        const Vertex c = towards(m01, triangle[2], 0.33333334f);
        const float a0 = c0.opacity, a1 = c1.opacity, a2 = c2.opacity;
        const auto off = [&](const Vertex& sample, float linear) {
            return std::fabs(map(sample).opacity - linear) > kRefineTolerance;
        };
        if (off(c, (a0 + a1 + a2) / 3.0f) || off(m01, (a0 + a1) * 0.5f) || off(m12, (a1 + a2) * 0.5f) ||
            off(m20, (a2 + a0) * 0.5f)) {
            refine({triangle[0], m01, m20}, level + 1, limit, map, output);
            refine({m01, triangle[1], m12}, level + 1, limit, map, output);
            refine({m20, m12, triangle[2]}, level + 1, limit, map, output);
            refine({m01, m12, m20}, level + 1, limit, map, output);
            return;
        }
    }
    output.push_back(c0);
    output.push_back(c1);
    output.push_back(c2);
}

// A convex polygon cut from a triangle by at most fourteen planes (the
// twelve sides and the slab's two faces), each adding at most one corner.
constexpr size_t kMostCorners = 3 + 12 + 2;

// Left unset until written: the default vertex's fields cost more to set
// than most triangles cost to cut.
template <size_t N>
struct Scratch {
    // The union's array is not constructed here, so a corner may be read only after it was
    // written.
    Scratch() {}
    union {
        std::array<Vertex, N> corners;
    };
    size_t size = 0;
};
static_assert(std::is_trivially_copyable_v<Vertex> && std::is_trivially_destructible_v<Vertex>);
using Polygon = Scratch<kMostCorners>;

enum class Cut { kept, gone, cut };

// Sutherland-Hodgman: the part of `polygon` where normal · position −
// offset ≤ 0, its corners handed to `emit` when the plane crosses it.
template <class Emit>
Cut cut(std::span<const Vertex> polygon, const Point& normal, float offset, Emit&& emit) {
    if (polygon.empty()) return Cut::gone;
    const auto distance = [&](const Vertex& v) { return dot(normal, v.position) - offset; };
    const bool last_inside = distance(polygon.back()) <= 0.0f;
    bool mixed = false;
    for (const Vertex& v : polygon) mixed |= (distance(v) <= 0.0f) != last_inside;
    // Nothing is emitted for an uncut polygon, so on kept the caller goes on with the one it has.
    if (!mixed) return last_inside ? Cut::kept : Cut::gone;
    const Vertex* previous = &polygon.back();
    float dp = distance(*previous);
    for (const Vertex& current : polygon) {
        const float dc = distance(current);
        const bool previous_inside = dp <= 0.0f, current_inside = dc <= 0.0f;
        // One distance is at most 0 and the other is not, so the divisor is not zero: -1 and 3
        // give t = -1 / -4 = 0.25. A previous corner exactly on the plane gives t = 0 and a second
        // copy of itself.
        if (previous_inside != current_inside) emit(towards(*previous, current, dp / (dp - dc)));
        if (current_inside) emit(current);
        previous = &current;
        dp = dc;
    }
    return Cut::cut;
}

// The polygon being cut: in the two buffers while it fits them (a convex
// one always does), else, after a rounding-bent cut, in a vector.
struct Cutting {
    // polygon and spare point into this object's own buffers and swap after each cut, so a copied
    // Cutting would still point at the old one.
    Polygon buffers[2];
    Polygon* polygon = &buffers[0];
    Polygon* spare = &buffers[1];
    std::vector<Vertex> wide;
    bool spilled = false;

    explicit Cutting(const Triangle& triangle) {
        std::copy(triangle.begin(), triangle.end(), polygon->corners.begin());
        polygon->size = 3;
    }

    std::span<const Vertex> corners() const {
        if (spilled) return wide;
        return {polygon->corners.data(), polygon->size};
    }

    // False when nothing is left.
    bool by(const Point& normal, float offset) {
        if (!spilled) {
            spare->size = 0;
            bool full = false;
            const Cut c = cut(corners(), normal, offset, [&](const Vertex& v) {
                if (spare->size == spare->corners.size()) full = true;
                else spare->corners[spare->size++] = v;
            });
            if (!full) {
                if (c == Cut::gone) polygon->size = 0;
                if (c == Cut::cut) std::swap(polygon, spare);
                return polygon->size != 0;
            }
            // The cut wrote only to spare, so the polygon is still whole here: it moves to the
            // vector and the same plane is applied again. Later planes stay on the vector.
            wide.assign(polygon->corners.begin(), polygon->corners.begin() + std::ptrdiff_t(polygon->size));
            spilled = true;
        }
        clip(wide, normal, offset);
        return !wide.empty();
    }
};

float largest_magnitude(const Point& p) { return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])}); }

}  // namespace

void StampProjection::project(const Triangle& triangle, std::vector<Vertex>& output) const {
    if (triangle[0].flags & render_mesh::WATER) return;
    const Point& v0 = triangle[0].position;
    const Point facing = normalised_or_zero(cross(sub(triangle[1].position, v0), sub(triangle[2].position, v0)));
    // A degenerate triangle has a zero normal and fails here, as does a NaN, which is why the test
    // is negated. The absolute value accepts both windings; 0.3 is about 72.5 degrees.
    if (!(std::fabs(dot(stamp.normal, facing)) >= kCosineLimit && stamp.radius > 0.0f)) return;
    Cutting cutting(triangle);
    // A triangle well inside the circle within every side keeps its corners
    // through the sides' clips; the room covers their rounding.
    float inner = outline[0].distance;
    for (const Edge& edge : outline) inner = std::min(inner, edge.distance);
    const float centre_size = largest_magnitude(stamp.center);
    bool within = inner > 0.0f;
    for (const Vertex& v : triangle) {
        // The circle of radius inner lies within all the sides, and the full 3D distance is
        // compared, which is never less than the one in the plane. With inner 85 and both
        // coordinate sizes 1000, the room is about 84.89.
        const float room = inner * 0.999f - 1e-5f * (centre_size + largest_magnitude(v.position) + inner);
        const Point rel = sub(v.position, stamp.center);
        within = within && room > 0.0f && dot(rel, rel) <= room * room;
    }
    if (!within)
        for (const Edge& edge : outline)
            if (!cutting.by(edge.direction, dot(edge.direction, stamp.center) + edge.distance)) return;
    const Point& n = stamp.normal;
    const float plane = dot(n, stamp.center);
    // The two faces keep plane - depth ≤ n · position ≤ plane + depth, the second written with the
    // negated normal. Its result is not needed, since an empty polygon fails the count below.
    if (!cutting.by(n, plane + stamp.depth)) return;
    cutting.by({-n[0], -n[1], -n[2]}, stamp.depth - plane);
    const std::span<const Vertex> p = cutting.corners();
    const size_t count = p.size();
    if (count < 3) return;
    // The running mean; the integer attributes and opacity stay P0's.
    Vertex centre = p[0];
    centre = towards(centre, p[1], 0.5f);
    // The weights 1/2, 1/3, 1/4 and so on give each corner an equal share in the centre.
    for (size_t i = 2; i < count; ++i) centre = towards(centre, p[i], 1.0f / float(i + 1));
    // A directional stamp fades towards its sides, which straight interpolation over a fan
    // triangle can miss, so each may be split once. A spilled polygon of more than 17 corners
    // would not fit the arrays below and also goes this way.
    if (stamp.direction || count > kMostCorners) {
        const auto transform = [this](const Vertex& v) { return map(v); };
        const int limit = stamp.direction ? 1 : 0;
        for (size_t i = 0; i < count; ++i)
            refine({centre, p[i], p[(i + 1) % count]}, 0, limit, transform, output);
        return;
    }
    // Unrefined, each fan triangle is its three corners mapped: each corner
    // is mapped once.
    const Vertex mapped_centre = map(centre);
    Scratch<kMostCorners> mapped;
    for (size_t i = 0; i < count; ++i) mapped.corners[i] = map(p[i]);
    Scratch<3 * kMostCorners> fan;
    for (size_t i = 0; i < count; ++i) {
        fan.corners[fan.size++] = mapped_centre;
        fan.corners[fan.size++] = mapped.corners[i];
        fan.corners[fan.size++] = mapped.corners[(i + 1) % count];
    }
    output.insert(output.end(), fan.corners.begin(), fan.corners.begin() + std::ptrdiff_t(fan.size));
}

void clip(std::vector<Vertex>& polygon, const Point& normal, float offset) {
    std::vector<Vertex> out;
    out.reserve(polygon.size() + 1);
    const Cut c = cut(polygon, normal, offset, [&](const Vertex& v) { out.push_back(v); });
    if (c == Cut::gone) polygon.clear();
    if (c == Cut::cut) polygon = std::move(out);
}

void stamp_triangle(const Triangle& triangle, int level, int limit, const VertexMap& map,
                    std::vector<Vertex>& output) {
    refine(triangle, level, limit, map, output);
}

}  // namespace morvek_pc::visuals::surfaces
