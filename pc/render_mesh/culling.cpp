/*
 * Cuts triangle lists into chunks with boxes and picks the chunks that a camera or shadow face
 * needs. The builders make one box over a chunk's casting vertices and, where it has foliage, a
 * second one. Planes taken from a view-projection are tested against these boxes, widened by a
 * margin for sway. For a shadow face, the kept chunks become merged element ranges and some of
 * their boxes become rectangles to redraw. Chunks hold offsets into the lists, so they must be
 * rebuilt whenever the lists change.
 */
#include "pc/render_mesh/culling.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <tuple>

#include <glm/matrix.hpp>

#include "pc/render_mesh/saturate.h"

namespace morvek_pc::renderer::culling {

using render_mesh::FOLIAGE;
using render_mesh::SCENERY;
using render_mesh::Vertex;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Slightly negative, so a box that just touches a plane passes despite rounding. The planes are
// not normalised, so this is in clip units, not world units.
constexpr float kTolerance = -0.001f;

// fmin and fmax return the other operand when one is NaN, so a NaN coordinate changes nothing. The
// box must start inverted, with min at +infinity and max at -infinity, or around a point.
void grow(Aabb& box, const std::array<float, 3>& p) {
    for (size_t a = 0; a < 3; ++a) {
        box.min[a] = std::fmin(box.min[a], p[a]);
        box.max[a] = std::fmax(box.max[a], p[a]);
    }
}

using render_mesh::bounds::grow;

void grow(std::optional<Aabb>& box, const std::optional<Aabb>& other) {
    if (other) grow(box, *other);
}

// The sign of the sway does not matter: foliage at sway -0.5 gets 0.5 × 100 + 2 = 52 units.
float chunk_margin(const Chunk& chunk, float sway) { return chunk.foliage ? std::fabs(sway) * 100.0f + 2.0f : 2.0f; }

float distance2(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Cuts elements [0, n) into chunks; `vertex(k)` is the vertex of element k,
// or null when the element names none.
template <class At>
std::optional<Aabb> cut(size_t n, At vertex, std::vector<Chunk>& chunks) {
    chunks.clear();
    std::optional<Aabb> scenery;
    size_t start = 0;
    while (start < n) {
        const size_t limit = std::min(n, start + kChunkElements);
        size_t end = limit;
        // A chunk may end early only between triangles, where the last vertex of one is too far
        // from the first of the next. Beginning at start + 3 leaves the first triangle in the
        // chunk, so the outer loop moves on. A null vertex or a NaN distance causes no cut.
        for (size_t b = start + 3; b < limit; b += 3) {
            const Vertex* next = vertex(b);
            const Vertex* previous = vertex(b - 1);
            if (next && previous && distance2(next->position, previous->position) > kChunkGap2) {
                end = b;
                break;
            }
        }
        Chunk chunk;
        bool foliage = false;
        for (size_t k = start; k < end; ++k) {
            const Vertex* v = vertex(k);
            if (!v) continue;
            // Taken before the exclusion test, so SCENERY vertices that cast no shadow still count
            // for the returned box.
            if (v->flags & SCENERY) grow(scenery, v->position);
            if (v->flags & kExcluded) continue;
            grow(chunk.bounds, v->position);
            foliage = foliage || (v->flags & FOLIAGE);
        }
        if (foliage) {
            // All corners of a triangle with one FOLIAGE corner are taken, since moving that
            // corner reshapes the whole triangle.
            Aabb box{{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
            for (size_t t = start; t + 3 <= end; t += 3) {
                const Vertex* corners[3] = {vertex(t), vertex(t + 1), vertex(t + 2)};
                const bool any = std::any_of(std::begin(corners), std::end(corners),
                                             [](const Vertex* c) { return c && (c->flags & FOLIAGE); });
                if (!any) continue;
                for (const Vertex* c : corners)
                    if (c) grow(box, c->position);
            }
            chunk.foliage = box;
        }
        chunk.start = uint32_t(start);
        chunk.end = uint32_t(end);
        chunks.push_back(chunk);
        start = end;
    }
    return scenery;
}

// Saturates first because a projected edge may not fit 32 bits; NaN becomes 0 and ends at low.
// Needs low <= high.
uint32_t clamp_texel(double value, uint32_t low, uint32_t high) {
    return std::clamp(saturate<uint32_t>(value), low, high);
}

}  // namespace

// glm stores columns, so m[column][row] is read across to get rows. Inside means -w <= x <= w, -w
// <= y <= w and 0 <= z <= w; each plane is one of these, such as w + x >= 0 for the left. Depth
// starts at 0, so near is the z row alone.
Frustum Frustum::create(const glm::mat4& m) {
    auto row = [&](int i) { return std::array<float, 4>{m[0][i], m[1][i], m[2][i], m[3][i]}; };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    for (size_t i = 0; i < 4; ++i) {
        f.planes[0][i] = r3[i] + r0[i];
        f.planes[1][i] = r3[i] - r0[i];
        f.planes[2][i] = r3[i] + r1[i];
        f.planes[3][i] = r3[i] - r1[i];
        f.planes[4][i] = r2[i];
        f.planes[5][i] = r3[i] - r2[i];
    }
    return f;
}

// Tests the corner furthest along each plane's normal, from the centre and half extents. For the
// plane x >= 0 and a box from x = -10 to -1, the centre is -5.5 and the half extent 4.5: s is -1
// without margin, so it is out, and 1 with margin 2, so it stays.
bool Frustum::contains(const Aabb& box, float margin) const {
    std::array<float, 3> c{}, e{};
    for (size_t a = 0; a < 3; ++a) {
        c[a] = (box.min[a] + box.max[a]) / 2.0f;
        e[a] = (box.max[a] - box.min[a]) / 2.0f + margin;
    }
    for (const auto& p : planes) {
        const float s = p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] + std::fabs(p[0]) * e[0] +
                        std::fabs(p[1]) * e[1] + std::fabs(p[2]) * e[2];
        if (s < kTolerance || std::isnan(s)) return false;
    }
    return true;
}

bool Frustum::any_visible(std::span<const Chunk> chunks, float sway) const {
    return std::any_of(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
        return chunk.bounds && contains(*chunk.bounds, chunk_margin(chunk, sway));
    });
}

Rect Rect::projected(const Aabb& box, const glm::mat4& m, uint32_t size, float margin) {
    const Rect whole{0, 0, size, size};
    std::array<float, 3> lo{}, hi{};
    for (size_t a = 0; a < 3; ++a) {
        lo[a] = box.min[a] - margin;
        hi[a] = box.max[a] + margin;
    }
    float u_min = kInfinity, u_max = -kInfinity, v_min = kInfinity, v_max = -kInfinity;
    const float s = float(size);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p{corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2], 1.0f};
        const glm::vec4 clip = m * p;
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(clip[i])) return whole;
        // At w <= 0 the division would mirror the corner or overflow, and the rectangle would no
        // longer enclose the box.
        if (!(clip.w > 0.0f)) return whole;
        const float u = s * (0.5f + 0.5f * clip.x / clip.w);
        const float v = s * (0.5f - 0.5f * clip.y / clip.w);
        u_min = std::min(u_min, u);
        u_max = std::max(u_max, u);
        v_min = std::min(v_min, v);
        v_max = std::max(v_max, v);
    }
    Rect r;
    // The clamps leave at least one texel, so a box off the right edge gives the last column and
    // not an empty rectangle. At size 1024, u from 10.3 to 20.6 gives x0 = 9 and x1 = 22.
    r.x0 = clamp_texel(double(std::floor(u_min)) - 1.0, 0, size - 1);
    r.y0 = clamp_texel(double(std::floor(v_min)) - 1.0, 0, size - 1);
    r.x1 = clamp_texel(double(std::ceil(u_max)) + 1.0, 1, size);
    r.y1 = clamp_texel(double(std::ceil(v_max)) + 1.0, 1, size);
    return r;
}

// An all-zero Rect is not neutral, as it pulls x0 and y0 to 0; absence is held in an optional and
// handled by united.
Rect Rect::union_with(const Rect& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
    return *this;
}

namespace {

std::optional<Rect> united(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a) return b;
    if (!b) return a;
    Rect r = *a;
    return r.union_with(*b);
}

void grow(std::optional<Rect>& into, const Rect& r) { into = united(into, r); }

// A frustum's planes with their absolute values, for many boxes.
struct Prepared {
    std::array<std::array<float, 4>, 6> planes{};
    std::array<std::array<float, 3>, 6> magnitudes{};

    explicit Prepared(const Frustum& frustum) : planes(frustum.planes) {
        for (size_t i = 0; i < 6; ++i)
            for (size_t a = 0; a < 3; ++a) magnitudes[i][a] = std::fabs(planes[i][a]);
    }

    // The same sums as Frustum::contains. Change both together, or any_visible and cull would
    // disagree about a chunk.
    bool contains(const Aabb& box, float margin) const {
        std::array<float, 3> c{}, e{};
        for (size_t a = 0; a < 3; ++a) {
            c[a] = (box.min[a] + box.max[a]) / 2.0f;
            e[a] = (box.max[a] - box.min[a]) / 2.0f + margin;
        }
        for (size_t i = 0; i < 6; ++i) {
            const auto& p = planes[i];
            const auto& m = magnitudes[i];
            const float s = p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] + m[0] * e[0] + m[1] * e[1] + m[2] * e[2];
            if (s < kTolerance || std::isnan(s)) return false;
        }
        return true;
    }
};

// Only the last range is compared, which keeps the drawing order: 0 to 1536 followed by 1536 to
// 3072 becomes 0 to 3072.
void append(std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t start, uint32_t end) {
    if (!ranges.empty() && ranges.back().second == start)
        ranges.back().second = end;
    else
        ranges.emplace_back(start, end);
}

}  // namespace

Damage Damage::union_with(const Damage& other) const {
    return {united(moving, other.moving), united(swaying, other.swaying)};
}

std::optional<Rect> Damage::region(bool include_swaying) const {
    return include_swaying ? united(moving, swaying) : moving;
}

Volume Volume::create(const glm::mat4& m) {
    Volume v;
    v.planes = Frustum::create(m).planes;
    const glm::mat4 inverse = glm::inverse(m);
    // Takes the corners of the clip cube back to world space, so the matrix must be invertible.
    // Bits 0, 1 and 2 of k choose right, top and far: k = 5 is right, bottom, far.
    for (int k = 0; k < 8; ++k) {
        const glm::vec4 ndc{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : 0.0f, 1.0f};
        const glm::vec4 p = inverse * ndc;
        v.corners[size_t(k)] = {p.x / p.w, p.y / p.w, p.z / p.w};
    }
    return v;
}

namespace {

// Whether some plane of `a` has every corner of `b` more than two units
// outside it.
bool separates(const Volume& a, const Volume& b) {
    for (const auto& p : a.planes) {
        // The planes are not normalised, so two units are scaled by the normal's length: a length
        // of 3 gives -6.
        const float limit = -2.0f * std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const bool all_outside = std::all_of(b.corners.begin(), b.corners.end(), [&](const auto& q) {
            return p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] < limit;
        });
        if (all_outside) return true;
    }
    return false;
}

}  // namespace

// Volumes parted only by a plane that belongs to neither still count as intersecting, which errs
// towards drawing.
bool Volume::intersects(const Volume& other) const { return !separates(*this, other) && !separates(other, *this); }

shadows::culling::Culled Frustum::cull(std::span<const Chunk> chunks, float sway, bool indexed, const glm::mat4& face,
                                       uint32_t face_size) const {
    shadows::culling::Culled out;
    const Prepared prepared(*this);
    // Small faces and indexed meshes keep list order; a plain mesh on a face of 2048 texels or
    // more is sorted by depth below.
    const bool ordered = face_size < 2048 || indexed;
    const float sway_margin = std::fabs(sway) * 100.0f + 2.0f;
    const std::array<float, 4> depth_row{face[0][2], face[1][2], face[2][2], face[3][2]};
    // Kept (foliage, key, chunk) of a sorted face; its storage is the
    // thread's, reused from face to face.
    thread_local std::vector<std::tuple<bool, float, uint32_t>> kept;
    kept.clear();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& chunk = chunks[i];
        const float margin = chunk.foliage ? sway_margin : 2.0f;
        const bool visible = chunk.bounds && prepared.contains(*chunk.bounds, margin);
        if (visible) {
            if (chunk.foliage) out.foliage = true;
            if (ordered) {
                append(out.ranges, chunk.start, chunk.end);
            } else {
                std::array<float, 3> c{};
                for (size_t a = 0; a < 3; ++a) c[a] = (chunk.bounds->min[a] + chunk.bounds->max[a]) / 2.0f;
                const float key = depth_row[0] * c[0] + depth_row[1] * c[1] + depth_row[2] * c[2] + depth_row[3];
                kept.emplace_back(chunk.foliage.has_value(), key, uint32_t(i));
            }
            if (indexed) grow(out.damage.moving, Rect::projected(*chunk.bounds, face, face_size, margin));
        }
        // Tested apart from the chunk's own box and with the foliage box alone, so one patch of
        // foliage in a large chunk redraws only its own part of the face.
        if (!indexed && sway != 0.0f && chunk.foliage && prepared.contains(*chunk.foliage, sway_margin))
            grow(out.damage.swaying, Rect::projected(*chunk.foliage, face, face_size, sway_margin));
    }
    if (!ordered) {
        // Chunks without foliage come first, each group by rising depth. strong_order gives NaN a
        // place too, which keeps the comparison valid for sorting; equal keys stay in chunk order.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            if (std::get<0>(a) != std::get<0>(b)) return !std::get<0>(a);
            return std::strong_order(std::get<1>(a), std::get<1>(b)) < 0;
        });
        for (const auto& [foliage, key, i] : kept) append(out.ranges, chunks[i].start, chunks[i].end);
    }
    // A foliage box can pass where its chunk's own box failed; with no range to draw, that damage
    // is dropped.
    if (out.ranges.empty()) out.damage = {};
    return out;
}

std::optional<Aabb> update_chunks(std::span<const Vertex> vertices, std::vector<Chunk>& chunks) {
    return cut(vertices.size(), [&](size_t k) { return &vertices[k]; }, chunks);
}

std::optional<Aabb> update_indexed_chunks(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                                          std::span<const render_mesh::Range> ranges, const RangeBounds& range_bounds,
                                          std::vector<Chunk>& chunks) {
    const bool posed = static_cast<bool>(range_bounds);
    if (ranges.empty() && !posed)
        return cut(
            indices.size(),
            [&](size_t k) -> const Vertex* { return indices[k] < vertices.size() ? &vertices[indices[k]] : nullptr; },
            chunks);

    chunks.clear();
    std::vector<render_mesh::Range> groups(ranges.begin(), ranges.end());
    if (groups.empty()) groups.push_back({0, vertices.size(), 0, uint32_t(indices.size())});
    std::optional<Aabb> scenery;
    for (const auto& group : groups) {
        // Clamped in this order so that first <= end <= size: with 100 vertices, 90 to 120 becomes
        // 90 to 100, and 150 to 160 the empty 100 to 100.
        const size_t end = std::min(group.end_vertex, vertices.size());
        const size_t first = std::min(group.first_vertex, end);
        const auto bounds =
            posed ? range_bounds(first, end) : render_mesh::bounds::Bounds::collect(vertices.subspan(first, end - first));
        Chunk chunk;
        chunk.bounds = bounds.casters;
        // Bounds tells that foliage is present but not where, so the whole casters box stands for
        // it.
        if (bounds.foliage && bounds.casters) chunk.foliage = bounds.casters;
        chunk.start = group.first_index;
        chunk.end = group.end_index;
        // Pushed even without bounds, so chunk i belongs to range i.
        chunks.push_back(chunk);
        grow(scenery, bounds.scenery);
    }
    return scenery;
}

std::vector<Vertex> spatial(std::span<const Vertex> vertices) {
    const size_t triangles = vertices.size() / 3;
    using Key = std::tuple<bool, int32_t, int32_t, int32_t>;
    std::vector<std::pair<Key, size_t>> order;
    order.reserve(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const Vertex* c = &vertices[3 * t];
        const bool foliage = (c[0].flags | c[1].flags | c[2].flags) & FOLIAGE;
        std::array<float, 3> mean{};
        for (size_t a = 0; a < 3; ++a)
            mean[a] = (((0.0f + c[0].position[a]) + c[1].position[a]) + c[2].position[a]) / 3.0f;
        // floor, not truncation, so that means of -100 and 100 fall in cells -1 and 0 instead of
        // sharing one; 12000 gives cell 2.
        order.push_back({{foliage, saturate<int32_t>(std::floor(mean[0] / 5000.0f)),
                          saturate<int32_t>(std::floor(mean[2] / 5000.0f)),
                          saturate<int32_t>(std::floor(mean[1] / 5000.0f))},
                         t});
    }
    // The triangle number ends each entry, so triangles of equal cells keep their list order
    // without a stable sort.
    if (order.size() >= 2) std::sort(order.begin(), order.end());
    std::vector<Vertex> out;
    out.reserve(triangles * 3);
    for (const auto& [key, t] : order) out.insert(out.end(), vertices.begin() + 3 * t, vertices.begin() + 3 * t + 3);
    return out;
}

}  // namespace morvek_pc::renderer::culling
