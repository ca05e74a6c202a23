/*
 * Turns one upright bamboo card into solid stalks: the opaque column runs of its texture say how
 * many there are and where across the card they stand, and the card's extents give height, place
 * and thickness. stalks() measures the card along its own axes, prices the result, and then either
 * takes the whole cost from the budget or hands back a copy of the card. Geometry is built only
 * after the cost is paid, stalk by stalk and from the base up.
 */
#include "pc/visuals/vegetation/bamboo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "pc/visuals/vec3.h"
#include "pc/visuals/vegetation/texture.h"

namespace morvek_pc::visuals::vegetation::bamboo {

namespace {

using render_mesh::Vertex;
using vec3::Vec;

// Texture columns more than a third opaque, as [start, end) runs.
std::vector<std::pair<uint32_t, uint32_t>> runs(const Texture& texture) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    if (!texture.image) return out;
    const uint32_t width = texture.image->width, height = texture.image->height;
    std::optional<uint32_t> start;
    for (uint32_t column = 0; column < width; ++column) {
        uint64_t opaque = 0;
        for (uint32_t row = 0; row < height; ++row) opaque += texture.texel(column, row)[3] >= 200;
        // Whole-number form of "more than a third": in an image 64 rows high, 22 opaque texels
        // pass (66 > 64) and 21 do not (63).
        const bool stalk = 3 * opaque > height;
        if (stalk && !start) start = column;
        if (!stalk && start) {
            out.emplace_back(*start, column);
            start.reset();
        }
    }
    // A stalk touching the right edge has no clear column after it, so its run is closed here.
    if (start) out.emplace_back(*start, width);
    return out;
}

constexpr float kUpright = 0.699999988f;
constexpr float kSegmentLength = 800.0f;
constexpr float kMaxSegments = 48.0f;
constexpr uint64_t kSegmentVertices = 48;  // eight sides of two triangles
constexpr uint32_t kStalkFlags = render_mesh::FOLIAGE | render_mesh::DOUBLE_SIDED;

}  // namespace

std::vector<Vertex> stalks(std::span<const Vertex> card, std::span<const models::Material> materials,
                           uint64_t& budget) {
    const std::vector<Vertex> unchanged(card.begin(), card.end());
    if (card.size() < 3) return unchanged;
    const Vertex& first = card[0];
    if (first.material == 0 || first.material > materials.size()) return unchanged;
    const Texture texture = Texture::of(materials[first.material - 1]);
    const Vec n = vec3::normalised_or_zero(
        vec3::cross(vec3::sub(card[1].position, card[0].position), vec3::sub(card[2].position, card[0].position)));
    // y is vertical, so a large y in the normal means the card lies flat and has no upright
    // direction to grow along.
    if (std::abs(n[1]) > kUpright) return unchanged;
    // s is horizontal and lies in the card; with n it forms the axes for the measurements and for
    // each stalk's ring.
    const Vec s = vec3::normalised_or_zero(vec3::cross(n, {0, 1, 0}));
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float min_across = kInfinity, max_across = -kInfinity, min_depth = kInfinity, max_depth = -kInfinity;
    float min_y = kInfinity, max_y = -kInfinity;
    for (const Vertex& v : card) {
        const float across = vec3::dot(s, v.position), depth = vec3::dot(n, v.position);
        min_across = std::min(min_across, across);
        max_across = std::max(max_across, across);
        min_depth = std::min(min_depth, depth);
        max_depth = std::max(max_depth, depth);
        min_y = std::min(min_y, v.position[1]);
        max_y = std::max(max_y, v.position[1]);
    }
    const auto found = runs(texture);
    const float wanted = std::ceil((max_y - min_y) / kSegmentLength);
    // One segment per 800 units of height, so 2000 units give 3. The NaN test comes first because
    // clamp would let NaN through to the integer conversion.
    const auto segments = uint32_t(std::isnan(wanted) ? 1.0f : std::clamp(wanted, 1.0f, kMaxSegments));
    const uint64_t cost = uint64_t(segments) * found.size() * kSegmentVertices;
    // An image is certain past this point: runs() finds nothing without one, so texture.image can
    // be read below.
    if (found.empty() || budget < cost) return unchanged;
    budget -= cost;
    const float mid_depth = (min_depth + max_depth) / 2.0f;
    const float wide = max_across - min_across;
    const float span = max_y - min_y;
    const float width = float(texture.image->width);
    const float lower_v = texture.origin[1], upper_v = texture.origin[1] + (texture.size[1] - 1.0f);
    std::vector<Vertex> out;
    out.reserve(size_t(cost));
    for (const auto& run : found) {
        const uint32_t start = run.first, end = run.second;
        // The image's width is laid over the card's width. Run [16, 24) of 64 columns on a card
        // 640 units wide is centred 20/64 × 640 = 200 units from its low side, with radius 8/64 ×
        // 640 × 0.45 = 36.
        const float a = (float(start + end) * 0.5f / width) * wide + min_across;
        const Vec axis = vec3::add(vec3::scale(s, a), vec3::scale(n, mid_depth));
        const float radius = std::clamp((float(end - start) / width) * wide * 0.449999988f, 10.0f, 120.0f);
        const auto direction = [&](float theta) {
            return vec3::add(vec3::scale(n, std::sin(theta)), vec3::scale(s, std::cos(theta)));
        };
        const auto column = [&](float theta) {
            // The cosine sweeps 0.15 to 0.85 of the run and back, so the front and back halves
            // mirror each other, the texture meets itself without a seam, and no neighbouring
            // column is sampled. Run [16, 24) gives columns 17.2 to 22.8 before scaling to the
            // rectangle.
            return (((std::cos(theta) * 0.349999994f + 0.5f) * float(end - start) + float(start)) / width) *
                       texture.size[0] +
                   texture.origin[0];
        };
        for (uint32_t i = 0; i < segments; ++i) {
            // y points down, so max_y is the base and the segments climb from it. One segment's
            // upper ring and the next one's lower ring come from the same expression, which leaves
            // no gap between them.
            const float lower_y = max_y - float(i) * span / float(segments);
            const float upper_y = max_y - float(i + 1) * span / float(segments);
            const Vec lower = vec3::add(axis, {0, lower_y, 0}), upper = vec3::add(axis, {0, upper_y, 0});
            for (uint32_t k = 0; k < 8; ++k) {
                const float theta0 = float(k) * 6.28318548f * 0.125f;
                const float theta1 = float(k + 1) * 6.28318548f * 0.125f;
                const Vec d0 = direction(theta0), d1 = direction(theta1);
                const auto corner = [&](const Vec& centre, const Vec& d, float u, float v) {
                    Vertex out_vertex;
                    out_vertex.position = vec3::add(centre, vec3::scale(d, radius));
                    // Colour, page, palette and opacity come from the card's first vertex, so
                    // variation across the card is not carried over.
                    out_vertex.color = first.color;
                    out_vertex.uv = {u, v};
                    out_vertex.page = first.page;
                    out_vertex.palette = first.palette;
                    out_vertex.flags = first.flags | kStalkFlags;
                    out_vertex.material = first.material;
                    out_vertex.normal = d;
                    out_vertex.opacity = first.opacity;
                    return out_vertex;
                };
                // Each segment repeats the rectangle's full height.
                const Vertex c0 = corner(lower, d0, column(theta0), lower_v);
                const Vertex c1 = corner(lower, d1, column(theta1), lower_v);
                const Vertex c2 = corner(upper, d0, column(theta0), upper_v);
                const Vertex c3 = corner(upper, d1, column(theta1), upper_v);
                out.insert(out.end(), {c0, c1, c2, c1, c3, c2});
            }
        }
    }
    return out;
}

}  // namespace morvek_pc::visuals::vegetation::bamboo
