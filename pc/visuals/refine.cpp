/*
 * Splits each triangle into four per level and pulls the result towards a Loop subdivision
 * surface, with the pull damped and capped. refine() charges the whole cost to the caller's vertex
 * budget, measures the mesh once and runs subdivide() per level; subdivide() has Level::build()
 * index the triangles, computes moved corner and edge points, then writes the new triangles.
 * Points are computed per key and per edge rather than per corner, so triangles that share them
 * stay joined. Influences run parallel to the vertices; a non-empty list of another length makes
 * both functions leave the mesh alone.
 */
#include "pc/visuals/refine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <limits>
#include <numbers>

#include "pc/visuals/smooth.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::refine {

using appearance::skin::Influence;
using render_mesh::Vertex;
using vec3::add;
using vec3::dot;
using vec3::scale;
using vec3::sub;
using vec3::Vec;

namespace {

// Loop's damping: offsets move 70 percent of the way.
constexpr float kDamping = 0.7f;

// Two faces folded back onto each other at least this far (dot of their
// normals) make a crease; an undefined dot does too.
bool folded(const Vec& n0, const Vec& n1) { return !(dot(n0, n1) > -0.5f); }

// The tables of one level, over the whole triangles. Keys are ranked in
// ascending key order, so visiting ranks in order visits keys in order.
struct Level {
    std::vector<uint32_t> key_of;  // per corner
    std::vector<Vec> positions;    // per key: the last corner's position
    // Neighbour keys of key k: neighbours[neighbour_first[k] ..
    // neighbour_first[k + 1]], ascending.
    std::vector<uint32_t> neighbours;
    std::vector<uint32_t> neighbour_first;
    // Edges in ascending order of (smaller key, larger key); each holds its
    // sides (3 * triangle + corner of the side's start) in triangle order.
    struct Edge {
        uint32_t low, high;
        uint32_t first, count;  // into `sides`
    };
    std::vector<Edge> edges;
    std::vector<uint32_t> sides;
    std::vector<uint32_t> edge_of;  // per side
    std::vector<Vec> face_normals;  // per triangle
    std::vector<uint8_t> crease;    // per key

    void build(const std::vector<Vertex>& mesh, size_t triangles) {
        const size_t n = triangles * 3;
        face_normals.resize(triangles);
        for (size_t t = 0; t < triangles; ++t)
            face_normals[t] = smooth::face_normal(mesh[3 * t], mesh[3 * t + 1], mesh[3 * t + 2]);

        smooth::KeyRanks ranks = smooth::rank_keys(std::span(mesh).first(n));
        const size_t keys = ranks.keys();
        positions.resize(keys);
        for (size_t k = 0; k < keys; ++k) positions[k] = mesh[ranks.corners[ranks.first[k + 1] - 1]].position;
        key_of = std::move(ranks.key_of);

        // Neighbour sets: the next and previous corner of every corner.
        std::vector<uint64_t> pairs;
        pairs.reserve(2 * n);
        for (size_t v = 0; v < n; ++v) {
            const size_t t = v / 3, i = v % 3;
            const uint64_t self = key_of[v];
            // The own key sits in the high half and the neighbour in the low half, so one sort
            // groups by key and orders the neighbours within it. Two triangles sharing a side list
            // the same neighbour twice; unique() below removes the repeat, so the neighbour count
            // is not inflated.
            pairs.push_back(self << 32 | key_of[3 * t + (i + 1) % 3]);
            pairs.push_back(self << 32 | key_of[3 * t + (i + 2) % 3]);
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        neighbours.resize(pairs.size());
        // Counts go one place ahead so that the running sum turns them into start offsets: keys
        // with 2 and 3 neighbours give 0, 2, 3 and then 0, 2, 5.
        neighbour_first.assign(keys + 1, 0);
        for (size_t i = 0; i < pairs.size(); ++i) {
            neighbours[i] = uint32_t(pairs[i]);
            ++neighbour_first[(pairs[i] >> 32) + 1];
        }
        for (size_t k = 0; k < keys; ++k) neighbour_first[k + 1] += neighbour_first[k];

        // Edges: the side from corner i to corner i + 1 of every triangle.
        struct Side {
            uint64_t edge;
            uint32_t slot;
        };
        std::vector<Side> keyed_sides(n);
        for (uint32_t slot = 0; slot < n; ++slot) {
            // The smaller key comes first, so both directions of a side pack to the same edge:
            // keys 7 and 4 or 4 and 7 both give (4, 7).
            const uint64_t a = key_of[slot], b = key_of[3 * (slot / 3) + (slot % 3 + 1) % 3];
            keyed_sides[slot] = {std::min(a, b) << 32 | std::max(a, b), slot};
        }
        std::sort(keyed_sides.begin(), keyed_sides.end(), [](const Side& x, const Side& y) {
            return x.edge != y.edge ? x.edge < y.edge : x.slot < y.slot;
        });
        edges.clear();
        sides.resize(n);
        edge_of.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (i == 0 || keyed_sides[i].edge != keyed_sides[i - 1].edge)
                edges.push_back({uint32_t(keyed_sides[i].edge >> 32), uint32_t(keyed_sides[i].edge), uint32_t(i), 0});
            ++edges.back().count;
            sides[i] = keyed_sides[i].slot;
            edge_of[keyed_sides[i].slot] = uint32_t(edges.size() - 1);
        }

        // Creases: the ends of border, non-manifold and folded edges.
        crease.assign(keys, 0);
        for (const Edge& e : edges)
            if (!smooth_edge(e)) crease[e.low] = crease[e.high] = 1;
    }

    // Shared by exactly two faces that are not folded onto each other.
    bool smooth_edge(const Edge& e) const {
        // The count is tested first: with a single side, sides[e.first + 1] would belong to
        // another edge or lie past the end.
        return e.count == 2 && !folded(face_normals[sides[e.first] / 3], face_normals[sides[e.first + 1] / 3]);
    }
    // The key of the corner opposite a side.
    uint32_t opposite(uint32_t slot) const { return key_of[3 * (slot / 3) + (slot % 3 + 2) % 3]; }
};

// The damped offset towards a Loop point, flattened and capped.
Vec displacement(const Vec& target, const Vec& from, float limit, bool preserve_height) {
    Vec d = scale(sub(target, from), kDamping);
    if (preserve_height) d[1] = 0.0f;
    const float length2 = dot(d, d);
    // Divides only when length2 exceeds a square, hence never by zero. A pull of length 5 with
    // limit 2 is scaled by 0.4.
    if (length2 > limit * limit) d = scale(d, limit / std::sqrt(length2));
    return d;
}

}  // namespace

void subdivide(std::vector<Vertex>& mesh, float limit, bool preserve_height, std::vector<Influence>& influences) {
    if (!influences.empty() && influences.size() != mesh.size()) return;
    const size_t triangles = mesh.size() / 3;
    Level level;
    level.build(mesh, triangles);
    const size_t keys = level.positions.size();

    std::vector<Vec> vertex_points(keys);
    for (size_t k = 0; k < keys; ++k) {
        const Vec& p = level.positions[k];
        const uint32_t first = level.neighbour_first[k], count = level.neighbour_first[k + 1] - first;
        // Crease points keep their place so that borders and folds hold their outline, and so does
        // a point with fewer than three neighbours.
        if (level.crease[k] || count < 3) {
            vertex_points[k] = p;
            continue;
        }
        // Loop's weight for one neighbour: with six of them the cosine is 0.5, ring is 0.5 and
        // beta is (0.625 - 0.25) / 6 = 0.0625, leaving 0.625 for the point itself. The weights sum
        // to 1, so a flat, even ring leaves its centre in place.
        const double ring = 3.0 / 8.0 + 0.25 * std::cos(2.0 * std::numbers::pi / count);
        const float beta = float((5.0 / 8.0 - ring * ring) / count);
        Vec sum{0, 0, 0};
        for (uint32_t i = first; i < first + count; ++i) sum = add(sum, level.positions[level.neighbours[i]]);
        const Vec loop = add(scale(p, 1.0f - float(count) * beta), scale(sum, beta));
        vertex_points[k] = add(p, displacement(loop, p, limit, preserve_height));
    }

    std::vector<Vec> edge_points(level.edges.size());
    for (size_t e = 0; e < level.edges.size(); ++e) {
        const auto& edge = level.edges[e];
        const Vec ends = add(level.positions[edge.low], level.positions[edge.high]);
        const Vec m = scale(ends, 0.5f);
        // Border and folded edges keep loop equal to m, so their displacement is zero and the new
        // point is the plain midpoint.
        Vec loop = m;
        if (level.smooth_edge(edge)) {
            // The ends weigh 3/8 each and the two opposite corners 1/8 each. For slot 4, corner 1
            // of triangle 1, the opposite corner is 3 + (1 + 2) % 3 = 3.
            const Vec& c = level.positions[level.opposite(level.sides[edge.first])];
            const Vec& d = level.positions[level.opposite(level.sides[edge.first + 1])];
            loop = add(scale(ends, 3.0f / 8.0f), scale(add(c, d), 1.0f / 8.0f));
        }
        edge_points[e] = add(m, displacement(loop, m, limit, preserve_height));
    }

    const bool skinned = !influences.empty();
    std::vector<Vertex> out;
    std::vector<Influence> out_influences;
    out.reserve(mesh.size() * 4);
    if (skinned) out_influences.reserve(influences.size() * 4);
    for (size_t t = 0; t < triangles; ++t) {
        const Vertex* c = &mesh[3 * t];
        Vertex corner[3], middle[3];  // A', B', C' and AB, BC, CA
        for (size_t i = 0; i < 3; ++i) {
            const Vertex& next = c[(i + 1) % 3];
            corner[i] = c[i];
            corner[i].position = vertex_points[level.key_of[3 * t + i]];
            corner[i].normal = {0, 0, 0};
            // Starting from a copy of the side's first corner gives the new point that corner's
            // remaining fields, such as its material.
            middle[i] = c[i];
            middle[i].position = edge_points[level.edge_of[3 * t + i]];
            middle[i].color = scale(add(c[i].color, next.color), 0.5f);
            middle[i].uv = {(c[i].uv[0] + next.uv[0]) * 0.5f, (c[i].uv[1] + next.uv[1]) * 0.5f};
            middle[i].normal = {0, 0, 0};
        }
        const Vertex &ab = middle[0], &bc = middle[1], &ca = middle[2];
        // Three corner triangles and then the centre one, all in the winding of the source
        // triangle. The influence list below has to follow the same order, since the two arrays
        // are matched by index.
        for (const Vertex* v : std::initializer_list<const Vertex*>{&corner[0], &ab, &ca, &ab, &corner[1], &bc, &ca,
                                                                    &bc, &corner[2], &ab, &bc, &ca})
            out.push_back(*v);
        if (skinned) {
            const std::array<Influence, 3> i3{influences[3 * t], influences[3 * t + 1], influences[3 * t + 2]};
            const Influence i_ab = Influence::blend(i3, {0.5f, 0.5f, 0.0f});
            const Influence i_bc = Influence::blend(i3, {0.0f, 0.5f, 0.5f});
            const Influence i_ca = Influence::blend(i3, {0.5f, 0.0f, 0.5f});
            for (const Influence* i : std::initializer_list<const Influence*>{
                     &i3[0], &i_ab, &i_ca, &i_ab, &i3[1], &i_bc, &i_ca, &i_bc, &i3[2], &i_ab, &i_bc, &i_ca})
                out_influences.push_back(*i);
        }
    }
    mesh = std::move(out);
    influences = std::move(out_influences);
}

void refine(std::vector<Vertex>& mesh, uint16_t levels, float limit_factor, size_t& budget, bool preserve_height,
            std::vector<Influence>& influences) {
    if (!influences.empty() && influences.size() != mesh.size()) return;
    levels = std::min(levels, kMaxLevels);
    if (levels == 0 || mesh.empty()) return;
    // A level makes four times the vertices: two levels give 1 << 4 = 16, so 300 vertices cost
    // 4800. An overflowing product is held at the maximum instead of wrapping to a small cost.
    const size_t growth = size_t{1} << (2 * levels);
    const size_t cost = mesh.size() > std::numeric_limits<size_t>::max() / growth
                            ? std::numeric_limits<size_t>::max()
                            : mesh.size() * growth;
    // All or nothing: a mesh that does not fit stays unrefined and leaves the budget untouched.
    if (budget < cost) return;
    budget -= cost;

    Vec low = mesh[0].position, high = mesh[0].position;
    for (const Vertex& v : mesh)
        for (size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v.position[k]);
            high[k] = std::max(high[k], v.position[k]);
        }
    // Taken from the longest side of the original box and reused for each level, so the cap does
    // not shift as the mesh changes.
    const float limit = limit_factor * std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});

    for (uint16_t l = 0; l < levels; ++l) subdivide(mesh, limit, preserve_height, influences);
    std::vector<Influence> none;
    // The empty list keeps the refined influences out of this pass, which runs once after the last
    // level.
    smooth::curve_skinned(mesh, true, 1, 0.7f, std::numeric_limits<float>::infinity(), none);
}

void prepare(std::vector<Vertex>& mesh, uint16_t levels, float limit_factor, size_t& budget) {
    std::vector<Influence> none;
    refine(mesh, levels, limit_factor, budget, false, none);
}

// Asks for the highest level count, so the budget has to cover that full cost or the mesh stays as
// it is.
void preserve_height(std::vector<Vertex>& mesh, float limit_factor, size_t& budget,
                     std::vector<Influence>& influences) {
    refine(mesh, kMaxLevels, limit_factor, budget, true, influences);
}

}  // namespace morvek_pc::visuals::refine
