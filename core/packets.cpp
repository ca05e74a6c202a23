#include "core/packets.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/math/matrix.h"
#include "core/projection_inline.h"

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
constexpr const char* kCornerCount = "Invalid model face corner count";
constexpr const char* kCornerOutside = "Model corner vertex outside table";

const char* corner_fault(const Geometry& g, const Face& face) {
    if (face.corners.size() < 3 || face.corners.size() > 4) return kCornerCount;
    for (const auto& corner : face.corners)
        if (corner.vertex >= g.vertices.size()) return kCornerOutside;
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

// The depths the TMD path counts: by the near rule a face's first three
// depths summed and scaled down, by the far rule its greatest depth, each
// from the least to the farthest; the far rule also takes only a third
// corner's view x from -kFarViewX to kFarViewX - 1.
constexpr int32_t kNearLeast = 16, kFarLeast = 2416, kFarthest = 19999, kFarViewX = 8192;

// Whether a face of the TMD path lies within the depths its rule counts,
// from its first three saturated depths and its greatest one.
bool tmd_depth_counted(bool far, uint32_t sum, uint32_t greatest) {
    if (!far) {
        const uint32_t o = (sum >> 2) + (sum >> 4);
        return o >= uint32_t(kNearLeast) && o <= uint32_t(kFarthest);
    }
    return greatest >= uint32_t(kFarLeast) && greatest <= uint32_t(kFarthest);
}

// draw_tmd() from its first unlit face on under any matrix, each vertex
// projected through the full transform on first use.
Result<uint32_t> count_tmd_projected(const Geometry& g, const Matrix& m, bool far) {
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
        if (far && (p2.x < -kFarViewX || p2.x >= kFarViewX)) continue;
        uint32_t t = std::max({p0.sz, p1.sz, p2.sz});
        if (far && corner.size() == 4) t = std::max<uint32_t>(t, seen.at(corner[3].vertex).sz);
        if (!tmd_depth_counted(far, uint32_t(p0.sz) + p1.sz + p2.sz, t)) continue;
        total += size(kind(face));
    }
    return total;
}

// Models up to this many vertices are seen on the stack.
constexpr size_t kMostSeen = 512;

// A model's vertices as the TMD path reads them under a quiet translation,
// a list per value so that eight are seen at once. Left without initial
// values: the count sets every one it reads.
struct Sight {
    alignas(32) std::array<int32_t, kMostSeen> sx;  // the screen point, where not hidden
    alignas(32) std::array<int32_t, kMostSeen> sy;
    alignas(32) std::array<int32_t, kMostSeen> x;   // view x, where not hidden
    alignas(32) std::array<int32_t, kMostSeen> sz;  // depth saturated to 0..65535, always
    alignas(32) std::array<int32_t, kMostSeen> hidden;  // nonzero where the transform sets a bit of mask::kVisible
};

// The quotient of every depth the count divides by, 151..32767.
struct Quotients {
    std::array<uint32_t, 32768> of{};
    Quotients() {
        for (uint32_t z = 151; z < of.size(); ++z) of[z] = projection::quotient_from_151(uint16_t(z));
    }
};
const Quotients& quotients() {
    static const Quotients table;
    return table;
}

// Under a quiet translation no accumulator flag is raised, and a vertex
// sets a bit of the visibility mask exactly when its view x or y leaves 16
// bits, its depth lies outside 151..32767 (below: near, no division; above:
// z out of range, and past 65535 the depth too), or its screen x or y
// leaves -1024..1023. Inside those the quotient is the division's, and the
// screen coordinates are the products shifted down: no branch is needed.
void see(const Matrix& m, const std::vector<Vertex>& vertices, Sight& out) {
    const auto& r = m.rotation;
    const auto& t = m.translation;
    const Quotients& table = quotients();
    const auto outside = [](int64_t value, int64_t lo, int64_t hi) { return uint64_t(value - lo) > uint64_t(hi - lo); };
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        const int64_t x = projection::quiet_row(t.x, r[0], v);
        const int64_t y = projection::quiet_row(t.y, r[1], v);
        const int64_t z = projection::quiet_row(t.z, r[2], v);
        const uint32_t q = table.of[size_t(std::clamp<int64_t>(z, 151, 32767))];
        const int64_t sx = (x * q) >> 16;
        const int64_t sy = (y * q) >> 16;
        out.hidden[i] = int32_t(outside(x, -32768, 32767)) | int32_t(outside(y, -32768, 32767)) |
                        int32_t(outside(z, 151, 32767)) | int32_t(outside(sx, -1024, 1023)) |
                        int32_t(outside(sy, -1024, 1023));
        out.sx[i] = int32_t(sx);
        out.sy[i] = int32_t(sy);
        out.x[i] = int32_t(x);
        out.sz[i] = int32_t(std::clamp<int64_t>(z, 0, 65535));
    }
}

// The error the count meets first, if any, over the faces it reads.
const char* first_fault(const Geometry& g) {
    for (const Face& face : g.faces) {
        if (lit(face)) break;
        if (const char* fault = corner_fault(g, face)) return fault;
    }
    return nullptr;
}

#if defined(__x86_64__)
// Rotation entries within ±16384 keep a row's three products and their sum
// inside 32 bits (3 · 2^29 < 2^31), so eight vertices are seen at once in
// 32-bit lanes with the same results as see().
bool eight_lanes() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
bool eight_at_once(const Matrix& m) { return eight_lanes() && math::matrix::narrow_rotation(m.rotation); }

// The lane helpers of see_eight_at_once() (a lambda would not take its
// target).
#define MORVEK_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
MORVEK_AVX2 __m256i lanes(int32_t value) { return _mm256_set1_epi32(value); }
MORVEK_AVX2 __m256i outside(__m256i v, __m256i lo, __m256i hi) {
    return _mm256_or_si256(_mm256_cmpgt_epi32(lo, v), _mm256_cmpgt_epi32(v, hi));
}
MORVEK_AVX2 __m256i clamp(__m256i v, __m256i lo, __m256i hi) { return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi); }
// A view value clamped to 16 bits (`c`), as the transform clamps it, times the
// quotient, shifted down: with the quotient split at bit 16 (its high part
// 0 or 1) each partial product stays inside 32 bits.
MORVEK_AVX2 __m256i screen(__m256i c, __m256i q) {
    return _mm256_add_epi32(_mm256_mullo_epi32(c, _mm256_srli_epi32(q, 16)),
                            _mm256_srai_epi32(_mm256_mullo_epi32(c, _mm256_and_si256(q, lanes(0xFFFF))), 16));
}
// One row of the transform as two pair products: the entries in 16-bit
// pairs, (first, second) against each vertex's (x, y) and (third, 0)
// against its z, whose upper half the zero entry drops. Set up once a
// model: the stores of the loop may alias the matrix, so entries read
// inside it would be read again for every eight vertices.
struct Row {
    __m256i first_pair, third, translation;
};
MORVEK_AVX2 int32_t pair(int16_t low, int16_t high) { return int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16); }
MORVEK_AVX2 Row row_of(const std::array<int16_t, 3>& e, int32_t translation) {
    return {lanes(pair(e[0], e[1])), lanes(pair(e[2], 0)), lanes(translation)};
}
// Each vertex's x and y as one lane of 16-bit halves.
MORVEK_AVX2 __m256i pairs(__m256i x, __m256i y) { return _mm256_blend_epi16(x, _mm256_slli_epi32(y, 16), 0xAA); }
MORVEK_AVX2 __m256i row(const Row& e, __m256i xy, __m256i z) {
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(xy, e.first_pair), _mm256_madd_epi16(z, e.third));
    return _mm256_add_epi32(e.translation, _mm256_srai_epi32(sum, 12));
}
MORVEK_AVX2 void put(std::array<int32_t, kMostSeen>& to, size_t i, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to.data() + i), v);
}
MORVEK_AVX2 __m256i load(const std::array<int32_t, 8>& from) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(from.data()));
}

// One component of eight vertices. The lanes are set from registers:
// eight stores read back as one vector would wait on the stores.
MORVEK_AVX2 __m256i component(const std::array<const Vertex*, 8>& v, size_t j) {
    return _mm256_setr_epi32((*v[0])[j], (*v[1])[j], (*v[2])[j], (*v[3])[j], (*v[4])[j], (*v[5])[j], (*v[6])[j],
                             (*v[7])[j]);
}
// The x, y and z of eight whole vertices from their 24 components in
// memory: each lane of the three widened thirds taken by the third it
// holds, then put in vertex order.
MORVEK_AVX2 __m256i widened(const int16_t* at) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
MORVEK_AVX2 void deinterleave(const int16_t* at, __m256i& x, __m256i& y, __m256i& z) {
    const __m256i p = widened(at), q = widened(at + 8), r = widened(at + 16);
    x = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(p, q, 0x92), r, 0x24),
                                    _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    y = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(p, q, 0x24), r, 0x49),
                                    _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
    z = _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(p, q, 0x49), r, 0x92),
                                    _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

// The quotients of eight depths in 151..32767, by eight loads: a gather
// instruction is slower on many processors.
MORVEK_AVX2 __m256i quotients_of(__m256i depth, const std::array<uint32_t, 32768>& table) {
    const auto at = [&table](int32_t z) { return int32_t(table[size_t(z)]); };
    return _mm256_setr_epi32(at(_mm256_extract_epi32(depth, 0)), at(_mm256_extract_epi32(depth, 1)),
                             at(_mm256_extract_epi32(depth, 2)), at(_mm256_extract_epi32(depth, 3)),
                             at(_mm256_extract_epi32(depth, 4)), at(_mm256_extract_epi32(depth, 5)),
                             at(_mm256_extract_epi32(depth, 6)), at(_mm256_extract_epi32(depth, 7)));
}

// Eight vertices as the count reads them (see Sight).
struct Lanes {
    __m256i sx, sy, x, sz, hidden;
};

// A matrix's rows for seen(), set up once a model.
struct Rows {
    Row x, y, z;
};
MORVEK_AVX2 Rows rows_of(const Matrix& m) {
    return {row_of(m.rotation[0], m.translation.x), row_of(m.rotation[1], m.translation.y),
            row_of(m.rotation[2], m.translation.z)};
}

// see() of the eight vertices whose components are a, b and c.
MORVEK_AVX2 Lanes seen(const Rows& r, __m256i a, __m256i b, __m256i c, const std::array<uint32_t, 32768>& table) {
    const __m256i low16 = lanes(-32768), high16 = lanes(32767);
    const __m256i ab = pairs(a, b);
    const __m256i x = row(r.x, ab, c);
    const __m256i y = row(r.y, ab, c);
    const __m256i z = row(r.z, ab, c);
    // A value outside its range is one its clamp moves.
    const __m256i xc = clamp(x, low16, high16), yc = clamp(y, low16, high16), zc = clamp(z, lanes(151), high16);
    const __m256i q = quotients_of(zc, table);
    const __m256i sx = screen(xc, q);
    const __m256i sy = screen(yc, q);
    const __m256i kept = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(x, xc), _mm256_cmpeq_epi32(y, yc)),
                                          _mm256_cmpeq_epi32(z, zc));
    const __m256i off = _mm256_or_si256(outside(sx, lanes(-1024), lanes(1023)), outside(sy, lanes(-1024), lanes(1023)));
    return {sx, sy, x, clamp(z, lanes(0), lanes(65535)), _mm256_or_si256(_mm256_andnot_si256(kept, lanes(-1)), off)};
}

// see() eight vertices at a time.
[[gnu::target("avx2")]] void see_eight_at_once(const Matrix& m, const std::vector<Vertex>& vertices, Sight& out) {
    const Rows r = rows_of(m);
    const auto& table = quotients().of;
    const size_t n = vertices.size();
    for (size_t next = 0; next < n; next += 8) {
        // The last eight of a model of eight or more end at its last
        // vertex, seeing some again: they give the same values, and whole
        // loads cost less than a part gathered lane by lane.
        const size_t i = next + 8 <= n || n < 8 ? next : n - 8;
        __m256i a, b, c;
        if (i + 8 <= n) {
            deinterleave(vertices[i].data(), a, b, c);
        } else {
            std::array<const Vertex*, 8> v;
            for (size_t k = 0; k < 8; ++k) v[k] = &vertices[std::min(i + k, n - 1)];
            a = component(v, 0);
            b = component(v, 1);
            c = component(v, 2);
        }
        const Lanes l = seen(r, a, b, c, table);
        put(out.sx, i, l.sx);
        put(out.sy, i, l.sy);
        put(out.x, i, l.x);
        put(out.sz, i, l.sz);
        put(out.hidden, i, l.hidden);
    }
}

// A depth past both rules' farthest, even summed with two depths of 0 and
// scaled down by the near rule: a face with a hidden corner among its
// first three fails its depth test, with no test of its own.
constexpr int32_t kHiddenDepth = 1 << 20;

}  // namespace

namespace detail {
// A body's vertices and faces laid out for the loops: each part's vertices
// by component from its first (`Span::first`, a multiple of eight), those
// a face reads as one of its first three corners before those only its
// fourth corner reads (`Span::fourth`, from the next multiple of eight),
// each run padded to eight and a vertex no face reads left out; its faces
// (up to its first lit one) by corner with the body's vertex numbers,
// padded to eight with faces of size 0. Parts laid out have faces that
// pass the count's checks. What the count sees of each vertex: its screen
// point packed into one word, its depth, its depth or kHiddenDepth where
// hidden (`gate`), its view x; of a fourth corner only its depth, the one
// value the far rule reads of it and the near rule none.
struct LaidBody {
    struct Span {
        uint32_t first = 0, count = 0;  // the vertices of the first three corners
        uint32_t fourth = 0;            // those only of the fourth, after them
        bool laid = false;  // else counted by draw_tmd()
        bool seen = false;  // its gates set by a count since they were last cleared
        bool now = false;   // seen by the count under way
    };
    std::vector<Span> parts;
    std::vector<int16_t> x, y, z;
    std::vector<int32_t> a, b, c, d, size;  // a triangle's d is its a
    std::vector<int32_t> xy, sz, gate, view_x;
    // The faces again with their corners' coordinates in place of numbers
    // (`at[k]`: corner k's x, y and z), and each face's part: sixteen faces
    // are then seen and counted together with no vertex gathered, each
    // lane under its own part's frame. Only for bodies of up to
    // kStreamParts parts. A corner shared by several faces is seen once
    // for each, but even where faces share every corner that costs less
    // than gathering each corner's point and gate from its vertex.
    struct Corner {
        std::vector<int16_t> x, y, z;
    };
    std::array<Corner, 4> at;
    std::vector<int32_t> part;
    bool streamed = false;
};

}  // namespace detail

namespace {
using detail::LaidBody;

// A body's faces seen in streams have at most this many parts, all
// counted faces' parts read from two tables of sixteen lanes.
constexpr size_t kStreamParts = 32;

// Whether the count reads a part's faces unchecked: every unlit face's
// corners are whole and inside its vertices.
bool lays_out(const morvek_assets::model::Part& part) {
    if (part.geometry.empty()) return false;
    const Geometry& g = part.geometry.front();
    return !g.faces.empty() && !lit(g.faces.front()) && g.vertices.size() <= kMostSeen && first_fault(g) == nullptr;
}

size_t eights(size_t n) { return (n + 7) / 8 * 8; }

LaidBody lay_out(const std::vector<morvek_assets::model::Part>& parts) {
    LaidBody body;
    body.parts.resize(parts.size());
    // Only a body that streams keeps its faces' corners in place.
    body.streamed = parts.size() <= kStreamParts;
    const auto pad = [&body] {
        body.x.resize(eights(body.x.size()));
        body.y.resize(body.x.size());
        body.z.resize(body.x.size());
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        if (!lays_out(parts[p])) continue;
        const Geometry& g = parts[p].geometry.front();
        // What the faces read of each vertex: 2 a screen point, 1 a depth.
        std::vector<uint8_t> read(g.vertices.size(), 0);
        for (const Face& face : g.faces) {
            if (lit(face)) break;
            for (size_t k = 0; k < 3; ++k) read[face.corners[k].vertex] = 2;
            if (face.corners.size() == 4) read[face.corners[3].vertex] |= 1;
        }
        LaidBody::Span& span = body.parts[p];
        span = {uint32_t(body.x.size()), 0, 0, true, false, false};
        std::vector<int32_t> at(g.vertices.size(), 0);
        for (const uint8_t kept : {uint8_t(2), uint8_t(1)}) {
            for (size_t v = 0; v < g.vertices.size(); ++v) {
                if ((read[v] & 2) != (kept & 2) || read[v] == 0) continue;
                at[v] = int32_t(body.x.size());
                body.x.push_back(g.vertices[v][0]);
                body.y.push_back(g.vertices[v][1]);
                body.z.push_back(g.vertices[v][2]);
                ++(kept == 2 ? span.count : span.fourth);
            }
            pad();
        }
        for (const Face& face : g.faces) {
            if (lit(face)) break;
            const auto& corner = face.corners;
            body.a.push_back(at[corner[0].vertex]);
            body.b.push_back(at[corner[1].vertex]);
            body.c.push_back(at[corner[2].vertex]);
            body.d.push_back(at[corner[corner.size() == 4 ? 3 : 0].vertex]);
            body.size.push_back(int32_t(size(kind(face))));
            if (!body.streamed) continue;
            for (size_t k = 0; k < 4; ++k) {
                const Vertex& v = g.vertices[corner[k < corner.size() ? k : 0].vertex];
                body.at[k].x.push_back(v[0]);
                body.at[k].y.push_back(v[1]);
                body.at[k].z.push_back(v[2]);
            }
            body.part.push_back(int32_t(p));
        }
    }
    // Sixteen faces to a step; those added have size 0.
    const size_t faces = (body.a.size() + 15) / 16 * 16;
    for (auto* list : {&body.a, &body.b, &body.c, &body.d, &body.size}) list->resize(faces);
    if (body.streamed) {
        body.part.resize(faces);
        for (auto& corner : body.at)
            for (auto* list : {&corner.x, &corner.y, &corner.z}) list->resize(faces);
    }
    for (auto* list : {&body.xy, &body.sz, &body.view_x}) list->resize(body.x.size());
    body.gate.assign(body.x.size(), kHiddenDepth);
    return body;
}

MORVEK_AVX2 __m256i widened_at(const std::vector<int16_t>& from, size_t i) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + i)));
}
MORVEK_AVX2 void store_at(std::vector<int32_t>& to, size_t i, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to.data() + i), v);
}
MORVEK_AVX2 __m256i load_at(const std::vector<int32_t>& from, size_t i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from.data() + i));
}
MORVEK_AVX2 __m256i gather_at(const std::vector<int32_t>& from, __m256i i) {
    return _mm256_i32gather_epi32(from.data(), i, 4);
}
MORVEK_AVX2 __m256i inside(__m256i v, int32_t lo, int32_t hi) {
    return _mm256_andnot_si256(outside(v, lanes(lo), lanes(hi)), lanes(-1));
}
// A screen point packed by see_part() into its x and y.
MORVEK_AVX2 __m256i point_x(__m256i p) { return _mm256_srai_epi32(_mm256_slli_epi32(p, 16), 16); }
MORVEK_AVX2 __m256i point_y(__m256i p) { return _mm256_srai_epi32(p, 16); }

// A laid-out part's vertices seen under `m` (whose entries see_eight_at_once()
// takes) into the body's lists; the depths and view x only for the far
// rule, the only one to read them.
[[gnu::target("avx2")]] void see_part(const Matrix& m, LaidBody& body, const LaidBody::Span& span, bool far) {
    const Rows r = rows_of(m);
    const auto& table = quotients().of;
    for (size_t i = span.first; i < span.first + span.count; i += 8) {
        const Lanes l = seen(r, widened_at(body.x, i), widened_at(body.y, i), widened_at(body.z, i), table);
        store_at(body.xy, i, _mm256_or_si256(_mm256_and_si256(l.sx, lanes(0xFFFF)), _mm256_slli_epi32(l.sy, 16)));
        store_at(body.gate, i, _mm256_blendv_epi8(l.sz, lanes(kHiddenDepth), l.hidden));
        if (!far) continue;
        store_at(body.sz, i, l.sz);
        store_at(body.view_x, i, l.x);
    }
    if (!far) return;
    // The fourth corners' depths: their row of the transform alone.
    const size_t fourth = span.first + eights(span.count);
    for (size_t i = fourth; i < fourth + span.fourth; i += 8) {
        const __m256i z = row(r.z, pairs(widened_at(body.x, i), widened_at(body.y, i)), widened_at(body.z, i));
        store_at(body.sz, i, clamp(z, lanes(0), lanes(65535)));
    }
}

// The composed frames of a streamed body's parts, a lane to a part and
// eight parts to a vector (`[value][eighth]`): each row's entry pair, third
// entry and translation, as Row holds them. A value's eighths follow each
// other, so that sixteen parts load as one wide vector.
struct EightRows {
    __m256i at[9][kStreamParts / 8];
};

// Words 0 to 7 of frames[from] to frames[from + 7] (0 past the last), word
// k of each in w[k], a lane to a frame.
MORVEK_AVX2 void frame_words8(std::span<const Matrix> frames, size_t from, __m256i (&w)[8]) {
    __m256i r[8];
    for (size_t j = 0; j < 8; ++j)
        r[j] = from + j < frames.size() ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames.data() + from + j))
                                        : _mm256_setzero_si256();
    __m256i t[8], u[8];
    for (size_t j = 0; j < 8; j += 2) {
        t[j] = _mm256_unpacklo_epi32(r[j], r[j + 1]);
        t[j + 1] = _mm256_unpackhi_epi32(r[j], r[j + 1]);
    }
    for (size_t j = 0; j < 8; j += 4) {
        u[j] = _mm256_unpacklo_epi64(t[j], t[j + 2]);
        u[j + 1] = _mm256_unpackhi_epi64(t[j], t[j + 2]);
        u[j + 2] = _mm256_unpacklo_epi64(t[j + 1], t[j + 3]);
        u[j + 3] = _mm256_unpackhi_epi64(t[j + 1], t[j + 3]);
    }
    for (size_t k = 0; k < 4; ++k) {
        w[k] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
        w[k + 4] = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
    }
}

// compose(view, frames[p]) for the parts p whose bits `laid` holds, into
// `rows`, and in `on` those whose frame see_part() takes (entries within
// ±16384, a quiet translation). The products are exact in 32-bit lanes
// while the view's entries are within ±16384, and a translation below 2^30
// takes the whole-vector rows of apply_large(); false where either fails,
// the lanes then composing nothing.
[[gnu::target("avx2")]] bool compose_lanes(const Matrix& view, std::span<const Matrix> frames, uint32_t laid,
                                           EightRows& rows, uint32_t& on) {
    if (!math::matrix::narrow_rotation(view.rotation)) return false;
    const auto& v = view.rotation;
    const __m256i half = lanes(0xFFFF);
    on = 0;
    for (size_t q = 0; q < kStreamParts / 8; ++q) {
        const uint32_t wanted = (laid >> (8 * q)) & 0xFF;
        if (wanted == 0) {
            for (auto& value : rows.at) value[q] = _mm256_setzero_si256();
            continue;
        }
        __m256i w[8];
        frame_words8(frames, 8 * q, w);
        const __m256i small = _mm256_and_si256(_mm256_and_si256(inside(w[5], -(1 << 30) + 1, (1 << 30) - 1),
                                                                inside(w[6], -(1 << 30) + 1, (1 << 30) - 1)),
                                               inside(w[7], -(1 << 30) + 1, (1 << 30) - 1));
        const uint32_t smalls = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(small)));
        if ((smalls & wanted) != wanted) return false;
        const __m256i column[3] = {_mm256_blend_epi16(w[0], w[1], 0xAA),
                                   _mm256_or_si256(_mm256_srli_epi32(w[0], 16), _mm256_slli_epi32(w[2], 16)),
                                   _mm256_blend_epi16(w[1], w[2], 0xAA)};
        const __m256i third[3] = {_mm256_and_si256(w[3], half), _mm256_srli_epi32(w[3], 16),
                                  _mm256_and_si256(w[4], half)};
        const __m256i odd_t[3] = {_mm256_srli_epi64(w[5], 32), _mm256_srli_epi64(w[6], 32),
                                  _mm256_srli_epi64(w[7], 32)};
        __m256i narrow = lanes(-1);
        for (size_t r = 0; r < 3; ++r) {
            const __m256i first = lanes(pair(v[r][0], v[r][1])), last = lanes(pair(v[r][2], 0));
            __m256i e[3];
            for (size_t k = 0; k < 3; ++k) {
                e[k] = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_madd_epi16(column[k], first), _mm256_madd_epi16(third[k], last)), 12);
                narrow = _mm256_and_si256(narrow, inside(e[k], -16384, 16384));
            }
            // The low 32 bits of a sum shifted down by 12 are those of its
            // logical shift: no arithmetic shift of 64-bit lanes is needed.
            const __m256i even = _mm256_srli_epi64(
                _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epi32(w[5], _mm256_set1_epi64x(v[r][0])),
                                                  _mm256_mul_epi32(w[6], _mm256_set1_epi64x(v[r][1]))),
                                 _mm256_mul_epi32(w[7], _mm256_set1_epi64x(v[r][2]))),
                12);
            const __m256i odd = _mm256_srli_epi64(
                _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epi32(odd_t[0], _mm256_set1_epi64x(v[r][0])),
                                                  _mm256_mul_epi32(odd_t[1], _mm256_set1_epi64x(v[r][1]))),
                                 _mm256_mul_epi32(odd_t[2], _mm256_set1_epi64x(v[r][2]))),
                12);
            const __m256i t = _mm256_add_epi32(
                lanes(std::array{view.translation.x, view.translation.y, view.translation.z}[r]),
                _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA));
            narrow = _mm256_and_si256(narrow, inside(t, -projection::kQuietTranslation, projection::kQuietTranslation));
            rows.at[3 * r][q] = _mm256_or_si256(_mm256_and_si256(e[0], half), _mm256_slli_epi32(e[1], 16));
            rows.at[3 * r + 1][q] = _mm256_and_si256(e[2], half);
            rows.at[3 * r + 2][q] = t;
        }
        on |= (uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(narrow))) & wanted) << (8 * q);
    }
    return true;
}

// see_part() sixteen vertices at a time where the processor has the wide
// lanes, each run's last ones masked: the same values, half the steps.
#define MORVEK_AVX512 [[gnu::target("avx2,avx512f,avx512bw,avx512vl,avx512dq"), gnu::always_inline]] inline
MORVEK_AVX512 __m512i wide(int32_t value) { return _mm512_set1_epi32(value); }
struct WideRow {
    __m512i first_pair, third, translation;
};
MORVEK_AVX512 WideRow wide_row_of(const std::array<int16_t, 3>& e, int32_t translation) {
    return {wide(pair(e[0], e[1])), wide(pair(e[2], 0)), wide(translation)};
}
MORVEK_AVX512 __m512i wide_row(const WideRow& e, __m512i xy, __m512i z) {
    const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(xy, e.first_pair), _mm512_madd_epi16(z, e.third));
    return _mm512_add_epi32(e.translation, _mm512_srai_epi32(sum, 12));
}
MORVEK_AVX512 __m512i wide_at(const std::vector<int16_t>& from, size_t i, __mmask16 m) {
    return _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(m, from.data() + i));
}
MORVEK_AVX512 void wide_store(std::vector<int32_t>& to, size_t i, __mmask16 m, __m512i v) {
    _mm512_mask_storeu_epi32(to.data() + i, m, v);
}
MORVEK_AVX512 __m512i wide_clamp(__m512i v, int32_t lo, int32_t hi) {
    return _mm512_min_epi32(_mm512_max_epi32(v, wide(lo)), wide(hi));
}
MORVEK_AVX512 __mmask16 wide_inside(__m512i v, int32_t lo, int32_t hi) {
    return _mm512_cmpge_epi32_mask(v, wide(lo)) & _mm512_cmple_epi32_mask(v, wide(hi));
}
MORVEK_AVX512 __m512i wide_screen(__m512i c, __m512i q) {
    return _mm512_add_epi32(_mm512_mullo_epi32(c, _mm512_srli_epi32(q, 16)),
                            _mm512_srai_epi32(_mm512_mullo_epi32(c, _mm512_and_si512(q, wide(0xFFFF))), 16));
}
// Each vertex's x and y as one lane of 16-bit halves.
MORVEK_AVX512 __m512i wide_pairs(const LaidBody& body, size_t i, __mmask16 m) {
    return _mm512_mask_blend_epi16(0xAAAAAAAA, wide_at(body.x, i, m), _mm512_slli_epi32(wide_at(body.y, i, m), 16));
}
// The lanes of `n` vertices from `i` on, at most sixteen.
MORVEK_AVX512 __mmask16 first_lanes(size_t n) { return n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1); }

// Sixteen vertices seen (see Sight) from their x and y pairs and their z.
struct WideSeen {
    __m512i sx, sy, x, sz;
    __mmask16 shown;
};
MORVEK_AVX512 WideSeen wide_seen(const WideRow& rx, const WideRow& ry, const WideRow& rz, __m512i xy, __m512i c,
                                 const std::array<uint32_t, 32768>& table) {
    const __m512i x = wide_row(rx, xy, c), y = wide_row(ry, xy, c), z = wide_row(rz, xy, c);
    const __m512i xc = wide_clamp(x, -32768, 32767), yc = wide_clamp(y, -32768, 32767), zc = wide_clamp(z, 151, 32767);
    const __m512i q = _mm512_i32gather_epi32(zc, table.data(), 4);
    const __m512i sx = wide_screen(xc, q), sy = wide_screen(yc, q);
    const __mmask16 shown = _mm512_cmpeq_epi32_mask(x, xc) & _mm512_cmpeq_epi32_mask(y, yc) &
                            _mm512_cmpeq_epi32_mask(z, zc) & wide_inside(sx, -1024, 1023) &
                            wide_inside(sy, -1024, 1023);
    return {sx, sy, x, wide_clamp(z, 0, 65535), shown};
}

[[gnu::target("avx2,avx512f,avx512bw,avx512vl,avx512dq")]] void see_part_wide(const Matrix& m, LaidBody& body,
                                                                               const LaidBody::Span& span, bool far) {
    const auto& e = m.rotation;
    const WideRow rx = wide_row_of(e[0], m.translation.x), ry = wide_row_of(e[1], m.translation.y),
                  rz = wide_row_of(e[2], m.translation.z);
    const auto& table = quotients().of;
    for (size_t i = span.first; i < span.first + span.count; i += 16) {
        const __mmask16 k = first_lanes(span.first + span.count - i);
        const WideSeen v = wide_seen(rx, ry, rz, wide_pairs(body, i, k), wide_at(body.z, i, k), table);
        wide_store(body.xy, i, k,
                   _mm512_or_si512(_mm512_and_si512(v.sx, wide(0xFFFF)), _mm512_slli_epi32(v.sy, 16)));
        wide_store(body.gate, i, k, _mm512_mask_blend_epi32(v.shown, wide(kHiddenDepth), v.sz));
        if (!far) continue;
        wide_store(body.sz, i, k, v.sz);
        wide_store(body.view_x, i, k, v.x);
    }
    if (!far) return;
    const size_t fourth = span.first + eights(span.count);
    for (size_t i = fourth; i < fourth + span.fourth; i += 16) {
        const __mmask16 k = first_lanes(fourth + span.fourth - i);
        wide_store(body.sz, i, k, wide_clamp(wide_row(rz, wide_pairs(body, i, k), wide_at(body.z, i, k)), 0, 65535));
    }
}

// Corner k of sixteen streamed faces from face f: its x and y as one lane
// of 16-bit halves.
MORVEK_AVX512 __m512i stream_pairs(const LaidBody& body, size_t k, size_t f) {
    const auto& c = body.at[k];
    return _mm512_mask_blend_epi16(0xAAAAAAAA, wide_at(c.x, f, 0xFFFF), _mm512_slli_epi32(wide_at(c.y, f, 0xFFFF), 16));
}

// The composed frames of up to kStreamParts parts, a lane to a part and
// sixteen parts to a vector (`[half][value]`): each row's entry pair,
// third entry and translation, as WideRow holds them.
struct PartRows {
    __m512i at[2][9];
};

// The part rows of compose_lanes() sixteen parts to a vector.
MORVEK_AVX512 PartRows widened(const EightRows& eighths) {
    PartRows rows;
    for (size_t h = 0; h < 2; ++h)
        for (size_t k = 0; k < 9; ++k)
            rows.at[h][k] = _mm512_loadu_si512(&eighths.at[k][2 * h]);
    return rows;
}

// The faces of a streamed body (LaidBody::at) sixteen at a time, of the
// parts whose bits `on` holds, each seen under its part's frame in
// `eighths`: the transform of see_part_wide() with each lane's entries its
// own, then the tests of count_faces() on the corners in hand. A hidden
// corner refuses its face as its gate does there.
[[gnu::target("avx2,avx512f,avx512bw,avx512vl,avx512dq")]] uint32_t count_streamed(const LaidBody& body,
                                                                                   const EightRows& eighths,
                                                                                   uint32_t on, bool far) {
    const PartRows rows = widened(eighths);
    const auto& table = quotients().of;
    __m512i total = _mm512_setzero_si512();
    for (size_t f = 0; f < body.part.size(); f += 16) {
        const __m512i part = _mm512_loadu_si512(body.part.data() + f);
        const __mmask16 counted_part = _mm512_test_epi32_mask(_mm512_srlv_epi32(wide(int32_t(on)), part), wide(1));
        if (counted_part == 0) continue;
        __m512i w[9];
        for (size_t k = 0; k < 9; ++k) w[k] = _mm512_permutex2var_epi32(rows.at[0][k], part, rows.at[1][k]);
        const WideRow rx{w[0], w[1], w[2]}, ry{w[3], w[4], w[5]}, rz{w[6], w[7], w[8]};
        WideSeen corner[3];
        for (size_t k = 0; k < 3; ++k)
            corner[k] = wide_seen(rx, ry, rz, stream_pairs(body, k, f), wide_at(body.at[k].z, f, 0xFFFF), table);
        const WideSeen& a = corner[0];
        const WideSeen& b = corner[1];
        const WideSeen& c = corner[2];
        const __m512i area = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(a.sy, b.sy), c.sx),
                             _mm512_mullo_epi32(_mm512_sub_epi32(c.sy, a.sy), b.sx)),
            _mm512_mullo_epi32(_mm512_sub_epi32(b.sy, c.sy), a.sx));
        __mmask16 counted = counted_part & a.shown & b.shown & c.shown &
                            _mm512_cmpgt_epi32_mask(area, _mm512_setzero_si512());
        if (far) {
            const __m512i d = wide_clamp(wide_row(rz, stream_pairs(body, 3, f), wide_at(body.at[3].z, f, 0xFFFF)), 0, 65535);
            const __m512i greatest = _mm512_max_epi32(_mm512_max_epi32(a.sz, b.sz), _mm512_max_epi32(c.sz, d));
            counted &= wide_inside(greatest, kFarLeast, kFarthest) & wide_inside(c.x, -kFarViewX, kFarViewX - 1);
        } else {
            const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(a.sz, b.sz), c.sz);
            counted &= wide_inside(_mm512_add_epi32(_mm512_srli_epi32(sum, 2), _mm512_srli_epi32(sum, 4)), kNearLeast,
                                   kFarthest);
        }
        total = _mm512_mask_add_epi32(total, counted, total, _mm512_loadu_si512(body.size.data() + f));
    }
    alignas(64) std::array<int32_t, 16> sums;
    _mm512_store_si512(sums.data(), total);
    uint32_t out = 0;
    for (const int32_t v : sums) out += uint32_t(v);
    return out;
}
#undef MORVEK_AVX512

std::atomic<bool> wide_allowed{true};

bool wide_lanes() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return available && wide_allowed.load(std::memory_order_relaxed);
}

// tmd_depth_counted() and the far rule's view x test in lanes: the far
// rule from a face's greatest depth and its third corner's view x, the
// near rule from its first three depths summed.
MORVEK_AVX2 __m256i far_counted(__m256i greatest, __m256i view_x) {
    return _mm256_and_si256(inside(greatest, kFarLeast, kFarthest), inside(view_x, -kFarViewX, kFarViewX - 1));
}
MORVEK_AVX2 __m256i near_counted(__m256i sum) {
    return inside(_mm256_add_epi32(_mm256_srli_epi32(sum, 2), _mm256_srli_epi32(sum, 4)), kNearLeast, kFarthest);
}
MORVEK_AVX2 uint32_t lane_sum(__m256i total) {
    alignas(32) std::array<int32_t, 8> sums;
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums.data()), total);
    uint32_t out = 0;
    for (const int32_t v : sums) out += uint32_t(v);
    return out;
}

// The faces of count_tmd() over the body's lists, eight at a time: each
// test refuses alone, so all are taken together. A hidden corner's screen
// point may be far out, and the area then wraps, but its gate refuses the
// face whatever the area.
[[gnu::target("avx2")]] uint32_t count_faces(const LaidBody& body, bool far) {
    __m256i total = _mm256_setzero_si256();
    for (size_t f = 0; f < body.a.size(); f += 8) {
        const __m256i a = load_at(body.a, f), b = load_at(body.b, f), c = load_at(body.c, f);
        const __m256i pa = gather_at(body.xy, a), pb = gather_at(body.xy, b), pc = gather_at(body.xy, c);
        const __m256i xa = point_x(pa), xb = point_x(pb), xc = point_x(pc);
        const __m256i ya = point_y(pa), yb = point_y(pb), yc = point_y(pc);
        const __m256i area =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ya, yb), xc),
                                              _mm256_mullo_epi32(_mm256_sub_epi32(yc, ya), xb)),
                             _mm256_mullo_epi32(_mm256_sub_epi32(yb, yc), xa));
        const __m256i ga = gather_at(body.gate, a), gb = gather_at(body.gate, b), gc = gather_at(body.gate, c);
        __m256i counted = _mm256_cmpgt_epi32(area, _mm256_setzero_si256());
        if (far) {
            const __m256i greatest = _mm256_max_epi32(_mm256_max_epi32(ga, gb),
                                                      _mm256_max_epi32(gc, gather_at(body.sz, load_at(body.d, f))));
            counted = _mm256_and_si256(counted, far_counted(greatest, gather_at(body.view_x, c)));
        } else {
            counted = _mm256_and_si256(counted, near_counted(_mm256_add_epi32(_mm256_add_epi32(ga, gb), gc)));
        }
        total = _mm256_add_epi32(total, _mm256_and_si256(counted, load_at(body.size, f)));
    }
    return lane_sum(total);
}
// count_streamed() eight faces at a time, for bodies of up to
// kEightLaneParts parts where the processor has no wide lanes.
constexpr size_t kEightLaneParts = 16;
[[gnu::target("avx2")]] uint32_t count_streamed8(const LaidBody& body, const EightRows& rows, uint32_t on, bool far) {
    const auto& table = quotients().of;
    __m256i total = _mm256_setzero_si256();
    const __m256i bits = lanes(int32_t(on));
    for (size_t f = 0; f < body.part.size(); f += 8) {
        const __m256i part = load_at(body.part, f);
        const __m256i counted_part =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(bits, part), lanes(1)), lanes(1));
        if (_mm256_testz_si256(counted_part, counted_part)) continue;
        const __m256i upper = _mm256_cmpgt_epi32(part, lanes(7));
        __m256i w[9];
        for (size_t k = 0; k < 9; ++k)
            w[k] = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(rows.at[k][0], part),
                                      _mm256_permutevar8x32_epi32(rows.at[k][1], part), upper);
        const Rows r{{w[0], w[1], w[2]}, {w[3], w[4], w[5]}, {w[6], w[7], w[8]}};
        Lanes corner[3];
        for (size_t k = 0; k < 3; ++k) {
            const auto& c = body.at[k];
            corner[k] = seen(r, widened_at(c.x, f), widened_at(c.y, f), widened_at(c.z, f), table);
        }
        const Lanes& a = corner[0];
        const Lanes& b = corner[1];
        const Lanes& c = corner[2];
        const __m256i area =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(a.sy, b.sy), c.sx),
                                              _mm256_mullo_epi32(_mm256_sub_epi32(c.sy, a.sy), b.sx)),
                             _mm256_mullo_epi32(_mm256_sub_epi32(b.sy, c.sy), a.sx));
        __m256i counted = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(a.hidden, b.hidden), c.hidden),
                                              _mm256_and_si256(counted_part,
                                                               _mm256_cmpgt_epi32(area, _mm256_setzero_si256())));
        if (far) {
            const auto& d = body.at[3];
            const __m256i dz = clamp(row(r.z, pairs(widened_at(d.x, f), widened_at(d.y, f)), widened_at(d.z, f)),
                                     lanes(0), lanes(65535));
            const __m256i greatest = _mm256_max_epi32(_mm256_max_epi32(a.sz, b.sz), _mm256_max_epi32(c.sz, dz));
            counted = _mm256_and_si256(counted, far_counted(greatest, c.x));
        } else {
            counted = _mm256_and_si256(counted, near_counted(_mm256_add_epi32(_mm256_add_epi32(a.sz, b.sz), c.sz)));
        }
        total = _mm256_add_epi32(total, _mm256_and_si256(counted, load_at(body.size, f)));
    }
    return lane_sum(total);
}
#undef MORVEK_AVX2
#endif

// The least and greatest view depth any vertex inside the box of `vertices`
// can take under a quiet translation: the row's extremes over the box's
// corners, shifted down (the shift keeps the order).
struct DepthRange {
    int64_t least = 0, greatest = 0;
};

DepthRange depth_range(const Matrix& m, const std::vector<Vertex>& vertices) {
    std::array<int32_t, 3> lo{32767, 32767, 32767}, hi{-32768, -32768, -32768};
    for (const Vertex& v : vertices)
        for (size_t k = 0; k < 3; ++k) {
            lo[k] = std::min<int32_t>(lo[k], v[k]);
            hi[k] = std::max<int32_t>(hi[k], v[k]);
        }
    int64_t least = 0, greatest = 0;
    for (size_t k = 0; k < 3; ++k) {
        const int64_t a = int64_t(m.rotation[2][k]) * lo[k], b = int64_t(m.rotation[2][k]) * hi[k];
        least += std::min(a, b);
        greatest += std::max(a, b);
    }
    return {m.translation.z + (least >> 12), m.translation.z + (greatest >> 12)};
}

// Whether no face can be counted, every vertex lying where either rule
// refuses it: all behind the near limit or past 32767, or (far) all nearer
// than 2416 or past 19999, or (near) the least three depths past 19999 by
// the near rule's sum.
bool nothing_counted(const DepthRange& z, bool far) {
    if (z.greatest < 151 || z.least > 32767) return true;
    if (far) return z.greatest < kFarLeast || z.least > kFarthest;
    const uint32_t sum = uint32_t(3 * std::max<int64_t>(z.least, 0));
    return (sum >> 2) + (sum >> 4) > uint32_t(kFarthest);
}

// Models from this many vertices on are first tried whole: below it the
// box costs about as much as seeing the vertices.
constexpr size_t kBoxedVertices = 48;


// draw_tmd() from its first unlit face on; out of line, so that a model
// counted at once does not set up the projections. Under a quiet
// translation (every matrix of a mission) the count is decided for the
// whole model where its depths allow, else every vertex is seen once
// through the branch-free transform; any other matrix takes the full one.
[[gnu::noinline]] Result<uint32_t> count_tmd(const Geometry& g, const Matrix& m, bool far) {
    if (!projection::quiet(m.translation) || g.vertices.size() > kMostSeen) return count_tmd_projected(g, m, far);
    if (g.vertices.size() >= kBoxedVertices && nothing_counted(depth_range(m, g.vertices), far)) {
        if (const char* fault = first_fault(g)) return fail(fault);
        return 0u;
    }
    Sight seen;
#if defined(__x86_64__)
    if (eight_at_once(m))
        see_eight_at_once(m, g.vertices, seen);
    else
#endif
        see(m, g.vertices, seen);
    const size_t n = g.vertices.size();
    uint32_t total = 0;
    for (const Face& face : g.faces) {
        if (lit(face)) break;
        // corner_fault() on the corners read once.
        const size_t corners = face.corners.size();
        if (corners < 3 || corners > 4) return fail(kCornerCount);
        const auto* corner = face.corners.data();
        const size_t a = corner[0].vertex, b = corner[1].vertex, c = corner[2].vertex;
        const size_t d = corners == 4 ? corner[3].vertex : 0;
        if (std::max({a, b, c, d}) >= n) return fail(kCornerOutside);
        if (seen.hidden[a] | seen.hidden[b] | seen.hidden[c]) continue;
        const int32_t area = (seen.sy[a] - seen.sy[b]) * seen.sx[c] + (seen.sy[c] - seen.sy[a]) * seen.sx[b] +
                             (seen.sy[b] - seen.sy[c]) * seen.sx[a];
        if (area <= 0) continue;
        if (far && (seen.x[c] < -kFarViewX || seen.x[c] >= kFarViewX)) continue;
        int32_t t = std::max({seen.sz[a], seen.sz[b], seen.sz[c]});
        if (far && corners == 4) t = std::max(t, seen.sz[d]);
        if (!tmd_depth_counted(far, uint32_t(seen.sz[a] + seen.sz[b] + seen.sz[c]), uint32_t(t))) continue;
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

namespace {
// Enough for a loop of idle poses of a mission's whole cast.
constexpr size_t kPlaceBits = 15;
constexpr size_t kPlaces = size_t{1} << kPlaceBits;
}  // namespace

void CountMemo::hold(std::shared_ptr<const void> bodies, std::shared_ptr<const void> weapons) {
    bodies_ = std::move(bodies);
    weapons_ = std::move(weapons);
    laid_.clear();
    forget();
}

void CountMemo::look(const Matrix& view, uint32_t tick) {
    // A view that moves within an update is not steady either.
    steady_ = tick != tick_ && view == view_;
    if (!steady_) {
        view_ = view;
        forget();
    }
    tick_ = tick;
}

void CountMemo::forget() {
    // Entries of an older generation read as empty; on wrapping round, the
    // old ones are cleared for real.
    if (++generation_ == 0) {
        std::fill(places_.begin(), places_.end(), Place{});
        generation_ = 1;
    }
}

size_t CountMemo::place(const Geometry& g, const Matrix& world, bool far) const {
    const auto& r = world.rotation;
    const auto& t = world.translation;
    // The key's values as words, read from where they are: a key written out
    // and read back in other widths would wait on its stores.
    const auto pack = [](int16_t a, int16_t b, int16_t c) {
        return uint64_t(uint16_t(a)) | uint64_t(uint16_t(b)) << 16 | uint64_t(uint16_t(c)) << 32;
    };
    const std::array<uint64_t, 5> words = {
        uint64_t(reinterpret_cast<uintptr_t>(&g)) ^ far, pack(r[0][0], r[0][1], r[0][2]),
        pack(r[1][0], r[1][1], r[1][2]), pack(r[2][0], r[2][1], r[2][2]) ^ uint64_t(uint32_t(t.x)) << 32,
        uint64_t(uint32_t(t.y)) | uint64_t(uint32_t(t.z)) << 32};
    uint64_t h = 0;
    for (const uint64_t word : words) h = (h ^ word) * 0x9E3779B97F4A7C15u;
    return size_t(h >> (64 - kPlaceBits));
}

#if defined(__x86_64__)
struct CountMemo::Laid {
    const void* parts = nullptr;
    LaidBody body;
};
#else
struct CountMemo::Laid {};
#endif

Result<uint32_t> CountMemo::parts_tmd(const std::vector<morvek_assets::model::Part>& parts,
                                      std::span<const size_t> which, std::span<const Matrix> frames,
                                      const Matrix& view, bool far) {
    uint32_t total = 0;
    const auto alone = [&](size_t i, const Matrix& m) -> Result<uint32_t> {
        if (parts[i].geometry.empty()) return 0u;
        return packets::draw_tmd(parts[i].geometry.front(), m, far);
    };
#if defined(__x86_64__)
    LaidBody* body = nullptr;
    for (const auto& l : laid_)
        if (l->parts == &parts) body = &l->body;
    if (!body) {
        laid_.push_back(std::make_shared<Laid>(Laid{&parts, lay_out(parts)}));
        body = &laid_.back()->body;
    }
    const bool wide = wide_lanes();
    // A streamed body's frames composed in lanes, where they can be, and
    // its faces counted in streams, sixteen at a time or eight; the rest
    // as below.
    if (body->streamed && (wide || (parts.size() <= kEightLaneParts && eight_lanes()))) {
        uint32_t laid = 0;
        for (const size_t i : which)
            if (i < body->parts.size() && body->parts[i].laid) laid |= uint32_t{1} << i;
        EightRows rows;
        uint32_t on = 0;
        if (compose_lanes(view, frames, laid, rows, on)) {
            for (const size_t i : which)
                if ((on >> i & 1) == 0) total += MORVEK_TRY(alone(i, math::matrix::compose(view, frames[i])));
            if (on != 0) total += wide ? count_streamed(*body, rows, on, far) : count_streamed8(*body, rows, on, far);
            return total;
        }
    }
    for (auto& span : body->parts) span.now = false;
    bool any = false;
    for (const size_t i : which) {
        const Matrix m = math::matrix::compose(view, frames[i]);
        if (i < body->parts.size() && body->parts[i].laid && projection::quiet(m.translation) && eight_at_once(m)) {
            LaidBody::Span& span = body->parts[i];
            if (wide)
                see_part_wide(m, *body, span, far);
            else
                see_part(m, *body, span, far);
            span.seen = span.now = any = true;
        } else {
            total += MORVEK_TRY(alone(i, m));
        }
    }
    // The gates of parts not seen this time refuse their faces again.
    for (auto& span : body->parts) {
        if (!span.seen || span.now) continue;
        std::fill_n(body->gate.begin() + span.first, span.count, kHiddenDepth);
        span.seen = false;
    }
    if (any) total += count_faces(*body, far);
#else
    for (const size_t i : which) total += MORVEK_TRY(alone(i, math::matrix::compose(view, frames[i])));
#endif
    return total;
}

Result<uint32_t> CountMemo::draw_tmd(const Geometry& g, const Matrix& world, bool far) {
    if (g.faces.empty() || lit(g.faces.front())) return 0u;
    if (!steady_) return count_tmd(g, Matrix::compose(view_, world), far);
    if (places_.empty()) places_.resize(kPlaces);
    Place& p = places_[place(g, world, far)];
    if (p[0].holds(g, world, far, generation_)) return p[0].count;
    if (p[1].holds(g, world, far, generation_)) {
        std::swap(p[0], p[1]);
        return p[0].count;
    }
    const uint32_t count = MORVEK_TRY(count_tmd(g, Matrix::compose(view_, world), far));
    p[1] = p[0];
    p[0] = {&g, world, far, count, generation_};
    return count;
}

namespace detail {
namespace {
constexpr size_t kLargePage = size_t{2} << 20;
size_t table_alignment(size_t bytes) { return bytes < kLargePage ? 64 : kLargePage; }
}  // namespace

void* take_table(size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes, std::align_val_t{64});
    // Whole large pages, advised before the first touch so that they come
    // large; a refusal leaves small ones.
    const size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* at = ::operator new(whole, std::align_val_t{kLargePage});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(at, whole, MADV_HUGEPAGE);
#endif
    return at;
}

void give_table(void* at, size_t bytes) noexcept { ::operator delete(at, std::align_val_t{table_alignment(bytes)}); }

void allow_wide_lanes(bool allowed) {
#if defined(__x86_64__)
    wide_allowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}
}  // namespace detail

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
