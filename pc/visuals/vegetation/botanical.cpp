/*
 * Scatters leaves over a plant's triangles and gives each placed plant a shape of its own.
 * canopy() walks a triangle list, picks random points on each triangle, keeps those where the
 * texture shows foliage, and appends a folded leaf there while the budget lasts. Separately,
 * Shape::create measures a model, Shape::variant turns three seed words into a Variant, and
 * Variant::vertex applies it to one vertex at a time. All randomness comes from one
 * multiply-and-add sequence, so equal input gives equal output.
 */
#include "pc/visuals/vegetation/botanical.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pc/visuals/vec3.h"
#include "pc/visuals/vegetation.h"
#include "pc/visuals/vegetation/texture.h"

namespace morvek_pc::visuals::vegetation::botanical {

namespace {

using render_mesh::Vertex;
using vec3::Vec;

// A word's top 24 bits as a fraction of one.
float unit24(uint32_t y) { return float(y >> 8) * (1.0f / 16777216.0f); }

// The canopy's draws: one state over a whole call, two peeks that leave it
// and two steps that move it.
class Generator {
public:
    // peek_a is one step of the sequence x * 0x0019660d + 0x3c6ef35f. The other constants are that
    // step applied several times at once: peek_b and step_1 go two steps ahead, step_2 five. A
    // multiplier and its increment belong together; changing one alone breaks the jump.
    float peek_a() const { return unit24(x_ * 0x0019660du + 0x3c6ef35fu); }
    float peek_b() const { return unit24(x_ * 0x17385ca9u + 0x47502932u); }
    void step_1() { x_ = x_ * 0x17385ca9u + 0x47502932u; }
    void step_2() { x_ = x_ * 0xaa9d885du + 0x6252e503u; }
    uint32_t state() const { return x_; }

private:
    // A fixed start, so the same mesh grows the same leaves on each call.
    uint32_t x_ = 0x762a41c9u;
};

float length(const Vec& v) { return std::sqrt(vec3::dot(v, v)); }

// v divided by its length, or zero when the reciprocal length is not a
// positive finite number.
Vec direction(const Vec& v) {
    const float l = length(v);
    const float reciprocal = 1.0f / l;
    if (!(reciprocal > 0.0f) || !std::isfinite(reciprocal)) return {0, 0, 0};
    return {v[0] / l, v[1] / l, v[2] / l};
}

// The weights are expected to sum to one, as canopy()'s do; otherwise the point leaves the
// triangle.
Vec blend(const Vec& a, const Vec& b, const Vec& c, float w0, float w1, float w2) {
    return vec3::add(vec3::add(vec3::scale(a, w0), vec3::scale(b, w1)), vec3::scale(c, w2));
}

// Whether a texel's colour is foliage of the kind.
bool foliage_colour(Kind kind, const uint8_t* rgba) {
    const float r = rgba[0], g = rgba[1], b = rgba[2];
    // Each test compares channels with each other, so brightness matters little. (200, 120, 60)
    // passes as autumn, since 200 > 132 and 200 > 108, but fails the default green test, since 120
    // is not above 160.
    switch (kind) {
        case Kind::Blossoms: return r > 0.949999988f * g && b > 0.75f * g;
        case Kind::Autumn: return r > 1.10000002f * g && r > 1.79999995f * b;
        default: return g > 0.800000012f * r && g > 0.899999976f * b;
    }
}

constexpr float kTexelEdge = 0.999899983f;

// The texel under a texture point passes the alpha and colour tests.
bool leafy(const Texture& texture, std::array<float, 2> t, Kind kind) {
    if (!texture.image) return false;
    std::array<float, 2> f{};
    for (size_t i = 0; i < 2; ++i) {
        f[i] = (t[i] - texture.origin[i]) / texture.size[i];
        // Written as a negated comparison so that NaN, which a rectangle of zero size can produce,
        // also becomes 0.
        if (!(f[i] >= 0.0f)) f[i] = 0.0f;
        if (f[i] > kTexelEdge) f[i] = kTexelEdge;
    }
    // The image may differ in size from the rectangle, so the fraction is scaled by the image's
    // own size. With a rectangle at 64, 32 wide, point 80 is halfway across and reads column 16 of
    // a 32-wide image.
    const auto column = uint32_t(std::floor(f[0] * float(texture.image->width)));
    const auto row = uint32_t(std::floor(f[1] * float(texture.image->height)));
    const uint8_t* rgba = texture.texel(std::min(column, texture.image->width - 1),
                                        std::min(row, texture.image->height - 1));
    return rgba[3] >= 200 && foliage_colour(kind, rgba);
}

// The folded hexagonal leaf: six points and four triangles over them.
constexpr std::array<std::array<float, 2>, 6> kLeafPoints{{{-1, 0},
                                                           {-0.400000006f, -0.800000012f},
                                                           {0.400000006f, -0.800000012f},
                                                           {1, 0},
                                                           {0.400000006f, 0.800000012f},
                                                           {-0.400000006f, 0.800000012f}}};
// Corner indices into kLeafPoints: one triangle at each tip and two for the middle. Their number
// must equal kLeafVertices, which the budget is charged by.
constexpr std::array<uint8_t, 12> kLeafCorners{0, 1, 5, 1, 2, 5, 2, 4, 5, 2, 3, 4};
constexpr uint32_t kLeafFlags = render_mesh::FOLIAGE | render_mesh::FLUTTER | render_mesh::DOUBLE_SIDED;
constexpr uint64_t kLeafVertices = 12;

}  // namespace

std::vector<Vertex> canopy(std::span<const Vertex> vertices, std::span<const models::Material> materials, Kind kind,
                           bool dense, uint64_t& budget) {
    // Leaves go into this copy while v0, v1 and v2 refer to the caller's list, so growing the copy
    // cannot invalidate them.
    std::vector<Vertex> out(vertices.begin(), vertices.end());
    if (vertices.size() < 3) return out;
    const float per_leaf = dense ? 35000.0f : 65000.0f;
    const float cap = dense ? 80.0f : 48.0f;
    // One sequence runs through the whole list, so altering an early triangle's draws also changes
    // the leaves of later ones.
    Generator random;
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        const Vertex& v0 = vertices[t];
        const Vertex& v1 = vertices[t + 1];
        const Vertex& v2 = vertices[t + 2];
        if (v0.material == 0 || v0.material > materials.size()) continue;
        const Texture texture = Texture::of(materials[v0.material - 1]);
        const Vec e1 = vec3::sub(v1.position, v0.position), e2 = vec3::sub(v2.position, v0.position);
        const Vec cross = vec3::cross(e1, e2);
        const Vec n = vec3::normalised_or_zero(cross);
        const float area = length(cross) / 2.0f;
        const Vec tangent = direction(e1);
        const float wanted = std::ceil(area / per_leaf);
        // Tries, not leaves: a point on a bare texel uses one up without costing budget. An area
        // of 200,000 gives 6 tries when dense and 4 when not. Even a triangle without area gets 2;
        // a NaN area gets none.
        const auto attempts = std::isnan(wanted) ? 0u : uint32_t(std::clamp(wanted, 2.0f, cap));
        const float l1 = length(e1), l2 = length(e2);
        const float longest = std::max(l1, l2);
        const float spread = std::isnan(longest) ? 3500.0f : std::min(3500.0f, longest);
        const std::array<float, 2> d1{v1.uv[0] - v0.uv[0], v1.uv[1] - v0.uv[1]};
        const std::array<float, 2> d2{v2.uv[0] - v0.uv[0], v2.uv[1] - v0.uv[1]};
        const float texels = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1]) + std::sqrt(d2[0] * d2[0] + d2[1] * d2[1]);
        // World units per texel, so leaves match the scale of the painted foliage. Two edges of
        // 1000 units over 20 texels each give 2000 / 40 = 50. The floor of 1 avoids dividing by
        // zero when the texture coordinates coincide.
        const float texel_size = std::clamp((l1 + l2) / std::max(1.0f, texels), 20.0f, 300.0f);
        for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
            if (budget < kLeafVertices) return out;
            const float a = random.peek_a();
            random.step_1();
            const float b = unit24(random.state());
            // The square root spreads points evenly over the area; without it they would crowd
            // around v0. For a = 0.25 and b = 0.5 the weights are 0.5, 0.25 and 0.25.
            const float q = std::sqrt(a);
            const float w0 = 1.0f - q, w1 = b * q, w2 = q - w1;
            const Vec point = blend(v0.position, v1.position, v2.position, w0, w1, w2);
            const std::array<float, 2> uv{w0 * v0.uv[0] + w1 * v1.uv[0] + w2 * v2.uv[0],
                                          w0 * v0.uv[1] + w1 * v1.uv[1] + w2 * v2.uv[1]};
            if (!leafy(texture, uv, kind)) continue;
            // Draws three to seven of this try: offset, turn, size, brightness, tilt. step_2 moves
            // past all of them, so the next try starts on fresh values, while a rejected try has
            // used only two.
            const float offset = (random.peek_a() - 0.5f) * spread * 0.280000001f;
            const float turn = random.peek_b() * 6.28318548f;
            const float size = unit24(random.state() * 0xaf490a95u + 0xd1ccf6e9u) * 0.600000024f + 0.449999988f;
            const float brightness = unit24(random.state() * 0x0979e791u + 0xaaf95334u) * 0.200000003f + 0.879999995f;
            random.step_2();
            const float tilt = (unit24(random.state()) - 0.5f) * 1.39999998f;
            // The leaf's long axis is turned within the triangle's plane; its short axis is then
            // tipped about the long one by up to 0.7 radians either way.
            const Vec u = vec3::times(vec3::axis_angle(n, turn), tangent);
            const Vec across = vec3::cross(n, u);
            const Vec v = vec3::times(vec3::axis_angle(u, tilt), across);
            const Vec normal = vec3::normalised_or_zero(vec3::cross(u, v));
            const Vec centre = vec3::add(point, vec3::scale(n, offset));
            const float leaf = size * texel_size;
            const Vec colour = vec3::scale(blend(v0.color, v1.color, v2.color, w0, w1, w2), brightness);
            for (const uint8_t corner : kLeafCorners) {
                const auto [px, py] = kLeafPoints[corner];
                Vertex out_vertex;
                // The last term makes the fold: the tips at px = ±1 stay put, while the four
                // middle points rise by 0.6 × 0.18 = 0.108 of the leaf size.
                out_vertex.position =
                    vec3::add(vec3::add(vec3::add(centre, vec3::scale(u, leaf * px)),
                                        vec3::scale(v, 0.699999988f * leaf * py)),
                              vec3::scale(normal, 0.180000007f * leaf * (1.0f - std::abs(px))));
                out_vertex.color = colour;
                for (size_t i = 0; i < 2; ++i) {
                    const float lowest = materials[v0.material - 1].region ? texture.origin[i] : 0.0f;
                    const float highest =
                        materials[v0.material - 1].region ? texture.origin[i] + texture.size[i] - 1.0f : 0.0f;
                    // A leaf shows a patch reaching 1.4 texels around its sampled point, held
                    // inside the rectangle so it cannot pick up a neighbouring texture.
                    const float moved = uv[i] + 1.39999998f * (i == 0 ? px : py);
                    out_vertex.uv[i] = std::max(lowest, std::min(moved, highest));
                }
                out_vertex.page = v0.page;
                out_vertex.palette = v0.palette;
                out_vertex.flags = v0.flags | kLeafFlags;
                out_vertex.material = v0.material;
                out_vertex.normal = normal;
                out_vertex.opacity = v0.opacity;
                out.push_back(out_vertex);
            }
            budget -= kLeafVertices;
        }
    }
    return out;
}

Shape Shape::create(std::span<const Vertex> vertices) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Started inside out, so the first vertex sets both bounds. A NaN coordinate fails the
    // comparison in min and max and is passed over.
    Vec low{kInfinity, kInfinity, kInfinity}, high{-kInfinity, -kInfinity, -kInfinity};
    for (const Vertex& v : vertices)
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], v.position[axis]);
            high[axis] = std::max(high[axis], v.position[axis]);
        }
    const float span = high[1] - low[1];
    Shape out;
    out.center_x = (low[0] + high[0]) / 2.0f;
    out.base = high[1];
    out.center_z = (low[2] + high[2]) / 2.0f;
    // The floor of 1 lets Variant::vertex divide by the height, even for a flat model.
    out.height = std::isnan(span) ? 1.0f : std::max(1.0f, span);
    return out;
}

Variant Shape::variant(uint32_t s0, uint32_t s1, uint32_t s2) const {
    // The words are mixed in order, so the same three swapped around give another variant. The
    // multiplication binds tighter than the last xor, so s2 goes in unmultiplied.
    const uint32_t h = (((s0 ^ 0x05cc1aa1u) * 0x01000193u) ^ s1) * 0x01000193u ^ s2;
    Variant v;
    v.shape = *this;
    // Yaw, the three scales and the phase each take a different step of the sequence after h, so
    // they vary independently. Yaw stays within 0.2 radians either way, width within 10 percent
    // and height within 4.
    const float yaw = (unit24(h * 0x17385ca9u + 0x47502932u) - 0.5f) * 0.400000006f;
    const float s = std::sin(yaw), c = std::cos(yaw);
    v.rotation = {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    v.scale = {0.899999976f + 0.200000003f * unit24(h * 0xaf490a95u + 0xd1ccf6e9u),
               0.959999979f + 0.0799999982f * unit24(h * 0x0979e791u + 0xaaf95334u),
               0.899999976f + 0.200000003f * unit24(h * 0xaa9d885du + 0x6252e503u)};
    v.phase = 6.28318548f * unit24(h * 0x0019660du + 0x3c6ef35fu);
    return v;
}

void Variant::vertex(Vertex& vertex) const {
    const float c = rotation[0][0], s = rotation[2][0];
    const auto [sx, sy, sz] = scale;
    const float height = shape.height;
    const Vec d = vec3::sub(vertex.position, {shape.center_x, shape.base, shape.center_z});
    // 0 at the base and 1 at the crown, negated because up is negative y. Points below the base
    // clamp to 0 and do not move.
    const float k = std::clamp(-d[1] / height, 0.0f, 1.0f);
    const Vec q{c * sx * d[0] + s * sz * d[2], sy * d[1], -s * sx * d[0] + c * sz * d[2]};
    const float w = std::sin(0.00100000005f * d[0] + phase) * std::cos(0.000699999975f * d[2] + phase);
    const float k2 = k * k;
    // Turn and scale fade in with k, the lean with its square, so the stem curves instead of
    // shearing. With height 1000 and phase 0, a point on the centre axis leans 60 units along z at
    // the crown but only 15 at half height.
    vertex.position = {
        shape.center_x + k * q[0] + (1.0f - k) * d[0] + (0.0350000001f * w + 0.0599999987f * std::sin(phase)) * height * k2,
        shape.base + k * q[1] + (1.0f - k) * d[1],
        shape.center_z + k * q[2] + (1.0f - k) * d[2] + (0.0250000004f * w + 0.0599999987f * std::cos(phase)) * height * k2};
    const Vec& m = vertex.normal;
    // Normals are divided by the scale where positions are multiplied, which keeps them
    // perpendicular to a stretched surface. They take the full turn at any height and ignore the
    // bend.
    vertex.normal =
        vec3::normalised_or_zero({c * m[0] / sx + s * m[2] / sz, m[1] / sy, -s * m[0] / sx + c * m[2] / sz});
}

}  // namespace morvek_pc::visuals::vegetation::botanical
