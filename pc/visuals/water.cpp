/*
 * Finds the water in a stage mesh, reshapes its waterfalls and draws the spray they throw. rules()
 * supplies the table by which prepare() flags water triangles; from detail 1 on, prepare() also
 * gathers the falls behind the other triangles and curves them if the budget allows. Spray::create
 * reads those flags to find the outer edges of each fall, so it needs a mesh that has already been
 * classified. Spray::geometry then builds the drops for one moment from time and camera alone,
 * with no state kept between frames.
 */
#include "pc/visuals/water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "assets/json_read.h"
#include "pc/settings/water.h"
#include "pc/visuals/effects/presented_steps.h"
#include "pc/visuals/forest.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/smooth.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::water {

const std::string_view kRules = R"({
  "1f68658396c3266d7ecc51b987a9f15a": "surface",
  "87be7d64948d5f0d88fa353c2a8ab287": "surface",
  "3d1d51df5ce9ae56efa3cc44db4a7e09": "surface",
  "136b5ca5f102d4c4ae6f4c7b4416de5e": "surface",
  "fcee59d586b5327a1ba1ee8d8b601362": "surface",
  "5c0f6524170fbf682675e1f2e19ec80c": "waterfall"
}
)";

Rules rules(const pack::Pack& pack, bool use_pack) {
    auto parsed = morvek_assets::codec::read_json<Rules>(kRules);
    // The table is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in water rules: %s\n", parsed.error().c_str());
        std::abort();
    }
    Rules out = std::move(parsed).value();
    // Pack entries go in last, so one with the same identity replaces the built-in kind.
    if (use_pack)
        for (const auto& [identity, kind] : pack.water) out.insert_or_assign(identity, kind);
    return out;
}

namespace {

using render_mesh::Vertex;
using vec3::Vec;

// Off gives no flags, yet it is still a rule that was found: in classify() it keeps a scrolling
// texture from being judged by its slope.
uint32_t kind_flags(Kind kind) {
    switch (kind) {
        case Kind::Off: return 0;
        case Kind::Surface: return render_mesh::WATER;
        case Kind::Waterfall: return render_mesh::WATER | render_mesh::WATERFALL;
    }
    return 0;
}

// A scrolling water texture no rule names: steeper than 60 degrees (or
// degenerate, with no slope to tell) it falls.
uint32_t slope_flags(const Vertex& a, const Vertex& b, const Vertex& c) {
    const Vec n = smooth::face_normal(a, b, c);
    if (std::abs(n[1]) < 0.5f) return render_mesh::WATER | render_mesh::WATERFALL;
    return render_mesh::WATER;
}

// Decides per triangle by its first corner's material, an index that starts at 1 with 0 for none.
// A named rule wins over the scroll test. Flags are only added, so bits already set on the
// vertices remain.
void classify(std::vector<Vertex>& vertices, std::span<const models::Material> materials, const Rules& rules) {
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        Vertex* corners = &vertices[t];
        const uint32_t index = corners[0].material;
        if (index == 0 || index > materials.size()) continue;
        const models::Material& material = materials[index - 1];
        uint32_t flags = 0;
        if (const auto rule = rules.find(material.identity); rule != rules.end())
            flags = kind_flags(rule->second);
        else if (material.scroll && material.scroll->flag)
            flags = slope_flags(corners[0], corners[1], corners[2]);
        for (size_t k = 0; k < 3; ++k) corners[k].flags |= flags;
    }
}

// Curving pass strengths: the sheet, then its smooth normals.
constexpr float kSheetStrength = 1.0f;
constexpr float kSheetLimit = 250.0f;
constexpr float kNormalStrength = 0.699999988f;

}  // namespace

void prepare(std::vector<Vertex>& vertices, std::span<const models::Material> materials, const Rules& rules,
             const settings::water::Water& settings, uint64_t& budget) {
    // Comes first because the grouping below reads the WATERFALL flag, and because detail 0 still
    // needs the flags though it leaves the mesh as it is.
    classify(vertices, materials, rules);
    if (settings.detail == 0) return;
    // Waterfalls keyed by (semi-transparency mode, translucent).
    std::map<std::pair<uint32_t, bool>, std::vector<Vertex>> groups;
    std::vector<Vertex> out;
    out.reserve(vertices.size());
    // Leftover vertices that do not make a whole triangle are dropped from the rebuilt list.
    const size_t whole = vertices.size() / 3 * 3;
    for (size_t t = 0; t < whole; t += 3) {
        const Vertex& first = vertices[t];
        auto* target = &out;
        if (first.flags & render_mesh::WATERFALL)
            target = &groups[{(first.page >> 5) & 3u, (first.flags & render_mesh::TRANSLUCENT) != 0}];
        target->insert(target->end(), vertices.begin() + ptrdiff_t(t), vertices.begin() + ptrdiff_t(t + 3));
    }
    const uint64_t segments = settings.detail == 1 ? 4 : 8;
    for (auto& [key, group] : groups) {
        // Splitting each side into n parts makes n × n triangles of one, so a group of 30 vertices
        // is charged 480 at detail 1 and 1920 at higher levels.
        const uint64_t cost = uint64_t(group.size()) * segments * segments;
        // A group too dear for the budget is still appended, uncurved, and a smaller one after it
        // may yet be paid for.
        if (budget >= cost) {
            budget -= cost;
            smooth::curve(group, true, size_t(segments), kSheetStrength, kSheetLimit);
            // The bent sheet no longer matches its old normals, so they are cleared before the
            // second pass, which runs with a single segment.
            for (Vertex& v : group) v.normal = {0, 0, 0};
            smooth::curve(group, true, 1, kNormalStrength, std::numeric_limits<float>::infinity());
        }
        out.insert(out.end(), group.begin(), group.end());
    }
    vertices = std::move(out);
}

namespace {

using Point = std::array<int32_t, 3>;

// Corners that round to the same three integers count as one point, which lets triangles sharing
// no vertex data be joined.
Point rounded(const Vec& p) {
    return {render_effects::presented::rounded_offset(p[0]), render_effects::presented::rounded_offset(p[1]),
            render_effects::presented::rounded_offset(p[2])};
}

// The waterfall components over the rounded corners, each root holding its
// component's Y range.
class Components {
public:
    uint32_t number(const Point& p) {
        // A new point's number is its place in range_, so the forest and range_ must grow
        // together, one entry each per point.
        const auto [at, added] = numbers_.try_emplace(p, uint32_t(range_.size()));
        if (added) {
            forest_.add();
            range_.push_back({float(p[1]), float(p[1])});
        }
        return at->second;
    }
    void join(uint32_t a, uint32_t b) {
        const uint32_t ra = forest_.find(a), rb = forest_.find(b);
        if (ra == rb) return;
        forest_.attach(rb, ra);
        // Only the surviving root's range is kept up to date; an entry that is no longer a root
        // goes stale, so reads must go through range().
        range_[ra] = {std::min(range_[ra].first, range_[rb].first), std::max(range_[ra].second, range_[rb].second)};
    }
    // The range of the component holding a point already numbered.
    std::pair<float, float> range(const Point& p) { return range_[forest_.find(numbers_.at(p))]; }

private:
    std::map<Point, uint32_t> numbers_;
    Forest forest_;
    std::vector<std::pair<float, float>> range_;  // smallest, largest Y
};

// An edge as its first triangle gave it, with the number of distinct triangles using it. One use
// means the edge is on the border of the fall.
struct SeenEdge {
    Edge edge;
    uint32_t uses = 0;
    bool lower = false;  // its first triangle lies above it
};

// A fall of this height or less sheds no spray.
constexpr float kMinFall = 500.0f;
constexpr float kMinEdge = 30.0f;
constexpr float kSideSlope = 0.800000012f;
// A foot edge: this level, and this near the lowest point.
constexpr float kLevel = 50.0f;
constexpr float kFoot = 100.0f;
constexpr float kAbove = 10.0f;

}  // namespace

// Works in two passes: the first joins triangles into falls and counts edge uses, the second picks
// border edges. The second needs the finished falls, since a component's height is not known until
// its last triangle is joined.
Spray Spray::create(std::span<const Vertex> vertices) {
    std::set<std::array<Point, 3>> seen;
    Components components;
    std::map<std::pair<Point, Point>, SeenEdge> edges;
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        const Vertex* corners = &vertices[t];
        if (!(corners[0].flags & render_mesh::WATERFALL)) continue;
        const std::array<Point, 3> points{rounded(corners[0].position), rounded(corners[1].position),
                                         rounded(corners[2].position)};
        // Sorting makes the key independent of corner order, so a sheet doubled with reversed
        // winding counts once. Counted twice, its border edges would have two uses and be taken
        // for inner ones.
        auto sorted = points;
        std::sort(sorted.begin(), sorted.end());
        if (!seen.insert(sorted).second) continue;
        const std::array<uint32_t, 3> number{components.number(points[0]), components.number(points[1]),
                                             components.number(points[2])};
        components.join(number[0], number[1]);
        components.join(number[0], number[2]);
        const float cy = (corners[0].position[1] + corners[1].position[1] + corners[2].position[1]) / 3.0f;
        for (size_t k = 0; k < 3; ++k) {
            const size_t next = (k + 1) % 3;
            // The smaller point goes first, so both neighbours of an edge find the same entry
            // whichever way they run along it.
            const auto key = std::minmax(points[k], points[next]);
            auto [at, added] = edges.try_emplace({key.first, key.second});
            if (added) {
                const Vec& a = corners[k].position;
                const Vec& b = corners[next].position;
                at->second.edge = {a, b, false};
                // y points down, so a smaller centre is higher. With an edge at y = 1000 and the
                // third corner at 400, the centre is 800, below 990, and the triangle lies above
                // the edge.
                at->second.lower = cy < (a[1] + b[1]) * 0.5f - kAbove;
            }
            ++at->second.uses;
        }
    }
    Spray out;
    for (const auto& [key, seen_edge] : edges) {
        // Edges are visited in the order of their rounded end points, so when the limit cuts the
        // list the same ones are kept each time.
        if (out.edges.size() == kMaxEdges) break;
        if (seen_edge.uses != 1) continue;
        const Edge& e = seen_edge.edge;
        const auto [low, high] = components.range(rounded(e.a));
        if (high - low <= kMinFall) continue;
        const float length = std::sqrt(vec3::distance2(e.a, e.b));
        if (length < kMinEdge) continue;
        const float fall = std::abs(e.a[1] - e.b[1]);
        // A foot edge must be nearly level, have its water above it and lie near the fall's lowest
        // point; this leaves out the level edge at the top.
        const bool bottom = fall < kLevel && seen_edge.lower && e.a[1] >= high - kFoot;
        // A side edge drops by more than 0.8 of its length: 85 over a length of 100 counts, 75
        // does not.
        if (fall > kSideSlope * length || bottom) out.edges.push_back({e.a, e.b, bottom});
    }
    return out;
}

namespace {

// Stays at or above zero for negative input too: -0.25 gives 0.75.
float fraction(float x) { return x - std::floor(x); }

Vec point_of(const glm::vec4& p) { return {p.x / p.w, p.y / p.w, p.z / p.w}; }

constexpr float kReach2 = 6.25e8f;  // 25,000 units, squared
constexpr std::array<float, 3> kSprayColor{0.649999976f, 0.720000029f, 0.779999971f};
constexpr uint32_t kSprayFlags =
    render_mesh::SOFT | render_mesh::ALPHA | render_mesh::FOG | render_mesh::DOUBLE_SIDED;
constexpr uint8_t kSprayBlend = 5;

}  // namespace

render_effects::Geometry Spray::geometry(float time, const glm::mat4& camera,
                                         const settings::water::Water& settings) const {
    render_effects::Geometry out;
    if (!settings.enabled || settings.spray == 0) return out;
    // Eye and view direction are recovered from the camera matrix itself: the screen centre at
    // depth 0 is taken as the eye, and the same point at depth 1 gives the direction.
    const glm::mat4 inverse = glm::inverse(camera);
    const Vec eye = point_of(inverse * glm::vec4(0, 0, 0, 1));
    const Vec forward = vec3::normalised_or_zero(vec3::sub(point_of(inverse * glm::vec4(0, 0, 1, 1)), eye));
    const Vec right = vec3::normalised_or_zero(vec3::cross({0, 1, 0}, forward));
    const Vec up = vec3::normalised_or_zero(vec3::cross(right, forward));
    std::vector<std::pair<float, size_t>> near;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Vec middle = vec3::scale(vec3::add(edges[i].a, edges[i].b), 0.5f);
        const float d2 = vec3::distance2(middle, eye);
        if (d2 < kReach2) near.emplace_back(d2, i);
    }
    // Nearest first, with equal distances settled by index, so the cut below drops the farthest
    // edges and does not waver between ties.
    std::sort(near.begin(), near.end());
    if (near.size() > kDrawnEdges) near.resize(kDrawnEdges);
    const uint32_t cap = settings.detail == 0 ? 8 : settings.detail == 1 ? 12 : 20;
    // Lives per unit of time: flow 100 gives 0.5, so a drop starts over every 2 units.
    const float t0 = time * float(settings.flow) / 200.0f;
    for (const auto& [d2, i] : near) {
        const Edge& edge = edges[i];
        const float length = std::sqrt(vec3::distance2(edge.a, edge.b));
        const float step = edge.bottom ? 90.0f : 300.0f;
        // A foot edge of 1000 units wants ceil(11.1) = 12 drops, cut to 8 at detail 0; a side edge
        // that long wants 4.
        const uint32_t n = uint32_t(std::clamp(std::ceil(length / step), 1.0f, float(cap)));
        const float period = edge.bottom ? 120.0f : 360.0f;
        for (uint32_t j = 0; j < n; ++j) {
            // Built from the edge's own index, not its rank by distance, so a drop keeps its place
            // and direction while the camera moves and the order changes.
            const float s = float(31 * uint32_t(i) + 17 * j);
            // 5.1 to 5.5
            const float life = fraction(s * 0.618034005f + t0);
            const float age = life * 1.60000002f;
            const float e = fraction(s * 0.754877985f);
            const Vec base = vec3::add(vec3::scale(edge.a, 1.0f - e), vec3::scale(edge.b, e));
            const float angle = s * 2.3999629f;
            // Negative is upward. A foot drop leaps and falls back: at e = 0 and age 1.6 it is at
            // -480 + 460.8, about 19 units above its start. A side drop only falls, 940.8 units by
            // then.
            const float vy = edge.bottom ? -(140.0f * e + 300.0f) : 300.0f;
            const Vec centre = vec3::add(base, {180.0f * std::cos(angle) * age, vy * age + 180.0f * (age * age),
                                                180.0f * std::sin(angle) * age});
            // Half the drop's side, growing from 12 units to 204 over its life.
            const float half = 120.0f * age + 12.0f;
            // Zero at both ends of the life, so a drop fades out before it jumps back to its
            // start. The peak is at half life: with spray 100 it is 0.25 × 100 / 120, about 0.21,
            // at the foot, and a third of that on the sides.
            const float opacity = (1.0f - life) * life * float(settings.spray) / period;
            const Vec r = vec3::scale(right, half), u = vec3::scale(up, half);
            const Vec low_left = vec3::sub(vec3::sub(centre, r), u);
            const Vec low_right = vec3::sub(vec3::add(centre, r), u);
            const Vec high_left = vec3::add(vec3::sub(centre, r), u);
            const Vec high_right = vec3::add(vec3::add(centre, r), u);
            const std::array<std::pair<Vec, std::array<float, 2>>, 6> corners{{{low_left, {-1, -1}},
                                                                              {low_right, {1, -1}},
                                                                              {high_left, {-1, 1}},
                                                                              {low_right, {1, -1}},
                                                                              {high_right, {1, 1}},
                                                                              {high_left, {-1, 1}}}};
            for (const auto& [position, uv] : corners) {
                Vertex v;
                v.position = position;
                v.color = kSprayColor;
                v.uv = uv;
                v.flags = kSprayFlags;
                v.opacity = opacity;
                out.vertices.push_back(v);
            }
        }
    }
    // All drops share one batch. It is added even when no edge is in reach, then covering zero
    // vertices, whereas the early return above yields no batch.
    out.batches.push_back({{0, uint32_t(out.vertices.size())}, kSprayBlend});
    return out;
}

}  // namespace morvek_pc::visuals::water
