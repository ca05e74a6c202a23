/*
 * Keeps two optional boxes over a mesh, one for shadow casters and one for scenery, plus a flag
 * for foliage among the casters. They are collected from vertices, carried through a transform and
 * merged with others. An absent box means nothing of that kind was found, and it stays absent
 * through a transform.
 */
#include "pc/render_mesh/bounds.h"

#include <cmath>
#include <limits>

namespace morvek_pc::render_mesh::bounds {

namespace {

// 2^-20: the rounding margin per unit of magnitude.
constexpr float kMargin = 9.5367431640625e-7f;

// Takes the extremes of the eight transformed corners, then widens them by the offsets `low` and
// `high` and a rounding margin. The result encloses the turned box, so it can be larger than the
// geometry needs.
Box transform_box(const Box& box, const Axes& axes, const std::array<float, 3>& translation,
                  const std::array<float, 3>& low, const std::array<float, 3>& high) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starts inside out, so the first corner sets both ends.
    Box out{{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of `corner` choose max or min per axis: 5 takes max x, min y, max z.
        const float cx = corner & 1 ? box.max[0] : box.min[0];
        const float cy = corner & 2 ? box.max[1] : box.min[1];
        const float cz = corner & 4 ? box.max[2] : box.min[2];
        for (size_t c = 0; c < 3; ++c) {
            const float value = axes[0][c] * cx + axes[1][c] * cy + axes[2][c] * cz + translation[c];
            out.min[c] = std::fmin(out.min[c], value);
            out.max[c] = std::fmax(out.max[c], value);
        }
    }
    std::array<float, 3> magnitude{};
    for (size_t a = 0; a < 3; ++a) magnitude[a] = std::fmax(std::fabs(box.min[a]), std::fabs(box.max[a]));
    for (size_t c = 0; c < 3; ++c) {
        // The margin grows with the size of the terms summed, as float rounding does; the 1 keeps
        // it above zero near the origin. A translation of 1000 alone gives 1001 × 2^-20, about
        // 0.00095.
        const float eps =
            (std::fabs(low[c]) + std::fabs(high[c]) + std::fabs(translation[c]) + magnitude[0] * std::fabs(axes[0][c]) +
             magnitude[1] * std::fabs(axes[1][c]) + magnitude[2] * std::fabs(axes[2][c]) + 1.0f) *
            kMargin;
        out.min[c] = out.min[c] + low[c] - eps;
        out.max[c] = out.max[c] + high[c] + eps;
    }
    return out;
}

}  // namespace

void grow(std::optional<Box>& box, const std::array<float, 3>& point) {
    if (!box) {
        box = Box{point, point};
        return;
    }
    for (size_t a = 0; a < 3; ++a) {
        box->min[a] = std::fmin(box->min[a], point[a]);
        box->max[a] = std::fmax(box->max[a], point[a]);
    }
}

void grow(std::optional<Box>& box, const Box& other) {
    if (!box) {
        box = other;
        return;
    }
    // The two opposite corners are enough to cover an axis-aligned box.
    grow(box, other.min);
    grow(box, other.max);
}

Bounds Bounds::collect(std::span<const Vertex> vertices) {
    Bounds bounds;
    for (const auto& v : vertices) {
        // The two tests are independent, so a vertex can enter both boxes or neither; foliage that
        // casts nothing leaves the flag clear.
        if (!(v.flags & kNotCasting)) {
            grow(bounds.casters, v.position);
            if (v.flags & FOLIAGE) bounds.foliage = true;
        }
        if (v.flags & SCENERY) grow(bounds.scenery, v.position);
    }
    return bounds;
}

Bounds Bounds::transformed(const Axes& axes, const std::array<float, 3>& translation, const std::array<float, 3>& low,
                           const std::array<float, 3>& high) const {
    Bounds out;
    out.foliage = foliage;
    if (casters) out.casters = transform_box(*casters, axes, translation, low, high);
    if (scenery) out.scenery = transform_box(*scenery, axes, translation, low, high);
    return out;
}

// Boxes absent from `other` change nothing, and the foliage flag, once set, stays set.
void Bounds::merge(const Bounds& other) {
    if (other.casters) grow(casters, *other.casters);
    if (other.scenery) grow(scenery, *other.scenery);
    foliage = foliage || other.foliage;
}

}  // namespace morvek_pc::render_mesh::bounds
