/*
 * Builds a box tree over a triangle list and answers segment casts, exposure tests and stamp
 * projections from it. make stores the nodes depth first, each with the index just past its own
 * subtree, so a walk needs no stack: it steps to the next node on a meeting and jumps to skip
 * otherwise. walk_segment and walk_cube hand the triangles of the leaves they meet to a visitor,
 * which does the exact test or the cutting.
 */
#include "pc/visuals/surfaces/surfaces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::surfaces {

using render_mesh::Triangle;
using render_mesh::Vertex;
using vec3::cross;
using vec3::dot;
using vec3::normalised_or_zero;
using vec3::sub;

namespace {

constexpr size_t kLeafTriangles = 12;
// The slab test's exit is raised a little so that hits on a box's far face
// and at the segment's very end still reach the triangle test.
constexpr float kExitSlack = 9.5367431640625e-07f;  // 2^-20
constexpr float kParallel = 0.00001f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// IEEE-754 total order as a signed integer: -NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN.
int32_t total_order(float value) {
    const int32_t bits = std::bit_cast<int32_t>(value);
    // A negative value has all bits but the sign flipped, so larger magnitudes sort lower: -2.0
    // becomes 0xbfffffff, below -1.0 at 0xc07fffff. As integers, even NaN keys have the consistent
    // order that std::nth_element needs.
    return bits ^ int32_t(uint32_t(bits >> 31) >> 1);
}

struct Box {
    // The inverted box is the neutral start: the first add sets both ends, while a NaN coordinate
    // fails the comparisons and changes nothing.
    Point min{kInf, kInf, kInf};
    Point max{-kInf, -kInf, -kInf};
    void add(const Box& other) {
        for (int a = 0; a < 3; ++a) {
            if (other.min[a] < min[a]) min[a] = other.min[a];
            if (other.max[a] > max[a]) max[a] = other.max[a];
        }
    }
};

struct Builder {
    std::vector<Node>& nodes;
    std::vector<uint32_t>& order;           // input triangle of each position
    const std::vector<Box>& boxes;          // per input triangle
    const std::vector<Triangle>& input;
    std::vector<std::pair<int32_t, uint32_t>> keyed;  // scratch of one range

    // Appends the node for positions [start, end), then its whole subtree, upper half first. With
    // 13 triangles, node 0 has no triangles of its own and skip 3, node 1 holds positions 6 to 12
    // with skip 2, and node 2 holds 0 to 5 with skip 3.
    void partition(size_t start, size_t end) {
        Box box;
        for (size_t i = start; i < end; ++i) box.add(boxes[order[i]]);
        // An index rather than a reference, because the recursion grows the vector and may move
        // its nodes.
        const size_t n = nodes.size();
        nodes.push_back({{start, end}, box.min, box.max, 0});
        const size_t count = end - start;
        if (count > kLeafTriangles) {
            const float ex = box.max[0] - box.min[0], ey = box.max[1] - box.min[1], ez = box.max[2] - box.min[2];
            const int axis = (ex > ey && ex > ez) ? 0 : ey > ez ? 1 : 2;
            keyed.clear();
            for (size_t i = start; i < end; ++i) {
                const Triangle& t = input[order[i]];
                const float key = t[0].position[axis] + t[1].position[axis] + t[2].position[axis];
                keyed.push_back({total_order(key), order[i]});
            }
            const size_t mid = count / 2;
            std::nth_element(keyed.begin(), keyed.begin() + ptrdiff_t(mid), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // The order is written back before the recursion, since both halves reuse keyed.
            for (size_t i = 0; i < count; ++i) order[start + i] = keyed[i].second;
            nodes[n].triangles = {};
            partition(start + mid, end);
            partition(start, start + mid);
        }
        nodes[n].skip = nodes.size();
    }
};

}  // namespace

Surfaces Surfaces::make(std::span<const Vertex> vertices) {
    Surfaces out;
    for (const Vertex& v : vertices)
        if (!(v.flags & render_mesh::FOLIAGE)) out.flags |= v.flags;
    // One or two trailing vertices form no triangle and are dropped. An empty list returns without
    // nodes, and the walks then visit nothing.
    const size_t count = vertices.size() / 3;
    if (count == 0) return out;
    std::vector<Triangle> input(count);
    std::vector<Box> boxes(count);
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < 3; ++k) {
            input[i][k] = vertices[3 * i + k];
            boxes[i].add({vertices[3 * i + k].position, vertices[3 * i + k].position});
        }
        order[i] = uint32_t(i);
    }
    Builder builder{out.nodes, order, boxes, input, {}};
    builder.keyed.reserve(count);
    builder.partition(0, count);
    out.triangles.reserve(count);
    for (uint32_t i : order) out.triangles.push_back(input[i]);
    return out;
}

Surfaces Surfaces::stage(const morvek_core::game::Game& game, const morvek_core::math::Math& math,
                         const models::Models* models) {
    std::vector<Vertex> vertices = render_mesh::shadow_stage(game, math, models);
    for (Vertex& v : vertices) v.flags |= render_mesh::FOG;
    return make(vertices);
}

template <class Visit>
void Surfaces::walk_segment(const Point& from, const Point& to, Visit&& visit) const {
    Point smin, smax, inverse;
    for (int a = 0; a < 3; ++a) {
        smin[a] = std::min(from[a], to[a]);
        smax[a] = std::max(from[a], to[a]);
        // An axis the segment does not move along gives an infinite reciprocal. The slab test
        // skips it, as the overlap test has already settled that axis.
        inverse[a] = 1.0f / (to[a] - from[a]);
    }
    size_t i = 0;
    while (i < nodes.size()) {
        const Node& node = nodes[i];
        bool apart = false;
        for (int a = 0; a < 3; ++a) apart |= smax[a] < node.min[a] || node.max[a] < smin[a];
        if (apart) {
            i = node.skip;
            continue;
        }
        // Both are fractions of the segment. Each axis narrows them, and the box is missed when
        // the exit falls before the entry.
        float entry = 0, exit = kInf;
        for (int a = 0; a < 3; ++a) {
            if (std::isinf(inverse[a])) continue;
            const float t0 = (node.min[a] - from[a]) * inverse[a];
            const float t1 = (node.max[a] - from[a]) * inverse[a];
            const float near = std::min(t0, t1), far = std::max(t0, t1);
            if (near > entry) entry = near;
            if (far < exit) exit = far;
        }
        exit = (exit >= 1.0f || std::isnan(exit)) ? 1.0f + kExitSlack : exit + kExitSlack;
        if (exit < entry) {
            i = node.skip;
            continue;
        }
        for (uint64_t t = node.triangles.start; t < node.triangles.end; ++t)
            if (!visit(triangles[t])) return;
        // The next index is the first child of an inner node or, after a leaf, the next subtree,
        // which is also the leaf's skip.
        ++i;
    }
}

std::optional<Surfaces::Hit> Surfaces::cast_excluding(const Point& from, const Point& to, uint32_t mask) const {
    std::optional<Hit> best;
    walk_segment(from, to, [&](const Triangle& t) {
        // Only the first vertex's flags are looked at, and one shared bit is enough to pass over
        // the triangle; a mask of 0 excludes nothing.
        if (t[0].flags & mask) return true;
        // The strict comparison keeps the first hit visited when two have the same fraction. The
        // walk goes on after a hit, as tree order is not distance order.
        if (const std::optional<Hit> hit = intersect(t, from, to); hit && (!best || hit->fraction < best->fraction))
            best = hit;
        return true;
    });
    return best;
}

bool Surfaces::blocked(const Point& from, const Point& to) const {
    bool hit = false;
    walk_segment(from, to, [&](const Triangle& t) {
        hit = intersect(t, from, to).has_value();
        return !hit;
    });
    return hit;
}

// Casts along direction to the point, starting 100 above the tree's smallest y, as y grows
// downwards. With the point at the origin, top -300 and direction (0.6, 0.8, 0), h is 400 and s is
// 500, so the segment starts at (-300, -400, 0).
bool Surfaces::exposed(const Point& point, const Point& direction) const {
    const float top = nodes.empty() ? 0.0f : nodes[0].min[1];
    float h = point[1] - top + 100.0f;
    if (!(h > 100.0f)) h = 100.0f;
    float dy = direction[1];
    if (!(dy > 0.001f)) dy = 0.001f;
    const float s = h / dy;
    const Point start{point[0] - s * direction[0], point[1] - s * direction[1], point[2] - s * direction[2]};
    // The end of the segment counts, so a triangle passing through the point itself can block it
    // too.
    return !blocked(start, point);
}

// Möller-Trumbore for either side of the triangle: u and v are the weights of the second and third
// corner, and t is the fraction of the segment. Edges, corners and both segment ends count as
// hits.
std::optional<Surfaces::Hit> intersect(const Triangle& triangle, const Point& from, const Point& to) {
    const Point& v0 = triangle[0].position;
    const Point d = sub(to, from);
    const Point e1 = sub(triangle[1].position, v0);
    const Point e2 = sub(triangle[2].position, v0);
    const Point p = cross(d, e2);
    const float det = dot(e1, p);
    // det scales with the segment's length and the triangle's area, so this turns away degenerate
    // triangles as well as parallel segments.
    if (std::fabs(det) < kParallel) return std::nullopt;
    const float inv = 1.0f / det;
    const Point s = sub(from, v0);
    const float u = inv * dot(s, p);
    if (u < 0.0f) return std::nullopt;
    const Point q = cross(s, e1);
    const float v = inv * dot(d, q);
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float t = inv * dot(e2, q);
    if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    Surfaces::Hit hit;
    hit.point = {from[0] + t * d[0], from[1] + t * d[1], from[2] + t * d[2]};
    hit.normal = normalised_or_zero(cross(e1, e2));
    // Turned against the segment, so that the normal faces the side the segment comes from,
    // whatever the winding.
    if (dot(d, hit.normal) > 0.0f) hit.normal = {-hit.normal[0], -hit.normal[1], -hit.normal[2]};
    hit.fraction = t;
    hit.flags = triangle[0].flags;
    return hit;
}

Point closest(const Triangle& triangle, const Point& point) {
    const Point& v0 = triangle[0].position;
    const Point n = normalised_or_zero(cross(sub(triangle[1].position, v0), sub(triangle[2].position, v0)));
    if (n != Point{0, 0, 0}) {
        const float along = dot(sub(point, v0), n);
        const Point q{point[0] - n[0] * along, point[1] - n[1] * along, point[2] - n[2] * along};
        bool inside = true;
        for (size_t k = 0; k < 3; ++k) {
            const Point& a = triangle[k].position;
            const Point& b = triangle[(k + 1) % 3].position;
            // n comes from the same winding as the edges, so a point inside is on the positive
            // side of each; the small tolerance keeps points on an edge.
            inside = inside && dot(cross(sub(b, a), sub(q, a)), n) >= -0.001f;
        }
        if (inside) return q;
    }
    Point best{};
    int32_t best_distance = 0;
    for (size_t k = 0; k < 3; ++k) {
        const Point& a = triangle[k].position;
        const Point ab = sub(triangle[(k + 1) % 3].position, a);
        float length = dot(ab, ab);
        // Keeps the division finite: an edge of zero length gives t = 0 and so its own corner as
        // the candidate.
        if (length <= 0.0001f) length = 0.0001f;
        const float t = std::clamp(dot(sub(point, a), ab) / length, 0.0f, 1.0f);
        const Point candidate{a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]};
        const Point off = sub(candidate, point);
        const int32_t distance = total_order(dot(off, off));
        if (k == 0 || distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

template <class Visit>
void Surfaces::walk_cube(const Stamp& stamp, Visit&& visit) const {
    // Half the side of the searched cube. For project_rectangle, too, only radius and depth count
    // here, so they must reach as far as its along and across do.
    const float reach = stamp.radius + stamp.depth;
    Point lo, hi;
    for (int a = 0; a < 3; ++a) {
        lo[a] = stamp.center[a] - reach;
        hi[a] = stamp.center[a] + reach;
    }
    size_t i = 0;
    while (i < nodes.size()) {
        const Node& node = nodes[i];
        bool meets = true;
        for (int a = 0; a < 3; ++a) meets = meets && node.max[a] >= lo[a] && node.min[a] <= hi[a];
        if (!meets) {
            i = node.skip;
            continue;
        }
        for (uint64_t t = node.triangles.start; t < node.triangles.end; ++t) visit(triangles[t]);
        ++i;
    }
}

std::vector<Vertex> Surfaces::project(const Stamp& stamp) const {
    const StampProjection projection = Stamp::prepare(stamp);
    std::vector<Vertex> out;
    walk_cube(stamp, [&](const Triangle& t) { projection.project(t, out); });
    return out;
}

Surfaces::Decal Surfaces::project_decal(const Stamp& stamp, std::span<const projected::SourceRange> earlier) const {
    const StampProjection projection = Stamp::prepare(stamp);
    const bool floor = !stamp.direction && stamp.normal == Point{0, -1, 0};
    Decal out;
    if (floor) out.sources.reserve(earlier.size());
    // Both walks visit the tree in one order, so the earlier source of a
    // triangle lies a little past the last one shared, beyond those the
    // stamp has left since.
    constexpr size_t kLookAhead = 32;
    size_t next = 0;
    const auto source_of = [&](const Triangle& t) {
        static_assert(sizeof(Triangle) == sizeof(projected::Source::bits));
        const uint32_t first = std::bit_cast<uint32_t>(t[0].position[0]);
        // next moves only on a match, so an unmatched triangle looks at no more than 32 entries,
        // and an earlier entry is used at most once. The first word is compared before all 192
        // bytes.
        for (size_t k = next; k < std::min(earlier.size(), next + kLookAhead); ++k) {
            const std::shared_ptr<const projected::Source>& s = earlier[k].source;
            if (s && s->bits[0] == first &&
                std::memcmp(s->bits.data(), static_cast<const void*>(t.data()), sizeof(Triangle)) == 0) {
                next = k + 1;
                return s;
            }
        }
        // A new source still equals an earlier one with the same words; the search only saves
        // building and storing it again.
        return std::make_shared<const projected::Source>(projected::Source::create(t));
    };
    walk_cube(stamp, [&](const Triangle& t) {
        const size_t before = out.vertices.size();
        projection.project(t, out.vertices);
        if (!floor || out.vertices.size() == before) return;
        const float y = t[0].position[1];
        // Only exactly level triangles get a source. Others still leave their vertices in the
        // list, so the ranges ascend but may have gaps between them.
        const bool flat = !std::isnan(y) && t[1].position[1] == y && t[2].position[1] == y;
        const bool foliage = (t[0].flags | t[1].flags | t[2].flags) & render_mesh::FOLIAGE;
        if (flat && !foliage)
            out.sources.push_back({{uint32_t(before), uint32_t(out.vertices.size())}, source_of(t)});
    });
    return out;
}

std::vector<Vertex> Surfaces::project_rectangle(const Stamp& stamp, const Point& axis, float along,
                                                float across) const {
    StampProjection projection;
    projection.stamp = stamp;
    // With a rotation present, map takes the path of round stamps; the identity leaves plain
    // coordinates along tangent and bitangent.
    projection.rotation = std::array<std::array<float, 2>, 2>{{{1, 0}, {0, 1}}};
    const Point& n = stamp.normal;
    const float component = dot(axis, n);
    projection.tangent =
        normalised_or_zero({axis[0] - n[0] * component, axis[1] - n[1] * component, axis[2] - n[2] * component});
    projection.bitangent = cross(n, projection.tangent);
    const Point& t = projection.tangent;
    const Point& b = projection.bitangent;
    const std::array<Edge, 4> sides{Edge{t, along}, Edge{{-t[0], -t[1], -t[2]}, along}, Edge{b, across},
                                    Edge{{-b[0], -b[1], -b[2]}, across}};
    for (size_t k = 0; k < 12; ++k) projection.outline[k] = sides[k % 4];
    std::vector<Vertex> out;
    walk_cube(stamp, [&](const Triangle& tri) { projection.project(tri, out); });
    const float scale_along = stamp.radius / std::max(along, 0.001f);
    const float scale_across = stamp.radius / std::max(across, 0.001f);
    for (Vertex& v : out) {
        // map divided by the radius; this makes each coordinate run from -1 to 1 between its two
        // sides. With radius 50 and along 20, a point on the side has 20 / 50 = 0.4, and times 2.5
        // that is 1.
        v.color[0] *= scale_along;
        v.color[1] *= scale_across;
    }
    return out;
}

}  // namespace morvek_pc::visuals::surfaces
