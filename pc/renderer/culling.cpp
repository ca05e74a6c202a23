/*
 * Turns a mesh's vertices into chunks, contiguous runs of elements with a bounding box each, and
 * tests those boxes against a view frustum or projects a box to a texel rectangle. `update_chunks`
 * and `update_indexed_chunks` refill the caller's chunk list and return the box of the scenery
 * vertices, empty when there are none. `Frustum::any_visible` then reads the chunks' bounds,
 * widened where foliage may sway. `spatial` reorders loose triangles by location, which keeps the
 * chunks cut from its output compact. Nothing is cached here, so chunks must be rebuilt whenever
 * their vertices, indices or pose change.
 */
#include "pc/renderer/culling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace morvek_pc::renderer::culling {

using render_mesh::FOLIAGE;
using render_mesh::SCENERY;
using render_mesh::Vertex;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kTolerance = -0.001f;

// `fmin` and `fmax` return the other operand when one is NaN, so a NaN coordinate leaves the box
// as it was.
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

// Sway moves foliage beyond its stored box, so the margin grows with it: a sway of 0.05 gives 7
// units, against 2 for a chunk without foliage.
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
        // Only triangle boundaries are tested, comparing a triangle's first vertex with the last
        // one before it, so a gap never splits a triangle. Starting at `start + 3` leaves at least
        // one triangle in the chunk and keeps the outer loop advancing.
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
            // Scenery is gathered before the exclusion test, so an excluded vertex still counts
            // towards the returned box though not towards the chunk's bounds.
            if (v->flags & SCENERY) grow(scenery, v->position);
            if (v->flags & kExcluded) continue;
            grow(chunk.bounds, v->position);
            foliage = foliage || (v->flags & FOLIAGE);
        }
        if (foliage) {
            // Starts inverted, so the first point grown into it sets both corners.
            Aabb box{{kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity}};
            for (size_t t = start; t + 3 <= end; t += 3) {
                const Vertex* corners[3] = {vertex(t), vertex(t + 1), vertex(t + 2)};
                const bool any = std::any_of(std::begin(corners), std::end(corners),
                                             [](const Vertex* c) { return c && (c->flags & FOLIAGE); });
                // One foliage corner brings in the whole triangle, its other corners included,
                // whatever their flags.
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

int32_t saturate(float value) {
    if (std::isnan(value)) return 0;
    if (value <= float(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    // `float` rounds the largest int32 up to 2147483648, so `>=` is needed to keep that value away
    // from the cast, where it would overflow.
    if (value >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Clamps while still in `double`, which holds each uint32 exactly; casting a negative or oversized
// value straight to unsigned would be undefined.
uint32_t clamp_texel(double value, uint32_t low, uint32_t high) {
    if (std::isnan(value)) return low;
    return uint32_t(std::clamp(value, double(low), double(high)));
}

}  // namespace

Frustum Frustum::create(const glm::mat4& m) {
    // glm stores columns first, so row i takes element i of each column.
    auto row = [&](int i) { return std::array<float, 4>{m[0][i], m[1][i], m[2][i], m[3][i]}; };
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    for (size_t i = 0; i < 4; ++i) {
        f.planes[0][i] = r3[i] + r0[i];
        f.planes[1][i] = r3[i] - r0[i];
        f.planes[2][i] = r3[i] + r1[i];
        f.planes[3][i] = r3[i] - r1[i];
        // Depth runs from 0 to w in clip space, so the near plane is the third row alone, unlike
        // the sides, which run from -w to w. The planes are not normalised; only the sign of a
        // result, positive inside, is meaningful.
        f.planes[4][i] = r2[i];
        f.planes[5][i] = r3[i] - r2[i];
    }
    return f;
}

bool Frustum::contains(const Aabb& box, float margin) const {
    std::array<float, 3> c{}, e{};
    for (size_t a = 0; a < 3; ++a) {
        c[a] = (box.min[a] + box.max[a]) / 2.0f;
        e[a] = (box.max[a] - box.min[a]) / 2.0f + margin;
    }
    for (const auto& p : planes) {
        // Plane value at the box corner furthest inside. For plane (-1, 0, 0, 1) and x from 2 to
        // 4, the centre gives -2 and the extent adds 1, so the box is out; a margin of 2 raises
        // the sum to 1 and it stays.
        const float s = p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] + std::fabs(p[0]) * e[0] +
                        std::fabs(p[1]) * e[1] + std::fabs(p[2]) * e[2];
        // NaN fails every comparison, so it needs its own test to count as outside.
        if (s < kTolerance || std::isnan(s)) return false;
    }
    return true;
}

bool Frustum::any_visible(std::span<const Chunk> chunks, float sway) const {
    return std::any_of(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
        // A chunk without bounds holds no vertex to show and is passed over.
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
        // A corner at or behind the eye has no usable projection, so the whole target is returned
        // rather than a rectangle that is too small.
        if (!(clip.w > 0.0f)) return whole;
        const float u = s * (0.5f + 0.5f * clip.x / clip.w);
        // Rows count downwards while clip y points up: with size 1024, y/w of 0.5 lands on row
        // 256.
        const float v = s * (0.5f - 0.5f * clip.y / clip.w);
        u_min = std::min(u_min, u);
        u_max = std::max(u_max, u);
        v_min = std::min(v_min, v);
        v_max = std::max(v_max, v);
    }
    Rect r;
    // Rounds outwards and pads by one texel: 10.4 to 20.2 becomes 9 to 22. The differing clamp
    // ranges leave at least one texel even for a box wholly off the target. `size` must not be
    // zero, as `size - 1` would wrap.
    r.x0 = clamp_texel(double(std::floor(u_min)) - 1.0, 0, size - 1);
    r.y0 = clamp_texel(double(std::floor(v_min)) - 1.0, 0, size - 1);
    r.x1 = clamp_texel(double(std::ceil(u_max)) + 1.0, 1, size);
    r.y1 = clamp_texel(double(std::ceil(v_max)) + 1.0, 1, size);
    return r;
}

std::optional<Aabb> update_chunks(std::span<const Vertex> vertices, std::vector<Chunk>& chunks) {
    return cut(vertices.size(), [&](size_t k) { return &vertices[k]; }, chunks);
}

std::optional<Aabb> update_indexed_chunks(const render_mesh::Indexed& mesh, std::vector<Chunk>& chunks) {
    const auto& vertices = mesh.vertices;
    const auto& indices = mesh.indices;
    const bool posed = mesh.pose && !mesh.pose->parts.empty();
    // Without ranges or a pose the index list is cut like loose vertices, and chunk positions
    // count indices. An index past the vertices yields null, which `cut` skips.
    if (mesh.ranges.empty() && !posed)
        return cut(
            indices.size(),
            [&](size_t k) -> const Vertex* { return indices[k] < vertices.size() ? &vertices[indices[k]] : nullptr; },
            chunks);

    chunks.clear();
    std::vector<render_mesh::Range> groups = mesh.ranges;
    // A posed mesh without ranges becomes one group spanning everything.
    if (groups.empty()) groups.push_back({0, vertices.size(), 0, uint32_t(indices.size())});
    std::optional<Aabb> scenery;
    for (const auto& group : groups) {
        const size_t end = std::min(group.end_vertex, vertices.size());
        // Clamped to `end`, not to the vertex count, so `end - first` cannot wrap for a reversed
        // or outlying range.
        const size_t first = std::min(group.first_vertex, end);
        const auto bounds = posed ? mesh.pose->bounds(vertices, first, end)
                                  : render_mesh::bounds::Bounds::collect(
                                        std::span<const Vertex>(vertices).subspan(first, end - first));
        Chunk chunk;
        chunk.bounds = bounds.casters;
        // The group's whole box stands in for its foliage, as no per-triangle box is worked out
        // here.
        if (bounds.foliage && bounds.casters) chunk.foliage = bounds.casters;
        chunk.start = group.first_index;
        chunk.end = group.end_index;
        chunks.push_back(chunk);
        grow(scenery, bounds.scenery);
    }
    return scenery;
}

std::vector<Vertex> spatial(std::span<const Vertex> vertices) {
    // One or two vertices left over after the last full triangle are dropped.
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
        // Solid triangles sort before foliage, then by 5000-unit cells in x, z and y; a mean x of
        // 12000 falls in cell 2, and -1 in cell -1. The triangle number comes last, so equal cells
        // keep their input order.
        order.push_back({{foliage, saturate(std::floor(mean[0] / 5000.0f)), saturate(std::floor(mean[2] / 5000.0f)),
                          saturate(std::floor(mean[1] / 5000.0f))},
                         t});
    }
    if (order.size() >= 2) std::sort(order.begin(), order.end());
    std::vector<Vertex> out;
    out.reserve(triangles * 3);
    for (const auto& [key, t] : order) out.insert(out.end(), vertices.begin() + 3 * t, vertices.begin() + 3 * t + 3);
    return out;
}

}  // namespace morvek_pc::renderer::culling
