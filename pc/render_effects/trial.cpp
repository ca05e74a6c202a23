/*
 * Builds a candle as one screen-space triangle list: fixed body polygons first, then three flame
 * layers from large to small. Shapes are given as fractions of the sprite's rectangle, and one
 * vertex helper maps them through the sprite's pivot, scale, position and tint. All vertices share
 * one z, so list order alone separates the overlapping shapes.
 */
#include "pc/render_effects/trial.h"

#include <cmath>
#include <cstdlib>

namespace morvek_pc::render_effects::trial {

namespace {

using Point = std::array<float, 2>;  // across and down the sprite's rectangle, 0 to 1

// Only the first `count` points are used. They are cut into a fan from point 0, so that corner
// must see the whole outline.
struct Polygon {
    Vec3 color;
    size_t count;
    std::array<Point, 5> points;
};

struct Layer {
    float size;
    Vec3 inner;
    Vec3 outer;
};

}  // namespace

Surface candle(const morvek_core::hud::Sprite& sprite, size_t index) {
    static constexpr Polygon kBody[] = {
        {{0.16f, 0.10f, 0.06f}, 4, {{{0.25f, 0.96f}, {0.75f, 0.96f}, {0.72f, 0.99f}, {0.28f, 0.99f}}}},
        {{0.57f, 0.43f, 0.25f}, 4, {{{0.31f, 0.47f}, {0.68f, 0.47f}, {0.70f, 0.96f}, {0.30f, 0.96f}}}},
        {{0.91f, 0.83f, 0.64f}, 4, {{{0.36f, 0.47f}, {0.64f, 0.47f}, {0.64f, 0.95f}, {0.36f, 0.95f}}}},
        {{1.0f, 0.95f, 0.78f}, 4, {{{0.39f, 0.50f}, {0.47f, 0.50f}, {0.47f, 0.93f}, {0.39f, 0.93f}}}},
        {{0.97f, 0.90f, 0.73f}, 5, {{{0.32f, 0.48f}, {0.42f, 0.48f}, {0.42f, 0.63f}, {0.39f, 0.66f}, {0.36f, 0.62f}}}},
        {{0.98f, 0.91f, 0.74f}, 5, {{{0.57f, 0.48f}, {0.66f, 0.48f}, {0.64f, 0.57f}, {0.61f, 0.59f}, {0.58f, 0.56f}}}},
        {{0.15f, 0.08f, 0.04f}, 4, {{{0.47f, 0.42f}, {0.51f, 0.42f}, {0.53f, 0.51f}, {0.49f, 0.51f}}}},
    };
    static constexpr Layer kFlame[] = {
        {1.0f, {1.0f, 0.65f, 0.12f}, {0.95f, 0.25f, 0.025f}},
        {0.7f, {1.0f, 0.98f, 0.73f}, {1.0f, 0.77f, 0.22f}},
        {0.36f, {1.0f, 1.0f, 0.95f}, {1.0f, 0.95f, 0.65f}},
    };
    constexpr size_t kSegments = 48;
    constexpr float kTurn = 6.2831855f;

    const float width = float(sprite.image.width), height = float(sprite.image.height);
    // 4096 is a scale of 1 and, below, 128 a colour factor of 1, so a colour byte of 255 nearly
    // doubles the brightness.
    const float sx = float(sprite.scale[0]) / 4096.0f, sy = float(sprite.scale[1]) / 4096.0f;
    const float z = float(sprite.depth) * 0.000001f;
    const Vec3 tint{float(sprite.color[0]) / 128.0f, float(sprite.color[1]) / 128.0f, float(sprite.color[2]) / 128.0f};

    Surface out;
    out.depth = float(sprite.depth);
    // The body's five quads and two pentagons give 16 triangles, the flame 3 × 48; 160 triangles
    // make 480 vertices.
    out.vertices.reserve(480);
    const auto vertex = [&](Point p, const Vec3& color, bool body) {
        // Narrows the body to two fifths of its width about the centre line, 0.25 landing at 0.4
        // and 0.75 at 0.6; the flame keeps its full width.
        const float across = body ? (p[0] - 0.5f) * 0.4f + 0.5f : p[0];
        render_mesh::Vertex v;
        v.position = {(width * across - float(sprite.pivot[0])) * sx + float(sprite.position[0]),
                      (height * p[1] - float(sprite.pivot[1])) * sy + float(sprite.position[1]), z};
        v.color = {color[0] * tint[0], color[1] * tint[1], color[2] * tint[2]};
        v.flags = render_mesh::SCREEN;
        out.vertices.push_back(v);
    };

    for (const Polygon& polygon : kBody) {
        const auto& p = polygon.points;
        for (size_t k = 1; k + 1 < polygon.count; ++k) {
            vertex(p[0], polygon.color, true);
            vertex(p[k], polygon.color, true);
            vertex(p[k + 1], polygon.color, true);
        }
    }

    const float lean = index % 3 == 0 ? -0.055f : index % 3 == 1 ? 0.0f : 0.055f;
    // A leaning flame also stands taller, 0.415 against 0.36 upright.
    const float reach = std::abs(lean) + 0.36f;
    for (const Layer& layer : kFlame) {
        const float m = layer.size;
        // Walks the outline from the base (u = 0) up to the tip (u = 24) and back. `n` is the
        // height fraction; its square bends the lean towards the tip, and the sine term narrows as
        // `c` falls. Scaling by `m` starts at height 0.46, so the layers share their base point.
        // An upright outer layer has its tip at 0.46 - 0.36 = 0.10.
        const auto rim = [&](size_t u) -> Point {
            const float theta = float(u) * kTurn / float(kSegments);
            const float c = (1.0f + std::cos(theta)) / 2.0f, n = 1.0f - c;
            return {0.5f + m * (n * n * lean + 0.19f * std::sin(theta) * (0.75f * c + 0.25f)), 0.46f - m * reach * n};
        };
        const Point centre{0.5f, 0.4f - 0.06f * m};
        for (size_t u = 0; u < kSegments; ++u) {
            vertex(centre, layer.inner, false);
            vertex(rim(u), layer.outer, false);
            vertex(rim(u + 1), layer.outer, false);
        }
    }
    return out;
}

}  // namespace morvek_pc::render_effects::trial
