/*
 * Carries a vertex to a packed screen point and gathers flag bits on the way. geometry does the
 * work: it rotates and translates, clamps the depth, finds the quotient and scales x and y by it.
 * point and triangle build on it and run depth_cue last, because the summary bit depends on the
 * flags set before it. Nothing is kept between calls.
 */
#include "core/projection.h"

#include "assets/wrap.h"
#include "core/projection_inline.h"

namespace morvek_core::projection {

namespace w = morvek_assets::wrap;

namespace {

constexpr int64_t kAccumulatorMax = (int64_t{1} << 43) - 1;
constexpr int64_t kAccumulatorMin = -(int64_t{1} << 43);

// The 44-bit accumulator keeps its low 44 bits, sign-extended.
int64_t sign_extend44(int64_t a) { return static_cast<int64_t>(static_cast<uint64_t>(a) << 20) >> 20; }

// Has to see the sum before sign_extend44 folds it: 2^43 is flagged high here, but once folded it
// reads as -2^43.
uint32_t accumulator_flags(int64_t a, uint32_t high, uint32_t low) {
    if (a > kAccumulatorMax) return high;
    if (a < kAccumulatorMin) return low;
    return 0;
}

// One row: translation · 4096 plus the three products, checked after every
// addition; the result divided by 4096.
int32_t accumulate(int32_t translation, const std::array<int16_t, 3>& row, const Vertex& v, uint32_t high,
                   uint32_t low, uint32_t& flags) {
    int64_t a = int64_t(translation) * 4096 + int64_t(row[0]) * v[0];
    flags |= accumulator_flags(a, high, low);
    a = sign_extend44(a) + int64_t(row[1]) * v[1];
    flags |= accumulator_flags(a, high, low);
    a = sign_extend44(a) + int64_t(row[2]) * v[2];
    flags |= accumulator_flags(a, high, low);
    return w::to_i32(a >> 12);
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Screen coordinate of a view-space value under quotient q, with the product
// and screen flags.
int16_t screen(int32_t value, uint32_t q, uint32_t screen_bit, uint32_t& flags) {
    // At q = 65536, which is 1.0, a value of 100 lands on 100, while 2000 is cut to 1023 and sets
    // the screen bit.
    const int64_t p = int64_t(clamp(value, -32768, 32767)) * int64_t(q);
    if (p > 0x7FFFFFFF) flags |= flag::kProductHigh;
    if (p < -int64_t{0x80000000}) flags |= flag::kProductLow;
    // The shift rounds down: at q = 32768, a value of 1 gives 0 but -1 gives -1.
    const int64_t s = p >> 16;
    if (s < -1024 || s > 1023) {
        flags |= screen_bit;
        return s < -1024 ? int16_t(-1024) : int16_t(1023);
    }
    return int16_t(s);
}

// The 16-bit casts keep a negative x from spilling its sign into the y half: (-1, 2) packs to
// 0x0002FFFF.
uint32_t pack(int16_t sx, int16_t sy) { return uint32_t(uint16_t(sx)) | (uint32_t(uint16_t(sy)) << 16); }

}  // namespace

const std::array<uint8_t, 257>& reciprocal_table() { return kReciprocal; }

uint32_t quotient(uint16_t depth) { return quotient_inline(depth); }

Projected geometry(const Matrix& m, const Vertex& v) {
    uint32_t flags = 0;
    const auto& r = m.rotation;
    const auto& t = m.translation;
    int32_t x, y, z;
    // Quiet translations cannot overflow the accumulator, so skipping its checks loses no flag.
    if (quiet(t)) {
        x = quiet_row(t.x, r[0], v);
        y = quiet_row(t.y, r[1], v);
        z = quiet_row(t.z, r[2], v);
    } else {
        x = accumulate(t.x, r[0], v, flag::kXHigh, flag::kXLow, flags);
        y = accumulate(t.y, r[1], v, flag::kYHigh, flag::kYLow, flags);
        z = accumulate(t.z, r[2], v, flag::kZHigh, flag::kZLow, flags);
    }
    if (x < -32768 || x > 32767) flags |= flag::kXRange;
    if (y < -32768 || y > 32767) flags |= flag::kYRange;
    if (z < -32768 || z > 32767) flags |= flag::kZRange;

    // A negative z becomes depth 0 and sets kDepth. A z of 40000 sets only kZRange, since depth is
    // unsigned.
    const int32_t depth = clamp(z, 0, 65535);
    if (depth != z) flags |= flag::kDepth;

    uint32_t q = kMaxQuotient;
    // 300 / 150 is exactly 2.0, or 0x20000, one past the largest quotient, so 151 is the first
    // depth worth dividing by.
    if (z < 151)
        flags |= flag::kNear;
    else
        q = quotient_inline(uint16_t(depth));

    const int16_t sx = screen(x, q, flag::kScreenX, flags);
    const int16_t sy = screen(y, q, flag::kScreenY, flags);
    return {Point{pack(sx, sy), flags, x, y, z, uint16_t(depth)}, q};
}

uint32_t depth_cue(uint32_t flags, uint32_t q) {
    // Only quotients from 1006 to 1521 keep this value within 0 to 4096.
    const int64_t c = (int64_t(q) * kCueA + kCueB) >> 12;
    if (c < 0 || c > 4096) flags |= flag::kCue;
    // From 67598 on, the sum above, before its shift, falls below -2^31.
    if (q > kCueLimit) flags |= flag::kProductLow;
    // kErrors leaves out kCue and kZRange, so neither raises the summary by itself.
    if (flags & flag::kErrors) flags |= flag::kError;
    return flags;
}

Point point(const Matrix& m, const Vertex& v) {
    Projected p = geometry(m, v);
    p.point.flags = depth_cue(p.point.flags, p.quotient);
    return p.point;
}

Triangle triangle(const Matrix& m, const Vertex& a, const Vertex& b, const Vertex& c) {
    const Projected pa = geometry(m, a);
    const Projected pb = geometry(m, b);
    const Projected pc = geometry(m, c);
    // Only the third quotient is cued; the points keep their own flags without cue or summary
    // bits.
    const uint32_t flags = depth_cue(pa.point.flags | pb.point.flags | pc.point.flags, pc.quotient);
    return {{pa.point, pb.point, pc.point}, flags};
}

// (0,0), (10,0), (0,10) gives 100; swapping the last two gives -100, and points on one line give
// 0.
int32_t area(const Point& p0, const Point& p1, const Point& p2) {
    const int32_t x0 = p0.screen_x(), y0 = p0.screen_y();
    const int32_t x1 = p1.screen_x(), y1 = p1.screen_y();
    const int32_t x2 = p2.screen_x(), y2 = p2.screen_y();
    return w::add32(w::add32(w::mul32(y0 - y1, x2), w::mul32(y2 - y0, x1)), w::mul32(y1 - y2, x0));
}

}  // namespace morvek_core::projection
