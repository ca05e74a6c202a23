/*
 * Fills in missing vertex normals and splits flat triangles into finer, curved ones. curve_skinned
 * does the work: it ranks corners by exact position, completes the normals, then samples a cubic
 * patch over each triangle. The normals must come first because the new vertices interpolate them.
 * curve is the same without skin influences, and prepare chooses the segments and strength from a
 * detail level. Meshes are unindexed, so corner number divided by 3 is the triangle throughout.
 */
#include "pc/visuals/smooth.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::smooth {

using appearance::skin::Influence;
using render_mesh::Vertex;
using vec3::add;
using vec3::dot;
using vec3::normalised_or_zero;
using vec3::scale;
using vec3::sub;
using vec3::Vec;

namespace {

// A normal counts as missing when its squared length is at most 0.5, a length of about 0.71. The
// negated test also catches NaN.
bool missing(const Vec& normal) { return !(dot(normal, normal) > 0.5f); }

// The tables shared by the normal pass and curving, built once per call
// from the whole triangles: the faces-at-key list of rank k is the
// triangles of its corners, duplicates included.
struct Tables {
    std::vector<Vec> face_normals;  // per triangle
    KeyRanks ranks;

    void build(const std::vector<Vertex>& mesh, size_t triangles) {
        face_normals.resize(triangles);
        for (size_t t = 0; t < triangles; ++t)
            face_normals[t] = face_normal(mesh[3 * t], mesh[3 * t + 1], mesh[3 * t + 2]);
        // Only whole triangles are ranked; a trailing vertex would have no face normal to look up.
        ranks = rank_keys(std::span(mesh).first(triangles * 3));
    }
};

// Per corner i of each triangle: whether the edge from corner i to corner
// i + 1 is shared by exactly two faces that are not folded back onto each
// other (dot > -0.5), so its control points may bend.
std::vector<uint8_t> bendable_edges(const Tables& tables, size_t triangles) {
    struct Side {
        uint64_t edge;
        uint32_t slot;  // 3 * triangle + corner
    };
    std::vector<Side> sides(triangles * 3);
    for (uint32_t slot = 0; slot < sides.size(); ++slot) {
        const uint32_t t = slot / 3;
        // The lower rank goes in the upper half, so both directions of an edge give one value: 7
        // to 3 and 3 to 7 are both stored as 3, 7.
        const uint64_t a = tables.ranks.key_of[slot], b = tables.ranks.key_of[3 * t + (slot % 3 + 1) % 3];
        sides[slot] = {std::min(a, b) << 32 | std::max(a, b), slot};
    }
    std::sort(sides.begin(), sides.end(),
              [](const Side& x, const Side& y) { return x.edge != y.edge ? x.edge < y.edge : x.slot < y.slot; });
    std::vector<uint8_t> bendable(sides.size(), 0);
    for (size_t i = 0; i < sides.size();) {
        size_t j = i;
        while (j < sides.size() && sides[j].edge == sides[i].edge) ++j;
        // A run of one is an open border and a run of three or more has no single opposite face,
        // so both stay straight. The flag is set on both slots, so the two triangles agree about
        // their common edge.
        if (j - i == 2) {
            const auto& n0 = tables.face_normals[sides[i].slot / 3];
            const auto& n1 = tables.face_normals[sides[i + 1].slot / 3];
            if (dot(n0, n1) > -0.5f) bendable[sides[i].slot] = bendable[sides[i + 1].slot] = 1;
        }
        i = j;
    }
    return bendable;
}

}  // namespace

PositionKey position_key(const Vec& position) {
    PositionKey key;
    for (size_t c = 0; c < 3; ++c) {
        const uint32_t bits = std::bit_cast<uint32_t>(position[c]);
        // Negative zero equals zero as a number but differs in its bits, so it is folded to keep
        // such corners joined. Any other difference in bits makes a separate position.
        key[c] = bits == 0x8000'0000u ? 0u : bits;
    }
    return key;
}

KeyRanks rank_keys(std::span<const Vertex> corners) {
    // Sorted as (word 0, words 1 and 2, corner): the keys' order, with
    // corners ascending within a key.
    struct Keyed {
        uint64_t high, low;
        uint32_t corner;
    };
    const size_t n = corners.size();
    std::vector<Keyed> keyed(n);
    for (size_t v = 0; v < n; ++v) {
        const PositionKey key = position_key(corners[v].position);
        keyed[v] = {key[0], uint64_t(key[1]) << 32 | key[2], uint32_t(v)};
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return a.corner < b.corner;
    });
    KeyRanks ranks;
    ranks.key_of.resize(n);
    ranks.corners.resize(n);
    ranks.first.reserve(n + 1);
    // A rank begins wherever the key differs from its predecessor. For corners at A, B, A with A
    // sorting first, corners becomes 0, 2, 1, first becomes 0, 2, 3 and key_of becomes 0, 1, 0.
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || keyed[i].high != keyed[i - 1].high || keyed[i].low != keyed[i - 1].low)
            ranks.first.push_back(uint32_t(i));
        ranks.key_of[keyed[i].corner] = uint32_t(ranks.first.size() - 1);
        ranks.corners[i] = keyed[i].corner;
    }
    // The closing entry lets the last rank find its end at first[key + 1] like the others.
    ranks.first.push_back(uint32_t(n));
    return ranks;
}

Vec normalized(const Vec& v) { return normalised_or_zero(v); }

// The direction follows the winding, so swapping two corners flips it. Area is normalised away, so
// large and small faces weigh the same in the sums that use this.
Vec face_normal(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Vec e1 = sub(b.position, a.position), e2 = sub(c.position, a.position);
    return normalised_or_zero(vec3::cross(e1, e2));
}

void curve_skinned(std::vector<Vertex>& mesh, bool recompute_normals, size_t segments, float strength,
                   float distance_limit, std::vector<Influence>& influences) {
    // A mismatched influence list stops everything, including the normal pass.
    if (!influences.empty() && influences.size() != mesh.size()) return;
    if (segments < 2 && !recompute_normals) return;
    const size_t triangles = mesh.size() / 3;
    Tables tables;
    tables.build(mesh, triangles);

    if (recompute_normals) {
        // Every vertex reads the face normals only, so the pass may write
        // normals as it goes.
        for (size_t k = 0; k < triangles * 3; ++k) {
            if (!missing(mesh[k].normal)) continue;
            const Vec& own = tables.face_normals[k / 3];
            const uint32_t key = tables.ranks.key_of[k];
            Vec sum{0, 0, 0};
            for (uint32_t i = tables.ranks.first[key]; i < tables.ranks.first[key + 1]; ++i) {
                const Vec& n = tables.face_normals[tables.ranks.corners[i] / 3];
                // Only faces within 60 degrees of the corner's own face contribute. On a cube the
                // neighbours are at 90 degrees, so its edges stay hard.
                if (dot(n, own) >= 0.5f) sum = add(sum, n);
            }
            mesh[k].normal = normalised_or_zero(sum);
        }
    }
    // Up to here the mesh keeps its length, trailing vertices included; curving below rebuilds it
    // from whole triangles only.
    if (segments < 2) return;

    // These normals shape the surface and have no angle limit, unlike the shading normals above.
    // Every triangle at a position must bend by the same normal, or shared edges would get
    // different control points and open cracks.
    std::vector<Vec> position_normals(tables.ranks.keys());
    for (size_t key = 0; key < tables.ranks.keys(); ++key) {
        Vec sum{0, 0, 0};
        for (uint32_t i = tables.ranks.first[key]; i < tables.ranks.first[key + 1]; ++i)
            sum = add(sum, tables.face_normals[tables.ranks.corners[i] / 3]);
        position_normals[key] = normalised_or_zero(sum);
    }
    const std::vector<uint8_t> bendable = bendable_edges(tables, triangles);

    const bool skinned = !influences.empty();
    const size_t s = segments;
    const float fs = float(s);
    // An infinite limit switches the cap off.
    const bool limited = std::isfinite(distance_limit);
    std::vector<Vertex> out;
    std::vector<Influence> out_influences;
    out.reserve(triangles * s * s * 3);
    if (skinned) out_influences.reserve(out.capacity());
    // The samples of one triangle, row a at offset row(a).
    std::vector<Vertex> samples((s + 1) * (s + 2) / 2);
    std::vector<Influence> sample_influences(skinned ? samples.size() : 0);
    // Row a holds s + 1 - a samples. With s = 4 the rows start at 0, 5, 9, 12 and 14, for 15
    // samples in all. At a = 0 the unsigned a - 1 wraps, but it is multiplied by zero.
    auto row = [&](size_t a) { return a * (s + 1) - a * (a - 1) / 2; };

    for (size_t t = 0; t < triangles; ++t) {
        const Vertex* c = &mesh[3 * t];
        const Vec P[3] = {c[0].position, c[1].position, c[2].position};
        const Vec* N[3];
        for (size_t i = 0; i < 3; ++i) N[i] = &position_normals[tables.ranks.key_of[3 * t + i]];
        // b[i][j]: the control point on the edge from corner i towards j.
        Vec b[3][3]{};
        Vec sum{0, 0, 0};
        for (size_t i = 0; i < 3; ++i) {
            for (size_t j = 0; j < 3; ++j) {
                if (i == j) continue;
                // The edge between corners i and j is the side that starts
                // at whichever of them comes first going round.
                const size_t side = (i + 1) % 3 == j ? i : j;
                const Vec d = sub(P[j], P[i]);
                const float w = bendable[3 * t + side] ? dot(d, *N[i]) : 0.0f;
                // Takes the point a third of the way along the edge and moves it into the plane
                // through corner i perpendicular to its normal. With P[i] at the origin, P[j] =
                // (3, 0, 0) and normal (0.6, 0.8, 0), w is 1.8 and the point is (0.64, -0.48, 0).
                // A zero w leaves it on the straight edge.
                b[i][j] = add(P[i], scale(sub(d, scale(*N[i], w)), 1.0f / 3.0f));
                sum = add(sum, b[i][j]);
            }
        }
        const Vec E = scale(sum, 1.0f / 6.0f);
        // The centre point is 1.5 times the mean of the six edge points minus half the mean of the
        // corners. When all edges are straight both means coincide, so the centre is the
        // triangle's centroid and the patch stays flat.
        const Vec centre = sub(scale(E, 1.5f), scale(add(add(P[0], P[1]), P[2]), 1.0f / 6.0f));
        const std::array<Influence, 3> corner_influences =
            skinned ? std::array<Influence, 3>{influences[3 * t], influences[3 * t + 1], influences[3 * t + 2]}
                    : std::array<Influence, 3>{};

        for (size_t a = 0; a <= s; ++a) {
            for (size_t bb = 0; a + bb <= s; ++bb) {
                // The weights w, u and v belong to corners 0, 1 and 2 and sum to one, so a = bb =
                // 0 is corner 0 itself.
                const float u = float(a) / fs, v = float(bb) / fs, w = 1.0f - u - v;
                // Starting from a copy of the first corner carries over whatever vertex fields are
                // not interpolated below.
                Vertex sample = c[0];
                Vec F, Q;
                const float w3 = w * w * w, u3 = u * u * u, v3 = v * v * v;
                const float wwu = 3 * w * w * u, wwv = 3 * w * w * v, uuw = 3 * u * u * w, uuv = 3 * u * u * v,
                            vvw = 3 * v * v * w, vvu = 3 * v * v * u, wuv = 6 * w * u * v;
                for (size_t k = 0; k < 3; ++k) {
                    F[k] = w * P[0][k] + u * P[1][k] + v * P[2][k];
                    Q[k] = w3 * P[0][k] + u3 * P[1][k] + v3 * P[2][k] + wwu * b[0][1][k] + wwv * b[0][2][k] +
                           uuw * b[1][0][k] + uuv * b[1][2][k] + vvw * b[2][0][k] + vvu * b[2][1][k] +
                           wuv * centre[k];
                }
                // F is the point on the flat triangle and Q the one on the curved patch; strength
                // 0 gives F and 1 gives Q.
                Vec position = add(scale(Q, strength), scale(F, 1.0f - strength));
                if (limited) {
                    Vec offset = sub(position, F);
                    const float length2 = dot(offset, offset);
                    // Comparing squares avoids a root for offsets within the limit, and a zero
                    // offset never reaches the division. An offset of length 2 with a limit of 0.5
                    // is scaled by 0.25.
                    if (length2 > distance_limit * distance_limit) {
                        offset = scale(offset, distance_limit / std::sqrt(length2));
                        position = add(F, offset);
                    }
                }
                sample.position = position;
                Vec normal;
                for (size_t k = 0; k < 3; ++k) {
                    normal[k] = w * c[0].normal[k] + u * c[1].normal[k] + v * c[2].normal[k];
                    sample.color[k] = w * c[0].color[k] + u * c[1].color[k] + v * c[2].color[k];
                }
                sample.normal = normalised_or_zero(normal);
                for (size_t k = 0; k < 2; ++k) sample.uv[k] = w * c[0].uv[k] + u * c[1].uv[k] + v * c[2].uv[k];
                samples[row(a) + bb] = sample;
                if (skinned) sample_influences[row(a) + bb] = Influence::blend(corner_influences, {w, u, v});
            }
        }

        auto emit = [&](size_t a, size_t bb) {
            out.push_back(samples[row(a) + bb]);
            if (skinned) out_influences.push_back(sample_influences[row(a) + bb]);
        };
        // Each step emits the triangle pointing along the patch and, except at the end of a row,
        // the inverted one beside it, which makes s × s triangles. Both keep the winding of the
        // source triangle.
        for (size_t a = 0; a < s; ++a) {
            for (size_t bb = 1; bb <= s - a; ++bb) {
                emit(a, bb - 1);
                emit(a + 1, bb - 1);
                emit(a, bb);
                if (a + bb < s) {
                    emit(a + 1, bb - 1);
                    emit(a + 1, bb);
                    emit(a, bb);
                }
            }
        }
    }
    // The loop reads corners through pointers into mesh, so the result replaces it only once all
    // triangles are done.
    mesh = std::move(out);
    influences = std::move(out_influences);
}

void curve(std::vector<Vertex>& mesh, bool recompute_normals, size_t segments, float strength, float distance_limit) {
    // An empty list means unskinned, so this passes the length check for any mesh.
    std::vector<Influence> none;
    curve_skinned(mesh, recompute_normals, segments, strength, distance_limit, none);
}

// One segment means no curving, so the strength at level 0 has no effect. Level 1 makes 4
// triangles out of each, and level 2 and above make 16.
Detail detail(uint16_t level) {
    if (level == 0) return {1, 0.7f};
    if (level == 1) return {2, 0.35f};
    return {4, 0.7f};
}

void prepare(std::vector<Vertex>& mesh, bool recompute_normals, uint16_t level) {
    const Detail d = detail(level);
    curve(mesh, recompute_normals, d.segments, d.strength, std::numeric_limits<float>::infinity());
}

}  // namespace morvek_pc::visuals::smooth
