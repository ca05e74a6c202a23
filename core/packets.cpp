#include "core/packets.h"

#include <algorithm>
#include <new>

namespace morvek_core::packets {

using morvek_assets::fail;
using projection::Point;
using projection::Projected;
namespace flag = projection::flag;

namespace {

// A face's corner positions; absent corners stay at the origin.
struct Corners {
    std::array<Vertex, 4> at{};
    size_t count = 0;
};

// Loaded geometry always passes these checks; geometry built in code may
// not, and must not index outside its vertices.
const char* corner_fault(const Geometry& g, const Face& face) {
    if (face.corners.size() < 3 || face.corners.size() > 4) return "Invalid model face corner count";
    for (const auto& corner : face.corners)
        if (corner.vertex >= g.vertices.size()) return "Model corner vertex outside table";
    return nullptr;
}

Result<Corners> corners(const Geometry& g, const Face& face) {
    if (const char* fault = corner_fault(g, face)) return fail(fault);
    Corners c;
    c.count = face.corners.size();
    for (size_t i = 0; i < c.count; ++i) c.at[i] = g.vertices[face.corners[i].vertex];
    return c;
}

// A model's vertices under one matrix, each projected on first use only:
// neighbouring faces share their corners, and a vertex projects the same
// every time. Vertices past the cache's size are projected on every use,
// into a ring as long as a face.
class Projections {
public:
    Projections(const Matrix& m, const std::vector<Vertex>& vertices) : matrix_(m), vertices_(vertices) {}

    const Point& at(uint16_t v) {
        if (v >= kCached) return project(v, spill_[spilled_++ % spill_.size()]);
        uint64_t& word = done_[v / 64];
        const uint64_t bit = uint64_t{1} << (v % 64);
        if (word & bit) return points_[v].projected.point;
        word |= bit;
        return project(v, points_[v]);
    }

private:
    static constexpr size_t kCached = 256;
    // Left unset until a vertex is projected: clearing them all would cost
    // more than a small model's whole count.
    union Slot {
        Slot() {}
        Projected projected;
    };

    // The transform writes straight into the slot: a copy of its result,
    // just stored, would wait on those stores.
    const Point& project(uint16_t v, Slot& slot) const {
        return (::new (&slot.projected) Projected(projection::geometry(matrix_, vertices_[v])))->point;
    }

    const Matrix& matrix_;
    const std::vector<Vertex>& vertices_;
    std::array<uint64_t, kCached / 64> done_{};
    std::array<Slot, kCached> points_;  // set where `done_` says
    std::array<Slot, 4> spill_;
    size_t spilled_ = 0;
};

bool cue_saturated(const Projected& p) { return p.quotient > projection::kCueLimit; }

Vertex midpoint(const Vertex& p, const Vertex& q) {
    return {int16_t((int32_t(p[0]) + q[0]) / 2), int16_t((int32_t(p[1]) + q[1]) / 2),
            int16_t((int32_t(p[2]) + q[2]) / 2)};
}

struct Box {
    int32_t min_x = 0x7FFFFFFF, max_x = -0x7FFFFFFF, min_y = 0x7FFFFFFF, max_y = -0x7FFFFFFF;

    void add(const Point& p) {
        min_x = std::min<int32_t>(min_x, p.screen_x());
        max_x = std::max<int32_t>(max_x, p.screen_x());
        min_y = std::min<int32_t>(min_y, p.screen_y());
        max_y = std::max<int32_t>(max_y, p.screen_y());
    }
    // Entirely off the 320 × 240 screen centred on 0.
    bool off_screen() const { return min_y > 120 || min_x > 160 || max_x < -160 || max_y < -120; }
    bool reaches(const Extent& e) const { return max_x - min_x >= e.width || max_y - min_y >= e.height; }
};

}  // namespace

namespace {

// draw_tmd() from its first unlit face on; out of line, so that a model
// counted at once does not set up the projections.
[[gnu::noinline]] Result<uint32_t> count_tmd(const Geometry& g, const Matrix& m, bool far) {
    // The visibility mask holds no depth-cue bit, so the points go without.
    Projections seen(m, g.vertices);
    uint32_t total = 0;
    for (const Face& face : g.faces) {
        if (lit(face)) break;
        if (const char* fault = corner_fault(g, face)) return fail(fault);
        const auto& corner = face.corners;
        const Point& p0 = seen.at(corner[0].vertex);
        const Point& p1 = seen.at(corner[1].vertex);
        const Point& p2 = seen.at(corner[2].vertex);
        if ((p0.flags | p1.flags | p2.flags) & mask::kVisible) continue;
        if (projection::area(p0, p1, p2) <= 0) continue;
        if (!far) {
            const uint32_t s = uint32_t(p0.sz) + p1.sz + p2.sz;
            const uint32_t o = (s >> 2) + (s >> 4);
            if (o < 16 || o > 19999) continue;
        } else {
            if (p2.x < -8192 || p2.x > 8191) continue;
            uint32_t t = std::max({p0.sz, p1.sz, p2.sz});
            if (corner.size() == 4) t = std::max<uint32_t>(t, seen.at(corner[3].vertex).sz);
            if (t < 2416 || t > 19999) continue;
        }
        total += size(kind(face));
    }
    return total;
}

}  // namespace

Result<uint32_t> draw_tmd(const Geometry& g, const Matrix& m, bool far) {
    // Counting stops at the first lit face: a model that opens with one, or
    // has none, costs nothing.
    if (g.faces.empty() || lit(g.faces.front())) return 0u;
    return count_tmd(g, m, far);
}

Result<uint32_t> sdk_plain(const Geometry& g, const Matrix& m) {
    uint32_t total = 0;
    for (const Face& face : g.faces) {
        if (lit(face)) return fail("Lit SDK geometry is not implemented yet");
        const Corners c = MORVEK_TRY(corners(g, face));
        const Projected a = projection::geometry(m, c.at[0]);
        const Projected b = projection::geometry(m, c.at[1]);
        const Projected cc = projection::geometry(m, c.at[2]);
        if ((a.point.flags | b.point.flags | cc.point.flags) & mask::kErrors) continue;
        if (cue_saturated(cc) || projection::area(a.point, b.point, cc.point) <= 0) continue;
        if (c.count == 4) {
            const Projected d = projection::geometry(m, c.at[3]);
            if ((d.point.flags & mask::kErrors) || cue_saturated(d)) continue;
        }
        total += size(kind(face));
    }
    return total;
}

Result<uint32_t> Subdivision::count(const Geometry& g, const Matrix& m, uint8_t depth) const {
    subdivision::Counter counter(*this, m, depth);
    for (const Face& face : g.faces) {
        if (lit(face)) return fail("Lit adaptive geometry is not implemented yet");
        const Corners c = MORVEK_TRY(corners(g, face));
        counter.root(kind(face), c.at);
    }
    return counter.total();
}

namespace subdivision {

void Counter::root(uint8_t kind, const std::array<Vertex, 4>& v) {
    const Projected a = projection::geometry(matrix_, v[0]);
    const Projected b = projection::geometry(matrix_, v[1]);
    const Projected c = projection::geometry(matrix_, v[2]);
    const uint32_t f = a.point.flags | b.point.flags | c.point.flags;
    const int32_t sum = int32_t(a.point.sz) + b.point.sz + c.point.sz;
    if ((kind & 2) == 0) {
        if (projection::area(a.point, b.point, c.point) <= 0 || (f & mask::kDepth)) return;
        if ((f & mask::kErrors) || cue_saturated(c) || ((sum * 341) >> 12) < settings_.threshold)
            triangle(kind, v[0], v[1], v[2], 0);
        else
            add(kind);
        return;
    }
    const Projected d = projection::geometry(matrix_, v[3]);
    const uint32_t g = projection::depth_cue(d.point.flags, d.quotient);
    if (projection::area(a.point, b.point, c.point) <= 0 || (f & g & mask::kDepth)) return;
    if ((f & mask::kErrors) || cue_saturated(c) || (g & flag::kError) ||
        ((sum + d.point.sz) >> 4) < settings_.threshold)
        quad(kind, v[0], v[1], v[2], v[3], 0);
    else
        add(kind);
}

void Counter::edge(uint8_t kind, const Vertex& p, const Vertex& q, const Vertex& r) {
    const Projected pp = projection::geometry(matrix_, p);
    const Projected pq = projection::geometry(matrix_, q);
    const Projected pr = projection::geometry(matrix_, r);
    const uint32_t flags = pp.point.flags | pq.point.flags | pr.point.flags;
    const uint32_t e = ((flags & mask::kErrors) || cue_saturated(pr)) ? flag::kError : 0;
    const uint32_t refuse = kind == 6 ? 0x60000u : flag::kError;
    if (((e | flags) & refuse) == 0) add(kind & 5);
}

void Counter::triangle(uint8_t kind, const Vertex& a, const Vertex& b, const Vertex& c, uint8_t level) {
    const Projected pa = projection::geometry(matrix_, a);
    const Projected pb = projection::geometry(matrix_, b);
    const Projected pc = projection::geometry(matrix_, c);
    uint32_t flags = pa.point.flags | pb.point.flags | pc.point.flags;
    if (cue_saturated(pc)) flags |= flag::kProductLow;
    Box box;
    box.add(pa.point);
    box.add(pb.point);
    box.add(pc.point);
    if (box.off_screen()) return;
    if (level >= depth_) {
        if (!(flags & mask::kErrorsFar)) add(kind);
        return;
    }
    if ((flags & mask::kErrors) || box.reaches(settings_.extent)) {
        const Vertex ab = midpoint(a, b), ac = midpoint(a, c), bc = midpoint(b, c);
        const uint8_t next = uint8_t(level + 1);
        edge(kind, a, b, ab);
        triangle(kind, a, ab, ac, next);
        triangle(kind, bc, ab, ac, next);
        edge(kind, b, c, bc);
        triangle(kind, bc, ab, b, next);
        edge(kind, c, a, ac);
        triangle(kind, bc, c, ac, next);
        return;
    }
    add(kind);
}

void Counter::quad(uint8_t kind, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d,
                   uint8_t level) {
    const Projected pa = projection::geometry(matrix_, a);
    const Projected pb = projection::geometry(matrix_, b);
    const Projected pc = projection::geometry(matrix_, c);
    uint32_t f = pa.point.flags | pb.point.flags | pc.point.flags;
    if (cue_saturated(pc)) f |= flag::kProductLow;
    const Projected pd = projection::geometry(matrix_, d);
    const uint32_t g = projection::depth_cue(pd.point.flags, pd.quotient);
    Box box;
    box.add(pa.point);
    box.add(pb.point);
    box.add(pc.point);
    box.add(pd.point);
    if (box.off_screen()) return;
    if (level >= depth_) {
        if (!((f | g) & mask::kErrorsFar)) add(kind);
        return;
    }
    if ((f & mask::kErrors) || (g & flag::kError) || box.reaches(settings_.extent)) {
        const Vertex ab = midpoint(a, b), bd = midpoint(b, d), cd = midpoint(c, d), ac = midpoint(a, c);
        const Vertex ad = midpoint(a, d);
        const uint8_t next = uint8_t(level + 1);
        edge(kind, a, b, ab);
        quad(kind, a, ab, ac, ad, next);
        edge(kind, b, d, bd);
        quad(kind, b, ab, bd, ad, next);
        edge(kind, d, c, cd);
        quad(kind, d, cd, bd, ad, next);
        edge(kind, c, a, ac);
        quad(kind, c, cd, ac, ad, next);
        return;
    }
    add(kind);
}

}  // namespace subdivision

}  // namespace morvek_core::packets
