/*
 * Splits collision surfaces into world-space quads and finds the floor point a ray points at. pick
 * takes each distinct surface, cuts it into quads with surfaces, and collects the ray's hits on
 * their triangles. It then tries the hits from near to far and asks the terrain lookup to confirm
 * each one, so the answer agrees with the terrain's own level and not just with the drawn
 * geometry. The collision data is only read.
 */
#include "pc/morvek2/native/inspection/surfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/morvek2/terrain/terrain.h"

namespace morvek_pc::morvek2::native::inspection::surfaces {

namespace {

namespace terrain = morvek_core::morvek2::terrain;
using morvek_assets::terrain::Node;

constexpr float kScale = 10.0f;  // collision units to world units
constexpr uint16_t kWhole = 0xFFFF;
constexpr uint16_t kShape = 0xC000;
constexpr uint16_t kAlongX = 0x8000;
constexpr uint16_t kAlongZ = 0xC000;
constexpr float kParallel = 0.00001f;
constexpr float kFarthest = 250'000.0f;
constexpr int32_t kProbeRise = 10;
constexpr int32_t kFloorTolerance = 20;

struct Key {
    uint64_t low = 0;
    uint64_t high = 0;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const { return size_t((k.low * 0x9E3779B97F4A7C15ull) ^ (k.high + (k.high >> 29))); }
};
// Two nodes count as the same surface when these eight 16-bit values all match. Signed values pass
// through uint16_t first, since a sign-extended -1 would otherwise fill the bits of its
// neighbours.
Key key(const Node& n) {
    const auto u = [](int16_t v) { return uint64_t(uint16_t(v)); };
    return {u(n.y) | u(n.dy) << 16 | u(n.bounds[0]) << 32 | u(n.bounds[1]) << 48,
            u(n.bounds[2]) | u(n.bounds[3]) << 16 | uint64_t(n.attributes) << 32 | uint64_t(n.division) << 48};
}

// A plain cast of a float outside the int32_t range is undefined, so the ends are clamped first.
// The negated comparison also catches NaN, which becomes the minimum.
int32_t saturate(float v) {
    const double r = std::round(double(v));
    if (!(r > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

// The ray's distance to the triangle, or none.
std::optional<float> intersect(const Point& o, const Point& d, const Point& a, const Point& b, const Point& c) {
    const Point e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point p{d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const float det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // The determinant is near zero when the ray runs along the triangle's plane. Its absolute
    // value is tested, so both faces can be hit. The tests here are written negated so that a NaN
    // counts as a miss.
    if (!(std::abs(det) >= kParallel)) return std::nullopt;
    const float inv = 1.0f / det;
    const Point s{o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    if (!(u >= 0 && u <= 1)) return std::nullopt;
    const Point q{s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (!(v >= 0 && u + v <= 1)) return std::nullopt;
    const float t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    if (!(t >= 0 && t <= kFarthest)) return std::nullopt;
    return t;
}

}  // namespace

Pieces surfaces(const Node& n) {
    Pieces out;
    const float x0 = n.bounds[0], z0 = n.bounds[1];
    const float width = float(int32_t(n.bounds[2]) - n.bounds[0]);
    const float depth = float(int32_t(n.bounds[3]) - n.bounds[1]);
    // An empty or reversed rectangle gives no quads, which also keeps the height formula from
    // dividing by zero. The extents are computed in 32 bits because two int16_t bounds can lie up
    // to 65535 apart.
    if (!(width > 0) || !(depth > 0) || n.division == 0) return out;
    const uint16_t shape = n.attributes & kShape;
    // The height at an offset into the surface.
    const auto height = [&](float ox, float oz) {
        // dy is the rise over the full extent: y = 10 and dy = 4 along x give 12 at half the
        // width, or 120 in world units. The other two shape values stay flat at y.
        float h = n.y;
        if (shape == kAlongX) h += float(n.dy) * ox / width;
        if (shape == kAlongZ) h += float(n.dy) * oz / depth;
        return h * kScale;
    };
    const auto quad = [&](float ax, float az, float bx, float bz) {
        const auto corner = [&](float ox, float oz) { return Point{(x0 + ox) * kScale, height(ox, oz), (z0 + oz) * kScale}; };
        out.quads[out.count++] = {corner(ax, az), corner(bx, az), corner(ax, bz), corner(bx, bz)};
    };
    if (n.division == kWhole) {
        quad(0, 0, width, depth);
        return out;
    }
    // Bit k selects column k % 4 and row k / 4, so bit 6 is column 2 of row 1. Sixteen bits can
    // never overfill the sixteen quads.
    for (unsigned k = 0; k < 16; ++k) {
        if (((n.division >> k) & 1) == 0) continue;
        const float column = float(k % 4), row = float(k / 4);
        quad(width * column / 4, depth * row / 4, width * (column + 1) / 4, depth * (row + 1) / 4);
    }
    return out;
}

// The pointers lead into the collision's own cells and hold only while those cells stay in place.
std::vector<const Node*> distinct(const morvek_assets::morvek2::collision::Collision& collision) {
    std::vector<const Node*> out;
    std::unordered_set<Key, KeyHash> seen;
    for (const auto& cell : *collision.cells)
        for (const Node& n : cell.surfaces)
            if (seen.insert(key(n)).second) out.push_back(&n);
    return out;
}

std::optional<std::array<int32_t, 3>> pick(const morvek_assets::morvek2::collision::Collision& collision,
                                           const Point& origin, const Point& direction) {
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // A zero or non-finite direction has no unit vector. Normalising makes the hit distances world
    // units, which the limit in intersect relies on.
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    const Point d{direction[0] / length, direction[1] / length, direction[2] / length};
    std::vector<float> hits;
    for (const Node* n : distinct(collision)) {
        if (kind(n->attributes) == kCeiling) continue;
        const Pieces pieces = surfaces(*n);
        for (size_t i = 0; i < pieces.count; ++i) {
            const auto& q = pieces.quads[i];
            // The two triangles share the diagonal from corner 1 to corner 2, so they cover the
            // quad without a gap.
            if (const auto t = intersect(origin, d, q[0], q[1], q[2])) hits.push_back(*t);
            if (const auto t = intersect(origin, d, q[1], q[3], q[2])) hits.push_back(*t);
        }
    }
    std::sort(hits.begin(), hits.end());
    for (const float t : hits) {
        const std::array<int32_t, 3> hit{saturate(origin[0] + d[0] * t), saturate(origin[1] + d[1] * t),
                                         saturate(origin[2] + d[2] * t)};
        terrain::Cursor cursor;
        // The lookup starts 10 units less in y than the hit, computed in 64 bits so that a hit
        // clamped to the minimum cannot overflow.
        const int32_t above = int32_t(std::max<int64_t>(int64_t(hit[1]) - kProbeRise, std::numeric_limits<int32_t>::min()));
        const auto level = terrain::level(collision, cursor, {hit[0], above, hit[2]},
                                          terrain::Lookup::Fresh);
        if (!level.ok() || !*level) continue;
        // A rejected hit only moves the search on to the next farther one. For a hit at 1000 a
        // level of 1015 is accepted and 1021 is not; the returned y is the level, not the hit.
        if (std::abs(int64_t(**level) - hit[1]) > kFloorTolerance) continue;
        return std::array<int32_t, 3>{hit[0], **level, hit[2]};
    }
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::inspection::surfaces
