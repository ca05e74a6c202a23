/*
 * Works out where a model's blossom and autumn foliage sits and what colour its falling leaves
 * take, then carries that box into another space. The local step makes one pass per kind, joining
 * vertices to materials by number and materials to kinds through the rules, and yields a box and a
 * tint. The transform step takes such a result and refits only the box; tint and blossom flag pass
 * through unchanged. Neither step keeps state between calls.
 */
#include "pc/visuals/contact/foliage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvek_pc::visuals::contact::foliage {

namespace {

// The texels that colour the falling foliage: opaque, reddish and redder
// than green (blossom and autumn tints, not the green of the crown).
bool counted(const uint8_t* texel) { return texel[3] > 200 && texel[0] > 30 && texel[0] > texel[1]; }

std::optional<Canopy> of_kind(std::span<const render_mesh::Vertex> vertices,
                              std::span<const models::Material> materials, const vegetation::Rules& rules,
                              vegetation::Kind kind) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    std::array<float, 3> lower{kInfinity, kInfinity, kInfinity};
    std::array<float, 3> upper{-kInfinity, -kInfinity, -kInfinity};
    std::array<uint64_t, 3> sums{};
    uint64_t count = 0;
    for (size_t i = 0; i < materials.size(); ++i) {
        const models::Material& region = materials[i];
        const auto found = rules.find(region.identity);
        if (found == rules.end() || found->second != kind) continue;
        // Vertices number materials from 1, so the first material matches 1 and a vertex with 0
        // belongs to none.
        const uint32_t number = uint32_t(i + 1);
        bool used = false;
        for (const render_mesh::Vertex& v : vertices) {
            if (v.material != number) continue;
            used = true;
            for (size_t axis = 0; axis < 3; ++axis) {
                lower[axis] = std::min(lower[axis], v.position[axis]);
                upper[axis] = std::max(upper[axis], v.position[axis]);
            }
        }
        // A material no vertex uses must not tint the canopy; a used one without an image still
        // widens the box.
        if (!used || !region.image) continue;
        const std::vector<uint8_t>& texels = region.image->pixels;
        for (size_t at = 0; at + 4 <= texels.size(); at += 4) {
            if (!counted(&texels[at])) continue;
            for (size_t channel = 0; channel < 3; ++channel) sums[channel] += texels[at + channel];
            ++count;
        }
    }
    // Still infinite means no vertex matched, so there is no canopy of this kind.
    if (!std::isfinite(lower[0]) || !std::isfinite(lower[1]) || !std::isfinite(lower[2])) return std::nullopt;
    std::array<float, 3> colour{};
    // With no texel counted the divisor is 1 and the average stays black.
    for (size_t channel = 0; channel < 3; ++channel)
        colour[channel] = float(double(sums[channel]) / double(std::max<uint64_t>(count, 1)));
    // Scales the strongest channel to 1; the floor of 1 keeps black from dividing by zero.
    // Averages 200, 100, 50 become 1, 0.5, 0.25, then 0.85, 0.595, 0.4675 for blossom, which is
    // lifted towards white, or 0.85, 0.425, 0.2125 for autumn.
    const float largest = std::max({1.0f, colour[0], colour[1], colour[2]});
    for (float& c : colour) c /= largest;
    const bool blossom = kind == vegetation::Kind::Blossoms;
    for (float& c : colour) c = blossom ? (0.4f + 0.6f * c) * 0.85f : c * 0.85f;
    return Canopy{lower, upper, colour, blossom};
}

}  // namespace

std::vector<Canopy> Canopy::local(std::span<const render_mesh::Vertex> vertices,
                                  std::span<const models::Material> materials, const vegetation::Rules& rules) {
    std::vector<Canopy> out;
    for (const vegetation::Kind kind : {vegetation::Kind::Blossoms, vegetation::Kind::Autumn})
        if (auto canopy = of_kind(vertices, materials, rules, kind)) out.push_back(*canopy);
    return out;
}

Canopy Canopy::transformed(const Canopy& canopy, const std::array<std::array<float, 3>, 3>& rotation,
                           const std::array<float, 3>& translation,
                           const std::optional<vegetation::botanical::Variant>& variant) {
    Canopy out = canopy;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    out.lower = {kInfinity, kInfinity, kInfinity};
    out.upper = {-kInfinity, -kInfinity, -kInfinity};
    // All eight corners are needed, since a rotation can make any of them the new extreme. The
    // bits of the number choose upper or lower per axis: corner 5 is upper x, lower y, upper z.
    for (int corner = 0; corner < 8; ++corner) {
        std::array<float, 3> p{(corner & 1) ? canopy.upper[0] : canopy.lower[0],
                               (corner & 2) ? canopy.upper[1] : canopy.lower[1],
                               (corner & 4) ? canopy.upper[2] : canopy.lower[2]};
        // The variant shapes the corner in the model's own space, so it has to run before the
        // rotation and translation.
        if (variant) {
            render_mesh::Vertex shaped;
            shaped.position = p;
            variant->vertex(shaped);
            p = shaped.position;
        }
        for (size_t row = 0; row < 3; ++row) {
            const float mapped =
                rotation[row][0] * p[0] + rotation[row][1] * p[1] + rotation[row][2] * p[2] + translation[row];
            out.lower[row] = std::min(out.lower[row], mapped);
            out.upper[row] = std::max(out.upper[row], mapped);
        }
    }
    return out;
}

}  // namespace morvek_pc::visuals::contact::foliage
